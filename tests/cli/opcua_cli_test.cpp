// The command-line tool on OPC UA projects: the OPC_UA_Client.xml line of validate, and build
// followed by dump on the richest fixture, checked field by field against values worked out by
// hand from the project's files.
#include "image/bank_dump.h"
#include "support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;
using test::Read_File;
using test::Write_File;

namespace {



QString Line_Of(const QByteArray& out, const QString& file)
{
    for (const QString& line : QString::fromUtf8(out).split('\n'))
        if (line.startsWith(file + ": "))
            return line;
    return {};
}

TEST(OpcUaCli, ValidatePrintsTheClientFileLine)
{
    const QByteArray server =
        R"(<OPC_UA_Server Enable="0" ServerAddress="" Authorization="" UserName="" Password="" Certificate="" PrivateKey="" SecurityType="" SecurityPolicy="" Mnemonic=""><OPC_UA_Variables><OPC_UA_Read_Var>)"
        R"(<Variable Enable="1" DisplayName="" NodeType="Numeric" NodeID="1" VarType="Int8" NameSpaceIndex="0" Time="10" Position="1500" Mnemonic=""/>)"
        R"(</OPC_UA_Read_Var><OPC_UA_Write_Var/></OPC_UA_Variables></OPC_UA_Server>)";
    struct Case {
        const char* Content; // nullptr: no file
        QString Line;
        int Exit;
    };
    const Case cases[] = {
        {nullptr, "OPC_UA_Client.xml: OK", 0},
        {"<OPC_UA_Client><OPC_UA_Server_List/></OPC_UA_Client>", "OPC_UA_Client.xml: OK", 0},
        {nullptr, "", 1}, // filled below: a fault of a disabled server
        {"<OPC_UA_Client>",
         "OPC_UA_Client.xml: LOAD ERROR: OPC_UA_Client.xml: line 1, column 16: the file ends before the element "
         "<OPC_UA_Client> opened at line 1, column 1 is closed.",
         1},
        {"<OPC_UA_Client/>",
         "OPC_UA_Client.xml: LOAD ERROR: The file OPC_UA_Client.xml cannot be loaded: OPC_UA_Client has no element "
         "OPC_UA_Server_List.",
         1},
    };
    const QByteArray faulty = "<OPC_UA_Client><OPC_UA_Server_List>" + server + "</OPC_UA_Server_List></OPC_UA_Client>";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        QTemporaryDir dir;
        QString expected = c.Line;
        if (i == 2) {
            Write_File(dir.filePath("OPC_UA_Client.xml"), faulty);
            expected = "OPC_UA_Client.xml: Error in Server Number 1 in Read Variable 1!! Position must be between 0 and 1499";
        } else if (c.Content) {
            Write_File(dir.filePath("OPC_UA_Client.xml"), c.Content);
        }
        const swx::test::Cli_Run r = swx::test::Run_Cli({"validate", dir.path()});
        const QString line = Line_Of(r.Out, "OPC_UA_Client.xml");
        EXPECT_TRUE(line.startsWith(expected)) << line.toStdString() << "\nexpected: " << expected.toStdString();
        EXPECT_EQ(r.Exit, c.Exit) << expected.toStdString();
        // The line comes second, after ParGen.xml.
        EXPECT_TRUE(QString::fromUtf8(r.Out).split('\n').value(1).startsWith("OPC_UA_Client.xml: "));
    }
}

QJsonObject Text(const QString& address, const QString& text)
{
    return QJsonObject{{"address", address}, {"text", text}};
}

QJsonObject Sized(int length, const QString& address, const QString& text)
{
    return QJsonObject{{"length", length}, {"address", address}, {"text", text}};
}

