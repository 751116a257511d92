/*
 * Scans an OPC UA server for its variables and returns each one's node id, display name, data type
 * code and access bits. Scan resets the statistics and runs one Session, whose Run follows a fixed
 * order: Connect (unsecured discovery, a trust decision on the server certificate, then a secured
 * channel when asked for), CreateSession and ActivateSession, Read_Limits, Browse_All,
 * Read_Attributes with Resolve_Data_Types, and Shut_Down. Every request goes through
 * Session::Call, which applies the cancel flag, the overall scan deadline and the request cap
 * before handing the body to the Secure_Channel. The batch limits shrink on the fly when the
 * server refuses a batch for its size.
 */
#include "client.h"

#include "opcua_search.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace opcua {

namespace {

constexpr uint32_t Objects_Folder = 85;
constexpr uint32_t Hierarchical_References = 33;
constexpr uint32_t Has_Subtype = 45;
constexpr uint32_t Enumeration_Type = 29;
constexpr uint32_t Max_Nodes_Per_Read_Id = 11705;
constexpr uint32_t Max_Nodes_Per_Browse_Id = 11710;
constexpr uint32_t Max_Browse_Continuation_Points_Id = 2735;

constexpr uint32_t Attr_Value = 13, Attr_Display_Name = 4, Attr_Data_Type = 14, Attr_Access_Level = 17;
constexpr uint32_t Node_Class_Object = 1, Node_Class_Variable = 2, Node_Class_Data_Type = 64;

// Maps a security type code to its name; t must be 0, 1 or 2. Connect passes Opt.Security_Type
// after checking its range, or an endpoint mode minus one after checking that the mode is 1 to 3.
const char* Mode_Name(int t)
{
    static const char* names[] = {"None", "Sign", "Sign and Encrypt"};
    return names[t];
}

struct User_Token_Policy {
    std::string Policy_Id;
    uint32_t Token_Type = 0;
    std::string Security_Policy_Uri;
};

struct Endpoint {
    std::string Url;
    std::string Server_Uri;   // the server's application URI
    Bytes Server_Cert;
    uint32_t Mode = 0;
    std::string Policy_Uri;
    std::vector<User_Token_Policy> Tokens;
    std::string Transport;
};

// The fields of a ReadRequest after its header: any age of value will do, no timestamps.
void Read_Request_Fields(Writer& w)
{
    w.Dbl(0);              // max age
    w.U32(3);              // timestamps to return: neither
}

// One ReadValueId: the node and attribute, no index range, the default data encoding.
void Read_Value_Id(Writer& w, const Node_Id& node, uint32_t attribute)
{
    w.Node(node);
    w.U32(attribute);
    w.Null_Str();          // index range
    w.U16(0);              // data encoding: a null name (namespace 0,
    w.Null_Str();          // no text)
}

// Reads an ApplicationDescription; returns its application URI.
std::string Read_Application_Description(Reader& r)
{
    std::string uri = r.Str();
    r.Skip_String();   // product uri
    r.Loc_Text();      // name
    r.U32();           // type
    r.Skip_String();   // gateway server uri
    r.Skip_String();   // discovery profile uri
    int32_t n = r.Array_Len();
    for (int32_t i = 0; i < n; ++i) r.Skip_String();
    return uri;
}

Endpoint Read_Endpoint(Reader& r)
{
    Endpoint e;
    e.Url = r.Str();
    e.Server_Uri = Read_Application_Description(r);
    e.Server_Cert = r.Byte_Str();
    e.Mode = r.U32();
    e.Policy_Uri = r.Str();
    int32_t n = r.Array_Len(1000);
    for (int32_t i = 0; i < n; ++i) {
        User_Token_Policy t;
        t.Policy_Id = r.Str();
        t.Token_Type = r.U32();
        r.Skip_String(); // issued token type
        r.Skip_String(); // issuer endpoint url
        t.Security_Policy_Uri = r.Str();
        e.Tokens.push_back(std::move(t));
    }
    e.Transport = r.Str();
    r.U8(); // security level
    return e;
}

Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes c = a;
    c.insert(c.end(), b.begin(), b.end());
    return c;
}

// The server refused a batch for its size: a smaller one may pass.
bool Batch_Too_Large(uint32_t s)
{
    // Only the upper 16 bits are compared, so a status that differs from these two codes only in
    // its lower bits still counts as too large.
    s &= 0xFFFF0000u;
    return s == status::Bad_Too_Many_Operations || s == status::Bad_Response_Too_Large;
}

bool Access_Denied(uint32_t status)
{
    // The status is masked the same way as in Batch_Too_Large before being compared with the
    // listed codes; any match makes ActivateSession's failure an "access denied" error.
    uint32_t s = status & 0xFFFF0000u;
    return s == 0x801F0000 || s == 0x80200000 || s == 0x80210000 || s == 0x80570000;
}

class Session {
public:
    // Both references are held, not copied: the options and the statistics must outlive the
    // session.
    Session(const Scan_Options& o, Scan_Statistics& s) : Opt(o), Stats(s) {}

    // Shut_Down can run twice, once from Run and once here, because the first call resets Channel
    // and the second then does nothing.
    ~Session() { Shut_Down(); }

