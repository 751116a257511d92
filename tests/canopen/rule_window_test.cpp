// The three CANopen rule windows driven offscreen: loading, typing and clicking, OK, Cancel,
// validation faults, the row buttons, the Enter key, the row-number click and the header hints.
#include "canopen/eds_dialog.h"
#include "canopen/pdo_window.h"
#include "canopen/rule_widgets.h"
#include "canopen/sdo_client_window.h"
#include "canopen/sdo_server_window.h"
#include "app/application.h"
#include "shell/main_window.h"
#include "texts/text_table.h"
#include "project/workspace.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Scripted_Prompter;
using Answer = Prompter::Answer;

namespace {

class Rule_Window_Test : public ::testing::Test {
protected:
    Rule_Window_Test()
        : Ws(Dir.path())
        , Ctx{Ws, Texts, Ask}
    {
        Texts.Load_Default_Texts();
        Ws.Project_Dir = Dir.filePath(QStringLiteral("PROJECTS/P"));
        QDir().mkpath(Ws.Project_Dir);
        Ws.Set_Files();
    }

    // Types `text` into a cell through its in-place editor and confirms it with Enter.
    static void Type_Cell(Rule_Grid* grid, int row, int column, const QString& text)
    {
        const QModelIndex index = grid->model()->index(row - 1, column);
        grid->scrollTo(index);
        grid->setCurrentIndex(index);
        // Editors closed before are deleted later; let that happen so that only the new one is found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->edit(index);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on a queued call
    }
    // Clicks the number of a row, in the number column that stays in place over the grid.
    static void Click_Row_Number(Rule_Grid* grid, int row)
    {
        QTableView* numbers = grid->Number_Column;
        const QModelIndex index = numbers->model()->index(row - 1, 0);
        numbers->scrollTo(index);
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, numbers->visualRect(index).center());
    }

    QTemporaryDir Dir;
    Text_Table Texts;
    Scripted_Prompter Ask;
    Workspace Ws;
    App_Context Ctx;
};

} // namespace

TEST_F(Rule_Window_Test, SdoServerLoadEditAndOkWritesTheExpectedFile)
{
    test::Write_File(Ws.File_SDO_Server_CANopen,
                     "<SDO_Server_CANopen><SDO_Read>"
                     "<row Index=\"0x2000\" SubIndex=\"1\" NByte=\"1\" Address_B1=\"0\" Address_B2=\"\" Address_B3=\"\""
                     " Address_B4=\"\" Mnemonic=\"first\"/>"
                     "</SDO_Read><SDO_Write/></SDO_Server_CANopen>\n<!--SW_VERSION = 1.000-->");
    TFSet_SDO_Server_Access w(Ctx);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Set SDO Server Access"));
    w.FormShow();
    w.show();
    EXPECT_EQ(w.sga->model()->index(0, 8).data().toString(), QStringLiteral("first"));
    EXPECT_EQ(w.sga->model()->index(4, 0).data().toString(), QStringLiteral("5"));

    Type_Cell(w.sga, 1, 1, QStringLiteral("$2001"));
    Type_Cell(w.sga, 2, 1, QStringLiteral(" 8192"));
    Type_Cell(w.sga, 2, 2, QStringLiteral("0x10"));
    Type_Cell(w.sga, 2, 3, QStringLiteral("4"));
    for (int c = 4; c <= 7; ++c)
        Type_Cell(w.sga, 2, c, QString::number(1492 + c));
    w.PageControl1->setCurrentIndex(1);
    Type_Cell(w.sgb, 1, 1, QStringLiteral("0x5FFF"));
    Type_Cell(w.sgb, 1, 2, QStringLiteral("0"));
    Type_Cell(w.sgb, 1, 3, QStringLiteral("2"));
    Type_Cell(w.sgb, 1, 4, QStringLiteral("7"));
    Type_Cell(w.sgb, 1, 5, QStringLiteral("8"));
    Type_Cell(w.sgb, 1, 6, QStringLiteral("not used"));
    Type_Cell(w.sgb, 3, 1, QStringLiteral("0x2000")); // below an empty key cell: not saved

    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    EXPECT_TRUE(Ask.Messages.empty()) << Ask.Last().toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(test::Read_File(Ws.File_SDO_Server_CANopen).toStdString(),
              "<SDO_Server_CANopen>\n"
              "  <SDO_Read>\n"
              "    <row Index=\"$2001\" SubIndex=\"1\" NByte=\"1\" Address_B1=\"0\" Address_B2=\"\" Address_B3=\"\" "
              "Address_B4=\"\" Mnemonic=\"first\" />\n"
              "    <row Index=\" 8192\" SubIndex=\"0x10\" NByte=\"4\" Address_B1=\"1496\" Address_B2=\"1497\" "
              "Address_B3=\"1498\" Address_B4=\"1499\" Mnemonic=\"\" />\n"
              "  </SDO_Read>\n"
              "  <SDO_Write>\n"
              "    <row Index=\"0x5FFF\" SubIndex=\"0\" NByte=\"2\" Address_B1=\"7\" Address_B2=\"8\" Address_B3=\"not used\" "
              "Address_B4=\"\" Mnemonic=\"\" />\n"
              "  </SDO_Write>\n"
              "</SDO_Server_CANopen>\n"
              "<!--SW_VERSION = 1.000-->\n");
}

