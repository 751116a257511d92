// OPC_UA_Client.xml: loading with required and optional attributes, the check before saving,
// and the rewrite with its few normalisations.
#include "common/xml_util.h"
#include "opcua/opcua_client_file.h"
#include "texts/text_table.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace swx;

namespace {

TOPC_UA_Variable Read_Var(const QString& type = QStringLiteral("UInt16"))
{
    TOPC_UA_Variable v;
    v.Enable = true;
    v.Set_VarType(type);
    v.VarArray = QStringLiteral("Variable");
    v.Start = QStringLiteral("0");
    v.Len = QStringLiteral("0");
    v.OnChange = v.OnCMD = v.OnTimer = QStringLiteral("N");
    v.Time = QStringLiteral("1000");
    v.Position = QStringLiteral("0");
    return v;
}

TOPC_UA_Variable Write_Var()
{
    TOPC_UA_Variable v = Read_Var();
    v.OnChange = QStringLiteral("Y");
    v.Time.clear();
    return v;
}

// Two enabled servers, each with two read and two write variables that all pass.
OPC_UA_Server_List Valid_List()
{
    OPC_UA_Server_List list(2);
    for (TOPC_UA_Server& s : list) {
        s.Enable = true;
        s.Var_List_R = {Read_Var(), Read_Var()};
        s.Var_List_W = {Write_Var(), Write_Var()};
    }
    return list;
}

struct Check_Case {
    const char* Name;
    std::function<void(OPC_UA_Server_List&)> Edit;
    QString Message; // empty: the list passes
};

TEST(OpcUaClientCheck, FirstFaultInListOrderWithItsMessage)
{
    const QString R = QStringLiteral("Error in Server Number 1 in Read Variable 1!! ");
    const QString W = QStringLiteral("Error in Server Number 1 in Write Variable 1!! ");
    const std::vector<Check_Case> cases = {
        {"valid list", [](OPC_UA_Server_List&) {}, ""},
        {"disabled server is still checked",
         [](OPC_UA_Server_List& l) {
             l[0].Enable = false;
             l[0].Var_List_R[0].Time.clear();
         },
         R + "Time cannot be empty"},
        {"disabled variable is skipped",
         [](OPC_UA_Server_List& l) {
             l[0].Var_List_R[0].Enable = false;
             l[0].Var_List_R[0].Time.clear();
             l[0].Var_List_R[0].VarArray.clear();
         },
         ""},
        {"blank VarArray", [](OPC_UA_Server_List& l) { l[0].Var_List_R[0].VarArray = "  "; },
         R + "Var/Array cannot be empty"},
        {"String single value with start and length",
         [](OPC_UA_Server_List& l) {
             l[0].Var_List_R[0] = Read_Var("String");
             l[0].Var_List_R[0].Len = "10";
         },
         ""},
        {"String single value with empty start",
         [](OPC_UA_Server_List& l) {
             l[0].Var_List_R[0] = Read_Var("String");
             l[0].Var_List_R[0].Start.clear();
         },
         R + "Start byte is Wrong"},
        {"ByteString single value with negative length",
         [](OPC_UA_Server_List& l) {
             l[0].Var_List_R[0] = Read_Var("ByteString");
             l[0].Var_List_R[0].Len = "-1";
         },
         R + "Length is Wrong"},
        {"Int16 array with length -1",
         [](OPC_UA_Server_List& l) {
             l[0].Var_List_R[0] = Read_Var("Int16");
             l[0].Var_List_R[0].VarArray = "Array";
             l[0].Var_List_R[0].Len = "-1";
         },
         R + "Length is Wrong"},
        {"Int16 array with a start that is no number",
         [](OPC_UA_Server_List& l) {
             l[0].Var_List_R[0].VarArray = " ARRAY ";
             l[0].Var_List_R[0].Start = "2 ";
         },
         R + "Start byte is Wrong"},
        {"ByteString marked array in lower case",
         [](OPC_UA_Server_List& l) {
             l[0].Var_List_R[0] = Read_Var("ByteString");
             l[0].Var_List_R[0].VarArray = "array";
         },
         R + "The String and ByteString cannot be Array"},
        {"single Int32 has no start or length check",
         [](OPC_UA_Server_List& l) {
             l[0].Var_List_R[0].VarArray = "Arr";
             l[0].Var_List_R[0].Start = "x";
             l[0].Var_List_R[0].Len = "-5";
         },
         ""},
        {"time 0", [](OPC_UA_Server_List& l) { l[0].Var_List_R[0].Time = "0"; }, R + "Time must be major to 0"},
        {"position 1499", [](OPC_UA_Server_List& l) { l[0].Var_List_R[0].Position = "1499"; }, ""},
        {"position 1500", [](OPC_UA_Server_List& l) { l[0].Var_List_R[0].Position = "1500"; },
         R + "Position must be between 0 and 1499"},
        {"position blank", [](OPC_UA_Server_List& l) { l[0].Var_List_R[0].Position = " "; },
         R + "Position cannot be empty"},
        {"start bit 8", [](OPC_UA_Server_List& l) { l[0].Var_List_R[0].StartBit = "8"; },
         R + "StartBit must be between 0 and 7"},
        {"start bit empty", [](OPC_UA_Server_List& l) { l[0].Var_List_R[0].StartBit.clear(); },
         R + "StartBit cannot be empty"},
        {"write without timer needs no time", [](OPC_UA_Server_List& l) { l[0].Var_List_W[0].OnTimer = "N"; }, ""},
        {"write on timer without time", [](OPC_UA_Server_List& l) { l[0].Var_List_W[0].OnTimer = "Y"; },
         W + "Time cannot be empty"},
        {"write on timer with time 0",
         [](OPC_UA_Server_List& l) {
             l[0].Var_List_W[0].OnTimer = "Y";
             l[0].Var_List_W[0].Time = "0";
         },
         W + "Time must be major to 0"},
        {"write position -1", [](OPC_UA_Server_List& l) { l[0].Var_List_W[0].Position = "-1"; },
         W + "Position must be between 0 and 1499"},
        {"write position empty", [](OPC_UA_Server_List& l) { l[0].Var_List_W[0].Position.clear(); },
         W + "Position cannot be empty"},
        {"write start bit empty", [](OPC_UA_Server_List& l) { l[0].Var_List_W[0].StartBit.clear(); },
         W + "StartBit cannot be empty"},
        {"write start bit 0x7", [](OPC_UA_Server_List& l) { l[0].Var_List_W[0].StartBit = "0x7"; }, ""},
        {"write start bit -1", [](OPC_UA_Server_List& l) { l[0].Var_List_W[0].StartBit = "-1"; },
         W + "StartBit must be between 0 and 7"},
        {"numbers count from 1 per list, reads before writes",
         [](OPC_UA_Server_List& l) {
             l[1].Var_List_W[1].Position = "2000";
             l[1].Var_List_R[1].Time = "";
         },
         "Error in Server Number 2 in Read Variable 2!! Time cannot be empty"},
        {"second write variable of the second server",
         [](OPC_UA_Server_List& l) { l[1].Var_List_W[1].Position = "2000"; },
         "Error in Server Number 2 in Write Variable 2!! Position must be between 0 and 1499"},
    };
    Text_Table texts;
    texts.Load_Default_Texts();
    for (const Check_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OPC_UA_Server_List list = Valid_List();
        c.Edit(list);
        test::Scripted_Prompter ask;
        const bool ok = Controllo_Dati(list, texts, ask);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(ask.Messages.empty());
        } else {
            EXPECT_FALSE(ok);
            ASSERT_EQ(ask.Messages.size(), 1u);
            EXPECT_EQ(ask.Messages[0].Kind, QStringLiteral("error"));
            EXPECT_EQ(ask.Messages[0].Text, c.Message);
        }
    }
}

