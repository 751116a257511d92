// The OPC UA client access window driven offscreen: servers added, changed, deleted and scanned
// (through a scripted search library), variables typed into the tables and stored into the server
// they were typed for, row operations, automatic positions, OK and Cancel.
#include "app/application.h"
#include "fake_search_library.h"
#include "opcua/opcua_access_window.h"
#include "opcua/opcua_client_file.h"
#include "opcua/opcua_scan_window.h"
#include "opcua/opcua_server_dialog.h"
#include "project/workspace.h"
#include "shell/main_window.h"
#include "shell/rule_grid.h"
#include "support/test_support.h"
#include "texts/text_table.h"
#include "window_test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace swx;
using swx::test::Fake_Search;
using swx::test::Scripted_Prompter;
using Answer = Prompter::Answer;

namespace {

// Converts to std::string so EXPECT_EQ can compare against plain string literals and print both
// sides as readable text when a check fails.
std::string S(const QString& s)
{
    return s.toStdString();
}

// Builds an enabled variable whose fields all hold fixed values; only the display name, the type
// and the position vary, and the position defaults to "0". Later checks rely on these fixed
// values: VarArray shows as "Variable" in read column 7, OnTimer shows as "N" unless a test
// overrides it, and Mnemonic starts empty.
TOPC_UA_Variable Var(const QString& name, const QString& type, const QString& position = QStringLiteral("0"))
{
    TOPC_UA_Variable v;
    v.Enable = true;
    v.DispalyName = name;
    v.Set_NodeType(QStringLiteral("Numeric"));
    v.Set_NodeID(QStringLiteral("7"));
    v.Set_VarType(type);
    v.nameSpaceIndex = 2;
    v.VarArray = QStringLiteral("Variable");
    v.Start = QStringLiteral("0");
    v.Len = QStringLiteral("0");
    v.OnChange = v.OnCMD = v.OnTimer = QStringLiteral("N");
    v.Time = QStringLiteral("100");
    v.Position = position;
    return v;
}

// Builds an enabled server that uses user-name and password authorization. The password is what
// column 5 of the server table must show, and the user name is what the scan test expects the
// search library to receive.
TOPC_UA_Server Server(const QString& address)
{
    TOPC_UA_Server s;
    s.Enable = true;
    s.ServerAddress = address;
    s.Authorization = QStringLiteral("Username and Password");
    s.UserName = QStringLiteral("op");
    s.Password = QStringLiteral("s3cret!");
    s.SecurityType = QStringLiteral("None");
    s.SecurityPolicy = QStringLiteral("None");
    return s;
}

// Window fixture. Project_Context supplies Ctx, Ws, Ask and Dir. The access window holds
// references to the add dialog and the scan window, so both are built before it and destroyed
// after it. The scripted search library is reset on both sides, so scripted variables and recorded
// connection data never leak from one test into the next.
class Access_Window : public ::testing::Test, protected test::Project_Context {
protected:
    Access_Window()
    {
        Fake_Search::Reset();
        Add = std::make_unique<TFOPC_UA_Add_Server>(Ctx);
        Scan = std::make_unique<TFOPC_UA_Scan_Server>(Ctx, Fake_Search::Library());
        W = std::make_unique<TFOPC_UA_Client_Access>(Ctx, *Add, *Scan);
    }
    ~Access_Window() override
    {
        // Destroys the window first, while the dialogs it refers to still exist, then clears the
        // fake library only after the scan window is gone.
        W.reset();
        Scan.reset();
        Add.reset();
        Fake_Search::Reset();
    }

