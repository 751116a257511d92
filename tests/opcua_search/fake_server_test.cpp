// The service messages on the wire: a scripted server on 127.0.0.1 answers
// with messages written by hand and checks the client's requests byte by
// byte; then the same conversation is broken at chosen places to show that
// a broken or hostile server ends the scan with a reason and no crash.
#include "client.h"
#include "node_server.h"
#include "opcua_search.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

using namespace opcua;
using test_support::Hex;
using test_support::Mismatch;

namespace {

// ------------------------------------------------------------ byte helpers

// A String: Int32 length, then the bytes.
std::string Str(const std::string& s)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X ", unsigned(s.size() & 0xFF), unsigned(s.size() >> 8 & 0xFF),
                  unsigned(s.size() >> 16 & 0xFF), unsigned(s.size() >> 24));
    std::string out = buf;
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

std::string U32(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X ", v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24);
    return buf;
}

// A chunk: 4 bytes of message and chunk type, the size, the rest.
std::string Chunk(const char* type, const std::string& rest)
{
    size_t n = test_support::Parse_Pattern(rest).Bytes.size() + 8;
    std::string out;
    char buf[8];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(type[i]));
        out += buf;
    }
    return out + U32(uint32_t(n)) + rest;
}

std::string Hex_Text(const uint8_t* p, size_t n)
{
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", p[i]);
        out += buf;
    }
    return out;
}

const std::string None_Uri = "http://opcfoundation.org/UA/SecurityPolicy#None";
const std::string Session_Token = "01 01 63 00 ";   // ns=1;i=99

// RequestHeader: token, timestamp (any), handle, no diagnostics, no audit
// entry, time-out hint 1500 ms, no additional header.
std::string Request_Header(const std::string& token, uint32_t handle)
{
    return token + "?? ?? ?? ?? ?? ?? ?? ?? " + U32(handle) + "00 00 00 00 FF FF FF FF DC 05 00 00 00 00 00 ";
}

// ResponseHeader: timestamp, handle, Good, no diagnostics, no strings, no additional header.
const std::string Response_Header = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ";

// A MSG chunk on channel 7, token 3.
std::string Msg(uint32_t seq, uint32_t request, const std::string& body)
{
    return Chunk("MSGF", "07 00 00 00 03 00 00 00 " + U32(seq) + U32(request) + body);
}

// ReadValueId: node, attribute, no index range, default encoding.
std::string Read_Id(const std::string& node, uint32_t attribute)
{
    return node + U32(attribute) + "FF FF FF FF 00 00 FF FF FF FF ";
}

// BrowseDescription: forward, hierarchical references with subtypes, objects
// and variables, node class only.
std::string Browse_Forward(const std::string& node)
{
    return node + "00 00 00 00 00 21 01 03 00 00 00 04 00 00 00 ";
}

// ReferenceDescription as the client asked for it.
std::string Reference(const std::string& target, const std::string& name, uint32_t node_class)
{
    return "00 2F 01 " + target + "01 00 " + Str(name) + "02 " + Str(name) + U32(node_class) + "00 3F ";
}

const std::string Node_A = "03 01 00 01 00 00 00 41 ";                   // ns=1;s=A
const std::string Node_10 = "01 01 0A 00 ";                               // ns=1;i=10
const std::string Guid_Bytes = "91 2B 96 72 75 FA E6 4A 8D 28 B4 04 DC 7D AF 63 ";
const std::string Node_G = "04 01 00 " + Guid_Bytes;                      // ns=1;g=...
const std::string Node_3000 = "01 01 B8 0B ";                             // ns=1;i=3000

struct Step {
    std::string Expect;      // pattern of the client's next chunk; empty: none
    std::string Reply;       // bytes to answer with; empty: none
    bool Prefix_Only = false;
    int Delay_Ms = 0;        // pause before the reply
};

