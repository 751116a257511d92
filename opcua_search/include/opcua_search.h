/*
 * opcua_search: browse an OPC UA server and list its variables.
 *
 * A small C interface over the library's own OPC UA client (binary protocol,
 * "opc.tcp://host:port[/path]").  The caller fills an opcua_server_to_discover
 * record, calls opcua_client_begin once, then opcua_return_variable for every
 * index from 0 to n - 1.
 *
 * Record layout.  On a 32-bit platform both records have exactly the layout
 * below (32 and 56 bytes, little-endian, 32-bit pointers).  On a 64-bit
 * platform the pointers are native 64-bit pointers: field order and meaning
 * stay the same, offsets and sizes follow the platform's natural alignment.
 *
 * Texts are zero-terminated 8-bit texts.  Texts coming from the server
 * (UTF-8 on the wire) are handed over as UTF-8 bytes; plain ASCII is unchanged.
 *
 * Node identifiers (identifierType):
 *   0 Numeric    -> numeric
 *   3 String     -> stringname
 *   4 Guid       -> guide1 .. guide4
 *   5 ByteString -> byteString.  When every byte is printable ASCII (0x20-0x7E)
 *                   the text is those bytes.  Otherwise the text is "0x"
 *                   followed by two upper-case hexadecimal digits per byte.
 *   Unused identifier fields are 0 or null.
 *
 * Data type (dataType):
 *   The data type node of the variable is followed up its supertypes until a
 *   built-in type is reached.  The code is that built-in type id - 1, so
 *   Boolean .. ByteString give 0 .. 14 (e.g. UtcTime gives 12, DateTime).
 *   Enumerations give 5 (Int32, their encoding).  Types outside Boolean ..
 *   ByteString give codes above 14 (e.g. LocalizedText 20, any structure 21,
 *   abstract types such as BaseDataType or Number 23).  A data type that
 *   cannot be resolved gives -1.
 *
 * What is listed: every Variable node reachable from the Objects folder along
 * forward hierarchical references through Objects and Variables, each once,
 * in the order found (breadth first). The argument properties of Methods are
 * not listed.
 *
 * Access (accessLevel): bit 0 CurrentRead, bit 1 CurrentWrite, taken from the
 * node's AccessLevel attribute; the other bits are 0.
 *
 * Failures: opcua_client_begin returns n <= 0 (0 when the scan succeeded and
 * found no variable, -1 on any failure); opcua_last_error then gives the
 * reason in English ("cancelled" after opcua_cancel).
 *
 * Time-outs: OPCUA_SEARCH_CONNECT_TIMEOUT_MS for the TCP connection; one
 * deadline per request, from sending it to the last chunk of its answer
 * (OPCUA_SEARCH_REQUEST_TIMEOUT_MS unless opcua_set_request_timeout says
 * otherwise), so a server that trickles its chunks cannot stretch it; and a
 * limit for the whole scan (OPCUA_SEARCH_SCAN_TIMEOUT_MS unless
 * opcua_set_scan_timeout says otherwise). A scan stopped by a limit fails with
 * a reason that names that limit.
 *
 * Security: the client's application instance certificate is created on first
 * use (RSA 2048, self-signed, application URI in subjectAltName) in the PKI
 * folder, which is "PKI" beside the program unless opcua_set_pki_folder names
 * another one.  The folder and the private key are readable by their owner
 * only.  Layout: own/ (the client's certificate and key), trusted/ (server
 * certificates trusted from any address, DER files ending in ".der"; the file
 * "host_port.der" is the pin of that address), rejected/ (certificates met
 * and not trusted, named by their SHA-256; move one to trusted/ to trust it).
 *
 * Every server certificate met is checked: validity dates, the host of the
 * address against its subjectAltName, its application URI against the
 * endpoint's, its key size and signature algorithm against the policy.  One
 * that is in trusted/ and shows no problem is used.  Any other goes to the
 * trust hook (opcua_set_trust_hook); without a hook it is refused.  A refused
 * certificate is saved under rejected/ and the scan fails with a reason giving
 * its fingerprint (both fingerprints when it replaces a pinned one) and its
 * problems.  A certificate trusted always is pinned only once the server has
 * proved it holds its key (its signature over the secure channel's opening
 * answer, or, on a channel without security, its reading of the password
 * encrypted for it).
 *
 * The functions are not meant to be called from several threads at once;
 * they are serialised internally. The exceptions are opcua_scan_progress and
 * opcua_cancel, which any thread may call at any time, also while
 * opcua_client_begin runs.
 */
