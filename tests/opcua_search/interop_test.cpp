// Scans of a real node-opcua server: every log-on kind and security policy
// must report exactly the variables of the server's test namespace.
#include "node_server.h"

#include "client.h"
#include "common/plain_text.h"
#include "crypto.h"
#include "opcua_search.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using test_support::Node_Server;

namespace {

constexpr uint16_t Test_Ns = 2;

struct Expected {
    std::string Name;
    int32_t Data_Type;
    uint8_t Access;
};

// Key: identifier type and identifier text.
std::map<std::string, Expected> Expected_Variables()
{
    std::map<std::string, Expected> m;
    const char* types[] = {"Boolean", "SByte", "Byte", "Int16", "UInt16", "Int32", "UInt32", "Int64",
                           "UInt64", "Float", "Double", "String", "DateTime", "Guid", "ByteString"};
    for (int i = 0; i < 15; ++i) m["3:Scalar." + std::string(types[i])] = {types[i], i, 3};
    m["0:5001"] = {"NumericId", 4, 3};
    m["3:Ids.String Id"] = {"StringId", 4, 3};
    m["4:1E2D3C4B-5A69-7887-96A5-B4C3D2E1F001"] = {"GuidId", 4, 3};
    m["5:opaque"] = {"ByteStringId", 4, 3};
    m["5:0x0001FE"] = {"BinaryId", 4, 3};
    m["3:Access.ReadOnly"] = {"ReadOnly", 5, 1};
    m["3:Access.WriteOnly"] = {"WriteOnly", 5, 2};
    m["3:Access.ReadWrite"] = {"ReadWrite", 5, 3};
    m["3:Misc.DoubleArray"] = {"DoubleArray", 10, 3};
    m["3:Misc.StringArray"] = {"StringArray", 11, 3};
    m["3:Misc.Range"] = {"Range", 21, 3};          // a structure: ExtensionObject
    m["3:Misc.Timestamp"] = {"Timestamp", 12, 3};  // UtcTime derives from DateTime
    m["3:Misc.Period"] = {"Period", 10, 3};        // Duration derives from Double
    m["3:Misc.State"] = {"State", 5, 3};           // an enumeration: Int32
    m["3:Misc.Text"] = {"Text", 20, 3};            // LocalizedText
    m["3:Deep"] = {"Deep", 10, 3};                 // reachable along two paths
    for (int i = 0; i < 60; ++i) m["3:Wide." + std::to_string(i)] = {"W" + std::to_string(i), 3, 3};
    return m;
}

std::string Key_Of(const opcua_structure& v)
{
    switch (v.identifierType) {
    case 0: return "0:" + std::to_string(v.numeric);
    case 3: return std::string("3:") + (v.stringname ? v.stringname : "(null)");
    case 5: return std::string("5:") + (v.byteString ? v.byteString : "(null)");
    case 4: return "4:" + swx::Guid_Text(v.guide1, v.guide2, v.guide3, v.guide4);
    default: return "?:" + std::to_string(v.identifierType);
    }
}

struct Scan_Result {
    int32_t N = 0;
    std::string Error;
    std::vector<opcua_structure> Records;
};

Scan_Result Run_Scan(const opcua_server_to_discover& server)
{
    Scan_Result r;
    r.N = opcua_client_begin(server);
    r.Error = opcua_last_error();
    for (int32_t i = 0; i < r.N; ++i) {
        opcua_structure v;
        std::memset(&v, 0xCD, sizeof v);   // every field must come from the library
        opcua_return_variable(&v, i);
        r.Records.push_back(v);
    }
    return r;
}

// Compares the test namespace exactly: each expected variable once, nothing else.
void Expect_Test_Namespace(const Scan_Result& r)
{
    ASSERT_GT(r.N, 0) << r.Error;
    std::map<std::string, Expected> expected = Expected_Variables();
    std::map<std::string, int> seen;
    bool saw_server_status = false;
    for (const opcua_structure& v : r.Records) {
        if (v.nameSpaceIndex == 0 && v.identifierType == 0 && v.numeric == 2256) saw_server_status = true;
        if (v.nameSpaceIndex != Test_Ns) continue;
        std::string key = Key_Of(v);
        ++seen[key];
        auto it = expected.find(key);
        if (it == expected.end()) {
            ADD_FAILURE() << "unexpected variable " << key;
            continue;
        }
        EXPECT_STREQ(v.displayName, it->second.Name.c_str()) << key;
        EXPECT_EQ(v.dataType, it->second.Data_Type) << key;
        EXPECT_EQ(v.accessLevel, it->second.Access) << key;
        EXPECT_EQ(v.spare[0] | v.spare[1] | v.spare[2], 0) << key;
        if (v.identifierType != 3) {
            EXPECT_EQ(v.stringname, nullptr) << key;
        }
        if (v.identifierType != 5) {
            EXPECT_EQ(v.byteString, nullptr) << key;
        }
        if (v.identifierType == 3) {
            EXPECT_EQ(v.stringLength, int32_t(std::strlen(v.stringname))) << key;
        }
    }
    for (const auto& e : expected) EXPECT_EQ(seen[e.first], 1) << e.first;
    EXPECT_TRUE(saw_server_status) << "the Server object's variables are part of the address space";
}

// What Count_Test_Variables compares besides counting.
enum class Compare { Nothing, Names_And_Types, Names_Types_And_Access };

// The number of variables of the test namespace in a scan; each one with a string identifier is
// compared with the server's definition as far as `compare` asks.
size_t Count_Test_Variables(const std::vector<opcua::Variable>& vars, Compare compare = Compare::Nothing)
{
    const std::map<std::string, Expected> expected = Expected_Variables();
    size_t count = 0;
    for (const opcua::Variable& v : vars) {
        if (v.Id.Ns != Test_Ns) continue;
        ++count;
        if (compare == Compare::Nothing || v.Id.Type != opcua::Id_Type::String) continue;
        auto it = expected.find("3:" + v.Id.Text);
        if (it == expected.end()) {
            ADD_FAILURE() << "unexpected variable " << v.Id.Text;
            continue;
        }
        EXPECT_EQ(v.Display_Name, it->second.Name) << v.Id.Text;
        EXPECT_EQ(v.Data_Type, it->second.Data_Type) << v.Id.Text;
        if (compare == Compare::Names_Types_And_Access) {
            EXPECT_EQ(v.Access, it->second.Access) << v.Id.Text;
        }
    }
    return count;
}

// A user certificate and key as PEM texts, made for the test.
void Make_User_Certificate(std::string& cert_pem, std::string& key_pem)
{
    std::string dir = test_support::Make_Temp_Dir("user_cert");
    opcua::Own_Identity id = opcua::Load_Or_Create_Identity(dir);
    const unsigned char* p = id.Cert_Der.data();
    X509* cert = d2i_X509(nullptr, &p, long(id.Cert_Der.size()));
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* mem = nullptr;
    long n = BIO_get_mem_data(bio, &mem);
    cert_pem.assign(mem, size_t(n));
    BIO_free(bio);
    X509_free(cert);
    std::ifstream in(fs::path(dir) / "own" / "private" / "client_key.pem");
    key_pem.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove_all(dir);
}

// Certificates never met are trusted and pinned, a changed one is refused (as the command line's
// --trust-new): the scans below meet the node-opcua server's certificate for the first time.
int32_t OPCUA_SEARCH_CALL Trust_New(const opcua_certificate_info* info, void*)
{
    return info->replaces_pinned ? OPCUA_TRUST_REJECT : OPCUA_TRUST_ALWAYS;
}

class Trust_New_Environment : public ::testing::Environment {
public:
    void SetUp() override { opcua_set_trust_hook(Trust_New, nullptr); }
    void TearDown() override { opcua_set_trust_hook(nullptr, nullptr); }
};

const ::testing::Environment* const Trust_Environment =
    ::testing::AddGlobalTestEnvironment(new Trust_New_Environment);

class Interop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Server = std::make_unique<Node_Server>();
        Pki = test_support::Make_Temp_Dir("client_pki");
        opcua_set_pki_folder(Pki.c_str());
    }
    static void TearDownTestSuite()
    {
        Server.reset();
        opcua_set_pki_folder(nullptr);
        std::error_code ec;
        fs::remove_all(Pki, ec);
    }
    void SetUp() override { ASSERT_EQ(Server->Failure(), "") << "the interop tests need the node-opcua server"; }

    opcua_server_to_discover Make(int auth, int type, int policy)
    {
        Url = Server->Url();
        opcua_server_to_discover s{};
        s.server_address = Url.c_str();
        s.user_pass_auth_flag = auth;
        s.username = "operator";
        s.password = "secret";
        s.cert = "";
        s.priv_key = "";
        s.security_type = type;
        s.security_policy = policy;
        return s;
    }

    static std::unique_ptr<Node_Server> Server;
    static std::string Pki;
    std::string Url;
};

