/*
 * Gives a variable's coded fields text accessors built on the domain conversions, and packs
 * guide1..guide4 into one GUID value and back.
 */
#include "opcua/opcua_model.h"

#include "common/int_text.h"

namespace swx {

QString TOPC_UA_Variable::NodeType() const
{
    return Node_Type_To_Text(identifierType);
}

void TOPC_UA_Variable::Set_NodeType(const QString& text)
{
    // Every code Text_To_Node_Type returns (0, 3, 4 or 5) fits in the 16-bit field.
    identifierType = std::uint16_t(Text_To_Node_Type(text));
}

QString TOPC_UA_Variable::NodeID() const
{
    return Node_ID_To_Text(identifierType, numeric, stringname, Guid(), byteString);
}

void TOPC_UA_Variable::Set_NodeID(const QString& text)
{
    switch (identifierType) {
    case Node_Numeric: {
        const std::int64_t v = Str_To_Int64_Def(text, 0);
        // Values outside the 32-bit unsigned range store 0. For example, "4294967296" and "-1"
        // both give 0, and unreadable text gives 0 through the default.
        numeric = v < 0 || v > 0xFFFFFFFFLL ? 0 : std::uint32_t(v);
        break;
    }
    case Node_String: stringname = text; break;
    case Node_ByteString: byteString = text; break;
    case Node_Guid: Set_Guid(Parse_Guid_Text(text)); break;
    default: break;
    }
}

QString TOPC_UA_Variable::VarType() const
{
    // Code 0 and any code outside 1..14 both read as entry 0, "Boolean".
    if (dataType < 1 || dataType > 14)
        return Var_Type_To_Text(0);
    return Var_Type_To_Text(dataType);
}

void TOPC_UA_Variable::Set_VarType(const QString& text)
{
    const int code = Find_Var_Type(text);
    // Unknown text stores 0 (Boolean), unlike Text_To_Var_Type, whose fallback is 1.
    dataType = code < 0 ? 0 : code;
}

TOPC_UA_Guid TOPC_UA_Variable::Guid() const
{
    return TOPC_UA_Guid{guide1, guide2, guide3, guide4};
}

void TOPC_UA_Variable::Set_Guid(const TOPC_UA_Guid& guid)
{
    guide1 = guid.data1;
    guide2 = guid.data2;
    guide3 = guid.data3;
    guide4 = guid.data4;
}

} // namespace swx
