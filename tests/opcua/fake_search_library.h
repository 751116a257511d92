#pragma once
// A scripted OPC UA search library behind the function table: it returns prepared records, can
// hold a scan until the test releases it (to look at the window meanwhile), reports progress
// figures and honours a cancel the way the real library does: only while a scan runs.
#include "opcua/opcua_search_library.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace swx::test {

class Fake_Search {
public:
    // One variable as the library returns it; null texts stay null.
    struct Variable {
        opcua_structure Record{};
        std::string String_Id, Byte_String, Display_Name;
        bool Null_Name = false;
    };

    // The script of the next scans (all reset by Reset()).
    static inline std::vector<Variable> Variables;
    static inline int32_t Result = -2;   // what Client_Begin returns; -2: the number of Variables
    static inline std::string Error;
    // Client_Begin waits at its entry until Open_Gate (the scan has not begun for the library).
    static inline bool Gate_Closed = false;
    // Client_Begin, once running, waits until Release or a cancel.
    static inline bool Hold = false;

    // What the scans saw.
    static inline std::atomic<int> Begin_Calls{0};
    static inline std::atomic<bool> Entered{false};   // a Client_Begin has been entered
    static inline std::atomic<bool> Running{false};   // a scan runs for the library
    static inline std::string Address, User, Password;
    static inline int32_t Authorization = -1, Security_Type = -1, Security_Policy = -1;
    static inline std::atomic<int32_t> Found{0}, Browsed{0};
    // The scan meets a certificate not trusted yet (replacing a pinned one when Changed_Cert) and
    // asks the trust hook; a refusal fails the scan as the real library does.
    static inline bool Untrusted_Cert = false, Changed_Cert = false;
    // The scan would send the password in clear text: it fails unless allowed.
    static inline bool Plain_Password = false;
    static inline std::vector<int32_t> Trust_Answers;   // what the hook answered, scan by scan
    static inline std::vector<bool> Plain_Allowed;      // the consent each scan had

    static void Reset()
    {
        std::lock_guard<std::mutex> guard(Lock);
        Variables.clear();
        Result = -2;
        Error.clear();
        Gate_Closed = false;
        Hold = false;
        Released = false;
        Cancelled = false;
        Begin_Calls = 0;
        Entered = false;
        Running = false;
        Address.clear();
        User.clear();
        Password.clear();
        Authorization = Security_Type = Security_Policy = -1;
        Found = 0;
        Browsed = 0;
        Last_Error.clear();
        Untrusted_Cert = Changed_Cert = Plain_Password = false;
        Trust_Answers.clear();
        Plain_Allowed.clear();
        Hook = nullptr;
        Hook_Context = nullptr;
        Allow_Plain = false;
    }

    static void Open_Gate()
    {
        std::lock_guard<std::mutex> guard(Lock);
        Gate_Closed = false;
        Changed.notify_all();
    }
    static void Release()
    {
        std::lock_guard<std::mutex> guard(Lock);
        Released = true;
        Changed.notify_all();
    }

    static const Search_Library& Library()
    {
        static const Search_Library table{Begin,  Return_Variable, Get_Last_Error,          Progress,
                                          Cancel, Set_Hook,        Set_Allow_Plain_Password};
        return table;
    }

    static Variable Numeric(uint32_t id, const char* name, int32_t dataType, uint8_t access, uint16_t ns = 2)
    {
        Variable v;
        v.Record.nameSpaceIndex = ns;
        v.Record.identifierType = 0;
        v.Record.numeric = id;
        v.Display_Name = name;
        v.Record.dataType = dataType;
        v.Record.accessLevel = access;
        return v;
    }
    static Variable Text_Id(uint16_t type, const char* id, const char* name, int32_t dataType, uint8_t access)
    {
        Variable v = Numeric(0, name, dataType, access);
        v.Record.identifierType = type;
        (type == 5 ? v.Byte_String : v.String_Id) = id;
        return v;
    }

private:
    static inline std::mutex Lock;
    static inline std::condition_variable Changed;
    static inline bool Released = false;
    static inline bool Cancelled = false;
    static inline std::string Last_Error;
    static inline opcua_trust_hook Hook = nullptr;
    static inline void* Hook_Context = nullptr;
    static inline bool Allow_Plain = false;