std::unique_ptr<Node_Server> Interop::Server;
std::string Interop::Pki;

struct Security_Case {
    std::string Name;
    int Auth;
    int Type;
    int Policy;
    bool Long_Nonce;   // the server sends 32-byte channel nonces under every policy
};

// Anonymous, user name and certificate log-on, each with security None and
// with Sign and Sign and Encrypt under every policy; against a server sending
// the shortest nonces the policies allow and against one sending 32 bytes.
std::vector<Security_Case> Security_Cases()
{
    const char* policies[] = {"", "Basic128Rsa15", "Basic256", "Basic256Sha256", "Aes128Sha256RsaOaep",
                              "Aes256Sha256RsaPss"};
    const char* who[] = {"Anonymous", "User", "Certificate"};
    std::vector<Security_Case> cases;
    for (bool long_nonce : {false, true}) {
        std::string server = long_nonce ? "Nonce32_" : "";
        for (int auth : {0, 1, 2}) {
            cases.push_back({server + who[auth] + "_None", auth, 0, 0, long_nonce});
            for (int policy = 1; policy <= 5; ++policy) {
                cases.push_back({server + who[auth] + "_Sign_" + policies[policy], auth, 1, policy, long_nonce});
                cases.push_back({server + who[auth] + "_Encrypt_" + policies[policy], auth, 2, policy, long_nonce});
            }
        }
    }
    return cases;
}

