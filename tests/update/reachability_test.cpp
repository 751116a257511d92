// The reachability check: real ICMP echo on loopback and inside a network namespace made for the
// test, and the rules of the check with a scripted echo.
#include "update/reachability.h"
#include "update_test_util.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace swx;

namespace {

// An echo that answers from a script and records what it was asked.
struct Scripted_Echo {
    std::vector<Echo_Reply> Replies;
    std::vector<QString> Addresses;
    std::vector<QByteArray> Payloads;
    size_t Next = 0;

    Echo_Function Function()
    {
        return [this](const QString& address, const QByteArray& payload, int, const Idle_Function&) {
            Addresses.push_back(address);
            Payloads.push_back(payload);
            return Next < Replies.size() ? Replies[Next++] : Echo_Reply{};
        };
    }
};

Echo_Reply Reply(Echo_Outcome o)
{
    Echo_Reply r;
    r.Outcome = o;
    return r;
}

} // namespace

TEST(Reachability, LoopbackAnswersTwiceAndTheCheckEnds)
{
    int idles = 0;
    const Ping_Result r = Send_Ping(QStringLiteral("127.0.0.1"), Icmp_Echo, [&idles] { ++idles; });
    EXPECT_TRUE(r.Answered) << r.Error.toStdString();
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Answers, 2);
    EXPECT_EQ(r.Echoes, 2); // it stops after the second answer
    EXPECT_TRUE(r.Error.isEmpty());
}

TEST(Reachability, EchoCarriesTheAddressTextAndCountsOnlyAnswersWithData)
{
    Scripted_Echo echo;
    echo.Replies = {Reply(Echo_Outcome::Answered), Reply(Echo_Outcome::Answered_Empty), Reply(Echo_Outcome::Answered)};
    const Ping_Result r = Send_Ping(QStringLiteral(" 127.000.0.01"), echo.Function());
    EXPECT_TRUE(r.Answered);
    EXPECT_EQ(r.Echoes, 3);
    EXPECT_EQ(r.Answers, 2);
    ASSERT_EQ(echo.Addresses.size(), 3u);
    EXPECT_EQ(echo.Addresses[0].toStdString(), "127.0.0.1");
    EXPECT_EQ(echo.Payloads[0].toStdString(), "127.0.0.1");
}

TEST(Reachability, FailureEndsTheCheckAndKeepsTheLastStatus)
{
    Scripted_Echo echo;
    Echo_Reply failed = Reply(Echo_Outcome::Failed);
    failed.Error = QStringLiteral("no route");
    echo.Replies = {Reply(Echo_Outcome::No_Answer), failed};
    Ping_Result r = Send_Ping(QStringLiteral("10.1.1.1"), echo.Function());
    EXPECT_FALSE(r.Answered);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Echoes, 2);
    EXPECT_EQ(r.Error.toStdString(), "no route");

    // An address that is not four numbers 0..255 is never sent to.
    Scripted_Echo none;
    for (const char* text : {"1.2.3", "1.2.3.256", "host.example.com.x", ""}) {
        r = Send_Ping(QString::fromUtf8(text), none.Function());
        EXPECT_FALSE(r.Answered) << text;
        EXPECT_EQ(r.Status, 0) << text;
        EXPECT_FALSE(r.Error.isEmpty()) << text;
    }
    EXPECT_TRUE(none.Addresses.empty());
}

TEST(Reachability, NeitherDatagramNorRawSocketGivesAClearReason)
{
    test::Test_Network_Namespace ns;
    if (!ns.Made())
        GTEST_SKIP() << ns.Reason.toStdString();
    // A fresh namespace allows the ICMP datagram socket to no group ("1 0"); without CAP_NET_RAW
    // the raw socket is refused as well. Capabilities and namespaces belong to a thread.
    Echo_Reply refused;
    std::thread([&] {
        if (ns.Enter() && test::Drop_Raw_Socket_Capability())
            refused = Icmp_Echo(QStringLiteral("127.0.0.1"), "127.0.0.1", 400, {});
    }).join();
    EXPECT_EQ(refused.Outcome, Echo_Outcome::Failed);
    EXPECT_TRUE(refused.Not_Permitted);
    EXPECT_TRUE(refused.Error.contains("ping_group_range")) << refused.Error.toStdString();
    EXPECT_TRUE(refused.Error.contains("CAP_NET_RAW")) << refused.Error.toStdString();

    // Once the group may use datagram sockets, the same unprivileged thread is answered.
    ASSERT_TRUE(ns.Exec(QStringLiteral("echo '0 2147483647' > /proc/sys/net/ipv4/ping_group_range")));
    Echo_Reply answered;
    std::thread([&] {
        if (ns.Enter() && test::Drop_Raw_Socket_Capability())
            answered = Icmp_Echo(QStringLiteral("127.0.0.1"), "127.0.0.1", 2000, {});
    }).join();
    EXPECT_EQ(answered.Outcome, Echo_Outcome::Answered) << answered.Error.toStdString();
    EXPECT_EQ(answered.Socket_Kind.toStdString(), "datagram");
}