#ifndef OPCUA_SEARCH_H
#define OPCUA_SEARCH_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(OPCUA_SEARCH_BUILDING)
#    define OPCUA_SEARCH_API __declspec(dllexport)
#  else
#    define OPCUA_SEARCH_API __declspec(dllimport)
#  endif
#  define OPCUA_SEARCH_CALL __cdecl
#else
#  define OPCUA_SEARCH_API __attribute__((visibility("default")))
#  define OPCUA_SEARCH_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define OPCUA_SEARCH_CONNECT_TIMEOUT_MS 5000
#define OPCUA_SEARCH_REQUEST_TIMEOUT_MS 10000
#define OPCUA_SEARCH_SCAN_TIMEOUT_MS 300000

/* One variable found on the server (56 bytes on a 32-bit platform). */
typedef struct opcua_structure {
    uint16_t nameSpaceIndex;     /* namespace index */
    uint16_t identifierType;     /* 0 Numeric, 3 String, 4 Guid, 5 ByteString */
    uint32_t numeric;            /* Numeric identifier */
    const char* stringname;      /* String identifier, or null */
    int32_t stringLength;        /* length of stringname in bytes */
    uint32_t guide1;             /* Guid: data1 */
    uint16_t guide2;             /* Guid: data2 */
    uint16_t guide3;             /* Guid: data3 */
    uint8_t guide4[8];           /* Guid: data4 */
    const char* byteString;      /* ByteString identifier as text, or null */
    int32_t byteStringLength;    /* length of byteString in bytes */
    const char* displayName;     /* display name text, or null */
    int32_t displayNameLength;   /* length of displayName in bytes */
    int32_t dataType;            /* variable type code, see above */
    uint8_t accessLevel;         /* bit 0 readable, bit 1 writable */
    uint8_t spare[3];            /* 0 */
} opcua_structure;

/* The server to browse (32 bytes on a 32-bit platform). */
typedef struct opcua_server_to_discover {
    const char* server_address;  /* "opc.tcp://host:port[/path]" */
    int32_t user_pass_auth_flag; /* 0 anonymous, 1 user name and password, 2 certificate */
    const char* username;        /* authorization 1 */
    const char* password;        /* authorization 1 */
    const char* cert;            /* authorization 2: PEM text of the user certificate */
    const char* priv_key;        /* authorization 2: PEM text of its private key */
    int32_t security_type;       /* 0 None, 1 Sign, 2 Sign and Encrypt */
    int32_t security_policy;     /* 0 None, 1 Basic128Rsa15, 2 Basic256, 3 Basic256Sha256,
                                    4 Aes128_Sha256_RsaOaep, 5 Aes256_Sha256_RsaPss */
} opcua_server_to_discover;

/* The start of opcua_last_error when a password would have gone out in clear
   text (see opcua_set_allow_plain_password). */
#define OPCUA_SEARCH_PLAIN_PASSWORD_REFUSED "refused to send the password in clear text"

/* A server certificate the trust hook is asked about. Texts are UTF-8 and
   valid during the call only. */