class Interop_Security : public Interop, public ::testing::WithParamInterface<Security_Case> {
protected:
    static void SetUpTestSuite()
    {
        Interop::SetUpTestSuite();
        Long_Nonce_Server = std::make_unique<Node_Server>(std::vector<std::string>{"--nonce-length", "32"});
        Make_User_Certificate(User_Cert, User_Key);
    }
    static void TearDownTestSuite()
    {
        Long_Nonce_Server.reset();
        Interop::TearDownTestSuite();
    }
    static std::unique_ptr<Node_Server> Long_Nonce_Server;
    static std::string User_Cert, User_Key;
};

std::unique_ptr<Node_Server> Interop_Security::Long_Nonce_Server;
std::string Interop_Security::User_Cert, Interop_Security::User_Key;

TEST_P(Interop_Security, ReportsExactlyTheTestVariables)
{
    const Security_Case& c = GetParam();
    opcua_server_to_discover s = Make(c.Auth, c.Type, c.Policy);
    if (c.Long_Nonce) {
        ASSERT_EQ(Long_Nonce_Server->Failure(), "");
        Url = Long_Nonce_Server->Url();
        s.server_address = Url.c_str();
    }
    s.cert = User_Cert.c_str();
    s.priv_key = User_Key.c_str();
    Expect_Test_Namespace(Run_Scan(s));
}

INSTANTIATE_TEST_SUITE_P(All, Interop_Security, ::testing::ValuesIn(Security_Cases()),
                         [](const auto& instance) { return instance.param.Name; });

