// The version rules: reading the version service's answer and the addresses of the maker's pages.
#include "project/version_check.h"

#include <gtest/gtest.h>

using namespace swx;

TEST(Version_Check, ConvVersionReadsDigitsAroundThePoint)
{
    struct Case {
        const char* Text;
        int Expected;
    };
    // Exactly one digit before the point and three after are accepted: "VER. 1.002" gives 1002,
    // while "1.1", "1.00" and "12.345" give -1. A comma also works as the point ("9,999" gives
    // 9999), and extra spaces are allowed, but a tab after "VER." or another prefix gives -1.
    const Case cases[] = {
        {"VER. 1.002", 1002}, {"1.000", 1000},     {"VER. 1.1", -1},    {"VER.  2.345 ", 2345},
        {"VER. 1.00", -1},    {"VER. 1.0a0", -1},  {"", -1},            {"VER. 12.345", -1},
        {"A B 1.000", -1},    {"VER. 9,999", 9999}, {"VER.\t1.002", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Conv_Version(QString::fromUtf8(c.Text)), c.Expected);
    }
}

TEST(Version_Check, AnswersNewerOnlyForAHigherConvertibleVersion)
{
    struct Case {
        const char* Answer;
        bool Newer;
    };
    // Only answers that convert to more than 1000 count as newer: 1.001 and 2.000 are, 1.000 and
    // 0.999 are not. Surrounding spaces and CR/LF are trimmed, and text that does not convert,
    // such as an HTML error page, is never newer.
    const Case cases[] = {
        {"VER. 1.001", true},  {"ver. 1.000", false}, {"VER. 0.000", false}, {"ver. 0.000", false},
        {"", false},           {"   \r\n", false},    {"VER. 1.1", false},   {"  VER. 2.000\r\n", true},
        {"VER. 0.999", false}, {"<html>error</html>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Answer);
        EXPECT_EQ(Answer_Is_Newer(QString::fromUtf8(c.Answer)), c.Newer);
    }
}

TEST(Version_Check, AddressesOfTheMakersPages)
{
    EXPECT_EQ(Version_Query_Url("127.0.0.1", 8080, "SWX9K41"),
              QStringLiteral("http://127.0.0.1:8080/home/download/GetversionSW.asp?nomesw=SWX9K41"));
    EXPECT_EQ(Download_Page_Url("example.org", 80), QStringLiteral("http://example.org/Home/download/download.asp#HDX9K41"));
    EXPECT_TRUE(Home_Page_Url().endsWith(QStringLiteral("/HOME/default.asp?frompg=SWX9K41")));
    // The label text is HTML-escaped but the address is not, as the "<b>" case shows.
    EXPECT_EQ(Link_Html("http://h/p#F", "New <b>"), QStringLiteral("<a href=\"http://h/p#F\">New &lt;b&gt;</a>"));
}