TEST(OpcUaClientCheck, MessagesComeFromTheTextTable)
{
    Text_Table texts;
    texts.Load_Default_Texts();
    texts.Set_Text(1300, QStringLiteral("S%d V%d max %d"));
    OPC_UA_Server_List list = Valid_List();
    list[1].Var_List_R[0].Position = "1500";
    test::Scripted_Prompter ask;
    EXPECT_FALSE(Controllo_Dati(list, texts, ask));
    EXPECT_EQ(ask.Last(), QStringLiteral("S2 V1 max 1499"));
}

// Compares two documents element by element: names, attributes in order, children in order.
void Expect_Same_Tree(pugi::xml_node a, pugi::xml_node b, const std::string& path = "")
{
    ASSERT_STREQ(a.name(), b.name()) << path;
    const std::string here = path + "/" + a.name();
    EXPECT_EQ(Attributes(a), Attributes(b)) << here;
    const auto ca = Children(a), cb = Children(b);
    ASSERT_EQ(ca.size(), cb.size()) << here;
    for (size_t i = 0; i < ca.size(); ++i)
        Expect_Same_Tree(ca[i], cb[i], here + "[" + std::to_string(i) + "]");
}

// A file as older versions and hand edits leave it: a declaration, a comment, odd letter case,
// hexadecimal numbers, a write variable that carries an array, a variable without the later
// attributes, and a certificate spread over lines.
const char Rich_File[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<OPC_UA_Client>
  <OPC_UA_Server_List>
    <!-- plant floor -->
    <OPC_UA_Server Enable="1" ServerAddress="opc.tcp://127.0.0.1:4840/ua" Authorization="Certificate" UserName="op" Password="p&amp;w&quot;" Certificate="-----BEGIN CERTIFICATE-----&#10;MIIB&#13;&#10;-----END CERTIFICATE-----&#10;" PrivateKey="-----BEGIN PRIVATE KEY-----&#10;AbC&#9;d&#10;-----END PRIVATE KEY-----" SecurityType="Sign and Encrypt" SecurityPolicy="Basic 256 SHA 256" Mnemonic="Line 1 &lt;main&gt;">
      <OPC_UA_Variables>
        <OPC_UA_Read_Var>
          <Variable Enable="1" DisplayName="Speed" NodeType="numeric" NodeID="0x10" VarType="uint16" NameSpaceIndex="0x2" VarArray="Array" Start="3" Length="10" OnChange="0" OnCMD="0" OnTimer="0" Time="500" Position="12" StartBit="0" Swap="1" Swap_Word="0" Swap_All="0" Mnemonic="m1"/>
          <Variable Enable="0" DisplayName="Tag" NodeType="GUID" NodeID="72962b91-fa75-4ae6-8d28-b404dc7daf63" VarType="Double" NameSpaceIndex="3" VarArray="Variable" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="1" Time="" Position="abc" StartBit="9" Swap="0" Swap_Word="1" Swap_All="1" Mnemonic=""/>
          <Variable Enable="1" DisplayName="Old" NodeType="String" NodeID=" Line.Status " VarType="String" NameSpaceIndex="1" OnChange="1" Time="100" Position="40" Mnemonic="before arrays"/>
        </OPC_UA_Read_Var>
        <OPC_UA_Write_Var>
          <Variable Enable="1" DisplayName="Cmd" NodeType="ByteString" NodeID="AQID" VarType="DateTime" NameSpaceIndex="0" VarArray="Array" Start="5" Length="3" OnChange="1" OnCMD="1" OnTimer="0" Time="" Position="1499" StartBit="7" Swap="0" Swap_Word="0" Swap_All="1" Mnemonic="w"/>
        </OPC_UA_Write_Var>
      </OPC_UA_Variables>
    </OPC_UA_Server>
    <OPC_UA_Server Enable="0" ServerAddress="" Authorization="Anonymous" UserName="" Password="" Certificate="" PrivateKey="" SecurityType="None" SecurityPolicy="None" Mnemonic="">
      <OPC_UA_Variables>
        <OPC_UA_Read_Var/>
        <OPC_UA_Write_Var/>
      </OPC_UA_Variables>
    </OPC_UA_Server>
  </OPC_UA_Server_List>
</OPC_UA_Client>
)";

