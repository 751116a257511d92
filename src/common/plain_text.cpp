#include "common/plain_text.h"

#include <cstdio>

namespace swx {

namespace {

void Append_Escape(std::string& out, unsigned code)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", code);
    out += buf;
}

// Length of the UTF-8 sequence starting at `i`, or 0 when the byte there starts none.
size_t Sequence_Length(std::string_view s, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Only lead bytes 0xC2..0xF4 start a sequence, and each following byte must match 10xxxxxx; a
    // sequence cut by the end of the text gives 0.
    const size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    return len;
}

} // namespace

std::string Json_String(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                    Append_Escape(out, c);
                else
                    out += char(c);
            }
            ++i;
            continue;
        }
        const size_t len = Sequence_Length(utf8, i);
        if (len == 0) {
            Append_Escape(out, c);
            ++i;
        } else if (len == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            Append_Escape(out, static_cast<unsigned char>(utf8[i + 1])); // U+0080 to U+009F
            i += 2;
        } else {
            out.append(utf8.substr(i, len));
            i += len;
        }
    }
    out += '"';
    return out;
}

std::string Guid_Text(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::uint8_t* data4)
{
    // The 36 characters and the terminator fit in the 40-byte buffer; data4 is read at eight
    // positions.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(data1),
                  unsigned(data2), unsigned(data3), data4[0], data4[1], data4[2], data4[3], data4[4], data4[5],
                  data4[6], data4[7]);
    return buf;
}

} // namespace swx