    static void OPCUA_SEARCH_CALL Set_Hook(opcua_trust_hook hook, void* context)
    {
        std::lock_guard<std::mutex> guard(Lock);
        Hook = hook;
        Hook_Context = context;
    }
    static void OPCUA_SEARCH_CALL Set_Allow_Plain_Password(int32_t allow)
    {
        std::lock_guard<std::mutex> guard(Lock);
        Allow_Plain = allow != 0;
    }

    static int32_t OPCUA_SEARCH_CALL Begin(opcua_server_to_discover server)
    {
        std::unique_lock<std::mutex> guard(Lock);
        ++Begin_Calls;
        Entered = true;
        Address = server.server_address ? server.server_address : "";
        User = server.username ? server.username : "";
        Password = server.password ? server.password : "";
        Authorization = server.user_pass_auth_flag;
        Security_Type = server.security_type;
        Security_Policy = server.security_policy;
        Changed.wait(guard, [] { return !Gate_Closed; });
        if (Untrusted_Cert) {
            opcua_certificate_info info{};
            info.server_address = "opc.tcp://10.0.0.7:4840";
            info.subject = "CN=Line 3 PLC";
            info.issuer = "CN=Line 3 PLC";
            info.valid_from = "2020-01-01 00:00:00 UTC";
            info.valid_to = "2021-01-01 00:00:00 UTC";
            info.sha256_fingerprint = "AA:BB";
            info.application_uri = "urn:plc";
            info.host_names = "plc3";
            info.problems = "expired on 2021-01-01 00:00:00 UTC\nissued for plc3, not for 10.0.0.7";
            info.replaces_pinned = Changed_Cert ? 1 : 0;
            info.pinned_sha256_fingerprint = Changed_Cert ? "CC:DD" : "";
            const int32_t answer = Hook ? Hook(&info, Hook_Context) : OPCUA_TRUST_REJECT;
            Trust_Answers.push_back(answer);
            if (answer != OPCUA_TRUST_ONCE && answer != OPCUA_TRUST_ALWAYS) {
                Last_Error = "the server certificate of 10.0.0.7:4840 is not trusted (SHA-256 AA:BB)";
                return -1;
            }
        }
        Plain_Allowed.push_back(Allow_Plain);
        if (Plain_Password && !Allow_Plain) {
            Last_Error = std::string(OPCUA_SEARCH_PLAIN_PASSWORD_REFUSED) + ": neither the channel nor the token policy";
            return -1;
        }
        Running = true;
        Cancelled = false;
        Released = false;
        if (Hold) Changed.wait(guard, [] { return Released || Cancelled; });
        Running = false;
        if (Cancelled) {
            Last_Error = "cancelled";
            return -1;
        }
        Last_Error = Error;
        return Result == -2 ? int32_t(Variables.size()) : Result;
    }

    static void OPCUA_SEARCH_CALL Return_Variable(opcua_structure* buffer, int32_t index)
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (index < 0 || size_t(index) >= Variables.size()) {
            *buffer = opcua_structure{};
            return;
        }
        const Variable& v = Variables[size_t(index)];
        *buffer = v.Record;
        buffer->stringname = v.Record.identifierType == 3 ? v.String_Id.c_str() : nullptr;
        buffer->byteString = v.Record.identifierType == 5 ? v.Byte_String.c_str() : nullptr;
        buffer->displayName = v.Null_Name ? nullptr : v.Display_Name.c_str();
    }

    static const char* OPCUA_SEARCH_CALL Get_Last_Error() { return Last_Error.c_str(); }

    static void OPCUA_SEARCH_CALL Progress(int32_t* found, int32_t* browsed)
    {
        if (found) *found = Found;
        if (browsed) *browsed = Browsed;
    }

    // As the real library: a cancel while no scan runs reaches nothing.
    static void OPCUA_SEARCH_CALL Cancel()
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Running) {
            Cancelled = true;
            Changed.notify_all();
        }
    }
};

} // namespace swx::test