// The same file written back, by hand: every value kept, except the type texts in their own
// letter case, GUIDs in canonical form, numbers in plain decimal, the write variable's array
// attributes as constants and the missing attributes with their defaults.
const char Rich_File_Saved[] = R"(<OPC_UA_Client>
  <OPC_UA_Server_List>
    <OPC_UA_Server Enable="1" ServerAddress="opc.tcp://127.0.0.1:4840/ua" Authorization="Certificate" UserName="op" Password="p&amp;w&quot;" Certificate="-----BEGIN CERTIFICATE-----&#10;MIIB&#13;&#10;-----END CERTIFICATE-----&#10;" PrivateKey="-----BEGIN PRIVATE KEY-----&#10;AbC&#9;d&#10;-----END PRIVATE KEY-----" SecurityType="Sign and Encrypt" SecurityPolicy="Basic 256 SHA 256" Mnemonic="Line 1 &lt;main&gt;">
      <OPC_UA_Variables>
        <OPC_UA_Read_Var>
          <Variable Enable="1" DisplayName="Speed" NodeType="Numeric" NodeID="16" VarType="UInt16" NameSpaceIndex="2" VarArray="Array" Start="3" Length="10" OnChange="0" OnCMD="0" OnTimer="0" Time="500" Position="12" StartBit="0" Swap="1" Swap_Word="0" Swap_All="0" Mnemonic="m1"/>
          <Variable Enable="0" DisplayName="Tag" NodeType="Guid" NodeID="72962B91-FA75-4AE6-8D28-B404DC7DAF63" VarType="Double" NameSpaceIndex="3" VarArray="Variable" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="1" Time="" Position="abc" StartBit="9" Swap="0" Swap_Word="1" Swap_All="1" Mnemonic=""/>
          <Variable Enable="1" DisplayName="Old" NodeType="String" NodeID=" Line.Status " VarType="String" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="1" OnCMD="0" OnTimer="0" Time="100" Position="40" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="before arrays"/>
        </OPC_UA_Read_Var>
        <OPC_UA_Write_Var>
          <Variable Enable="1" DisplayName="Cmd" NodeType="ByteString" NodeID="AQID" VarType="DateTime" NameSpaceIndex="0" VarArray="Var" Start="0" Length="0" OnChange="1" OnCMD="1" OnTimer="0" Time="" Position="1499" StartBit="7" Swap="0" Swap_Word="0" Swap_All="1" Mnemonic="w"/>
        </OPC_UA_Write_Var>
      </OPC_UA_Variables>
    </OPC_UA_Server>
    <OPC_UA_Server Enable="0" ServerAddress="" Authorization="Anonymous" UserName="" Password="" Certificate="" PrivateKey="" SecurityType="None" SecurityPolicy="None" Mnemonic="">
      <OPC_UA_Variables>
        <OPC_UA_Read_Var/>
        <OPC_UA_Write_Var/>
      </OPC_UA_Variables>
    </OPC_UA_Server>
  </OPC_UA_Server_List>
