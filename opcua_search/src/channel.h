// TCP transport and the secure channel: Hello/Acknowledge, OpenSecureChannel,
// chunked MSG messages with signing and encryption, CloseSecureChannel.
#pragma once

#include "codec.h"
#include "crypto.h"

#include <chrono>
#include <string>

namespace opcua {

struct Endpoint_Address {
    std::string Url;      // as given, used as the endpoint URL
    std::string Host;
    uint16_t Port = 4840;
};

// Splits "opc.tcp://host:port[/path]"; throws Error on anything else.
Endpoint_Address Parse_Url(const std::string& url);

class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void Connect(const std::string& host, uint16_t port, int timeout_ms);
    void Send_All(const uint8_t* p, size_t n, std::chrono::steady_clock::time_point deadline);
    void Receive_Exact(uint8_t* p, size_t n, std::chrono::steady_clock::time_point deadline);
    void Close();
    bool Is_Open() const { return Fd != -1; }

private:
    intptr_t Fd = -1;   // a socket handle on every platform
};

enum class Security_Mode : uint32_t { None = 1, Sign = 2, Sign_And_Encrypt = 3 };

class Secure_Channel {
public:
    // Sizes the client offers in Hello (buffers: the default; 8192 at least).
    static constexpr uint32_t Default_Buffer_Size = 1 << 20;
    static constexpr uint32_t Our_Max_Message = 16 << 20;
    static constexpr uint32_t Our_Max_Chunks = 4096;

    // lifetime_ms: the security token lifetime asked for; the token is
    // renewed when three quarters of the lifetime the server granted are over.
    Secure_Channel(const Endpoint_Address& address, int request_timeout_ms, uint32_t lifetime_ms = 3600000,
                   uint32_t buffer_size = Default_Buffer_Size);
    ~Secure_Channel();

    // Connects and opens the channel. For a policy other than None, own and
    // server_cert must be given.
    void Open(Security_Mode mode, const Security_Policy& policy, const Own_Identity* own, const Bytes& server_cert,
              int connect_timeout_ms);

    // Sends one service request (body starts with its encoding id) and
    // returns the response body (starting with the response's encoding id).
    Bytes Call(const Bytes& body);

    // Sends CloseSecureChannel and closes the socket; never throws.
    void Close() noexcept;

    // Largest request body that the server accepts in one message.
    size_t Max_Request_Size() const;
    void Limit_Request_Size(uint32_t max_request_message_size) { Server_Max_Request = max_request_message_size; }

    uint32_t Requests_Sent() const { return Request_Count; }
    uint32_t Renewals() const { return Renewal_Count; }
    // After a transport or decoding failure the channel carries nothing more.
    bool Is_Broken() const { return Broken; }

private:
    void Hello();
    void Open_Secure_Channel(bool renew);
    void Send_Chunk_Symmetric(const char* type, char chunk_type, uint32_t request_id, const uint8_t* body, size_t n);
    void Send_Message(const char* type, uint32_t request_id, const Bytes& body);
    Bytes Receive_Chunk(char type[3], char& chunk_type);
    Bytes Receive_Message(uint32_t request_id, bool asymmetric);
    Bytes Open_Asymmetric_Chunk(Bytes chunk, uint32_t& request_id);
    Bytes Open_Symmetric_Chunk(Bytes chunk, uint32_t& request_id);
    void Check_Sequence(uint32_t seq);
    std::chrono::steady_clock::time_point Deadline() const;

    Endpoint_Address Address;
    int Request_Timeout_Ms;
    Socket Sock;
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
