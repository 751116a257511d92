#pragma once
// The vocabulary of the OPC UA client configuration: authorization, security type, security
// policy, node identifier type and variable type, each with its display text (stored as is in
// OPC_UA_Client.xml, never translated) and its numeric code (carried by the image and the search
// library); the byte length of a variable type; the 16-byte GUID and its text forms.
//
// Every conversion has its own rule for input outside its domain; the rules differ on purpose
// (the editors fall back to one value, the image builder to another) and files already written
// depend on them.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace swx {

// Authorization: 0 "Anonymous", 1 "Username and Password", 2 "Certificate".
QString Authorization_To_Text(int code);   // any other code gives "Certificate"
int Text_To_Authorization(const QString& text); // exact match; any other text gives 2
const QStringList& Authorization_Texts();

// Security type: 0 "None", 1 "Sign", 2 "Sign and Encrypt".
QString Security_Type_To_Text(int code);   // any other code gives "Sign and Encrypt"
int Text_To_Security_Type(const QString& text); // exact match; any other text gives 2
const QStringList& Security_Type_Texts();

// Security policy: 0 "None" .. 5 "AES 256 SHA 256 RSA PSS".
QString Security_Policy_To_Text(int code);   // any other code gives "AES 256 SHA 256 RSA PSS"
int Text_To_Security_Policy(const QString& text); // exact match; any other text gives 5
const QStringList& Security_Policy_Texts();

// Node identifier type: 0 "Numeric", 3 "String", 4 "Guid", 5 "ByteString" (1 and 2 unused).
enum Node_Type_Code : int { Node_Numeric = 0, Node_String = 3, Node_Guid = 4, Node_ByteString = 5 };
QString Node_Type_To_Text(int code);   // 1, 2, negative and above 5 give empty text
int Text_To_Node_Type(const QString& text); // case-insensitive; any other text gives 0
const QStringList& Node_Type_Texts(); // the four texts in code order

// Variable type: code = OPC UA built-in type id - 1, 0 "Boolean" .. 14 "ByteString".
QString Var_Type_To_Text(int code);   // outside 0..14 gives empty text
int Text_To_Var_Type(const QString& text); // case-insensitive; any other text gives 1 (Int8)
int Find_Var_Type(const QString& text);    // case-insensitive; any other text gives -1
const QStringList& Var_Type_Texts(); // the fifteen texts in code order

// Bytes that automatic positioning reserves in the data array for one variable of the type
// (String and ByteString 20); case-insensitive, any other text 0.
int GetLenVarType(const QString& varType);
// Element size used by the image builder for array offsets and lengths: the text trimmed and
// upper-cased; String and ByteString 0, any other text 1.
int Var_Type_Element_Size(const QString& varType);
// True when the trimmed, upper-cased text is "STRING" or "BYTESTRING".
bool Is_String_Var_Type(const QString& varType);

// A GUID as the device and the search library carry it: data1, data2, data3, then 8 bytes.
struct TOPC_UA_Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
    friend bool operator==(const TOPC_UA_Guid&, const TOPC_UA_Guid&) = default;
};

// Canonical text: 8-4-4-4-12 upper-case hexadecimal digits, no braces.
QString Guid_To_Text(const TOPC_UA_Guid& guid);
// Tolerant reading as typed by the user: blanks trimmed, data1..data3 split at "-", the eight
// bytes of data4 in pairs of digits (the "-" after the second one skipped); missing or invalid
// groups give 0. "1-2-3" gives data1 1, data2 2, data3 3 and the rest 0.
TOPC_UA_Guid Parse_Guid_Text(const QString& text);
// Fixed-position reading used by the image builder: text shorter than 35 characters gives an
// all-zero GUID and false; otherwise each group at its canonical position is read as hex (an
// invalid group giving 0) and the result is true.
bool Text_To_Guid(const QString& text, TOPC_UA_Guid& guid);

// The identifier text of a node by its type: Numeric in unsigned decimal, String and ByteString
// as they stand, Guid in canonical form, any other type empty.
QString Node_ID_To_Text(int identifierType, std::uint32_t numeric, const QString& stringname,
                        const TOPC_UA_Guid& guid, const QString& byteString);

} // namespace swx