    std::vector<Variable> Run();

private:
    void Connect();
    // Asks whether a server certificate not trusted yet may be used (refusing
    // throws); true when it is to be pinned once the server proved it holds its key.
    bool Decide_Trust(const Bytes& leaf, const std::string& server_uri, const Security_Policy& policy);
    std::vector<Endpoint> Get_Endpoints();
    void Create_And_Activate(const Endpoint& ep);
    struct Token_Choice {
        const User_Token_Policy* Token = nullptr;
        const Security_Policy* Policy = nullptr;   // the policy protecting the token
    };
    Token_Choice Choose_Token(const Endpoint& ep) const;
    Bytes Identity_Token(const Token_Choice& choice, const Bytes& server_cert, const Bytes& server_nonce,
                         Bytes& token_sig, std::string& token_sig_alg, uint32_t& encoding);
    void Read_Limits();
    void Browse_All(std::vector<Variable>& vars);
    void Read_Attributes(std::vector<Variable>& vars);
    void Resolve_Data_Types(std::vector<Variable>& vars, std::vector<Node_Id>& type_ids);
    // Runs before every request. The cancel and deadline checks are skipped once closing has
    // begun, but the request cap still holds, so even the closing messages count against
    // Max_Requests.
    Bytes Call(const Writer& w)
    {
        if (!Closing) {
            // Nothing has been sent for this request yet, so the cancel is at a boundary and the
            // channel can still carry the closing messages.
            if (Opt.Cancel && Opt.Cancel->load()) throw Cancelled_Error(true);
            if (Clock::now() >= Limits.End)
                throw Error("time-out: the scan took longer than its overall limit of " + Limit_Text(Limits.Ms));
        }
        if (++Calls > Opt.Max_Requests)
            throw Error("the server keeps the scan going without end; stopped after " +
                        std::to_string(Opt.Max_Requests) + " requests");
        return Channel->Call(w.Buf);
    }
    void Header(Writer& w, uint32_t encoding)
    {
        w.Encoding_Id(encoding);
        // Request handles count up from 1, one per request header written.
        Write_Request_Header(w, Auth_Token, ++Handle, uint32_t(Opt.Request_Timeout_Ms));
    }
    void Shut_Down() noexcept;

    // One Browse or BrowseNext round; returns false when the server refused
    // the batch size (BadTooManyOperations), after shrinking the limit.
    struct Browse_Result {
        uint32_t Status = 0;
        Bytes Continuation;
        std::vector<std::pair<Node_Id, uint32_t>> Targets;   // node, node class
    };
    std::vector<Browse_Result> Read_Browse_Results(Reader& r, size_t expected);

    void Report_Progress(size_t variables)
    {
        if (!Opt.Progress) return;
        Opt.Progress->Variables_Found.store(uint32_t(variables), std::memory_order_relaxed);
        Opt.Progress->Nodes_Browsed.store(Stats.Nodes_Browsed, std::memory_order_relaxed);
    }

    const Scan_Options& Opt;
    Scan_Statistics& Stats;
    Scan_Limits Limits;
    bool Closing = false;
    Endpoint_Address Address;
    std::unique_ptr<Secure_Channel> Channel;
    std::unique_ptr<Own_Identity> Own;
    Node_Id Auth_Token;
    bool Session_Open = false;
    uint32_t Handle = 0;
    uint32_t Calls = 0;
    uint32_t Read_Limit = Default_Nodes_Per_Read;
    uint32_t Browse_Limit = Default_Nodes_Per_Browse;
    uint32_t Continuation_Limit = 0;
    std::string Server_Uri;
    Bytes Pin_After_Log_On;
};

bool Session::Decide_Trust(const Bytes& leaf, const std::string& server_uri, const Security_Policy& policy)
{
    // The trust store is keyed by host and port, so each address keeps its own pin.
    const Trust_Store store(Opt.Pki_Dir, Address.Host, Address.Port);
    Certificate_Facts facts = Examine_Certificate(leaf, Address.Host, server_uri, policy, std::time(nullptr));
    const Bytes pinned = store.Pinned();
    // A pin exists and differs from the offered leaf: the server's certificate has changed since
    // it was pinned.
    facts.Replaces_Pinned = !pinned.empty() && pinned != leaf;
    // Trusted without a question: a certificate in trusted/ (the pin of this address or one the
    // user put there) that is within its dates. Its other problems were shown when it was
    // trusted; running out of date happens later and is asked about again. One moved to
    // trusted/ by the user becomes the new pin.
    if (!facts.Out_Of_Date && store.Is_Trusted(leaf)) return facts.Replaces_Pinned;
    if (facts.Replaces_Pinned) facts.Pinned_Sha256 = Sha256_Fingerprint(pinned);
    // Without a trust callback every untrusted certificate is refused. A non-reject answer lets
    // the certificate be used, and only Always also asks for it to be pinned.
    const Trust_Answer answer = Opt.Trust ? Opt.Trust(facts) : Trust_Answer::Reject;
    if (answer != Trust_Answer::Reject) return answer == Trust_Answer::Always;

    // The refused certificate is saved by the store; the error text then gives both fingerprints
    // when a pin was replaced, lists each problem, and says where to move the file to trust it.
    const std::string where = store.Reject(leaf);
    const std::string address = Address.Host + ":" + std::to_string(Address.Port);
    std::string text = facts.Replaces_Pinned
                           ? "the server certificate changed at " + address + ": trusted SHA-256 " +
                                 facts.Pinned_Sha256 + ", now SHA-256 " + facts.Sha256
                           : "the server certificate of " + address + " is not trusted (SHA-256 " + facts.Sha256 + ")";
    for (size_t i = 0; i < facts.Problems.size(); ++i) text += (i ? "; " : "; problems: ") + facts.Problems[i];
    throw Error(text + "; refused and saved as " + where + " (move it to " + store.Trusted_Dir() + " to trust it)");
}

void Session::Shut_Down() noexcept
{
    // Set before any closing request so that Call skips the cancel and deadline checks for
    // CloseSession.
    Closing = true;
    if (Channel) Channel->Begin_Closing();
    if (Channel && Session_Open && !Channel->Is_Broken()) {
        // Cleared before the attempt so that a failing CloseSession is never tried again by a
        // later Shut_Down.
        Session_Open = false;
        try {
            Writer w;
            Header(w, enc::Close_Session_Request);
            // The CloseSession flag to delete the session's subscriptions as well.
            w.Bool(true);
            Bytes resp = Call(w);
            Reader r(resp);
            Read_Response_Start(r, enc::Close_Session_Response, "CloseSession");
        } catch (...) {
        }
    }
    if (Channel) {
        Channel->Close();
        // Counters are added from the current channel only; Connect adds the discovery channel's
        // request count itself before replacing it.
        Stats.Requests += Channel->Requests_Sent();
        Stats.Channel_Renewals += Channel->Renewals();
        Stats.Server_Nonce_Bytes = uint32_t(Channel->Server_Nonce_Size());
        Channel.reset();
    }
}

