// The C interface: runs a scan and keeps its records and texts until the next one.
#include "opcua_search.h"

#include "client.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Keeps a record together with the texts its pointers refer to, so those pointers stay valid until
// the next opcua_client_begin.
struct Kept_Variable {
    opcua_structure Record{};
    std::string String_Id;
    std::string Byte_String_Id;
    std::string Display_Name;
};

// Guards Kept, Last_Error, Pki_Folder and the trust hook. opcua_client_begin holds it for the
// whole scan, so the other entry points that take it wait until the scan ends.
std::mutex Lock;
std::vector<Kept_Variable> Kept;
std::string Last_Error;
std::string Pki_Folder;

// Read and written from any thread, without Lock (which a running scan holds).
opcua::Scan_Progress Progress;
// These are atomics, so their setters need no Lock and may be called while a scan runs. A scan
// reads them once, when it starts.
std::atomic<int32_t> Request_Timeout_Ms{OPCUA_SEARCH_REQUEST_TIMEOUT_MS};
std::atomic<int32_t> Scan_Timeout_Ms{OPCUA_SEARCH_SCAN_TIMEOUT_MS};
std::atomic<bool> Allow_Plain_Password{false};
// Written and read under Lock only. opcua_client_begin copies both into the scan's callback.
opcua_trust_hook Trust_Hook = nullptr;
void* Trust_Context = nullptr;

// Hands a certificate's facts to the caller's hook in the C form.
opcua::Trust_Answer Ask_Hook(opcua_trust_hook hook, void* context, const std::string& address,
                             const opcua::Certificate_Facts& f)
{
    // Hosts are joined with ", " and problems with line breaks. These strings, like the
    // Certificate_Facts members, live until the hook returns, which matches the promise that the
    // texts are valid during the call only.
    std::string hosts, problems;
    for (const std::string& h : f.Host_Names) hosts += (hosts.empty() ? "" : ", ") + h;
    for (const std::string& p : f.Problems) problems += (problems.empty() ? "" : "\n") + p;
    opcua_certificate_info info{};
    info.server_address = address.c_str();
    info.subject = f.Subject.c_str();
    info.issuer = f.Issuer.c_str();
    info.valid_from = f.Valid_From.c_str();
    info.valid_to = f.Valid_To.c_str();
    info.sha256_fingerprint = f.Sha256.c_str();
    info.application_uri = f.Application_Uri.c_str();
    info.host_names = hosts.c_str();
    info.problems = problems.c_str();
    info.replaces_pinned = f.Replaces_Pinned ? 1 : 0;
    info.pinned_sha256_fingerprint = f.Pinned_Sha256.c_str();
    // Any other answer, including unknown values, counts as a rejection.
    switch (hook(&info, context)) {
    case OPCUA_TRUST_ONCE: return opcua::Trust_Answer::Once;
    case OPCUA_TRUST_ALWAYS: return opcua::Trust_Answer::Always;
    default: return opcua::Trust_Answer::Reject;
    }
}

// A cancel reaches only the scan that runs when it is made: the flag is cleared when a scan
// starts and when it ends, under a lock of its own so that no cancel falls between.
std::mutex Cancel_Lock;
bool Scan_Running = false;
std::atomic<bool> Cancel_Requested{false};

// A guard around one scan. On construction it marks a scan as running and clears any earlier
// cancel. On destruction it clears both, also when the scan throws.
class Running_Scan {
public:
    Running_Scan() { Set(true); }
    ~Running_Scan() { Set(false); }
    Running_Scan(const Running_Scan&) = delete;
    Running_Scan& operator=(const Running_Scan&) = delete;

private:
    static void Set(bool running)
    {
        std::lock_guard<std::mutex> guard(Cancel_Lock);
        Scan_Running = running;
        // Clearing the flag here at both ends means a cancel made before the scan starts, or after
        // it ends, never reaches it.
        Cancel_Requested = false;
    }
};

// A null C text becomes an empty string.
std::string Text(const char* p) { return p ? std::string(p) : std::string(); }

std::string Default_Pki_Folder()
{
    namespace fs = std::filesystem;
    // The folder of the program that loaded the library.
#if defined(_WIN32)
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(sizeof buf / sizeof buf[0]));
    // A result equal to the buffer size means the path was cut off, so the code falls through to
    // the working folder.
    if (n > 0 && n < sizeof buf / sizeof buf[0]) return (fs::path(buf).parent_path() / "PKI").string();
