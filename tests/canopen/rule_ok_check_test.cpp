// The data-array check when a rule window is confirmed: the findings that name a row of the
// window's own file come up in one list question ("Save anyway" / "Go back"); findings of the
// other files do not.
#include "canopen/pdo_window.h"
#include "shell/rule_grid.h"
#include "canopen/sdo_client_window.h"
#include "canopen/sdo_server_window.h"
#include "texts/text_table.h"
#include "project/workspace.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Scripted_Prompter;
using Answer = Prompter::Answer;

namespace {

// Two stored SDO server rules that other nodes write into bytes 10-11 and 20; the SDO client
// file holds one rule per side.
const QByteArray Sdo_Server_File =
    "<SDO_Server_CANopen><SDO_Read/><SDO_Write>"
    "<row Index=\"0x2000\" SubIndex=\"1\" NByte=\"2\" Address_B1=\"10\" Address_B2=\"11\" Mnemonic=\"speed\"/>"
    "<row Index=\"0x2000\" SubIndex=\"2\" NByte=\"1\" Address_B1=\"20\" Mnemonic=\"mode\"/>"
    "</SDO_Write></SDO_Server_CANopen>";

class Rule_Ok_Check_Test : public ::testing::Test, protected test::Project_Context {
protected:
    Rule_Ok_Check_Test()
    {
        test::Write_File(Ws.File_SDO_Server_CANopen, Sdo_Server_File);
    }

    static void Open(Rule_Window& w)
    {
        w.FormShow();
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Fills row `row` of `table` by column attribute.
    static void Fill_Row(Rule_Table& table, int row, const std::vector<std::pair<const char*, const char*>>& cells)
    {
        for (const auto& [attribute, value] : cells)
            for (int c = 1; c <= table.Data_Columns(); ++c)
                if (qstrcmp(table.Column(c).Attribute, attribute) == 0)
                    table.Set_Cell(row, c, QString::fromLatin1(value));
    }
    std::vector<Scripted_Prompter::Message> List_Questions() const
    {
        std::vector<Scripted_Prompter::Message> out;
        for (const auto& m : Ask.Messages)
            if (m.Kind == QLatin1String("list"))
                out.push_back(m);
        return out;
    }

};

TEST_F(Rule_Ok_Check_Test, ConflictInTheEditedTableWarnsAndGoBackKeepsTheWindowUnsaved)
{
    TFSet_PDO_Access w(Ctx);
    Open(w);
    // A receive PDO that writes byte 11, which an SDO server rule writes too.
    Fill_Row(w.Tables.A, 1, {{"COB-ID", "0x201"}, {"Dimension", "2"}, {"Address_B1", "11"}, {"Address_B2", "12"},
                             {"TimeOut", "0"}, {"Mnemonic", "pump"}});

    Ask.Answers = {Answer::No}; // "Go back"
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    const auto asked = List_Questions();
    ASSERT_EQ(asked.size(), 1u) << Ask.Texts().join(QLatin1Char('|')).toStdString();
    const QStringList lines = asked[0].Text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.front(), QStringLiteral("Data array check"));
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({QStringLiteral("Save anyway"), QStringLiteral("Go back")}));
    // One finding: byte 11, naming both writers; the SDO server's own second rule is not listed.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Error: "))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("11"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("PDO_CANopen.xml"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("SDO_Server_CANopen.xml"))) << lines[2].toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(QFileInfo::exists(Ws.File_PDO_CANopen));

    Ask.Answers = {Answer::Yes}; // "Save anyway"
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    EXPECT_EQ(List_Questions().size(), 2u);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(test::Read_File(Ws.File_PDO_CANopen).contains("Address_B1=\"11\""));
}

TEST_F(Rule_Ok_Check_Test, TheEditedTablesReplaceTheStoredFile)
{
    // The stored SDO server file conflicts with a stored PDO; the edit removes the conflicting
    // rule, so the check of the edited tables finds nothing and the file is saved without a question.
    test::Write_File(Ws.File_PDO_CANopen,
                     "<PDO_CANopen><Receive_PDO><row COB-ID=\"0x201\" Dimension=\"1\" Address_B1=\"20\" Mnemonic=\"\"/>"
                     "</Receive_PDO><Transmit_PDO/></PDO_CANopen>");
    TFSet_SDO_Server_Access w(Ctx);
    Open(w);
    EXPECT_EQ(w.Data_Array_Findings().size(), 1);
    w.Tables.B.Set_Cell(2, 1, QString()); // drops the rule at byte 20 (an empty key cell ends the table)
    for (int c = 2; c <= w.Tables.B.Data_Columns(); ++c)
        w.Tables.B.Set_Cell(2, c, QString());
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    EXPECT_TRUE(List_Questions().empty()) << Ask.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(test::Read_File(Ws.File_SDO_Server_CANopen).contains("Address_B1=\"20\""));
}

TEST_F(Rule_Ok_Check_Test, ConflictInAnotherFileGivesNoWarning)
{
    // Two stored PDOs write byte 30: a finding of PDO_CANopen.xml only.
    test::Write_File(Ws.File_PDO_CANopen,
                     "<PDO_CANopen><Receive_PDO>"
                     "<row COB-ID=\"0x201\" Dimension=\"1\" Address_B1=\"30\" Mnemonic=\"\"/>"
                     "<row COB-ID=\"0x202\" Dimension=\"1\" Address_B1=\"30\" Mnemonic=\"\"/>"
                     "</Receive_PDO><Transmit_PDO/></PDO_CANopen>");
    TFSet_SDO_Client_Access w(Ctx);
    Open(w);
    // An SDO client rule reading a remote object into byte 40: used by nothing else.
    Fill_Row(w.Tables.A, 1, {{"Device_ID", "5"}, {"Poll_Time", "100"}, {"Index", "0x2000"}, {"SubIndex", "1"},
                             {"NByte", "1"}, {"Address_B1", "40"}, {"Mnemonic", "level"}});
    ASSERT_TRUE(w.Data_Array_Findings().isEmpty()) << w.Data_Array_Findings().join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    EXPECT_TRUE(List_Questions().empty()) << Ask.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(test::Read_File(Ws.File_SDO_Client_CANopen).contains("Address_B1=\"40\""))
        << Ask.Texts().join(QLatin1Char('|')).toStdString();
}

} // namespace
