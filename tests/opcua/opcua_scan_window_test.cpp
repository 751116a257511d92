// The scan window over a scripted search library: the table as the records say, the ticks and
// the buttons that set them, the filter, the kept list, and a scan that runs on its own thread
// with progress, cancel and the reason of a failure shown.
#include "fake_search_library.h"
#include "opcua/opcua_scan_window.h"
#include "project/workspace.h"
#include "support/test_support.h"
#include "texts/text_table.h"
#include "window_test_util.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace swx;
using swx::test::Fake_Search;
using swx::test::Scripted_Prompter;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// Six variables that between them cover the access levels, the node identifier types and a
// data type the editor does not know.
std::vector<Fake_Search::Variable> Six_Variables()
{
    std::vector<Fake_Search::Variable> v;
    v.push_back(Fake_Search::Numeric(4294967295u, "Speed", 10, 1));
    v.push_back(Fake_Search::Text_Id(3, "Line1.Temp", "Temp\xC2\xB0", 5, 2));
    Fake_Search::Variable g = Fake_Search::Numeric(0, "Gamma", 13, 3, 7);
    g.Record.identifierType = 4;
    g.Record.guide1 = 0x72962B91;
    g.Record.guide2 = 0xFA75;
    g.Record.guide3 = 0x4AE6;
    const uint8_t d4[8] = {0x8D, 0x28, 0xB4, 0x04, 0xDC, 0x7D, 0xAF, 0x63};
    std::copy(std::begin(d4), std::end(d4), g.Record.guide4);
    v.push_back(g);
    v.push_back(Fake_Search::Text_Id(5, "0x00FF", "Blob", 14, 0));
    v.push_back(Fake_Search::Numeric(7, "Odd", 20, 4));
    Fake_Search::Variable unnamed = Fake_Search::Numeric(9, "", 4, 3, 65535);
    unnamed.Record.identifierType = 1;
    unnamed.Null_Name = true;
    v.push_back(unnamed);
    return v;
}

class Scan_Window : public ::testing::Test {
protected:
    Scan_Window()
        : Ws(Dir.path())
        , Ctx{Ws, Texts, Ask}
    {
        Texts.Load_Default_Texts();
        Fake_Search::Reset();
        Window = std::make_unique<TFOPC_UA_Scan_Server>(Ctx, Fake_Search::Library());
        Server.ServerAddress = QStringLiteral("opc.tcp://plant:4840");
        Server.Authorization = QStringLiteral("Anonymous");
        Server.SecurityType = QStringLiteral("None");
        Server.SecurityPolicy = QStringLiteral("None");
    }
    ~Scan_Window() override
    {
        Window.reset();
        Fake_Search::Reset();
    }

