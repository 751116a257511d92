/*
 * Client side of the OPC UA TCP transport: a non-blocking socket with deadlines and cancel checks,
 * the Hello/Acknowledge exchange, and a secure channel that frames, signs and encrypts requests
 * and checks the answers. Open runs Connect, Hello and Open_Secure_Channel in that order. Call
 * renews the channel when due, sends chunks through Send_Message and Send_Chunk_Symmetric, and
 * gathers the answer in Receive_Message, which unwraps each chunk read by Receive_Chunk. Channel
 * and token ids, sequence counters, derived keys, buffer sizes and the Broken flag are shared
 * across these calls. Each exchange is bounded by one Wait_Limit that combines the request
 * time-out, the scan deadline and the cancel flag.
 */
#include "channel.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cctype>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace opcua {

namespace {

// The few socket calls that differ between POSIX and Winsock.
#if defined(_WIN32)
using Native_Socket = SOCKET;
// Winsock marks a failed socket() with INVALID_SOCKET. Descriptors are held as intptr_t so that
// both platforms share one type.
constexpr intptr_t No_Socket = intptr_t(INVALID_SOCKET);
void Net_Start()
{
    // The static local is initialised only on the first call, and thread-safely, so WSAStartup
    // runs once per process. Its result is kept only to force that single call.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
void Net_Close(intptr_t fd) { ::closesocket(SOCKET(fd)); }
void Net_Set_Nonblocking(intptr_t fd)
{
    u_long on = 1;
    ::ioctlsocket(SOCKET(fd), FIONBIO, &on);
}
int Net_Error() { return WSAGetLastError(); }
// An interrupted call counts as a wait, so the caller polls and retries instead of failing.
bool Net_Would_Block(int e) { return e == WSAEWOULDBLOCK || e == WSAEINTR; }
bool Net_In_Progress(int e) { return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS; }
bool Net_Refused(int e) { return e == WSAECONNREFUSED; }
int Net_Poll(intptr_t fd, short events, int ms)
{
    WSAPOLLFD p{SOCKET(fd), events, 0};
    return ::WSAPoll(&p, 1, ms);
}
long Net_Send(intptr_t fd, const uint8_t* p, size_t n)
{
    // Winsock takes an int length. The 1 << 30 cap keeps the cast from overflowing, and Send_All
    // and Receive_Exact loop over the rest.
    return ::send(SOCKET(fd), reinterpret_cast<const char*>(p), int(std::min<size_t>(n, 1 << 30)), 0);
}
long Net_Recv(intptr_t fd, uint8_t* p, size_t n)
{
    return ::recv(SOCKET(fd), reinterpret_cast<char*>(p), int(std::min<size_t>(n, 1 << 30)), 0);
}
std::string Net_Error_Text(int e) { return "socket error " + std::to_string(e); }
#else
constexpr intptr_t No_Socket = -1;
void Net_Start() {}
void Net_Close(intptr_t fd) { ::close(int(fd)); }
// Connect and all later I/O depend on this: connect, send and recv return at once, and every wait
// is done with poll in slices.
void Net_Set_Nonblocking(intptr_t fd) { fcntl(int(fd), F_SETFL, fcntl(int(fd), F_GETFL) | O_NONBLOCK); }
int Net_Error() { return errno; }
bool Net_Would_Block(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }
bool Net_In_Progress(int e) { return e == EINPROGRESS; }
bool Net_Refused(int e) { return e == ECONNREFUSED; }
int Net_Poll(intptr_t fd, short events, int ms)
{
    pollfd p{int(fd), events, 0};
    return ::poll(&p, 1, ms);
}
// MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
long Net_Send(intptr_t fd, const uint8_t* p, size_t n) { return long(::send(int(fd), p, n, MSG_NOSIGNAL)); }
long Net_Recv(intptr_t fd, uint8_t* p, size_t n) { return long(::recv(int(fd), p, n, 0)); }
std::string Net_Error_Text(int e) { return std::strerror(e); }
#endif

constexpr size_t Header_Size = 8;          // message type, chunk type, size
constexpr size_t Sym_Header_Size = 16;     // + channel id + token id
constexpr size_t Sequence_Header_Size = 8; // sequence number + request id

// A cancel is seen within this time while a wait goes on.
constexpr int Cancel_Slice_Ms = 50;

// Returns the milliseconds left, clamped to 0..1 << 30 so the value fits a poll time-out. A max()
// deadline means no limit and gives the cap. For example, a deadline 30 ms ahead gives 30, and a
// passed one gives 0.
int Remaining_Ms(Clock::time_point deadline)
{
    if (deadline == Clock::time_point::max()) return 1 << 30;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, 1 << 30));
}

