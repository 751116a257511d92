// TCP transport and the secure channel: Hello/Acknowledge, OpenSecureChannel,
// chunked MSG messages with signing and encryption, CloseSecureChannel.
#pragma once

#include "codec.h"
#include "crypto.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace opcua {

using Clock = std::chrono::steady_clock;

// What every wait of a scan on the network obeys besides its own deadline: the end of the whole
// scan, and a cancel from another thread.
struct Scan_Limits {
    Clock::time_point End = Clock::time_point::max();
    int Ms = 0;                                 // the whole scan's limit, for the reason
    const std::atomic<bool>* Cancel = nullptr;  // set by another thread to stop the scan
};

// One wait on the network: it ends at the request's deadline or at the end of the scan,
// whichever comes first, or at a cancel; each ends with a reason that names the limit.
struct Wait_Limit {
    Clock::time_point Request_End = Clock::time_point::max();
    int Request_Ms = 0;
    Scan_Limits Scan;

    bool Cancelled() const { return Scan.Cancel && Scan.Cancel->load(std::memory_order_relaxed); }
    // Milliseconds to wait for the socket before looking again: at most a short slice, so that a
    // cancel is seen promptly; 0 once the wait is over.
    int Slice_Ms() const;
    // Throws the reason for a wait that has run out; `what` says what was waited for.
    [[noreturn]] void Throw_Expired(const std::string& what) const;
};

// The scan was cancelled. At_Boundary: no message was left half read or half sent, so the
// channel can still carry the closing messages.
class Cancelled_Error : public Error {
public:
    explicit Cancelled_Error(bool at_boundary) : Error("cancelled"), At_Boundary(at_boundary) {}
    bool At_Boundary;
};

// A limit as the reasons give it: whole seconds as seconds, anything else in milliseconds.
std::string Limit_Text(int ms);

struct Endpoint_Address {
    std::string Url;      // as given, used as the endpoint URL
    std::string Host;
    uint16_t Port = 4840;
};

// Splits "opc.tcp://host:port[/path]"; throws Error on anything else.
Endpoint_Address Parse_Url(const std::string& url);

// The byte stream to a server. The channel reads and writes through this interface only; the
// real one is a TCP socket, tests and fuzz targets put a scripted stream in its place.
class Transport {
public:
    virtual ~Transport() = default;
    // Connects within timeout_ms (and within the scan's limits).
    virtual void Connect(const std::string& host, uint16_t port, int timeout_ms, const Scan_Limits& limits) = 0;
    virtual void Send_All(const uint8_t* p, size_t n, const Wait_Limit& wait) = 0;
    // Fills exactly n bytes or throws. A cancel while nothing of the n bytes has arrived yet
    // throws Cancelled_Error at a boundary; a closed stream throws Error.
    virtual void Receive_Exact(uint8_t* p, size_t n, const Wait_Limit& wait) = 0;
    virtual void Close() = 0;
    virtual bool Is_Open() const = 0;
};

// Makes the transport of each channel a scan opens; empty: a TCP socket.
using Transport_Factory = std::function<std::unique_ptr<Transport>()>;

class Socket final : public Transport {
public:
    Socket() = default;
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void Connect(const std::string& host, uint16_t port, int timeout_ms, const Scan_Limits& limits) override;
    void Send_All(const uint8_t* p, size_t n, const Wait_Limit& wait) override;
    void Receive_Exact(uint8_t* p, size_t n, const Wait_Limit& wait) override;
    void Close() override;
    bool Is_Open() const override { return Fd != -1; }

private:
    intptr_t Fd = -1;   // a socket handle on every platform
};

enum class Security_Mode : uint32_t { None = 1, Sign = 2, Sign_And_Encrypt = 3 };

class Secure_Channel {
public:
    // Sizes the client offers in Hello (buffers: the default; 8192 at least).
    static constexpr uint32_t Default_Buffer_Size = 1 << 20;
    static constexpr uint32_t Our_Max_Message = 16 << 20;
    // The longest server nonce taken for the key derivation (policies ask for 16 to 32 bytes).
    static constexpr size_t Max_Nonce_Len = 256;
    static constexpr uint32_t Our_Max_Chunks = 4096;

    // At most this long for the closing messages, whatever the request limit.
    static constexpr int Close_Budget_Ms = 300;

