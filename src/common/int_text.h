#pragma once
// The integer text syntax used for every number typed as text: leading blanks are skipped, an
// optional "+" or "-" follows, then decimal digits, or hexadecimal digits (either case) after one
// of the prefixes "$", "x", "X", "0x" or "0X". Nothing may follow, not even a blank, and the value
// must fit the width read. Text that does not match gives no value; the caller picks its fallback.
#include <QString>
#include <cstdint>
#include <optional>

namespace swx {

std::optional<std::int32_t> Parse_Int32(const QString& text);
std::optional<std::int64_t> Parse_Int64(const QString& text);

inline std::int32_t Str_To_Int_Def(const QString& text, std::int32_t fallback)
{
    return Parse_Int32(text).value_or(fallback);
}
inline std::int64_t Str_To_Int64_Def(const QString& text, std::int64_t fallback)
{
    return Parse_Int64(text).value_or(fallback);
}

} // namespace swx