std::string Lower(std::string s)
{
    // tolower needs a value that fits unsigned char, and a negative char would be undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Padding for encryption: [size lo][size lo x N][size hi if extra]; returns
// the number of bytes that the padding adds for a given payload.
size_t Padding_Total(size_t payload_with_sig, size_t block, bool extra)
{
    // For example, 100 bytes of payload and signature with block 16 and no extra byte give
    // overhead 1 and (16 - 101 % 16) % 16 = 11, so the total is 12, and 100 + 12 = 112 is seven
    // whole blocks. The outer % block gives no filler when the size already fits.
    size_t overhead = 1 + (extra ? 1 : 0);
    return overhead + (block - (payload_with_sig + overhead) % block) % block;
}

void Write_Padding(Writer& w, size_t total, bool extra)
{
    // n counts the repeated bytes, so total is n + 1, or n + 2 with the high byte. Every byte, the
    // leading one included, holds the low byte of n, and Read_Padding reads that back from the
    // end.
    size_t n = total - 1 - (extra ? 1 : 0);
    uint8_t lo = uint8_t(n & 0xFF);
    w.U8(lo);
    for (size_t i = 0; i < n; ++i) w.U8(lo);
    if (extra) w.U8(uint8_t(n >> 8));
}

// Returns the number of padding bytes (all of them) at the end of plain.
size_t Read_Padding(const uint8_t* plain, size_t len, bool extra)
{
    if (len < 1 + (extra ? 1 : 0)) throw DecodeError("padding missing");
    size_t n;
    size_t total;
    // With extra, the last byte is the high byte and the one before it the low byte. The size
    // bytes themselves are added to n. For example, a last byte of 3 without extra means 4 padding
    // bytes.
    if (extra) {
        n = size_t(plain[len - 1]) << 8 | plain[len - 2];
        total = n + 2;
    } else {
        n = plain[len - 1];
        total = n + 1;
    }
    // Only the length is bounded by the data present; the padding bytes themselves are not
    // compared.
    if (total > len) throw DecodeError("padding longer than the message");
    return total;
}

[[noreturn]] void Throw_Error_Message(Reader& r, const char* where)
{
    // An ERR or abort body holds a status code followed by a reason string. The reason is cut to
    // 200 characters to keep the error text short.
    uint32_t code = r.U32();
    std::string reason = r.Str();
    if (reason.size() > 200) reason.resize(200);
    std::string text = std::string(where) + ": " + Status_Text(code);
    if (!reason.empty()) text += " (" + reason + ")";
    Service_Error e(code, text);
    // Transport marks this as a channel-level failure, which makes Call set Broken.
    e.Transport = true;
    throw e;
}

} // namespace

// ---------------------------------------------------------------- limits