// The whole conversation of an anonymous scan over security None.
std::vector<Step> Conversation(const std::string& url)
{
    std::vector<Step> s;
    // Hello / Acknowledge
    s.push_back({Chunk("HELF", "00 00 00 00 | 00 00 10 00 | 00 00 10 00 | 00 00 00 01 | 00 10 00 00 | " + Str(url)),
                 "41 43 4B 46 1C 00 00 00 | 00 00 00 00 | 00 00 01 00 | 00 00 01 00 | 00 00 00 00 | 00 00 00 00"});
    // OpenSecureChannel
    s.push_back({Chunk("OPNF", "00 00 00 00 " + Str(None_Uri) + "FF FF FF FF FF FF FF FF | 01 00 00 00 01 00 00 00 | "
                       "01 00 BE 01 " + Request_Header("00 00 ", 0) +
                       "00 00 00 00 | 00 00 00 00 | 01 00 00 00 | FF FF FF FF | 80 EE 36 00"),
                 Chunk("OPNF", "07 00 00 00 " + Str(None_Uri) + "FF FF FF FF FF FF FF FF | 32 00 00 00 01 00 00 00 | "
                       "01 00 C1 01 " + Response_Header +
                       "00 00 00 00 | 07 00 00 00 | 03 00 00 00 | 00 00 00 00 00 00 00 00 | 80 EE 36 00 | FF FF FF FF")});
    // GetEndpoints: one endpoint, None, with an anonymous token policy.
    s.push_back({Msg(2, 2, "01 00 AC 01 " + Request_Header("00 00 ", 1) + Str(url) + "00 00 00 00 00 00 00 00"),
                 Msg(51, 2, "01 00 AF 01 " + Response_Header + "01 00 00 00 " + Str(url) + Str("urn:fake") +
                     "FF FF FF FF 02 " + Str("Fake") + "00 00 00 00 FF FF FF FF FF FF FF FF 00 00 00 00 | FF FF FF FF | "
                     "01 00 00 00 " + Str(None_Uri) + "01 00 00 00 " + Str("anon") +
                     "00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF " +
                     Str("http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary") + "00")});
    // CreateSession: only the start is fixed (the nonce is random, the URI names the host).
    s.push_back({Msg(3, 3, "01 00 CD 01 " + Request_Header("00 00 ", 2)),
                 Msg(52, 3, "01 00 D0 01 " + Response_Header + "01 01 62 00 " + Session_Token +
                     "00 00 00 00 00 4C ED 40 | FF FF FF FF | FF FF FF FF | 00 00 00 00 | 00 00 00 00 | "
                     "FF FF FF FF FF FF FF FF | 00 00 00 00"),
                 true});
    // ActivateSession with the anonymous token.
    s.push_back({Msg(4, 4, "01 00 D3 01 " + Request_Header(Session_Token, 3) +
                     "FF FF FF FF FF FF FF FF | 00 00 00 00 | 01 00 00 00 " + Str("en") +
                     "01 00 41 01 01 08 00 00 00 " + Str("anon") + "FF FF FF FF FF FF FF FF"),
                 Msg(53, 4, "01 00 D6 01 " + Response_Header + "FF FF FF FF 00 00 00 00 00 00 00 00")});
    // Read of the operation limits: 4 nodes per Read, 2 per Browse, continuation points unknown.
    s.push_back({Msg(5, 5, "01 00 77 02 " + Request_Header(Session_Token, 4) + "00 00 00 00 00 00 00 00 03 00 00 00 "
                     "03 00 00 00 " + Read_Id("01 00 B9 2D ", 13) + Read_Id("01 00 BE 2D ", 13) +
                     Read_Id("01 00 AF 0A ", 13)),
                 Msg(54, 5, "01 00 7A 02 " + Response_Header + "03 00 00 00 | 01 07 04 00 00 00 | 01 07 02 00 00 00 | "
                     "01 05 00 00 | 00 00 00 00")});
    // Browse the Objects folder: variable A and a continuation point.
    s.push_back({Msg(6, 6, "01 00 0F 02 " + Request_Header(Session_Token, 5) +
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 | E8 03 00 00 | 01 00 00 00 " + Browse_Forward("00 55 ")),
                 Msg(55, 6, "01 00 12 02 " + Response_Header + "01 00 00 00 | 00 00 00 00 " + Str("cp1") +
                     "01 00 00 00 " + Reference(Node_A, "A", 2) + "00 00 00 00")});
    // BrowseNext: an object, A again (visited once), a node on another server (ignored).
    s.push_back({Msg(7, 7, "01 00 15 02 " + Request_Header(Session_Token, 6) + "00 01 00 00 00 " + Str("cp1")),
                 Msg(56, 7, "01 00 18 02 " + Response_Header + "01 00 00 00 | 00 00 00 00 FF FF FF FF 03 00 00 00 " +
                     Reference(Node_10, "B", 1) + Reference(Node_A, "A", 2) +
                     Reference("41 01 0B 00 01 00 00 00 ", "C", 2) + "00 00 00 00")});
    // Browse A and the object, two nodes (the limit): the object holds G.
    s.push_back({Msg(8, 8, "01 00 0F 02 " + Request_Header(Session_Token, 7) +
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 | E8 03 00 00 | 02 00 00 00 " + Browse_Forward(Node_A) +
                     Browse_Forward(Node_10)),
                 Msg(57, 8, "01 00 12 02 " + Response_Header + "02 00 00 00 | 00 00 00 00 FF FF FF FF 00 00 00 00 | "
                     "00 00 00 00 FF FF FF FF 01 00 00 00 " + Reference(Node_G, "G", 2) + "00 00 00 00")});
    // Browse G: the server no longer knows it; the variable stays.
    s.push_back({Msg(9, 9, "01 00 0F 02 " + Request_Header(Session_Token, 8) +
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 | E8 03 00 00 | 01 00 00 00 " + Browse_Forward(Node_G)),
                 Msg(58, 9, "01 00 12 02 " + Response_Header + "01 00 00 00 | 00 00 34 80 FF FF FF FF FF FF FF FF | "
                     "00 00 00 00")});
    // Read the attributes: 6 operations, 4 per request.
    s.push_back({Msg(10, 10, "01 00 77 02 " + Request_Header(Session_Token, 9) +
                     "00 00 00 00 00 00 00 00 03 00 00 00 04 00 00 00 " + Read_Id(Node_A, 4) + Read_Id(Node_A, 14) +
                     Read_Id(Node_A, 17) + Read_Id(Node_G, 4)),
                 Msg(59, 10, "01 00 7A 02 " + Response_Header + "04 00 00 00 | 01 15 02 " + Str("Alpha") +
                     "| 01 11 00 0B | 01 03 03 | 01 15 02 " + Str("Gamma") + "| 00 00 00 00")});
    s.push_back({Msg(11, 11, "01 00 77 02 " + Request_Header(Session_Token, 10) +
                     "00 00 00 00 00 00 00 00 03 00 00 00 02 00 00 00 " + Read_Id(Node_G, 14) + Read_Id(Node_G, 17)),
                 Msg(60, 11, "01 00 7A 02 " + Response_Header + "02 00 00 00 | 01 11 " + Node_3000 +
                     "| 05 03 01 00 00 00 00 00 00 00 00 | 00 00 00 00")});
    // G's data type ns=1;i=3000 is a subtype of UtcTime (i=294), a subtype of DateTime.
    s.push_back({Msg(12, 12, "01 00 0F 02 " + Request_Header(Session_Token, 11) +
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 01 00 00 00 | 01 00 00 00 " + Node_3000 +
                     "01 00 00 00 00 2D 00 40 00 00 00 00 00 00 00"),
                 Msg(61, 12, "01 00 12 02 " + Response_Header + "01 00 00 00 | 00 00 00 00 " + Str("cp2") +
                     "01 00 00 00 00 00 00 01 00 26 01 00 00 FF FF FF FF 00 00 00 00 00 00 00 | 00 00 00 00")});
    // The unused continuation point is released.
    s.push_back({Msg(13, 13, "01 00 15 02 " + Request_Header(Session_Token, 12) + "01 01 00 00 00 " + Str("cp2")),
                 Msg(62, 13, "01 00 18 02 " + Response_Header + "01 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 "
                     "00 00 00 00")});
    s.push_back({Msg(14, 14, "01 00 0F 02 " + Request_Header(Session_Token, 13) +
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 01 00 00 00 | 01 00 00 00 01 00 26 01 "
                     "01 00 00 00 00 2D 00 40 00 00 00 00 00 00 00"),
                 Msg(63, 14, "01 00 12 02 " + Response_Header + "01 00 00 00 | 00 00 00 00 FF FF FF FF "
                     "01 00 00 00 00 00 00 00 0D 00 00 FF FF FF FF 00 00 00 00 00 00 00 | 00 00 00 00")});
    // CloseSession, then CloseSecureChannel.
    s.push_back({Msg(15, 15, "01 00 D9 01 " + Request_Header(Session_Token, 14) + "01"),
                 Msg(64, 15, "01 00 DC 01 " + Response_Header)});
    s.push_back({Chunk("CLOF", "07 00 00 00 03 00 00 00 " + U32(16) + U32(16) + "01 00 C4 01 " +
                       Request_Header("00 00 ", 0)),
                 ""});
    return s;
}

enum class After { Nothing, Close, Silent };

// Answers each request that comes after the script, whatever its number: returns the bytes of
// the reply, or none.
using Responder = std::function<Bytes(const Bytes& request)>;

class Fake_Server {
public:
    Fake_Server()
    {
        Listen_Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(Listen_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(Listen_Fd, 1);
        ::getsockname(Listen_Fd, reinterpret_cast<sockaddr*>(&a), &len);
        Port = ntohs(a.sin_port);
    }
    ~Fake_Server()
    {
        if (Thread.joinable()) Thread.join();
        ::close(Listen_Fd);
    }
    std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(Port); }

    // Plays the steps; then, with a responder, answers every further request through it until
    // the client closes the connection, else does what `after` says.
    void Run(std::vector<Step> steps, After after, Responder answer = {})
    {
        Thread = std::thread([this, steps = std::move(steps), after, answer = std::move(answer)] {
            pollfd p{Listen_Fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) {
                Problems.push_back("no connection");
                return;
            }
            int fd = ::accept(Listen_Fd, nullptr, nullptr);
            for (size_t i = 0; i < steps.size(); ++i) {
                const Step& st = steps[i];
                if (!st.Expect.empty()) {
                    Bytes got;
                    if (!Read_Chunk(fd, got)) {
                        Problems.push_back("step " + std::to_string(i) + ": no request");
                        break;
                    }
                    std::string m = st.Prefix_Only
                                        ? Mismatch(Bytes(got.begin() + 8, got.begin() + long(std::min(got.size(),
                                                       test_support::Parse_Pattern(st.Expect).Bytes.size()))),
                                                   st.Expect.substr(24))
                                        : Mismatch(got, st.Expect);
                    if (!m.empty()) Problems.push_back("step " + std::to_string(i) + ": " + m);
                }
                ++Steps_Read;
                if (st.Delay_Ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(st.Delay_Ms));
                if (!st.Reply.empty()) {
                    Bytes reply = Hex(st.Reply);
                    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
            }
            if (answer) {
                Bytes request;
                while (Read_Chunk(fd, request)) {
                    Bytes reply = answer(request);
                    if (!reply.empty()) ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
                ::close(fd);
                return;
            }
            if (after == After::Silent) {
                // Read whatever comes until the client gives up, counting it.
                Bytes ignored;
                while (Read_Chunk(fd, ignored))
                    ++Requests_After_Silence;
            }
            if (after != After::Close) {
                Bytes ignored;
                while (Read_Chunk(fd, ignored)) {
                }
            }
            ::close(fd);
        });
    }
    void Wait()
    {
        if (Thread.joinable()) Thread.join();
    }
    // Waits until the client's request of step `step` (0-based) has arrived.
    bool Wait_For_Step(size_t step) const
    {
        for (int i = 0; i < 1000 && Steps_Read <= step; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Steps_Read > step;
    }
    std::vector<std::string> Problems;
    std::atomic<size_t> Steps_Read{0};
    // Messages the client sent after the server fell silent (read once Wait() returned).
    int Requests_After_Silence = 0;

private:
    static bool Read_Exact(int fd, uint8_t* p, size_t n)
    {
        while (n > 0) {
            pollfd pf{fd, POLLIN, 0};
            if (::poll(&pf, 1, 4000) <= 0) return false;
            ssize_t k = ::recv(fd, p, n, 0);
            if (k <= 0) return false;
            p += k;
            n -= size_t(k);
        }
        return true;
    }
    static bool Read_Chunk(int fd, Bytes& out)
    {
        out.assign(8, 0);
        if (!Read_Exact(fd, out.data(), 8)) return false;
        uint32_t size = uint32_t(out[4]) | uint32_t(out[5]) << 8 | uint32_t(out[6]) << 16 | uint32_t(out[7]) << 24;
        if (size < 8 || size > (1u << 24)) return false;
        out.resize(size);
        return Read_Exact(fd, out.data() + 8, size - 8);
    }

    int Listen_Fd = -1;
    int Port = 0;
    std::thread Thread;
};

Scan_Options Options_For(const Fake_Server& server, const std::string& pki)
{
    Scan_Options o;
    o.Url = server.Url();
    o.Pki_Dir = pki;
    o.Connect_Timeout_Ms = 1500;
    o.Request_Timeout_Ms = 1500;
    return o;
}

class Wire : public ::testing::Test {
protected:
    void SetUp() override { Pki = test_support::Make_Temp_Dir("fake_pki"); }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(Pki, ec);
    }
    std::string Pki;
};

TEST_F(Wire, AnonymousScanSendsAndReadsTheseMessages)
{
    Fake_Server server;
    server.Run(Conversation(server.Url()), After::Nothing);
    Scan_Statistics stats;
    std::vector<Variable> vars;
    EXPECT_NO_THROW(vars = Scan(Options_For(server, Pki), &stats));
    server.Wait();
    for (const std::string& p : server.Problems) ADD_FAILURE() << p;

    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0].Id.Type, Id_Type::String);
    EXPECT_EQ(vars[0].Id.Text, "A");
    EXPECT_EQ(vars[0].Display_Name, "Alpha");
    EXPECT_EQ(vars[0].Data_Type, 10);
    EXPECT_EQ(vars[0].Access, 3);
    EXPECT_EQ(vars[1].Id.Type, Id_Type::Guid);
    EXPECT_EQ(vars[1].Id.Guid_Value.Data1, 0x72962B91u);
    EXPECT_EQ(vars[1].Display_Name, "Gamma");
    EXPECT_EQ(vars[1].Data_Type, 12);
    EXPECT_EQ(vars[1].Access, 1);
    EXPECT_EQ(stats.Read_Requests, 3u);
    EXPECT_EQ(stats.Requests, 16u);
}

// Replaces the server's answer at one step and ends the script there.
struct Break_Case {
    const char* Name;
    size_t Step;
    std::function<std::string(const std::string& url)> Reply;
    After Then;
    const char* Error;
};

TEST_F(Wire, BrokenOrHostileServerEndsTheScanWithAReason)
{
    const Break_Case cases[] = {
        {"acknowledge announcing a 2 GiB chunk", 0, [](const std::string&) { return std::string("41 43 4B 46 FF FF FF 7F"); },
         After::Close, "malformed"},
        {"error instead of acknowledge", 0,
         [](const std::string&) { return Chunk("ERRF", "00 00 7D 80 " + Str("busy")); }, After::Close,
         "BadTcpServerTooBusy (busy)"},
        {"no answer to hello", 0, [](const std::string&) { return std::string(); }, After::Silent, "time-out"},
        {"connection closed after hello", 0, [](const std::string&) { return std::string(); }, After::Close,
         "closed the connection"},
        {"acknowledge with a tiny buffer", 0,
         [](const std::string&) {
             return std::string("41 43 4B 46 1C 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00");
         },
         After::Close, "malformed"},
        {"channel id differs from its header", 1,
         [](const std::string&) {
             return Chunk("OPNF", "07 00 00 00 " + Str(None_Uri) + "FF FF FF FF FF FF FF FF 32 00 00 00 01 00 00 00 "
                          "01 00 C1 01 " + Response_Header +
                          "00 00 00 00 08 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 80 EE 36 00 FF FF FF FF");
         },
         After::Close, "malformed"},
        {"endpoint count near 2 GiB", 2,
         [](const std::string&) { return Msg(51, 2, "01 00 AF 01 " + Response_Header + "FF FF FF 7F"); }, After::Close,
         "malformed"},
        {"answer to another request", 2,
         [](const std::string&) { return Msg(51, 9, "01 00 AF 01 " + Response_Header + "00 00 00 00"); }, After::Close,
         "unknown request"},
        {"sequence number jumps", 2,
         [](const std::string&) { return Msg(60, 2, "01 00 AF 01 " + Response_Header + "00 00 00 00"); }, After::Close,
         "sequence number"},
        {"no endpoint for security None", 2,
         [](const std::string&) { return Msg(51, 2, "01 00 AF 01 " + Response_Header + "00 00 00 00"); }, After::Close,
         "no endpoint with security None"},
        {"service fault on CreateSession", 3,
         [](const std::string&) {
             return Msg(52, 3, "01 00 8D 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 56 80 00 00 00 00 00 00 00 00");
         },
         After::Close, "CreateSession failed: BadTooManySessions"},
        {"log-on refused", 4,
         [](const std::string&) {
             return Msg(53, 4, "01 00 D6 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1F 80 00 00 00 00 00 00 00 00");
         },
         After::Close, "access denied"},
        {"reference count beyond the message", 6,
         [](const std::string&) {
             return Msg(55, 6, "01 00 12 02 " + Response_Header + "01 00 00 00 00 00 00 00 FF FF FF FF FF FF FF 00");
         },
         After::Close, "malformed"},
        {"browse answer with the wrong number of results", 6,
         [](const std::string&) { return Msg(55, 6, "01 00 12 02 " + Response_Header + "00 00 00 00 00 00 00 00"); },
         After::Close, "malformed"},
        {"aborted answer", 6,
         [](const std::string&) {
             return Chunk("MSGA", "07 00 00 00 03 00 00 00 " + U32(55) + U32(6) + "00 00 0A 80 " + Str("tired"));
         },
         After::Close, "aborted its answer: BadTimeout (tired)"},
        {"display name string longer than the message", 10,
         [](const std::string&) {
             return Msg(59, 10, "01 00 7A 02 " + Response_Header + "04 00 00 00 01 15 02 00 00 00 01 41");
         },
         After::Close, "malformed"},
        {"no answer to a read", 10, [](const std::string&) { return std::string(); }, After::Silent, "time-out"},
        {"closes mid-message", 6,
         [](const std::string&) {
             // The header announces the whole chunk; half of it comes, then the connection ends.
             Bytes whole = Hex(Msg(55, 6, "01 00 12 02 " + Response_Header + "01 00 00 00 | 00 00 00 00 " +
                                   Str("cp1") + "01 00 00 00 " + Reference(Node_A, "A", 2) + "00 00 00 00"));
             return Hex_Text(whole.data(), whole.size() / 2);
         },
         After::Close, "the server closed the connection"},
        {"read answer announcing 2^31-1 values", 10,
         [](const std::string&) {
             return Msg(59, 10, "01 00 7A 02 " + Response_Header + "FF FF FF 7F 01 03 03 00 00 00 00");
         },
         After::Close, "malformed message from server: array length 2147483647"},
        {"limits answer announcing more values than it holds", 5,
         [](const std::string&) {
             return Msg(54, 5, "01 00 7A 02 " + Response_Header + "00 00 10 00 01 07 04 00 00 00 00 00 00 00");
         },
         After::Close, "array length 1048576 beyond message end"},
        {"read answer with a null array of values", 10,
         [](const std::string&) { return Msg(59, 10, "01 00 7A 02 " + Response_Header + "FF FF FF FF 00 00 00 00"); },
         After::Close, "read answer has the wrong number of results"},
        {"browse answer with -2 results", 6,
         [](const std::string&) { return Msg(55, 6, "01 00 12 02 " + Response_Header + "FE FF FF FF 00 00 00 00"); },
         After::Close, "malformed message from server: array length -2"},
        {"browse answer with -3 references", 7,
         [](const std::string&) {
             return Msg(56, 7, "01 00 18 02 " + Response_Header + "01 00 00 00 00 00 00 00 FF FF FF FF FD FF FF FF "
                        "00 00 00 00");
         },
         After::Close, "malformed message from server: array length -3"},
        {"continuation point longer than the message", 6,
         [](const std::string&) {
             return Msg(55, 6, "01 00 12 02 " + Response_Header + "01 00 00 00 00 00 00 00 00 01 00 00 63 70");
         },
         After::Close, "malformed message from server: message ends inside a byte string"},
        {"continuation point of length -5", 6,
         [](const std::string&) {
             return Msg(55, 6, "01 00 12 02 " + Response_Header + "01 00 00 00 00 00 00 00 FB FF FF FF 00 00 00 00 "
                        "00 00 00 00");
         },
         After::Close, "malformed message from server: byte string length -5"},
    };
    for (const Break_Case& c : cases) {
        Fake_Server server;
        std::vector<Step> steps = Conversation(server.Url());
        steps.resize(c.Step + 1);
        steps[c.Step].Reply = c.Reply(server.Url());
        server.Run(steps, c.Then);
        try {
            Scan(Options_For(server, Pki));
            ADD_FAILURE() << c.Name << ": the scan succeeded";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << c.Name << ": " << e.what();
        }
        server.Wait();
        // A silent server costs one request time-out, not one per closing message: once a request
        // timed out, the client sends nothing more (no CloseSession, no CloseSecureChannel).
        EXPECT_EQ(server.Requests_After_Silence, 0) << c.Name;
    }
}

// ------------------------------------------------ answers made up for any request

// A service request as a generic answer needs it: request id, service and the reader placed
// after the request header. Anything but a MSG chunk has service 0.
struct Request_View {
    explicit Request_View(const Bytes& chunk) : Body(chunk)
    {
        if (chunk.size() < 24 || std::memcmp(chunk.data(), "MSG", 3) != 0) return;
        Body.Skip(20);
        Request_Id = Body.U32();
        Service = Body.Node().Numeric;
        Body.Node();              // authentication token
        Body.Skip(8 + 4 + 4);     // timestamp, handle, diagnostics asked for
        Body.Str();               // audit entry
        Body.U32();               // time-out hint
        Body.Skip_Extension_Object();
    }
    Reader Body;
    uint32_t Request_Id = 0;
    uint32_t Service = 0;
};

// The server's answers after the script: MSG chunks on channel 7, token 3, their sequence
// numbers counting on from the script's last (54, the answer to the limits' Read).
struct Answers {
    Bytes Reply(const Request_View& q, uint32_t service, const Writer& body)
    {
        Writer w;
        w.Ascii("MSGF", 4);
        w.U32(0);
        w.U32(7);
        w.U32(3);
        w.U32(Next_Sequence++);
        w.U32(q.Request_Id);
        w.Encoding_Id(service);
        w.Raw(Hex(Response_Header));
        w.Raw(body.Buf);
        w.Put_U32_At(4, uint32_t(w.Size()));
        return w.Buf;
    }
    uint32_t Next_Sequence = 55;
};

// A forward HasComponent reference to target.
void Write_Reference(Writer& w, const Node_Id& target, uint32_t node_class)
{
    w.Node(Node_Id::Num(47));
    w.Bool(true);
    w.Node(target);
    w.U16(1);
    w.Str("n");
    w.Loc_Text({"", "n"});
    w.U32(node_class);
    w.Node(Node_Id::Num(63));
}

// The nodes of a Browse (after the view and the references asked for per node) or of a
// BrowseNext (after the release flag) request.
std::vector<Node_Id> Browsed_Nodes(Request_View& q)
{
    q.Body.Node();            // view
    q.Body.Skip(8 + 4);       // view timestamp and version
    q.Body.U32();             // references per node
    std::vector<Node_Id> nodes(size_t(q.Body.Array_Len()));
    for (Node_Id& n : nodes) {
        n = q.Body.Node();
        q.Body.Skip(4);       // direction
        q.Body.Node();        // reference type
        q.Body.Skip(1 + 4 + 4);
    }
    return nodes;
}

// Every Browse and BrowseNext answer hands back a new continuation point for each node or
// point asked about, with no reference or with one to an object never seen before.
Responder Endless_Continuation_Points(bool new_object_each_time, std::shared_ptr<std::atomic<uint32_t>> requests)
{
    return [answers = Answers(), points = 0u, new_object_each_time, requests](const Bytes& chunk) mutable -> Bytes {
        Request_View q(chunk);
        Writer body;
        if (q.Service == enc::Close_Session_Request) return answers.Reply(q, enc::Close_Session_Response, body);
        if (q.Service != enc::Browse_Request && q.Service != enc::Browse_Next_Request) return {};
        ++*requests;
        size_t n;
        if (q.Service == enc::Browse_Request) {
            n = Browsed_Nodes(q).size();
        } else {
            q.Body.Bool();    // release
            n = size_t(q.Body.Array_Len());
        }
        body.I32(int32_t(n));
        for (size_t i = 0; i < n; ++i) {
            ++points;
            body.U32(0);
            body.Byte_Str(test_support::Ascii("cp" + std::to_string(points)));
            body.I32(new_object_each_time ? 1 : 0);
            if (new_object_each_time) Write_Reference(body, Node_Id::Num(1000 + points, 1), 1);
        }
        body.I32(0);          // diagnostics
        return answers.Reply(q, q.Service == enc::Browse_Request ? enc::Browse_Response : enc::Browse_Next_Response,
                             body);
    };
}

// A server that keeps handing out continuation points is stopped by the scan's bounds on
// requests and nodes, well inside its time limit.
TEST_F(Wire, EndlessBrowseIsStoppedByTheScanBounds)
{
    struct Endless_Case {
        const char* Name;
        bool New_Object_Each_Time;
        uint32_t Max_Requests;
        size_t Max_Nodes;
        const char* Error;
    };
    const Endless_Case cases[] = {
        {"endless continuation points without references", false, 50, 1000000,
         "the server keeps the scan going without end; stopped after 50 requests"},
        {"endless continuation points, each with a new object", true, 200000, 30,
         "the address space has more than 30 nodes; scan stopped"},
    };
    for (const Endless_Case& c : cases) {
        Fake_Server server;
        std::vector<Step> steps = Conversation(server.Url());
        steps.resize(6);
        auto requests = std::make_shared<std::atomic<uint32_t>>(0);
        server.Run(steps, After::Close, Endless_Continuation_Points(c.New_Object_Each_Time, requests));
        Scan_Options o = Options_For(server, Pki);
        o.Max_Requests = c.Max_Requests;
        o.Max_Nodes = c.Max_Nodes;
        o.Scan_Timeout_Ms = 5000;   // a scan that is not stopped fails on this instead of hanging
        try {
            Scan(o);
            ADD_FAILURE() << c.Name << ": the scan succeeded";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << c.Name << ": " << e.what();
        }
        server.Wait();
        for (const std::string& p : server.Problems) ADD_FAILURE() << c.Name << ": " << p;
        EXPECT_LE(*requests, c.Max_Requests) << c.Name;
        EXPECT_LE(*requests, c.Max_Nodes + 1) << c.Name;
    }
}

// References that lead back (to the node itself, to its parent, to the Objects folder) do not
// make the scan browse a node twice: the scan ends with the one variable, each node browsed once.
TEST_F(Wire, ReferencesThatLoopAreBrowsedOnce)
{
    Node_Id objects = Node_Id::Num(85), a, b = Node_Id::Num(10, 1), v;
    a.Ns = v.Ns = 1;
    a.Type = v.Type = Id_Type::String;
    a.Text = "A";
    v.Text = "V";
    struct Target {
        Node_Id Id;
        uint32_t Node_Class;
    };
    const std::vector<std::pair<Node_Id, std::vector<Target>>> references = {
        {objects, {{a, 1}}},
        {a, {{b, 1}, {v, 2}, {a, 1}}},
        {b, {{a, 1}, {b, 1}, {objects, 1}, {v, 2}}},
        {v, {{a, 1}, {v, 2}}},
    };
    auto browsed = std::make_shared<std::vector<Node_Id>>();
    Responder answer = [answers = Answers(), &references, browsed](const Bytes& chunk) mutable -> Bytes {
        Request_View q(chunk);
        Writer body;
        if (q.Service == enc::Close_Session_Request) return answers.Reply(q, enc::Close_Session_Response, body);
        if (q.Service == enc::Browse_Request) {
            std::vector<Node_Id> nodes = Browsed_Nodes(q);
            body.I32(int32_t(nodes.size()));
            for (const Node_Id& n : nodes) {
                browsed->push_back(n);
                auto it = std::find_if(references.begin(), references.end(),
                                       [&](const auto& r) { return r.first == n; });
                body.U32(it == references.end() ? status::Bad_Node_Id_Unknown : 0);
                body.I32(-1);     // no continuation point
                body.I32(it == references.end() ? 0 : int32_t(it->second.size()));
                if (it != references.end())
                    for (const Target& t : it->second) Write_Reference(body, t.Id, t.Node_Class);
            }
            body.I32(0);
            return answers.Reply(q, enc::Browse_Response, body);
        }
        if (q.Service == enc::Read_Request) {
            q.Body.Skip(8 + 4);   // maximum age, timestamps to return
            int32_t n = q.Body.Array_Len();
            body.I32(n);
            for (int32_t i = 0; i < n; ++i) {
                q.Body.Node();
                uint32_t attribute = q.Body.U32();
                q.Body.Str();     // index range
                q.Body.Qual_Name();
                body.U8(1);       // a value, status Good
                if (attribute == 4) {
                    body.U8(21);
                    body.Loc_Text({"", "Vee"});
                } else if (attribute == 14) {
                    body.U8(17);
                    body.Node(Node_Id::Num(10));   // Float
                } else {
                    body.U8(3);
                    body.U8(3);
                }
            }
            body.I32(0);
            return answers.Reply(q, enc::Read_Response, body);
        }
        return {};
    };
    Fake_Server server;
    std::vector<Step> steps = Conversation(server.Url());
    steps.resize(6);
    server.Run(steps, After::Close, answer);
    Scan_Options o = Options_For(server, Pki);
    o.Scan_Timeout_Ms = 5000;
    o.Max_Requests = 100;
    std::vector<Variable> vars;
    Scan_Statistics stats;
    EXPECT_NO_THROW(vars = Scan(o, &stats));
    server.Wait();
    for (const std::string& p : server.Problems) ADD_FAILURE() << p;
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].Id, v);
    EXPECT_EQ(vars[0].Display_Name, "Vee");
    EXPECT_EQ(vars[0].Data_Type, 9);
    EXPECT_EQ(vars[0].Access, 3);
    ASSERT_EQ(browsed->size(), references.size());
    for (const auto& r : references)
        EXPECT_EQ(std::count(browsed->begin(), browsed->end(), r.first), 1) << r.first.Text << r.first.Numeric;
    EXPECT_EQ(stats.Nodes_Browsed, references.size());
}