    // Opens the window for Server as the access window does, without blocking.
    void Open()
    {
        Window->Set_Server(Server);
        Window->FormShow();
        Window->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    bool Wait_Idle() { return QTest::qWaitFor([this] { return !Window->Scanning(); }, 20000); }
    void Open_And_Scan()
    {
        Open();
        ASSERT_TRUE(Wait_Idle());
    }

    QTableView* View() const { return Window->ACG_OPC_UA_Scan_Var; }
    int Rows() const { return View()->model()->rowCount(); }
    // A cell as the view shows it: the tick columns as "Y" / "N", others as their text.
    QString Shown(int row, int column) const
    {
        const QModelIndex i = View()->model()->index(row, column);
        if (column == Scan_Table_Model::Col_Read || column == Scan_Table_Model::Col_Write) {
            const QVariant tick = i.data(Qt::CheckStateRole);
            return tick.isValid() ? (tick.toInt() == Qt::Checked ? QStringLiteral("Y") : QStringLiteral("N")) : QString();
        }
        return i.data(Qt::DisplayRole).toString();
    }
    QStringList Row(int row) const
    {
        QStringList r;
        for (int c = 0; c < Scan_Table_Model::Column_Count; ++c) r << Shown(row, c);
        return r;
    }
    // The list numbers (column N) of the rows shown.
    QStringList Numbers() const
    {
        QStringList n;
        for (int r = 0; r < Rows(); ++r) n << Shown(r, Scan_Table_Model::Col_N);
        return n;
    }
    QString Column_Ticks(int column) const
    {
        QString t;
        for (int r = 0; r < Rows(); ++r) t += Shown(r, column);
        return t;
    }
    void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void Click_Cell(int row, int column)
    {
        const QRect r = View()->visualRect(View()->model()->index(row, column));
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
    }
    void Type_Filter(const QString& text)
    {
        Window->E_Filter->setFocus();
        QTest::keyClicks(Window->E_Filter, text);
    }
    void Clear_Filter()
    {
        Window->E_Filter->selectAll();
        QTest::keyClick(Window->E_Filter, Qt::Key_Backspace);
    }

    swx::test::Qt_Warning_Guard Warnings;
    QTemporaryDir Dir;
    Text_Table Texts;
    Workspace Ws;
    Scripted_Prompter Ask;
    App_Context Ctx;
    TOPC_UA_Server Server;
    std::unique_ptr<TFOPC_UA_Scan_Server> Window;
};

TEST_F(Scan_Window, ShowsEveryScannedVariableInTheLibrarysOrder)
{
    Fake_Search::Variables = Six_Variables();
    Server.Authorization = QStringLiteral("Username and Password");
    Server.UserName = QStringLiteral("operator");
    Server.Password = QStringLiteral("secret");
    Server.SecurityType = QStringLiteral("Sign");
    Server.SecurityPolicy = QStringLiteral("Basic 256");
    Open_And_Scan();

    // The library was given the server's texts and codes.
    EXPECT_EQ(Fake_Search::Begin_Calls, 1);
    EXPECT_EQ(Fake_Search::Address, "opc.tcp://plant:4840");
    EXPECT_EQ(Fake_Search::User, "operator");
    EXPECT_EQ(Fake_Search::Password, "secret");
    EXPECT_EQ(Fake_Search::Authorization, 1);
    EXPECT_EQ(Fake_Search::Security_Type, 1);
    EXPECT_EQ(Fake_Search::Security_Policy, 2);

    QStringList headers;
    for (int c = 0; c < Scan_Table_Model::Column_Count; ++c)
        headers << View()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers.join('|'), "N|Read|Write|Display Name|Node Type|Node Identifier|Data Type|Name Space Index|"
                                 "Read/Write");
    EXPECT_EQ(View()->columnWidth(Scan_Table_Model::Col_Node_Identifier), 245);

    // Access level 1 ticks Read only, 2 Write only, 3 and 0 both, 4 neither; the last column
    // says "Read" for 1, "Write" for 2 and "Read/Write" for everything else.
    const QStringList expected[] = {
        {"1", "Y", "N", "Speed", "Numeric", "4294967295", "Double", "2", "Read"},
        {"2", "N", "Y", "Temp\u00b0", "String", "Line1.Temp", "Int32", "2", "Write"},
        {"3", "Y", "Y", "Gamma", "Guid", "72962B91-FA75-4AE6-8D28-B404DC7DAF63", "Guid", "7", "Read/Write"},
        {"4", "Y", "Y", "Blob", "ByteString", "0x00FF", "ByteString", "2", "Read/Write"},
        {"5", "N", "N", "Odd", "Numeric", "7", "", "2", "Read/Write"},
        {"6", "Y", "Y", "", "", "", "UInt16", "65535", "Read/Write"},
    };
    ASSERT_EQ(Rows(), 6);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(S(Row(r).join('|')), S(expected[r].join('|'))) << "row " << r;
    EXPECT_FALSE(Window->LWaiting->isVisible());
    EXPECT_EQ(S(Window->L_Status->text()), "6 of 6 shown");
    EXPECT_TRUE(Window->Btn_OK->isEnabled());
    swx::test::Expect_Accessible_Names(Window.get());
}