TEST(OpcUaCli, BuildThenDumpTheRichProject)
{
    QTemporaryDir dir;
    test::Copy_Tree(test::Fixtures_Dir() + "/opcua_rich", dir.path());
    const swx::test::Cli_Run built = swx::test::Run_Cli({"build", dir.path()});
    ASSERT_EQ(built.Exit, 0) << built.Err.toStdString();

    // Two raw checks of the bytes the dump reads: the GUID identifier (mixed byte order) of the
    // third variable of server 2 at 0x8E0A8 + 4, and the length of bank 2.
    const QByteArray bank2 = Read_File(dir.filePath("bin/bank2.bin"));
    ASSERT_EQ(bank2.size(), 57344 + 392);
    EXPECT_EQ(bank2.mid(0xE0A8 + 4, 16).toHex(), "912b967275fae64a8d28b404dc7daf63");

    // The banks hold the servers' passwords and keys: only their owner may read them.
    for (const char* bank : {"bin/bank1.bin", "bin/bank2.bin"})
        EXPECT_EQ(QFile::permissions(dir.filePath(QLatin1String(bank))),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
            << bank;

    const swx::test::Cli_Run dumped = swx::test::Run_Cli({"dump", dir.path(), "--show-secrets"});
    ASSERT_EQ(dumped.Exit, 0) << dumped.Err.toStdString();
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(dumped.Out, &parse_error);
    ASSERT_EQ(parse_error.error, QJsonParseError::NoError) << parse_error.errorString().toStdString();

    const QJsonObject b1 = doc["bank1"].toObject();
    EXPECT_EQ(b1["size"], 2048);
    EXPECT_EQ(b1["can_bit_rate"], 500000);
    EXPECT_EQ(b1["ip_address"], "10.0.0.50");
    EXPECT_EQ(b1["subnet_mask"], "255.255.0.0");
    EXPECT_EQ(b1["gateway"], "10.0.0.1");
    EXPECT_EQ(b1["canopen_node_id"], 12);
    EXPECT_EQ(b1["canopen_startup_flags"],
              (QJsonObject{{"value", 3}, {"set_operational", true}, {"network_start", true}}));
    EXPECT_EQ(b1["network_start_delay_ms"], 3000);
    EXPECT_EQ(b1["sdo_client_timeout"], 5000);
    for (const char* t : {"sdo_server_read", "sdo_server_write", "sdo_client_read", "sdo_client_write",
                             "receive_pdo", "transmit_pdo"})
        EXPECT_EQ(b1["table_rows"][QString::fromLatin1(t)], 1) << t;
    EXPECT_EQ(b1["table_addresses"], (QJsonObject{{"sdo_server_read", "0x80000"},
                                                  {"sdo_server_write", "0x84000"},
                                                  {"sdo_client_read", "0x88000"},
                                                  {"sdo_client_write", "0x8A000"},
                                                  {"receive_pdo", "0x8C000"},
                                                  {"transmit_pdo", "0x8D000"}}));
    EXPECT_EQ(b1["dhcp_flags"], (QJsonObject{{"value", 1}, {"cable", true}, {"wifi", false}}));
    EXPECT_EQ(b1["host_name"], "conv-7");
    EXPECT_EQ(b1["secondary_dns"], "9.9.9.9");
    EXPECT_EQ(b1["primary_dns"], "1.1.1.1");
    EXPECT_EQ(b1["opcua_area_address"], "0x8E000");
    EXPECT_EQ(b1["format_version"], "1.000");
    // Byte sum: bit rates and reserved words 720, addresses 581, fixed words 167, node, flags,
    // delay and time-out 365, six row counts 6, table addresses 800, reserved eights 64, DHCP 1,
    // host name 538, DNS 40, area address 232, version 239.
    EXPECT_EQ(b1["checksum"], 3753);
    EXPECT_EQ(b1["checksum_ok"], true);

    const QJsonObject b2 = doc["bank2"].toObject();
    EXPECT_EQ(b2["size"], 57344 + 392);
    // One row in each table, as the three rule files hold them.
    const QJsonObject tables = b2["tables"].toObject();
    auto one = [](QJsonObject row) { return QJsonArray{row}; };
    EXPECT_EQ(tables["sdo_server_read"], one({{"record", 0}, {"address", "0x80000"}, {"index", 0x2000}, {"sub_index", 1},
                                              {"bytes", 2}, {"positions", QJsonArray{10, 11, 0, 0}}, {"mode", 0}}));
    EXPECT_EQ(tables["sdo_server_write"], one({{"record", 0}, {"address", "0x84000"}, {"index", 0x2001}, {"sub_index", 0},
                                               {"bytes", 4}, {"positions", QJsonArray{20, 21, 22, 23}}, {"mode", 1}}));
    EXPECT_EQ(tables["sdo_client_read"],
              one({{"record", 0}, {"address", "0x88000"}, {"index", 0x6000}, {"sub_index", 2}, {"node_id", 5},
                   {"poll_time", 100}, {"bytes", 1}, {"positions", QJsonArray{30, 0, 0, 0}}, {"mode", 0}}));
    EXPECT_EQ(tables["sdo_client_write"],
              one({{"record", 0}, {"address", "0x8A000"}, {"index", 0x6200}, {"sub_index", 1}, {"node_id", 6},
                   {"poll_time", 0}, {"bytes", 2}, {"positions", QJsonArray{40, 41, 0, 0}}, {"mode", 3}}));
    EXPECT_EQ(tables["receive_pdo"], one({{"record", 0}, {"address", "0x8C000"}, {"cob_id", 0x181}, {"time", 1000},
                                          {"bytes", 3}, {"positions", QJsonArray{50, 51, 52, 0, 0, 0, 0, 0}}, {"mode", 0}}));
    EXPECT_EQ(tables["transmit_pdo"],
              one({{"record", 0}, {"address", "0x8D000"}, {"cob_id", 0x201}, {"time", 50}, {"bytes", 8},
                   {"positions", QJsonArray{60, 61, 62, 63, 64, 65, 66, 67}}, {"mode", 1}}));

    // Servers at 0x8E010 and 0x8E038, variables from 0x8E060 (five of server 2, then one of
    // server 3 at 0x8E114), S = 0x8E138; texts from 0x8E139: "ntp.lan", server 2's address,
    // "op", "s3", server 3's address, its certificate and key, then "Line1.Speed" and "AQID"
    // without zero bytes; server 3's empty identifier sits at the end, 0x8E188.
    const QJsonObject area = b2["opcua"].toObject();
    EXPECT_EQ(area["size"], 392);
    EXPECT_EQ(area["server_number"], 2);
    EXPECT_EQ(area["ntp_poll"], 600);
    EXPECT_EQ(area["ntp_address"], Text("0x8E139", "ntp.lan"));
    EXPECT_EQ(area["servers_address"], "0x8E010");
    const QJsonArray servers = area["servers"].toArray();
    ASSERT_EQ(servers.size(), 2);

    const QJsonObject s2 = servers[0].toObject();
    EXPECT_EQ(s2["address"], "0x8E010");
    EXPECT_EQ(s2["server_address"], Text("0x8E141", "opc.tcp://127.0.0.1:4840"));
    EXPECT_EQ(s2["user_pass_auth_flag"], 1);
    EXPECT_EQ(s2["username"], Text("0x8E15A", "op"));
    EXPECT_EQ(s2["password"], Text("0x8E15D", "s3"));
    EXPECT_EQ(s2["cert"], Text("0x8E138", ""));
    EXPECT_EQ(s2["priv_key"], Text("0x8E138", ""));
    EXPECT_EQ(s2["security_type"], 2);
    EXPECT_EQ(s2["security_policy"], 3);
    EXPECT_EQ(s2["num_requests"], 5);
    EXPECT_EQ(s2["requests_address"], "0x8E060");

    struct Var {
        const char* Address;
        int Ns, Id_Type;
        QJsonValue Identifier;
        int Position, Time, Type, Is_Read, Options, Start_Bit, Start, Tot;
    };
    const Var expected_vars[] = {
        {"0x8E060", 2, 0, 4294967295.0, 0, 100, 4, 1, 0x14, 0, 6, 20},
        {"0x8E084", 3, 3, Sized(11, "0x8E179", "Line1.Speed"), 20, 250, 11, 1, 0x04, 0, 5, 12},
        {"0x8E0A8", 1, 4, "72962B91-FA75-4AE6-8D28-B404DC7DAF63", 40, 1000, 10, 1, 0x44, 0, 0, 8},
        {"0x8E0CC", 4, 5, Sized(4, "0x8E184", "AQID"), 100, 500, 5, 0, 0x25, 0, 0, 0},
        {"0x8E0F0", 0, 0, 4294967295.0, 1499, 0, 0, 0, 0x02, 7, 0, 0},
        {"0x8E114", 0, 3, Sized(0, "0x8E188", ""), 7, 50, 1, 1, 0x04, 2, 0, 1},
    };
    QJsonArray vars = s2["variables"].toArray();
    const QJsonObject s3 = servers[1].toObject();
    for (const QJsonValue& v : s3["variables"].toArray())
        vars.append(v);
    ASSERT_EQ(vars.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const Var& e = expected_vars[i];
        const QJsonObject v = vars[i].toObject();
        SCOPED_TRACE(e.Address);
        EXPECT_EQ(v["address"], e.Address);
        EXPECT_EQ(v["namespace_index"], e.Ns);
        EXPECT_EQ(v["identifier_type"], e.Id_Type);
        EXPECT_EQ(v["identifier"], e.Identifier);
        EXPECT_EQ(v["position"], e.Position);
        EXPECT_EQ(v["time"], e.Time);
        EXPECT_EQ(v["type"], e.Type);
        EXPECT_EQ(v["is_read"], e.Is_Read);
        EXPECT_EQ(v["options"], e.Options);
        EXPECT_EQ(v["start_bit"], e.Start_Bit);
        EXPECT_EQ(v["start"], e.Start);
        EXPECT_EQ(v["tot"], e.Tot);
    }

    EXPECT_EQ(s3["address"], "0x8E038");
    EXPECT_EQ(s3["server_address"], Text("0x8E160", "opc.tcp://h:1"));
    EXPECT_EQ(s3["user_pass_auth_flag"], 2);
    EXPECT_EQ(s3["username"], Text("0x8E138", ""));
    EXPECT_EQ(s3["password"], Text("0x8E138", ""));
    EXPECT_EQ(s3["cert"], Text("0x8E16E", "CERT\nX"));
    EXPECT_EQ(s3["priv_key"], Text("0x8E175", "KEY"));
    EXPECT_EQ(s3["security_type"], 3);
    EXPECT_EQ(s3["security_policy"], 5);
    EXPECT_EQ(s3["num_requests"], 1);
    EXPECT_EQ(s3["requests_address"], "0x8E114");

    // Without --show-secrets the passwords and keys that are set read "***"; the other texts stay.
    const swx::test::Cli_Run masked = swx::test::Run_Cli({"dump", dir.path()});
    ASSERT_EQ(masked.Exit, 0) << masked.Err.toStdString();
    EXPECT_FALSE(masked.Out.contains("\"s3\"")) << "password shown";
    EXPECT_FALSE(masked.Out.contains("\"KEY\"")) << "private key shown";
    const QJsonArray masked_servers = QJsonDocument::fromJson(masked.Out)["bank2"]["opcua"]["servers"].toArray();
    ASSERT_EQ(masked_servers.size(), servers.size());
    EXPECT_EQ(masked_servers[0]["password"], Text("0x8E15D", "***"));
    EXPECT_EQ(masked_servers[0]["priv_key"], Text("0x8E138", ""));
    EXPECT_EQ(masked_servers[1]["password"], Text("0x8E138", ""));
    EXPECT_EQ(masked_servers[1]["priv_key"], Text("0x8E175", "***"));
    EXPECT_EQ(masked_servers[1]["cert"], Text("0x8E16E", "CERT\nX"));
}

TEST(OpcUaCli, BuildRefusesAnAreaBeyondTheBankWithTheExcess)
{
    // One server "opc.tcp://a" with 2047 read variables: 73761 bytes of area, 33 more than the
    // 131072 - 57344 bytes that bank 2 leaves.
    QByteArray vars;
    for (int i = 0; i < 2047; ++i)
        vars += R"(<Variable Enable="1" NodeType="Numeric" NodeID="1" VarType="Int8" NameSpaceIndex="0" Time="10" Position="0"/>)";
    QTemporaryDir dir;
    Write_File(dir.filePath("OPC_UA_Client.xml"),
               R"(<OPC_UA_Client><OPC_UA_Server_List><OPC_UA_Server Enable="1" ServerAddress="opc.tcp://a"><OPC_UA_Variables><OPC_UA_Read_Var>)" +
                   vars + "</OPC_UA_Read_Var><OPC_UA_Write_Var/></OPC_UA_Variables></OPC_UA_Server></OPC_UA_Server_List></OPC_UA_Client>");
    const swx::test::Cli_Run r = swx::test::Run_Cli({"build", dir.path()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.startsWith("error: ")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("33 bytes more")) << r.Err.toStdString();
    EXPECT_EQ(r.Err.count('\n'), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bin/bank2.bin")));
}

TEST(OpcUaCli, DumpNeedsBothBanks)
{
    QTemporaryDir dir;
    EXPECT_EQ(swx::test::Run_Cli({"dump"}).Exit, 2);
    const swx::test::Cli_Run r = swx::test::Run_Cli({"dump", dir.path()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.startsWith("error: ")) << r.Err.toStdString();
}

// The dump decodes used rule records by the row counts of bank 1, and survives banks whose
// counts and addresses point anywhere.
TEST(OpcUaDump, RuleRecordsAndDamagedBanks)
{
    QByteArray bank1(2048, '\0');
    bank1[0x0B0] = 1; // one SDO server write row
    bank1[0x0C0] = 1; // one transmit PDO row
    QByteArray bank2 = QByteArray::fromHex("FFFFFFFF00000000000000000000000000000000FFFFFFFFFFFFFFFF00000000").repeated(0x0E000 / 32);
    // SDO server write row: index 0x2000, sub-index 1, 2 bytes at positions 10 and 11, mode 1.
    bank2.replace(0x4000, 32, QByteArray::fromHex("0000000000200100000000000000000000000000" "0A000B0000000000" "0201" "0000"));
    // Transmit PDO row: COB-ID 0x181, send time 100, 3 bytes at 1, 2, 3, mode 3.
    bank2.replace(0xD000, 32, QByteArray::fromHex("81010000000000006400000001000200030000000000000000000000" "0303" "0000"));
    // An area that claims 1000 servers whose table lies outside the bank.
    bank2 += QByteArray::fromHex("E8030000 00000000 00000000 FFFFFF7F 00").replace(' ', "");
    const QJsonDocument doc = QJsonDocument::fromJson(image::Dump_Banks_Json(bank1, bank2));
    ASSERT_TRUE(doc.isObject());
    const QJsonObject tables = doc["bank2"]["tables"].toObject();
    EXPECT_TRUE(tables["sdo_server_read"].toArray().isEmpty());
    EXPECT_EQ(tables["sdo_server_write"].toArray(),
              (QJsonArray{QJsonObject{{"record", 0}, {"address", "0x84000"}, {"index", 0x2000}, {"sub_index", 1},
                                      {"bytes", 2}, {"positions", QJsonArray{10, 11, 0, 0}}, {"mode", 1}}}));
    EXPECT_EQ(tables["transmit_pdo"].toArray(),
              (QJsonArray{QJsonObject{{"record", 0}, {"address", "0x8D000"}, {"cob_id", 0x181}, {"time", 100},
                                      {"bytes", 3}, {"positions", QJsonArray{1, 2, 3, 0, 0, 0, 0, 0}}, {"mode", 3}}}));
    const QJsonObject area = doc["bank2"]["opcua"].toObject();
    EXPECT_EQ(area["server_number"], 1000);
    EXPECT_EQ(area["ntp_address"]["error"], "address outside bank 2");
    EXPECT_TRUE(area["servers"].toArray().isEmpty());
    EXPECT_TRUE(area["error"].toString().contains("outside bank 2"));
    EXPECT_EQ(doc["bank1"]["checksum_ok"], false);

    // Servers whose counts make them share the same records: the output stays bounded.
    QByteArray shared = bank2.left(0xE000);
    QByteArray header = QByteArray::fromHex("00100000 00000000 00000000 10E00800").replace(' ', "");
    shared += header;
    for (int i = 0; i < 4096; ++i)
        shared += QByteArray::fromHex("0000000000000000000000000000000000000000000000000000000000000000FFFFFFFF10E00800");
    const QJsonDocument bounded = QJsonDocument::fromJson(image::Dump_Banks_Json(bank1, shared));
    qsizetype decoded = 0;
    for (const QJsonValue& s : bounded["bank2"]["opcua"]["servers"].toArray())
        decoded += s["variables"].toArray().size();
    EXPECT_LE(decoded, shared.size() / 36);

    // Every text field of a server and 1000 String identifiers all point at one 20000-character
    // text at 0x96CD8: the texts shown together stay within the size of bank 2, the first one is
    // whole and the ones cut say so.
    // (QByteArray::fromHex skips the blanks between the fields.)
    QByteArray one_text = bank2.left(0xE000);
    one_text += QByteArray::fromHex("01000000 00000000 D86C0900 10E00800"); // header at 0x8E000
    one_text += QByteArray::fromHex("D86C0900 00000000 D86C0900 D86C0900 D86C0900 D86C0900" // server at 0x8E010
                                    "01000000 00000000 E8030000 38E00800");
    for (int i = 0; i < 1000; ++i) // variables from 0x8E038: String node, 20000 characters at 0x96CD8
        one_text += QByteArray::fromHex("00000300 204E0000 D86C0900 0000000000000000 00000000 00000000"
                                        "0A010000 00000000");
    ASSERT_EQ(one_text.size(), 0x16CD8);
    one_text += QByteArray(20000, 'A') + '\0';
    const QByteArray out = image::Dump_Banks_Json(bank1, one_text, true);
    EXPECT_LT(out.size(), 10 * one_text.size()); // unbounded, the texts alone would take 20 MB
    const QJsonDocument cut = QJsonDocument::fromJson(out);
    const QJsonObject cut_area = cut["bank2"]["opcua"].toObject();
    EXPECT_EQ(cut_area["ntp_address"]["text"].toString(), QString(20000, u'A'));
    const QJsonObject server = cut_area["servers"][0].toObject();
    ASSERT_EQ(server["variables"].toArray().size(), 1000);
    qsizetype shown = 0;
    for (const char* field : {"server_address", "username", "password", "cert", "priv_key"})
        shown += server[field]["text"].toString().size();
    for (const QJsonValue& v : server["variables"].toArray())
        shown += v["identifier"]["text"].toString().size();
    EXPECT_EQ(shown + 20000, one_text.size());
    EXPECT_TRUE(server["variables"][999]["identifier"]["error"].toString().startsWith("text cut"));

    // Short and empty banks decode without reading past their ends.
    for (const QByteArray& b : {QByteArray(), QByteArray(10, '\x7F'), bank2.left(0xE008)}) {
        const QJsonDocument d = QJsonDocument::fromJson(image::Dump_Banks_Json(b, b));
        EXPECT_TRUE(d.isObject());
    }
}

} // namespace