// One MSG chunk cut into `parts` chunks of the same answer, sequence numbers counting on.
std::vector<std::string> Split_Msg(const std::string& msg, size_t parts)
{
    Bytes b = Hex(msg);
    uint32_t seq = uint32_t(b[16]) | uint32_t(b[17]) << 8 | uint32_t(b[18]) << 16 | uint32_t(b[19]) << 24;
    uint32_t request = uint32_t(b[20]) | uint32_t(b[21]) << 8 | uint32_t(b[22]) << 16 | uint32_t(b[23]) << 24;
    const size_t body = b.size() - 24;
    std::vector<std::string> out;
    for (size_t i = 0; i < parts; ++i) {
        size_t from = 24 + body * i / parts, to = 24 + body * (i + 1) / parts;
        out.push_back(Chunk(i + 1 == parts ? "MSGF" : "MSGC", "07 00 00 00 03 00 00 00 " + U32(seq + uint32_t(i)) +
                                                                  U32(request) + Hex_Text(b.data() + from, to - from)));
    }
    return out;
}

TEST_F(Wire, RequestAndScanLimitsEndTheScanWithAReasonNamingTheLimit)
{
    struct Limit_Case {
        const char* Name;
        int Request_Ms;
        int Scan_Ms;
        std::function<std::vector<Step>(const std::string& url)> Script;
        After Then;
        const char* Error;
    };
    const Limit_Case cases[] = {
        // Every chunk comes well inside the request limit of the one before, but the whole
        // answer does not: a deadline taken again per chunk would never end such a request.
        {"answer trickled in chunks", 1000, 0,
         [](const std::string& url) {
             std::vector<Step> steps = Conversation(url);
             steps.resize(3);
             std::vector<std::string> chunks = Split_Msg(steps[2].Reply, 4);
             steps[2].Reply = chunks[0];
             steps[2].Delay_Ms = 600;
             for (size_t i = 1; i < chunks.size(); ++i) steps.push_back({"", chunks[i], false, 600});
             return steps;
         },
         After::Close, "no complete answer within the request limit of 1 s"},
        // Each request would still have time, the scan as a whole has none left.
        {"silent server past the scan's limit", 5000, 800,
         [](const std::string& url) {
             std::vector<Step> steps = Conversation(url);
             steps.resize(7);
             steps[6].Reply.clear();
             return steps;
         },
         After::Silent, "the scan took longer than its overall limit of 800 ms"},
    };
    for (const Limit_Case& c : cases) {
        Fake_Server server;
        server.Run(c.Script(server.Url()), c.Then);
        Scan_Options o = Options_For(server, Pki);
        o.Request_Timeout_Ms = c.Request_Ms;
        o.Scan_Timeout_Ms = c.Scan_Ms;
        try {
            Scan(o);
            ADD_FAILURE() << c.Name << ": the scan succeeded";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << c.Name << ": " << e.what();
        }
        server.Wait();
    }
}