std::vector<Endpoint> Session::Get_Endpoints()
{
    Writer w;
    Header(w, enc::Get_Endpoints_Request);
    // Asks for the endpoints of the URL the user gave, with empty locale and profile filters.
    w.Str(Address.Url);
    w.I32(0); // locale ids
    w.I32(0); // profile uris
    Bytes resp = Call(w);
    Reader r(resp);
    Read_Response_Start(r, enc::Get_Endpoints_Response, "GetEndpoints");
    int32_t n = r.Array_Len(1000);
    std::vector<Endpoint> list;
    for (int32_t i = 0; i < n; ++i) list.push_back(Read_Endpoint(r));
    return list;
}

void Session::Connect()
{
    Address = Parse_Url(Opt.Url);
    // Authorization codes 0 to 2 index the token kinds in Choose_Token; security types 0 to 2
    // become modes 1 to 3 below.
    if (Opt.Authorization < 0 || Opt.Authorization > 2)
        throw Error("unknown authorization code " + std::to_string(Opt.Authorization));
    if (Opt.Security_Type < 0 || Opt.Security_Type > 2)
        throw Error("unknown security type code " + std::to_string(Opt.Security_Type));
    // Security type 0 always means policy None, whatever Security_Policy says.
    const Security_Policy& wanted = Opt.Security_Type == 0 ? Policy_By_Code(0) : Policy_By_Code(Opt.Security_Policy);
    if (Opt.Security_Type != 0 && wanted.Is_None())
        throw Error(std::string("security ") + Mode_Name(Opt.Security_Type) + " needs a security policy other than None");

    // Discovery over an unsecured channel: the endpoints carry the server's
    // certificate and the user token policies.
    Channel = std::make_unique<Secure_Channel>(Address, Opt.Request_Timeout_Ms, Opt.Channel_Lifetime_Ms,
                                                   Opt.Buffer_Size, Limits, Opt.Make_Transport);
    // The discovery channel is opened without security and with no own identity, only to fetch the
    // endpoint list.
    Channel->Open(Security_Mode::None, Policy_By_Code(0), nullptr, Bytes(), Opt.Connect_Timeout_Ms);
    std::vector<Endpoint> endpoints = Get_Endpoints();
    // Security type 0, 1, 2 gives mode 1, 2, 3, the values of Security_Mode None, Sign and
    // Sign_And_Encrypt.
    const uint32_t mode = uint32_t(Opt.Security_Type) + 1;
    const Endpoint* chosen = nullptr;
    std::string offered;
    for (const Endpoint& e : endpoints) {
        // An empty transport profile is accepted; otherwise the profile URI must contain "uatcp".
        if (!e.Transport.empty() && e.Transport.find("uatcp") == std::string::npos) continue;
        const Security_Policy* p = Policy_By_Uri(e.Policy_Uri);
        if (e.Mode >= 1 && e.Mode <= 3 && p) {
            std::string item = std::string(Mode_Name(int(e.Mode) - 1)) + "/" + p->Name;
            // Builds the de-duplicated "mode/policy" list used in the error text when no endpoint
            // matches, for example "None/None, Sign and Encrypt/…".
            if (offered.find(item) == std::string::npos) offered += (offered.empty() ? "" : ", ") + item;
        }
        // The first endpoint with both the wanted mode and the wanted policy URI is taken; later
        // matches are ignored.
        if (e.Mode == mode && e.Policy_Uri == wanted.Uri && !chosen) chosen = &e;
    }
    if (!chosen)
        throw Error(std::string("the server offers no endpoint with security ") + Mode_Name(Opt.Security_Type) +
                    " and policy " + wanted.Name + " (it offers: " + (offered.empty() ? "none" : offered) + ")");
    Endpoint ep = *chosen;

    if (!wanted.Is_None()) {
        if (ep.Server_Cert.empty()) throw Error("the server's endpoint carries no certificate");
        // The endpoint list came over an unsecured channel: anyone on the way may have
        // written it, so its certificate is pinned only after the secured channel is open.
        const Bytes leaf = Leaf_Certificate(ep.Server_Cert);
        // Trust is decided before the secured channel is opened, so a refused certificate never
        // gets a connection with our identity.
        const bool pin = Decide_Trust(leaf, ep.Server_Uri, wanted);
        Own = std::make_unique<Own_Identity>(Load_Or_Create_Identity(Opt.Pki_Dir));
        // The discovery channel's requests are added to the statistics here, because Shut_Down
        // only counts the channel alive at the end.
        Channel->Close();
        Stats.Requests += Channel->Requests_Sent();
        Channel = std::make_unique<Secure_Channel>(Address, Opt.Request_Timeout_Ms, Opt.Channel_Lifetime_Ms,
                                                   Opt.Buffer_Size, Limits, Opt.Make_Transport);
        Channel->Open(Security_Mode(mode), wanted, Own.get(), ep.Server_Cert, Opt.Connect_Timeout_Ms);
        // The server signed its answer to OpenSecureChannel with the certificate's key.
        if (pin) Trust_Store(Opt.Pki_Dir, Address.Host, Address.Port).Pin(leaf);
    }
    // Without security the discovery channel itself carries the session.
    Create_And_Activate(ep);
}

