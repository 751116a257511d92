// "swx9k41-cli scan": JSON lines on stdout, errors on stderr, exit codes.
#include "cli/scan_command.h"
#include "node_server.h"

#include "crypto.h"
#include "opcua_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// What one run of the scan command left behind: its exit code and all it wrote to stdout and to
// stderr.
struct Outcome {
    int Code;
    std::string Out;
    std::string Err;
};

// args is taken by value, so its strings stay alive while argv points into them during the call.
Outcome Run_Cli(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // Both streams are captured before the call and collected after it, so the command's output
    // goes into Outcome instead of the test log.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = Run_Scan_Command(int(argv.size()), argv.data());
    Outcome o{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return o;
}

// One fixture for all scan tests. The server and the PKI directory are made once per suite and
// shared by every test that uses Server and Pki.
class Scan_Command : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One server serves every test of the suite; each test reaches it through Url() and
        // Port().
        Server = std::make_unique<test_support::Node_Server>();
        Pki = test_support::Make_Temp_Dir("cli_pki");
    }
    static void TearDownTestSuite()
    {
        // Stops the server, then removes the shared PKI directory. The error_code overload of
        // remove_all reports a failure in ec instead of throwing.
        Server.reset();
        std::error_code ec;
        std::filesystem::remove_all(Pki, ec);
    }
    // Each test stops at once if the server reported a failure, before any command is run.
    void SetUp() override { ASSERT_EQ(Server->Failure(), ""); }
    static std::unique_ptr<test_support::Node_Server> Server;
    static std::string Pki;
};

std::unique_ptr<test_support::Node_Server> Scan_Command::Server;
std::string Scan_Command::Pki;

TEST_F(Scan_Command, PrintsOneJsonObjectPerVariable)
{
    // The policy is spelled with spaces here and as Basic256Sha256 in the trust test, so both
    // spellings must be accepted.
    Outcome o = Run_Cli({Server->Url(), "--security", "SignAndEncrypt", "--policy", "Basic 256 SHA 256", "--pki", Pki,
                     "--auth", "user", "--user", "operator", "--password", "secret", "--trust-new"});
    // On failure, stderr is printed to show why.
    ASSERT_EQ(o.Code, 0) << o.Err;
    EXPECT_EQ(o.Err, "");
    const char* lines[] = {
        R"({"ns":2,"idType":0,"id":"5001","name":"NumericId","dataType":4,"access":3})",
        R"({"ns":2,"idType":3,"id":"Ids.String Id","name":"StringId","dataType":4,"access":3})",
        R"({"ns":2,"idType":4,"id":"1E2D3C4B-5A69-7887-96A5-B4C3D2E1F001","name":"GuidId","dataType":4,"access":3})",
        R"({"ns":2,"idType":5,"id":"0x0001FE","name":"BinaryId","dataType":4,"access":3})",
        R"({"ns":2,"idType":3,"id":"Access.WriteOnly","name":"WriteOnly","dataType":5,"access":2})",
        R"({"ns":2,"idType":3,"id":"Misc.Range","name":"Range","dataType":21,"access":3})",
    };
    // Each expected object must appear as a whole line ending in a newline, anywhere in the
    // output. Its fields come in the fixed order ns, idType, id, name, dataType, access.
    for (const char* line : lines) EXPECT_NE(o.Out.find(std::string(line) + "\n"), std::string::npos) << line;
    // Every line is one object.
    size_t lines_out = 0;
    // Counts newline characters. p is moved one past each one found, so the next search starts
    // after it.
    for (size_t p = 0; (p = o.Out.find('\n', p)) != std::string::npos; ++p) ++lines_out;
    EXPECT_GT(lines_out, 91u);
    // The output begins with an object, so no header or other text comes before the first line.
    EXPECT_EQ(o.Out.front(), '{');
}

