/*
 * Plays an OPC UA server inside the process. Fake_Transport passes what the client sends to Take
 * and fills what the client reads from Give, and both work on the one server object. In the Stream
 * play, Give hands out the fuzzer's bytes unchanged and Take ignores the client. In the Answers
 * play, Take gathers the client's bytes into whole chunks, and Answer_Chunk appends one framed
 * answer per chunk to Stream_Bytes, using the next body from Bodies. Give throws once nothing is
 * left, which the client sees as a closed connection.
 */
#include "opcua_fake_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace swx::fuzz {

using opcua::Bytes;

namespace {

// Reads a little-endian value, as OPC UA encodes integers. Take reads it only once 8 bytes are
// pending, so offset 4 is always within range.
std::uint32_t U32_At(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// The channel id an OpenSecureChannel response body gives (its chunk header must say the
// same); 7 when the body cannot tell.
std::uint32_t Channel_Id_Of(const Bytes& body)
{
    // Skips the response header's fields in their encoded order, then the server protocol version,
    // to reach the channel id that follows it. Any decoding failure ends in the catch below.
    try {
        opcua::Reader r(body);
        r.Node();                       // encoding id
        r.Skip(8 + 4 + 4);              // timestamp, handle, service result
        r.Skip_Diagnostic_Info();
        for (std::int32_t i = 0, n = r.Array_Len(); i < n; ++i) r.Skip_String();
        r.Skip_Extension_Object();
        r.U32();                        // server protocol version
        return r.U32();
    } catch (const opcua::Error&) {
        return 7;
    }
}

} // namespace

class Fake_Transport final : public opcua::Transport {
public:
    // Holds a reference, so the server must outlive every transport its factory makes.
    explicit Fake_Transport(Fake_Opcua_Server& server) : Server(server) {}
    // No socket is opened. Connect only marks the transport open, so that Send_All and
    // Receive_Exact work until Close.
    void Connect(const std::string&, std::uint16_t, int, const opcua::Scan_Limits&) override { Open = true; }
    void Send_All(const std::uint8_t* p, std::size_t n, const opcua::Wait_Limit&) override
    {
        if (!Open) throw opcua::Error("connection closed");
        Server.Take(p, n);
    }
    void Receive_Exact(std::uint8_t* p, std::size_t n, const opcua::Wait_Limit&) override
    {
        if (!Open) throw opcua::Error("connection closed");
        Server.Give(p, n);
    }
    void Close() override { Open = false; }
    bool Is_Open() const override { return Open; }

private:
    Fake_Opcua_Server& Server;
    bool Open = false;
};

// In the Answers play, the input is cut at every Answer_Separator and empty pieces are kept. Two
// separators in a row give an empty body, and an input without any separator gives one body.
Fake_Opcua_Server::Fake_Opcua_Server(Play play, const std::uint8_t* data, std::size_t size) : Mode(play)
{
    if (play == Play::Stream) {
        Stream_Bytes.assign(data, data + size);
        return;
    }
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::string_view sep(Answer_Separator);
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = all.find(sep, at);
        const std::string_view part = all.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        Bodies.emplace_back(part.begin(), part.end());
        if (end == std::string_view::npos) break;
        at = end + sep.size();
    }
}

opcua::Transport_Factory Fake_Opcua_Server::Factory()
{
    // Captures this, so every transport talks to this object and must not outlive it.
    return [this] { return std::make_unique<Fake_Transport>(*this); };
}

void Fake_Opcua_Server::Take(const std::uint8_t* p, std::size_t n)
{
    // In the Stream play, the client's bytes are dropped, because the answers are fixed in
    // advance.
    if (Mode == Play::Stream) return;
    Pending.insert(Pending.end(), p, p + n);
    // A chunk's total size sits at offset 4 of its header, and a chunk is answered only once all
    // its bytes have arrived. Example: a size of 40 with 30 bytes pending waits for more.
    while (Pending.size() >= 8) {
        const std::uint32_t size = U32_At(Pending, 4);
        // Without this check, a size of 0 would leave Pending unchanged and the loop would never
        // end.
        if (size < 8) throw opcua::Error("the client sent a chunk shorter than its header");
        if (Pending.size() < size) break;
        const Bytes chunk(Pending.begin(), Pending.begin() + long(size));
        Pending.erase(Pending.begin(), Pending.begin() + long(size));
        Answer_Chunk(chunk);
    }
}

