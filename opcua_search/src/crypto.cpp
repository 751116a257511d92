/*
 * Supplies the client's cryptography on top of OpenSSL: a table of security policies looked up by
 * code or URI, RSA signing, verification and block-wise encryption, HMAC, the P_hash key
 * derivation and unpadded AES-CBC. It also loads or creates the client's own RSA key and
 * self-signed certificate under a PKI folder, writing every file through a temporary name and
 * keeping the key's folders owner-only. Server certificates are turned into readable facts plus a
 * list of problems measured against the host, the announced application URI and the policy. A
 * per-host Trust_Store pins, checks and rejects them as DER files under the same folder. Failing
 * OpenSSL calls become Error exceptions that carry the queued error text.
 */
#include "crypto.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <openssl/bn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#if !defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace opcua {

namespace {

// Policy_By_Code returns Policies[code] directly, so each entry's first field must equal its
// position, 0 through 5. The fields are positional, so their order must follow the Security_Policy
// declaration.
const Security_Policy Policies[] = {
    {0, "None", "http://opcfoundation.org/UA/SecurityPolicy#None", false, false, Asym_Padding::None, false, 0, 0, 0,
     nullptr, nullptr},
    {1, "Basic128Rsa15", "http://opcfoundation.org/UA/SecurityPolicy#Basic128Rsa15", false, false, Asym_Padding::Pkcs1,
     false, 16, 16, 16, "http://www.w3.org/2001/04/xmlenc#rsa-1_5", "http://www.w3.org/2000/09/xmldsig#rsa-sha1"},
    {2, "Basic256", "http://opcfoundation.org/UA/SecurityPolicy#Basic256", false, false, Asym_Padding::Oaep_Sha1, false,
     24, 32, 32, "http://www.w3.org/2001/04/xmlenc#rsa-oaep", "http://www.w3.org/2000/09/xmldsig#rsa-sha1"},
    {3, "Basic256Sha256", "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256", true, false,
     Asym_Padding::Oaep_Sha1, true, 32, 32, 32, "http://www.w3.org/2001/04/xmlenc#rsa-oaep",
     "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"},
    {4, "Aes128_Sha256_RsaOaep", "http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep", true, false,
     Asym_Padding::Oaep_Sha1, true, 32, 16, 32, "http://www.w3.org/2001/04/xmlenc#rsa-oaep",
     "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"},
    {5, "Aes256_Sha256_RsaPss", "http://opcfoundation.org/UA/SecurityPolicy#Aes256_Sha256_RsaPss", true, true,
     Asym_Padding::Oaep_Sha256, true, 32, 32, 32, "http://opcfoundation.org/UA/security/rsa-oaep-sha2-256",
     "http://opcfoundation.org/UA/security/rsa-pss-sha2-256"},
};

// Takes only the oldest queued OpenSSL error and then empties the queue, so a later message does
// not pick up stale entries. With an empty queue the plain text comes back unchanged.
std::string Ssl_Error(const std::string& what)
{
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0) return what;
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return what + " (" + buf + ")";
}

// Deleters for unique_ptr, so that contexts, certificates and BIOs are released on every throw
// path below.
struct Md_Ctx_Free { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
struct Pkey_Ctx_Free { void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); } };
struct Cipher_Ctx_Free { void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); } };
struct X509_Free { void operator()(X509* x) const { X509_free(x); } };
struct Bio_Free { void operator()(BIO* b) const { BIO_free(b); } };
using X509_Ptr = std::unique_ptr<X509, X509_Free>;
using Bio_Ptr = std::unique_ptr<BIO, Bio_Free>;

// Both OAEP variants use the same hash for OAEP and for MGF1. Policy None has no asymmetric
// encryption, so it throws rather than leaving the context with a default padding.
void Set_Asym_Padding(EVP_PKEY_CTX* ctx, Asym_Padding pad)
{
    bool ok = true;
    switch (pad) {
    case Asym_Padding::Pkcs1: ok = EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0; break;
    case Asym_Padding::Oaep_Sha1:
        ok = EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
             EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1()) > 0 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha1()) > 0;
        break;
    case Asym_Padding::Oaep_Sha256:
        ok = EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
             EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha256()) > 0 &&
             EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) > 0;
        break;
    case Asym_Padding::None: throw Error("no asymmetric encryption under security policy None");
    }
    // The && chains stop at the first failing call, so any failed setting lands here with the
    // OpenSSL reason attached.
    if (!ok) throw Error(Ssl_Error("cannot set RSA padding"));
}

