#pragma once
// Between the editor's records and the two records of the OPC UA search library: the server to
// browse, built from a TOPC_UA_Server with 8-bit copies of its texts, and the variables the
// library returns, turned into TOPC_UA_Variable records or shown as text.
#include "opcua/opcua_model.h"

#include <QByteArray>
#include <QString>
#include <opcua_search.h>

namespace swx {

// An opcua_server_to_discover whose texts it owns: the record's pointers stay valid for the
// holder's lifetime. Not copyable, so the pointers can never refer to another holder's texts.
class Server_To_Discover {
public:
    explicit Server_To_Discover(const TOPC_UA_Server& server);
    Server_To_Discover(const Server_To_Discover&) = delete;
    Server_To_Discover& operator=(const Server_To_Discover&) = delete;

    const opcua_server_to_discover& Record() const { return Rec; }

private:
    // Each text as the device sends it: the low byte of every character, zero-terminated.
    QByteArray Address, User, Password, Cert, Key;
    opcua_server_to_discover Rec{};
};

// The identifier of a scanned variable as text, by the same rule as TOPC_UA_Variable::NodeID.
QString Node_ID_To_Text(const opcua_structure& s);
// The display name of a scanned variable (UTF-8 from the library; null gives empty text).
QString Display_Name_Text(const opcua_structure& s);

// A new, enabled variable from a scanned one: namespace, identifier type and every identifier
// field, data type and display name copied; every other field keeps its default, so Time,
// Position and VarArray are still to be filled in.
TOPC_UA_Variable Variable_From_Scan(const opcua_structure& s);

} // namespace swx
