// The version query against a stand-in for the maker's version service on 127.0.0.1.
#include "shell/version_query.h"
#include "local_http_server.h"

#include <gtest/gtest.h>

using namespace swx;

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
    EXPECT_EQ(server.Requests, int(std::size(cases)));
    EXPECT_TRUE(server.Last_Request.startsWith("GET /home/download/GetversionSW.asp?nomesw=SWX9K41 HTTP/1."))
        << server.Last_Request.toStdString();
    EXPECT_FALSE(server.Last_Request.toLower().contains("cookie:"));
}

TEST(Version_Checker, ADeadOrSilentServerCountsAsNoNewerVersion)
{
    // A server that accepts the connection and never answers: the query gives up on its own (a
    // query that waited for ever would hang here until the test run's own time-out).
    test::Local_Http_Server silent;
    silent.Silent = true;
    Version_Checker checker;
    checker.Set_Host(QStringLiteral("127.0.0.1"), silent.Port());
    checker.Set_Timeout_Ms(400);
    EXPECT_FALSE(checker.Check_Version(QStringLiteral("SWX9K41")));
    EXPECT_EQ(silent.Requests, 1);

    // Nobody listens on the port any more: refused at once.
    int port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        port = probe.serverPort();
    }
    checker.Set_Host(QStringLiteral("127.0.0.1"), port);
    EXPECT_FALSE(checker.Check_Version(QStringLiteral("SWX9K41")));
    EXPECT_TRUE(checker.Query(QStringLiteral("SWX9K41")).isEmpty());
}
