// A project filled only through the OPC UA client access window: two servers entered through the
// server dialog, variables typed and picked in the tables, OK; then the command-line tool
// validates the saved file and builds the banks, whose OPC UA area is checked byte by byte
// against values worked out by hand from the area's layout.
#include "fake_search_library.h"
#include "opcua/opcua_access_window.h"
#include "opcua/opcua_scan_window.h"
#include "opcua/opcua_server_dialog.h"
#include "project/workspace.h"
#include "shell/rule_grid.h"
#include "support/test_support.h"
#include "texts/text_table.h"
#include "window_test_util.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Scripted_Prompter;

namespace {

class Access_End_To_End : public ::testing::Test, protected test::Project_Context {
protected:
    Access_End_To_End()
        : Add(Ctx)
        , Scan(Ctx, test::Fake_Search::Library())
        , W(Ctx, Add, Scan)
    {
    }

    void Add_Server(const QString& address)
    {
        test::Handle_Modal([&] { QTest::mouseClick(W.Btn_Add, Qt::LeftButton); }, [&](QWidget*) {
            Add.CB_OPC_UA_Server_Enable->setChecked(true);
            QTest::keyClicks(Add.E_Server_Add, address);
            QTest::mouseClick(Add.Btn_OK, Qt::LeftButton);
        });
    }
    void Select_Server(int row)
    {
        const QRect r = W.ACG_OPC_UA_Server->visualRect(W.Server_Table.index(row, 2));
        QTest::mouseClick(W.ACG_OPC_UA_Server->viewport(), Qt::LeftButton, {}, r.center());
    }
    QWidget* Open_Editor(Rule_Grid* grid, int row, int column)
    {
        const QModelIndex index = grid->model()->index(row - 1, column);
        grid->setFocus();
        grid->scrollTo(index);
        grid->setCurrentIndex(index);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->edit(index);
        return grid->viewport()->focusWidget() ? grid->viewport()->focusWidget() : QApplication::focusWidget();
    }
    void Type(Rule_Grid* grid, int row, int column, const QString& text)
    {
        Open_Editor(grid, row, column);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void Pick(Rule_Grid* grid, int row, int column, const QString& text)
    {
        Open_Editor(grid, row, column);
        auto* box = grid->viewport()->findChild<QComboBox*>();
        ASSERT_NE(box, nullptr);
        const int at = box->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        box->setCurrentIndex(at);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void Tick(Rule_Grid* grid, int row, int column)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row - 1, column));
        QTest::keyClick(grid, Qt::Key_Space);
    }

    swx::test::Qt_Warning_Guard Warnings;
    TFOPC_UA_Add_Server Add;
    TFOPC_UA_Scan_Server Scan;
    TFOPC_UA_Client_Access W;
};

