// The scan window with the real search library against the node-opcua test server on 127.0.0.1:
// scan, tick, OK.
#include "node_server.h"
#include "opcua/opcua_scan_window.h"
#include "opcua/opcua_search_library.h"
#include "project/workspace.h"
#include "support/test_support.h"
#include "texts/text_table.h"
#include "window_test_util.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace swx;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

TEST(Scan_Window_Interop, ScanTickAndOkWithTheRealLibrary)
{
    test_support::Node_Server node;
    ASSERT_TRUE(node.Failure().empty()) << node.Failure();
    const std::string pki = test_support::Make_Temp_Dir("window_pki");
    opcua_set_pki_folder(pki.c_str());

    swx::test::Qt_Warning_Guard warnings;
    QTemporaryDir dir;
    Text_Table texts;
    texts.Load_Default_Texts();
    Workspace ws(dir.path());
    swx::test::Scripted_Prompter ask;
    App_Context ctx{ws, texts, ask};
    TFOPC_UA_Scan_Server window(ctx, Real_Search_Library());

    TOPC_UA_Server server;
    server.ServerAddress = QString::fromStdString(node.Url());
    server.Authorization = QStringLiteral("Anonymous");
    server.SecurityType = QStringLiteral("None");
    server.SecurityPolicy = QStringLiteral("None");
    window.Set_Server(server);
    window.FormShow();
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Scanning(); }, 120000));

    // The test namespace alone has 91 variables; the server's own come on top.
    const int total = window.Model.Total_Count();
    EXPECT_GE(total, 91) << S(window.L_Status->text());
    EXPECT_EQ(S(window.L_Status->text()), std::to_string(total) + " of " + std::to_string(total) + " shown");

    // Nothing ticked, then the three access variables picked through the filter.
    QTest::mouseClick(window.Btn_Clear_All_R, Qt::LeftButton);
    QTest::mouseClick(window.Btn_Clear_All_W, Qt::LeftButton);
    window.E_Filter->setFocus();
    QTest::keyClicks(window.E_Filter, QStringLiteral("access."));
    QTableView* view = window.ACG_OPC_UA_Scan_Var;
    ASSERT_EQ(view->model()->rowCount(), 3);
    QStringList shown;
    for (int r = 0; r < 3; ++r)
        shown << view->model()->index(r, Scan_Table_Model::Col_Display_Name).data().toString() + "=" +
                     view->model()->index(r, Scan_Table_Model::Col_Access).data().toString();
    EXPECT_EQ(S(shown.join(' ')), "ReadOnly=Read WriteOnly=Write ReadWrite=Read/Write");
    QTest::mouseClick(window.Btn_Select_All_R, Qt::LeftButton);
    const QRect cell = view->visualRect(view->model()->index(2, Scan_Table_Model::Col_Write));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseClick(window.Btn_OK, Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);

    const std::vector<TOPC_UA_Variable> read = window.Variables_In_Read();
    const std::vector<TOPC_UA_Variable> write = window.Variables_In_Write();
    ASSERT_EQ(read.size(), 3u);
    const char* names[] = {"ReadOnly", "WriteOnly", "ReadWrite"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(S(read[i].DispalyName), names[i]);
        EXPECT_EQ(S(read[i].NodeType()), "String");
        EXPECT_EQ(S(read[i].NodeID()), std::string("Access.") + names[i]);
        EXPECT_EQ(S(read[i].VarType()), "Int32");
        EXPECT_EQ(read[i].nameSpaceIndex, 2);
        EXPECT_TRUE(read[i].Enable);
    }
    ASSERT_EQ(write.size(), 1u);
    EXPECT_EQ(S(write[0].NodeID()), "Access.ReadWrite");

    opcua_set_pki_folder(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(pki, ec);
}

} // namespace