#elif defined(__linux__)
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) return (exe.parent_path() / "PKI").string();
#endif
    // The fallback on other platforms, or when the program's path is unknown, is the current
    // working folder rather than the program's folder.
    return (fs::current_path() / "PKI").string();
}

std::string Byte_String_Text(const std::string& bytes)
{
    // An empty ByteString counts as not printable and gives "0x" with no digits. Example: bytes
    // 0x01 0xAB give "0x01AB", while "ab" stays "ab".
    bool printable = !bytes.empty();
    for (unsigned char c : bytes)
        if (c < 0x20 || c > 0x7E) printable = false;
    if (printable) return bytes;
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// A text handed to the caller ends at its first zero byte.
std::string Zero_Free(const std::string& s) { return s.substr(0, s.find('\0')); }

// Sets only the fields of the record's identifier type; the others keep the zeroes of the
// value-initialised record. The text pointers are filled in later by opcua_client_begin.
void Fill(Kept_Variable& k, const opcua::Variable& v)
{
    opcua_structure& r = k.Record;
    r.nameSpaceIndex = v.Id.Ns;
    r.identifierType = uint16_t(v.Id.Type);
    switch (v.Id.Type) {
    case opcua::Id_Type::Numeric: r.numeric = v.Id.Numeric; break;
    case opcua::Id_Type::String: k.String_Id = Zero_Free(v.Id.Text); break;
    case opcua::Id_Type::ByteString: k.Byte_String_Id = Byte_String_Text(v.Id.Text); break;
    case opcua::Id_Type::Guid:
        r.guide1 = v.Id.Guid_Value.Data1;
        r.guide2 = v.Id.Guid_Value.Data2;
        r.guide3 = v.Id.Guid_Value.Data3;
        std::memcpy(r.guide4, v.Id.Guid_Value.Data4, 8);
        break;
    }
    k.Display_Name = Zero_Free(v.Display_Name);
    r.dataType = v.Data_Type;
    r.accessLevel = v.Access;
}

} // namespace

