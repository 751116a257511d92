// The three CANopen rule windows driven offscreen: loading, typing and clicking, OK, Cancel,
// validation faults, the row buttons, the Enter key, the row-number click and the header hints.
#include "canopen/eds_dialog.h"
#include "canopen/pdo_window.h"
#include "shell/rule_grid.h"
#include "canopen/sdo_client_window.h"
#include "canopen/sdo_server_window.h"
#include "app/application.h"
#include "shell/form_widgets.h"
#include "shell/main_window.h"
#include "texts/text_table.h"
#include "project/workspace.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QClipboard>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Scripted_Prompter;
using Answer = Prompter::Answer;

namespace {

class Rule_Window_Test : public ::testing::Test, protected test::Project_Context {
protected:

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
    // Whether the grid shows the whole text of cell (row, column): the style's text rectangle
    // inside the cell (less its grid line) is as wide as the text.
    static bool Shows_Whole_Cell(Rule_Grid* grid, int row, int column)
    {
        // The option the grid paints its cells with.
        struct Peek : QTableView {
            using QTableView::initViewItemOption;
        };
        const auto init = &Peek::initViewItemOption;
        const QModelIndex index = grid->model()->index(row - 1, column);
        QStyleOptionViewItem option;
        (grid->*init)(&option);
        option.text = index.data().toString();
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.rect = grid->visualRect(index); // the cell less its grid line
        // The style draws the text inside its text rectangle less a margin on either side.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        const QRect text = grid->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, grid);
        return text.width() - 2 * margin >= option.fontMetrics.horizontalAdvance(option.text);
    }
    // The same for the title of a column in the bold header.
    static bool Shows_Whole_Title(Rule_Grid* grid, int column)
    {
        QHeaderView* header = grid->horizontalHeader();
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = grid->model()->headerData(column, Qt::Horizontal).toString();
        option.section = column;
        option.rect = QRect(0, 0, header->sectionSize(column), header->height());
        const QRect text = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        return text.width() >= QFontMetrics(header->font()).horizontalAdvance(option.text);
    }
    // Shows the window as the user sees it, active with the keyboard in its first table.
    static void Open(Rule_Window& w)
    {
        w.FormShow();
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Keys as typed on the keyboard: each goes to the widget that has the focus.
    static void Keys(const QString& text)
    {
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents(); // an editor commits Enter on a queued call
    }
    static void Click_Cell(Rule_Grid* grid, int row, int column)
    {
        const QModelIndex index = grid->model()->index(row - 1, column);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    static std::pair<int, int> At(Rule_Grid* grid)
    {
        return {grid->currentIndex().row() + 1, grid->currentIndex().column()};
    }
    // Cancel with the answer Yes to the question about unsaved changes.
    void Answer_Yes_And_Close(Rule_Window& w)
    {
        Ask.Answers = {Answer::Yes};
        w.reject();
        Ask.Answers.clear();
    }
    // Clicks the number of a row, in the number column that stays in place over the grid.
    static void Click_Row_Number(Rule_Grid* grid, int row)
    {
        QTableView* numbers = grid->Number_Column;
        const QModelIndex index = numbers->model()->index(row - 1, 0);
        numbers->scrollTo(index);
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, numbers->visualRect(index).center());
    }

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

    // Save without it; then save anyway although nothing writes the bytes the read rules take.
    Ask.Answers = {Answer::Yes, Answer::Yes};
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    ASSERT_EQ(Ask.Messages.size(), 2u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("yesno"));
    EXPECT_EQ(Ask.Messages[0].Text, QStringLiteral("These rows hold data but lie below the first row whose first column is empty, so "
                                                   "they would not be saved: SDO in Write: 3. Save without them?"));
    EXPECT_EQ(Ask.Messages[1].Kind, QStringLiteral("list"));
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
    Ask.Answers = {Answer::Yes}; // save anyway: the write rule takes bytes 1-2, which nothing writes
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("list"));
    EXPECT_TRUE(Ask.Last().contains(QStringLiteral("bytes 1-2 are read but nothing writes them"))) << Ask.Last().toStdString();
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
    Ask.Answers = {Answer::Yes}; // discard the changes
    QTest::mouseClick(w.Btn_Cancel, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Ask.Texts(), QStringList{QStringLiteral("The changes made in this window are not saved. Do you want to discard them?")});
    Ask.Clear();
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
    Ask.Answers = {Answer::Yes}; // save anyway: nothing writes bytes 5-6
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("list"));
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
    EXPECT_TRUE(Shows_Whole_Cell(w.sga, 3, 10));
    EXPECT_GT(w.sga->columnWidth(10), 163);
}

