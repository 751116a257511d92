/*
 * Tests the version check in layers. Conv_Version turns a version text into a number,
 * Answer_Is_Newer judges a whole service answer, and the URL helpers build the maker's addresses.
 * Version_Checker is then run against Local_Http_Server on a system-chosen port, whose Status and
 * Body are changed between cases on the same running server. The last test covers a server that
 * accepts the connection but never answers, and a port where nobody listens.
 */
#include "shell/options_window.h"
#include "project/version_check.h"
#include "shell_test_util.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace swx;

TEST(Version_Check, ConvVersionReadsDigitsAroundThePoint)
{
    struct Case {
        const char* Text;
        int Expected;
    };
    // The test expects "VER. 1.002" to give 1002. "VER. 1.1", "VER. 1.00" and "VER. 12.345" give
    // -1 because the digits around the point are not one before and three after. "VER. 9,999"
    // gives 9999, so a comma is taken as the point. Two spaces after "VER." are accepted, but a
    // tab gives -1.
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
    // These cases put the current version at 1.000: 1.001 and 2.000 are newer, while 1.000 and
    // 0.999 are not. Blanks and CR LF around the answer are tolerated, and any answer that does
    // not convert counts as not newer.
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
    // Host, port and product name go into the query address as given. For port 80 the download
    // address carries no port.
    EXPECT_EQ(Version_Query_Url("127.0.0.1", 8080, "SWX9K41"),
              QStringLiteral("http://127.0.0.1:8080/home/download/GetversionSW.asp?nomesw=SWX9K41"));
    EXPECT_EQ(Download_Page_Url("example.org", 80), QStringLiteral("http://example.org/Home/download/download.asp#HDX9K41"));
    EXPECT_TRUE(Home_Page_Url().endsWith(QStringLiteral("/HOME/default.asp?frompg=SWX9K41")));
    // Only the link text is escaped; the address is copied unchanged.
    EXPECT_EQ(Link_Html("http://h/p#F", "New <b>"), QStringLiteral("<a href=\"http://h/p#F\">New &lt;b&gt;</a>"));
}

TEST(Version_Checker, AsksTheServiceAndReadsItsAnswer)
{
    test::Local_Http_Server server;
    Version_Checker checker;
    checker.Set_Host(QStringLiteral("127.0.0.1"), server.Port());
    struct Case {
        int Status;
        QByteArray Body;
        bool Newer;
    };
    // Only a 200 answer with a higher, convertible version counts. The last case pads the body to
    // 200 KiB, so the checker must refuse it even though its tail would convert.
    const Case cases[] = {
        {200, "VER. 1.001", true},
        {200, "ver. 1.000", false},
        {200, "VER. 0.000", false},
        {200, "", false},
        {200, "VER. 1.1", false},
        {404, "VER. 9.999", false}, // an error page is no answer, whatever it says
        {500, "VER. 9.999", false},
        {200, QByteArray(200 * 1024, ' ') + "VER. 9.999", false}, // far too long for a version text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body.left(20).toStdString() + " / " + std::to_string(c.Status));
        server.Status = c.Status;
        server.Body = c.Body;
        EXPECT_EQ(checker.Check_Version(QStringLiteral("SWX9K41")), c.Newer);
    }
    // Each Check_Version sends exactly one request. The last request's line must carry the product
    // name in its query, and no request may send a cookie header.
    EXPECT_EQ(server.Requests, int(std::size(cases)));
    EXPECT_TRUE(server.Last_Request.startsWith("GET /home/download/GetversionSW.asp?nomesw=SWX9K41 HTTP/1."))
        << server.Last_Request.toStdString();
    EXPECT_FALSE(server.Last_Request.toLower().contains("cookie:"));
}

TEST(Version_Checker, ADeadOrSilentServerCountsAsNoNewerVersion)
{
    // A server that accepts the connection and never answers: the query gives up on its own.
    test::Local_Http_Server silent;
    silent.Silent = true;
    Version_Checker checker;
    checker.Set_Host(QStringLiteral("127.0.0.1"), silent.Port());
    // With a 400 ms limit, finishing well under 10 s shows the query gave up on its own rather
    // than waiting on the silent server.
    checker.Set_Timeout_Ms(400);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(checker.Check_Version(QStringLiteral("SWX9K41")));
    EXPECT_EQ(silent.Requests, 1);
    EXPECT_LT(clock.elapsed(), 10000);

    // Nobody listens on the port any more: refused at once.
    int port = 0;
    {
        // The probe takes a free port and is destroyed at the end of the block, leaving a port
        // nobody listens on.
        QTcpServer probe;
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        port = probe.serverPort();
    }
    checker.Set_Host(QStringLiteral("127.0.0.1"), port);
    EXPECT_FALSE(checker.Check_Version(QStringLiteral("SWX9K41")));
    // A refused connection makes Query return empty text.
    EXPECT_TRUE(checker.Query(QStringLiteral("SWX9K41")).isEmpty());
}
