// swx9k41-cli demo: the example project passes every check the tool has and compiles into banks
// that hold what it configures.
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using swx::test::Run_Cli;

// The steps run in order on the same folder. Each command works on what demo wrote, and dump reads
// the banks that build wrote.
TEST(Demo_Command, DemoValidatesChecksBuildsAndDumps)
{
    QTemporaryDir projects;
    // demo takes a parent folder, creates a Demo folder inside it, and prints that folder's path
    // as its only line.
    const swx::test::Cli_Run demo = Run_Cli({"demo", projects.path()});
    ASSERT_EQ(demo.Exit, 0) << demo.Errors().toStdString();
    const QString dir = projects.filePath("Demo");
    // The printed path uses the platform's separators, so the expected value is converted the same
    // way.
    EXPECT_EQ(demo.Lines(), QStringList{QDir::toNativeSeparators(dir)});

    const swx::test::Cli_Run validate = Run_Cli({"validate", dir});
    // validate prints one line per project file, in this fixed order, with ParGen.xml first.
    EXPECT_EQ(validate.Lines(), (QStringList{"ParGen.xml: OK", "OPC_UA_Client.xml: OK", "SDO_Server_CANopen.xml: OK",
                                             "SDO_Client_CANopen.xml: OK", "PDO_CANopen.xml: OK"}));
    EXPECT_EQ(validate.Exit, 0);

    // Every byte that is read is written by exactly one entry: not even a warning.
    const swx::test::Cli_Run check = Run_Cli({"check", dir});
    EXPECT_EQ(check.Lines(), QStringList());
    EXPECT_EQ(check.Exit, 0) << check.Errors().toStdString();

    // build writes both banks under bin inside the project folder. dump reads them from there.
    const swx::test::Cli_Run build = Run_Cli({"build", dir});
    ASSERT_EQ(build.Exit, 0) << build.Errors().toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/bin/bank1.bin").isFile());
    EXPECT_TRUE(QFileInfo(dir + "/bin/bank2.bin").isFile());

    const swx::test::Cli_Run dump = Run_Cli({"dump", dir});
    ASSERT_EQ(dump.Exit, 0) << dump.Errors().toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(dump.Out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject bank1 = doc["bank1"].toObject();
    // dump recomputes the bank 1 checksum and reports whether it matches the stored value.
    EXPECT_TRUE(bank1["checksum_ok"].toBool());
    EXPECT_EQ(bank1["host_name"].toString(), QStringLiteral("demo-converter"));
    const QJsonObject rows = bank1["table_rows"].toObject();
    // Each of the six rule tables must have at least one row, so the demo configures every table.
    for (const char* table : {"sdo_server_read", "sdo_server_write", "sdo_client_read", "sdo_client_write",
                              "receive_pdo", "transmit_pdo"})
        EXPECT_GE(rows[table].toInt(), 1) << table;

    // Every variable of both servers reaches the OPC UA area at its position, with its type.
    const QJsonObject opcua = doc["bank2"]["opcua"].toObject();
    // The demo has two servers, and both point to the same endpoint.
    EXPECT_EQ(opcua["server_number"].toInt(), 2);
    QStringList variables;
    for (const QJsonValue server : opcua["servers"].toArray()) {
        EXPECT_EQ(server["server_address"]["text"].toString(), QStringLiteral("opc.tcp://127.0.0.1:4841"));
        for (const QJsonValue v : server["variables"].toArray()) {
            // A numeric identifier is a number, the others an object with their text.
            const QJsonValue id = v["identifier"];
            // Numeric identifiers are JSON numbers, so they are turned into text. For example,
            // 2001 becomes "2001".
            const QString idText = id.isObject() ? id["text"].toString() : QString::number(id.toInteger());
            // The position is an int, so it is filled in by a separate arg call after the three
            // texts.
            variables << QStringLiteral("%1 %2 %3 %4")
                             .arg(v["is_read"].toInt() ? "read" : "write", idText, v["type_text"].toString())
                             .arg(v["position"].toInt());
        }
    }
    // Servers appear in file order, and within each server the reads come before the writes. For
    // example, server one's writes at 200 and 202 come before server two's reads at 40 and 44.
    EXPECT_EQ(variables, (QStringList{
                             "read Plant.Tank1.Level Float 0", "read Plant.Tank1.Temperature Double 8",
                             "read Plant.Pump1.Running Boolean 16", "read Plant.Pump1.Speed UInt16 18",
                             "read Plant.Line.State String 20", "write Plant.Pump1.SpeedSetpoint UInt16 200",
                             "write Plant.Valve1.Open Boolean 202", "read 2001 Int32 40", "read 2002 UInt32 44",
                             "write 2003 Boolean 203"}));
}

// demo stops with exit 1 as soon as a Demo folder with a project file exists. It leaves that file
// unchanged and adds no other files.
TEST(Demo_Command, ExistingDemoIsNeverOverwritten)
{
    QTemporaryDir projects;
    swx::test::Write_File(projects.filePath("Demo/ParGen.xml"), "<Par_Gen/>");
    const swx::test::Cli_Run again = Run_Cli({"demo", projects.path()});
    EXPECT_EQ(again.Exit, 1);
    EXPECT_TRUE(again.Errors().startsWith("error: ")) << again.Errors().toStdString();
    EXPECT_EQ(swx::test::Read_File(projects.filePath("Demo/ParGen.xml")), QByteArray("<Par_Gen/>"));
    EXPECT_EQ(QDir(projects.filePath("Demo")).entryList(QDir::Files), QStringList{"ParGen.xml"});
    // Calling demo without a parent folder is a usage error, with exit 2.
    EXPECT_EQ(Run_Cli({"demo"}).Exit, 2);
}