TEST_F(Interop, UserCertificateLogsOn)
{
    std::string cert, key;
    Make_User_Certificate(cert, key);
    ASSERT_NE(cert.find("BEGIN CERTIFICATE"), std::string::npos);
    ASSERT_NE(key.find("PRIVATE KEY"), std::string::npos);
    for (int type : {0, 2}) {
        opcua_server_to_discover s = Make(2, type, type ? 3 : 0);
        s.cert = cert.c_str();
        s.priv_key = key.c_str();
        SCOPED_TRACE(type);
        Expect_Test_Namespace(Run_Scan(s));
    }
    // A key that does not belong to the certificate: the server refuses the log-on.
    std::string other_cert, other_key;
    Make_User_Certificate(other_cert, other_key);
    opcua_server_to_discover s = Make(2, 0, 0);
    s.cert = cert.c_str();
    s.priv_key = other_key.c_str();
    Scan_Result r = Run_Scan(s);
    EXPECT_EQ(r.N, -1);
    EXPECT_NE(r.Error.find("access denied"), std::string::npos) << r.Error;
    // Texts that are no PEM at all.
    s.cert = "not a certificate";
    r = Run_Scan(s);
    EXPECT_EQ(r.N, -1);
    EXPECT_NE(r.Error.find("not a PEM certificate"), std::string::npos) << r.Error;
}

TEST_F(Interop, FailuresGiveReasons)
{
    struct Case {
        const char* Name;
        int Auth, Type, Policy;
        const char* Password;
        const char* Error;
    } cases[] = {
        {"wrong password", 1, 0, 0, "wrong", "access denied"},
        {"wrong password, encrypted", 1, 2, 3, "wrong", "access denied"},
        {"Sign without a policy", 0, 1, 0, "secret", "needs a security policy"},
        {"unknown security type", 0, 7, 0, "secret", "unknown security type"},
    };
    for (const Case& c : cases) {
        opcua_server_to_discover s = Make(c.Auth, c.Type, c.Policy);
        s.password = c.Password;
        Scan_Result r = Run_Scan(s);
        EXPECT_EQ(r.N, -1) << c.Name;
        EXPECT_NE(r.Error.find(c.Error), std::string::npos) << c.Name << ": " << r.Error;
        opcua_structure v;
        std::memset(&v, 0xCD, sizeof v);
        opcua_return_variable(&v, 0);
        EXPECT_EQ(v.displayName, nullptr) << "no record after a failure";
    }
}

TEST_F(Interop, ChangedServerCertificateIsRefused)
{
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string pki = test_support::Make_Temp_Dir("tofu_pki");
    opcua_set_pki_folder(pki.c_str());
    // First contact: the client certificate is made and the server's is remembered.
    Scan_Result first = Run_Scan(Make(0, 2, 3));
    ASSERT_GT(first.N, 0) << first.Error;
    fs::path stored = fs::path(pki) / "trusted" / ("127.0.0.1_" + std::to_string(Server->Port()) + ".der");
    fs::path own = fs::path(pki) / "own" / "certs" / "client_cert.der";
    ASSERT_TRUE(fs::exists(stored));
    const std::string server_cert = read(stored), client_cert = read(own);
    ASSERT_FALSE(client_cert.empty());

    // Another certificate at the same address: refused, and the stored one stays.
    fs::copy_file(own, stored, fs::copy_options::overwrite_existing);
    Scan_Result second = Run_Scan(Make(0, 2, 3));
    EXPECT_EQ(second.N, -1);
    EXPECT_NE(second.Error.find("certificate changed"), std::string::npos) << second.Error;
    const auto bytes = [](const std::string& s) { return opcua::Bytes(s.begin(), s.end()); };
    EXPECT_NE(second.Error.find("trusted SHA-256 " + opcua::Sha256_Fingerprint(bytes(client_cert)) + ", now SHA-256 " +
                                opcua::Sha256_Fingerprint(bytes(server_cert))),
              std::string::npos)
        << second.Error;
    EXPECT_EQ(read(stored), client_cert);
    // The refused one waits under rejected/ for the user to move it to trusted/.
    const fs::path rejected = fs::path(pki) / "rejected";
    ASSERT_TRUE(fs::is_directory(rejected));
    ASSERT_EQ(std::distance(fs::directory_iterator(rejected), fs::directory_iterator()), 1);
    EXPECT_EQ(read(fs::directory_iterator(rejected)->path()), server_cert);

    // The remembered certificate again: accepted; the client keeps its own certificate.
    std::ofstream(stored, std::ios::binary | std::ios::trunc) << server_cert;
    Scan_Result third = Run_Scan(Make(0, 1, 5));
    EXPECT_GT(third.N, 0) << third.Error;
    EXPECT_EQ(read(own), client_cert);

    opcua_set_pki_folder(Pki.c_str());
    fs::remove_all(pki);
}

