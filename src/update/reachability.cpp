/*
 * Checks whether an IPv4 host answers ICMP echo requests. Send_Ping validates and canonicalises
 * the address, then repeats echoes through a replaceable echo function until the device has
 * answered twice or a time budget passes. It folds the outcomes into a status: 1 answered, 2 not
 * answered. On Windows, Icmp_Echo uses the ICMP helper API. Elsewhere it builds the request
 * itself, sends it on a datagram or raw ICMP socket and waits for a matching reply or router
 * error, calling the idle function roughly every 10 ms so the window stays responsive.
 */
#include "update/reachability.h"

#include "update/boot_job.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdint>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <vector>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace swx {

#ifdef Q_OS_WIN

Echo_Reply Icmp_Echo(const QString& address, const QByteArray& payload, int timeoutMs, const Idle_Function& idle)
{
    Echo_Reply r;
    r.Socket_Kind = QStringLiteral("icmp.dll");
    IN_ADDR to{};
    if (inet_pton(AF_INET, address.toLatin1().constData(), &to) != 1) {
        r.Outcome = Echo_Outcome::Failed;
        r.Error = QStringLiteral("%1 is not an IPv4 address").arg(address);
        return r;
    }
    // An access-denied error from opening the handle is reported as Not_Permitted, which Send_Ping
    // passes on so the window can show its own message.
    HANDLE h = IcmpCreateFile();
    if (h == INVALID_HANDLE_VALUE) {
        r.Outcome = Echo_Outcome::Failed;
        r.Error = QStringLiteral("ICMP cannot be used (error %1)").arg(GetLastError());
        r.Not_Permitted = GetLastError() == ERROR_ACCESS_DENIED;
        return r;
    }
    // The reply buffer holds one reply structure, the echoed payload and some extra bytes.
    std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + size_t(payload.size()) + 64);
    const DWORD n = IcmpSendEcho(h, to.S_un.S_addr, const_cast<char*>(payload.constData()), WORD(payload.size()),
                                 nullptr, reply.data(), DWORD(reply.size()), DWORD(timeoutMs));
    const DWORD err = GetLastError();
    IcmpCloseHandle(h);
    if (idle)
        idle();
    // A zero count with any error other than access denied keeps the outcome as initialised, which
    // means no answer.
    if (n == 0) {
        if (err == ERROR_ACCESS_DENIED) {
            r.Outcome = Echo_Outcome::Failed;
            r.Not_Permitted = true;
            r.Error = QStringLiteral("ICMP echo requests are not permitted");
        }
        return r;
    }
    const auto* echo = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data());
    // A reply with no data counts as Answered_Empty, which Send_Ping treats the same as no answer.
    if (echo->Status == IP_SUCCESS)
        r.Outcome = echo->DataSize > 0 ? Echo_Outcome::Answered : Echo_Outcome::Answered_Empty;
    return r;
}

#else