// A cancel from another thread ends opcua_client_begin with "cancelled" within a second; where
// the channel still carries messages, the session and the channel are closed politely first.
TEST_F(Wire, CancelFromAnotherThreadEndsTheScanPromptly)
{
    const std::string close_session = Msg(6, 6, "01 00 D9 01 " + Request_Header(Session_Token, 5) + "01");
    const std::string close_session_answer = Msg(54, 6, "01 00 DC 01 " + Response_Header);
    const std::string close_channel =
        Chunk("CLOF", "07 00 00 00 03 00 00 00 " + U32(7) + U32(7) + "01 00 C4 01 " + Request_Header("00 00 ", 0));
    struct Cancel_Case {
        const char* Name;
        size_t Cancel_At;    // the step whose request the client waits to have answered
        std::function<std::vector<Step>(const std::string& url)> Script;
        After Then;
    };
    const Cancel_Case cases[] = {
        {"no answer to hello", 0,
         [](const std::string& url) {
             std::vector<Step> steps = Conversation(url);
             steps.resize(1);
             steps[0].Reply.clear();
             return steps;
         },
         After::Silent},
        {"no answer to a read: the session and the channel are closed", 5,
         [&](const std::string& url) {
             std::vector<Step> steps = Conversation(url);
             steps.resize(6);
             steps[5].Reply.clear();
             steps.push_back({close_session, close_session_answer});
             steps.push_back({close_channel, ""});
             return steps;
         },
         After::Nothing},
        {"the read's answer comes late, during the close, and is dropped", 5,
         [&](const std::string& url) {
             std::vector<Step> steps = Conversation(url);
             steps.resize(6);
             const std::string late = steps[5].Reply;
             steps[5].Reply.clear();
             steps.push_back({close_session, late + Msg(55, 6, "01 00 DC 01 " + Response_Header)});
             steps.push_back({close_channel, ""});
             return steps;
         },
         After::Nothing},
    };
    opcua_set_pki_folder(Pki.c_str());
    opcua_set_request_timeout(1500);  // the scripts' time-out hint
    for (const Cancel_Case& c : cases) {
        Fake_Server server;
        server.Run(c.Script(server.Url()), c.Then);
        const std::string url = server.Url();
        std::atomic<int32_t> result{1};
        std::chrono::steady_clock::time_point returned;
        std::thread scan([&] {
            opcua_server_to_discover s{};
            s.server_address = url.c_str();
            s.username = s.password = s.cert = s.priv_key = "";
            result = opcua_client_begin(s);
            returned = std::chrono::steady_clock::now();
        });
        ASSERT_TRUE(server.Wait_For_Step(c.Cancel_At)) << c.Name;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));   // the client now waits for the answer
        const auto cancelled = std::chrono::steady_clock::now();
        opcua_cancel();
        scan.join();
        EXPECT_EQ(result, -1) << c.Name;
        EXPECT_STREQ(opcua_last_error(), "cancelled") << c.Name;
        EXPECT_LT(returned - cancelled, std::chrono::seconds(1)) << c.Name;
        server.Wait();
        for (const std::string& p : server.Problems) ADD_FAILURE() << c.Name << ": " << p;
    }
    // A cancel while no scan runs reaches no later scan.
    opcua_cancel();
    Fake_Server server;
    server.Run(Conversation(server.Url()), After::Nothing);
    const std::string url = server.Url();
    opcua_server_to_discover s{};
    s.server_address = url.c_str();
    EXPECT_EQ(opcua_client_begin(s), 2) << opcua_last_error();
    int32_t found = 0, browsed = 0;
    opcua_scan_progress(&found, &browsed);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(browsed, 4);
    server.Wait();
    for (const std::string& p : server.Problems) ADD_FAILURE() << p;
    opcua_set_request_timeout(0);
    opcua_set_pki_folder(nullptr);
}

} // namespace

