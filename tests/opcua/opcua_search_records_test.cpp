// Between the editor's records and the search library's records: the server handed to a scan
// and the variables a scan returns.
#include "opcua/opcua_search_records.h"

#include <gtest/gtest.h>

using namespace swx;

namespace {

TEST(OpcUaSearchRecords, ServerToDiscoverCarriesCodesAnd8BitTexts)
{
    TOPC_UA_Server server;
    server.ServerAddress = QStringLiteral("opc.tcp://127.0.0.1:4840");
    server.Authorization = QStringLiteral("Username and Password");
    server.UserName = QStringLiteral("op\u00e9");           // Latin-1: one byte
    server.Password = QStringLiteral("p\u20acw");           // beyond Latin-1: its low byte
    server.Certificate = QStringLiteral("-----BEGIN-----\r\nAA\r\n");
    server.SecurityType = QStringLiteral("Sign");
    server.SecurityPolicy = QStringLiteral("Basic 256 SHA 256");

    const Server_To_Discover holder(server);
    const opcua_server_to_discover& r = holder.Record();
    EXPECT_STREQ(r.server_address, "opc.tcp://127.0.0.1:4840");
    EXPECT_EQ(r.user_pass_auth_flag, 1);
    EXPECT_STREQ(r.username, "op\xE9");
    EXPECT_STREQ(r.password, "p\xACw");
    EXPECT_STREQ(r.cert, "-----BEGIN-----\r\nAA\r\n");
    EXPECT_STREQ(r.priv_key, ""); // never a null pointer
    EXPECT_EQ(r.security_type, 1);
    EXPECT_EQ(r.security_policy, 3);

    // Display texts outside their domains take each conversion's fallback.
    TOPC_UA_Server odd;
    odd.Authorization = QStringLiteral("anonymous");
    odd.SecurityType = QStringLiteral("none");
    const Server_To_Discover odd_holder(odd);
    EXPECT_EQ(odd_holder.Record().user_pass_auth_flag, 2);
    EXPECT_EQ(odd_holder.Record().security_type, 2);
    EXPECT_EQ(odd_holder.Record().security_policy, 5);
    EXPECT_STREQ(odd_holder.Record().server_address, "");
}

opcua_structure Scanned(std::uint16_t type)
{
    opcua_structure s{};
    s.nameSpaceIndex = 7;
    s.identifierType = type;
    s.numeric = 4294967295u;
    s.stringname = "Line1.Speed";
    s.guide1 = 0x72962B91;
    s.guide2 = 0xFA75;
    s.guide3 = 0x4AE6;
    const std::uint8_t d4[8] = {0x8D, 0x28, 0xB4, 0x04, 0xDC, 0x7D, 0xAF, 0x63};
    std::copy(std::begin(d4), std::end(d4), s.guide4);
    s.byteString = "0x00FF";
    s.displayName = "Temp\xC2\xB0"; // UTF-8 from the library
    s.dataType = 10;
    s.accessLevel = 3;
    return s;
}

TEST(OpcUaSearchRecords, ScannedIdentifierTextByType)
{
    struct Case {
        std::uint16_t Type;
        QString Text;
    };
    const Case cases[] = {{0, "4294967295"},
                          {3, "Line1.Speed"},
                          {4, "72962B91-FA75-4AE6-8D28-B404DC7DAF63"},
                          {5, "0x00FF"},
                          {1, ""},
                          {2, ""},
                          {9, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(Node_ID_To_Text(Scanned(c.Type)), c.Text) << c.Type;

    opcua_structure nulls = Scanned(3);
    nulls.stringname = nullptr;
    nulls.displayName = nullptr;
    EXPECT_EQ(Node_ID_To_Text(nulls), QString());
    EXPECT_EQ(Display_Name_Text(nulls), QString());
}

TEST(OpcUaSearchRecords, ScannedVariableBecomesAnEnabledRecordToComplete)
{
    const TOPC_UA_Variable v = Variable_From_Scan(Scanned(4));
    EXPECT_TRUE(v.Enable);
    EXPECT_EQ(v.DispalyName, QStringLiteral("Temp\u00b0"));
    EXPECT_EQ(v.nameSpaceIndex, 7);
    EXPECT_EQ(v.NodeType(), QStringLiteral("Guid"));
    EXPECT_EQ(v.NodeID(), QStringLiteral("72962B91-FA75-4AE6-8D28-B404DC7DAF63"));
    EXPECT_EQ(v.VarType(), QStringLiteral("Double"));
    // Every identifier field is taken, whatever the type.
    EXPECT_EQ(v.numeric, 4294967295u);
    EXPECT_EQ(v.stringname, QStringLiteral("Line1.Speed"));
    EXPECT_EQ(v.byteString, QStringLiteral("0x00FF"));
    // The rest is still to be filled in before the list passes its check.
    EXPECT_TRUE(v.Time.isEmpty() && v.Position.isEmpty() && v.VarArray.isEmpty());
    EXPECT_EQ(v.StartBit, QStringLiteral("0"));

    // A type the editor does not know reads as Boolean; an unused node type shows no text.
    opcua_structure odd = Scanned(2);
    odd.dataType = 20;
    const TOPC_UA_Variable w = Variable_From_Scan(odd);
    EXPECT_EQ(w.VarType(), QStringLiteral("Boolean"));
    EXPECT_EQ(w.NodeType(), QString());
    EXPECT_EQ(w.NodeID(), QString());

    // Identifier bytes pass through one to one, so the device sends what the scan reported.
    opcua_structure utf8 = Scanned(3);
    utf8.stringname = "Gr\xC3\xB6\xC3\x9F" "e";
    const TOPC_UA_Variable u = Variable_From_Scan(utf8);
    EXPECT_EQ(u.stringname.size(), 7);
    EXPECT_EQ(u.stringname.at(2).unicode(), 0xC3);
}

} // namespace