Session::Token_Choice Session::Choose_Token(const Endpoint& ep) const
{
    // Indexed by Opt.Authorization, which matches the user token type numbers compared below: 0
    // anonymous, 1 user name, 2 certificate.
    static const char* what[] = {"anonymous log-on", "user name and password", "a user certificate"};
    // The first token policy of the wanted kind whose security policy is known.
    bool kind_offered = false;
    for (const User_Token_Policy& t : ep.Tokens) {
        if (t.Token_Type != uint32_t(Opt.Authorization)) continue;
        kind_offered = true;
        const Security_Policy* p =
            t.Security_Policy_Uri.empty() ? Policy_By_Uri(ep.Policy_Uri) : Policy_By_Uri(t.Security_Policy_Uri);
        if (p) return {&t, p};
    }
    if (!kind_offered)
        throw Error(std::string("access denied: the server's endpoint does not accept ") + what[Opt.Authorization]);
    // Reached when the wanted token kind is offered but every such policy names a security policy
    // that Policy_By_Uri does not know.
    throw Error("the server's user token policies use only unknown security policies");
}

Bytes Session::Identity_Token(const Token_Choice& choice, const Bytes& server_cert, const Bytes& server_nonce,
                              Bytes& token_sig, std::string& token_sig_alg, uint32_t& encoding)
{
    const User_Token_Policy* token = choice.Token;
    const Security_Policy* token_policy = choice.Policy;
    Writer w;
    w.Str(token->Policy_Id);
    if (Opt.Authorization == 0) {
        encoding = enc::Anonymous_Token;
    } else if (Opt.Authorization == 1) {
        encoding = enc::User_Name_Token;
        w.Str(Opt.User_Name);
        // With token policy None the password goes in clear and the encryption algorithm stays
        // null; Create_And_Activate has already refused this case unless the channel encrypts or
        // plain passwords are allowed.
        if (token_policy->Is_None()) {
            w.Str(Opt.Password);
            w.Null_Str();
        } else {
            if (server_cert.empty()) throw Error("the server gave no certificate to encrypt the password with");
            // On an unsecured channel the session's certificate has not been trust-checked yet, so
            // it is checked here before the password is encrypted for it; a pin is kept for after
            // a successful ActivateSession.
            if (Opt.Security_Type == 0 && Decide_Trust(Leaf_Certificate(server_cert), Server_Uri, *token_policy))
                Pin_After_Log_On = Leaf_Certificate(server_cert);
            Pkey key = Public_Key_Of_Der_Cert(server_cert);
            Writer plain;
            // The encrypted secret is a 32-bit length of password plus nonce, then the password
            // bytes, then the server nonce; for example, an 8-byte password and a 32-byte nonce
            // give a length of 40.
            plain.U32(uint32_t(Opt.Password.size() + server_nonce.size()));
            plain.Raw(reinterpret_cast<const uint8_t*>(Opt.Password.data()), Opt.Password.size());
            plain.Raw(server_nonce);
            Bytes secret = Asym_Encrypt(token_policy->Asym_Enc, key.get(), plain.Buf.data(), plain.Size());
            w.Byte_Str(secret);
            w.Str(token_policy->Asym_Enc_Uri);
        }
    } else {
        encoding = enc::X509_Token;
        Bytes der = Der_Of_Pem_Cert(Opt.User_Cert_Pem);
        Pkey key = Private_Key_Of_Pem(Opt.User_Key_Pem);
        w.Byte_Str(der);
        // A certificate token under policy None is still signed, with the policy of code 3.
        const Security_Policy& sp = token_policy->Is_None() ? Policy_By_Code(3) : *token_policy;
        // The user's key signs the server certificate followed by the server nonce, the same data
        // the client signature covers.
        Bytes data = Concat(server_cert, server_nonce);
        token_sig = Asym_Sign(sp, key.get(), data.data(), data.size());
        token_sig_alg = sp.Asym_Sign_Uri;
    }
    return w.Buf;
}