TEST_F(Scan_Window, TicksAreSetByClicksAndButtonsAndOkHandsThemOver)
{
    Fake_Search::Variables = Six_Variables();
    Open_And_Scan();

    Click(Window->Btn_Select_All_W);
    EXPECT_EQ(S(Column_Ticks(Scan_Table_Model::Col_Write)), "YYYYYY");
    Click(Window->Btn_Clear_All_R);
    EXPECT_EQ(S(Column_Ticks(Scan_Table_Model::Col_Read)), "NNNNNN");
    Click(Window->Btn_Clear_All_W);
    EXPECT_EQ(S(Column_Ticks(Scan_Table_Model::Col_Write)), "NNNNNN");
    Click(Window->Btn_Select_All_R);
    EXPECT_EQ(S(Column_Ticks(Scan_Table_Model::Col_Read)), "YYYYYY");

    // A click anywhere in a tick cell flips it.
    Click_Cell(0, Scan_Table_Model::Col_Read);
    Click_Cell(2, Scan_Table_Model::Col_Write);
    Click_Cell(3, Scan_Table_Model::Col_Write);
    Click_Cell(3, Scan_Table_Model::Col_Write);
    EXPECT_EQ(S(Column_Ticks(Scan_Table_Model::Col_Read)), "NYYYYY");
    EXPECT_EQ(S(Column_Ticks(Scan_Table_Model::Col_Write)), "NNYNNN");

    // With a filter the four buttons act on the rows shown only.
    Type_Filter(QStringLiteral("gamma"));
    ASSERT_EQ(Rows(), 1);
    Click(Window->Btn_Clear_All_R);
    Click(Window->Btn_Select_All_W);
    Clear_Filter();
    EXPECT_EQ(S(Column_Ticks(Scan_Table_Model::Col_Read)), "NYNYYY");
    Type_Filter(QStringLiteral("Temp"));
    Click(Window->Btn_Select_All_W);
    Clear_Filter();
    EXPECT_EQ(S(Column_Ticks(Scan_Table_Model::Col_Write)), "NYYNNN");

    // OK hands over the ticked variables in list order, hidden rows included, as new enabled
    // variables still to be completed.
    Type_Filter(QStringLiteral("Blob"));
    Click(Window->Btn_OK);
    EXPECT_EQ(Window->result(), QDialog::Accepted);
    const std::vector<TOPC_UA_Variable> read = Window->Variables_In_Read();
    const std::vector<TOPC_UA_Variable> write = Window->Variables_In_Write();
    QStringList names;
    for (const TOPC_UA_Variable& v : read) names << v.DispalyName;
    EXPECT_EQ(S(names.join('|')), "Temp\u00b0|Blob|Odd|");
    ASSERT_EQ(write.size(), 2u);
    EXPECT_EQ(S(write[0].NodeID()), "Line1.Temp");
    EXPECT_EQ(S(write[1].NodeID()), "72962B91-FA75-4AE6-8D28-B404DC7DAF63");
    EXPECT_EQ(write[1].nameSpaceIndex, 7);
    EXPECT_EQ(S(write[1].VarType()), "Guid");
    EXPECT_TRUE(write[1].Enable);
    EXPECT_TRUE(write[1].Position.isEmpty());
}

TEST_F(Scan_Window, FilterHidesNonMatchingRowsWithoutReordering)
{
    Fake_Search::Variables = Six_Variables();
    Open_And_Scan();
    struct Case {
        const char* Filter;
        const char* Numbers;   // column N of the rows shown
        const char* Status;
    };
    const Case cases[] = {
        {"TEMP", "2", "1 of 6 shown"},                // display name, any letter case
        {"line1.", "2", "1 of 6 shown"},              // node identifier
        {"fa75-4ae6", "3", "1 of 6 shown"},           // a Guid in its canonical form
        {"int", "2|6", "2 of 6 shown"},               // data types Int32 and UInt16
        {"7", "1|3|5", "3 of 6 shown"},               // identifiers of three types
        {"numeric", "", "0 of 6 shown"},              // the node type is not searched
        {"no such variable", "", "0 of 6 shown"},
    };
    for (const Case& c : cases) {
        Type_Filter(QString::fromUtf8(c.Filter));
        EXPECT_EQ(S(Numbers().join('|')), c.Numbers) << c.Filter;
        EXPECT_EQ(S(Window->L_Status->text()), c.Status) << c.Filter;
        Clear_Filter();
        EXPECT_EQ(S(Numbers().join('|')), "1|2|3|4|5|6") << c.Filter;
    }
    EXPECT_EQ(S(Window->L_Status->text()), "6 of 6 shown");
}

