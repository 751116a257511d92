#pragma once
// Text helpers in plain C++, without Qt: the command-line tool's scan command uses them, and the
// search library's tests build that command without Qt.
#include <cstdint>
#include <string>
#include <string_view>

namespace swx {

// `utf8` as a JSON string, quotes included. Quotes and backslashes are escaped, line feed,
// carriage return and tab by their short escapes; the other control characters (below U+0020,
// U+007F and U+0080 to U+009F) as \u00xx. Other characters stay as they are. A byte that starts
// no valid UTF-8 sequence is written as \u00xx, its Latin-1 reading.
std::string Json_String(std::string_view utf8);

// A GUID as its canonical text: 8-4-4-4-12 upper-case hexadecimal digits, no braces; `data4`
// holds eight bytes.
std::string Guid_Text(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::uint8_t* data4);

} // namespace swx