std::string Limit_Text(int ms)
{
    // For example, 5000 gives "5 s" and 1500 gives "1500 ms".
    if (ms >= 1000 && ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

int Wait_Limit::Slice_Ms() const
{
    // The slice is never more than 50 ms, so a cancel is seen. It is 0 once either deadline has
    // passed, and callers take 0 as expiry.
    return std::min({Remaining_Ms(Request_End), Remaining_Ms(Scan.End), Cancel_Slice_Ms});
}

void Wait_Limit::Throw_Expired(const std::string& what) const
{
    // The scan's overall deadline came first, or at the same time, so that limit is named;
    // otherwise the per-request limit is.
    if (Scan.End <= Request_End)
        throw Error("time-out: the scan took longer than its overall limit of " + Limit_Text(Scan.Ms) + " (" + what +
                    ")");
    throw Error("time-out " + what + " within the request limit of " + Limit_Text(Request_Ms));
}

// ---------------------------------------------------------------- address

Endpoint_Address Parse_Url(const std::string& url)
{
    const std::string scheme = "opc.tcp://";
    // The scheme is compared without regard to case. The length cap bounds the work spent on an
    // overlong address.
    if (url.size() > 4096 || Lower(url.substr(0, scheme.size())) != scheme)
        throw Error("the server address must start with opc.tcp://");
    Endpoint_Address a;
    a.Url = url;
    std::string rest = url.substr(scheme.size());
    std::string hostport = rest.substr(0, rest.find('/'));
    std::string port_text;
    if (!hostport.empty() && hostport[0] == '[') {
        size_t close = hostport.find(']');
        if (close == std::string::npos) throw Error("the server address has an unclosed [");
        a.Host = hostport.substr(1, close - 1);
        if (close + 1 < hostport.size()) {
            if (hostport[close + 1] != ':') throw Error("the server address has text after ]");
            port_text = hostport.substr(close + 2);
        }
    } else {
        size_t colon = hostport.rfind(':');
        a.Host = hostport.substr(0, colon);
        if (colon != std::string::npos) port_text = hostport.substr(colon + 1);
    }
    if (a.Host.empty()) throw Error("the server address names no host");
    // A colon with nothing after it, as in "host:", is also rejected. At most five digits reach
    // stoul, so it cannot fail with out of range.
    if (!port_text.empty() || hostport.find(':') != std::string::npos) {
        if (port_text.empty() || port_text.size() > 5 ||
            !std::all_of(port_text.begin(), port_text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw Error("the server address has an invalid port");
        unsigned long p = std::stoul(port_text);
        if (p == 0 || p > 65535) throw Error("the server address has an invalid port");
        a.Port = uint16_t(p);
    }
    return a;
}

// ---------------------------------------------------------------- socket

namespace {

// Name resolution has no time-out of its own: it runs on a helper thread that
// is left to finish by itself when the deadline passes first.
addrinfo* Resolve(const std::string& host, const std::string& port, Clock::time_point deadline,
                  const Scan_Limits& limits)
{
    // Shared by the caller and the lookup thread; the shared_ptr keeps it alive for whichever
    // finishes last.
    struct Lookup {
        std::mutex Lock;
        std::condition_variable Done_Signal;
        bool Done = false;
        bool Abandoned = false;
        int Result = -1;
        addrinfo* List = nullptr;
    };
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        // getaddrinfo runs without the lock held, so the caller keeps waking to check the cancel
        // flag and the deadline.
        int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
        std::lock_guard<std::mutex> guard(lookup->Lock);
        // The caller has given up and will never read List, so the thread frees it here. Because
        // Abandoned is set under the same lock, exactly one side owns the result.
        if (lookup->Abandoned) {
            if (rc == 0 && list) freeaddrinfo(list);
            return;
        }
        lookup->Result = rc;
        lookup->List = list;
        lookup->Done = true;
        lookup->Done_Signal.notify_one();
    }).detach();
    std::unique_lock<std::mutex> guard(lookup->Lock);
    // Waits in short slices so that a cancel is seen while the lookup goes on.
    while (!lookup->Done) {
        if (limits.Cancel && limits.Cancel->load()) {
            lookup->Abandoned = true;
            throw Cancelled_Error(true);
        }
        // Each wait ends at the next 50 ms slice or at the deadline, whichever is sooner.
        Clock::time_point slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(Cancel_Slice_Ms));
        lookup->Done_Signal.wait_until(guard, slice, [&] { return lookup->Done; });
        if (!lookup->Done && Clock::now() >= deadline) {
            lookup->Abandoned = true;
            // Connect builds deadline as min(its time-out, limits.End), so equality means the scan
            // limit was the one that ran out.
            if (deadline == limits.End)
                throw Error("time-out: the scan took longer than its overall limit of " + Limit_Text(limits.Ms) +
                            " (resolving host " + host + ")");
            throw Error("time-out resolving host " + host);
        }
    }
    if (lookup->Result != 0 || !lookup->List) throw Error("cannot resolve host " + host);
    // The caller owns the list and must release it with freeaddrinfo.
    return lookup->List;
}

} // namespace

Socket::~Socket() { Close(); }

void Socket::Close()
{
    // Fd is reset afterwards, so a repeated Close, or the destructor after one, closes nothing
    // twice.
    if (Fd != No_Socket) Net_Close(Fd);
    Fd = No_Socket;
}

void Socket::Connect(const std::string& host, uint16_t port, int timeout_ms, const Scan_Limits& limits)
{
    Close();
    Net_Start();
    std::string port_text = std::to_string(port);
    // One deadline covers name resolution and every address tried: the sooner of this connect's
    // time-out and the scan's end.
    Clock::time_point deadline = std::min(Clock::now() + std::chrono::milliseconds(timeout_ms), limits.End);
    addrinfo* list = Resolve(host, port_text, deadline, limits);
    std::string where = host + ":" + port_text;
    std::string failure = "cannot connect to " + where;
    // Addresses are tried in resolver order. The first that connects wins, and failure keeps the
    // text of the last error.
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        intptr_t fd = intptr_t(::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol));
        if (fd == No_Socket) continue;
        Net_Set_Nonblocking(fd);
        int err = 0;
        // A non-blocking connect normally reports in-progress. Writability within the deadline
        // then signals completion, and SO_ERROR tells whether it succeeded.
        if (::connect(fd, ai->ai_addr, int(ai->ai_addrlen)) != 0) {
            int e = Net_Error();
            if (!Net_In_Progress(e)) {
                err = e;
            } else {
                int n = 0;
                bool cancelled = false;
                for (;;) {
                    cancelled = limits.Cancel && limits.Cancel->load();
                    int left = Remaining_Ms(deadline);
                    if (cancelled || left == 0) break;
                    // Polls stay short so that a cancel is noticed within 50 ms.
                    n = Net_Poll(fd, POLLOUT, std::min(left, Cancel_Slice_Ms));
                    if (n != 0) break;
                }
                if (cancelled) {
                    Net_Close(fd);
                    freeaddrinfo(list);
                    throw Cancelled_Error(true);
                }
                // The shared deadline is spent, so no further address is tried.
                if (n == 0) {
                    Net_Close(fd);
                    failure = deadline == limits.End ? "time-out: the scan took longer than its overall limit of " +
                                                           Limit_Text(limits.Ms) + " (connecting to " + where + ")"
                                                     : "time-out connecting to " + where;
                    break;
                }
                socklen_t len = sizeof err;
                if (n < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
                    err = Net_Error();
                // A failed poll whose error code reads 0 must still count as a failure, hence -1.
                if (err == 0 && n < 0) err = -1;
            }
        }
        if (err == 0) {
            int one = 1;
            // Disabling Nagle's algorithm sends each chunk without delay instead of holding small
            // writes back.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
            Fd = fd;
            break;
        }
        Net_Close(fd);
        failure = Net_Refused(err) ? "connection refused by " + where
                                   : "cannot connect to " + where + ": " + Net_Error_Text(err);
    }
    freeaddrinfo(list);
    if (Fd == No_Socket) throw Error(failure);
}

void Socket::Send_All(const uint8_t* p, size_t n, const Wait_Limit& wait)
{
    // Loops until every byte is sent. On would-block it checks the cancel flag and deadlines, then
    // waits for writability for one slice.
    while (n > 0) {
        if (Fd == No_Socket) throw Error("connection closed");
        long k = Net_Send(Fd, p, n);
        if (k > 0) {
            p += k;
            n -= size_t(k);
            continue;
        }
        int e = Net_Error();
        if (k < 0 && !Net_Would_Block(e)) throw Error("connection lost: " + Net_Error_Text(e));
        // false means not at a boundary: part of the request may already be on the wire, so the
        // stream cannot be reused.
        if (wait.Cancelled()) throw Cancelled_Error(false);
        int slice = wait.Slice_Ms();
        if (slice == 0) wait.Throw_Expired("sending the request: the server did not take it");
        Net_Poll(Fd, POLLOUT, slice);
    }
}