std::uint32_t U32(const QByteArray& b, int at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

TEST_F(Access_End_To_End, WhatTheWindowSavesValidatesAndBuildsIntoTheExpectedArea)
{
    W.FormShow();
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    Add_Server(QStringLiteral("opc.tcp://a:4840"));
    Add_Server(QStringLiteral("opc.tcp://b:4841"));
    ASSERT_EQ(W.Server_List.size(), 2u);

    // Server 1: a read Int16 with a numeric node, and a write UInt16 with a String node written on
    // data change.
    Select_Server(0);
    Rule_Grid* r = W.ACG_OPC_UA_Var_R;
    Type(r, 1, Var_Col_Display_Name, QStringLiteral("Temp"));
    Pick(r, 1, Var_Col_Node_Type, QStringLiteral("Numeric"));
    Type(r, 1, Var_Col_Node_ID, QStringLiteral("1234"));
    Pick(r, 1, Var_Col_Var_Type, QStringLiteral("Int16"));
    Type(r, 1, Var_Col_Name_Space, QStringLiteral("2"));
    Pick(r, 1, Var_Col_Var_Array, QStringLiteral("Variable"));
    Type(r, 1, Var_Col_Time, QStringLiteral("500"));
    Type(r, 1, Var_Col_Position, QStringLiteral("10"));
    Pick(r, 1, Var_Col_Start_Bit, QStringLiteral("0"));
    W.PageControl->setCurrentIndex(1);
    Rule_Grid* w = W.ACG_OPC_UA_Var_W;
    Type(w, 1, Var_Col_Display_Name, QStringLiteral("Cmd"));
    Pick(w, 1, Var_Col_Node_Type, QStringLiteral("String"));
    Type(w, 1, Var_Col_Node_ID, QStringLiteral("Line.Cmd"));
    Pick(w, 1, Var_Col_Var_Type, QStringLiteral("UInt16"));
    Type(w, 1, Var_Col_Name_Space, QStringLiteral("3"));
    Tick(w, 1, Var_Col_On_Change);
    Type(w, 1, Var_Col_Position, QStringLiteral("20"));
    Pick(w, 1, Var_Col_Start_Bit, QStringLiteral("0"));

    // Server 2: a read Float with swapped bytes.
    W.PageControl->setCurrentIndex(0);
    Select_Server(1);
    Type(r, 1, Var_Col_Display_Name, QStringLiteral("Flow"));
    Type(r, 1, Var_Col_Node_ID, QStringLiteral("7"));
    Pick(r, 1, Var_Col_Var_Type, QStringLiteral("Float"));
    Type(r, 1, Var_Col_Name_Space, QStringLiteral("0"));
    Pick(r, 1, Var_Col_Var_Array, QStringLiteral("Variable"));
    Type(r, 1, Var_Col_Time, QStringLiteral("1000"));
    Type(r, 1, Var_Col_Position, QStringLiteral("100"));
    Pick(r, 1, Var_Col_Start_Bit, QStringLiteral("0"));
    Tick(r, 1, Var_Col_Swap);

    QTest::mouseClick(W.Btn_OK, Qt::LeftButton);
    ASSERT_EQ(W.result(), QDialog::Accepted) << Ask.Texts().join(QLatin1Char('\n')).toStdString();

    const test::Cli_Run validate = test::Run_Cli({QStringLiteral("validate"), Ws.Project_Dir});
    EXPECT_TRUE(validate.Lines().contains(QStringLiteral("OPC_UA_Client.xml: OK"))) << validate.Out.toStdString();
    const test::Cli_Run build = test::Run_Cli({QStringLiteral("build"), Ws.Project_Dir});
    ASSERT_EQ(build.Exit, 0) << build.Errors().toStdString();
    const QByteArray bank = test::Read_File(Ws.Project_Dir + QStringLiteral("/bin/bank2.bin"));
    ASSERT_GT(bank.size(), 0xE0CC);

    // Base 0x8E000 at bank offset 0xE000; 2 servers of 40 bytes from 0x8E010, 3 variables of 36
    // bytes from 0x8E060 (server 1: read then write; server 2 from 0x8E0A8), the empty text at
    // 0x8E0CC.
    const int a = 0xE000;
    EXPECT_EQ(U32(bank, a + 0), 2u);           // server_number
    EXPECT_EQ(U32(bank, a + 12), 0x8E010u);    // opcua_server_add
    const int s1 = a + 16, s2 = a + 56;
    EXPECT_EQ(U32(bank, s1 + 4), 0u);          // Anonymous
    EXPECT_EQ(U32(bank, s1 + 8), 0x8E0CCu);    // empty user name: the empty text
    EXPECT_EQ(U32(bank, s1 + 12), 0x8E0CCu);   // empty password
    EXPECT_EQ(U32(bank, s1 + 24), 1u);         // security type None + 1
    EXPECT_EQ(U32(bank, s1 + 28), 0u);         // policy None
    EXPECT_EQ(U32(bank, s1 + 32), 2u);         // num_requests
    EXPECT_EQ(U32(bank, s1 + 36), 0x8E060u);   // requests_add
    EXPECT_EQ(U32(bank, s2 + 32), 1u);
    EXPECT_EQ(U32(bank, s2 + 36), 0x8E0A8u);

    const QByteArray read1 = QByteArray::fromHex("0200" "0000" "d2040000" "000000000000000000000000"
                                                 "0a000000" "f4010000" "03" "01" "04" "00" "0000" "0200");
    EXPECT_EQ(bank.mid(0xE060, 36).toHex().toStdString(), read1.toHex().toStdString());
    // The write variable: String node, 8 characters at an address in the string section.
    const QByteArray write1Head = QByteArray::fromHex("0300" "0300" "08000000");
    EXPECT_EQ(bank.mid(0xE084, 8).toHex().toStdString(), write1Head.toHex().toStdString());
    const QByteArray write1Tail = QByteArray::fromHex("0000000000000000" "14000000" "00000000" "04" "00" "01" "00" "0000" "0000");
    EXPECT_EQ(bank.mid(0xE084 + 12, 24).toHex().toStdString(), write1Tail.toHex().toStdString());
    const QByteArray read2 = QByteArray::fromHex("0000" "0000" "07000000" "000000000000000000000000"
                                                 "64000000" "e8030000" "09" "01" "14" "00" "0000" "0400");
    EXPECT_EQ(bank.mid(0xE0A8, 36).toHex().toStdString(), read2.toHex().toStdString());

    // The texts: the empty text, then (after the NTP name, if any) the two addresses, then the
    // String identifier without a zero byte.
    EXPECT_EQ(bank[0xE0CC], '\0');
    const int serverText = int(U32(bank, s1 + 0)) - 0x80000;
    EXPECT_EQ(bank.mid(serverText, 34), QByteArray("opc.tcp://a:4840\0opc.tcp://b:4841\0", 34));
    EXPECT_EQ(int(U32(bank, s2 + 0)) - 0x80000, serverText + 17);
    EXPECT_EQ(int(U32(bank, 0xE084 + 8)) - 0x80000, serverText + 34);
    EXPECT_EQ(bank.mid(serverText + 34, 8), QByteArray("Line.Cmd"));
}

} // namespace