TEST_F(Rule_Window_Test, ValidationFaultKeepsTheWindowOpenAndTheFileUntouched)
{
    const QByteArray file = "<SDO_Client_CANopen><SDO_Read/><SDO_Write/></SDO_Client_CANopen>";
    test::Write_File(Ws.File_SDO_Client_CANopen, file);
    TFSet_SDO_Client_Access w(Ctx);
    w.FormShow();
    w.show();
    const char* read[] = {"1", "0x1000", "0", "1", "0", "10"};
    for (int c = 1; c <= 6; ++c)
        Type_Cell(w.sga, 1, c, QString::fromLatin1(read[c - 1]));
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("error"));
    EXPECT_EQ(Ask.Messages[0].Text, QStringLiteral("Error row 1!! [SDO Read] Poll Time must be between 1 and 100000000"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(test::Read_File(Ws.File_SDO_Client_CANopen), file);
    EXPECT_EQ(w.sga->model()->index(0, 5).data().toString(), QStringLiteral("0")); // the edit stays

    // Fixed, and a write rule whose On Change is set with the space key.
    Type_Cell(w.sga, 1, 5, QStringLiteral("100"));
    w.PageControl1->setCurrentIndex(1);
    const char* write[] = {"127", "0xFFFF", "255", "2", "0"};
    for (int c = 1; c <= 5; ++c)
        Type_Cell(w.sgb, 1, c, QString::fromLatin1(write[c - 1]));
    w.sgb->setCurrentIndex(w.sgb->model()->index(0, 6));
    QTest::keyClick(w.sgb, Qt::Key_Space);
    Type_Cell(w.sgb, 1, 7, QStringLiteral("1"));
    Type_Cell(w.sgb, 1, 8, QStringLiteral("2"));
    Ask.Clear();
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    EXPECT_TRUE(Ask.Messages.empty()) << Ask.Last().toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(test::Read_File(Ws.File_SDO_Client_CANopen).toStdString(),
              "<SDO_Client_CANopen>\n"
              "  <SDO_Read>\n"
              "    <row Device_ID=\"1\" Index=\"0x1000\" SubIndex=\"0\" NByte=\"1\" Poll_Time=\"100\" Address_B1=\"10\" "
              "Address_B2=\"\" Address_B3=\"\" Address_B4=\"\" Mnemonic=\"\" />\n"
              "  </SDO_Read>\n"
              "  <SDO_Write>\n"
              "    <row Device_ID=\"127\" Index=\"0xFFFF\" SubIndex=\"255\" NByte=\"2\" Poll_Time=\"0\" On_Change=\"Y\" "
              "Address_B1=\"1\" Address_B2=\"2\" Address_B3=\"\" Address_B4=\"\" Mnemonic=\"\" />\n"
              "  </SDO_Write>\n"
              "</SDO_Client_CANopen>\n"
              "<!--SW_VERSION = 1.000-->\n");
}

TEST_F(Rule_Window_Test, PdoCancelWritesNothingAndTheNextShowDropsTheEdits)
{
    const QByteArray file = "<PDO_CANopen><Receive_PDO><row COB-ID=\"0x181\" Dimension=\"1\" Address_B1=\"0\""
                            " TimeOut=\"0\"/></Receive_PDO><Transmit_PDO/></PDO_CANopen>";
    test::Write_File(Ws.File_PDO_CANopen, file);
    TFSet_PDO_Access w(Ctx);
    w.FormShow();
    w.show();
    Type_Cell(w.sga, 1, 1, QStringLiteral("0x800"));
    Type_Cell(w.sga, 2, 1, QStringLiteral("0x182"));
    QTest::mouseClick(w.Btn_Cancel, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(Ask.Messages.empty());
    EXPECT_EQ(test::Read_File(Ws.File_PDO_CANopen), file);

    w.FormShow();
    EXPECT_EQ(w.sga->model()->index(0, 1).data().toString(), QStringLiteral("0x181"));
    EXPECT_EQ(w.sga->model()->index(1, 1).data().toString(), QString());

    // OK now writes the transmit rule typed on the second tab; its untouched On Change stays empty.
    w.show();
    w.PageControl1->setCurrentIndex(1);
    const char* tx[] = {"0x7FF", "2", "5", "6"};
    for (int c = 1; c <= 4; ++c)
        Type_Cell(w.sgb, 1, c, QString::fromLatin1(tx[c - 1]));
    Type_Cell(w.sgb, 1, 11, QStringLiteral("100000000"));
    Type_Cell(w.sgb, 1, 13, QStringLiteral("out"));
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    EXPECT_TRUE(Ask.Messages.empty()) << Ask.Last().toStdString();
    EXPECT_EQ(test::Read_File(Ws.File_PDO_CANopen).toStdString(),
              "<PDO_CANopen>\n"
              "  <Receive_PDO>\n"
              "    <row COB-ID=\"0x181\" Dimension=\"1\" Address_B1=\"0\" Address_B2=\"\" Address_B3=\"\" Address_B4=\"\" "
              "Address_B5=\"\" Address_B6=\"\" Address_B7=\"\" Address_B8=\"\" TimeOut=\"0\" Mnemonic=\"\" />\n"
              "  </Receive_PDO>\n"
              "  <Transmit_PDO>\n"
              "    <row COB-ID=\"0x7FF\" Dimension=\"2\" Address_B1=\"5\" Address_B2=\"6\" Address_B3=\"\" Address_B4=\"\" "
              "Address_B5=\"\" Address_B6=\"\" Address_B7=\"\" Address_B8=\"\" Send_Time=\"100000000\" On_Change=\"\" "
              "Mnemonic=\"out\" />\n"
              "  </Transmit_PDO>\n"
              "</PDO_CANopen>\n"
              "<!--SW_VERSION = 1.000-->\n");
}

TEST_F(Rule_Window_Test, RowButtonsActOnTheClickedRowOfTheActiveTab)
{
    test::Write_File(Ws.File_PDO_CANopen,
                     "<PDO_CANopen><Receive_PDO><row COB-ID=\"1\"/><row COB-ID=\"2\"/><row COB-ID=\"3\"/></Receive_PDO>"
                     "<Transmit_PDO><row COB-ID=\"9\"/></Transmit_PDO></PDO_CANopen>");
    TFSet_PDO_Access w(Ctx);
    w.FormShow();
    w.show();

    Click_Row_Number(w.sga, 2); // the row number selects the row
    EXPECT_EQ(w.sga->Current_Row(), 2);
    EXPECT_EQ(w.sga->selectionModel()->selectedRows().size(), 1);
    Ask.Answers = {Answer::Yes};
    QTest::mouseClick(w.Btn_DelRow, Qt::LeftButton);
    EXPECT_EQ(Ask.Last(), QStringLiteral("Are you sure to delete the Row number 2"));
    EXPECT_EQ(w.sga->model()->index(1, 1).data().toString(), QStringLiteral("3"));

    QTest::mouseClick(w.Btn_InsRow, Qt::LeftButton); // still row 2
    EXPECT_EQ(w.sga->model()->index(1, 1).data().toString(), QString());
    EXPECT_EQ(w.sga->model()->index(2, 1).data().toString(), QStringLiteral("3"));

    Click_Row_Number(w.sga, 1);
    QTest::mouseClick(w.Btn_CopyRow, Qt::LeftButton);
    EXPECT_TRUE(w.Do_Copy_Receive_PDO());
    Click_Row_Number(w.sga, 2);
    QTest::mouseClick(w.Btn_PasteRow, Qt::LeftButton);
    EXPECT_EQ(w.sga->model()->index(1, 1).data().toString(), QStringLiteral("1"));

    // On the other tab the copy is not valid.
    Ask.Clear();
    w.PageControl1->setCurrentIndex(1);
    QTest::mouseClick(w.Btn_PasteRow, Qt::LeftButton);
    EXPECT_EQ(Ask.Last(), QStringLiteral("Error!!! Copy a valid row before Paste it"));
    EXPECT_EQ(w.sgb->model()->index(0, 1).data().toString(), QStringLiteral("9"));

    // Nor after the window is shown again.
    w.reject();
    w.FormShow();
    EXPECT_FALSE(w.Do_Copy_Receive_PDO());
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    Ask.Clear();
    QTest::mouseClick(w.Btn_PasteRow, Qt::LeftButton);
    EXPECT_EQ(Ask.Last(), QStringLiteral("Error!!! Copy a valid row before Paste it"));
}

TEST_F(Rule_Window_Test, EnterMovesToTheNextFieldOnlyWithTheOption)
{
    TFSet_PDO_Access w(Ctx);
    w.FormShow();
    w.show();
    Rule_Grid* g = w.sga;
    const auto at = [g] { return std::make_pair(g->currentIndex().row() + 1, g->currentIndex().column()); };

    Ws.Enable_Jump_Field_Tables = false;
    g->setCurrentIndex(g->model()->index(0, 3));
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(at(), std::make_pair(1, 3));

    Ws.Enable_Jump_Field_Tables = true;
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(at(), std::make_pair(1, 4));
    g->setCurrentIndex(g->model()->index(4, 12));
    QTest::keyClick(g, Qt::Key_Enter);
    EXPECT_EQ(at(), std::make_pair(6, 1));
    g->setCurrentIndex(g->model()->index(29, 12));
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(at(), std::make_pair(1, 1));

    // Enter that confirms a typed cell moves on as well.
    Type_Cell(g, 1, 1, QStringLiteral("0x181"));
    EXPECT_EQ(at(), std::make_pair(1, 2));
    EXPECT_EQ(w.Tables.A.Cell(1, 1), QStringLiteral("0x181"));
}

TEST_F(Rule_Window_Test, HeaderTextsHintsWidthsAndDoubleClickSizing)
{
    TFSet_SDO_Client_Access w(Ctx);
    w.FormShow();
    w.show();
    QAbstractItemModel* m = w.sgb->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("N"));
    EXPECT_EQ(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("On Change"));
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QString());
    EXPECT_EQ(m->headerData(6, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Enable or Disable the possibility to send the CANopen SDO Request if a Data Byte changes"));
    EXPECT_EQ(w.sga->columnWidth(0), 40);
    EXPECT_EQ(w.sga->columnWidth(10), 163);
    EXPECT_EQ(w.sgb->columnWidth(6), 68);
    EXPECT_EQ(w.PageControl1->tabText(1), QStringLiteral("SDO Write"));
    EXPECT_EQ(w.Btn_PasteRow->toolTip(), QStringLiteral("Paste the Copied Fields in the Selected Row"));

    w.Tables.A.Set_Cell(3, 10, QStringLiteral("a rather long description of the rule that does not fit"));
    auto* header = w.sga->horizontalHeader();
    const QPoint mnemonic(header->sectionViewportPosition(10) + 5, header->height() / 2);
    Ws.Double_Click_Auto_Size = false;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, mnemonic);
    EXPECT_EQ(w.sga->columnWidth(10), 163);
    Ws.Double_Click_Auto_Size = true;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, mnemonic);
    EXPECT_EQ(w.sga->columnWidth(10),
              QFontMetrics(w.sga->font()).horizontalAdvance(QStringLiteral("a rather long description of the rule that does not fit")));
}