namespace {

// A GetEndpoints answer with one endpoint: mode (1 None, 2 Sign), policy, the server
// certificate (DER, may be empty) and the token policies (encoded).
std::string Endpoints_Reply(const std::string& url, uint32_t mode, const std::string& policy_uri, const Bytes& cert,
                            uint32_t token_count, const std::string& tokens)
{
    std::string cert_field = "FF FF FF FF ";
    if (!cert.empty()) cert_field = Str(std::string(cert.begin(), cert.end()));
    return Msg(51, 2, "01 00 AF 01 " + Response_Header + "01 00 00 00 " + Str(url) + Str("urn:fake") +
                          "FF FF FF FF 02 " + Str("Fake") + "00 00 00 00 FF FF FF FF FF FF FF FF 00 00 00 00 | " +
                          cert_field + U32(mode) + Str(policy_uri) + U32(token_count) + tokens +
                          Str("http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary") + "00");
}

// A token policy of the given kind under the endpoint's security policy.
std::string Token_Policy(const std::string& id, uint32_t type)
{
    return Str(id) + U32(type) + "FF FF FF FF FF FF FF FF FF FF FF FF ";
}

} // namespace

// The endpoint list travels unsecured: a certificate slipped into it must not be pinned, even when
// the user says "trust always", because the server never proves it holds that certificate's key.
TEST_F(Wire, CertificateOfASpoofedEndpointListIsNeverPinned)
{
    const std::string other_pki = test_support::Make_Temp_Dir("spoof_cert");
    const Bytes spoofed = Load_Or_Create_Identity(other_pki).Cert_Der;
    std::filesystem::remove_all(other_pki);

    Fake_Server server;
    std::vector<Step> steps = Conversation(server.Url());
    steps.resize(3);
    steps[2].Reply = Endpoints_Reply(server.Url(), 2, "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256",
                                     spoofed, 1, Token_Policy("anon", 0));
    server.Run(steps, After::Nothing);
    Scan_Options o = Options_For(server, Pki);
    o.Security_Type = 1;
    o.Security_Policy = 3;
    int asked = 0;
    Certificate_Facts seen;
    o.Trust = [&](const Certificate_Facts& f) {
        ++asked;
        seen = f;
        return Trust_Answer::Always;
    };
    // The secured channel is never opened: nobody answers the second connection.
    EXPECT_THROW(Scan(o), Error);
    server.Wait();
    for (const std::string& p : server.Problems) ADD_FAILURE() << p;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(seen.Sha256, Sha256_Fingerprint(spoofed));
    EXPECT_FALSE(seen.Replaces_Pinned);
    // The spoofed certificate names the client's host, not 127.0.0.1, and another application URI.
    ASSERT_EQ(seen.Problems.size(), 2u);
    EXPECT_NE(seen.Problems[0].find("not for 127.0.0.1"), std::string::npos) << seen.Problems[0];
    EXPECT_NE(seen.Problems[1].find("the server announces urn:fake"), std::string::npos) << seen.Problems[1];
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Pki) / "trusted"));
}