namespace {

constexpr std::uint8_t Echo_Request = 8;
constexpr std::uint8_t Echo_Reply_Type = 0;
constexpr std::uint8_t Destination_Unreachable = 3;
constexpr std::uint8_t Time_Exceeded = 11;

// Shared by all callers and taken atomically, so concurrent echoes get distinct sequence numbers;
// it wraps from 65535 to 0.
std::atomic<std::uint16_t> Next_Sequence{1};

std::uint16_t Internet_Checksum(const QByteArray& bytes)
{
    // One's-complement sum of big-endian 16-bit words. For example, 08 00 00 00 12 34 00 01 sums
    // to 0x1A35, giving the checksum 0xE5CA. An odd trailing byte is padded on the right, so 0xAB
    // adds 0xAB00.
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        sum += (std::uint32_t(std::uint8_t(bytes[i])) << 8) | std::uint8_t(bytes[i + 1]);
    if (bytes.size() % 2)
        sum += std::uint32_t(std::uint8_t(bytes.back())) << 8;
    // Carries are folded back in, for example 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return std::uint16_t(~sum);
}

std::uint16_t Be16(const char* p)
{
    return std::uint16_t((std::uint8_t(p[0]) << 8) | std::uint8_t(p[1]));
}

QString Errno_Text(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Errors that mean "the network cannot reach that host", the same as an unanswered echo.
bool Is_Unreachable(int err)
{
    // The unreachable-network errors below lead to a plain no-answer result rather than a failure.
    return err == EHOSTUNREACH || err == ENETUNREACH || err == EHOSTDOWN || err == ENETDOWN || err == ECONNREFUSED;
}

struct Icmp_Socket {
    int Fd = -1;
    bool Raw = false;
    ~Icmp_Socket()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// An unprivileged ICMP datagram socket when the system allows it for this user's group
// (net.ipv4.ping_group_range), otherwise a raw socket (needs CAP_NET_RAW).
bool Open_Socket(Icmp_Socket& s, Echo_Reply& r)
{
    // The datagram socket is tried first. Only when it fails is the raw socket tried, and the
    // errors of both attempts are kept for the message.
    s.Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (s.Fd >= 0) {
        r.Socket_Kind = QStringLiteral("datagram");
        return true;
    }
    const int dgramErr = errno;
    s.Fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (s.Fd >= 0) {
        s.Raw = true;
        r.Socket_Kind = QStringLiteral("raw");
        return true;
    }
    const int rawErr = errno;
    r.Outcome = Echo_Outcome::Failed;
    // Only a permission error on the raw attempt marks the failure as Not_Permitted.
    r.Not_Permitted = rawErr == EPERM || rawErr == EACCES;
    r.Error = r.Not_Permitted
        ? QStringLiteral("this user may not send ICMP echo requests: the ICMP datagram socket is not allowed "
                         "for its group (net.ipv4.ping_group_range) and a raw socket needs CAP_NET_RAW")
        : QStringLiteral("no ICMP socket can be opened (datagram: %1; raw: %2)")
              .arg(Errno_Text(dgramErr), Errno_Text(rawErr));
    return false;
}

enum class Match { None, Reply, Error };

// Looks at one received ICMP message (without IP header) and says whether it answers the echo
// `id`/`seq` (id is checked on raw sockets only: the kernel sets and filters it on datagram ones).
Match Examine(const char* icmp, qsizetype size, bool raw, std::uint16_t id, std::uint16_t seq, qsizetype* dataSize)
{
    // Eight bytes is the ICMP header: type, code, checksum, identifier and sequence.
    if (size < 8)
        return Match::None;
    const auto type = std::uint8_t(icmp[0]);
    if (type == Echo_Reply_Type) {
        // The identifier sits at bytes 4-5 and the sequence at bytes 6-7, both big-endian.
        if (Be16(icmp + 6) != seq || (raw && Be16(icmp + 4) != id))
            return Match::None;
        *dataSize = size - 8;
        return Match::Reply;
    }
    // Errors are matched on raw sockets only, since only they carry the quoted request that this
    // code inspects.
    if (raw && (type == Destination_Unreachable || type == Time_Exceeded)) {
        // The error quotes the IP header and the first 8 bytes of the request it is about.
        const char* inner = icmp + 8;
        const qsizetype innerSize = size - 8;
        if (innerSize < 20)
            return Match::None;
        // The low nibble of the quoted header's first byte counts 32-bit words, so 0x45 gives 20
        // bytes. Byte 9 is the protocol.
        const qsizetype ihl = (std::uint8_t(inner[0]) & 0x0F) * 4;
        if (ihl < 20 || innerSize < ihl + 8 || std::uint8_t(inner[9]) != IPPROTO_ICMP)
            return Match::None;
        const char* req = inner + ihl;
        if (std::uint8_t(req[0]) == Echo_Request && Be16(req + 4) == id && Be16(req + 6) == seq)
            return Match::Error;
    }
    return Match::None;
}

} // namespace

Echo_Reply Icmp_Echo(const QString& address, const QByteArray& payload, int timeoutMs, const Idle_Function& idle)
{
    Echo_Reply r;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr) != 1) {
        r.Outcome = Echo_Outcome::Failed;
        r.Error = QStringLiteral("%1 is not an IPv4 address").arg(address);
        return r;
    }
    Icmp_Socket s;
    if (!Open_Socket(s, r))
        return r;

