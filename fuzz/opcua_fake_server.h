#pragma once
// An OPC UA server played in-process through the library's transport interface, for the fuzz
// targets of the client. Two ways to play it:
// - Stream: the server's side is one fixed byte stream, whatever the client sends (the whole
//   conversation, framing and all, comes from the fuzzer);
// - Answers: the server frames each answer itself (Acknowledge for Hello, the client's own
//   channel, token and request ids, counting sequence numbers) and takes the service response
//   bodies from a list, one per request, so the fuzzer's bytes reach the response decoders.
// When the server has nothing more to say, it closes the connection.
#include "channel.h"
#include "client.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace swx::fuzz {

// Separates the service response bodies of one input of the Answers play.
inline constexpr char Answer_Separator[] = "@@NEXT@@";

class Fake_Opcua_Server {
public:
    enum class Play { Stream, Answers };

    Fake_Opcua_Server(Play play, const std::uint8_t* data, std::size_t size);

    // A transport for each channel the client opens; every one talks to this server.
    opcua::Transport_Factory Factory();

    // Runs a scan against this server: anonymous, security None, small limits.
    void Scan(bool user_name_log_on);

private:
    friend class Fake_Transport;
    void Take(const std::uint8_t* p, std::size_t n);
    void Answer_Chunk(const opcua::Bytes& chunk);
    void Give(std::uint8_t* p, std::size_t n);

    Play Mode;
    std::vector<std::uint8_t> Stream_Bytes;   // Stream: the whole stream; Answers: framed answers
    std::size_t Read_At = 0;
    std::vector<opcua::Bytes> Bodies;
    std::size_t Next_Body = 0;
    std::vector<std::uint8_t> Pending;        // the client's bytes not yet a whole chunk
    std::uint32_t Sequence = 51;
};

} // namespace swx::fuzz