// A password that neither the channel nor the token policy encrypts goes out only with consent.
TEST_F(Wire, ClearTextPasswordNeedsConsent)
{
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        Fake_Server server;
        std::vector<Step> steps = Conversation(server.Url());
        steps[2].Reply = Endpoints_Reply(server.Url(), 1, None_Uri, Bytes(), 2,
                                         Token_Policy("anon", 0) + Token_Policy("user", 1));
        // With consent: CreateSession as before, then the password as it is in the user token.
        steps[4].Expect = Msg(4, 4, "01 00 D3 01 " + Request_Header(Session_Token, 3) +
                                        "FF FF FF FF FF FF FF FF | 00 00 00 00 | 01 00 00 00 " + Str("en") +
                                        "01 00 44 01 01 " + U32(24) + Str("user") + Str("op") + Str("pw") +
                                        "FF FF FF FF | FF FF FF FF FF FF FF FF");
        steps.resize(allowed ? 5 : 3);
        server.Run(steps, allowed ? After::Close : After::Nothing);
        Scan_Options o = Options_For(server, Pki);
        o.Authorization = 1;
        o.User_Name = "op";
        o.Password = "pw";
        o.Allow_Plain_Password = allowed;
        std::string why;
        try {
            Scan(o);
        } catch (const Error& e) {
            why = e.what();
        }
        server.Wait();
        for (const std::string& p : server.Problems) ADD_FAILURE() << p;
        if (allowed) {
            EXPECT_EQ(server.Steps_Read, 5u);
        } else {
            EXPECT_EQ(why.rfind(OPCUA_SEARCH_PLAIN_PASSWORD_REFUSED, 0), 0u) << why;
            EXPECT_EQ(server.Steps_Read, 3u) << "no session is created";
        }
    }
}