    // The process id cut to 16 bits serves as the echo identifier. On datagram sockets the kernel
    // replaces it, as Examine notes.
    const std::uint16_t id = std::uint16_t(::getpid());
    const std::uint16_t seq = Next_Sequence.fetch_add(1);
    // The checksum field stays zero while the sum is taken, then the sum is written into bytes
    // 2-3.
    QByteArray packet(8, '\0');
    packet[0] = char(Echo_Request);
    packet[4] = char(id >> 8);
    packet[5] = char(id & 0xFF);
    packet[6] = char(seq >> 8);
    packet[7] = char(seq & 0xFF);
    packet += payload;
    const std::uint16_t sum = Internet_Checksum(packet);
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xFF);

    QElapsedTimer clock;
    clock.start();
    if (::sendto(s.Fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to)
        < 0) {
        const int err = errno;
        if (Is_Unreachable(err))
            return r; // No_Answer
        r.Outcome = Echo_Outcome::Failed;
        r.Error = QStringLiteral("the echo request to %1 cannot be sent: %2").arg(address, Errno_Text(err));
        return r;
    }

    char buffer[2048];
    for (;;) {
        // The remaining time is measured from just before the send, so the whole wait never
        // exceeds timeoutMs.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return r; // No_Answer
        pollfd p{s.Fd, POLLIN, 0};
        // Polls in slices of at most 10 ms, so idle runs between slices even while nothing
        // arrives.
        const int ready = ::poll(&p, 1, int(std::min<qint64>(left, 10)));
        if (ready > 0) {
            // Drains every queued message until the socket would block, then returns to polling.
            for (;;) {
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                const ssize_t n =
                    ::recvfrom(s.Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
                if (n < 0) {
                    const int err = errno;
                    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
                        break;
                    if (Is_Unreachable(err))
                        return r; // No_Answer
                    r.Outcome = Echo_Outcome::Failed;
                    r.Error = QStringLiteral("no echo reply can be received: %1").arg(Errno_Text(err));
                    return r;
                }
                // On a datagram socket, messages from other hosts are skipped before parsing. A
                // raw socket keeps them, because a router's error arrives from the router's
                // address.
                if (from.sin_addr.s_addr != to.sin_addr.s_addr && !s.Raw)
                    continue;
                const char* icmp = buffer;
                qsizetype size = n;
                if (s.Raw) {
                    // Raw sockets see the IP header and every ICMP message of the host.
                    if (n < 20)
                        continue;
                    const qsizetype ihl = (std::uint8_t(buffer[0]) & 0x0F) * 4;
                    if (ihl < 20 || n < ihl)
                        continue;
                    icmp += ihl;
                    size -= ihl;
                }
                qsizetype dataSize = 0;
                const Match m = Examine(icmp, size, s.Raw, id, seq, &dataSize);
                // An echo reply must also come from the target itself, which also covers raw
                // sockets that see every host's replies.
                if (m == Match::Reply && from.sin_addr.s_addr == to.sin_addr.s_addr) {
                    r.Outcome = dataSize > 0 ? Echo_Outcome::Answered : Echo_Outcome::Answered_Empty;
                    return r;
                }
                if (m == Match::Error)
                    return r; // No_Answer: a router said the host cannot be reached
            }
        } else if (ready < 0 && errno != EINTR) {
            r.Outcome = Echo_Outcome::Failed;
            r.Error = QStringLiteral("waiting for the echo reply failed: %1").arg(Errno_Text(errno));
            return r;
        }
        if (idle)
            idle();
    }
}

#endif

Ping_Result Send_Ping(const QString& target, const Echo_Function& echo, const Idle_Function& idle)
{
    Ping_Result res;
    // An invalid address fails without sending anything; Status stays 0 and Answered false.
    const QString address = Canonical_IP_Address(target);
    if (address.isEmpty()) {
        res.Error = QStringLiteral("%1 is not an IPv4 address of four numbers 0 to 255").arg(target);
        return res;
    }
    // The canonical address text is used as the payload, so a reply that echoes it is non-empty.
    const QByteArray payload = address.toLatin1();
    QElapsedTimer start;
    start.start();
    for (;;) {
        QElapsedTimer t;
        t.start();
        const Echo_Reply reply = echo(address, payload, Echo_Timeout_Ms, idle);
        ++res.Echoes;
        // A failed echo ends the check at once and keeps its error and permission flag. Any other
        // outcome overwrites Status, so the final status is that of the last echo.
        switch (reply.Outcome) {
        case Echo_Outcome::Answered:
            res.Status = 1;
            break;
        case Echo_Outcome::Answered_Empty:
        case Echo_Outcome::No_Answer:
            res.Status = 2;
            break;
        case Echo_Outcome::Failed:
            res.Error = reply.Error;
            res.Not_Permitted = reply.Not_Permitted;
            res.Answered = false;
            return res;
        }
        // After an unanswered echo the loop waits out the rest of Echo_Timeout_Ms in 10 ms sleeps,
        // calling idle, so retries are spaced at least one timeout apart.
        if (res.Status != 1) {
            while (t.elapsed() < Echo_Timeout_Ms) {
                QThread::msleep(10);
                if (idle)
                    idle();
            }
        } else if (++res.Answers >= 2) {
            break;
        }
        // The budget is checked only after an echo, so the check can run past it by up to one echo
        // and its wait.
        if (start.elapsed() > Ping_Budget_Ms)
            break;
    }
    res.Answered = res.Status == 1;
    return res;
}

} // namespace swx