void Socket::Receive_Exact(uint8_t* p, size_t n, const Wait_Limit& wait)
{
    const size_t wanted = n;
    while (n > 0) {
        if (Fd == No_Socket) throw Error("connection closed");
        long k = Net_Recv(Fd, p, n);
        if (k > 0) {
            p += k;
            n -= size_t(k);
            continue;
        }
        // recv returning 0 means the peer closed in order.
        if (k == 0) throw Error("the server closed the connection");
        int e = Net_Error();
        if (!Net_Would_Block(e)) throw Error("connection lost: " + Net_Error_Text(e));
        // The cancel is at a boundary only if nothing of this read was taken yet (n == wanted),
        // which leaves the stream in step.
        if (wait.Cancelled()) throw Cancelled_Error(n == wanted);
        int slice = wait.Slice_Ms();
        if (slice == 0) wait.Throw_Expired("waiting for the server's answer: no complete answer");
        Net_Poll(Fd, POLLIN, slice);
    }
}

// ---------------------------------------------------------------- channel

Secure_Channel::Secure_Channel(const Endpoint_Address& address, int request_timeout_ms, uint32_t lifetime_ms,
                               uint32_t buffer_size, const Scan_Limits& limits,
                               const Transport_Factory& make_transport)
    : Address(address), Request_Timeout_Ms(request_timeout_ms), Limits(limits),
      Sock(make_transport ? make_transport() : nullptr),
      Our_Buffer(std::max<uint32_t>(buffer_size, 8192)), Receive_Buffer(Our_Buffer), Lifetime_Ms(lifetime_ms)
{
    // A factory that returns null, or no factory at all, falls back to a plain Socket. The
    // initialiser raises the buffer to at least 8192 bytes, and Receive_Buffer starts equal to it.
    if (!Sock) Sock = std::make_unique<Socket>();
}

Secure_Channel::~Secure_Channel() { Close(); }

Wait_Limit Secure_Channel::Request_Wait() const
{
    Wait_Limit w;
    // One deadline for the whole exchange: a server that trickles its chunks cannot stretch it.
    w.Request_Ms = Closing ? std::min(Request_Timeout_Ms, Close_Budget_Ms) : Request_Timeout_Ms;
    w.Request_End = Clock::now() + std::chrono::milliseconds(w.Request_Ms);
    if (!Closing) w.Scan = Limits;
    return w;
}

void Secure_Channel::Open(Security_Mode mode, const Security_Policy& policy, const Own_Identity* own,
                          const Bytes& server_cert, int connect_timeout_ms)
{
    Mode = mode;
    // Policy and Own are kept as pointers, so the objects passed in must outlive the channel.
    Policy = &policy;
    Own = own;
    if (!policy.Is_None()) {
        if (!own || server_cert.empty()) throw Error("a secured channel needs both certificates");
        // Only the leaf of the server's chain is kept. Its public key encrypts the asymmetric
        // messages and verifies their signatures.
        Server_Cert = Leaf_Certificate(server_cert);
        Server_Key = Public_Key_Of_Der_Cert(Server_Cert);
    }
    // The order matters: first the socket, then Hello/Acknowledge to agree buffer sizes, then
    // OpenSecureChannel, which needs Send_Buffer.
    Sock->Connect(Address.Host, Address.Port, connect_timeout_ms, Limits);
    Hello();
    Open_Secure_Channel(false);
}

void Secure_Channel::Hello()
{
    Writer w;
    // The size field at offset 4 is written as 0 here and patched once the whole message is built.
    w.Ascii("HELF", 4);
    w.U32(0);
    w.U32(0);                   // protocol version
    w.U32(Our_Buffer);          // receive buffer
    w.U32(Our_Buffer);          // send buffer
    w.U32(Our_Max_Message);
    w.U32(Our_Max_Chunks);
    w.Str(Address.Url);
    w.Put_U32_At(4, uint32_t(w.Size()));
    // One Wait_Limit covers both sending Hello and reading the Acknowledge.
    const Wait_Limit wait = Request_Wait();
    Sock->Send_All(w.Buf.data(), w.Size(), wait);

    char type[3];
    char chunk_type;
    Bytes msg = Receive_Chunk(type, chunk_type, wait);
    Reader r(msg);
    r.Skip(Header_Size);
    if (std::memcmp(type, "ERR", 3) == 0) Throw_Error_Message(r, "the server refused the connection");
    if (std::memcmp(type, "ACK", 3) != 0) throw DecodeError("no Acknowledge after Hello");
    r.U32(); // protocol version
    uint32_t server_receive = r.U32();
    uint32_t server_send = r.U32();
    Server_Max_Message = r.U32();
    Server_Max_Chunks = r.U32();
    if (server_receive < 8192 || server_send < 8192) throw DecodeError("buffer sizes below 8192 in Acknowledge");
    // Send_Buffer limits every chunk sent from now on: the smaller of the server's receive buffer
    // and ours.
    Send_Buffer = std::min(server_receive, Our_Buffer);
}