namespace {

// A server played in-process behind the channel's transport: each whole message the client
// sends is handed to Answer, whose bytes the client then reads. Nothing more to read: the
// server has closed the connection.
class Scripted_Stream final : public Transport {
public:
    explicit Scripted_Stream(std::function<Bytes(const Bytes& message)> answer) : Answer(std::move(answer)) {}
    void Connect(const std::string&, uint16_t, int, const Scan_Limits&) override { Open = true; }
    void Send_All(const uint8_t* p, size_t n, const Wait_Limit&) override
    {
        Sent.insert(Sent.end(), p, p + n);
        while (Sent.size() >= 8) {
            size_t size = size_t(Sent[4]) | size_t(Sent[5]) << 8 | size_t(Sent[6]) << 16 | size_t(Sent[7]) << 24;
            if (Sent.size() < size) break;
            Bytes message(Sent.begin(), Sent.begin() + long(size));
            Sent.erase(Sent.begin(), Sent.begin() + long(size));
            Bytes reply = Answer(message);
            To_Read.insert(To_Read.end(), reply.begin(), reply.end());
        }
    }
    void Receive_Exact(uint8_t* p, size_t n, const Wait_Limit&) override
    {
        if (To_Read.size() < n) throw Error("the server closed the connection");
        std::copy(To_Read.begin(), To_Read.begin() + long(n), p);
        To_Read.erase(To_Read.begin(), To_Read.begin() + long(n));
    }
    void Close() override { Open = false; }
    bool Is_Open() const override { return Open; }

private:
    std::function<Bytes(const Bytes&)> Answer;
    Bytes Sent, To_Read;
    bool Open = false;
};

// How the OpenSecureChannel answer lies, if at all.
struct Open_Answer {
    const Own_Identity* Signer;     // whose private key signs it
    const Bytes* Sender_Cert;       // the certificate the answer names as its sender
    const Bytes* Receiver_Cert;     // the client certificate its thumbprint names
    int Padding_Size_Byte = -1;     // replaces the padding's size byte when 0..255
};

// The server's OpenSecureChannel answer to a client request: the body encrypted with the
// client's public key, signed as `how` says, as the client's own messages are built.
Bytes Asymmetric_Open_Answer(const Security_Policy& p, const Own_Identity& server, const Bytes& request,
                             const Bytes& client_cert, const Open_Answer& how)
{
    Reader head(request);
    head.Skip(12);                  // type, size, channel id
    head.Str();                     // policy
    head.Byte_Str();                // client certificate
    head.Byte_Str();                // thumbprint of the server certificate
    const size_t cipher_start = head.Position();
    Bytes plain = Asym_Decrypt(p.Asym_Enc, server.Key.get(), request.data() + cipher_start,
                               request.size() - cipher_start);
    Reader seq(plain);
    seq.U32();
    const uint32_t request_id = seq.U32();

    Writer body;
    body.Encoding_Id(enc::Open_Channel_Response);
    body.Raw(Hex(Response_Header));
    body.U32(0);                    // protocol version
    body.U32(7);                    // channel id
    body.U32(3);                    // token id
    body.Date_Time(0);
    body.U32(600000);               // lifetime
    body.Byte_Str(Random_Bytes(32));

    Pkey client_key = Public_Key_Of_Der_Cert(client_cert);
    Writer w;
    w.Ascii("OPNF", 4);
    w.U32(0);
    w.U32(7);
    w.Str(p.Uri);
    w.Byte_Str(*how.Sender_Cert);
    w.Byte_Str(Sha1(*how.Receiver_Cert));
    const size_t header_end = w.Size();
    const size_t plain_block = size_t(Asym_Plain_Block(p.Asym_Enc, client_key.get()));
    const size_t cipher_block = size_t(Key_Bytes(client_key.get()));
    const size_t sig_len = size_t(Key_Bytes(how.Signer->Key.get()));
    const bool extra = cipher_block > 256;
    const size_t payload = 8 + body.Size();
    const size_t overhead = extra ? 2 : 1;
    const size_t pad = overhead + (plain_block - (payload + sig_len + overhead) % plain_block) % plain_block;
    w.Put_U32_At(4, uint32_t(header_end + (payload + pad + sig_len) / plain_block * cipher_block));
    w.U32(1);                       // sequence number
    w.U32(request_id);
    w.Raw(body.Buf);
    const uint8_t fill = uint8_t((pad - overhead) & 0xFF);
    const uint8_t size_byte = how.Padding_Size_Byte >= 0 ? uint8_t(how.Padding_Size_Byte) : fill;
    for (size_t i = 0; i + overhead < pad; ++i) w.U8(fill);
    w.U8(size_byte);
    if (extra) w.U8(uint8_t((pad - overhead) >> 8));
    w.Raw(Asym_Sign(p, how.Signer->Key.get(), w.Buf.data(), w.Size()));
    Bytes cipher = Asym_Encrypt(p.Asym_Enc, client_key.get(), w.Buf.data() + header_end, w.Size() - header_end);
    w.Buf.resize(header_end);
    w.Raw(cipher);
    return w.Buf;
}

} // namespace

