#pragma once
// The reachability check of the update: ICMP echo requests to the device, two answered echoes
// within five seconds meaning "the device is there".
#include <QByteArray>
#include <QString>
#include <functional>

namespace swx {

enum class Echo_Outcome {
    Answered,       // an echo reply carrying data
    Answered_Empty, // an echo reply without data
    No_Answer,      // no reply in time, or the network said the host is unreachable
    Failed,         // the echo could not be sent at all (see Echo_Reply::Error)
};

struct Echo_Reply {
    Echo_Outcome Outcome = Echo_Outcome::No_Answer;
    // Failed only: a readable reason, and whether it failed because this user may not send
    // ICMP echo requests at all.
    QString Error;
    bool Not_Permitted = false;
    // How the request went out: "datagram" (unprivileged ICMP socket) or "raw".
    QString Socket_Kind;
};

// Called about every 10 ms while an echo or the check waits (the window repaints there).
using Idle_Function = std::function<void()>;

// Sends one ICMP echo request (IPv4) to `address` (dotted decimal) carrying `payload` and waits at
// most `timeoutMs` for its reply. On Linux it opens an unprivileged ICMP datagram socket, or a
// raw socket when that is not allowed.
Echo_Reply Icmp_Echo(const QString& address, const QByteArray& payload, int timeoutMs, const Idle_Function& idle);

// The one seam of the check: tests may put another echo in place of Icmp_Echo.
using Echo_Function = std::function<Echo_Reply(const QString& address, const QByteArray& payload, int timeoutMs,
                                               const Idle_Function& idle)>;

constexpr int Echo_Timeout_Ms = 400;
constexpr int Ping_Budget_Ms = 5000;

struct Ping_Result {
    bool Answered = false; // the device answered (the final status is 1)
    // The window's ping_res: 0 no reply status yet, 1 the last echo was answered with data,
    // 2 the last echo got no answer.
    int Status = 0;
    int Echoes = 0;  // echo requests sent
    int Answers = 0; // of them answered with data
    // Set when the check ended on a failure: the address is not a dotted IPv4 address, or an
    // echo could not be sent (Not_Permitted: ICMP is not allowed for this user).
    QString Error;
    bool Not_Permitted = false;
};

// The check: echo requests to `target`, each carrying the address text, one at a time with up
// to 400 ms for each; it ends after two answered echoes, or once more than 5 s have passed since
// it began, or at once on a failure. An echo that ends early without an answer still takes its
// 400 ms, so an unreachable network is not flooded.
Ping_Result Send_Ping(const QString& target, const Echo_Function& echo, const Idle_Function& idle = {});

} // namespace swx