    // Saves the list into the workspace file that FormShow loads. Inside a void helper a failing
    // ASSERT ends only the helper, not the calling test.
    void Write_List(const OPC_UA_Server_List& list) { ASSERT_TRUE(Save_OPC_UA_Client(Ws.File_OPC_UA_Client, list)); }
    void Open()
    {
        // FormShow runs before show, so the server list and both tables are filled from the file
        // by the time the window appears. Waiting for exposure gives the views real geometry for
        // the mouse clicks that follow.
        W->FormShow();
        W->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    }
    void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Row is 0-based here, unlike Type_Cell and Cell. The click lands on column 2, the address
    // column, so it hits a visible text cell.
    void Click_Server(int row)
    {
        QTableView* v = W->ACG_OPC_UA_Server;
        const QRect r = v->visualRect(v->model()->index(row, 2));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Types `text` into a text cell through its in-place editor and confirms it with Enter.
    void Type_Cell(Rule_Grid* grid, int row, int column, const QString& text)
    {
        // Rows are 1-based to match Cell, hence row - 1 for the model index.
        const QModelIndex index = grid->model()->index(row - 1, column);
        grid->setFocus();
        grid->scrollTo(index);
        grid->setCurrentIndex(index);
        // Flushes editors still waiting for deletion from an earlier edit. Without this, findChild
        // could return an old editor instead of the one opened next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->edit(index);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Selecting all and pressing Backspace clears the old content. With an empty text the cell
        // is left empty, which is how a display name gets blanked.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        // Return commits the editor. processEvents then lets the window react before the caller
        // checks the stored lists.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Row is 1-based. Columns used by these tests: 1 Enable, 2 display name, 5 type, 11 position,
    // 16 mnemonic.
    QString Cell(bool write, int row, int column) const { return (write ? W->Var_W : W->Var_R).Cell(row, column); }
    // Reads rows 1 to rows of one column, top down, so it can be compared against an expected list
    // of the same length.
    QStringList Column(bool write, int column, int rows) const
    {
        QStringList out;
        for (int r = 1; r <= rows; ++r) out << Cell(write, r, column);
        return out;
    }

    swx::test::Qt_Warning_Guard Warnings;
    std::unique_ptr<TFOPC_UA_Add_Server> Add;
    std::unique_ptr<TFOPC_UA_Scan_Server> Scan;
    std::unique_ptr<TFOPC_UA_Client_Access> W;
};

TEST_F(Access_Window, ShowsServersWithPasswordInClearAndTheVariablesOfTheSelectedOne)
{
    TOPC_UA_Server a = Server(QStringLiteral("opc.tcp://a:4840"));
    a.Var_List_R = {Var(QStringLiteral("Speed"), QStringLiteral("Float"), QStringLiteral("12"))};
    TOPC_UA_Variable w = Var(QStringLiteral("Cmd"), QStringLiteral("UInt16"));
    w.OnTimer = QStringLiteral("Y");
    a.Var_List_W = {w};
    Write_List({a, Server(QStringLiteral("opc.tcp://b:4840"))});
    Open();

    // The server list from the file shows as two rows. Column 2 holds the address and column 5 the
    // password, written out as saved.
    const auto& table = W->Server_Table;
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.columnCount(), 11);
    EXPECT_EQ(S(table.index(0, 5).data().toString()), "s3cret!");
    EXPECT_EQ(S(table.index(1, 2).data().toString()), "opc.tcp://b:4840");
    EXPECT_EQ(S(table.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString()), "Password");
    EXPECT_EQ(S(table.headerData(5, Qt::Horizontal, Qt::ToolTipRole).toString()), "Password for access to OPC UA Server");
    // With servers present, the first one is selected on opening and its variables fill the
    // tables.
    EXPECT_EQ(W->Selected_Server(), 0);

    // 1024 numbered rows of 17 columns; empty rows show a ticked Enable.
    EXPECT_EQ(W->Var_R.rowCount(), 1024);
    // Row 2 has no variable behind it yet still reads "Y" in Enable, while its name stays empty.
    EXPECT_EQ(W->Var_R.columnCount(), 17);
    EXPECT_EQ(S(Cell(false, 1, 2)), "Speed");
    EXPECT_EQ(S(Cell(false, 1, 11)), "12");
    EXPECT_EQ(S(Cell(false, 2, 1)), "Y");
    EXPECT_EQ(S(Cell(false, 2, 2)), "");
    // Columns 7 to 9 differ between the tabs, in header, hint and content.
    EXPECT_EQ(S(W->Var_R.headerData(7, Qt::Horizontal, Qt::DisplayRole).toString()), "Var/Array");
    EXPECT_EQ(S(W->Var_W.headerData(7, Qt::Horizontal, Qt::DisplayRole).toString()), "On Change");
    EXPECT_EQ(S(W->Var_W.headerData(7, Qt::Horizontal, Qt::ToolTipRole).toString()),
              "Enable/Disable the Possibility to Write the OPC UA Variable on Data Change");
    // Same variable fields, different columns. Read column 7 shows VarArray, and write column 9
    // shows the OnTimer flag set to "Y" above.
    EXPECT_EQ(S(Cell(false, 1, 7)), "Variable");
    EXPECT_EQ(S(Cell(true, 1, 9)), "Y");
    EXPECT_EQ(S(Cell(true, 1, 2)), "Cmd");

    // Selecting server b redraws the read table from b's list, which is empty, so row 1 loses
    // "Speed".
    Click_Server(1);
    EXPECT_EQ(W->Selected_Server(), 1);
    EXPECT_EQ(S(Cell(false, 1, 2)), "");
    swx::test::Expect_Accessible_Names(W.get());
}

TEST_F(Access_Window, AnEditIsStoredIntoTheServerItWasTypedFor)
{
    TOPC_UA_Server a = Server(QStringLiteral("opc.tcp://a:4840"));
    a.Var_List_R = {Var(QStringLiteral("A1"), QStringLiteral("Int16"))};
    TOPC_UA_Server b = Server(QStringLiteral("opc.tcp://b:4840"));
    b.Var_List_R = {Var(QStringLiteral("B1"), QStringLiteral("Int16"))};
    Write_List({a, b});
    Open();

    // Edits the mnemonic of server a's first read variable. Only the switch to server b stores it,
    // and it must go into index 0, not into the server that becomes selected.
    Type_Cell(W->ACG_OPC_UA_Var_R, 1, 16, QStringLiteral("edited"));
    Click_Server(1);
    EXPECT_EQ(S(W->Server_List[0].Var_List_R[0].Mnemonic), "edited");
    EXPECT_EQ(S(W->Server_List[1].Var_List_R[0].Mnemonic), "");
    EXPECT_EQ(S(Cell(false, 1, 2)), "B1");
    EXPECT_EQ(W->Ind_Server, -1);

    // Back on server 1 the edit is there; a new row typed on server 2 stays with server 2.
    Type_Cell(W->ACG_OPC_UA_Var_R, 2, 2, QStringLiteral("B2"));
    Click_Server(0);
    EXPECT_EQ(S(Cell(false, 1, 16)), "edited");
    ASSERT_EQ(W->Server_List[1].Var_List_R.size(), 2u);
    EXPECT_EQ(S(W->Server_List[1].Var_List_R[1].DispalyName), "B2");
    EXPECT_EQ(W->Server_List[0].Var_List_R.size(), 1u);
}

TEST_F(Access_Window, StoringStopsAtTheFirstEmptyDisplayNameAndOkAsksBeforeDroppingRowsBelow)
{
    TOPC_UA_Server a = Server(QStringLiteral("opc.tcp://a:4840"));
    // Three read variables, so that blanking row 2 leaves row 3 with data below the first empty
    // display name.
    a.Var_List_R = {Var(QStringLiteral("R1"), QStringLiteral("Int16"), QStringLiteral("0")),
                    Var(QStringLiteral("R2"), QStringLiteral("Int16"), QStringLiteral("2")),
                    Var(QStringLiteral("R3"), QStringLiteral("Int16"), QStringLiteral("4"))};
    Write_List({a, Server(QStringLiteral("opc.tcp://b:4840"))});
    // Snapshot of the saved file, used to prove that answering No writes nothing.
    const QByteArray before = test::Read_File(Ws.File_OPC_UA_Client);
    Open();

    // An empty QString blanks row 2's display name. The stored list is then cut at row 2, keeping
    // R1 only.
    Type_Cell(W->ACG_OPC_UA_Var_R, 2, 2, QString());
    // OK: row 3 would be lost; No keeps the window open and the file as it was.
    Ask.Answers = {Answer::No};
    Click(W->Btn_OK);
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(test::Read_File(Ws.File_OPC_UA_Client), before);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    // Only row 3 is named, because row 2 is the empty one that ends the list.
    EXPECT_EQ(S(Ask.Last()), "These rows hold data but lie below the first row whose Display Name is empty, so they "
                             "would not be saved: Variables in Read: 3. Save without them?");
    // Blanks are a name: a row whose name is a blank is stored.
    EXPECT_EQ(W->Server_List[0].Var_List_R.size(), 1u);

    // Selecting another server asks too; No stays on the server with its rows on screen.
    Ask.Clear();
    // The same question appears before switching servers. With No, the selection stays on server 0
    // and row 3 keeps R3 on screen.
    Click_Server(1);
    EXPECT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(W->Selected_Server(), 0);
    EXPECT_EQ(S(Cell(false, 3, 2)), "R3");

    // Yes saves row 1 only.
    Ask.Clear();
    Ask.Answers = {Answer::Yes};
    // Yes accepts the loss: the window closes and the file holds R1 alone.
    Click(W->Btn_OK);
    EXPECT_FALSE(W->isVisible());
    OPC_UA_Server_List saved;
    ASSERT_TRUE(Load_OPC_UA_Client(Ws.File_OPC_UA_Client, saved).ok());
    ASSERT_EQ(saved[0].Var_List_R.size(), 1u);
    EXPECT_EQ(S(saved[0].Var_List_R[0].DispalyName), "R1");
}

TEST_F(Access_Window, AutomaticPositionsCountFromTheServerJustAbove)
{
    // Every variable gets the name "v"; only type and position matter for the layout.
    auto vars = [](std::initializer_list<std::pair<const char*, const char*>> list) {
        std::vector<TOPC_UA_Variable> out;
        for (const auto& [type, position] : list) out.push_back(Var(QStringLiteral("v"), QLatin1String(type), QLatin1String(position)));
        return out;
    };
    // Read and Write hold one list per server. Server is the index selected before Auto Position.
    // The expected positions are those of that server's read and write tables, top down.
    const struct Case {
        const char* Name;
        std::vector<std::vector<TOPC_UA_Variable>> Read, Write; // per server
        int Server;                                              // the one laid out
        QStringList Read_Positions, Write_Positions;
    } cases[] = {
        {"first server", {vars({{"Int16", "9"}, {"Float", "9"}, {"String", "9"}, {"DateTime", "9"}})}, {vars({{"UInt8", "50"}})}, 0,
         {"0", "2", "6", "26"}, {"0"}},
        {"after Double at 100 and UInt8 at 10; no write variables above",
         {vars({{"Double", "100"}, {"UInt8", "10"}}), vars({{"Int32", "0"}, {"Int8", "0"}})}, {{}, vars({{"Int16", "5"}})}, 1,
         {"108", "112"}, {"0"}},
        {"a position that is no number ends at its own length",
         {vars({{"Float", "abc"}}), vars({{"Int8", "0"}})}, {{}, {}}, 1, {"4"}, {}},
        {"the third server looks at the second only",
         {vars({{"Double", "900"}}), vars({{"Int16", "10"}}), vars({{"Boolean", "0"}})}, {vars({{"UInt64", "700"}}), {}, vars({{"Int8", "3"}})},
         2, {"12"}, {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OPC_UA_Server_List list;
        for (std::size_t s = 0; s < c.Read.size(); ++s) {
            // Addresses only need to differ here; they are never checked.
            list.push_back(Server(QStringLiteral("opc.tcp://s%1").arg(s)));
            list.back().Var_List_R = c.Read[s];
            list.back().Var_List_W = c.Write[s];
        }
        Write_List(list);
        // Opening again reloads the file just written, so each case starts from its own list.
        Open();
        Click_Server(c.Server);
        Ask.Clear();
        Ask.Answers = {Answer::Yes};
        Click(W->Btn_AutoPosition);
        EXPECT_EQ(S(Ask.Last()), "With this operation all the positions for this Server OPC UA will be overwritten. Do you want to continue?");
        EXPECT_EQ(Column(false, 11, int(c.Read_Positions.size())), c.Read_Positions);
        EXPECT_EQ(Column(true, 11, int(c.Write_Positions.size())), c.Write_Positions);
        // Hiding before the next case lets Open call FormShow afresh.
        W->hide();
    }

    // A following server's read variables then start where the first server's end (34), and No
    // changes nothing.
    OPC_UA_Server_List list{Server(QStringLiteral("a")), Server(QStringLiteral("b"))};
    // After Auto Position on server 0, its reads end at 26 + 8 = 34, the DateTime at 26 taking 8.
    list[0].Var_List_R = vars({{"Int16", "9"}, {"Float", "9"}, {"String", "9"}, {"DateTime", "9"}});
    list[1].Var_List_R = vars({{"Int8", "1"}});
    Write_List(list);
    Open();
    Ask.Answers = {Answer::Yes};
    Click(W->Btn_AutoPosition);
    Click_Server(1);
    // No leaves the stored position "1" as written. Only the following Yes lays the table out,
    // putting the Int8 at 34.
    Ask.Answers = {Answer::No};
    Click(W->Btn_AutoPosition);
    EXPECT_EQ(S(Cell(false, 1, 11)), "1");
    Ask.Answers = {Answer::Yes};
    Click(W->Btn_AutoPosition);
    EXPECT_EQ(S(Cell(false, 1, 11)), "34");
}

TEST_F(Access_Window, RowOperationsStoreAtOnceAndPasteIsRefusedAcrossTabs)
{
    TOPC_UA_Server a = Server(QStringLiteral("opc.tcp://a:4840"));
    a.Var_List_R = {Var(QStringLiteral("R1"), QStringLiteral("Int16")), Var(QStringLiteral("R2"), QStringLiteral("Int16"))};
    a.Var_List_W = {Var(QStringLiteral("W1"), QStringLiteral("Int16"))};
    Write_List({a});
    Open();

    // Insert Row on row 1 leaves an enabled empty row, which ends the stored list at once.
    W->ACG_OPC_UA_Var_R->setCurrentIndex(W->Var_R.index(0, 2));
    // The inserted empty row pushes R1 to row 2. Because it is enabled yet nameless, it ends the
    // stored list at once, leaving the list empty.
    Click(W->Btn_InsRow);
    EXPECT_EQ(S(Cell(false, 1, 1)), "Y");
    EXPECT_EQ(S(Cell(false, 2, 2)), "R1");
    EXPECT_TRUE(W->Server_List[0].Var_List_R.empty());

    // Delete Row asks with the row number; Yes deletes and stores.
    Ask.Answers = {Answer::Yes};
    // Deleting row 1 removes the empty row, so R1 and R2 are stored again.
    Click(W->Btn_DelRow);
    EXPECT_EQ(S(Ask.Last()), "Are you sure to delete the Row number 1");
    ASSERT_EQ(W->Server_List[0].Var_List_R.size(), 2u);

    // Copy in the read tab, paste in the write tab: refused.
    Click(W->Btn_CopyRow);
    // Copy in the read tab sets only the read flag, which is why a paste in the write tab is
    // refused.
    EXPECT_TRUE(W->Do_Copy_Read());
    W->PageControl->setCurrentIndex(1);
    Ask.Clear();
    // Row 2 of the write table, just below W1.
    W->ACG_OPC_UA_Var_W->setCurrentIndex(W->Var_W.index(1, 2));
    Click(W->Btn_PasteRow);
    EXPECT_EQ(Ask.Texts(), QStringList{QStringLiteral("Error!!! Copy a valid row before Paste it")});
    EXPECT_EQ(W->Server_List[0].Var_List_W.size(), 1u);

    // Copy in the write tab and paste into its row 2: stored into the server at once.
    W->ACG_OPC_UA_Var_W->setCurrentIndex(W->Var_W.index(0, 2));
    Click(W->Btn_CopyRow);
    // Copying in the write tab clears the read flag.
    EXPECT_FALSE(W->Do_Copy_Read());
    W->ACG_OPC_UA_Var_W->setCurrentIndex(W->Var_W.index(1, 2));
    // The paste into row 2 is stored immediately as a second write variable, a copy of W1.
    Click(W->Btn_PasteRow);
    ASSERT_EQ(W->Server_List[0].Var_List_W.size(), 2u);
    EXPECT_EQ(S(W->Server_List[0].Var_List_W[1].DispalyName), "W1");

    // Both flags are cleared at the next opening.
    W->hide();
    Open();
    EXPECT_FALSE(W->Do_Copy_Read());
    EXPECT_FALSE(W->Do_Copy_Write());
}

TEST_F(Access_Window, WithoutAServerRowOperationsAndEditsAreRefused)
{
    // No list is written before opening, so there is no server to select.
    Open();
    const QString refusal = QStringLiteral("Error!! Select one Server OPC UA first: the variables belong to the selected Server");
    for (QPushButton* b : {W->Btn_InsRow, W->Btn_DelRow, W->Btn_PasteRow}) {
        Ask.Clear();
        Click(b);
        // The button's object name tells which of the three refused differently.
        EXPECT_EQ(Ask.Texts(), QStringList{refusal}) << S(b->objectName());
    }
    Ask.Clear();
    Type_Cell(W->ACG_OPC_UA_Var_R, 1, 2, QStringLiteral("lost?"));
    // The refusal for a typed cell may arrive only after the commit has been processed, so the
    // test waits for it. The cell then reads empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Ask.Messages.empty(); }));
    EXPECT_EQ(Ask.Texts(), QStringList{refusal});
    EXPECT_EQ(S(Cell(false, 1, 2)), "");
    // Scan needs a server too.
    Ask.Clear();
    Click(W->Btn_Scan);
    EXPECT_EQ(Ask.Texts(), QStringList{QStringLiteral("Error!! Select one Server OPC UA before use the Scan operation")});
}

TEST_F(Access_Window, AddModifyAndDeleteServers)
{
    TOPC_UA_Server a = Server(QStringLiteral("opc.tcp://a:4840"));
    a.Var_List_R = {Var(QStringLiteral("A1"), QStringLiteral("Int16"))};
    a.Var_List_W = {Var(QStringLiteral("A2"), QStringLiteral("Int16"))};
    TOPC_UA_Server b = Server(QStringLiteral("opc.tcp://b:4840"));
    b.Var_List_R = {Var(QStringLiteral("B1"), QStringLiteral("Int16"))};
    Write_List({a, b});
    Open();

    // Modify keeps the variables.
    test::Handle_Modal([&] { Click(W->Btn_Modify); }, [&](QWidget* d) {
        auto* dialog = qobject_cast<TFOPC_UA_Add_Server*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(S(dialog->E_Server_Add->text()), "opc.tcp://a:4840");
        dialog->E_Server_Add->setText(QStringLiteral("opc.tcp://a2:4840"));
        QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
    });
    // Modify replaces the address but keeps both variable lists of server a.
    EXPECT_EQ(S(W->Server_List[0].ServerAddress), "opc.tcp://a2:4840");
    EXPECT_EQ(W->Server_List[0].Var_List_R.size(), 1u);
    EXPECT_EQ(W->Server_List[0].Var_List_W.size(), 1u);
    EXPECT_EQ(S(W->Server_Table.index(0, 2).data().toString()), "opc.tcp://a2:4840");

    // Add appends.
    test::Handle_Modal([&] { Click(W->Btn_Add); }, [&](QWidget* d) {
        auto* dialog = qobject_cast<TFOPC_UA_Add_Server*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->E_Server_Add->setText(QStringLiteral("opc.tcp://c:4840"));
        QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
    });
    ASSERT_EQ(W->Server_List.size(), 3u);
    EXPECT_EQ(S(W->Server_List[2].ServerAddress), "opc.tcp://c:4840");

    // Delete asks; No and Cancel keep the server; Yes deletes it and the tables show the server
    // that takes its place, whose variables stay its own.
    for (Answer answer : {Answer::No, Answer::Cancel}) {
        Ask.Answers = {answer};
        Click(W->Btn_Delete);
        EXPECT_EQ(W->Server_List.size(), 3u);
    }
    EXPECT_EQ(S(Ask.Last()), "Do you really want to delete the selected OPC UA Server?");
    // A pending edit on server a, shown on screen when a is deleted.
    Type_Cell(W->ACG_OPC_UA_Var_R, 1, 16, QStringLiteral("edit of a"));
    Ask.Answers = {Answer::Yes};
    // After the delete, b moves to index 0, becomes selected and fills the table.
    Click(W->Btn_Delete);
    ASSERT_EQ(W->Server_List.size(), 2u);
    EXPECT_EQ(W->Selected_Server(), 0);
    EXPECT_EQ(S(Cell(false, 1, 2)), "B1");
    // Switching away stores what the table shows for index 0. The empty mnemonic proves a's
    // pending edit did not land in b.
    Click_Server(1);
    EXPECT_EQ(S(W->Server_List[0].Var_List_R[0].Mnemonic), "");
    EXPECT_EQ(S(W->Server_List[0].Var_List_R[0].DispalyName), "B1");
}

TEST_F(Access_Window, DoubleClickModifiesARowAndAddsBelowTheRows)
{
    Write_List({Server(QStringLiteral("opc.tcp://a:4840")), Server(QStringLiteral("opc.tcp://b:4840"))});
    Open();
    QTableView* v = W->ACG_OPC_UA_Server;
    QString shown;
    Click_Server(1);
    // Double-clicking server b's row opens the dialog with b's address. The handler reads the
    // fixture's dialog directly, then rejects it.
    test::Handle_Modal([&] { QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(W->Server_Table.index(1, 2)).center()); },
                       [&](QWidget*) {
                           shown = Add->E_Server_Add->text();
                           Add->reject();
                       });
    EXPECT_EQ(S(shown), "opc.tcp://b:4840");
    // A double click 5 pixels above the viewport's bottom edge, below the two rows, opens the
    // dialog empty. Rejecting it adds nothing.
    test::Handle_Modal([&] { QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, QPoint(60, v->viewport()->height() - 5)); },
                       [&](QWidget*) {
                           shown = Add->E_Server_Add->text();
                           Add->reject();
                       });
    EXPECT_EQ(S(shown), "");
    EXPECT_EQ(W->Server_List.size(), 2u);
}

TEST_F(Access_Window, ScanAnswersAppendReplaceOrKeepEachList)
{
    Fake_Search::Variables = {Fake_Search::Numeric(11, "S1", 4, 3), Fake_Search::Numeric(12, "S2", 11, 3)};
    // The first answer is for the read question, the second for the write question, asked in that
    // order. Yes appends after the existing variables, No replaces the list with the scanned ones,
    // and Cancel keeps the list as it was.
    const struct Case {
        Answer Read, Write;
        QStringList Read_Names, Write_Names;
    } cases[] = {
        {Answer::No, Answer::Cancel, {"S1", "S2"}, {"W0"}},
        {Answer::Cancel, Answer::Yes, {"R0"}, {"W0", "S1", "S2"}},
        {Answer::Yes, Answer::No, {"R0", "S1", "S2"}, {"S1", "S2"}},
    };
    for (const Case& c : cases) {
        TOPC_UA_Server a = Server(QStringLiteral("opc.tcp://a:4840"));
        a.Var_List_R = {Var(QStringLiteral("R0"), QStringLiteral("Int16"))};
        a.Var_List_W = {Var(QStringLiteral("W0"), QStringLiteral("Int16"))};
        Write_List({a});
        Open();
        Ask.Clear();
        Ask.Answers = {c.Read, c.Write};
        test::Handle_Modal([&] { Click(W->Btn_Scan); }, [&](QWidget* d) {
            // The dialog must be the scan window given to the access window. OK is clicked only
            // after the scan has ended, waiting up to 20 seconds.
            ASSERT_EQ(d, Scan.get());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Scan->Scanning(); }, 20000));
            QTest::mouseClick(Scan->Btn_OK, Qt::LeftButton);
        });
        EXPECT_EQ(Ask.Texts(), (QStringList{QStringLiteral("Do you want to append the new variables in Read?"),
                                            QStringLiteral("Do you want to append the new variables in Write?")}));
        QStringList read, write;
        for (const auto& v : W->Server_List[0].Var_List_R) read << v.DispalyName;
        for (const auto& v : W->Server_List[0].Var_List_W) write << v.DispalyName;
        EXPECT_EQ(read, c.Read_Names);
        EXPECT_EQ(write, c.Write_Names);
        // The tables show the result; scanned variables are enabled and keep their identity.
        EXPECT_EQ(Column(false, 2, int(read.size())), read);
        // Hidden so the next case's Open reloads the rewritten file.
        W->hide();
    }
    // The fake library recorded the connection data taken from the scanned server's fields.
    EXPECT_EQ(Fake_Search::Address, "opc.tcp://a:4840");
    EXPECT_EQ(Fake_Search::User, "op");
    EXPECT_EQ(Fake_Search::Authorization, 1);
}

