// Cryptography of the OPC UA security policies (OpenSSL 3), the client's own
// application instance certificate and the store of trusted server certificates.
#pragma once

#include "codec.h"

#include <memory>
#include <string>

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

// Trust on first use: stores the certificate under pki_dir/trusted keyed by
// server_key; throws Error when a different certificate was stored before.
void Check_Server_Certificate(const std::string& pki_dir, const std::string& server_key, const Bytes& der);

std::string Application_Uri();

} // namespace opcua
