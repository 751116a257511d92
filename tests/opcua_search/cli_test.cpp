// "swx9k41-cli scan": JSON lines on stdout, errors on stderr, exit codes.
#include "cli/scan_command.h"
#include "node_server.h"

#include "opcua_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int Code;
    std::string Out;
    std::string Err;
};

Outcome Run_Cli(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = Run_Scan_Command(int(argv.size()), argv.data());
    Outcome o{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return o;
}

class Scan_Command : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Server = std::make_unique<test_support::Node_Server>();
        Pki = test_support::Make_Temp_Dir("cli_pki");
    }
    static void TearDownTestSuite()
    {
        Server.reset();
        std::error_code ec;
        std::filesystem::remove_all(Pki, ec);
    }
    void SetUp() override { ASSERT_EQ(Server->Failure(), ""); }
    static std::unique_ptr<test_support::Node_Server> Server;
    static std::string Pki;
};

std::unique_ptr<test_support::Node_Server> Scan_Command::Server;
std::string Scan_Command::Pki;

TEST_F(Scan_Command, PrintsOneJsonObjectPerVariable)
{
    Outcome o = Run_Cli({Server->Url(), "--security", "SignAndEncrypt", "--policy", "Basic 256 SHA 256", "--pki", Pki,
                     "--auth", "user", "--user", "operator", "--password", "secret"});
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
    for (const char* line : lines) EXPECT_NE(o.Out.find(std::string(line) + "\n"), std::string::npos) << line;
    // Every line is one object.
    size_t lines_out = 0;
    for (size_t p = 0; (p = o.Out.find('\n', p)) != std::string::npos; ++p) ++lines_out;
    EXPECT_GT(lines_out, 91u);
    EXPECT_EQ(o.Out.front(), '{');
}

TEST_F(Scan_Command, ReportsFailuresAndUsageErrors)
{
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
        {{"URL", "--auth", "user", "--user", "operator", "--password", "wrong"}, 1, "error: access denied"},
    };
    for (Case& c : cases) {
        for (std::string& a : c.Args)
            if (a == "URL") a = Server->Url();
        c.Args.insert(c.Args.begin(), {"--pki", Pki});
        Outcome o = Run_Cli(c.Args);
        EXPECT_EQ(o.Code, c.Code) << c.Err;
        EXPECT_EQ(o.Err.rfind(c.Err, 0), 0u) << o.Err;
        EXPECT_EQ(o.Out, "");
    }
}

} // namespace
