#pragma once
// The editors' records of the OPC UA client configuration: one server with its read and write
// variables. Texts hold what the user typed; they are checked only when the configuration is
// confirmed (Controllo_Dati). The coded fields of a variable (node type, node identifier,
// variable type) are reached as text through NodeType, NodeID and VarType.
#include "opcua/opcua_domains.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace swx {

class TOPC_UA_Variable {
public:
    bool Enable = false;
    QString DispalyName;
    QString OnChange; // "Y" or "N"
    QString OnCMD;    // "Y" or "N"
    QString OnTimer;  // "Y" or "N"
    QString VarArray; // "Variable" or "Array"
    QString Start;
    QString Len;
    QString Time;
    QString Position;
    QString StartBit = QStringLiteral("0");
    bool Swap = false;
    bool Swap_Word = false;
    bool Swap_All = false;
    QString Mnemonic;
    std::uint16_t nameSpaceIndex = 0;
    std::uint16_t identifierType = Node_Numeric;
    std::uint32_t numeric = 0;
    QString stringname;
    std::uint32_t guide1 = 0;
    std::uint16_t guide2 = 0;
    std::uint16_t guide3 = 0;
    std::array<std::uint8_t, 8> guide4{};
    QString byteString;
    std::int32_t dataType = 0;

    // The node identifier type as its display text; empty for the unused codes 1 and 2 and any
    // code above 5. Setting it takes any letter case; unknown text gives Numeric.
    QString NodeType() const;
    void Set_NodeType(const QString& text);

    // The identifier of the current node type as text. Setting it uses the current node type,
    // so the type is always set first: Numeric takes 0..4294967295 (anything else stores 0),
    // String and ByteString store the text unchanged, Guid is read tolerantly.
    QString NodeID() const;
    void Set_NodeID(const QString& text);

    // The variable type as its display text; any code outside 1..14 reads as "Boolean".
    // Setting it takes any letter case; unknown text gives Boolean (0).
    QString VarType() const;
    void Set_VarType(const QString& text);

    TOPC_UA_Guid Guid() const;
    void Set_Guid(const TOPC_UA_Guid& guid);
};

class TOPC_UA_Server {
public:
    bool Enable = false;
    QString ServerAddress;
    QString Authorization;
    QString UserName;
    QString Password;
    QString Certificate;
    QString PrivateKey;
    QString SecurityType;
    QString SecurityPolicy;
    QString Mnemonic;
    // The server owns its variables: they live and die with it.
    std::vector<TOPC_UA_Variable> Var_List_R;
    std::vector<TOPC_UA_Variable> Var_List_W;
};

// The servers of one configuration, in list order.
using OPC_UA_Server_List = std::vector<TOPC_UA_Server>;

} // namespace swx