// A double-click on a header fits the column to the widest text the user would see cut off: a
// cell's text or the bold header title, each with the room the style draws around it.
TEST_F(Rule_Window_Test, DoubleClickOnAHeaderFitsCellTextAndBoldTitle)
{
    Ws.Double_Click_Auto_Size = true;
    TFSet_SDO_Server_Access w(Ctx);
    w.FormShow();
    w.show();
    w.Tables.A.Set_Cell(1, 2, QStringLiteral("1"));
    w.Tables.A.Set_Cell(2, 4, QStringLiteral("Tank pressure"));
    auto* header = w.sga->horizontalHeader();
    for (int column : {2, 4}) {
        w.sga->setColumnWidth(column, 20);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                           QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    EXPECT_TRUE(Shows_Whole_Title(w.sga, 2)) << "SubIndex";
    EXPECT_TRUE(Shows_Whole_Cell(w.sga, 1, 2));
    EXPECT_TRUE(Shows_Whole_Cell(w.sga, 2, 4)) << "Tank pressure";
    EXPECT_TRUE(Shows_Whole_Title(w.sga, 4));
    // No wider than the widest text needs.
    w.sga->setColumnWidth(4, w.sga->columnWidth(4) - 1);
    EXPECT_FALSE(Shows_Whole_Cell(w.sga, 2, 4));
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
        // The fault is on the second tab while the first is shown: the window turns to it and
        // makes the faulty cell the current one.
        c.Window->PageControl1->setCurrentIndex(0);
        QTest::mouseClick(c.Window->Btn_OK, Qt::LeftButton);
        EXPECT_EQ(Ask.Last().toStdString(), c.Message);
        EXPECT_TRUE(c.Window->isVisible()) << c.Message;
        EXPECT_EQ(test::Read_File(c.File), c.Content) << c.Message;
        EXPECT_EQ(c.Window->PageControl1->currentIndex(), 1) << c.Message;
        EXPECT_EQ(c.Window->sgb->currentIndex(), c.Window->sgb->model()->index(0, c.Column)) << c.Message;
        Ask.Answers = {Answer::Yes}; // discard the edit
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
    test::Open_Empty_Project(app.Ws, dir.path());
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

// Typing a rule row after row with Tab, as an engineer does: Tab from the last column goes to the
// first data cell of the next row, never into the "N" column, so the typed values land where
// they were meant to (typing in the "N" column used to jump to another row).
TEST_F(Rule_Window_Test, TabFromTheLastColumnGoesOnToTheFirstDataCellOfTheNextRow)
{
    TFSet_SDO_Server_Access w(Ctx);
    Open(w);
    Rule_Grid* g = w.sga;
    Click_Cell(g, 1, 1);
    for (const char* value : {"0x2000", "1", "1", "10", "", "", "", "Tank pressure"}) {
        Keys(QString::fromLatin1(value));
        Key(Qt::Key_Tab);
    }
    EXPECT_EQ(At(g), std::make_pair(2, 1));
    for (const char* value : {"12288", "2"}) {
        Keys(QString::fromLatin1(value));
        Key(Qt::Key_Tab);
    }
    Key(Qt::Key_Escape); // leaves the editor of the third cell
    const QStringList row1 = {"0x2000", "1", "1", "10", "", "", "", "Tank pressure"};
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(w.Tables.A.Cell(1, c), row1[c - 1]) << c;
    EXPECT_EQ(w.Tables.A.Cell(2, 1), QStringLiteral("12288"));
    EXPECT_EQ(w.Tables.A.Cell(2, 2), QStringLiteral("2"));
    EXPECT_EQ(w.Tables.A.Used_Rows(), 2);
    for (int r = 3; r <= 500; ++r)
        ASSERT_FALSE(w.Tables.A.Row_In_Use(r)) << r;

    // Shift+Tab goes back the same way; Home and Left stop at the first data column.
    g->setFocus();
    g->setCurrentIndex(g->model()->index(1, 1));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(At(g), std::make_pair(1, 8));
    Key(Qt::Key_Home);
    EXPECT_EQ(At(g), std::make_pair(1, 1));
    Key(Qt::Key_Left);
    EXPECT_EQ(At(g), std::make_pair(1, 1));
    Key(Qt::Key_Tab, Qt::ShiftModifier); // from the very first cell to the very last
    EXPECT_EQ(At(g), std::make_pair(500, 8));

    // Typing right after a click on a row number writes into that row's first cell.
    Click_Row_Number(g, 3);
    Keys(QStringLiteral("5"));
    Key(Qt::Key_Return);
    EXPECT_EQ(w.Tables.A.Cell(3, 1), QStringLiteral("5"));
    EXPECT_EQ(w.Tables.A.Cell(5, 1), QString());

    // A typed character on a check box cell searches nothing and moves nowhere.
    TFSet_PDO_Access pdo(Ctx);
    Open(pdo);
    pdo.PageControl1->setCurrentIndex(1);
    Click_Cell(pdo.sgb, 4, 12);
    Keys(QStringLiteral("2"));
    EXPECT_EQ(At(pdo.sgb), std::make_pair(4, 12));
    Answer_Yes_And_Close(pdo);
    Answer_Yes_And_Close(w);
}

// Ctrl+C and Ctrl+V copy cell text: one cell, or a row selected by its number; a block that
// does not fit from the current cell is refused whole.
TEST_F(Rule_Window_Test, CtrlCAndCtrlVCopyAndPasteCellText)
{
    test::Write_File(Ws.File_PDO_CANopen,
                     "<PDO_CANopen><Receive_PDO><row COB-ID=\"0x181\" Dimension=\"2\" Address_B1=\"0\" Address_B2=\"1\""
                     " TimeOut=\"0\" Mnemonic=\"Tank pressure\"/></Receive_PDO><Transmit_PDO/></PDO_CANopen>");
    TFSet_PDO_Access w(Ctx);
    Open(w);
    Rule_Grid* g = w.sga;
    Click_Cell(g, 1, 12);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Tank pressure"));
    Click_Cell(g, 2, 12);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.Tables.A.Cell(2, 12), QStringLiteral("Tank pressure"));

    Click_Row_Number(g, 1);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("0x181\t2\t0\t1\t\t\t\t\t\t\t0\tTank pressure"));
    Click_Cell(g, 3, 1);
    Key(Qt::Key_V, Qt::ControlModifier);
    for (int c = 1; c <= 12; ++c)
        EXPECT_EQ(w.Tables.A.Cell(3, c), w.Tables.A.Cell(1, c)) << c;

    Click_Cell(g, 4, 2); // twelve values from column 2 would need a thirteenth column
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Ask.Last(), QStringLiteral("The copied cells do not fit into the table from the selected cell."));
    EXPECT_FALSE(w.Tables.A.Row_In_Use(4));

    // Text from elsewhere (a spreadsheet line) goes in as typed; a check box takes "Y" or "N".
    QGuiApplication::clipboard()->setText(QStringLiteral("100\tY\r\n"));
    w.PageControl1->setCurrentIndex(1);
    Click_Cell(w.sgb, 1, 11);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.Tables.B.Cell(1, 11), QStringLiteral("100"));
    EXPECT_EQ(w.Tables.B.Cell(1, 12), QStringLiteral("Y"));
    Answer_Yes_And_Close(w);
}