// Creates the folders of path that are missing; those below pki_dir (and pki_dir itself) only
// for their owner, as they hold the client's private key.
void Make_Private_Dirs(const fs::path& pki_dir, const fs::path& dir)
{
    std::error_code ec;
    // The parent of pki_dir is made with default permissions. An empty parent, as for a
    // one-component relative pki_dir, maps to ".".
    fs::create_directories(pki_dir.parent_path().empty() ? fs::path(".") : pki_dir.parent_path(), ec);
    fs::path at = pki_dir;
    fs::path rel = dir.lexically_relative(pki_dir);
    std::vector<fs::path> chain{pki_dir};
    // Example: pki_dir "pki" and dir "pki/own/private" give the chain pki, pki/own,
    // pki/own/private, made in that order. When dir equals pki_dir, rel is "." and only pki_dir is
    // in the chain.
    if (!rel.empty() && rel != ".")
        for (const fs::path& part : rel) chain.push_back(at /= part);
    for (const fs::path& d : chain) {
#if !defined(_WIN32)
        // The mode 0700 is still reduced by the umask. An existing folder is not an error; it only
        // has its mode reset, and any other failure throws.
        if (::mkdir(d.c_str(), 0700) != 0) {
            if (errno != EEXIST) throw Error("cannot create the folder " + d.string() + ": " + std::strerror(errno));
            // A folder made by an earlier version may be open to others.
            ::chmod(d.c_str(), 0700);
        }
#else
        // On Windows no permissions are set and failures are ignored here; a missing folder
        // surfaces later when the file is opened.
        fs::create_directory(d, ec);
#endif
    }
}

// Writes a file through a temporary name so that a reader never sees half of it. A secret
// file is created readable by its owner only, before its first byte is written.
void Write_File_Atomic(const fs::path& pki_dir, const fs::path& path, const std::string& data, bool secret)
{
    Make_Private_Dirs(pki_dir, path.parent_path());
    fs::path tmp = path;
    tmp += ".tmp";
#if !defined(_WIN32)
    ::unlink(tmp.c_str());
    // O_EXCL guarantees a freshly created file, so the 0600 mode of a secret file applies from
    // creation and no earlier, wider mode is inherited.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, secret ? 0600 : 0644);
    if (fd < 0) throw Error("cannot write " + tmp.string() + ": " + std::strerror(errno));
    size_t done = 0;
    // Handles short writes. EINTR retries, while any other error or a zero-byte write leaves the
    // loop, and the size check below catches that.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // fsync comes before the rename so the final name never points at unwritten data. close runs
    // even when writing failed, so the descriptor is never leaked.
    bool ok = done == data.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        throw Error("cannot write " + tmp.string());
    }
#else
    (void)secret;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), std::streamsize(data.size()));
        if (!out.flush()) throw Error("cannot write " + tmp.string());
    }
#endif
    std::error_code ec;
    // rename swaps in the finished file under path in one step, replacing any earlier one.
    fs::rename(tmp, path, ec);
    if (ec) throw Error("cannot write " + path.string() + ": " + ec.message());
}

// Returns false only when the file cannot be opened; an empty file gives true with empty data.
bool Read_File(const fs::path& path, std::string& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    data = s.str();
    return true;
}

std::string Host_Name()
{
    char buf[256] = {};
#if !defined(_WIN32)
    // The buffer is zeroed and at most 255 bytes are requested, so it stays terminated. A failure
    // or empty name gives "localhost", which is always the result on Windows.
    if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == 0) return "localhost";
#else
    return "localhost";
#endif
    return buf;
}