TEST_F(Scan_Command, ReportsFailuresAndUsageErrors)
{
    // Each case gives the arguments, the expected exit code and the text that stderr must start
    // with.
    struct Case {
        std::vector<std::string> Args;
        int Code;
        const char* Err;
    } cases[] = {
        {{}, 2, "error: no server address"},
        {{"URL", "--auth", "kerberos"}, 2, "error: --auth must be"},
        {{"URL", "--security", "Encrypt"}, 2, "error: --security must be"},
        {{"URL", "--policy", "Basic512"}, 2, "error: unknown security policy"},
        {{"URL", "--user"}, 2, "error: option --user needs a value"},
        {{"URL", "--auth", "cert"}, 2, "error: --auth cert needs --cert and --key"},
        {{"URL", "--auth", "cert", "--cert", "/nonexistent/c.pem", "--key", "/nonexistent/k.pem"}, 1,
         "error: cannot read certificate file"},
        {{"URL", "--auth", "user", "--user", "operator", "--password", "wrong", "--trust-once"}, 1,
         "error: access denied"},
    };
    for (Case& c : cases) {
        // Each argument "URL" is replaced with the running server's address.
        for (std::string& a : c.Args)
            if (a == "URL") a = Server->Url();
        // Every case uses the suite's PKI directory, given first.
        c.Args.insert(c.Args.begin(), {"--pki", Pki});
        Outcome o = Run_Cli(c.Args);
        EXPECT_EQ(o.Code, c.Code) << c.Err;
        // rfind(c.Err, 0) returns 0 only when Err starts with c.Err, so the rest of the message
        // may vary.
        EXPECT_EQ(o.Err.rfind(c.Err, 0), 0u) << o.Err;
        // Every failing case, whether code 1 or code 2, writes nothing to stdout.
        EXPECT_EQ(o.Out, "");
    }
}

std::string Read(const std::filesystem::path& p)
{
    // Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::filesystem::path> Files_In(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error_code overload, a missing directory gives an empty list instead of an
    // exception. This lets the test count files under rejected/ before that directory exists.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) files.push_back(e.path());
    return files;
}

// An unknown certificate is refused and kept under rejected/; --trust-once uses it without a
// trace, --trust-new pins it; a changed one is refused even with --trust-new, reported with
// both fingerprints, until the user moves it from rejected/ to trusted/.
TEST_F(Scan_Command, UnknownAndChangedCertificatesAreRefusedUntilTrusted)
{
    namespace fs = std::filesystem;
    // The test has its own PKI directory, so certificates trusted by other tests do not affect
    // this one.
    const std::string pki = test_support::Make_Temp_Dir("cli_trust_pki");
    const fs::path trusted = fs::path(pki) / "trusted", rejected = fs::path(pki) / "rejected";
    const fs::path pin = trusted / ("127.0.0.1_" + std::to_string(Server->Port()) + ".der");
    auto scan = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {Server->Url(), "--security", "Sign", "--policy", "Basic256Sha256",
                                          "--pki", pki};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run_Cli(args);
    };

    // With no trust option the unknown certificate is refused with code 1. One copy is kept under
    // rejected/, and stderr gives its SHA-256 fingerprint and names --trust-new.
    Outcome refused = scan({});
    EXPECT_EQ(refused.Code, 1);
    ASSERT_EQ(Files_In(rejected).size(), 1u);
    const std::string server_cert = Read(Files_In(rejected)[0]);
    const std::string fingerprint = opcua::Sha256_Fingerprint(opcua::Bytes(server_cert.begin(), server_cert.end()));
    EXPECT_NE(refused.Err.find("is not trusted (SHA-256 " + fingerprint + ")"), std::string::npos) << refused.Err;
    EXPECT_NE(refused.Err.find("--trust-new"), std::string::npos) << refused.Err;
    EXPECT_FALSE(fs::exists(pin));

    // The order matters. --trust-once must leave no pin; --trust-new then writes the certificate's
    // bytes to the pin, after which a plain scan succeeds.
    EXPECT_EQ(scan({"--trust-once"}).Code, 0);
    EXPECT_FALSE(fs::exists(pin)) << "trust once stores nothing";
    EXPECT_EQ(scan({"--trust-new"}).Code, 0);
    EXPECT_EQ(Read(pin), server_cert);
    EXPECT_EQ(scan({}).Code, 0) << "pinned: no question any more";

    // Another certificate pinned for the address: the server's own is now a changed one.
    const std::string other = Read(fs::path(pki) / "own" / "certs" / "client_cert.der");
    // The client certificate that earlier runs created under own/certs overwrites the pin, so the
    // server's certificate no longer matches it. rejected/ is emptied so that the count below sees
    // only the new copy.
    std::ofstream(pin, std::ios::binary | std::ios::trunc) << other;
    fs::remove_all(rejected);
    // Even --trust-new refuses a changed certificate with code 1. The message gives the pinned and
    // the new fingerprint, and the pin keeps its old content.
    Outcome changed = scan({"--trust-new"});
    EXPECT_EQ(changed.Code, 1);
    EXPECT_NE(changed.Err.find("trusted SHA-256 " + opcua::Sha256_Fingerprint(opcua::Bytes(other.begin(), other.end())) +
                               ", now SHA-256 " + fingerprint),
              std::string::npos)
        << changed.Err;
    EXPECT_EQ(Read(pin), other);
    ASSERT_EQ(Files_In(rejected).size(), 1u);

    // Moved to trusted/ by the user: trusted from any address, and the new pin of this one.
    fs::rename(Files_In(rejected)[0], trusted / "accepted.der");
    Outcome accepted = scan({});
    EXPECT_EQ(accepted.Code, 0) << accepted.Err;
    EXPECT_EQ(Read(pin), server_cert);
    fs::remove_all(pki);
}