TEST_F(Rule_Window_Test, CtrlTabSwitchesTheTabsAndTakesTheKeyboardAlong)
{
    TFSet_SDO_Client_Access w(Ctx);
    Open(w);
    Click_Cell(w.sga, 1, 1);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    EXPECT_TRUE(w.sgb->hasFocus());
    Key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_TRUE(w.sga->hasFocus());
    EXPECT_EQ(At(w.sga), std::make_pair(1, 1)); // the grid did not take Ctrl+Tab as Tab
}

// OK never drops rows without a word: rows in use below the first empty key cell are named, and
// No leads back to the empty key cell with nothing written.
TEST_F(Rule_Window_Test, OkAsksBeforeRowsBelowAnEmptyKeyCellAreDropped)
{
    const QByteArray file = "<PDO_CANopen><Receive_PDO/><Transmit_PDO/></PDO_CANopen>";
    test::Write_File(Ws.File_PDO_CANopen, file);
    TFSet_PDO_Access w(Ctx);
    Open(w);
    Type_Cell(w.sga, 1, 1, QStringLiteral("0x181"));
    Type_Cell(w.sga, 1, 2, QStringLiteral("1"));
    Type_Cell(w.sga, 1, 3, QStringLiteral("0"));
    Type_Cell(w.sga, 1, 11, QStringLiteral("0"));
    for (int r : {3, 4, 5})
        Type_Cell(w.sga, r, 1, QStringLiteral("0x18%1").arg(r));
    Type_Cell(w.sgb, 2, 13, QStringLiteral("spare"));
    w.PageControl1->setCurrentIndex(1);

    Ask.Answers = {Answer::No};
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("yesno"));
    EXPECT_EQ(Ask.Last(), QStringLiteral("These rows hold data but lie below the first row whose first column is empty, so "
                                         "they would not be saved: Receive PDO: 3-5; Transmit PDO: 2. Save without them?"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(test::Read_File(Ws.File_PDO_CANopen), file);
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_EQ(At(w.sga), std::make_pair(2, 1));
    EXPECT_TRUE(w.sga->hasFocus());

    Ask.Answers = {Answer::Yes};
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(test::Read_File(Ws.File_PDO_CANopen).count("<row "), 1);
}

TEST_F(Rule_Window_Test, InsertRowOnAFullTableIsRefused)
{
    QByteArray file = "<PDO_CANopen><Receive_PDO>";
    for (int i = 1; i <= 30; ++i)
        file += "<row COB-ID=\"" + QByteArray::number(i) + "\"/>";
    file += "</Receive_PDO><Transmit_PDO/></PDO_CANopen>";
    test::Write_File(Ws.File_PDO_CANopen, file);
    TFSet_PDO_Access w(Ctx);
    Open(w);
    Click_Row_Number(w.sga, 5);
    QTest::mouseClick(w.Btn_InsRow, Qt::LeftButton);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("error"));
    EXPECT_EQ(Ask.Last(), QStringLiteral("The table is full: its last row holds data that Insert Row would push out of the "
                                         "table. Delete or clear a row first."));
    EXPECT_EQ(w.Tables.A.Cell(5, 1), QStringLiteral("5"));
    EXPECT_EQ(w.Tables.A.Cell(30, 1), QStringLiteral("30"));
    EXPECT_FALSE(w.Changed());

    // Once the last row is free, the row goes in.
    Click_Row_Number(w.sga, 30);
    Ask.Answers = {Answer::Yes};
    QTest::mouseClick(w.Btn_DelRow, Qt::LeftButton);
    Click_Row_Number(w.sga, 5);
    QTest::mouseClick(w.Btn_InsRow, Qt::LeftButton);
    EXPECT_EQ(w.Tables.A.Cell(5, 1), QString());
    EXPECT_EQ(w.Tables.A.Cell(30, 1), QStringLiteral("29"));
    Answer_Yes_And_Close(w);
}