void Add_Ext(X509* cert, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject because it is self-signed; this lets
    // keyid:always find the subject key identifier in the same certificate.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw Error(Ssl_Error("cannot build certificate extension"));
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Returns the first URI entry of the subject alternative names, or an empty string when there is
// no such extension or no URI in it.
std::string Uri_Of_Cert(X509* cert)
{
    std::string uri;
    GENERAL_NAMES* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!names) return uri;
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        GENERAL_NAME* n = sk_GENERAL_NAME_value(names, i);
        if (n->type == GEN_URI) {
            const ASN1_IA5STRING* s = n->d.uniformResourceIdentifier;
            uri.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), size_t(ASN1_STRING_length(s)));
            break;
        }
    }
    GENERAL_NAMES_free(names);
    return uri;
}

} // namespace

void Pkey_Free::operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }

// Codes outside 0 to 5 throw; codes inside index the table directly.
const Security_Policy& Policy_By_Code(int code)
{
    if (code < 0 || code > 5) throw Error("unknown security policy code " + std::to_string(code));
    return Policies[code];
}

// Exact, case-sensitive comparison. Unknown URIs give nullptr, which callers must check.
const Security_Policy* Policy_By_Uri(const std::string& uri)
{
    for (const Security_Policy& p : Policies)
        if (uri == p.Uri) return &p;
    return nullptr;
}

Bytes Random_Bytes(size_t n)
{
    Bytes b(n);
    // A zero length returns an empty vector without calling RAND_bytes.
    if (n && RAND_bytes(b.data(), int(n)) != 1) throw Error(Ssl_Error("no random bytes"));
    return b;
}

Bytes Sha1(const Bytes& data)
{
    Bytes out(20);
    unsigned int len = 0;
    if (!EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha1(), nullptr)) throw Error(Ssl_Error("SHA-1"));
    return out;
}

// X509_get_pubkey hands back a key reference owned by the returned Pkey, so it outlives the
// certificate freed at scope end. Only RSA keys of 1024 to 8192 bits are accepted.
Pkey Public_Key_Of_Der_Cert(const Bytes& der)
{
    const unsigned char* p = der.data();
    X509_Ptr cert(d2i_X509(nullptr, &p, long(der.size())));
    if (!cert) throw Error(Ssl_Error("the server certificate cannot be read"));
    Pkey key(X509_get_pubkey(cert.get()));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        throw Error("the server certificate holds no RSA key");
    int bits = EVP_PKEY_get_bits(key.get());
    if (bits < 1024 || bits > 8192) throw Error("the server certificate's key size is not supported");
    return key;
}

// d2i_X509 advances p past the first certificate, so the bytes from the start to p are that
// certificate alone. Example: a 900-byte leaf followed by a 1100-byte issuer returns the first 900
// bytes.
Bytes Leaf_Certificate(const Bytes& chain)
{
    const unsigned char* p = chain.data();
    X509_Ptr cert(d2i_X509(nullptr, &p, long(chain.size())));
    if (!cert) throw Error(Ssl_Error("the server certificate cannot be read"));
    return Bytes(chain.data(), p);
}

// Only the first certificate in the PEM text is used. i2d_X509 runs twice: first with a null
// pointer to learn the length, then to fill the buffer.
Bytes Der_Of_Pem_Cert(const std::string& pem)
{
    Bio_Ptr bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    X509_Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) throw Error(Ssl_Error("the user certificate is not a PEM certificate"));
    int len = i2d_X509(cert.get(), nullptr);
    if (len <= 0) throw Error(Ssl_Error("the user certificate cannot be encoded"));
    Bytes der(static_cast<size_t>(len));
    unsigned char* p = der.data();
    i2d_X509(cert.get(), &p);
    return der;
}

Pkey Private_Key_Of_Pem(const std::string& pem)
{
    Bio_Ptr bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    // An empty pass phrase: an encrypted key fails instead of prompting on the terminal.
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>("")));
    if (!key) throw Error(Ssl_Error("the private key is not an unencrypted PEM key"));
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) throw Error("the private key is not an RSA key");
    return key;
}

// The RSA modulus size in bytes, which is also the size of each encrypted block and signature: a
// 2048-bit key gives 256.
int Key_Bytes(EVP_PKEY* key) { return EVP_PKEY_get_size(key); }