void Session::Create_And_Activate(const Endpoint& ep)
{
    // The channel's policy, chosen as in Connect; it decides whether the session signatures are
    // made and checked.
    const Security_Policy& policy = Opt.Security_Type == 0 ? Policy_By_Code(0) : Policy_By_Code(Opt.Security_Policy);
    const Token_Choice choice = Choose_Token(ep);
    // Refuses to send a password in clear: a user-name token whose policy is None, on a channel
    // that is not Sign and Encrypt, unless Allow_Plain_Password is set.
    if (Opt.Authorization == 1 && choice.Policy->Is_None() && Opt.Security_Type != 2 && !Opt.Allow_Plain_Password)
        throw Error(std::string(OPCUA_SEARCH_PLAIN_PASSWORD_REFUSED) + ": neither the channel (security " +
                    Mode_Name(Opt.Security_Type) + ") nor the server's user token policy (None) encrypts it");
    // A user token encrypted or signed under a policy names the client's certificate
    // in the session, also on an unsecured channel: servers check it against the token.
    if (!Own && Opt.Authorization != 0 && !choice.Policy->Is_None())
        Own = std::make_unique<Own_Identity>(Load_Or_Create_Identity(Opt.Pki_Dir));
    Server_Uri = ep.Server_Uri;
    Bytes client_nonce = Random_Bytes(32);
    Writer w;
    Header(w, enc::Create_Session_Request);
    // The application URI must match our certificate when one is sent, so it is taken from the
    // identity when there is one.
    w.Str(Own ? Own->Application_Uri : Application_Uri());
    w.Str("urn:SWX9K41:opcua_search");
    w.Loc_Text({"", "SWX9K41 OPC UA Search"});
    w.U32(1);              // client
    w.Null_Str();          // gateway server uri
    w.Null_Str();          // discovery profile uri
    w.I32(0);              // discovery urls
    w.Null_Str();          // server uri
    w.Str(Address.Url);
    w.Str("SWX9K41 scan");
    w.Byte_Str(client_nonce);
    if (Own) w.Byte_Str(Own->Cert_Der);
    else w.Null_Str();
    // The session timeout of 60000 ms and our largest message size are what the client asks for.
    w.Dbl(60000.0);        // session timeout
    w.U32(Secure_Channel::Our_Max_Message);
    Bytes resp = Call(w);
    Reader r(resp);
    Read_Response_Start(r, enc::Create_Session_Response, "CreateSession");
    r.Node();              // session id
    Auth_Token = r.Node();
    r.Dbl();               // revised timeout
    Bytes server_nonce = r.Byte_Str();
    Bytes server_cert = r.Byte_Str();
    int32_t n = r.Array_Len(1000);
    // The endpoint list in the response is read only to move past it.
    for (int32_t i = 0; i < n; ++i) Read_Endpoint(r);
    n = r.Array_Len(1000);
    for (int32_t i = 0; i < n; ++i) {
        // The software certificates are pairs of two strings, skipped one by one.
        r.Skip_String();
        r.Skip_String();
    }
    std::string sig_alg = r.Str();
    Bytes server_sig = r.Byte_Str();
    uint32_t max_request = r.U32();
    // A nonzero maximum request size from the server caps the channel's request size; zero leaves
    // the channel as it is.
    if (max_request) Channel->Limit_Request_Size(max_request);
    // Set as soon as the session exists, so Shut_Down closes it even if activation fails below.
    Session_Open = true;
    // An empty certificate in the response falls back to the endpoint's certificate.
    if (server_cert.empty()) server_cert = ep.Server_Cert;

    Bytes client_sig;
    if (!policy.Is_None()) {
        // The certificate that secured the channel must be the one that signs the session; only
        // the leaf certificates are compared.
        if (Leaf_Certificate(server_cert) != Leaf_Certificate(ep.Server_Cert))
            throw Error("the session's server certificate differs from the endpoint's");
        if (server_nonce.size() < 32) throw Error("the server sent a session nonce that is too short");
        Pkey server_key = Public_Key_Of_Der_Cert(server_cert);
        // The server's signature must cover our certificate followed by our nonce; Own is set here
        // because Connect created it for any policy other than None.
        Bytes data = Concat(Own->Cert_Der, client_nonce);
        if (!Asym_Verify(policy, server_key.get(), data.data(), data.size(), server_sig.data(), server_sig.size()))
            throw Error("the server's session signature is invalid");
        // Our signature covers the server certificate followed by the server's session nonce,
        // which was checked above to be at least 32 bytes.
        data = Concat(server_cert, server_nonce);
        client_sig = Asym_Sign(policy, Own->Key.get(), data.data(), data.size());
    }

    Bytes token_sig;
    std::string token_sig_alg;
    uint32_t token_encoding = 0;
    Bytes token = Identity_Token(choice, server_cert, server_nonce, token_sig, token_sig_alg, token_encoding);

    Writer a;
    Header(a, enc::Activate_Session_Request);
    if (policy.Is_None()) {
        a.Null_Str();
        a.Null_Str();
    } else {
        a.Str(policy.Asym_Sign_Uri);
        a.Byte_Str(client_sig);
    }
    a.I32(0);              // software certificates
    // One locale, "en".
    a.I32(1);
    a.Str("en");
    a.Encoding_Id(token_encoding);
    // The extension object's body is encoded as a byte string.
    a.U8(1);
    a.Byte_Str(token);
    if (token_sig.empty()) {
        a.Null_Str();
        a.Null_Str();
    } else {
        a.Str(token_sig_alg);
        a.Byte_Str(token_sig);
    }
    try {
        Bytes ar = Call(a);
        Reader rr(ar);
        Read_Response_Start(rr, enc::Activate_Session_Response, "ActivateSession");
        // The server could read the password encrypted for its certificate: it holds the key.
        if (!Pin_After_Log_On.empty()) Trust_Store(Opt.Pki_Dir, Address.Host, Address.Port).Pin(Pin_After_Log_On);
    } catch (const Service_Error& e) {
        if (Access_Denied(e.Status)) throw Error("access denied: the server refused the log-on (" + Status_Text(e.Status) + ")");
        throw;
    }
}

void Session::Read_Limits()
{
    Writer w;
    Header(w, enc::Read_Request);
    Read_Request_Fields(w);
    // The three values asked for, in this order, fill values[0] to values[2]: nodes per Read,
    // nodes per Browse, browse continuation points.
    const uint32_t ids[] = {Max_Nodes_Per_Read_Id, Max_Nodes_Per_Browse_Id, Max_Browse_Continuation_Points_Id};
    w.I32(3);
    for (uint32_t id : ids) Read_Value_Id(w, Node_Id::Num(id), Attr_Value);
    Bytes resp;
    try {
        resp = Call(w);
        ++Stats.Read_Requests;
        // A separate reader checks the response header inside the try, so a service fault of the
        // whole Read is caught here; the response is then read again from the start below.
        Reader head(resp);
        Read_Response_Start(head, enc::Read_Response, "Read");
    } catch (const Service_Error& e) {
        // The limits are a help, not a need (a server may even refuse three
        // nodes in one Read): go on with the fall-backs.
        if (e.Transport) throw;
        Stats.Max_Nodes_Per_Read = Read_Limit;
        Stats.Max_Nodes_Per_Browse = Browse_Limit;
        return;
    }
    Reader r(resp);
    Read_Response_Start(r, enc::Read_Response, "Read");
    int32_t n = r.Array_Len();
    uint32_t values[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
        Data_Value d = r.Data_Val();
        // Only a good scalar value of types 2 to 9 that is above zero counts; it is capped at
        // 1000000, so a server value of 5000000 becomes 1000000.
        if (i < 3 && d.Has_Value && !Is_Bad(d.Status) && !d.Value.Is_Array && d.Value.Type >= 2 && d.Value.Type <= 9 &&
            d.Value.Int > 0)
            values[i] = uint32_t(std::min<int64_t>(d.Value.Int, 1000000));
    }
    if (values[0]) Read_Limit = values[0];
    if (values[1]) Browse_Limit = values[1];
    // Stored as read, so 0 when the server gave no usable value.
    Continuation_Limit = values[2];
    Stats.Max_Nodes_Per_Read = Read_Limit;
    Stats.Max_Nodes_Per_Browse = Browse_Limit;
}