TEST_F(Rule_Window_Test, AForeignFileIsReportedAndReplacedOnlyOnOk)
{
    const QByteArray file = "<SDO_Server_CANopen><SDO_Read><row Index=\"0x2000\"";
    test::Write_File(Ws.File_SDO_Server_CANopen, file);
    TFSet_SDO_Server_Access w(Ctx);
    w.FormShow();
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("error"));
    EXPECT_TRUE(Ask.Last().contains(QStringLiteral("SDO_Server_CANopen.xml"))) << Ask.Last().toStdString();
    EXPECT_EQ(w.Tables.A.Used_Rows(), 0);
    w.show();
    QTest::mouseClick(w.Btn_Cancel, Qt::LeftButton);
    EXPECT_EQ(test::Read_File(Ws.File_SDO_Server_CANopen), file);

    w.FormShow();
    w.show();
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(test::Read_File(Ws.File_SDO_Server_CANopen).toStdString(),
              "<SDO_Server_CANopen>\n  <SDO_Read />\n  <SDO_Write />\n</SDO_Server_CANopen>\n<!--SW_VERSION = 1.000-->\n");
}

TEST_F(Rule_Window_Test, EdsStepWritesTheFileOrReportsWhyNot)
{
    const QString out = Dir.filePath(QStringLiteral("PROJECTS/P/node.eds"));
    EXPECT_TRUE(Build_EDS_File(Ctx, out, QDateTime(QDate(2024, 3, 5), QTime(12, 30))));
    EXPECT_TRUE(Ask.Messages.empty());
    EXPECT_TRUE(test::Read_File(out).startsWith("[FileInfo]\r\nFileName=OPC_UA_Client_CANopen.eds\r\n"));

    test::Write_File(Ws.File_PDO_CANopen, "<PDO_CANopen><Receive_PDO>");
    EXPECT_FALSE(Build_EDS_File(Ctx, out));
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("error"));
    EXPECT_TRUE(Ask.Last().contains(QStringLiteral("PDO_CANopen.xml"))) << Ask.Last().toStdString();
}

