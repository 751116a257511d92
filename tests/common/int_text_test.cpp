/*
 * Checks the integer text parsers against one table read in both 32 and 64 bits, then the wrappers
 * that fall back to a caller's default, then the 8-bit text conversion. The table sets the syntax:
 * spaces may come before the number but nothing may follow it, and a tab is refused. A sign may
 * precede a hex prefix of $, x, X, 0x or 0X. Text out of range is rejected rather than cut.
 */
#include "common/int_text.h"
#include "common/text8.h"

#include <gtest/gtest.h>

using namespace swx;

namespace {

// Each row gives the expected result for each width, with nullopt where the parser must reject the
// text.
struct Int_Case {
    const char* Text;
    std::optional<std::int64_t> Expected32;
    std::optional<std::int64_t> Expected64;
};

const Int_Case Int_Cases[] = {
    {"5", 5, 5},
    {" 5", 5, 5},
    {"   -12", -12, -12},
    {"5 ", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
    {" ", std::nullopt, std::nullopt},
    {"+7", 7, 7},
    {"-", std::nullopt, std::nullopt},
    {"$1F", 31, 31},
    {"x1f", 31, 31},
    {"X1F", 31, 31},
    {"0x7F", 127, 127},
    {"0X10", 16, 16},
    {"0X", std::nullopt, std::nullopt},
    {"$", std::nullopt, std::nullopt},
    {"-0x10", -16, -16},
    {"+$ff", 255, 255},
    {"0x", std::nullopt, std::nullopt},
    {"1e3", std::nullopt, std::nullopt},
    {"12a", std::nullopt, std::nullopt},
    {"$G1", std::nullopt, std::nullopt},
    {"2147483647", 2147483647, 2147483647},
    {"2147483648", std::nullopt, 2147483648LL},
    {"-2147483648", -2147483648LL, -2147483648LL},
    {"-2147483649", std::nullopt, -2147483649LL},
    {"$7FFFFFFF", 2147483647, 2147483647},
    {"$80000000", std::nullopt, 2147483648LL},
    {"9223372036854775807", std::nullopt, INT64_MAX},
    {"-9223372036854775808", std::nullopt, INT64_MIN},
    {"9223372036854775808", std::nullopt, std::nullopt},
    {"-9223372036854775809", std::nullopt, std::nullopt},
    {"0x7FFFFFFFFFFFFFFF", std::nullopt, INT64_MAX},
    {"99999999999999999999999", std::nullopt, std::nullopt},
    {"\t5", std::nullopt, std::nullopt},
    {"- 5", std::nullopt, std::nullopt},
    {"00012", 12, 12},
};

} // namespace

// Presence is compared first, and the values only when both sides hold one, so a wrong rejection
// is reported without reading an empty optional.
TEST(Int_Text, ReadsTheIntegerSyntaxIn32And64Bits)
{
    for (const Int_Case& c : Int_Cases) {
        SCOPED_TRACE(c.Text);
        const auto v32 = Parse_Int32(QString::fromUtf8(c.Text));
        const auto v64 = Parse_Int64(QString::fromUtf8(c.Text));
        EXPECT_EQ(v32.has_value(), c.Expected32.has_value());
        if (v32 && c.Expected32) {
            EXPECT_EQ(*v32, *c.Expected32);
        }
        EXPECT_EQ(v64.has_value(), c.Expected64.has_value());
        if (v64 && c.Expected64) {
            EXPECT_EQ(*v64, *c.Expected64);
        }
    }
}

// The default comes back on junk whatever its value, and the 64-bit form keeps 2147483648, which
// the 32-bit parser rejects.
TEST(Int_Text, FallbackIsTheCallersChoice)
{
    EXPECT_EQ(Str_To_Int_Def(QStringLiteral("junk"), -1), -1);
    EXPECT_EQ(Str_To_Int_Def(QStringLiteral("junk"), 42), 42);
    EXPECT_EQ(Str_To_Int64_Def(QStringLiteral("2147483648"), 0), 2147483648LL);
}

// Each character is cut to its low byte: U+20AC gives 0xAC, and U+0141 gives 0x41, the same byte
// as A.
TEST(Text8, KeepsTheLowByteOfEachCharacter)
{
    const QString s = QStringLiteral("A") + QChar(0x00E9) + QChar(0x20AC) + QChar(0x0141);
    const QByteArray b = To_8Bit(s);
    ASSERT_EQ(b.size(), 4);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x41);
    EXPECT_EQ(static_cast<unsigned char>(b[1]), 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(b[2]), 0xAC);
    EXPECT_EQ(static_cast<unsigned char>(b[3]), 0x41);
}
