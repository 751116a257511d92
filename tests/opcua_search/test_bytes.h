// Hand-written byte tables: hexadecimal pairs, blanks ignored, "??" matches any byte.
#pragma once

#include "codec.h"

#include <string>
#include <vector>

namespace test_support {

struct Pattern {
    std::vector<int> Bytes;   // -1: any byte
};

inline Pattern Parse_Pattern(const std::string& text)
{
    Pattern p;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\n' || text[i] == '|') {
            ++i;
            continue;
        }
        std::string pair = text.substr(i, 2);
        p.Bytes.push_back(pair == "??" ? -1 : std::stoi(pair, nullptr, 16));
        i += 2;
    }
    return p;
}

inline opcua::Bytes Hex(const std::string& text)
{
    opcua::Bytes b;
    for (int v : Parse_Pattern(text).Bytes) b.push_back(uint8_t(v < 0 ? 0 : v));
    return b;
}

inline opcua::Bytes Ascii(const std::string& s) { return opcua::Bytes(s.begin(), s.end()); }

// Empty when bytes match the pattern, else a description of the first difference.
inline std::string Mismatch(const opcua::Bytes& bytes, const std::string& pattern_text)
{
    Pattern p = Parse_Pattern(pattern_text);
    for (size_t i = 0; i < std::min(bytes.size(), p.Bytes.size()); ++i)
        if (p.Bytes[i] >= 0 && bytes[i] != p.Bytes[i])
            return "byte " + std::to_string(i) + " is " + std::to_string(bytes[i]) + ", expected " +
                   std::to_string(p.Bytes[i]);
    if (bytes.size() != p.Bytes.size())
        return "length " + std::to_string(bytes.size()) + ", expected " + std::to_string(p.Bytes.size());
    return "";
}

} // namespace test_support