extern "C" {

OPCUA_SEARCH_API int32_t OPCUA_SEARCH_CALL opcua_client_begin(opcua_server_to_discover server)
{
    std::lock_guard<std::mutex> guard(Lock);
    // The previous scan's records and texts are freed first, so any pointers handed out earlier
    // stop being valid.
    Kept.clear();
    Kept.shrink_to_fit();
    Last_Error.clear();
    // Resetting before the scan makes opcua_scan_progress report 0 at its start.
    Progress.Variables_Found = 0;
    Progress.Nodes_Browsed = 0;
    // Created inside Lock. Its destructor ends the running state on every way out of this
    // function.
    Running_Scan running;
    try {
        opcua::Scan_Options o;
        o.Url = Text(server.server_address);
        o.Authorization = server.user_pass_auth_flag;
        o.User_Name = Text(server.username);
        o.Password = Text(server.password);
        o.User_Cert_Pem = Text(server.cert);
        o.User_Key_Pem = Text(server.priv_key);
        o.Security_Type = server.security_type;
        o.Security_Policy = server.security_policy;
        o.Pki_Dir = Pki_Folder.empty() ? Default_Pki_Folder() : Pki_Folder;
        o.Connect_Timeout_Ms = OPCUA_SEARCH_CONNECT_TIMEOUT_MS;
        // The atomics are read once here, so a change made during a scan applies only to later
        // ones.
        o.Request_Timeout_Ms = Request_Timeout_Ms;
        o.Scan_Timeout_Ms = Scan_Timeout_Ms;
        o.Allow_Plain_Password = Allow_Plain_Password;
        if (Trust_Hook) {
            // The hook, its context and the address are copied into the callback, so it depends
            // neither on the globals nor on o.Url.
            const opcua_trust_hook hook = Trust_Hook;
            void* const context = Trust_Context;
            const std::string address = o.Url;
            o.Trust = [hook, context, address](const opcua::Certificate_Facts& f) {
                return Ask_Hook(hook, context, address, f);
            };
        }
        o.Cancel = &Cancel_Requested;
        o.Progress = &Progress;
        // Throwing here lands in the same catch, so an empty address gives -1 with this reason.
        if (o.Url.empty()) throw opcua::Error("no server address");
        std::vector<opcua::Variable> vars = opcua::Scan(o);
        // The count must fit the int32_t return value.
        if (vars.size() > 0x7FFFFFFF) throw opcua::Error("too many variables");
        Kept.resize(vars.size());
        for (size_t i = 0; i < vars.size(); ++i) Fill(Kept[i], vars[i]);
        // Pointers are taken once the vector no longer moves.
        for (Kept_Variable& k : Kept) {
            opcua_structure& r = k.Record;
            // Codes 3 and 5 are the header's String and ByteString types; records of other types
            // leave these pointers null.
            if (r.identifierType == 3) {
                r.stringname = k.String_Id.c_str();
                r.stringLength = int32_t(k.String_Id.size());
            }
            if (r.identifierType == 5) {
                r.byteString = k.Byte_String_Id.c_str();
                r.byteStringLength = int32_t(k.Byte_String_Id.size());
            }
            // displayName is set for every record, pointing to an empty text rather than null when
            // there is no name.
            r.displayName = k.Display_Name.c_str();
            r.displayNameLength = int32_t(k.Display_Name.size());
        }
        return int32_t(Kept.size());
    } catch (const std::exception& e) {
        // On failure no records remain, so opcua_return_variable gives a zeroed record for any
        // index.
        Kept.clear();
        Last_Error = e.what();
    } catch (...) {
        Kept.clear();
        Last_Error = "unexpected failure";
    }
    return -1;
}

OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_return_variable(opcua_structure* buffer, int32_t index)
{
    if (!buffer) return;
    std::lock_guard<std::mutex> guard(Lock);
    // An out-of-range index, including every index after a failed scan, gives zeroes rather than
    // an error.
    if (index < 0 || size_t(index) >= Kept.size()) {
        std::memset(buffer, 0, sizeof *buffer);
        return;
    }
    *buffer = Kept[size_t(index)].Record;
}

OPCUA_SEARCH_API const char* OPCUA_SEARCH_CALL opcua_last_error(void)
{
    std::lock_guard<std::mutex> guard(Lock);
    // The pointer stays valid after Lock is released, until the next opcua_client_begin clears
    // Last_Error.
    return Last_Error.c_str();
}

OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_pki_folder(const char* folder)
{
    std::lock_guard<std::mutex> guard(Lock);
    Pki_Folder = Text(folder);
}

OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_scan_progress(int32_t* variables_found, int32_t* nodes_browsed)
{
    // Each count is clamped to 0x7FFFFFFF so that it fits int32_t.
    if (variables_found) *variables_found = int32_t(std::min<uint32_t>(Progress.Variables_Found, 0x7FFFFFFF));
    if (nodes_browsed) *nodes_browsed = int32_t(std::min<uint32_t>(Progress.Nodes_Browsed, 0x7FFFFFFF));
}

OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_cancel(void)
{
    std::lock_guard<std::mutex> guard(Cancel_Lock);
    // The flag is set only while a scan runs. Cancel_Lock makes this check exclusive with
    // Running_Scan's resets, so a cancel cannot land between the end of one scan and the start of
    // the next.
    if (Scan_Running) Cancel_Requested = true;
}

OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_request_timeout(int32_t ms)
{
    // Zero or a negative value restores the default.
    Request_Timeout_Ms = ms > 0 ? ms : OPCUA_SEARCH_REQUEST_TIMEOUT_MS;
}

OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_scan_timeout(int32_t ms)
{
    Scan_Timeout_Ms = ms > 0 ? ms : OPCUA_SEARCH_SCAN_TIMEOUT_MS;
}

OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_trust_hook(opcua_trust_hook hook, void* context)
{
    // Takes Lock, so a change waits until any running scan has ended.
    std::lock_guard<std::mutex> guard(Lock);
    Trust_Hook = hook;
    Trust_Context = context;
}

OPCUA_SEARCH_API void OPCUA_SEARCH_CALL opcua_set_allow_plain_password(int32_t allow)
{
    // Any nonzero value allows the password to be sent.
    Allow_Plain_Password = allow != 0;
}

} // extern "C"