TEST_F(Interop, UnreachableServerFailsQuickly)
{
    std::string url = "opc.tcp://127.0.0.1:" + std::to_string(test_support::Free_Port());
    opcua_server_to_discover s = Make(0, 0, 0);
    s.server_address = url.c_str();
    Scan_Result r = Run_Scan(s);
    EXPECT_EQ(r.N, -1);
    EXPECT_NE(r.Error.find("connection refused"), std::string::npos) << r.Error;

    for (const char* bad : {"", "http://127.0.0.1:4840", "opc.tcp://:4840", "opc.tcp://127.0.0.1:99999"}) {
        s.server_address = bad;
        r = Run_Scan(s);
        EXPECT_EQ(r.N, -1) << bad;
        EXPECT_FALSE(r.Error.empty()) << bad;
    }
}

// A server with the tight limits of a small embedded device: the scan still
// finds everything, batches within the limits and needs no more requests
// than the limits force.
TEST(Interop_Limits, SmallOperationLimitsAndFewContinuationPoints)
{
    Node_Server server({"--max-read", "7", "--max-browse", "3", "--max-cp", "2"});
    ASSERT_EQ(server.Failure(), "");
    std::string pki = test_support::Make_Temp_Dir("limits_pki");
    opcua::Scan_Options o;
    o.Url = server.Url();
    o.Pki_Dir = pki;
    o.Max_References_Per_Node = 10;
    opcua::Scan_Statistics stats;
    std::vector<opcua::Variable> vars = opcua::Scan(o, &stats);
    fs::remove_all(pki);

    EXPECT_EQ(Count_Test_Variables(vars, Compare::Names_And_Types), Expected_Variables().size());
    EXPECT_EQ(stats.Max_Nodes_Per_Read, 7u);
    EXPECT_EQ(stats.Max_Nodes_Per_Browse, 3u);
    // One read for the limits, then three attributes per variable, 7 per request.
    EXPECT_EQ(stats.Read_Requests, 1 + (vars.size() * 3 + 6) / 7);
    EXPECT_GE(stats.Browse_Requests, (stats.Nodes_Browsed + 2) / 3);
}

// A server that takes fewer nodes per Read than the client's first read of
// the limits asks for: the scan goes on with small batches.
TEST(Interop_Limits, ServerRefusingTheLimitsRead)
{
    Node_Server server({"--max-read", "2"});
    ASSERT_EQ(server.Failure(), "");
    std::string pki = test_support::Make_Temp_Dir("tiny_pki");
    opcua::Scan_Options o;
    o.Url = server.Url();
    o.Pki_Dir = pki;
    opcua::Scan_Statistics stats;
    std::vector<opcua::Variable> vars;
    ASSERT_NO_THROW(vars = opcua::Scan(o, &stats));
    fs::remove_all(pki);
    EXPECT_EQ(Count_Test_Variables(vars), Expected_Variables().size());
    EXPECT_GE(stats.Read_Requests, vars.size() * 3 / 2);
}

// A scan that outlasts its security token renews it on the open channel.
TEST(Interop_Limits, ShortTokenLifetimeIsRenewed)
{
    Node_Server server({"--max-read", "3", "--max-browse", "2"});
    ASSERT_EQ(server.Failure(), "");
    std::string pki = test_support::Make_Temp_Dir("renew_pki");
    for (int type : {2}) {
        opcua::Scan_Options o;
        o.Url = server.Url();
        o.Pki_Dir = pki;
        o.Security_Type = type;
        o.Security_Policy = type ? 5 : 0;
        o.Trust = [](const opcua::Certificate_Facts&) { return opcua::Trust_Answer::Once; };
        o.Channel_Lifetime_Ms = 2500;   // the least node-opcua grants
        opcua::Scan_Statistics stats;
        auto start = std::chrono::steady_clock::now();
        std::vector<opcua::Variable> vars;
        ASSERT_NO_THROW(vars = opcua::Scan(o, &stats));
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(Count_Test_Variables(vars), Expected_Variables().size());
        // Signing and encrypting every small batch takes longer than the token lives.
        if (took > std::chrono::milliseconds(3200)) {
            EXPECT_GE(stats.Channel_Renewals, 1u);
        }
    }
    fs::remove_all(pki);
}

