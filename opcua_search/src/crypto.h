// Cryptography of the OPC UA security policies (OpenSSL 3), the client's own
// application instance certificate and the store of trusted server certificates.
#pragma once

#include "codec.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_md_st EVP_MD;

namespace opcua {

enum class Asym_Padding { None, Pkcs1, Oaep_Sha1, Oaep_Sha256 };

struct Security_Policy {
    int Code;                     // 0 None .. 5 Aes256_Sha256_RsaPss
    const char* Name;
    const char* Uri;
    bool Asym_Sign_Sha256;        // else SHA-1
    bool Asym_Sign_Pss;           // RSA-PSS (salt = hash length), else PKCS#1 v1.5
    Asym_Padding Asym_Enc;
    bool Sym_Sha256;              // HMAC and key derivation with SHA-256, else SHA-1
    int Sign_Key_Len;
    int Enc_Key_Len;
    int Nonce_Len;
    const char* Asym_Enc_Uri;     // for encrypted user passwords
    const char* Asym_Sign_Uri;    // for session and user token signatures

    bool Is_None() const { return Code == 0; }
    int Sym_Sig_Len() const { return Sym_Sha256 ? 32 : 20; }
};

const Security_Policy& Policy_By_Code(int code);       // code must be 0..5
const Security_Policy* Policy_By_Uri(const std::string& uri);

struct Pkey_Free { void operator()(EVP_PKEY* k) const; };
using Pkey = std::unique_ptr<EVP_PKEY, Pkey_Free>;

Bytes Random_Bytes(size_t n);
Bytes Sha1(const Bytes& data);

Pkey Public_Key_Of_Der_Cert(const Bytes& der);          // throws Error
// The first certificate of a DER chain (servers may send their issuers after it).
Bytes Leaf_Certificate(const Bytes& chain);             // throws Error
Bytes Der_Of_Pem_Cert(const std::string& pem);          // throws Error
Pkey Private_Key_Of_Pem(const std::string& pem);        // throws Error
int Key_Bytes(EVP_PKEY* key);                           // modulus size in bytes

Bytes Asym_Sign(const Security_Policy& p, EVP_PKEY* priv, const uint8_t* data, size_t n);
bool Asym_Verify(const Security_Policy& p, EVP_PKEY* pub, const uint8_t* data, size_t n, const uint8_t* sig, size_t sig_len);
// Plain-text bytes per cipher block for this padding and key.
int Asym_Plain_Block(Asym_Padding pad, EVP_PKEY* key);
Bytes Asym_Encrypt(Asym_Padding pad, EVP_PKEY* pub, const uint8_t* data, size_t n);
Bytes Asym_Decrypt(Asym_Padding pad, EVP_PKEY* priv, const uint8_t* data, size_t n);

// P_SHA1 / P_SHA256 pseudo-random function of the key derivation.
Bytes P_Hash(bool sha256, const Bytes& secret, const Bytes& seed, size_t length);
Bytes Hmac(bool sha256, const Bytes& key, const uint8_t* data, size_t n);
// AES-CBC without padding; n must be a multiple of 16.
Bytes Aes_Cbc(bool encrypt, const Bytes& key, const Bytes& iv, const uint8_t* data, size_t n);

struct Own_Identity {
    Pkey Key;
    Bytes Cert_Der;
    std::string Application_Uri;
};

// The application instance certificate in pki_dir/own, created on first use.
Own_Identity Load_Or_Create_Identity(const std::string& pki_dir);

// What a server certificate says about itself and what is wrong with it for
// the connection at hand.
struct Certificate_Facts {
    std::string Subject, Issuer;
    std::string Valid_From, Valid_To;         // "YYYY-MM-DD HH:MM:SS UTC"
    std::string Sha256;                       // "AB:CD:..."
    std::string Application_Uri;              // from subjectAltName
    std::vector<std::string> Host_Names;      // DNS names and IP addresses of subjectAltName
    std::vector<std::string> Problems;        // short English texts; empty: none
    bool Out_Of_Date = false;                 // expired or not valid yet (one of the problems)
    bool Replaces_Pinned = false;             // another certificate is pinned for the address
    std::string Pinned_Sha256;                // that one's fingerprint
};

enum class Trust_Answer { Reject, Once, Always };
using Trust_Hook = std::function<Trust_Answer(const Certificate_Facts&)>;

// The facts of a DER certificate checked for a connection to host (name or
// address) under policy; expected_uri is the endpoint's application URI (""
// skips that check). Throws Error when the certificate cannot be read.
Certificate_Facts Examine_Certificate(const Bytes& der, const std::string& host, const std::string& expected_uri,
                                      const Security_Policy& policy, std::time_t now);

// Upper-case hexadecimal SHA-256 of der, bytes separated by colons.
std::string Sha256_Fingerprint(const Bytes& der);

// The server certificates of the PKI folder:
//   trusted/   certificates trusted from any address (DER, ".der"); a file
//              named after an address ("host_port.der") is also the pin of
//              that address: the certificate it showed when it was trusted;
//   rejected/  certificates met and not trusted, named by fingerprint, kept so
//              that the user can move one to trusted/.
class Trust_Store {
public:
    Trust_Store(std::string pki_dir, const std::string& host, int port);
    // The pinned certificate of the address, or empty.
    Bytes Pinned() const;
    // Whether der is in trusted/ (pinned or not).
    bool Is_Trusted(const Bytes& der) const;
    // Makes der the pin of the address (it is then trusted as well).
    void Pin(const Bytes& der) const;
    // Keeps der under rejected/; returns its path.
    std::string Reject(const Bytes& der) const;
    std::string Trusted_Dir() const;

private:
    std::string Pki_Dir;
    std::string Pin_Path;
};

std::string Application_Uri();

} // namespace opcua