TEST_F(Access_Window, AScanPastTheTableCapacityAddsWhatFitsAndSaysHowManyWereLeftOut)
{
    Fake_Search::Variables = {Fake_Search::Numeric(1, "S1", 1, 1), Fake_Search::Numeric(2, "S2", 1, 1),
                              Fake_Search::Numeric(3, "S3", 1, 3)};
    TOPC_UA_Server a = Server(QStringLiteral("opc.tcp://a:4840"));
    // 1023 read variables leave room for one more. Of the three scanned variables, only S1 fits
    // into the last row, and two are left out.
    a.Var_List_R.assign(1023, Var(QStringLiteral("R"), QStringLiteral("Int8")));
    Write_List({a});
    Open();
    Ask.Answers = {Answer::Yes};
    test::Handle_Modal([&] { Click(W->Btn_Scan); }, [&](QWidget*) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Scan->Scanning(); }, 20000));
        QTest::mouseClick(Scan->Btn_OK, Qt::LeftButton);
    });
    EXPECT_EQ(W->Server_List[0].Var_List_R.size(), 1024u);
    EXPECT_EQ(W->Server_List[0].Var_List_W.size(), 1u);
    EXPECT_EQ(S(Ask.Last()), "The variable tables hold at most 1024 variables each. Scanned variables not added: 2 in Read, 0 in Write");
    EXPECT_EQ(S(Cell(false, 1024, 2)), "S1");
}