    // request_timeout_ms: the deadline of each request, from sending it to the last chunk of
    // its answer. lifetime_ms: the security token lifetime asked for; the token is renewed when
    // three quarters of the lifetime the server granted are over.
    // make_transport: where the bytes go; empty: a TCP socket to the address.
    Secure_Channel(const Endpoint_Address& address, int request_timeout_ms, uint32_t lifetime_ms = 3600000,
                   uint32_t buffer_size = Default_Buffer_Size, const Scan_Limits& limits = {},
                   const Transport_Factory& make_transport = {});
    ~Secure_Channel();

    // Connects and opens the channel. For a policy other than None, own and
    // server_cert must be given.
    void Open(Security_Mode mode, const Security_Policy& policy, const Own_Identity* own, const Bytes& server_cert,
              int connect_timeout_ms);

    // Sends one service request (body starts with its encoding id) and
    // returns the response body (starting with the response's encoding id).
    Bytes Call(const Bytes& body);

    // From here on every request has the short closing budget and ignores the cancel and the
    // scan's limit: the session and the channel are closed politely even after a cancel.
    void Begin_Closing() { Closing = true; }

    // Sends CloseSecureChannel and closes the socket; never throws.
    void Close() noexcept;

    // Largest request body that the server accepts in one message.
    size_t Max_Request_Size() const;
    void Limit_Request_Size(uint32_t max_request_message_size) { Server_Max_Request = max_request_message_size; }

    uint32_t Requests_Sent() const { return Request_Count; }
    uint32_t Renewals() const { return Renewal_Count; }
    // The length of the server's latest channel nonce (0 without security).
    size_t Server_Nonce_Size() const { return Server_Nonce.size(); }
    // After a transport or decoding failure the channel carries nothing more.
    bool Is_Broken() const { return Broken; }

private:
    void Hello();
    void Open_Secure_Channel(bool renew);
    void Send_Chunk_Symmetric(const char* type, char chunk_type, uint32_t request_id, const uint8_t* body, size_t n,
                              const Wait_Limit& wait);
    void Send_Message(const char* type, uint32_t request_id, const Bytes& body, const Wait_Limit& wait);
    Bytes Receive_Chunk(char type[3], char& chunk_type, const Wait_Limit& wait);
    Bytes Receive_Message(uint32_t request_id, bool asymmetric, const Wait_Limit& wait);
    Bytes Open_Asymmetric_Chunk(Bytes chunk, uint32_t& request_id);
    Bytes Open_Symmetric_Chunk(Bytes chunk, uint32_t& request_id);
    void Check_Sequence(uint32_t seq);
    // The limits of one request, started now.
    Wait_Limit Request_Wait() const;

    Endpoint_Address Address;
    int Request_Timeout_Ms;
    Scan_Limits Limits;
    bool Closing = false;
    // A request whose answer was given up by a cancel: its chunks are dropped when they come.
    uint32_t Abandoned_Request = 0;
    std::unique_ptr<Transport> Sock;
    Security_Mode Mode = Security_Mode::None;
    const Security_Policy* Policy = nullptr;
    const Own_Identity* Own = nullptr;
    Bytes Server_Cert;
    Pkey Server_Key;

    uint32_t Send_Buffer = 8192;      // the server's receive buffer
    uint32_t Our_Buffer;              // our receive and send buffer
    uint32_t Receive_Buffer;
    uint32_t Server_Max_Message = 0;  // 0: no limit
    uint32_t Server_Max_Chunks = 0;
    uint32_t Server_Max_Request = 0;

    uint32_t Channel_Id = 0;
    uint32_t Token_Id = 0;
    uint32_t Next_Sequence = 1;
    uint32_t Next_Request_Id = 1;
    bool Have_Server_Sequence = false;
    uint32_t Last_Server_Sequence = 0;
    uint32_t Request_Count = 0;
    uint32_t Renewal_Count = 0;
    bool Broken = false;
    uint32_t Lifetime_Ms;
    std::chrono::steady_clock::time_point Renew_At;

    Bytes Client_Nonce, Server_Nonce;
    Bytes Client_Sign_Key, Client_Enc_Key, Client_Iv;
    Bytes Server_Sign_Key, Server_Enc_Key, Server_Iv;
};

} // namespace opcua
