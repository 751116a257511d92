// swx9k41-cli check: the data-array analysis of a project folder, as lines or as JSON.
#include "support/test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using swx::test::Run_Cli;
using swx::test::Write_File;

namespace {

// Joins the fixtures folder and the given name with a forward slash, so the path has the same form
// on every platform.
QString Fixture(const char* name)
{
    return swx::test::Fixtures_Dir() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

TEST(Check_Command, RichFixtureLines)
{
    // The folder is passed as given, with no option, so the findings come out as text lines, one
    // per line.
    const swx::test::Cli_Run run = Run_Cli({"check", Fixture("opcua_rich")});
    // Errors come before warnings, and each group is ordered by first byte. One byte reads "byte N
    // … it" and a range reads "bytes a-b … them". Entries from the OPC UA file carry a server, a
    // row and a quoted name; entries from rule files carry only the file, table and row.
    EXPECT_EQ(run.Lines().join('\n').toStdString(),
              "error: byte 7 is written by 2 entries that overwrite one another: "
              "OPC_UA_Client.xml, server 2, OPC_UA_Read_Var, row 1 \"Counts\"; "
              "OPC_UA_Client.xml, server 3, OPC_UA_Read_Var, row 1 \"Empty\"\n"
              "error: bytes 20-23 are written by 2 entries that overwrite one another: "
              "OPC_UA_Client.xml, server 2, OPC_UA_Read_Var, row 3 \"Speed\"; SDO_Server_CANopen.xml, SDO_Write, row 1\n"
              "error: byte 30 is written by 2 entries that overwrite one another: "
              "OPC_UA_Client.xml, server 2, OPC_UA_Read_Var, row 3 \"Speed\"; SDO_Client_CANopen.xml, SDO_Read, row 1\n"
              "warning: bytes 60-67 are read but nothing writes them: PDO_CANopen.xml, Transmit_PDO, row 1\n"
              "warning: bytes 100-103 are read but nothing writes them: "
              "OPC_UA_Client.xml, server 2, OPC_UA_Write_Var, row 1 \"Cmd\"\n"
              "warning: byte 1499 is read but nothing writes it: "
              "OPC_UA_Client.xml, server 2, OPC_UA_Write_Var, row 2 \"Go\"");
    // Any error finding makes the exit code 1. The ExitCodes case shows that warnings alone still
    // give 0.
    EXPECT_EQ(run.Exit, 1);
    // Findings go to standard output only, so nothing is written to standard error when the
    // analysis runs.
    EXPECT_TRUE(run.Err.isEmpty()) << run.Errors().toStdString();
}

TEST(Check_Command, RichFixtureAsJson)
{
    // With --json the same six findings come back as one JSON object instead of text lines.
    const swx::test::Cli_Run run = Run_Cli({"check", Fixture("opcua_rich"), "--json"});
    EXPECT_EQ(run.Exit, 1);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(run.Out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = doc.object();
    // The errors and warnings counts match the three error lines and three warning lines of the
    // text output.
    EXPECT_EQ(root.value("errors").toInt(), 3);
    EXPECT_EQ(root.value("warnings").toInt(), 3);
    const QJsonArray findings = root.value("findings").toArray();
    ASSERT_EQ(findings.size(), 6);

    // Index 1 is the second finding, the shared write on bytes 20-23. Its entries keep the same
    // order as in the text line.
    const QJsonObject first = findings[1].toObject();
    EXPECT_EQ(first.value("severity").toString().toStdString(), "error");
    EXPECT_EQ(first.value("kind").toString().toStdString(), "shared-write");
    EXPECT_EQ(first.value("firstByte").toInt(), 20);
    EXPECT_EQ(first.value("lastByte").toInt(), 23);
    const QJsonArray entries = first.value("entries").toArray();
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject variable = entries[0].toObject();
    EXPECT_EQ(variable.value("file").toString().toStdString(), "OPC_UA_Client.xml");
    EXPECT_EQ(variable.value("server").toInt(), 2);
    EXPECT_EQ(variable.value("table").toString().toStdString(), "OPC_UA_Read_Var");
    EXPECT_EQ(variable.value("row").toInt(), 3);
    EXPECT_EQ(variable.value("name").toString().toStdString(), "Speed");
    // Variable entries also report whether their row is enabled, which the text lines leave out.
    EXPECT_TRUE(variable.value("enabled").toBool());
    const QJsonObject rule = entries[1].toObject();
    EXPECT_EQ(rule.value("file").toString().toStdString(), "SDO_Server_CANopen.xml");
    EXPECT_EQ(rule.value("table").toString().toStdString(), "SDO_Write");
    EXPECT_EQ(rule.value("row").toInt(), 1);
    // A rule-file entry has no server, so the key is left out rather than set to a placeholder
    // value.
    EXPECT_FALSE(rule.contains("server"));

    // Index 5 is the last warning, a single byte, so only firstByte is checked here.
    const QJsonObject last = findings[5].toObject();
    EXPECT_EQ(last.value("severity").toString().toStdString(), "warning");
    EXPECT_EQ(last.value("kind").toString().toStdString(), "unwritten-read");
    EXPECT_EQ(last.value("firstByte").toInt(), 1499);
}

TEST(Check_Command, FileThatCannotBeLoaded)
{
    // project_a's variable has no Mnemonic, which the OPC UA editor requires.
    const swx::test::Cli_Run run = Run_Cli({"check", Fixture("project_a"), "--json"});
    // A file that fails to load counts as an error finding and sets exit code 1, just like an
    // overlap.
    EXPECT_EQ(run.Exit, 1);
    const QJsonArray findings = QJsonDocument::fromJson(run.Out).object().value("findings").toArray();
    ASSERT_EQ(findings.size(), 1);
    const QJsonObject f = findings[0].toObject();
    EXPECT_EQ(f.value("kind").toString().toStdString(), "load-error");
    // The load-error finding has one entry, which names the file that failed.
    EXPECT_EQ(f.value("entries").toArray()[0].toObject().value("file").toString().toStdString(), "OPC_UA_Client.xml");
    EXPECT_TRUE(f.value("message").toString().contains("Mnemonic")) << f.value("message").toString().toStdString();
}

TEST(Check_Command, ExitCodes)
{
    QTemporaryDir empty;
    QTemporaryDir warnings;
    // The only row is one Transmit_PDO read of byte 5, and nothing writes byte 5. The folder
    // therefore has warnings but no errors.
    Write_File(warnings.filePath("PDO_CANopen.xml"),
               "<PDO_CANopen><Receive_PDO/><Transmit_PDO><row COB-ID=\"0x80\" Dimension=\"1\" Address_B1=\"5\" "
               "Mnemonic=\"\"/></Transmit_PDO></PDO_CANopen>");
    // Lines set to -1 skips the line count. That is used for JSON output, where counting lines
    // means nothing.
    struct Case {
        QStringList Args;
        int Exit;
        int Lines;
    };
    // A missing folder gives exit 1. Usage mistakes give exit 2: no folder, two folders, an
    // unknown option, or --json given twice. The option may come before or after the folder.
    const Case cases[] = {
        {{"check", empty.path()}, 0, 0},
        {{"check", "--json", empty.path()}, 0, -1},
        {{"check", warnings.path()}, 0, 2}, // the SYNC identifier and the unwritten byte 5
        {{"check", empty.path() + "/none"}, 1, 0},
        {{"check"}, 2, 0},
        {{"check", empty.path(), warnings.path()}, 2, 0},
        {{"check", empty.path(), "--xml"}, 2, 0},
        {{"check", empty.path(), "--json", "--json"}, 2, 0},
    };
    for (const Case& c : cases) {
        const swx::test::Cli_Run run = Run_Cli(c.Args);
        EXPECT_EQ(run.Exit, c.Exit) << c.Args.join(' ').toStdString();
        if (c.Lines >= 0) {
            // Standard output is printed with the arguments when the count is wrong, so the
            // unexpected lines can be seen.
            EXPECT_EQ(run.Lines().size(), c.Lines) << c.Args.join(' ').toStdString() << "\n" << run.Out.toStdString();
        }
    }
    const QJsonObject root = QJsonDocument::fromJson(Run_Cli({"check", empty.path(), "--json"}).Out).object();
    // The default of -1 makes a missing errors key fail the check, instead of passing as 0.
    EXPECT_EQ(root.value("errors").toInt(-1), 0);
    EXPECT_TRUE(root.value("findings").toArray().isEmpty());
}
