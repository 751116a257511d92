// The shared text helpers: trimming and upper-casing that ignore the locale, and the JSON strings
// and GUID texts that the dump and scan commands print.
#include "common/ascii_text.h"
#include "common/plain_text.h"

#include <gtest/gtest.h>

using namespace swx;

// Trim_Blanks drops blanks and control characters such as 0x01 and 0x1F from both ends.
// Upper_Ascii leaves é and U+0131 unchanged. The index search returns 1 for BETA, the first match,
// not 2.
TEST(Ascii_Text, TrimsControlsAndBlanksAndUpperCasesOnlyAToZ)
{
    EXPECT_EQ(Trim_Blanks(QStringLiteral(" \t\r\n VER. 1.000 \x01\x1F")), QStringLiteral("VER. 1.000"));
    EXPECT_EQ(Trim_Blanks(QStringLiteral("\xA0x\xA0")), QStringLiteral("\xA0x\xA0")); // no-break space stays
    EXPECT_EQ(Trim_Blanks(QStringLiteral("  ")), QString());
    EXPECT_EQ(Upper_Ascii(QStringLiteral("int32 \u00e9\u0131z")), QStringLiteral("INT32 \u00e9\u0131Z"));
    const QStringList list = {QStringLiteral("Alpha"), QStringLiteral("BETA"), QStringLiteral("beta")};
    EXPECT_EQ(Index_Ignoring_Ascii_Case(list, QStringLiteral("Beta")), 1);
    EXPECT_EQ(Index_Ignoring_Ascii_Case(list, QStringLiteral("gamma")), -1);
}

TEST(Plain_Text, JsonStringEscapes)
{
    // The size is given for each case because "a\0b" holds a NUL, and a string_view built from the
    // pointer alone would stop there.
    const struct {
        const char* In;
        size_t Size;
        const char* Out;
    } cases[] = {
        {"plain", 5, "\"plain\""},
        {"a\"b\\c", 5, "\"a\\\"b\\\\c\""},
        {"\n\r\t", 3, "\"\\n\\r\\t\""},
        {"\x01\x1F\x7F", 3, "\"\\u0001\\u001f\\u007f\""},
        {"a\0b", 3, "\"a\\u0000b\""},
        {"\xC2\x85\xC2\x9F\xC2\xA0", 6, "\"\\u0085\\u009f\xC2\xA0\""},              // C1 controls escaped
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 9, "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""}, // kept
        {"\xFF\xC3", 2, "\"\\u00ff\\u00c3\""},                                    // not UTF-8
        {"\xE2\x82" "A", 3, "\"\\u00e2\\u0082A\""},                               // cut sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json_String(std::string_view(c.In, c.Size)), c.Out) << c.Out;
}

// The fields print as 8, 4 and 4 hex digits, then data4 as two bytes and six bytes, all
// zero-padded and in upper case.
TEST(Plain_Text, GuidTextIsCanonicalUpperCase)
{
    const std::uint8_t data4[8] = {0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0, 0x01};
    EXPECT_EQ(Guid_Text(0x1E2D3C4B, 0x5A69, 0x7887, data4), "1E2D3C4B-5A69-7887-96A5-B4C3D2E1F001");
    const std::uint8_t zero[8] = {};
    EXPECT_EQ(Guid_Text(0, 0, 0, zero), "00000000-0000-0000-0000-000000000000");
}