TEST_F(Scan_Window, OpeningWithoutAnAddressShowsTheKeptList)
{
    // A fresh window without a server shows one empty row and asks the library nothing.
    Window->FormShow();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(S(Row(0).join("")), "");
    EXPECT_EQ(Fake_Search::Begin_Calls, 0);

    Fake_Search::Variables = Six_Variables();
    Open_And_Scan();
    Click(Window->Btn_Clear_All_W);
    Type_Filter(QStringLiteral("Speed"));
    Click(Window->Btn_OK);

    // The library's texts change with its next scan; the window keeps its own copies.
    Fake_Search::Variables.clear();
    Server.ServerAddress.clear();
    Open();
    EXPECT_EQ(Fake_Search::Begin_Calls, 1);
    ASSERT_EQ(Rows(), 6);
    EXPECT_EQ(S(Window->E_Filter->text()), "");
    EXPECT_EQ(S(Shown(1, Scan_Table_Model::Col_Display_Name)), "Temp\u00b0");
    EXPECT_EQ(S(Shown(1, Scan_Table_Model::Col_Node_Identifier)), "Line1.Temp");
    // Shown again, the ticks follow the access levels once more.
    EXPECT_EQ(S(Column_Ticks(Scan_Table_Model::Col_Write)), "NYYYNY");
    Click(Window->Btn_Cancel);
    EXPECT_EQ(Window->result(), QDialog::Rejected);

    // A scan empties the kept list when it starts, so a failed one leaves nothing to show.
    Fake_Search::Result = -1;
    Fake_Search::Error = "connection refused by plant:4840";
    Server.ServerAddress = QStringLiteral("opc.tcp://plant:4840");
    Open_And_Scan();
    Window->reject();
    Server.ServerAddress.clear();
    Open();
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(Window->List_Var.empty());
}

TEST_F(Scan_Window, AFailedOrEmptyScanSaysWhyTheTableIsEmpty)
{
    struct Case {
        int32_t Result;
        const char* Error;
        const char* Status;
    };
    const Case cases[] = {
        {-1, "connection refused by plant:4840", "Scan failed: connection refused by plant:4840"},
        {-1, "time-out waiting for the server's answer: no complete answer within the request limit of 10 s",
         "Scan failed: time-out waiting for the server's answer: no complete answer within the request limit of 10 s"},
        {0, "", "No Variables found on the OPC UA Server"},
    };
    for (const Case& c : cases) {
        Fake_Search::Result = c.Result;
        Fake_Search::Error = c.Error;
        Open_And_Scan();
        EXPECT_EQ(S(Window->L_Status->text()), c.Status);
        EXPECT_TRUE(Window->L_Status->isVisible());
        ASSERT_EQ(Rows(), 1);
        EXPECT_EQ(S(Row(0).join("")), "");
        // With nothing listed the four selection buttons do nothing.
        for (QPushButton* b : {Window->Btn_Select_All_R, Window->Btn_Clear_All_R, Window->Btn_Select_All_W,
                               Window->Btn_Clear_All_W})
            Click(b);
        EXPECT_EQ(Rows(), 1);
        EXPECT_EQ(S(Row(0).join("")), "");
        Click(Window->Btn_OK);
        EXPECT_EQ(Window->result(), QDialog::Accepted);
        EXPECT_TRUE(Window->Variables_In_Read().empty());
        EXPECT_TRUE(Window->Variables_In_Write().empty());
    }
    EXPECT_TRUE(Ask.Messages.empty());
}