// Small buffers: every large request and answer travels in many chunks,
// signed and encrypted one by one.
TEST_F(Interop, SmallBuffersChunkEveryLargeMessage)
{
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        opcua::Scan_Options o;
        o.Url = Server->Url();
        o.Pki_Dir = Pki;
        o.Authorization = 1;
        o.User_Name = "operator";
        o.Password = "secret";
        o.Security_Type = type;
        o.Security_Policy = type ? 3 : 0;
        o.Trust = [](const opcua::Certificate_Facts&) { return opcua::Trust_Answer::Once; };
        o.Buffer_Size = 8192;
        std::vector<opcua::Variable> vars;
        ASSERT_NO_THROW(vars = opcua::Scan(o));
        EXPECT_EQ(Count_Test_Variables(vars, Compare::Names_Types_And_Access), Expected_Variables().size());
    }
}

// A server that announces no limits but refuses large requests with
// BadTooManyOperations: the scan shrinks its batches until they pass.
TEST(Interop_Limits, HiddenLimitsAreFoundByShrinking)
{
    Node_Server server({"--max-read", "40", "--max-browse", "25", "--hide-limits"});
    ASSERT_EQ(server.Failure(), "");
    std::string pki = test_support::Make_Temp_Dir("hidden_pki");
    opcua::Scan_Options o;
    o.Url = server.Url();
    o.Pki_Dir = pki;
    opcua::Scan_Statistics stats;
    std::vector<opcua::Variable> vars = opcua::Scan(o, &stats);
    fs::remove_all(pki);
    EXPECT_EQ(Count_Test_Variables(vars), Expected_Variables().size());
    EXPECT_EQ(stats.Max_Nodes_Per_Read, opcua::Default_Nodes_Per_Read);
    EXPECT_EQ(stats.Max_Nodes_Per_Browse, opcua::Default_Nodes_Per_Browse);
    // The server's real limit held: at most 40 operations went through per read.
    EXPECT_GE(stats.Read_Requests, 1 + (vars.size() * 3 + 39) / 40);
}

TEST_F(Interop, EndlessAddressSpaceIsCutOff)
{
    opcua::Scan_Options o;
    o.Url = Server->Url();
    o.Pki_Dir = Pki;
    o.Max_Nodes = 50;
    try {
        opcua::Scan(o);
        ADD_FAILURE() << "the scan went past its node bound";
    } catch (const opcua::Error& e) {
        EXPECT_NE(std::string(e.what()).find("more than 50 nodes"), std::string::npos) << e.what();
    }
    o.Max_Nodes = 1000000;
    o.Max_Requests = 8;
    try {
        opcua::Scan(o);
        ADD_FAILURE() << "the scan went past its request bound";
    } catch (const opcua::Error& e) {
        EXPECT_NE(std::string(e.what()).find("stopped after 8 requests"), std::string::npos) << e.what();
    }
}

} // namespace

namespace {

struct Hook_Log {
    int32_t Answer = OPCUA_TRUST_REJECT;
    int Calls = 0;
    std::string Address, Subject, Fingerprint, Uri, Hosts, Problems;
    int32_t Replaces = -1;
};

int32_t OPCUA_SEARCH_CALL Logging_Hook(const opcua_certificate_info* info, void* context)
{
    Hook_Log& log = *static_cast<Hook_Log*>(context);
    ++log.Calls;
    log.Address = info->server_address;
    log.Subject = info->subject;
    log.Fingerprint = info->sha256_fingerprint;
    log.Uri = info->application_uri;
    log.Hosts = info->host_names;
    log.Problems = info->problems;
    log.Replaces = info->replaces_pinned;
    return log.Answer;
}

} // namespace