void Secure_Channel::Open_Secure_Channel(bool renew)
{
    const Security_Policy& p = *Policy;
    // A fresh nonce is made on every open and every renewal. With the None policy it is empty and
    // no keys are derived.
    Client_Nonce = p.Is_None() ? Bytes() : Random_Bytes(size_t(p.Nonce_Len));

    Writer body;
    body.Encoding_Id(enc::Open_Channel_Request);
    Write_Request_Header(body, Node_Id(), 0, uint32_t(Request_Timeout_Ms));
    body.U32(0);                       // client protocol version
    // 0 issues a new token, and 1 renews the current one on the same channel id.
    body.U32(renew ? 1 : 0);           // issue or renew
    body.U32(uint32_t(Mode));
    body.Byte_Str(Client_Nonce);
    body.U32(Lifetime_Ms);

    uint32_t request_id = Next_Request_Id++;
    Writer w;
    w.Ascii("OPNF", 4);
    w.U32(0);
    w.U32(Channel_Id);                 // 0 until the server gave one
    w.Str(p.Uri);
    if (p.Is_None()) {
        w.Null_Str();
        w.Null_Str();
    } else {
        w.Byte_Str(Own->Cert_Der);
        // Our certificate, then the SHA-1 thumbprint of the server certificate, which names the
        // server key used to encrypt this message.
        w.Byte_Str(Sha1(Server_Cert));
    }
    size_t security_header_end = w.Size();
    if (p.Is_None()) {
        w.U32(Next_Sequence++);
        w.U32(request_id);
        w.Raw(body.Buf);
        w.Put_U32_At(4, uint32_t(w.Size()));
    } else {
        // The plaintext is cut into plain_block pieces, each encrypted to cipher_block bytes, and
        // the signature is as long as our own key. Keys over 256 bytes need a second padding size
        // byte. For example, if payload, padding and signature fill 3 plain blocks, the chunk is
        // the security header plus 3 × cipher_block.
        size_t plain_block = size_t(Asym_Plain_Block(p.Asym_Enc, Server_Key.get()));
        size_t cipher_block = size_t(Key_Bytes(Server_Key.get()));
        size_t sig_len = size_t(Key_Bytes(Own->Key.get()));
        bool extra = cipher_block > 256;
        size_t payload = Sequence_Header_Size + body.Size();
        size_t pad = Padding_Total(payload + sig_len, plain_block, extra);
        size_t plain_len = payload + pad + sig_len;
        size_t total = security_header_end + plain_len / plain_block * cipher_block;
        if (total > Send_Buffer) throw Error("the server's buffer is too small for the client certificate");
        // The size field must hold the final encrypted length before signing, because the
        // signature covers the header.
        w.Put_U32_At(4, uint32_t(total));
        w.U32(Next_Sequence++);
        w.U32(request_id);
        w.Raw(body.Buf);
        Write_Padding(w, pad, extra);
        // Header and plaintext are signed. Then everything after the security header is encrypted,
        // the buffer is cut back to that header, and the ciphertext is appended.
        Bytes sig = Asym_Sign(p, Own->Key.get(), w.Buf.data(), w.Size());
        if (sig.size() != sig_len) throw Error("unexpected signature size");
        w.Raw(sig);
        Bytes cipher = Asym_Encrypt(p.Asym_Enc, Server_Key.get(), w.Buf.data() + security_header_end,
                                    w.Size() - security_header_end);
        w.Buf.resize(security_header_end);
        w.Raw(cipher);
        if (w.Size() != total) throw Error("unexpected encrypted size");
    }
    const Wait_Limit wait = Request_Wait();
    Sock->Send_All(w.Buf.data(), w.Size(), wait);
    ++Request_Count;

    // true means the answer must come as OPN chunks decoded with the asymmetric keys.
    Bytes resp = Receive_Message(request_id, true, wait);
    Reader r(resp);
    Read_Response_Start(r, enc::Open_Channel_Response, "OpenSecureChannel");
    r.U32(); // server protocol version
    uint32_t channel_id = r.U32();
    Token_Id = r.U32();
    r.Skip(8);     // created at
    uint32_t lifetime = r.U32();
    Server_Nonce = r.Byte_Str();
    // Open_Asymmetric_Chunk already took the channel id from the chunk header, so this compares
    // the body with the header.
    if (channel_id != Channel_Id) throw DecodeError("secure channel id differs from the message header");
    // A lifetime of 0 or below a second would renew on every request: use a second at least.
    Renew_At = Clock::now() + std::chrono::milliseconds(std::max<uint32_t>(lifetime, 1000) / 4 * 3);

    if (!p.Is_None()) {
        // The policy sets the least nonce length; some servers send more, and the key
        // derivation takes a secret of any length.
        if (Server_Nonce.size() < size_t(p.Nonce_Len))
            throw Error("the server sent a nonce shorter than the " + std::to_string(p.Nonce_Len) + " bytes " +
                        p.Name + " requires");
        if (Server_Nonce.size() > Max_Nonce_Len) throw Error("the server sent a nonce longer than " +
                                                             std::to_string(Max_Nonce_Len) + " bytes");
        // Each direction's key material is a signing key, then an encryption key, then a 16-byte
        // IV. For example, with Sign 32 and Enc 32 there are 80 bytes: bytes 0..31 sign, 32..63
        // encrypt and 64..79 form the IV.
        size_t key_len = size_t(p.Sign_Key_Len + p.Enc_Key_Len + 16);
        // The client's keys use the server nonce as secret and the client nonce as seed; the
        // server's keys swap the two.
        Bytes client = P_Hash(p.Sym_Sha256, Server_Nonce, Client_Nonce, key_len);
        Bytes server = P_Hash(p.Sym_Sha256, Client_Nonce, Server_Nonce, key_len);
        auto split = [&](const Bytes& k, Bytes& sign, Bytes& encr, Bytes& iv) {
            sign.assign(k.begin(), k.begin() + p.Sign_Key_Len);
            encr.assign(k.begin() + p.Sign_Key_Len, k.begin() + p.Sign_Key_Len + p.Enc_Key_Len);
            iv.assign(k.begin() + p.Sign_Key_Len + p.Enc_Key_Len, k.end());
        };
        split(client, Client_Sign_Key, Client_Enc_Key, Client_Iv);
        split(server, Server_Sign_Key, Server_Enc_Key, Server_Iv);
    }
}

