// swx9k41-cli: the lines of the three rule files in validate, and the eds command.
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using swx::test::Read_File;
using swx::test::Write_File;
using swx::test::Run_Cli;

namespace {



// Returns the first output line that starts with the file name and ": ", or an empty string if
// none does, so a missing line fails the EXPECT_EQ with both texts shown. The ": " stops a longer
// name that begins with the same text from matching.
QString Line_Of(const swx::test::Cli_Run& r, const QString& file)
{
    for (const QString& line : r.Lines())
        if (line.startsWith(file + QStringLiteral(": ")))
            return line;
    return {};
}

} // namespace

TEST(Cli_Rules, ValidatePrintsOneLinePerRuleFileInOrder)
{
    // The directory holds no rule files, yet validate still reports each of the three as OK.
    QTemporaryDir dir;
    swx::test::Cli_Run r = Run_Cli({"validate", dir.path()});
    EXPECT_EQ(Line_Of(r, "SDO_Server_CANopen.xml").toStdString(), "SDO_Server_CANopen.xml: OK");
    EXPECT_EQ(Line_Of(r, "SDO_Client_CANopen.xml").toStdString(), "SDO_Client_CANopen.xml: OK");
    EXPECT_EQ(Line_Of(r, "PDO_CANopen.xml").toStdString(), "PDO_CANopen.xml: OK");
    const qsizetype server = r.Lines().indexOf(QStringLiteral("SDO_Server_CANopen.xml: OK"));
    const qsizetype client = r.Lines().indexOf(QStringLiteral("SDO_Client_CANopen.xml: OK"));
    const qsizetype pdo = r.Lines().indexOf(QStringLiteral("PDO_CANopen.xml: OK"));
    // indexOf gives -1 for an absent line, which fails this check too; server >= 1 needs at least
    // one line before the first rule line.
    EXPECT_TRUE(server >= 1 && server < client && client < pdo);

    // Address_B2 of 1500 is one above the 1499 limit named in the expected message.
    Write_File(dir.filePath("SDO_Server_CANopen.xml"),
               "<SDO_Server_CANopen><SDO_Read/><SDO_Write><row Index=\"0x2000\" SubIndex=\"0\" NByte=\"2\""
               " Address_B1=\"0\" Address_B2=\"1500\"/></SDO_Write></SDO_Server_CANopen>");
    // The client file has only SDO_Read, so loading fails before any row is checked.
    Write_File(dir.filePath("SDO_Client_CANopen.xml"), "<SDO_Client_CANopen><SDO_Read/></SDO_Client_CANopen>");
    Write_File(dir.filePath("PDO_CANopen.xml"), "<PDO_CANopen><Receive_PDO><row COB-ID=\"0x181\" Dimension=\"9\"/>"
                                                "</Receive_PDO><Transmit_PDO/></PDO_CANopen>");
    r = Run_Cli({"validate", dir.path()});
    // With errors in all three files the exit code is 1, and each file still gets its own line.
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(Line_Of(r, "SDO_Server_CANopen.xml").toStdString(),
              "SDO_Server_CANopen.xml: Error row 1!! [SDO in Write] Address Byte2 must be between 0 and 1499");
    EXPECT_EQ(Line_Of(r, "SDO_Client_CANopen.xml").toStdString(),
              "SDO_Client_CANopen.xml: LOAD ERROR: The file SDO_Client_CANopen.xml has no element SDO_Write.");
    EXPECT_EQ(Line_Of(r, "PDO_CANopen.xml").toStdString(),
              "PDO_CANopen.xml: Error row 1!! [Receive PDO] Dimension must be between 1 and 8");
}

TEST(Cli_Rules, EdsWritesTheFileAndBuildFillsTheRuleTables)
{
    QTemporaryDir dir;
    Write_File(dir.filePath("PDO_CANopen.xml"), "<PDO_CANopen><Receive_PDO/><Transmit_PDO><row COB-ID=\"0x281\""
                                                " Dimension=\"1\" Address_B1=\"3\" Send_Time=\"10\" On_Change=\"Y\"/>"
                                                "</Transmit_PDO></PDO_CANopen>");
    swx::test::Cli_Run r = Run_Cli({"eds", dir.path(), dir.filePath("node.eds")});
    EXPECT_EQ(r.Exit, 0) << r.Errors().toStdString();
    const QByteArray eds = Read_File(dir.filePath("node.eds"));
    EXPECT_TRUE(eds.contains("\r\nNrOfTXPDO=1\r\n"));
    // The COB-ID 0x281 of the Transmit_PDO row appears as DefaultValue 0x00000281, padded to eight
    // hex digits, and the checked lines end in CRLF.
    EXPECT_TRUE(eds.contains("\r\n[1800sub1]\r\nParameterName=COB-ID\r\nObjectType=0x07\r\nDataType=0x0007\r\n"
                             "AccessType=rw\r\nDefaultValue=0x00000281\r\n"));
    // Without the output path, eds exits with 2.
    EXPECT_EQ(Run_Cli({"eds", dir.path()}).Exit, 2);

    // build runs on the same project and its output is read from bin, so the directory is made
    // first.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
    r = Run_Cli({"build", dir.path()});
    ASSERT_EQ(r.Exit, 0) << r.Errors().toStdString();
    const QByteArray bank1 = Read_File(dir.filePath("bin/bank1.bin"));
    const QByteArray bank2 = Read_File(dir.filePath("bin/bank2.bin"));
    // Stops the test before the reads below if bank2 is shorter; mid on a short array would just
    // return fewer bytes.
    ASSERT_GE(bank2.size(), 57344);
    // Four bytes of bank1 and one 32-byte row of bank2 are compared with the values expected for
    // the single Transmit_PDO row.
    EXPECT_EQ(bank1.mid(0x0C0, 4), QByteArray::fromHex("01000000"));
    EXPECT_EQ(bank2.mid(0xD000, 32),
              QByteArray::fromHex("81020000 0000 00 00 0A000000 0300 0000 0000 0000 0000 0000 0000 0000 01 03 0000"));
}