Bytes Asym_Sign(const Security_Policy& p, EVP_PKEY* priv, const uint8_t* data, size_t n)
{
    std::unique_ptr<EVP_MD_CTX, Md_Ctx_Free> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    // Policies flagged for SHA-256 sign with SHA-256, the others with SHA-1. Without PSS the RSA
    // default of PKCS#1 v1.5 applies.
    const EVP_MD* md = p.Asym_Sign_Sha256 ? EVP_sha256() : EVP_sha1();
    if (EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, priv) != 1) throw Error(Ssl_Error("cannot sign"));
    if (p.Asym_Sign_Pss) {
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING);
        // The PSS salt is as long as the digest, 32 bytes for SHA-256.
        EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST);
    }
    size_t len = 0;
    // The first call only reports the signature size; the second writes it, and the resize keeps
    // the length actually produced.
    if (EVP_DigestSign(ctx.get(), nullptr, &len, data, n) != 1) throw Error(Ssl_Error("cannot sign"));
    Bytes sig(len);
    if (EVP_DigestSign(ctx.get(), sig.data(), &len, data, n) != 1) throw Error(Ssl_Error("cannot sign"));
    sig.resize(len);
    return sig;
}

bool Asym_Verify(const Security_Policy& p, EVP_PKEY* pub, const uint8_t* data, size_t n, const uint8_t* sig,
                 size_t sig_len)
{
    std::unique_ptr<EVP_MD_CTX, Md_Ctx_Free> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    const EVP_MD* md = p.Asym_Sign_Sha256 ? EVP_sha256() : EVP_sha1();
    // Verification reports failure as false instead of throwing.
    if (EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, pub) != 1) return false;
    if (p.Asym_Sign_Pss) {
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING);
        // The salt length is detected from the signature, so any salt length the server used is
        // accepted.
        EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_AUTO);
    }
    bool ok = EVP_DigestVerify(ctx.get(), sig, sig_len, data, n) == 1;
    // A failed verification queues OpenSSL errors; clearing them keeps them out of the next
    // Ssl_Error message.
    ERR_clear_error();
    return ok;
}

// Largest plaintext per RSA block. PKCS#1 v1.5 costs 11 bytes, and OAEP costs twice the hash size
// plus 2: 42 for SHA-1, 66 for SHA-256. With a 2048-bit key and Oaep_Sha1 a block carries 256 - 42
// = 214 bytes.
int Asym_Plain_Block(Asym_Padding pad, EVP_PKEY* key)
{
    int k = Key_Bytes(key);
    switch (pad) {
    case Asym_Padding::Pkcs1: return k - 11;
    case Asym_Padding::Oaep_Sha1: return k - 42;
    case Asym_Padding::Oaep_Sha256: return k - 66;
    case Asym_Padding::None: break;
    }
    return k;
}