size_t Secure_Channel::Max_Request_Size() const
{
    // Takes the smallest limit, and a zero from the server means no limit. 128 bytes per chunk are
    // kept for headers, signature and padding, then 512 bytes come off as a margin for large
    // limits. For example, with Send_Buffer 8192, 4 chunks and larger other limits: 4 × 8064 =
    // 32256, returned as 31744.
    size_t limit = Our_Max_Message;
    if (Server_Max_Message) limit = std::min<size_t>(limit, Server_Max_Message);
    if (Server_Max_Request) limit = std::min<size_t>(limit, Server_Max_Request);
    if (Server_Max_Chunks) limit = std::min<size_t>(limit, size_t(Server_Max_Chunks) * (Send_Buffer - 128));
    return limit > 1024 ? limit - 512 : limit;
}

void Secure_Channel::Send_Chunk_Symmetric(const char* type, char chunk_type, uint32_t request_id, const uint8_t* body,
                                          size_t n, const Wait_Limit& wait)
{
    // Chunks are signed only when the mode is not None and the policy is not None; encryption also
    // needs Sign_And_Encrypt.
    bool sign = Mode != Security_Mode::None && !Policy->Is_None();
    bool encrypt = sign && Mode == Security_Mode::Sign_And_Encrypt;
    size_t sig_len = sign ? size_t(Policy->Sym_Sig_Len()) : 0;
    size_t payload = Sequence_Header_Size + n;
    // For example, a 100-byte body with a 32-byte signature gives payload 108 and
    // Padding_Total(140, 16) = 4. The total is 16 + 108 + 4 + 32 = 160, so the 144 bytes after the
    // header are nine whole blocks.
    size_t pad = encrypt ? Padding_Total(payload + sig_len, 16, false) : 0;
    size_t total = Sym_Header_Size + payload + pad + sig_len;

    Writer w;
    w.Buf.reserve(total);
    w.Ascii(type, 3);
    w.U8(uint8_t(chunk_type));
    w.U32(uint32_t(total));
    w.U32(Channel_Id);
    w.U32(Token_Id);
    w.U32(Next_Sequence++);
    w.U32(request_id);
    w.Raw(body, n);
    if (encrypt) Write_Padding(w, pad, false);
    // The HMAC covers everything written so far, header included. Encryption then covers sequence
    // header, body, padding and signature.
    if (sign) w.Raw(Hmac(Policy->Sym_Sha256, Client_Sign_Key, w.Buf.data(), w.Size()));
    if (encrypt) {
        // Encrypts everything after the 16-byte symmetric header, which stays clear, and writes
        // the ciphertext back over the plaintext.
        Bytes cipher = Aes_Cbc(true, Client_Enc_Key, Client_Iv, w.Buf.data() + Sym_Header_Size, w.Size() - Sym_Header_Size);
        std::copy(cipher.begin(), cipher.end(), w.Buf.begin() + Sym_Header_Size);
    }
    Sock->Send_All(w.Buf.data(), w.Size(), wait);
}

void Secure_Channel::Send_Message(const char* type, uint32_t request_id, const Bytes& body, const Wait_Limit& wait)
{
    bool sign = Mode != Security_Mode::None && !Policy->Is_None();
    bool encrypt = sign && Mode == Security_Mode::Sign_And_Encrypt;
    size_t sig_len = sign ? size_t(Policy->Sym_Sig_Len()) : 0;
    size_t max_body;
    // With encryption, the space after the header is cut to whole 16-byte blocks and one byte is
    // kept for the padding size. For example, Send_Buffer 8192 with a 32-byte signature gives 8176
    // − 8 − 32 − 1 = 8135 body bytes per chunk.
    if (encrypt)
        max_body = (Send_Buffer - Sym_Header_Size) / 16 * 16 - Sequence_Header_Size - sig_len - 1;
    else
        max_body = Send_Buffer - Sym_Header_Size - Sequence_Header_Size - sig_len;
    size_t chunks = (body.size() + max_body - 1) / max_body;
    // An empty body is still sent as one final chunk.
    if (chunks == 0) chunks = 1;
    if ((Server_Max_Chunks && chunks > Server_Max_Chunks) || (Server_Max_Message && body.size() > Server_Max_Message))
        throw Error("request too large for the server's message limits");
    size_t off = 0;
    for (size_t i = 0; i < chunks; ++i) {
        size_t len = std::min(max_body, body.size() - off);
        // Every chunk but the last is 'C', and the last one is 'F'.
        Send_Chunk_Symmetric(type, i + 1 == chunks ? 'F' : 'C', request_id, body.data() + off, len, wait);
        off += len;
    }
    ++Request_Count;
}