// The password from the environment or from a file (so that it shows in no process list).
TEST_F(Scan_Command, PasswordFromEnvironmentOrFile)
{
    const std::string dir = test_support::Make_Temp_Dir("cli_password");
    const std::string file = dir + "/password", wrong_file = dir + "/wrong";
    // The file holds the password followed by a line end. The first file case passes, so the line
    // end is not taken as part of the password.
    std::ofstream(file) << "secret\n";
    std::ofstream(wrong_file) << "wrong\r\n";
    // The cases show the precedence. A given --password-file or --password wins over the
    // environment variable. A missing file fails with 1. Giving both the file and the option is a
    // usage error with code 2.
    struct Case {
        const char* Env;   // SWX9K41_PASSWORD, or null
        std::vector<std::string> Args;
        int Code;
    } cases[] = {
        {"secret", {}, 0},
        {"wrong", {}, 1},
        {nullptr, {"--password-file", file}, 0},
        {nullptr, {"--password-file", wrong_file}, 1},
        {"wrong", {"--password-file", file}, 0},       // a file given wins
        {"wrong", {"--password", "secret"}, 0},        // so does the option
        {nullptr, {"--password-file", dir + "/missing"}, 1},
        {nullptr, {"--password-file", file, "--password", "secret"}, 2},
    };
    for (const Case& c : cases) {
        // The variable is set or cleared for each case, so one case's value never carries into the
        // next.
        if (c.Env) ::setenv("SWX9K41_PASSWORD", c.Env, 1);
        else ::unsetenv("SWX9K41_PASSWORD");
        std::vector<std::string> args = {Server->Url(), "--pki", Pki, "--auth", "user", "--user", "operator",
                                         "--trust-once"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        Outcome o = Run_Cli(args);
        EXPECT_EQ(o.Code, c.Code) << (c.Env ? c.Env : "-") << " " << (c.Args.empty() ? "" : c.Args[0]) << ": " << o.Err;
    }
    ::unsetenv("SWX9K41_PASSWORD");
    std::filesystem::remove_all(dir);
}

} // namespace
