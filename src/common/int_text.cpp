/*
 * Parses integer text in the syntax its header describes, through one routine that both widths
 * share. Parse reads the sign, the prefix and the digits, and checks the value against the range
 * it is given. Parse_Int32 narrows only a result that is already proven to fit.
 */
#include "common/int_text.h"

#include <limits>

namespace swx {
namespace {

// Reads `text` as a signed integer in [min, max]; the magnitude is accumulated in an unsigned
// 64-bit value and refused as soon as it passes the limit, so no input can overflow.
std::optional<std::int64_t> Parse(const QString& text, std::int64_t min, std::int64_t max)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;
    // The magnitude limit. For int32, a minus gives 2147483648, computed as -(min+1)+1 so that min
    // is never negated, and a plus gives 2147483647.
    const std::uint64_t limit = negative ? std::uint64_t(-(min + 1)) + 1 : std::uint64_t(max);
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // Refuses before multiplying. For int32, 214748364 followed by digit 8 fails because
        // (2147483647-8)/10 is 214748363, while digit 7 still passes.
        if (value > (limit - std::uint64_t(digit)) / std::uint64_t(base))
            return std::nullopt;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
    }
    // A magnitude of 2^63 becomes int64 min as -(2^63-1)-1, which never overflows.
    if (negative)
        return value == 0 ? 0 : -std::int64_t(value - 1) - 1;
    return std::int64_t(value);
}

} // namespace

std::optional<std::int32_t> Parse_Int32(const QString& text)
{
    const auto v = Parse(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!v)
        return std::nullopt;
    return std::int32_t(*v);
}

std::optional<std::int64_t> Parse_Int64(const QString& text)
{
    return Parse(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

} // namespace swx