// Every window: a fault in the second tab's table keeps the window open with its message and the
// file untouched, and Cancel then leaves the file as it was.
TEST_F(Rule_Window_Test, EveryWindowKeepsItsFileOnAFaultAndOnCancel)
{
    TFSet_SDO_Server_Access server(Ctx);
    TFSet_SDO_Client_Access client(Ctx);
    TFSet_PDO_Access pdo(Ctx);
    const struct {
        Rule_Window* Window;
        QString File;
        QByteArray Content;
        int Column;
        const char* Text;
        const char* Message;
    } cases[] = {
        {&server, Ws.File_SDO_Server_CANopen,
         "<SDO_Server_CANopen><SDO_Read/><SDO_Write><row Index=\"0x2000\" SubIndex=\"1\" NByte=\"1\" Address_B1=\"0\"/>"
         "</SDO_Write></SDO_Server_CANopen>",
         3, "3", "Error row 1!! [SDO in Write] N Byte must be 1 or 2 or 4"},
        {&client, Ws.File_SDO_Client_CANopen,
         "<SDO_Client_CANopen><SDO_Read/><SDO_Write><row Device_ID=\"1\" Index=\"0x1000\" SubIndex=\"0\" NByte=\"1\""
         " Poll_Time=\"0\" On_Change=\"N\" Address_B1=\"0\"/></SDO_Write></SDO_Client_CANopen>",
         5, "100000001", "Error row 1!! [SDO Write] Poll Time must be between 0 and 100000000"},
        {&pdo, Ws.File_PDO_CANopen,
         "<PDO_CANopen><Receive_PDO/><Transmit_PDO><row COB-ID=\"0x181\" Dimension=\"1\" Address_B1=\"0\""
         " Send_Time=\"0\"/></Transmit_PDO></PDO_CANopen>",
         2, "9", "Error row 1!! [Transmit PDO] Dimension must be between 1 and 8"},
    };
    for (const auto& c : cases) {
        test::Write_File(c.File, c.Content);
        Ask.Clear();
        c.Window->FormShow();
        c.Window->show();
        c.Window->PageControl1->setCurrentIndex(1);
        Type_Cell(c.Window->sgb, 1, c.Column, QString::fromLatin1(c.Text));
        QTest::mouseClick(c.Window->Btn_OK, Qt::LeftButton);
        EXPECT_EQ(Ask.Last().toStdString(), c.Message);
        EXPECT_TRUE(c.Window->isVisible()) << c.Message;
        EXPECT_EQ(test::Read_File(c.File), c.Content) << c.Message;
        QTest::mouseClick(c.Window->Btn_Cancel, Qt::LeftButton);
        EXPECT_FALSE(c.Window->isVisible()) << c.Message;
        EXPECT_EQ(c.Window->result(), QDialog::Rejected);
        EXPECT_EQ(test::Read_File(c.File), c.Content) << c.Message;
    }
}

