// The PKI folder: what the certificate checks find, and the client's private key that nobody
// but its owner may ever read.
#include "crypto.h"
#include "node_server.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace opcua;

namespace {

// Deleter that lets unique_ptr free keys made by EVP_RSA_gen.
struct Key_Free { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
using Key = std::unique_ptr<EVP_PKEY, Key_Free>;

// A self-signed certificate valid from `from` to `to` days around now, with the given
// subjectAltName, signed with md.
Bytes Make_Cert(EVP_PKEY* key, long from, long to, const std::string& san, const EVP_MD* md)
{
    // from and to are day offsets turned into seconds, so -1 and 30 make a certificate valid from
    // a day ago until 30 days ahead.
    X509* cert = X509_new();
    // The version field is zero-based, so 2 means X.509 v3, which extensions such as
    // subjectAltName require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    X509_gmtime_adj(X509_getm_notBefore(cert), from * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), to * 86400);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Test Server"), -1, -1, 0);
    // Issuer equals subject and the certificate is signed with its own key, making it self-signed.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // san uses OpenSSL config syntax, such as "URI:...,DNS:...,IP:...".
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, san.c_str());
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    X509_sign(cert, key, md);
    // The first call only measures the DER length; the second writes into der and advances p.
    int len = i2d_X509(cert, nullptr);
    Bytes der(size_t(len > 0 ? len : 0));
    unsigned char* p = der.data();
    i2d_X509(cert, &p);
    X509_free(cert);
    return der;
}

TEST(Certificate_Checks, EachProblemIsFoundAndNamed)
{
    // Static, so the slow RSA key generation runs once per process.
    static const Key k2048(EVP_RSA_gen(2048));
    static const Key k1024(EVP_RSA_gen(1024));
    const std::string good_san = "URI:urn:test:server,DNS:plc.example,IP:127.0.0.1";
    struct Case {
        const char* Name;
        EVP_PKEY* Key_;
        long From, To;
        std::string San;
        const EVP_MD* Md;
        std::string Host;
        int Policy;
        std::string Problem;   // "" none; else a text the one problem holds
    } cases[] = {
        {"good, by address", k2048.get(), -1, 30, good_san, EVP_sha256(), "127.0.0.1", 3, ""},
        {"good, by name in any case", k2048.get(), -1, 30, good_san, EVP_sha256(), "PLC.example", 3, ""},
        {"expired", k2048.get(), -30, -1, good_san, EVP_sha256(), "127.0.0.1", 3, "expired on "},
        {"not valid yet", k2048.get(), 1, 30, good_san, EVP_sha256(), "127.0.0.1", 3, "not valid before "},
        {"other host", k2048.get(), -1, 30, good_san, EVP_sha256(), "10.0.0.9", 3,
         "issued for plc.example, 127.0.0.1, not for 10.0.0.9"},
        {"no host at all", k2048.get(), -1, 30, "URI:urn:test:server", EVP_sha256(), "plc", 3,
         "issued for no host name, not for plc"},
        {"other application", k2048.get(), -1, 30, "URI:urn:other,IP:127.0.0.1", EVP_sha256(), "127.0.0.1", 3,
         "application URI urn:other, the server announces urn:test:server"},
        {"small key", k1024.get(), -1, 30, good_san, EVP_sha256(), "127.0.0.1", 3,
         "key of 1024 bits, Basic256Sha256 needs 2048 to 4096"},
        {"small key, older policy", k1024.get(), -1, 30, good_san, EVP_sha256(), "127.0.0.1", 1, ""},
        {"SHA-1 signature", k2048.get(), -1, 30, good_san, EVP_sha1(), "127.0.0.1", 5,
         "signed with SHA1, Aes256_Sha256_RsaPss needs SHA-256"},
        {"SHA-1 signature, older policy", k2048.get(), -1, 30, good_san, EVP_sha1(), "127.0.0.1", 2, ""},
    };
    // Each case expects either no problem or exactly one problem containing the given text. A
    // 1024-bit key or a SHA-1 signature is expected to be reported under one policy code and
    // accepted under an older one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes der = Make_Cert(c.Key_, c.From, c.To, c.San, c.Md);
        const Certificate_Facts f =
            Examine_Certificate(der, c.Host, "urn:test:server", Policy_By_Code(c.Policy), std::time(nullptr));
        if (c.Problem.empty()) {
            EXPECT_TRUE(f.Problems.empty()) << f.Problems.front();
        } else {
            ASSERT_EQ(f.Problems.size(), 1u);
            EXPECT_NE(f.Problems[0].find(c.Problem), std::string::npos) << f.Problems[0];
        }
        EXPECT_EQ(f.Subject, "CN=Test Server");
        EXPECT_EQ(f.Sha256, Sha256_Fingerprint(der));
        // 32 fingerprint bytes written as hex pairs with one separator between them give 32 * 3 -
        // 1 = 95 characters.
        EXPECT_EQ(f.Sha256.size(), 32u * 3 - 1);
    }
    // The facts shown to the user.
    const Certificate_Facts f = Examine_Certificate(Make_Cert(k2048.get(), -1, 30, good_san, EVP_sha256()), "x",
                                                    "", Policy_By_Code(0), std::time(nullptr));
    EXPECT_EQ(f.Application_Uri, "urn:test:server");
    EXPECT_EQ(f.Host_Names, (std::vector<std::string>{"plc.example", "127.0.0.1"}));
    EXPECT_EQ(f.Issuer, "CN=Test Server");
    // Only the length is checked, 23 characters, because the actual date depends on today.
    EXPECT_EQ(f.Valid_To.size(), std::strlen("2026-01-01 00:00:00 UTC"));
}

