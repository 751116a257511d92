// swx9k41-cli vars: exporting a server's variables to CSV and importing them back into another
// server of the project, with the usage and the faults it reports.
#include "opcua/opcua_client_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;

namespace {

// Builds an enabled variable whose fields differ from the others only in name and type, so the
// round trip below can compare them field by field.
TOPC_UA_Variable Var(const QString& name, const QString& type)
{
    TOPC_UA_Variable v;
    v.Enable = true;
    v.DispalyName = name;
    v.Set_NodeType(QStringLiteral("Guid"));
    v.Set_NodeID(QStringLiteral("72962B91-FA75-4AE6-8D28-B404DC7DAF63"));
    v.Set_VarType(type);
    v.OnChange = QStringLiteral("Y");
    v.OnCMD = v.OnTimer = QStringLiteral("N");
    v.Position = QStringLiteral("4");
    return v;
}

TEST(Vars_Cli, ExportThenImportIntoAnotherServer)
{
    QTemporaryDir dir;
    const QString project = dir.path();
    const QString file = QDir(project).filePath(QStringLiteral("OPC_UA_Client.xml"));
    // Two servers, and only the first gets write variables. On the command line servers count from
    // 1, so an import into 2 fills back[1].
    OPC_UA_Server_List list(2);
    // The comma and quotes in the first name test CSV quoting, and the umlaut in the second tests
    // the round trip of non-ASCII text.
    list[0].Var_List_W = {Var(QStringLiteral("Ventil, \"A\""), QStringLiteral("UInt16")), Var(QStringLiteral("Zähler"), QStringLiteral("Double"))};
    ASSERT_TRUE(Save_OPC_UA_Client(file, list));

    // Without a file argument the CSV goes to standard output, with one more line than there are
    // variables and the first name quoted with its inner quotes doubled.
    const test::Cli_Run out = test::Run_Cli({QStringLiteral("vars"), QStringLiteral("export"), project, QStringLiteral("1"), QStringLiteral("write")});
    ASSERT_EQ(out.Exit, 0) << out.Errors().toStdString();
    EXPECT_EQ(out.Lines().size(), 3);
    EXPECT_TRUE(out.Out.contains("\"Ventil, \"\"A\"\"\""));

    const QString csv = dir.filePath(QStringLiteral("w.csv"));
    // With a file argument the file receives the same bytes that were printed above.
    ASSERT_EQ(test::Run_Cli({QStringLiteral("vars"), QStringLiteral("export"), project, QStringLiteral("1"), QStringLiteral("write"), csv}).Exit, 0);
    EXPECT_EQ(test::Read_File(csv), out.Out);
    const test::Cli_Run in = test::Run_Cli({QStringLiteral("vars"), QStringLiteral("import"), project, QStringLiteral("2"), QStringLiteral("write"), csv});
    EXPECT_EQ(in.Exit, 0) << in.Errors().toStdString();
    EXPECT_EQ(in.Lines(), QStringList{QStringLiteral("2 variables imported, 0 lines rejected")});
    OPC_UA_Server_List back;
    ASSERT_TRUE(Load_OPC_UA_Client(file, back).ok());
    ASSERT_EQ(back[1].Var_List_W.size(), 2u);
    EXPECT_EQ(back[1].Var_List_W[1].DispalyName, QStringLiteral("Zähler"));
    EXPECT_EQ(back[1].Var_List_W[0].NodeID(), QStringLiteral("72962B91-FA75-4AE6-8D28-B404DC7DAF63"));

    // A rejected line is named, the good ones are appended, the run fails.
    test::Write_File(csv, test::Read_File(csv) + "Y,bad,Numeric,x,UInt16,0,N,N,N,,0,0,N,N,N,\r\n");
    const test::Cli_Run partly = test::Run_Cli({QStringLiteral("vars"), QStringLiteral("import"), project, QStringLiteral("1"), QStringLiteral("write"), csv});
    EXPECT_EQ(partly.Exit, 1);
    EXPECT_EQ(partly.Errors().trimmed().toStdString(), "line 4: Node ID \"x\" is no number from 0 to 4294967295");
    ASSERT_TRUE(Load_OPC_UA_Client(file, back).ok());
    // Server 1 held two variables, so four means both good rows were added and the bad one was
    // left out.
    EXPECT_EQ(back[0].Var_List_W.size(), 4u);

    // Faults and usage.
    EXPECT_EQ(test::Run_Cli({QStringLiteral("vars"), QStringLiteral("export"), project, QStringLiteral("3"), QStringLiteral("read")}).Exit, 1);
    // Server 0 is a usage error with exit 2, unlike the absent server 3 above, which exits with 1.
    // A direction other than read or write, and an import with no CSV path, are usage errors too.
    EXPECT_EQ(test::Run_Cli({QStringLiteral("vars"), QStringLiteral("export"), project, QStringLiteral("0"), QStringLiteral("read")}).Exit, 2);
    EXPECT_EQ(test::Run_Cli({QStringLiteral("vars"), QStringLiteral("import"), project, QStringLiteral("1"), QStringLiteral("both"), csv}).Exit, 2);
    EXPECT_EQ(test::Run_Cli({QStringLiteral("vars"), QStringLiteral("import"), project, QStringLiteral("1"), QStringLiteral("read")}).Exit, 2);
}

} // namespace