typedef struct opcua_certificate_info {
    const char* server_address;      /* the address scanned */
    const char* subject;             /* e.g. "CN=server,O=maker" */
    const char* issuer;
    const char* valid_from;          /* "YYYY-MM-DD HH:MM:SS UTC" */
    const char* valid_to;
    const char* sha256_fingerprint;  /* "AB:CD:..." (32 bytes) */
    const char* application_uri;     /* from subjectAltName, or "" */
    const char* host_names;          /* DNS names and IP addresses of subjectAltName, ", " between */
    const char* problems;            /* the problems found, one a line; "" when none */
    int32_t replaces_pinned;         /* 1: another certificate is pinned for this address */
    const char* pinned_sha256_fingerprint; /* that certificate's fingerprint, or "" */
} opcua_certificate_info;

#define OPCUA_TRUST_REJECT 0   /* refuse: the scan fails, the certificate goes to rejected/ */
#define OPCUA_TRUST_ONCE 1     /* use it for this scan, store nothing */
#define OPCUA_TRUST_ALWAYS 2   /* use it and pin it (under trusted/) */

/* Answers OPCUA_TRUST_REJECT, _ONCE or _ALWAYS. Called on the thread that
   runs opcua_client_begin, while it waits. */
typedef int32_t(OPCUA_SEARCH_CALL* opcua_trust_hook)(const opcua_certificate_info* info, void* context);

/* Connect, browse from the Objects folder and collect every variable.
   Returns the number of variables found, or -1 on failure. Blocks until done. */
OPCUA_SEARCH_API int32_t OPCUA_SEARCH_CALL opcua_client_begin(opcua_server_to_discover server);

/* Fill *buffer with variable index (0-based) of the last scan. An index out of
   range fills a zeroed record. The texts stay valid until the next
   opcua_client_begin. */
OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_return_variable(opcua_structure* buffer, int32_t index);

/* English reason of the last failure of opcua_client_begin ("" after a
   success). Valid until the next opcua_client_begin. */
OPCUA_SEARCH_API const char* OPCUA_SEARCH_CALL opcua_last_error(void);

/* Use folder as the PKI folder (own certificate and trusted server
   certificates). Null or "" restores the default, "PKI" beside the program. */
OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_pki_folder(const char* folder);

/* How far the running scan has come: the variables found and the nodes
   browsed so far (after the scan, its final figures; 0 at its start). Either
   pointer may be null. Any thread, any time. */
OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_scan_progress(int32_t* variables_found, int32_t* nodes_browsed);

/* Stops the running opcua_client_begin: within a second it closes the
   session and the channel (as far as the server still answers within a short
   time) and returns -1, opcua_last_error giving "cancelled". Does nothing
   when no scan runs, so a cancel never reaches a later scan. Any thread, any
   time. */
OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_cancel(void);

/* The deadline of each request of later scans, in milliseconds; ms <= 0
   restores OPCUA_SEARCH_REQUEST_TIMEOUT_MS. */
OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_request_timeout(int32_t ms);

/* The limit of each later scan as a whole, connection included, in
   milliseconds; ms <= 0 restores OPCUA_SEARCH_SCAN_TIMEOUT_MS. */
OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_scan_timeout(int32_t ms);

/* The hook later scans ask about certificates not trusted yet, with context
   passed back to it; null: such certificates are refused. */
OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_trust_hook(opcua_trust_hook hook, void* context);

/* Whether later scans may send a password that neither the channel (security
   None or Sign) nor the server's user token policy (None) encrypts, so that
   anyone on the way can read it. 0 (the default): such a scan fails with a
   reason starting with OPCUA_SEARCH_PLAIN_PASSWORD_REFUSED; 1: it is sent. */
OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_allow_plain_password(int32_t allow);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus) && (UINTPTR_MAX == 0xFFFFFFFFu)
static_assert(sizeof(opcua_structure) == 56, "opcua_structure must be 56 bytes");
static_assert(sizeof(opcua_server_to_discover) == 32, "opcua_server_to_discover must be 32 bytes");
#endif

#endif