Bytes Secure_Channel::Call(const Bytes& body)
{
    // Once Broken is set, Call fails at once without touching the socket.
    if (Broken) throw Error("the connection to the server is broken");
    uint32_t request_id = 0;
    bool sent = false;
    try {
        // The renewal runs before this request's wait is computed, so it does not use up the
        // request's time.
        if (Clock::now() >= Renew_At) {
            Open_Secure_Channel(true);
            ++Renewal_Count;
        }
        const Wait_Limit wait = Request_Wait();
        request_id = Next_Request_Id++;
        Send_Message("MSG", request_id, body, wait);
        sent = true;
        return Receive_Message(request_id, false, wait);
    } catch (const Cancelled_Error& e) {
        // Given up between two chunks of the answer: the channel still carries messages, and
        // what remains of this answer is dropped when it comes. Anything else breaks it.
        if (sent && e.At_Boundary) Abandoned_Request = request_id;
        else Broken = true;
        throw;
    } catch (const Service_Error& e) {
        // A fault answer leaves the channel usable, an ERR or abort does not.
        if (e.Transport) Broken = true;
        throw;
    } catch (...) {
        // Any other failure, such as a decode error, a time-out or a socket error, leaves the
        // stream in an unknown state.
        Broken = true;
        throw;
    }
}

Bytes Secure_Channel::Receive_Chunk(char type[3], char& chunk_type, const Wait_Limit& wait)
{
    // A server that streams without pause is still stopped between two chunks.
    if (wait.Cancelled()) throw Cancelled_Error(true);
    uint8_t head[Header_Size];
    Sock->Receive_Exact(head, Header_Size, wait);
    std::memcpy(type, head, 3);
    chunk_type = char(head[3]);
    // The size is little-endian at offset 4 and includes the 8-byte header. It is checked against
    // Receive_Buffer before the buffer is allocated.
    uint32_t size = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
    if (size < Header_Size || size > Receive_Buffer)
        throw DecodeError("chunk size " + std::to_string(size) + " outside 8.." + std::to_string(Receive_Buffer));
    Bytes chunk(size);
    std::memcpy(chunk.data(), head, Header_Size);
    try {
        Sock->Receive_Exact(chunk.data() + Header_Size, size - Header_Size, wait);
    } catch (const Cancelled_Error&) {
        throw Cancelled_Error(false);   // half a chunk read: the stream is out of step
    }
    return chunk;
}

void Secure_Channel::Check_Sequence(uint32_t seq)
{
    if (Have_Server_Sequence) {
        // The first number is taken as given. After that each number must be one more than the
        // last; once the last is within 1024 of the 32-bit maximum, a value below 1024 also counts
        // as the wrap.
        bool next = seq == Last_Server_Sequence + 1 || (Last_Server_Sequence > 0xFFFFFBFFu && seq < 1024);
        if (!next) throw DecodeError("sequence number out of order");
    }
    Have_Server_Sequence = true;
    Last_Server_Sequence = seq;
}

Bytes Secure_Channel::Open_Asymmetric_Chunk(Bytes chunk, uint32_t& request_id)
{
    const Security_Policy& p = *Policy;
    Reader r(chunk);
    r.Skip(Header_Size);
    uint32_t channel_id = r.U32();
    // The first OPN answer sets Channel_Id, which is 0 until then; later answers must match it.
    if (Channel_Id != 0 && channel_id != Channel_Id) throw DecodeError("answer for another secure channel");
    Channel_Id = channel_id;
    std::string uri = r.Str();
    Bytes sender_cert = r.Byte_Str();
    Bytes thumbprint = r.Byte_Str();
    size_t header_end = r.Position();
    if (uri != p.Uri) throw Error("the server answered with another security policy");

    Bytes plain;
    if (p.Is_None()) {
        plain.assign(chunk.begin() + long(header_end), chunk.end());
    } else {
        // The sender's leaf certificate must equal the endpoint's, and the thumbprint must match
        // our own certificate.
        if (sender_cert.empty() || Leaf_Certificate(sender_cert) != Server_Cert)
            throw Error("the server signed with a certificate other than its endpoint's");
        if (thumbprint != Sha1(Own->Cert_Der)) throw Error("the server's answer is not meant for this client certificate");
        // Decrypted with our private key. The trailing signature is as long as the server's key.
        plain = Asym_Decrypt(p.Asym_Enc, Own->Key.get(), chunk.data() + header_end, chunk.size() - header_end);
        size_t sig_len = size_t(Key_Bytes(Server_Key.get()));
        if (plain.size() < sig_len + Sequence_Header_Size) throw DecodeError("secure channel answer too short");
        size_t signed_plain = plain.size() - sig_len;
        Bytes data(chunk.begin(), chunk.begin() + long(header_end));
        data.insert(data.end(), plain.begin(), plain.begin() + long(signed_plain));
        // The signature covers the clear header and the decrypted text before the signature. It is
        // checked before the padding length is trusted.
        if (!Asym_Verify(p, Server_Key.get(), data.data(), data.size(), plain.data() + signed_plain, sig_len))
            throw Error("the server's signature on the secure channel is invalid");
        // The server padded for our key, so our key size decides whether there is a second size
        // byte.
        size_t pad = Read_Padding(plain.data(), signed_plain, Key_Bytes(Own->Key.get()) > 256);
        if (signed_plain - pad < Sequence_Header_Size) throw DecodeError("secure channel answer too short");
        plain.resize(signed_plain - pad);
    }
    Reader s(plain);
    Check_Sequence(s.U32());
    request_id = s.U32();
    return Bytes(plain.begin() + Sequence_Header_Size, plain.end());
}