TEST_F(Scan_Window, WhileTheScanRunsTheWindowShowsItsProgress)
{
    Fake_Search::Variables = Six_Variables();
    Fake_Search::Hold = true;
    Fake_Search::Found = 1234;
    Fake_Search::Browsed = 5678;
    Open();
    ASSERT_TRUE(QTest::qWaitFor([] { return Fake_Search::Running.load(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Window->LWaiting->text().contains("1234"); }, 10000));
    EXPECT_TRUE(Window->LWaiting->isVisible());
    EXPECT_EQ(S(Window->LWaiting->text()), "WAITING FOR SCAN...  1234");
    EXPECT_EQ(S(Window->L_Status->text()), "1234 Variables found, 5678 Nodes browsed");
    EXPECT_FALSE(Window->Btn_OK->isEnabled());
    EXPECT_FALSE(Window->Btn_Select_All_R->isEnabled());
    EXPECT_TRUE(Window->Btn_Cancel->isEnabled());
    EXPECT_EQ(Rows(), 1);
    // The figures move on while the library works.
    Fake_Search::Found = 2000;
    EXPECT_TRUE(QTest::qWaitFor([this] { return Window->LWaiting->text().endsWith("2000"); }, 10000));

    Fake_Search::Release();
    ASSERT_TRUE(Wait_Idle());
    EXPECT_FALSE(Window->LWaiting->isVisible());
    EXPECT_EQ(Rows(), 6);
    EXPECT_TRUE(Window->Btn_OK->isEnabled());
    EXPECT_EQ(S(Window->L_Status->text()), "6 of 6 shown");
}

TEST_F(Scan_Window, CancelStopsTheScanAndLeavesTheWindowOpen)
{
    struct Case {
        const char* Name;
        // The cancel comes before the library's scan has begun, so the library drops it: the
        // window must ask again.
        bool Before_Library_Began;
    };
    for (const Case c : {Case{"during the scan", false}, Case{"before the library began", true}}) {
        Fake_Search::Reset();
        Fake_Search::Variables = Six_Variables();
        Fake_Search::Hold = true;
        Fake_Search::Gate_Closed = c.Before_Library_Began;
        Open();
        if (c.Before_Library_Began)
            ASSERT_TRUE(QTest::qWaitFor([] { return Fake_Search::Entered.load(); }, 10000)) << c.Name;
        else
            ASSERT_TRUE(QTest::qWaitFor([] { return Fake_Search::Running.load(); }, 10000)) << c.Name;
        Click(Window->Btn_Cancel);
        if (c.Before_Library_Began)
            Fake_Search::Open_Gate();
        ASSERT_TRUE(Wait_Idle()) << c.Name;
        EXPECT_TRUE(Window->isVisible()) << c.Name;
        EXPECT_FALSE(Window->LWaiting->isVisible()) << c.Name;
        EXPECT_EQ(S(Window->L_Status->text()), "Scan cancelled") << c.Name;
        EXPECT_EQ(Rows(), 1) << c.Name;
        EXPECT_TRUE(Window->List_Var.empty()) << c.Name;
        // Now Cancel closes the window.
        Click(Window->Btn_Cancel);
        EXPECT_FALSE(Window->isVisible()) << c.Name;
        EXPECT_EQ(Window->result(), QDialog::Rejected) << c.Name;
    }
}

TEST_F(Scan_Window, ClosingDuringAScanStopsTheScanFirst)
{
    Fake_Search::Variables = Six_Variables();
    Fake_Search::Hold = true;
    Open();
    ASSERT_TRUE(QTest::qWaitFor([] { return Fake_Search::Running.load(); }, 10000));
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    EXPECT_FALSE(Window->Scanning());
    EXPECT_FALSE(Fake_Search::Running);
    EXPECT_FALSE(Window->isVisible());
    EXPECT_EQ(Window->result(), QDialog::Rejected);

    // A window destroyed during a scan stops it too.
    Fake_Search::Hold = true;
    Open();
    ASSERT_TRUE(QTest::qWaitFor([] { return Fake_Search::Running.load(); }, 10000));
    Window.reset();
    EXPECT_FALSE(Fake_Search::Running);
}

} // namespace