TEST_F(Access_Window, OkValidatesEverythingAndCancelSavesNothing)
{
    TOPC_UA_Server a = Server(QStringLiteral("opc.tcp://a:4840"));
    a.Var_List_R = {Var(QStringLiteral("R1"), QStringLiteral("Int16"))};
    TOPC_UA_Server b = Server(QStringLiteral("opc.tcp://b:4840"));
    b.Var_List_W = {Var(QStringLiteral("W1"), QStringLiteral("Int16"))};
    Write_List({a, b});
    const QByteArray before = test::Read_File(Ws.File_OPC_UA_Client);
    Open();

    // A fault on server 2 while server 1 is shown: the message, the faulty variable shown, the
    // edit on server 1 kept, the file untouched.
    Type_Cell(W->ACG_OPC_UA_Var_R, 1, 16, QStringLiteral("kept"));
    // Set directly in the list, not through the table, so server 2 is faulty while server 1 is
    // shown.
    W->Server_List[1].Var_List_W[0].Position = QStringLiteral("1500");
    // OK checks every server. The fault moves the selection to server 2 and the write tab (index
    // 1), stores the pending edit on server 1, and leaves the file untouched.
    Click(W->Btn_OK);
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(Ask.Texts(), QStringList{QStringLiteral("Error in Server Number 2 in Write Variable 1!! Position must be between 0 and 1499")});
    EXPECT_EQ(W->Selected_Server(), 1);
    EXPECT_EQ(W->PageControl->currentIndex(), 1);
    EXPECT_EQ(S(W->Server_List[0].Var_List_R[0].Mnemonic), "kept");
    EXPECT_EQ(test::Read_File(Ws.File_OPC_UA_Client), before);

    // Cancel with changes asks first (No stays); Yes saves nothing and the next opening reloads
    // the file.
    Ask.Clear();
    // Pending changes make Cancel ask before closing.
    Click(W->Btn_Cancel);
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(Ask.Texts(), QStringList{QStringLiteral("The changes made in this window are not saved. Do you want to discard them?")});
    Ask.Answers = {Answer::Yes};
    // Yes closes the window as rejected, and the file stays as it was.
    Click(W->Btn_Cancel);
    EXPECT_FALSE(W->isVisible());
    EXPECT_EQ(W->result(), QDialog::Rejected);
    EXPECT_EQ(test::Read_File(Ws.File_OPC_UA_Client), before);
    // Opening again reloads the file: the edit is gone, and the position is back to the "0" set by
    // Var.
    Open();
    EXPECT_EQ(S(W->Server_List[0].Var_List_R[0].Mnemonic), "");
    EXPECT_EQ(S(W->Server_List[1].Var_List_W[0].Position), "0");

    Type_Cell(W->ACG_OPC_UA_Var_R, 1, 16, QStringLiteral("saved"));
    // OK with valid data accepts the dialog and writes the edit to the file.
    Click(W->Btn_OK);
    EXPECT_EQ(W->result(), QDialog::Accepted);
    OPC_UA_Server_List saved;
    ASSERT_TRUE(Load_OPC_UA_Client(Ws.File_OPC_UA_Client, saved).ok());
    EXPECT_EQ(S(saved[0].Var_List_R[0].Mnemonic), "saved");
}

