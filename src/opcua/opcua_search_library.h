#pragma once
// The OPC UA search library as the configurator calls it: a small table of its functions, so that
// tests of the scan window can put a scripted library in its place.
#include <opcua_search.h>

#include <QString>

namespace swx {

struct Search_Library {
    // Runs a whole scan; the number of variables found, or -1 on failure (see opcua_search.h).
    int32_t(OPCUA_SEARCH_CALL* Client_Begin)(opcua_server_to_discover server);
    void(OPCUA_SEARCH_CALL* Return_Variable)(opcua_structure* buffer, int32_t index);
    // The reason of the last failure.
    const char*(OPCUA_SEARCH_CALL* Last_Error)();
    // Progress and cancel: callable from any thread while Client_Begin runs.
    void(OPCUA_SEARCH_CALL* Scan_Progress)(int32_t* variables_found, int32_t* nodes_browsed);
    void(OPCUA_SEARCH_CALL* Cancel)();
    // The trust hook and the consent to a clear-text password of later scans.
    void(OPCUA_SEARCH_CALL* Set_Trust_Hook)(opcua_trust_hook hook, void* context);
    void(OPCUA_SEARCH_CALL* Set_Allow_Plain_Password)(int32_t allow);
};

// The library the program is linked with.
const Search_Library& Real_Search_Library();

// Makes the library keep its certificates (own, trusted, rejected) in the folder PKI of the
// workspace folder `workspaceDir`, so that they are writable also for an installed program.
void Use_Workspace_Pki(const QString& workspaceDir);

} // namespace swx
