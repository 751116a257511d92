/*
 * Converts the OPC UA client settings between numeric codes and display texts, and reads and
 * writes GUID and node identifier texts. Each domain keeps its texts in a function-local static
 * list that is built on first use. The to-text functions index that list and send any code outside
 * it to a fallback entry. The from-text functions look the text up, exactly or ignoring ASCII
 * case, and return a fallback when it is absent. Both GUID readers cut the text into hexadecimal
 * groups, and Hex_Group turns each group into a number.
 */
#include "opcua/opcua_domains.h"

#include "common/ascii_text.h"
#include "common/int_text.h"
#include "common/plain_text.h"

namespace swx {
namespace {

// Case-sensitive lookup that returns -1 when the text is absent, so each caller picks its own
// fallback.
int Index_Exact(const QStringList& list, const QString& text)
{
    return int(list.indexOf(text));
}

// A group of hexadecimal digits as the integer syntax reads it behind "0x"; 0 when the group is
// empty or not valid. The value is read in 64 bits so that full 8-digit groups keep their value;
// callers keep the width of their field.
std::uint64_t Hex_Group(const QString& group)
{
    // Example: group "1A" is parsed as "0x1A", giving 26. An empty group gives "0x", which yields
    // no value and so 0.
    return std::uint64_t(Parse_Int64(QStringLiteral("0x") + group).value_or(0));
}

} // namespace

const QStringList& Authorization_Texts()
{
    // Built once on the first call and returned by reference, so callers can index it without
    // building the list again.
    static const QStringList t{QStringLiteral("Anonymous"), QStringLiteral("Username and Password"),
                               QStringLiteral("Certificate")};
    return t;
}

QString Authorization_To_Text(int code)
{
    // Codes 0 and 1 map to themselves, and any other code (-1, 7) maps to index 2, so the index
    // never leaves the list.
    return Authorization_Texts()[code == 0 || code == 1 ? code : 2];
}

int Text_To_Authorization(const QString& text)
{
    const int i = Index_Exact(Authorization_Texts(), text);
    // Unknown text falls back to 2, and so does empty text or a different letter case.
    return i < 0 ? 2 : i;
}

const QStringList& Security_Type_Texts()
{
    static const QStringList t{QStringLiteral("None"), QStringLiteral("Sign"), QStringLiteral("Sign and Encrypt")};
    return t;
}

QString Security_Type_To_Text(int code)
{
    // Same clamp as for authorization: only 0 and 1 pass through, and every other code reads as
    // entry 2.
    return Security_Type_Texts()[code == 0 || code == 1 ? code : 2];
}

int Text_To_Security_Type(const QString& text)
{
    const int i = Index_Exact(Security_Type_Texts(), text);
    return i < 0 ? 2 : i;
}

const QStringList& Security_Policy_Texts()
{
    static const QStringList t{QStringLiteral("None"),
                               QStringLiteral("Basic 128 RSA 15"),
                               QStringLiteral("Basic 256"),
                               QStringLiteral("Basic 256 SHA 256"),
                               QStringLiteral("AES 128 SHA 256 RSA OAEP"),
                               QStringLiteral("AES 256 SHA 256 RSA PSS")};
    return t;
}

QString Security_Policy_To_Text(int code)
{
    // Codes 0..4 pass through and any other code becomes 5, the last entry of the six.
    return Security_Policy_Texts()[code >= 0 && code <= 4 ? code : 5];
}

int Text_To_Security_Policy(const QString& text)
{
    const int i = Index_Exact(Security_Policy_Texts(), text);
    // The match is exact, so "none" in lower case is not found and gives 5.
    return i < 0 ? 5 : i;
}

const QStringList& Node_Type_Texts()
{
    static const QStringList t{QStringLiteral("Numeric"), QStringLiteral("String"), QStringLiteral("Guid"),
                               QStringLiteral("ByteString")};
    return t;
}

QString Node_Type_To_Text(int code)
{
    switch (code) {
    // The codes 3, 4 and 5 are not list positions, so the switch maps each code to its position in
    // the list.
    case Node_Numeric: return Node_Type_Texts()[0];
    case Node_String: return Node_Type_Texts()[1];
    case Node_Guid: return Node_Type_Texts()[2];
    case Node_ByteString: return Node_Type_Texts()[3];
    default: return QString();
    }
}

int Text_To_Node_Type(const QString& text)
{
    // codes[] turns a list position back into a code. For example, "guid" is found at position 2,
    // which gives Node_Guid, 4.
    static const int codes[] = {Node_Numeric, Node_String, Node_Guid, Node_ByteString};
    const int i = Index_Ignoring_Ascii_Case(Node_Type_Texts(), text);
    return i < 0 ? Node_Numeric : codes[i];
}

const QStringList& Var_Type_Texts()
{
    static const QStringList t{
        QStringLiteral("Boolean"), QStringLiteral("Int8"),   QStringLiteral("UInt8"),    QStringLiteral("Int16"),
        QStringLiteral("UInt16"),  QStringLiteral("Int32"),  QStringLiteral("UInt32"),   QStringLiteral("Int64"),
        QStringLiteral("UInt64"),  QStringLiteral("Float"),  QStringLiteral("Double"),   QStringLiteral("String"),
        QStringLiteral("DateTime"), QStringLiteral("Guid"), QStringLiteral("ByteString")};
    return t;
}

QString Var_Type_To_Text(int code)
{
    // Checked against the list size (15), so negative or large codes return empty text instead of
    // indexing out of range.
    if (code < 0 || code >= Var_Type_Texts().size())
        return QString();
    return Var_Type_Texts()[code];
}

int Find_Var_Type(const QString& text)
{
    return Index_Ignoring_Ascii_Case(Var_Type_Texts(), text);
}

int Text_To_Var_Type(const QString& text)
{
    const int i = Find_Var_Type(text);
    // Unknown text gives 1 (Int8), not -1; Find_Var_Type is the variant that reports that the text
    // is absent.
    return i < 0 ? 1 : i;
}

int GetLenVarType(const QString& varType)
{
    // The lengths follow the order of Var_Type_Texts. Position 11 (String) and position 14
    // (ByteString) reserve 20 bytes, and DateTime reserves 8.
    static const int lengths[] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 20, 8, 16, 20};
    const int i = Index_Ignoring_Ascii_Case(Var_Type_Texts(), varType);
    return i < 0 ? 0 : lengths[i];
}