std::vector<Session::Browse_Result> Session::Read_Browse_Results(Reader& r, size_t expected)
{
    int32_t n = r.Array_Len();
    // Each requested node must have exactly one result, because results are matched to nodes by
    // position.
    if (size_t(n) != expected) throw DecodeError("browse answer has " + std::to_string(n) + " results for " +
                                                 std::to_string(expected) + " nodes");
    std::vector<Browse_Result> out(static_cast<size_t>(n));
    for (Browse_Result& b : out) {
        b.Status = r.U32();
        b.Continuation = r.Byte_Str();
        int32_t refs = r.Array_Len();
        b.Targets.reserve(size_t(refs));
        for (int32_t k = 0; k < refs; ++k) {
            r.Node();                          // reference type
            r.Bool();                          // is forward
            Expanded_Node_Id target = r.Expanded_Node();
            r.Qual_Name();                     // browse name
            r.Loc_Text();                      // display name
            uint32_t node_class = r.U32();
            r.Expanded_Node();                 // type definition
            // Nodes on other servers or named by namespace URI are outside this address space.
            if (target.Server_Index != 0 || !target.Namespace_Uri.empty()) continue;
            b.Targets.emplace_back(std::move(target.Id), node_class);
        }
    }
    return out;
}

void Session::Browse_All(std::vector<Variable>& vars)
{
    struct Pending {
        Node_Id Id;
        uint32_t Depth;
    };
    // The set of every node met so far keeps each node from being queued or listed twice, even
    // when references form cycles; the root counts as one node.
    std::unordered_set<Node_Id, Node_Id_Hash> seen;
    std::deque<Pending> queue;
    Node_Id root = Node_Id::Num(Objects_Folder);
    seen.insert(root);
    // The Objects folder is depth 1; each node found one level below gets its parent's depth plus
    // one.
    queue.push_back({root, 1});

    // Takes the references of one round of results; nodes refused for want of
    // continuation points go to retry.
    auto take = [&](std::vector<Browse_Result>& results, const std::vector<uint32_t>& depths,
                    std::vector<Bytes>& continuations, std::vector<uint32_t>& continuation_depths,
                    std::vector<Pending>* retry, const std::vector<Pending>* nodes) {
        for (size_t i = 0; i < results.size(); ++i) {
            Browse_Result& b = results[i];
            // Only the first Browse round passes retry and nodes, so nodes refused there for want
            // of continuation points are browsed again later; in BrowseNext rounds such results
            // are just skipped as bad.
            if (b.Status == status::Bad_No_Continuation_Points && retry && nodes) {
                retry->push_back((*nodes)[i]);
                continue;
            }
            if (Is_Bad(b.Status)) continue;   // a node that vanished or may not be browsed
            Stats.Browse_Levels = std::max(Stats.Browse_Levels, depths[i]);
            for (auto& t : b.Targets) {
                if (t.second != Node_Class_Object && t.second != Node_Class_Variable) continue;
                if (!seen.insert(t.first).second) continue;
                // The limit counts every distinct node met, Objects and Variables alike, including
                // the root.
                if (seen.size() > Opt.Max_Nodes)
                    throw Error("the address space has more than " + std::to_string(Opt.Max_Nodes) +
                                " nodes; scan stopped");
                if (t.second == Node_Class_Variable) {
                    Variable v;
                    v.Id = t.first;
                    vars.push_back(std::move(v));
                }
                // Variables are queued too, since they can have child nodes of their own.
                queue.push_back({std::move(t.first), depths[i] + 1});
            }
            // A result that was cut short leaves a continuation point; it is followed by
            // BrowseNext with the same depth.
            if (!b.Continuation.empty()) {
                continuations.push_back(std::move(b.Continuation));
                continuation_depths.push_back(depths[i]);
            }
        }
        Report_Progress(vars.size());
    };

    auto browse_next = [&](std::vector<Bytes>& continuations, std::vector<uint32_t>& depths) {
        while (!continuations.empty()) {
            // At most Browse_Limit continuation points per BrowseNext, taken from the front.
            size_t count = std::min<size_t>(continuations.size(), Browse_Limit);
            Writer w;
            Header(w, enc::Browse_Next_Request);
            w.Bool(false);
            w.I32(int32_t(count));
            for (size_t i = 0; i < count; ++i) w.Byte_Str(continuations[i]);
            try {
                Bytes resp = Call(w);
                ++Stats.Browse_Requests;
                Reader r(resp);
                Read_Response_Start(r, enc::Browse_Next_Response, "BrowseNext");
                std::vector<Browse_Result> results = Read_Browse_Results(r, count);
                std::vector<uint32_t> round_depths(depths.begin(), depths.begin() + long(count));
                // The used continuation points are removed before take runs, because take appends
                // the new ones to these same vectors and they must be kept.
                continuations.erase(continuations.begin(), continuations.begin() + long(count));
                depths.erase(depths.begin(), depths.begin() + long(count));
                take(results, round_depths, continuations, depths, nullptr, nullptr);
            } catch (const Service_Error& e) {
                // On a size refusal nothing has been removed, so the same continuation points are
                // sent again in a batch half as large.
                if (Batch_Too_Large(e.Status) && Browse_Limit > 1) {
                    Browse_Limit /= 2;
                    continue;
                }
                throw;
            }
        }
    };

    // The largest request body the server accepts, which the channel takes from the server's
    // limits.
    const size_t max_request = Channel->Max_Request_Size();
    while (!queue.empty()) {
        std::vector<Pending> batch;
        Writer w;
        Header(w, enc::Browse_Request);
        w.Node(Node_Id());     // view
        w.Date_Time(0);
        w.U32(0);
        // The most references asked for per node; a longer list ends in a continuation point.
        w.U32(Opt.Max_References_Per_Node);
        size_t count_pos = w.Size();
        // A placeholder count, patched at count_pos once the batch is known.
        w.I32(0);
        // A node is added only while more than 300 bytes stay free under the request size, as room
        // for one more entry and the rest of the message.
        while (!queue.empty() && batch.size() < Browse_Limit && w.Size() + 300 < max_request) {
            const Node_Id& n = queue.front().Id;
            w.Node(n);
            w.U32(0);                              // forward
            w.Node(Node_Id::Num(Hierarchical_References));
            w.Bool(true);
            // The node class mask is Object plus Variable, 1 | 2 = 3.
            w.U32(Node_Class_Object | Node_Class_Variable);
            w.U32(4);                              // result: node class
            batch.push_back(std::move(queue.front()));
            queue.pop_front();
        }
        w.Put_U32_At(count_pos, uint32_t(batch.size()));
        std::vector<Bytes> continuations;
        std::vector<uint32_t> continuation_depths;
        std::vector<Pending> retry;
        try {
            Bytes resp = Call(w);
            ++Stats.Browse_Requests;
            // Nodes are counted and their depth levels tallied when the answer arrives, before it
            // is decoded.
            Stats.Nodes_Browsed += uint32_t(batch.size());
            for (const Pending& p : batch) {
                if (Stats.Level_Sizes.size() < p.Depth) Stats.Level_Sizes.resize(p.Depth);
                ++Stats.Level_Sizes[p.Depth - 1];
            }
            Reader r(resp);
            Read_Response_Start(r, enc::Browse_Response, "Browse");
            std::vector<Browse_Result> results = Read_Browse_Results(r, batch.size());
            std::vector<uint32_t> depths;
            for (const Pending& p : batch) depths.push_back(p.Depth);
            take(results, depths, continuations, continuation_depths, &retry, &batch);
        } catch (const Service_Error& e) {
            if (Batch_Too_Large(e.Status) && Browse_Limit > 1) {
                // The next batch is half the refused batch, at least 1; for example 1000 nodes
                // give a limit of 500. The nodes go back to the front of the queue in their old
                // order.
                Browse_Limit = std::max<uint32_t>(1, uint32_t(batch.size() / 2));
                for (auto it = batch.rbegin(); it != batch.rend(); ++it) queue.push_front(std::move(*it));
                continue;
            }
            throw;
        }
        // Every node was refused for want of continuation points and none are held to follow, so
        // no further progress is possible.
        if (!retry.empty() && retry.size() == batch.size() && continuations.empty())
            throw Error("the server has no browse continuation points left");
        // Following the continuation points ends them on the server, which frees points before the
        // retried nodes go back to the front of the queue.
        browse_next(continuations, continuation_depths);
        for (auto it = retry.rbegin(); it != retry.rend(); ++it) queue.push_front(std::move(*it));
    }
}