namespace {

// A certificate not trusted yet: the window asks through the Prompter with the details and the
// problems, and scans again with the answer, once or always; a refusal leaves the failure shown.
TEST_F(Scan_Window, UntrustedCertificateIsAskedAboutAndTheAnswerCounts)
{
    struct Case {
        const char* Name;
        Prompter::Trust Answer;
        bool Changed;
        std::vector<int32_t> Hook_Answers;   // what the library heard, scan by scan
        int Rows;
    } cases[] = {
        {"reject", Prompter::Trust::Reject, false, {OPCUA_TRUST_REJECT}, 1},
        {"trust once", Prompter::Trust::Once, false, {OPCUA_TRUST_REJECT, OPCUA_TRUST_ONCE}, 6},
        {"trust always, changed", Prompter::Trust::Always, true, {OPCUA_TRUST_REJECT, OPCUA_TRUST_ALWAYS}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fake_Search::Reset();
        Fake_Search::Variables = Six_Variables();
        Fake_Search::Untrusted_Cert = true;
        Fake_Search::Changed_Cert = c.Changed;
        Ask.Trust_Questions.clear();
        Ask.Trust_Answers = {c.Answer};
        Open_And_Scan();
        ASSERT_EQ(Ask.Trust_Questions.size(), 1u);
        const Certificate_Question& q = Ask.Trust_Questions[0];
        EXPECT_EQ(S(q.Fingerprint), "AA:BB");
        EXPECT_EQ(S(q.Subject), "CN=Line 3 PLC");
        EXPECT_EQ(S(q.Valid_To), "2021-01-01 00:00:00 UTC");
        EXPECT_EQ(q.Problems, QStringList({QStringLiteral("expired on 2021-01-01 00:00:00 UTC"),
                                           QStringLiteral("issued for plc3, not for 10.0.0.7")}));
        EXPECT_EQ(q.Replaces_Pinned, c.Changed);
        EXPECT_EQ(S(q.Pinned_Fingerprint), c.Changed ? "CC:DD" : "");
        EXPECT_EQ(Fake_Search::Trust_Answers, c.Hook_Answers);
        EXPECT_EQ(Rows(), c.Rows);
        if (c.Rows == 1) {
            EXPECT_NE(S(Window->L_Status->text()).find("is not trusted"), std::string::npos)
                << S(Window->L_Status->text());
        }
    }
}

// A password the connection would carry in clear text goes only after the user said Yes.
TEST_F(Scan_Window, ClearTextPasswordIsSentOnlyAfterTheUserAgrees)
{
    for (Prompter::Answer answer : {Prompter::Answer::No, Prompter::Answer::Yes}) {
        SCOPED_TRACE(answer == Prompter::Answer::Yes ? "yes" : "no");
        Fake_Search::Reset();
        Fake_Search::Variables = Six_Variables();
        Fake_Search::Plain_Password = true;
        Ask.Clear();
        Ask.Answers = {answer};
        Open_And_Scan();
        ASSERT_EQ(Ask.Messages.size(), 1u);
        EXPECT_EQ(S(Ask.Messages[0].Kind), "yesno");
        EXPECT_NE(S(Ask.Messages[0].Text).find("clear text"), std::string::npos);
        if (answer == Prompter::Answer::Yes) {
            EXPECT_EQ(Fake_Search::Plain_Allowed, (std::vector<bool>{false, true}));
            EXPECT_EQ(Rows(), 6);
        } else {
            EXPECT_EQ(Fake_Search::Plain_Allowed, (std::vector<bool>{false}));
            EXPECT_EQ(Rows(), 1);   // the empty row under the reason
        }
    }
}

} // namespace