TEST_F(Access_Window, AFileThatFailsToLoadIsReportedAndReplacedOnlyByOk)
{
    // Truncated XML: the elements are opened but never closed.
    const QByteArray broken = "<OPC_UA_Client><OPC_UA_Server_List><OPC_UA_Server Enable=\"1\"/>";
    test::Write_File(Ws.File_OPC_UA_Client, broken);
    Open();
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(S(Ask.Messages[0].Kind), "error");
    EXPECT_TRUE(Ask.Last().endsWith(QStringLiteral(" The tables open empty; the file is replaced only when you confirm with OK.")))
        << S(Ask.Last());
    EXPECT_TRUE(W->Server_List.empty());
    // Cancel leaves the broken bytes in place.
    Click(W->Btn_Cancel);
    EXPECT_EQ(test::Read_File(Ws.File_OPC_UA_Client), broken);

    Open();
    // OK writes the empty list, which then loads with status Ok.
    Click(W->Btn_OK);
    OPC_UA_Server_List saved;
    EXPECT_EQ(Load_OPC_UA_Client(Ws.File_OPC_UA_Client, saved).Status, OPC_UA_Load_Result::Kind::Ok);
    EXPECT_TRUE(saved.empty());
}

TEST_F(Access_Window, CsvExportAndImportThroughTheButtons)
{
    TOPC_UA_Server a = Server(QStringLiteral("opc.tcp://a:4840"));
    // A name holding a comma and quotes checks that the CSV keeps it intact through export and
    // import.
    a.Var_List_R = {Var(QStringLiteral("R1, \"x\""), QStringLiteral("Int16")), Var(QStringLiteral("R2"), QStringLiteral("Float"))};
    Write_List({a, Server(QStringLiteral("opc.tcp://b:4840"))});
    Open();
    const QString csv = Dir.filePath(QStringLiteral("read.csv"));
    // Replaces the file chooser so both buttons use one fixed path; the bool argument is ignored.
    W->Choose_Csv_File = [&](bool) { return csv; };

    Click(W->Btn_Export_CSV);
    EXPECT_EQ(Ask.Texts(), QStringList{QStringLiteral("CSV file written: ") + csv});
    test::Write_File(csv, test::Read_File(csv) + "Y,bad,Numeric,1,Int16,0,Variable,0,0,100,0,0,maybe,N,N,\r\n");

    Click_Server(1);
    Ask.Clear();
    // Import goes into server b's read list. The two good lines are taken and the bad one is
    // reported with its line number.
    Click(W->Btn_Import_CSV);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(S(Ask.Messages[0].Kind), "warning");
    EXPECT_EQ(S(Ask.Last()), "Variables imported: 2. Lines rejected: 1\nline 4: Swap must be Y or N, not \"maybe\"");
    ASSERT_EQ(W->Server_List[1].Var_List_R.size(), 2u);
    EXPECT_EQ(S(Cell(false, 1, 2)), "R1, \"x\"");
    EXPECT_EQ(S(Cell(false, 2, 5)), "Float");
    // The write tab takes no file of the read table.
    W->PageControl->setCurrentIndex(1);
    Ask.Clear();
    // A read-table header is refused by the write tab, so nothing is imported there.
    Click(W->Btn_Import_CSV);
    EXPECT_TRUE(W->Server_List[1].Var_List_W.empty());
    EXPECT_TRUE(Ask.Last().contains(QStringLiteral("the header row does not name the columns of this table"))) << S(Ask.Last());
}

// Step 3 of the main window opens the window with the project's file loaded.
TEST(Access_Window_Step, StepThreeOpensTheWindow)
{
    // This test builds its own application, so it sets up its own guard, folder and prompter
    // instead of the fixture.
    swx::test::Qt_Warning_Guard warnings;
    QTemporaryDir dir;
    Scripted_Prompter ask;
    Application app(dir.path(), ask);
    test::Open_Empty_Project(app.Ws, dir.path());
    ASSERT_TRUE(Save_OPC_UA_Client(app.Ws.File_OPC_UA_Client, {Server(QStringLiteral("opc.tcp://x:1"))}));
    QString shown, address;
    // Runs step 3 directly. The handler records the window's object name and its first address,
    // showing that the project's file was loaded before the window appeared.
    test::Handle_Modal([&] { app.Main->Step_Action[3](); }, [&](QWidget* d) {
        shown = d->objectName();
        address = qobject_cast<TFOPC_UA_Client_Access*>(d)->Server_Table.index(0, 2).data().toString();
    });
    EXPECT_EQ(S(shown), "TFOPC_UA_Client_Access");
    EXPECT_EQ(S(address), "opc.tcp://x:1");
}

} // namespace