void Session::Read_Attributes(std::vector<Variable>& vars)
{
    const uint32_t attrs[3] = {Attr_Display_Name, Attr_Data_Type, Attr_Access_Level};
    // Three reads per variable: the operation index op selects variable op / 3 and attribute op %
    // 3, so op 7 is the data type of variable 2.
    const size_t total = vars.size() * 3;
    const size_t max_request = Channel->Max_Request_Size();
    std::vector<Node_Id> type_ids(vars.size());
    size_t done = 0;
    while (done < total) {
        Writer w;
        Header(w, enc::Read_Request);
        Read_Request_Fields(w);
        size_t count_pos = w.Size();
        w.I32(0);
        size_t count = 0;
        // A batch ends at the operation total, at Read_Limit, or when fewer than 300 bytes stay
        // under the request size; a batch may end in the middle of a variable's three attributes.
        while (done + count < total && count < Read_Limit && w.Size() + 300 < max_request) {
            size_t op = done + count;
            Read_Value_Id(w, vars[op / 3].Id, attrs[op % 3]);
            ++count;
        }
        w.Put_U32_At(count_pos, uint32_t(count));
        Bytes resp;
        try {
            resp = Call(w);
            ++Stats.Read_Requests;
            Reader r(resp);
            Read_Response_Start(r, enc::Read_Response, "Read");
            int32_t n = r.Array_Len();
            if (size_t(n) != count) throw DecodeError("read answer has the wrong number of results");
            for (size_t i = 0; i < count; ++i) {
                size_t op = done + i;
                Variable& v = vars[op / 3];
                Data_Value d = r.Data_Val();
                // A value counts only if present, not bad and not an array; otherwise the field
                // keeps its default.
                bool ok = d.Has_Value && !Is_Bad(d.Status) && !d.Value.Is_Array;
                switch (op % 3) {
                case 0:
                    // The display name is taken from a localized text (type 21) or from a plain
                    // string (type 12).
                    if (ok && d.Value.Type == 21) v.Display_Name = d.Value.Loc.Text;
                    else if (ok && d.Value.Type == 12) v.Display_Name = d.Value.Text;
                    break;
                case 1:
                    // Type 17 carries a node id; the data type id is resolved later from type_ids.
                    if (ok && d.Value.Type == 17) type_ids[op / 3] = d.Value.Id;
                    break;
                case 2:
                    // Integer types 2 to 9; only the two lowest bits of the access level are kept.
                    if (ok && d.Value.Type >= 2 && d.Value.Type <= 9) v.Access = uint8_t(d.Value.Int & 0x03);
                    break;
                }
            }
        } catch (const Service_Error& e) {
            if (Batch_Too_Large(e.Status) && count > 1) {
                // The same operations are sent again, since done is not advanced, with the limit
                // set to half the refused count; 200 operations give 100.
                Read_Limit = std::max<uint32_t>(1, uint32_t(count / 2));
                continue;
            }
            throw;
        }
        done += count;
    }
    Resolve_Data_Types(vars, type_ids);
}