// The input is cut into chunks of at most one plaintext block, and each chunk becomes exactly one
// key-sized block. Example: 300 bytes under a 2048-bit key with Oaep_Sha1 gives chunks of 214 and
// 86 bytes, and 512 output bytes. Empty input gives empty output.
Bytes Asym_Encrypt(Asym_Padding pad, EVP_PKEY* pub, const uint8_t* data, size_t n)
{
    std::unique_ptr<EVP_PKEY_CTX, Pkey_Ctx_Free> ctx(EVP_PKEY_CTX_new(pub, nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1) throw Error(Ssl_Error("cannot encrypt"));
    Set_Asym_Padding(ctx.get(), pad);
    size_t plain = size_t(Asym_Plain_Block(pad, pub));
    size_t cipher = size_t(Key_Bytes(pub));
    Bytes out;
    out.reserve((n / plain + 1) * cipher);
    for (size_t off = 0; off < n; off += plain) {
        size_t len = std::min(plain, n - off);
        size_t out_len = cipher;
        size_t at = out.size();
        out.resize(at + cipher);
        // A block shorter than the key size would break the receiver's fixed-size block split, so
        // it is treated as a failure.
        if (EVP_PKEY_encrypt(ctx.get(), out.data() + at, &out_len, data + off, len) != 1 || out_len != cipher)
            throw Error(Ssl_Error("cannot encrypt"));
    }
    return out;
}

Bytes Asym_Decrypt(Asym_Padding pad, EVP_PKEY* priv, const uint8_t* data, size_t n)
{
    size_t cipher = size_t(Key_Bytes(priv));
    // The ciphertext must be whole key-sized blocks. Each block decrypts to a shorter, variable
    // length, so the output is trimmed after every block.
    if (n % cipher != 0) throw Error("encrypted block size does not match the client key");
    std::unique_ptr<EVP_PKEY_CTX, Pkey_Ctx_Free> ctx(EVP_PKEY_CTX_new(priv, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1) throw Error(Ssl_Error("cannot decrypt"));
    Set_Asym_Padding(ctx.get(), pad);
    Bytes out;
    out.reserve(n);
    for (size_t off = 0; off < n; off += cipher) {
        size_t at = out.size();
        out.resize(at + cipher);
        size_t out_len = cipher;
        if (EVP_PKEY_decrypt(ctx.get(), out.data() + at, &out_len, data + off, cipher) != 1)
            throw Error(Ssl_Error("the server's message cannot be decrypted"));
        out.resize(at + out_len);
    }
    return out;
}

Bytes Hmac(bool sha256, const Bytes& key, const uint8_t* data, size_t n)
{
    // Sized for the largest digest and then trimmed to the real one: 20 bytes for SHA-1, 32 for
    // SHA-256.
    Bytes out(EVP_MAX_MD_SIZE);
    size_t len = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, sha256 ? "SHA256" : "SHA1", nullptr, key.data(), key.size(), data, n,
                   out.data(), out.size(), &len))
        throw Error(Ssl_Error("HMAC"));
    out.resize(len);
    return out;
}

Bytes P_Hash(bool sha256, const Bytes& secret, const Bytes& seed, size_t length)
{
    // A(0) = seed, A(i) = HMAC(secret, A(i-1)); output HMAC(secret, A(i) + seed) ...
    Bytes out;
    // The loop starts from A(1), the HMAC of the seed, so A(0) itself is never hashed with the
    // seed.
    Bytes a = Hmac(sha256, secret, seed.data(), seed.size());
    // Each round appends one HMAC, and the surplus is cut off. Example: 64 bytes need two SHA-256
    // rounds, or four SHA-1 rounds (80 bytes) trimmed to 64.
    while (out.size() < length) {
        Bytes in = a;
        in.insert(in.end(), seed.begin(), seed.end());
        Bytes block = Hmac(sha256, secret, in.data(), in.size());
        out.insert(out.end(), block.begin(), block.end());
        a = Hmac(sha256, secret, a.data(), a.size());
    }
    out.resize(length);
    return out;
}

Bytes Aes_Cbc(bool encrypt, const Bytes& key, const Bytes& iv, const uint8_t* data, size_t n)
{
    if (n % 16 != 0) throw Error("encrypted data is not a whole number of AES blocks");
    // A 16-byte key selects AES-128; any other size selects AES-256, which expects 32 bytes.
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
    std::unique_ptr<EVP_CIPHER_CTX, Cipher_Ctx_Free> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        throw Error(Ssl_Error("AES"));
    // Padding is off, so the output length equals the input length. The extra 16 bytes only give
    // EVP_CipherFinal_ex room, which adds nothing here.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    Bytes out(n + 16);
    int len = 0, fin = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &len, data, int(n)) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + len, &fin) != 1)
        throw Error(Ssl_Error("AES"));
    out.resize(size_t(len + fin));
    return out;
}

// This URI goes into the subject alternative name of a new certificate, and Uri_Of_Cert reads it
// back on later starts.
std::string Application_Uri() { return "urn:" + Host_Name() + ":SWX9K41:opcua_search"; }