int Var_Type_Element_Size(const QString& varType)
{
    static const int sizes[] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 0, 8, 16, 0};
    // Unlike GetLenVarType, the text is trimmed first and unknown text gives 1. For example, "
    // double " gives 8, " string " gives 0 and "foo" gives 1.
    const int i = Index_Ignoring_Ascii_Case(Var_Type_Texts(), Trim_Blanks(varType));
    return i < 0 ? 1 : sizes[i];
}

bool Is_String_Var_Type(const QString& varType)
{
    // Trimming and upper-casing let " string " and "ByteString" both match.
    const QString t = Upper_Ascii(Trim_Blanks(varType));
    return t == QLatin1String("STRING") || t == QLatin1String("BYTESTRING");
}

QString Guid_To_Text(const TOPC_UA_Guid& g)
{
    return QString::fromLatin1(Guid_Text(g.data1, g.data2, g.data3, g.data4.data()));
}

TOPC_UA_Guid Parse_Guid_Text(const QString& text)
{
    TOPC_UA_Guid g;
    // rest holds the text not yet read; each call of the lambda removes one group and the hyphen
    // after it.
    QString rest = Trim_Blanks(text);
    auto take_until_hyphen = [&rest]() {
        const qsizetype dash = rest.indexOf(u'-');
        QString group;
        if (dash >= 0) {
            group = rest.left(dash);
            rest = rest.mid(dash + 1);
        } else {
            // Without another hyphen the whole rest becomes the group, so later groups read as
            // empty and give 0.
            group = rest;
            rest.clear();
        }
        return Hex_Group(group);
    };
    // Each cast keeps only the width of its field. For example, a 9-digit first group "123456789"
    // is read as 0x123456789 and stored as 0x23456789.
    g.data1 = std::uint32_t(take_until_hyphen());
    g.data2 = std::uint16_t(take_until_hyphen());
    g.data3 = std::uint16_t(take_until_hyphen());
    // data4 is read two digits at a time with no hyphen search. After byte 1, the third character
    // is skipped whatever it is. For "8899-AABB…", byte 0 is "88", byte 1 is "99", the "-" is
    // dropped and byte 2 is "AA".
    for (int i = 0; i < 8; ++i) {
        QString group;
        // Two or fewer characters left form the last group; every byte after it reads as empty and
        // gives 0.
        if (rest.size() <= 2) {
            group = rest;
            rest.clear();
        } else {
            group = rest.left(2);
            rest = rest.mid(i == 1 ? 3 : 2);
        }
        g.data4[size_t(i)] = std::uint8_t(Hex_Group(group));
    }
    return g;
}

bool Text_To_Guid(const QString& text, TOPC_UA_Guid& guid)
{
    guid = TOPC_UA_Guid{};
    // The limit is 35, not 36, because the last byte starts at 34 and mid takes what is there, so
    // a final byte of one digit is still read.
    if (text.size() < 35)
        return false;
    // 0-based positions of the groups in the canonical 36-character form.
    guid.data1 = std::uint32_t(Hex_Group(text.mid(0, 8)));
    guid.data2 = std::uint16_t(Hex_Group(text.mid(9, 4)));
    guid.data3 = std::uint16_t(Hex_Group(text.mid(14, 4)));
    // Bytes 0 and 1 start at 19 and 21, and bytes 2..7 start at 24..34 after the hyphen at 23. The
    // hyphens at 8, 13, 18 and 23 are never checked.
    static const int starts[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i)
        guid.data4[size_t(i)] = std::uint8_t(Hex_Group(text.mid(starts[i], 2)));
    return true;
}

QString Node_ID_To_Text(int identifierType, std::uint32_t numeric, const QString& stringname,
                        const TOPC_UA_Guid& guid, const QString& byteString)
{
    switch (identifierType) {
    // QString::number of a uint32 gives unsigned decimal, so 4294967295 shows as written.
    case Node_Numeric: return QString::number(numeric);
    case Node_String: return stringname;
    case Node_Guid: return Guid_To_Text(guid);
    case Node_ByteString: return byteString;
    default: return QString();
    }
}

} // namespace swx