bool Is_Resolved(const Node_Id& t)
{
    // A type counts as resolved when it is numeric 1 to 25 in namespace 0 or the Enumeration type,
    // the ids Data_Type_Code turns into a code directly.
    return t.Ns == 0 && t.Type == Id_Type::Numeric && ((t.Numeric >= 1 && t.Numeric <= 25) || t.Numeric == Enumeration_Type);
}

void Session::Resolve_Data_Types(std::vector<Variable>& vars, std::vector<Node_Id>& type_ids)
{
    std::vector<std::pair<Node_Id, Node_Id>> parents;
    std::unordered_set<Node_Id, Node_Id_Hash> asked;
    std::vector<Node_Id> pending;
    for (const Node_Id& t : type_ids)
        if (!t.Is_Null() && !Is_Resolved(t) && asked.insert(t).second) pending.push_back(t);

    const size_t max_request = Channel->Max_Request_Size();
    // Each round climbs one level of the type hierarchy for every open type.
    for (int depth = 0; depth < 32 && !pending.empty(); ++depth) {
        ++Stats.Type_Levels;
        std::vector<Node_Id> next;
        size_t done = 0;
        while (done < pending.size()) {
            Writer w;
            Header(w, enc::Browse_Request);
            w.Node(Node_Id());
            w.Date_Time(0);
            w.U32(0);
            // Only the first inverse HasSubtype reference is asked for, the direct supertype.
            w.U32(1);          // one supertype is enough
            size_t count_pos = w.Size();
            w.I32(0);
            size_t count = 0;
            while (done + count < pending.size() && count < Browse_Limit && w.Size() + 300 < max_request) {
                w.Node(pending[done + count]);
                w.U32(1);      // inverse
                w.Node(Node_Id::Num(Has_Subtype));
                w.Bool(false);
                w.U32(Node_Class_Data_Type);
                w.U32(0);
                ++count;
            }
            w.Put_U32_At(count_pos, uint32_t(count));
            Bytes resp = Call(w);
            ++Stats.Browse_Requests;
            Reader r(resp);
            Read_Response_Start(r, enc::Browse_Response, "Browse");
            std::vector<Browse_Result> results = Read_Browse_Results(r, count);
            std::vector<Bytes> release;
            for (size_t i = 0; i < count; ++i) {
                Browse_Result& b = results[i];
                if (!b.Continuation.empty()) release.push_back(std::move(b.Continuation));
                // A type whose browse failed or that has no supertype stays unresolved.
                if (Is_Bad(b.Status) || b.Targets.empty()) continue;
                const Node_Id& parent = b.Targets.front().first;
                parents.emplace_back(pending[done + i], parent);
                // The supertype is browsed in the next round unless it is resolved or was asked
                // about already, which also stops any cycle in the parents.
                if (!Is_Resolved(parent) && asked.insert(parent).second) next.push_back(parent);
            }
            if (!release.empty()) {
                // Continuation points that are not followed are handed back at once.
                Writer x;
                Header(x, enc::Browse_Next_Request);
                // The release flag set to true ends these continuation points without fetching
                // more references.
                x.Bool(true);
                x.I32(int32_t(release.size()));
                for (const Bytes& c : release) x.Byte_Str(c);
                Bytes xr = Call(x);
                ++Stats.Browse_Requests;
            }
            done += count;
        }
        pending = std::move(next);
    }
    // Each variable's type is resolved by walking the child-to-parent pairs that were gathered.
    for (size_t i = 0; i < vars.size(); ++i) vars[i].Data_Type = Data_Type_Code(type_ids[i], parents);
}

std::vector<Variable> Session::Run()
{
    // The limits are set before Connect because each Secure_Channel receives a copy of them when
    // it is built.
    Limits.Cancel = Opt.Cancel;
    if (Opt.Scan_Timeout_Ms > 0) {
        Limits.Ms = Opt.Scan_Timeout_Ms;
        Limits.End = Clock::now() + std::chrono::milliseconds(Opt.Scan_Timeout_Ms);
    }
    if (Opt.Progress) {
        Opt.Progress->Variables_Found = 0;
        Opt.Progress->Nodes_Browsed = 0;
    }
    Connect();
    Read_Limits();
    std::vector<Variable> vars;
    Browse_All(vars);
    Read_Attributes(vars);
    // If any step throws, the destructor still runs Shut_Down and closes the session and the
    // channel.
    Shut_Down();
    return vars;
}

} // namespace

int32_t Data_Type_Code(const Node_Id& data_type, const std::vector<std::pair<Node_Id, Node_Id>>& parents)
{
    // Follows supertypes until a resolved type; for example, a type whose parent is numeric 11 in
    // namespace 0 gives code 10, and the Enumeration type gives 5, the code of numeric 6.
    Node_Id t = data_type;
    for (int depth = 0; depth <= 32; ++depth) {
        if (t.Is_Null()) return -1;
        if (Is_Resolved(t)) return t.Numeric == Enumeration_Type ? 5 : int32_t(t.Numeric) - 1;
        // A linear search of the pairs; the 33-step bound ends any loop among them with -1.
        auto it = std::find_if(parents.begin(), parents.end(), [&](const auto& p) { return p.first == t; });
        if (it == parents.end()) return -1;
        t = it->second;
    }
    return -1;
}

std::vector<Variable> Scan(const Scan_Options& options, Scan_Statistics* stats)
{
    Scan_Statistics local;
    Scan_Statistics& s = stats ? *stats : local;
    // The statistics are reset even when the caller passes its own, so they describe only this
    // scan.
    s = Scan_Statistics();
    Session session(options, s);
    return session.Run();
}

} // namespace opcua