// The application opens the three windows from steps 4, 5 and 6 and passes language changes on.
TEST(Rule_Window_Steps, StepsOpenTheirWindowsModallyAndLanguageChangesReachThem)
{
    QTemporaryDir dir;
    Scripted_Prompter ask;
    Application app(dir.path(), ask);
    app.Ws.Project_Dir = dir.filePath(QStringLiteral("PROJECTS/P"));
    QDir().mkpath(app.Ws.Project_Dir);
    app.Ws.Set_Files();
    test::Write_File(app.Ws.File_PDO_CANopen,
                     "<PDO_CANopen><Receive_PDO><row COB-ID=\"0x181\"/></Receive_PDO><Transmit_PDO/></PDO_CANopen>");

    const struct {
        int Step;
        const char* Name;
    } steps[] = {{4, "TFSet_SDO_Server_Access"}, {5, "TFSet_SDO_Client_Access"}, {6, "TFSet_PDO_Access"}};
    for (const auto& s : steps) {
        QString shown;
        QString firstCell;
        test::Handle_Modal([&] { app.Main->Step_Action[std::size_t(s.Step)](); }, [&](QWidget* dialog) {
            auto* w = qobject_cast<Rule_Window*>(dialog);
            ASSERT_NE(w, nullptr);
            shown = w->objectName();
            firstCell = w->Tables.A.Cell(1, 1);
            w->reject();
        });
        EXPECT_EQ(shown.toStdString(), s.Name);
        if (s.Step == 6) {
            EXPECT_EQ(firstCell, QStringLiteral("0x181")); // shown with its file loaded
        }
    }

    app.Texts.Set_Text(2100, QStringLiteral("PDO-Regeln"));
    app.Texts.Set_Text(2317, QStringLiteral("Index (de)"));
    app.Main->Change_Language();
    EXPECT_EQ(app.FSet_PDO_Access->windowTitle(), QStringLiteral("PDO-Regeln"));
    EXPECT_EQ(app.FSet_SDO_Server_Access->sga->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Index (de)"));
}