// The hook sees the certificate with its problem (node-opcua's names the machine, not
// 127.0.0.1) and its answer counts: reject stores it under rejected/ only, once stores nothing,
// always pins it under trusted/ so that the next scan asks no more.
TEST_F(Interop, TrustHookAnswersRejectOnceAlways)
{
    const std::string pki = test_support::Make_Temp_Dir("hook_pki");
    opcua_set_pki_folder(pki.c_str());
    Hook_Log log;
    opcua_set_trust_hook(Logging_Hook, &log);
    const fs::path pin = fs::path(pki) / "trusted" / ("127.0.0.1_" + std::to_string(Server->Port()) + ".der");
    const fs::path rejected = fs::path(pki) / "rejected";

    Scan_Result r = Run_Scan(Make(0, 1, 3));
    EXPECT_EQ(r.N, -1);
    EXPECT_EQ(log.Calls, 1);
    EXPECT_EQ(log.Address, Server->Url());
    EXPECT_NE(log.Subject.find("CN="), std::string::npos) << log.Subject;
    EXPECT_EQ(log.Uri.rfind("urn:", 0), 0u) << log.Uri;
    EXPECT_FALSE(log.Hosts.empty());
    EXPECT_NE(log.Problems.find("not for 127.0.0.1"), std::string::npos) << log.Problems;
    EXPECT_EQ(log.Replaces, 0);
    EXPECT_NE(r.Error.find(log.Fingerprint), std::string::npos) << r.Error;
    ASSERT_TRUE(fs::is_directory(rejected));
    ASSERT_EQ(std::distance(fs::directory_iterator(rejected), fs::directory_iterator()), 1);
    std::ifstream in(fs::directory_iterator(rejected)->path(), std::ios::binary);
    const std::string der{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(opcua::Sha256_Fingerprint(opcua::Bytes(der.begin(), der.end())), log.Fingerprint);
    EXPECT_FALSE(fs::exists(pin));

    log.Answer = OPCUA_TRUST_ONCE;
    r = Run_Scan(Make(0, 2, 3));
    EXPECT_GT(r.N, 0) << r.Error;
    EXPECT_EQ(log.Calls, 2);
    EXPECT_FALSE(fs::exists(pin));

    log.Answer = OPCUA_TRUST_ALWAYS;
    r = Run_Scan(Make(0, 2, 3));
    EXPECT_GT(r.N, 0) << r.Error;
    EXPECT_EQ(log.Calls, 3);
    EXPECT_TRUE(fs::exists(pin));
    // The password is encrypted for the same certificate on a channel without security.
    r = Run_Scan(Make(1, 0, 0));
    EXPECT_GT(r.N, 0) << r.Error;
    EXPECT_EQ(log.Calls, 3) << "a pinned certificate asks no more";

    opcua_set_trust_hook(Trust_New, nullptr);
    opcua_set_pki_folder(Pki.c_str());
    fs::remove_all(pki);
}

// The two servers of the matrix really differ: node-opcua sends the 16 bytes Basic128Rsa15 asks
// for, and with --nonce-length 32 the longer nonce some other server stacks send.
TEST(Interop_Limits, ServerNonceLengthsOfTheMatrix)
{
    for (int length : {0, 32}) {
        Node_Server server(length ? std::vector<std::string>{"--nonce-length", std::to_string(length)}
                                  : std::vector<std::string>{});
        ASSERT_EQ(server.Failure(), "");
        std::string pki = test_support::Make_Temp_Dir("nonce_pki");
        opcua::Scan_Options o;
        o.Url = server.Url();
        o.Pki_Dir = pki;
        o.Security_Type = 2;
        o.Security_Policy = 1;
        o.Trust = [](const opcua::Certificate_Facts&) { return opcua::Trust_Answer::Once; };
        opcua::Scan_Statistics stats;
        std::vector<opcua::Variable> vars;
        EXPECT_NO_THROW(vars = opcua::Scan(o, &stats));
        EXPECT_EQ(Count_Test_Variables(vars), Expected_Variables().size());
        EXPECT_EQ(stats.Server_Nonce_Bytes, length ? 32u : 16u);
        fs::remove_all(pki);
    }
}