// Returns the permission bits, or 07777 when stat fails; no expected mode equals 07777, so a
// missing file fails the check.
mode_t Mode_Of(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

// The key file is created owner-only, not opened to all and closed afterwards: no change of its
// permissions is ever seen, even with a umask that lets everyone read new files. The folders
// holding it are owner-only too, also one an earlier version left open.
TEST(Pki_Folder, PrivateKeyIsOwnerOnlyFromItsFirstByte)
{
    const std::string pki = test_support::Make_Temp_Dir("key_pki");
    const fs::path priv = fs::path(pki) / "own" / "private";
    fs::create_directories(priv);
    // Opening the top folder to 0755 checks that loading tightens a folder that already exists.
    fs::permissions(pki, fs::perms(0755));
    // Non-blocking, so the read loop below ends once the queued events are drained.
    const int watch = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, priv.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO), 0);

    // With umask 0, a file created without an explicit owner-only mode would be readable by
    // everyone; the old mask is restored right after.
    const mode_t old_mask = ::umask(0);
    const Own_Identity id = Load_Or_Create_Identity(pki);
    ::umask(old_mask);

    int created = 0, changed = 0;
    alignas(inotify_event) char buf[8192];
    // Events have variable length: each is a header followed by e->len bytes of name, which is how
    // p steps forward.
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // Only named events on the key file count; e->len is 0 when an event carries no name.
            if (e->len > 0 && std::strstr(e->name, "client_key")) {
                created += (e->mask & IN_CREATE) != 0;
                changed += (e->mask & IN_ATTRIB) != 0;
            }
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(created, 1);
    // A chmod after creation would show up here as IN_ATTRIB.
    EXPECT_EQ(changed, 0) << "the key file's permissions were changed after it was created";
    EXPECT_EQ(Mode_Of(priv / "client_key.pem"), 0600u);
    EXPECT_EQ(Mode_Of(pki), 0700u);
    EXPECT_EQ(Mode_Of(fs::path(pki) / "own"), 0700u);

    // Loading again keeps the pair.
    EXPECT_EQ(Load_Or_Create_Identity(pki).Cert_Der, id.Cert_Der);
    fs::remove_all(pki);
}

} // namespace
