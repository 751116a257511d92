/*
 * Browses an OPC UA server from the command line and prints each variable it finds as one JSON
 * object per line. Run_Scan_Command parses the options into strings and turns the auth, security
 * and policy texts into numeric codes. For certificate login it reads the certificate and key
 * files. It then fills an opcua_server_to_discover with pointers into those strings.
 * opcua_client_begin gives the variable count, or a negative value on failure, and each variable
 * is then fetched by index.
 */
#include "cli/scan_command.h"

#include "common/plain_text.h"
#include "opcua_search.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const Usage =
    "usage: swx9k41-cli scan URL [--auth anonymous|user|cert] [--user U --password P]\n"
    "                        [--cert FILE --key FILE] [--security None|Sign|SignAndEncrypt]\n"
    "                        [--policy TEXT] [--pki DIR]\n";

// Every usage problem prints its reason and then the usage text, and returns exit code 2.
int Usage_Error(const std::string& why)
{
    std::fprintf(stderr, "error: %s\n%s", why.c_str(), Usage);
    return 2;
}

// Accepts the display texts ("Basic 256 SHA 256") and the policy names
// ("Basic256Sha256"), in any case and with or without blanks.
int Policy_Code(std::string text)
{
    // Blanks, underscores and hyphens are dropped and the rest is lowercased, so "Basic 256 SHA
    // 256" and "basic256_sha256" both become "basic256sha256". The result is its index in names,
    // here 3, or -1 when nothing matches.
    std::string key;
    for (char c : text)
        if (c != ' ' && c != '_' && c != '-') key += char(std::tolower(static_cast<unsigned char>(c)));
    const char* names[] = {"none", "basic128rsa15", "basic256", "basic256sha256", "aes128sha256rsaoaep",
                           "aes256sha256rsapss"};
    for (int i = 0; i < 6; ++i)
        if (key == names[i]) return i;
    return -1;
}

// Same normalisation as Policy_Code: "Sign And Encrypt" gives 2, "none" gives 0, and anything else
// gives -1.
int Security_Code(std::string text)
{
    std::string key;
    for (char c : text)
        if (c != ' ' && c != '_' && c != '-') key += char(std::tolower(static_cast<unsigned char>(c)));
    if (key == "none") return 0;
    if (key == "sign") return 1;
    if (key == "signandencrypt") return 2;
    return -1;
}

bool Read_Text_File(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Renders the identifier by identifierType: 0 as its decimal number, 3 and 5 as their C strings
// with null read as empty, 4 through Guid_Text, and any other type as an empty id.
std::string Identifier_Text(const opcua_structure& v)
{
    switch (v.identifierType) {
    case 0: return std::to_string(v.numeric);
    case 3: return v.stringname ? v.stringname : "";
    case 5: return v.byteString ? v.byteString : "";
    case 4: return swx::Guid_Text(v.guide1, v.guide2, v.guide3, v.guide4);
    default: return "";
    }
}

} // namespace

int Run_Scan_Command(int argc, char** argv)
{
    std::string url, auth = "anonymous", user, password, cert_file, key_file, security = "None", policy, pki;
    bool have_url = false;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and steps past it. It returns false when
        // the option is the last argument, so the loop reports that the option needs a value.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        // An unrecognised "--" word or a second plain word ends the parse with a usage error; the
        // first plain word becomes the URL.
        bool ok = true;
        if (a == "--auth") ok = value(auth);
        else if (a == "--user") ok = value(user);
        else if (a == "--password") ok = value(password);
        else if (a == "--cert") ok = value(cert_file);
        else if (a == "--key") ok = value(key_file);
        else if (a == "--security") ok = value(security);
        else if (a == "--policy") ok = value(policy);
        else if (a == "--pki") ok = value(pki);
        else if (a.rfind("--", 0) == 0) return Usage_Error("unknown option " + a);
        else if (!have_url) {
            url = a;
            have_url = true;
        } else
            return Usage_Error("unexpected argument " + a);
        if (!ok) return Usage_Error("option " + a + " needs a value");
    }
    if (!have_url || url.empty()) return Usage_Error("no server address");

    int auth_code = auth == "anonymous" ? 0 : auth == "user" ? 1 : auth == "cert" ? 2 : -1;
    if (auth_code < 0) return Usage_Error("--auth must be anonymous, user or cert");
    int security_code = Security_Code(security);
    if (security_code < 0) return Usage_Error("--security must be None, Sign or SignAndEncrypt");
    // Without --policy, the policy follows the security mode: None takes index 0 ("none"), while
    // Sign and SignAndEncrypt take index 3 ("basic256sha256"). A given --policy is used as it
    // stands, even with security None.
    int policy_code = policy.empty() ? (security_code == 0 ? 0 : 3) : Policy_Code(policy);
    if (policy_code < 0) return Usage_Error("unknown security policy " + policy);
    if (auth_code == 1 && user.empty()) return Usage_Error("--auth user needs --user");

    std::string cert_pem, key_pem;
    if (auth_code == 2) {
        if (cert_file.empty() || key_file.empty()) return Usage_Error("--auth cert needs --cert and --key");
        if (!Read_Text_File(cert_file, cert_pem)) {
            std::fprintf(stderr, "error: cannot read certificate file %s\n", cert_file.c_str());
            return 1;
        }
        if (!Read_Text_File(key_file, key_pem)) {
            std::fprintf(stderr, "error: cannot read key file %s\n", key_file.c_str());
            return 1;
        }
    }
    if (!pki.empty()) opcua_set_pki_folder(pki.c_str());

    // server holds raw pointers into url, user, password, cert_pem and key_pem, and these strings
    // live until this function returns.
    opcua_server_to_discover server{};
    server.server_address = url.c_str();
    server.user_pass_auth_flag = auth_code;
    server.username = user.c_str();
    server.password = password.c_str();
    server.cert = cert_pem.c_str();
    server.priv_key = key_pem.c_str();
    server.security_type = security_code;
    server.security_policy = policy_code;

    int32_t n = opcua_client_begin(server);
    if (n < 0) {
        std::fprintf(stderr, "error: %s\n", opcua_last_error());
        return 1;
    }
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        opcua_structure v{};
        opcua_return_variable(&v, i);
        out += "{\"ns\":" + std::to_string(v.nameSpaceIndex) + ",\"idType\":" + std::to_string(v.identifierType) +
               ",\"id\":" + swx::Json_String(Identifier_Text(v)) +
               ",\"name\":" + swx::Json_String(v.displayName ? v.displayName : "") +
               ",\"dataType\":" + std::to_string(v.dataType) + ",\"access\":" + std::to_string(v.accessLevel) + "}\n";
        // Output is written in chunks once the buffer passes 65536 bytes, so a large listing is
        // not held whole in memory. The remainder is written after the loop.
        if (out.size() > 65536) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return 0;
}
