// Value domains of the OPC UA configuration: codes and texts in both directions with each
// conversion's own fallback and case rule, type lengths, GUID texts and numeric identifiers.
#include "opcua/opcua_domains.h"
#include "opcua/opcua_model.h"

#include <gtest/gtest.h>

using namespace swx;

namespace {

struct Domain_Case {
    const char* Name;
    QString (*To_Text)(int);
    int (*To_Code)(const QString&);
    std::vector<std::pair<int, QString>> Pairs;
    int Text_Fallback_Code;      // code given by an unknown text
    std::vector<int> Bad_Codes;  // codes outside the domain
    QString Code_Fallback_Text;  // text given by those codes
};

TEST(OpcUaDomains, EveryDomainConvertsBothWaysWithItsOwnFallback)
{
    const std::vector<Domain_Case> cases = {
        {"authorization", Authorization_To_Text, Text_To_Authorization,
         {{0, "Anonymous"}, {1, "Username and Password"}, {2, "Certificate"}}, 2, {3, -1, 99}, "Certificate"},
        {"security type", Security_Type_To_Text, Text_To_Security_Type,
         {{0, "None"}, {1, "Sign"}, {2, "Sign and Encrypt"}}, 2, {3, -1}, "Sign and Encrypt"},
        {"security policy", Security_Policy_To_Text, Text_To_Security_Policy,
         {{0, "None"},
          {1, "Basic 128 RSA 15"},
          {2, "Basic 256"},
          {3, "Basic 256 SHA 256"},
          {4, "AES 128 SHA 256 RSA OAEP"},
          {5, "AES 256 SHA 256 RSA PSS"}},
         5, {6, -1}, "AES 256 SHA 256 RSA PSS"},
        {"node type", Node_Type_To_Text, Text_To_Node_Type,
         {{0, "Numeric"}, {3, "String"}, {4, "Guid"}, {5, "ByteString"}}, 0, {1, 2, 6, -1}, ""},
        {"variable type", Var_Type_To_Text, Text_To_Var_Type,
         {{0, "Boolean"}, {1, "Int8"}, {2, "UInt8"}, {3, "Int16"}, {4, "UInt16"}, {5, "Int32"}, {6, "UInt32"},
          {7, "Int64"}, {8, "UInt64"}, {9, "Float"}, {10, "Double"}, {11, "String"}, {12, "DateTime"},
          {13, "Guid"}, {14, "ByteString"}},
         1, {15, -1}, ""},
    };
    for (const Domain_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto& [code, text] : c.Pairs) {
            EXPECT_EQ(c.To_Text(code), text);
            EXPECT_EQ(c.To_Code(text), code);
        }
        EXPECT_EQ(c.To_Code(QStringLiteral("no such value")), c.Text_Fallback_Code);
        EXPECT_EQ(c.To_Code(QString()), c.Text_Fallback_Code);
        for (int bad : c.Bad_Codes)
            EXPECT_EQ(c.To_Text(bad), c.Code_Fallback_Text) << bad;
    }
}

TEST(OpcUaDomains, LetterCaseMattersOnlyForTheConnectionSettings)
{
    // Authorization, security type and policy match exactly; a wrong case is an unknown text.
    EXPECT_EQ(Text_To_Authorization(QStringLiteral("anonymous")), 2);
    EXPECT_EQ(Text_To_Security_Type(QStringLiteral("none")), 2);
    EXPECT_EQ(Text_To_Security_Policy(QStringLiteral("NONE")), 5);
    // Node and variable types take any case.
    EXPECT_EQ(Text_To_Node_Type(QStringLiteral("numeric")), 0);
    EXPECT_EQ(Text_To_Node_Type(QStringLiteral("bYTEsTRING")), 5);
    EXPECT_EQ(Text_To_Var_Type(QStringLiteral("uint16")), 4);

    TOPC_UA_Variable v;
    v.Set_VarType(QStringLiteral("uint16"));
    EXPECT_EQ(v.dataType, 4);
    EXPECT_EQ(v.VarType(), QStringLiteral("UInt16"));
}

TEST(OpcUaDomains, UnknownVariableTypeIsBooleanForTheEditorAndInt8ForTheImage)
{
    TOPC_UA_Variable v;
    v.dataType = 7;
    v.Set_VarType(QStringLiteral("Decimal"));
    EXPECT_EQ(v.dataType, 0);
    EXPECT_EQ(Text_To_Var_Type(QStringLiteral("Decimal")), 1);

    // Reading the record's type: any code outside 1..14 shows Boolean.
    for (int code : {0, 15, -3, 1000}) {
        v.dataType = code;
        EXPECT_EQ(v.VarType(), QStringLiteral("Boolean")) << code;
    }
    v.dataType = 14;
    EXPECT_EQ(v.VarType(), QStringLiteral("ByteString"));
}

TEST(OpcUaDomains, TypeLengthsForPositioningAndForTheImage)
{
    struct Case {
        QString Text;
        int Len;  // GetLenVarType
        int Size; // Var_Type_Element_Size
    };
    const Case cases[] = {
        {"Boolean", 1, 1},  {"Int8", 1, 1},     {"UInt8", 1, 1},     {"Int16", 2, 2},    {"UInt16", 2, 2},
        {"Int32", 4, 4},    {"UInt32", 4, 4},   {"Int64", 8, 8},     {"UInt64", 8, 8},   {"Float", 4, 4},
        {"Double", 8, 8},   {"String", 20, 0},  {"DateTime", 8, 8},  {"Guid", 16, 16},   {"ByteString", 20, 0},
        {"string", 20, 0},  {"dateTIME", 8, 8}, {"", 0, 1},          {"Decimal", 0, 1},
        // Only the image's size trims blanks.
        {" Int32 ", 0, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetLenVarType(c.Text), c.Len) << c.Text.toStdString();
        EXPECT_EQ(Var_Type_Element_Size(c.Text), c.Size) << c.Text.toStdString();
    }
}