// A file with more rows than a table holds: the user learns how many were left out, and the file
// keeps them until OK.
TEST_F(Rule_Window_Test, RowsBeyondTheTableAreReportedAndKeptUntilOk)
{
    QByteArray file = "<PDO_CANopen><Receive_PDO>";
    for (int i = 1; i <= 33; ++i)
        file += "<row COB-ID=\"" + QByteArray::number(i) + "\" Dimension=\"1\" Address_B1=\"0\" TimeOut=\"0\"/>";
    file += "</Receive_PDO><Transmit_PDO/></PDO_CANopen>";
    test::Write_File(Ws.File_PDO_CANopen, file);
    TFSet_PDO_Access w(Ctx);
    Open(w);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("warning"));
    EXPECT_EQ(Ask.Last(), QStringLiteral("The file holds more rows than the table; rows left out: Receive PDO: 3. The file "
                                         "keeps them until you confirm with OK."));
    EXPECT_EQ(w.Tables.A.Cell(30, 1), QStringLiteral("30"));
    QTest::mouseClick(w.Btn_Cancel, Qt::LeftButton); // nothing was changed: no question
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(test::Read_File(Ws.File_PDO_CANopen), file);

    Open(w);
    Ask.Answers = {Answer::Yes}; // save anyway: the 30 rules all write byte 0
    QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
    EXPECT_EQ(Ask.Messages.back().Kind, QStringLiteral("list"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(test::Read_File(Ws.File_PDO_CANopen).count("<row "), 30);
}

// Cancel, Escape and the close box ask before changes are dropped (No keeps the window open with
// the edits); an unchanged window closes at once.
TEST_F(Rule_Window_Test, ClosingAWindowWithChangesAsksFirst)
{
    TFSet_SDO_Server_Access w(Ctx);
    const QString question = QStringLiteral("The changes made in this window are not saved. Do you want to discard them?");
    const struct {
        const char* Name;
        std::function<void()> Close;
    } ways[] = {
        {"Cancel", [&] { QTest::mouseClick(w.Btn_Cancel, Qt::LeftButton); }},
        {"Escape", [&] { Key(Qt::Key_Escape); }},
        {"close box", [&] { w.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        Ask.Clear();
        Open(w);
        way.Close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(Ask.Messages.empty());

        Open(w);
        Type_Cell(w.sga, 1, 8, QStringLiteral("note"));
        w.sga->setFocus();
        Ask.Answers = {Answer::No};
        way.Close();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(Ask.Texts(), QStringList{question});
        EXPECT_EQ(w.Tables.A.Cell(1, 8), QStringLiteral("note"));

        Ask.Answers = {Answer::Yes};
        way.Close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_EQ(Ask.Texts().size(), 2);
        EXPECT_FALSE(QFileInfo::exists(Ws.File_SDO_Server_CANopen));
    }
}

// Step 7 proposes "<project>.eds", adds the extension to a name typed without one, and says
// where the file went.
TEST_F(Rule_Window_Test, EdsStepAddsTheExtensionAndConfirmsThePathWritten)
{
    Ws.Project_Name = QStringLiteral("P");
    QString proposed;
    QString written;
    test::Handle_Modal([&] { written = Run_EDS_Step(Ctx, nullptr, QDateTime(QDate(2024, 3, 5), QTime(12, 30))); }, [&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        proposed = name->text();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("node"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString expected = Dir.filePath(QStringLiteral("PROJECTS/P/node.eds"));
    EXPECT_EQ(proposed, QStringLiteral("P.eds"));
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(test::Read_File(expected).startsWith("[FileInfo]\r\n"));
    EXPECT_EQ(Ask.Texts(), QStringList{QStringLiteral("EDS file written: ") + QDir::toNativeSeparators(expected)});

    // Cancelling writes and says nothing.
    Ask.Clear();
    test::Handle_Modal([&] { EXPECT_EQ(Run_EDS_Step(Ctx, nullptr), QString()); }, [](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "reject"); });
    EXPECT_TRUE(Ask.Messages.empty());
}

TEST_F(Rule_Window_Test, EveryControlHasAnAccessibleNameAndTheTitlePanelTheWindowColour)
{
    TFSet_SDO_Server_Access server(Ctx);
    TFSet_SDO_Client_Access client(Ctx);
    TFSet_PDO_Access pdo(Ctx);
    for (Rule_Window* w : std::initializer_list<Rule_Window*>{&server, &client, &pdo}) {
        w->FormShow();
        w->show();
        EXPECT_EQ(test::Controls_Without_Accessible_Name(w), QStringList()) << w->objectName().toStdString();
        EXPECT_EQ(w->sgb->accessibleName(), w->PageControl1->tabText(1));
        EXPECT_EQ(w->Btn_DelRow->accessibleDescription(), QStringLiteral("Delete the Selected Row in the table"));
        EXPECT_EQ(w->Title->palette().color(QPalette::Window), QColor(248, 247, 237));
        w->reject();
    }
}
