// A whole OPC UA conversation from arbitrary server bytes: the fuzzer's input is everything the
// server says (Acknowledge, the channel's chunks, their framing, sequence numbers and request
// ids), whatever the client asks. The first byte chooses the log-on. Any stream may be refused
// with a reason; none may crash the client, leak or make it read outside what it received.
#include "opcua_fake_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    swx::fuzz::Fake_Opcua_Server server(swx::fuzz::Fake_Opcua_Server::Play::Stream, data + 1, size - 1);
    server.Scan((data[0] & 1) != 0);
    return 0;
}