TEST(OpcUaDomains, GuidTextsParseAndPrintCanonically)
{
    struct Case {
        QString Typed;
        QString Shown;
    };
    const Case cases[] = {
        {"72962B91-FA75-4AE6-8D28-B404DC7DAF63", "72962B91-FA75-4AE6-8D28-B404DC7DAF63"},
        {"72962b91-fa75-4ae6-8d28-b404dc7daf63", "72962B91-FA75-4AE6-8D28-B404DC7DAF63"},
        {"  ffffffff-ffff-ffff-ffff-ffffffffffff ", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
        {"1-2-3", "00000001-0002-0003-0000-000000000000"},
        {"1-2-3-4", "00000001-0002-0003-0400-000000000000"},
        {"", "00000000-0000-0000-0000-000000000000"},
        // Invalid groups give 0; overlong groups keep the field's low bits.
        {"zz-12345-3", "00000000-2345-0003-0000-000000000000"},
    };
    for (const Case& c : cases) {
        TOPC_UA_Variable v;
        v.Set_NodeType(QStringLiteral("Guid"));
        v.Set_NodeID(c.Typed);
        EXPECT_EQ(v.NodeID(), c.Shown) << c.Typed.toStdString();
    }

    TOPC_UA_Variable v;
    v.Set_NodeType(QStringLiteral("guid"));
    v.Set_NodeID(QStringLiteral("01020304-0506-0708-090A-0B0C0D0E0F10"));
    EXPECT_EQ(v.guide1, 0x01020304u);
    EXPECT_EQ(v.guide2, 0x0506);
    EXPECT_EQ(v.guide3, 0x0708);
    EXPECT_EQ(v.guide4, (std::array<std::uint8_t, 8>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}));
}

TEST(OpcUaDomains, TextToGuidReadsFixedPositionsAndRefusesShortText)
{
    TOPC_UA_Guid g;
    g.data1 = 5;
    EXPECT_FALSE(Text_To_Guid(QStringLiteral("01020304-0506-0708-090A-0B0C0D0E0F"), g)); // 34 characters
    EXPECT_EQ(g, TOPC_UA_Guid{});

    ASSERT_TRUE(Text_To_Guid(QStringLiteral("01020304-0506-0708-090a-0b0c0d0e0f10"), g));
    EXPECT_EQ(g, (TOPC_UA_Guid{0x01020304u, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}}));

    // 35 characters: the last byte is its single digit; a group with a non-hex digit is 0.
    ASSERT_TRUE(Text_To_Guid(QStringLiteral("FFFFFFFF-0506-07G8-090A-0B0C0D0E0F1"), g));
    EXPECT_EQ(g, (TOPC_UA_Guid{0xFFFFFFFFu, 0x0506, 0, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x01}}));
}

TEST(OpcUaDomains, NumericIdentifierKeepsTheUnsigned32BitRange)
{
    struct Case {
        QString Typed;
        QString Shown;
    };
    const Case cases[] = {{"4294967295", "4294967295"}, {"4294967296", "0"}, {"-1", "0"},  {"abc", "0"},
                          {"", "0"},                    {"0x10", "16"},      {" 7", "7"}, {"7 ", "0"}};
    for (const Case& c : cases) {
        TOPC_UA_Variable v;
        v.numeric = 99;
        v.Set_NodeID(c.Typed);
        EXPECT_EQ(v.NodeID(), c.Shown) << c.Typed.toStdString();
    }
}

TEST(OpcUaDomains, IdentifierFollowsTheNodeType)
{
    TOPC_UA_Variable v;
    v.Set_NodeType(QStringLiteral("ByteString"));
    v.Set_NodeID(QStringLiteral(" raw bytes "));
    EXPECT_EQ(v.NodeID(), QStringLiteral(" raw bytes "));
    v.Set_NodeType(QStringLiteral("String"));
    v.Set_NodeID(QStringLiteral("ns-name"));
    EXPECT_EQ(v.NodeID(), QStringLiteral("ns-name"));
    EXPECT_EQ(v.byteString, QStringLiteral(" raw bytes ")); // each type keeps its own field

    // Codes 1 and 2 come only from a scan: no type text, no identifier, nothing stored.
    v.identifierType = 2;
    EXPECT_EQ(v.NodeType(), QString());
    EXPECT_EQ(v.NodeID(), QString());
    v.Set_NodeID(QStringLiteral("123"));
    EXPECT_EQ(v.numeric, 0u);
    v.Set_NodeType(QStringLiteral("Numeric"));
    EXPECT_EQ(v.identifierType, 0);
    EXPECT_EQ(v.NodeType(), QStringLiteral("Numeric"));
}

TEST(OpcUaDomains, NewRecordsStartEmpty)
{
    const TOPC_UA_Variable v;
    EXPECT_FALSE(v.Enable);
    EXPECT_EQ(v.StartBit, QStringLiteral("0"));
    EXPECT_TRUE(v.Time.isEmpty() && v.Position.isEmpty() && v.VarArray.isEmpty());
    EXPECT_EQ(v.NodeType(), QStringLiteral("Numeric"));
    EXPECT_EQ(v.NodeID(), QStringLiteral("0"));
    EXPECT_EQ(v.VarType(), QStringLiteral("Boolean"));
    const TOPC_UA_Server s;
    EXPECT_FALSE(s.Enable);
    EXPECT_TRUE(s.Var_List_R.empty() && s.Var_List_W.empty() && s.ServerAddress.isEmpty());
}

} // namespace