Own_Identity Load_Or_Create_Identity(const std::string& pki_dir)
{
    fs::path cert_path = fs::path(pki_dir) / "own" / "certs" / "client_cert.der";
    fs::path key_path = fs::path(pki_dir) / "own" / "private" / "client_key.pem";
    Own_Identity id;
    std::string cert_data, key_data;
    // Folders and a key left by an earlier version become owner-only as well.
    Make_Private_Dirs(pki_dir, key_path.parent_path());
#if !defined(_WIN32)
    ::chmod(key_path.c_str(), 0600);
#endif
    // An existing pair is reused only if the certificate parses, the key matches it and the
    // certificate names a URI. A key file that is not an unencrypted RSA PEM key throws from
    // Private_Key_Of_Pem instead of falling through.
    if (Read_File(cert_path, cert_data) && Read_File(key_path, key_data)) {
        id.Cert_Der.assign(cert_data.begin(), cert_data.end());
        const unsigned char* p = id.Cert_Der.data();
        X509_Ptr cert(d2i_X509(nullptr, &p, long(id.Cert_Der.size())));
        if (cert) {
            id.Key = Private_Key_Of_Pem(key_data);
            id.Application_Uri = Uri_Of_Cert(cert.get());
            // A reused identity keeps the URI stored in its certificate, even if the host name has
            // changed since.
            if (X509_check_private_key(cert.get(), id.Key.get()) == 1 && !id.Application_Uri.empty()) return id;
        }
        // Clears the errors queued by the failed parse or key check so they do not show up in
        // later messages.
        ERR_clear_error();
        // A damaged pair is replaced by a new one below.
    }

    id.Application_Uri = Application_Uri();
    Pkey key(EVP_RSA_gen(2048));
    if (!key) throw Error(Ssl_Error("cannot create the client key"));
    X509_Ptr cert(X509_new());
    // Version value 2 denotes X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    Bytes serial = Random_Bytes(16);
    // Clearing the top bit keeps the 16-byte serial a positive ASN.1 INTEGER.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial.data(), int(serial.size()), nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from one day before now, so a peer whose clock runs somewhat behind still accepts it,
    // until 20 years of 365 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 20L * 365 * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("SWX9K41 OPC UA Search"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("SWX9K41"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "DC", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(Host_Name().c_str()), -1, -1, 0);
    // Issuer equals subject because the certificate signs itself with its own key.
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    Add_Ext(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    Add_Ext(cert.get(), NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment");
    Add_Ext(cert.get(), NID_ext_key_usage, "serverAuth,clientAuth");
    // The subject key identifier must be added before the authority key identifier, since
    // keyid:always copies it from the issuer, which is this certificate.
    Add_Ext(cert.get(), NID_subject_key_identifier, "hash");
    Add_Ext(cert.get(), NID_authority_key_identifier, "keyid:always");
    Add_Ext(cert.get(), NID_subject_alt_name, "URI:" + id.Application_Uri + ",DNS:" + Host_Name());
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) throw Error(Ssl_Error("cannot sign the client certificate"));

    int len = i2d_X509(cert.get(), nullptr);
    id.Cert_Der.resize(size_t(len));
    unsigned char* p = id.Cert_Der.data();
    i2d_X509(cert.get(), &p);

    Bio_Ptr bio(BIO_new(BIO_s_mem()));
    // The key is written unencrypted, matching what Private_Key_Of_Pem reads back with an empty
    // pass phrase.
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* mem = nullptr;
    long mem_len = BIO_get_mem_data(bio.get(), &mem);
    // The key is written before the certificate. If the certificate write fails, the next start
    // finds no certificate and creates a new pair.
    Write_File_Atomic(pki_dir, key_path, std::string(mem, size_t(mem_len)), true);
    Write_File_Atomic(pki_dir, cert_path, std::string(id.Cert_Der.begin(), id.Cert_Der.end()), false);
    id.Key = std::move(key);
    return id;
}

namespace {

std::string Name_Text(const X509_NAME* name)
{
    Bio_Ptr bio(BIO_new(BIO_s_mem()));
    // One-line RFC 2253 form, with the high-bit escaping removed so UTF-8 characters print as they
    // are.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* mem = nullptr;
    long n = BIO_get_mem_data(bio.get(), &mem);
    return std::string(mem, size_t(n > 0 ? n : 0));
}

std::string Time_Text(const ASN1_TIME* t)
{
    std::tm tm{};
    // A missing or unparseable time prints as "?".
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return "?";
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Ip_Text(const ASN1_OCTET_STRING* ip)
{
    const unsigned char* d = ASN1_STRING_get0_data(ip);
    int n = ASN1_STRING_length(ip);
    char buf[64];
    // Four bytes print as dotted IPv4. Sixteen bytes print as eight unshortened hex groups, such
    // as "fe80:0:0:0:0:0:0:1", and any other length as "?".
    if (n == 4) {
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", d[0], d[1], d[2], d[3]);
        return buf;
    }
    if (n == 16) {
        std::string out;
        for (int i = 0; i < 16; i += 2) {
            std::snprintf(buf, sizeof buf, "%s%x", i ? ":" : "", unsigned(d[i] << 8 | d[i + 1]));
            out += buf;
        }
        return out;
    }
    return "?";
}

// Key sizes in bits each policy allows.
void Key_Range(const Security_Policy& p, int& least, int& most)
{
    // Policies 1 and 2 allow keys of 1024 to 2048 bits, every other code 2048 to 4096.
    // Examine_Certificate calls this only for policies other than None.
    if (p.Code == 1 || p.Code == 2) {
        least = 1024;
        most = 2048;
    } else {
        least = 2048;
        most = 4096;
    }
}

std::string Join(const std::vector<std::string>& v)
{
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
}

} // namespace

// Renders the 32-byte digest as uppercase hex pairs joined by colons, 95 characters in all.
std::string Sha256_Fingerprint(const Bytes& der)
{
    unsigned char md[32];
    unsigned int len = 0;
    if (!EVP_Digest(der.data(), der.size(), md, &len, EVP_sha256(), nullptr)) throw Error(Ssl_Error("SHA-256"));
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        if (i) out += ':';
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// Only an unparseable certificate throws. Every other mismatch is recorded in Problems, and expiry
// also sets Out_Of_Date, so the caller decides what to do.
Certificate_Facts Examine_Certificate(const Bytes& der, const std::string& host, const std::string& expected_uri,
                                      const Security_Policy& policy, std::time_t now)
{
    const unsigned char* p = der.data();
    X509_Ptr cert(d2i_X509(nullptr, &p, long(der.size())));
    if (!cert) throw Error(Ssl_Error("the server certificate cannot be read"));
    Certificate_Facts f;
    f.Subject = Name_Text(X509_get_subject_name(cert.get()));
    f.Issuer = Name_Text(X509_get_issuer_name(cert.get()));
    f.Valid_From = Time_Text(X509_get0_notBefore(cert.get()));
    f.Valid_To = Time_Text(X509_get0_notAfter(cert.get()));
    f.Sha256 = Sha256_Fingerprint(der);

    std::vector<std::string> ips;
    GENERAL_NAMES* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr));
    // Only the first URI entry is kept, while every DNS and IP entry goes into Host_Names. IP
    // entries are stored in Ip_Text form.
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* n = sk_GENERAL_NAME_value(names, i);
        if (n->type == GEN_URI && f.Application_Uri.empty()) {
            const ASN1_IA5STRING* u = n->d.uniformResourceIdentifier;
            f.Application_Uri.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(u)), size_t(ASN1_STRING_length(u)));
        } else if (n->type == GEN_DNS) {
            const ASN1_IA5STRING* d = n->d.dNSName;
            f.Host_Names.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(d)), size_t(ASN1_STRING_length(d)));
        } else if (n->type == GEN_IPADD) {
            ips.push_back(Ip_Text(n->d.iPAddress));
            f.Host_Names.push_back(ips.back());
        }
    }
    GENERAL_NAMES_free(names);

    // X509_cmp_time is positive when the certificate time is later than now and negative when it
    // is earlier.
    if (X509_cmp_time(X509_get0_notBefore(cert.get()), &now) > 0) {
        f.Problems.push_back("not valid before " + f.Valid_From);
        f.Out_Of_Date = true;
    }
    if (X509_cmp_time(X509_get0_notAfter(cert.get()), &now) < 0) {
        f.Problems.push_back("expired on " + f.Valid_To);
        f.Out_Of_Date = true;
    }
    bool host_found = false;
    for (const std::string& h : f.Host_Names) host_found = host_found || Lower(h) == Lower(host);
    if (!host_found)
        f.Problems.push_back("issued for " + (f.Host_Names.empty() ? std::string("no host name") : Join(f.Host_Names)) +
                             ", not for " + host);
    // An empty expected URI skips this check.
    if (!expected_uri.empty() && f.Application_Uri != expected_uri)
        f.Problems.push_back("application URI " + (f.Application_Uri.empty() ? std::string("missing") : f.Application_Uri) +
                             ", the server announces " + expected_uri);
    // Key size and signature hash matter only when messages are signed, so policy None skips them.
    if (!policy.Is_None()) {
        Pkey key(X509_get_pubkey(cert.get()));
        int least = 0, most = 0;
        Key_Range(policy, least, most);
        if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
            f.Problems.push_back("holds no RSA key");
        } else {
            int bits = EVP_PKEY_get_bits(key.get());
            if (bits < least || bits > most)
                f.Problems.push_back("key of " + std::to_string(bits) + " bits, " + policy.Name + " needs " +
                                     std::to_string(least) + " to " + std::to_string(most));
        }
        int md = NID_undef, pk = NID_undef;
        OBJ_find_sigid_algs(X509_get_signature_nid(cert.get()), &md, &pk);
        const bool sha2 = md == NID_sha256 || md == NID_sha384 || md == NID_sha512;
        // SHA-256 policies need SHA-256, SHA-384 or SHA-512, while the others also take SHA-1.
        // Example: a SHA-1 certificate under Basic256Sha256 adds "signed with SHA1, Basic256Sha256
        // needs SHA-256".
        if (policy.Asym_Sign_Sha256 ? !sha2 : !(sha2 || md == NID_sha1))
            f.Problems.push_back(std::string("signed with ") + (md == NID_undef ? "an unknown algorithm" : OBJ_nid2sn(md)) +
                                 ", " + policy.Name + " needs " + (policy.Asym_Sign_Sha256 ? "SHA-256" : "SHA-1 or SHA-256"));
    }
    return f;
}