// A secured channel opens only on an OpenSecureChannel answer that the endpoint's certificate
// signed, sent to this client; the first case, signed and addressed as it should be, shows
// that the answers are built right and the others fail on their lie alone.
TEST_F(Wire, OpenSecureChannelAnswerIsCheckedBeforeTheChannelOpens)
{
    const Security_Policy* policy = Policy_By_Uri("http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256");
    ASSERT_NE(policy, nullptr);
    const std::string server_pki = test_support::Make_Temp_Dir("opn_server");
    const std::string other_pki = test_support::Make_Temp_Dir("opn_other");
    const Own_Identity client = Load_Or_Create_Identity(Pki);
    const Own_Identity server = Load_Or_Create_Identity(server_pki);
    const Own_Identity other = Load_Or_Create_Identity(other_pki);
    std::filesystem::remove_all(server_pki);
    std::filesystem::remove_all(other_pki);

    struct Open_Case {
        const char* Name;
        Open_Answer How;
        const char* Error;          // empty: the channel opens
    };
    const Open_Case cases[] = {
        {"signed by the server for this client", {&server, &server.Cert_Der, &client.Cert_Der}, ""},
        {"signed with another private key", {&other, &server.Cert_Der, &client.Cert_Der},
         "the server's signature on the secure channel is invalid"},
        {"signed by another certificate, named as the sender", {&other, &other.Cert_Der, &client.Cert_Der},
         "the server signed with a certificate other than its endpoint's"},
        {"meant for another client", {&server, &server.Cert_Der, &other.Cert_Der},
         "the server's answer is not meant for this client certificate"},
        {"padding longer than the answer", {&server, &server.Cert_Der, &client.Cert_Der, 255},
         "malformed message from server: padding longer than the message"},
    };
    for (const Open_Case& c : cases) {
        int opens = 0;
        auto answer = [&](const Bytes& message) -> Bytes {
            const std::string type(message.begin(), message.begin() + 4);
            if (type == "HELF") return Hex("41 43 4B 46 1C 00 00 00 | 00 00 00 00 | 00 00 01 00 | 00 00 01 00 | "
                                           "00 00 00 00 | 00 00 00 00");
            if (type != "OPNF") return {};
            ++opens;
            return Asymmetric_Open_Answer(*policy, server, message, client.Cert_Der, c.How);
        };
        Secure_Channel channel(Parse_Url("opc.tcp://127.0.0.1:4840"), 1000, 3600000,
                               Secure_Channel::Default_Buffer_Size, {},
                               [&] { return std::make_unique<Scripted_Stream>(answer); });
        std::string why;
        try {
            channel.Open(Security_Mode::Sign, *policy, &client, server.Cert_Der, 1000);
        } catch (const Error& e) {
            why = e.what();
        }
        EXPECT_EQ(opens, 1) << c.Name;
        if (*c.Error == '\0') {
            EXPECT_EQ(why, "") << c.Name;
            EXPECT_EQ(channel.Server_Nonce_Size(), 32u) << c.Name;
        } else {
            EXPECT_NE(why.find(c.Error), std::string::npos) << c.Name << ": " << why;
        }
    }
}