void Fake_Opcua_Server::Answer_Chunk(const Bytes& chunk)
{
    // The first three bytes give the message type. The fourth byte, the chunk type, is not looked
    // at.
    const std::string type(chunk.begin(), chunk.begin() + 3);
    opcua::Writer w;
    if (type == "HEL") {
        w.Ascii("ACKF", 4);
        // The total size of the Acknowledge: 8 header bytes plus five 32-bit fields.
        w.U32(28);
        w.U32(0);          // protocol version
        w.U32(65536);      // receive buffer
        w.U32(65536);      // send buffer
        w.U32(0);          // no message size limit
        w.U32(0);          // no chunk count limit
    } else if (type == "OPN" || type == "MSG") {
        if (Next_Body >= Bodies.size()) return;   // nothing more to say: the client reads the close
        const Bytes& body = Bodies[Next_Body++];
        // Reads the client's channel id, skips the OPN security header or reads the MSG token,
        // then reads past the sequence number to the request id, so the answer can echo them.
        opcua::Reader r(chunk);
        r.Skip(8);
        const std::uint32_t channel = r.U32();
        if (type == "OPN") {
            r.Skip_String();   // policy
            r.Skip_String();   // certificate
            r.Skip_String();   // thumbprint
        }
        const std::uint32_t token = type == "MSG" ? r.U32() : 0;
        r.U32();               // the client's sequence number
        const std::uint32_t request = r.U32();
        w.Ascii(type == "OPN" ? "OPNF" : "MSGF", 4);
        // The size is written as 0 here and patched at the end, once the body has been appended.
        w.U32(0);
        if (type == "OPN") {
            w.U32(Channel_Id_Of(body));
            // Security policy None sends no certificate and no thumbprint, hence the two null
            // strings that follow.
            w.Str("http://opcfoundation.org/UA/SecurityPolicy#None");
            w.Null_Str();
            w.Null_Str();
        } else {
            w.U32(channel);
            w.U32(token);
        }
        // Sequence numbers start at 51 and rise by one with each OPN or MSG answer.
        w.U32(Sequence++);
        w.U32(request);
        w.Raw(body);
        w.Put_U32_At(4, std::uint32_t(w.Size()));
    } else {
        return;            // CloseSecureChannel: no answer
    }
    Stream_Bytes.insert(Stream_Bytes.end(), w.Buf.begin(), w.Buf.end());
}

void Fake_Opcua_Server::Give(std::uint8_t* p, std::size_t n)
{
    // Comparing what is left against n cannot overflow. On a short read, the rest is discarded, so
    // no later read starts inside a cut-off answer.
    if (Stream_Bytes.size() - Read_At < n) {
        Read_At = Stream_Bytes.size();
        throw opcua::Error("the server closed the connection");
    }
    std::memcpy(p, Stream_Bytes.data() + Read_At, n);
    Read_At += n;
    // Answers already read are dropped, so a long conversation keeps little in memory.
    if (Read_At == Stream_Bytes.size() && Mode == Play::Answers) {
        Stream_Bytes.clear();
        Read_At = 0;
    }
}

void Fake_Opcua_Server::Scan(bool user_name_log_on)
{
    opcua::Scan_Options o;
    o.Url = "opc.tcp://127.0.0.1:4840";
    if (user_name_log_on) {
        // Allowing a plain password lets the client go on to log on over the None channel instead
        // of refusing.
        o.Authorization = 1;
        o.User_Name = "user";
        o.Password = "secret";
        o.Allow_Plain_Password = true;
    }
    o.Pki_Dir = "/nonexistent/swx-fuzz-pki";
    o.Make_Transport = Factory();
    // Caps on nodes and requests keep the scan of each input short.
    o.Max_Nodes = 20000;
    o.Max_Requests = 2000;
    opcua::Scan_Statistics stats;
    // SWX_FUZZ_VERBOSE=1 tells how the scan of an input ended (to read a reproducer or a seed).
    static const bool verbose = std::getenv("SWX_FUZZ_VERBOSE") != nullptr;
    // Verbose output is read once per process from the environment.
    try {
        const std::vector<opcua::Variable> vars = opcua::Scan(o, &stats);
        if (verbose) std::fprintf(stderr, "scan found %zu variables in %u requests\n", vars.size(), stats.Requests);
    } catch (const opcua::Error& e) {
        // A refused conversation is what most inputs give; a crash or a sanitizer report is the finding.
        if (verbose) std::fprintf(stderr, "scan failed: %s\n", e.what());
    }
}

} // namespace swx::fuzz