Bytes Secure_Channel::Open_Symmetric_Chunk(Bytes chunk, uint32_t& request_id)
{
    if (chunk.size() < Sym_Header_Size + Sequence_Header_Size) throw DecodeError("chunk too short");
    Reader r(chunk);
    r.Skip(Header_Size);
    // Both ids must match the latest OpenSecureChannel, so after a renewal a chunk under the old
    // token is rejected.
    if (r.U32() != Channel_Id) throw DecodeError("message for another secure channel");
    if (r.U32() != Token_Id) throw DecodeError("message with an unknown security token");
    bool sign = Mode != Security_Mode::None && !Policy->Is_None();
    bool encrypt = sign && Mode == Security_Mode::Sign_And_Encrypt;
    size_t end = chunk.size();
    // The steps run in the sender's order reversed: decrypt in place, check the HMAC over header
    // and plaintext with a constant-time compare, then strip the padding.
    if (encrypt) {
        size_t n = chunk.size() - Sym_Header_Size;
        if (n % 16 != 0) throw DecodeError("encrypted chunk is not a whole number of blocks");
        Bytes plain = Aes_Cbc(false, Server_Enc_Key, Server_Iv, chunk.data() + Sym_Header_Size, n);
        std::copy(plain.begin(), plain.end(), chunk.begin() + Sym_Header_Size);
    }
    if (sign) {
        size_t sig_len = size_t(Policy->Sym_Sig_Len());
        if (end < Sym_Header_Size + Sequence_Header_Size + sig_len) throw DecodeError("chunk too short");
        end -= sig_len;
        Bytes mac = Hmac(Policy->Sym_Sha256, Server_Sign_Key, chunk.data(), end);
        if (CRYPTO_memcmp(mac.data(), chunk.data() + end, sig_len) != 0)
            throw Error("a message from the server failed its signature check");
    }
    if (encrypt) {
        // Padding is read from the end of the part before the signature.
        size_t pad = Read_Padding(chunk.data() + Sym_Header_Size, end - Sym_Header_Size, false);
        if (end - pad < Sym_Header_Size + Sequence_Header_Size) throw DecodeError("chunk too short");
        end -= pad;
    }
    Reader s(chunk.data() + Sym_Header_Size, Sequence_Header_Size);
    Check_Sequence(s.U32());
    request_id = s.U32();
    // Returns only the body, without the sequence header, padding or signature.
    return Bytes(chunk.begin() + long(Sym_Header_Size + Sequence_Header_Size), chunk.begin() + long(end));
}

Bytes Secure_Channel::Receive_Message(uint32_t request_id, bool asymmetric, const Wait_Limit& wait)
{
    Bytes message;
    size_t chunks = 0;
    for (;;) {
        char type[3];
        char chunk_type;
        Bytes chunk = Receive_Chunk(type, chunk_type, wait);
        // An ERR chunk always ends the exchange with a transport error.
        if (std::memcmp(type, "ERR", 3) == 0) {
            Reader r(chunk);
            r.Skip(Header_Size);
            Throw_Error_Message(r, "the server closed the channel");
        }
        // During an open only OPN chunks are valid; afterwards only MSG chunks are.
        if (std::memcmp(type, asymmetric ? "OPN" : "MSG", 3) != 0) throw DecodeError("unexpected message type");
        if (chunk_type != 'F' && chunk_type != 'C' && chunk_type != 'A') throw DecodeError("unknown chunk type");
        uint32_t id = 0;
        Bytes part = asymmetric ? Open_Asymmetric_Chunk(std::move(chunk), id) : Open_Symmetric_Chunk(std::move(chunk), id);
        // A leftover chunk of a cancelled request is skipped. An id of 0 is never treated as
        // abandoned.
        if (id != request_id && id != 0 && id == Abandoned_Request) continue;   // the late answer of a cancelled request
        if (id != request_id) throw DecodeError("answer to an unknown request");
        // An 'A' chunk aborts the message; its body holds a status code and a reason.
        if (chunk_type == 'A') {
            Reader r(part);
            Throw_Error_Message(r, "the server aborted its answer");
        }
        // The chunk count and total size are bounded by what the client announced in Hello.
        if (++chunks > Our_Max_Chunks || message.size() + part.size() > Our_Max_Message)
            throw DecodeError("answer larger than the client accepts");
        message.insert(message.end(), part.begin(), part.end());
        if (chunk_type == 'F') return message;
    }
}

void Secure_Channel::Close() noexcept
{
    // Does nothing when the transport is not open, so the destructor after an explicit Close sends
    // nothing.
    if (!Sock->Is_Open()) return;
    try {
        // CloseSecureChannel is sent only over a channel that was opened and is not broken. No
        // answer is awaited, any error is swallowed, and the socket is closed either way.
        if (Channel_Id != 0 && !Broken) {
            Closing = true;
            Writer body;
            body.Encoding_Id(enc::Close_Channel_Request);
            Write_Request_Header(body, Node_Id(), 0, uint32_t(Request_Timeout_Ms));
            Send_Message("CLO", Next_Request_Id++, body.Buf, Request_Wait());
        }
    } catch (...) {
    }
    Sock->Close();
}

} // namespace opcua
