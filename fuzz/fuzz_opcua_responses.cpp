// The OPC UA client's decoders of every service response it parses: the server frames its
// answers correctly and the fuzzer writes their bodies (OpenSecureChannel, GetEndpoints,
// CreateSession, ActivateSession, Read, Browse, BrowseNext, CloseSession), one per request,
// separated by "@@NEXT@@". The first byte chooses the log-on. Any answer may be refused with a
// reason; none may crash the client, leak or read outside the message.
#include "opcua_fake_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    swx::fuzz::Fake_Opcua_Server server(swx::fuzz::Fake_Opcua_Server::Play::Answers, data + 1, size - 1);
    server.Scan((data[0] & 1) != 0);
    return 0;
}