Trust_Store::Trust_Store(std::string pki_dir, const std::string& host, int port) : Pki_Dir(std::move(pki_dir))
{
    std::string file;
    // Characters other than letters, digits, '.' and '-' become '_'. Example: host "plc-1.local"
    // and port 4840 give "plc-1.local_4840.der" under the trusted folder.
    for (char c : host + "_" + std::to_string(port))
        file += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    Pin_Path = (fs::path(Pki_Dir) / "trusted" / (file + ".der")).string();
}

std::string Trust_Store::Trusted_Dir() const { return (fs::path(Pki_Dir) / "trusted").string(); }

Bytes Trust_Store::Pinned() const
{
    std::string data;
    // No pin file gives an empty result.
    if (!Read_File(Pin_Path, data)) return Bytes();
    return Bytes(data.begin(), data.end());
}

bool Trust_Store::Is_Trusted(const Bytes& der) const
{
    std::error_code ec;
    // Walks the trusted folder recursively, pin files included, and any directory error stops the
    // walk with false. Only .der files of exactly the same size are read and compared byte for
    // byte.
    fs::recursive_directory_iterator it(Trusted_Dir(), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".der") continue;
        if (it->file_size(ec) != der.size()) continue;
        std::string data;
        if (Read_File(it->path(), data) && std::memcmp(data.data(), der.data(), der.size()) == 0) return true;
    }
    return false;
}

void Trust_Store::Pin(const Bytes& der) const
{
    // Pinning again replaces the earlier pin for this host and port.
    Write_File_Atomic(Pki_Dir, Pin_Path, std::string(der.begin(), der.end()), false);
}

std::string Trust_Store::Reject(const Bytes& der) const
{
    std::string name;
    // The file name is the first 40 of the 64 hex digits of the SHA-256 fingerprint, so the same
    // certificate rejected twice overwrites one file. The returned path lets the caller show where
    // it went.
    for (char c : Sha256_Fingerprint(der))
        if (c != ':' && name.size() < 40) name += c;
    fs::path path = fs::path(Pki_Dir) / "rejected" / (name + ".der");
    Write_File_Atomic(Pki_Dir, path, std::string(der.begin(), der.end()), false);
    return path.string();
}

} // namespace opcua