</OPC_UA_Client>
)";

TEST(OpcUaClientFile, LoadAndSaveKeepEveryValueButTheNormalisedOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("OPC_UA_Client.xml");
    test::Write_File(path, Rich_File);

    OPC_UA_Server_List list;
    const OPC_UA_Load_Result loaded = Load_OPC_UA_Client(path, list);
    ASSERT_EQ(loaded.Status, OPC_UA_Load_Result::Kind::Ok) << loaded.Error.toStdString();
    ASSERT_EQ(list.size(), 2u);
    const TOPC_UA_Server& s = list[0];
    EXPECT_EQ(s.Certificate, QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIB\r\n-----END CERTIFICATE-----\n"));
    EXPECT_EQ(s.PrivateKey, QStringLiteral("-----BEGIN PRIVATE KEY-----\nAbC\td\n-----END PRIVATE KEY-----"));
    ASSERT_EQ(s.Var_List_R.size(), 3u);
    const TOPC_UA_Variable& old = s.Var_List_R[2];
    EXPECT_EQ(old.VarArray, QStringLiteral("Variable"));
    EXPECT_EQ(old.Start, QStringLiteral("0"));
    EXPECT_EQ(old.Len, QStringLiteral("0"));
    EXPECT_EQ(old.StartBit, QStringLiteral("0"));
    EXPECT_FALSE(old.Swap_All);
    EXPECT_EQ(old.OnChange, QStringLiteral("Y"));
    EXPECT_EQ(old.OnCMD, QStringLiteral("N"));
    ASSERT_EQ(s.Var_List_W.size(), 1u);
    EXPECT_EQ(s.Var_List_W[0].VarArray, QStringLiteral("Array")); // held, but never written

    ASSERT_TRUE(Save_OPC_UA_Client(path, list));
    pugi::xml_document saved, expected;
    ASSERT_EQ(Load_Xml_File(path, saved).Status, Xml_Load_Status::Ok);
    ASSERT_TRUE(expected.load_string(Rich_File_Saved));
    Expect_Same_Tree(expected.document_element(), saved.document_element());
    EXPECT_FALSE(test::Read_File(path).startsWith("<?xml"));
    // It holds passwords and keys: the file read before by anyone is now its owner's only.
    EXPECT_EQ(QFile::permissions(path),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // A second round changes nothing more.
    OPC_UA_Server_List again;
    ASSERT_TRUE(Load_OPC_UA_Client(path, again).ok());
    const QByteArray first = test::Read_File(path);
    ASSERT_TRUE(Save_OPC_UA_Client(path, again));
    EXPECT_EQ(test::Read_File(path), first);
}

TEST(OpcUaClientFile, LineBreaksInKeysSurviveSaveAndLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("OPC_UA_Client.xml");
    OPC_UA_Server_List list(1);
    list[0].Certificate = QStringLiteral("-----BEGIN CERTIFICATE-----\r\nMIIC\r\n\r\n-----END CERTIFICATE-----\r\n");
    list[0].PrivateKey = QStringLiteral("\n  key\tline\n\n");
    list[0].Mnemonic = QStringLiteral("  two  blanks  ");
    ASSERT_TRUE(Save_OPC_UA_Client(path, list));
    OPC_UA_Server_List back;
    ASSERT_EQ(Load_OPC_UA_Client(path, back).Status, OPC_UA_Load_Result::Kind::Ok);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Certificate, list[0].Certificate);
    EXPECT_EQ(back[0].PrivateKey, list[0].PrivateKey);
    EXPECT_EQ(back[0].Mnemonic, list[0].Mnemonic);
}

// The file is written straight from the list; its bytes are those of the document that the
// XML library builds and saves, for every character a text can hold.
TEST(OpcUaClientFile, WrittenBytesAreThoseOfTheSavedDocument)
{
    QString every;
    for (char16_t c = 1; c < 128; ++c)
        every += QChar(c);
    every += QStringLiteral("\u00e9\u4e2d\U0001F600");

    OPC_UA_Server_List one(1);
    one[0].ServerAddress = every;
    one[0].Mnemonic = QStringLiteral("cut") + QChar(u'\0') + QStringLiteral("here"); // ends at the zero
    TOPC_UA_Variable r;
    r.Enable = true;
    r.DispalyName = every;
    r.Set_NodeType(QStringLiteral("String"));
    r.Set_NodeID(QStringLiteral("a&b<c>d\"e'f"));
    r.Set_VarType(QStringLiteral("Double"));
    r.nameSpaceIndex = 65535;
    r.VarArray = QStringLiteral("Array");
    r.Start = QStringLiteral("3");
    r.Len = QStringLiteral("10");
    r.OnChange = QStringLiteral("Y");
    r.OnTimer = QStringLiteral("Y");
    r.Swap_Word = true;
    TOPC_UA_Variable g = r;
    g.Set_NodeType(QStringLiteral("Guid"));
    g.Set_NodeID(QStringLiteral("72962B91-FA75-4AE6-8D28-B404DC7DAF63"));
    g.Mnemonic = QStringLiteral("\t\r\n");
    one[0].Var_List_R = {r, g};
    one[0].Var_List_W = {g};

    OPC_UA_Server_List two = one;
    two.emplace_back(); // a server without variables
    for (const OPC_UA_Server_List& list : {OPC_UA_Server_List(), one, two}) {
        pugi::xml_document doc;
        Build_OPC_UA_Client_Xml(list, doc);
        EXPECT_EQ(OPC_UA_Client_Xml_Bytes(list), Xml_To_Bytes(doc, false)) << list.size() << " servers";
    }
}

TEST(OpcUaClientFile, MissingFileGivesAnEmptyList)
{
    QTemporaryDir dir;
    OPC_UA_Server_List list(3);
    const OPC_UA_Load_Result r = Load_OPC_UA_Client(dir.filePath("OPC_UA_Client.xml"), list);
    EXPECT_EQ(r.Status, OPC_UA_Load_Result::Kind::Missing);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(list.empty());
}

TEST(OpcUaClientFile, FaultyFileFailsWholeAndNamesTheFault)
{
    const QByteArray good_server =
        R"(<OPC_UA_Server Enable="1" ServerAddress="a" Authorization="Anonymous" UserName="" Password="" Certificate="" PrivateKey="" SecurityType="None" SecurityPolicy="None" Mnemonic=""><OPC_UA_Variables><OPC_UA_Read_Var/><OPC_UA_Write_Var/></OPC_UA_Variables></OPC_UA_Server>)";
    auto file = [&](const QByteArray& second_server) {
        return "<OPC_UA_Client><OPC_UA_Server_List>" + good_server + second_server +
               "</OPC_UA_Server_List></OPC_UA_Client>";
    };
    const QByteArray var_ok =
        R"(DisplayName="d" NodeType="Numeric" NodeID="1" VarType="Int8" Time="1" Position="0" Mnemonic="")";
    auto server_with = [&](const QByteArray& read_var) {
        return R"(<OPC_UA_Server ServerAddress="b" Authorization="" UserName="" Password="" Certificate="" PrivateKey="" SecurityType="" SecurityPolicy="" Mnemonic=""><OPC_UA_Variables><OPC_UA_Read_Var>)" +
               read_var + "</OPC_UA_Read_Var><OPC_UA_Write_Var/></OPC_UA_Variables></OPC_UA_Server>";
    };
    struct Case {
        const char* Name;
        QByteArray Content;
        QString Error_Part;
    };
    const Case cases[] = {
        {"not XML", "<OPC_UA_Client><OPC_UA_Server_List>", "line 1, column 36: the file ends before the element <OPC_UA_Server_List>"},
        {"other root", "<Other/>", "OPC_UA_Client"},
        {"no server list", "<OPC_UA_Client/>", "OPC_UA_Server_List"},
        {"server without address", file(R"(<OPC_UA_Server Enable="1"/>)"), "ServerAddress"},
        {"server without variables", file(server_with("").replace("<OPC_UA_Variables>", "<X>").replace("</OPC_UA_Variables>", "</X>")),
         "OPC_UA_Variables"},
        {"server without write list", file(server_with("").replace("<OPC_UA_Write_Var/>", "")), "OPC_UA_Write_Var"},
        {"variable without NameSpaceIndex", file(server_with("<Variable " + var_ok + "/>")), "NameSpaceIndex"},
        {"NameSpaceIndex no number", file(server_with("<Variable " + var_ok + R"( NameSpaceIndex="two"/>)")),
         "two"},
        {"variable without Time",
         file(server_with("<Variable " + QByteArray(var_ok).replace(R"(Time="1")", "") + R"( NameSpaceIndex="0"/>)")),
         "read variable 1 of server 2 has no attribute Time"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("OPC_UA_Client.xml");
    // The frame itself loads: the faults below are the only ones.
    test::Write_File(path, file(server_with("<Variable " + var_ok + R"( NameSpaceIndex="70000"/>)")));
    OPC_UA_Server_List list;
    ASSERT_TRUE(Load_OPC_UA_Client(path, list).ok());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].Var_List_R.at(0).nameSpaceIndex, 70000 - 65536);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::Write_File(path, c.Content);
        OPC_UA_Server_List l(1);
        const OPC_UA_Load_Result r = Load_OPC_UA_Client(path, l);
        EXPECT_EQ(r.Status, OPC_UA_Load_Result::Kind::Failed);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(l.empty()) << "a list read part-way must not be handed out";
        EXPECT_TRUE(r.Error.contains(QStringLiteral("OPC_UA_Client.xml"))) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.contains(c.Error_Part)) << r.Error.toStdString();
    }
}

} // namespace
