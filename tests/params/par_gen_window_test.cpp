/*
 * Drives the TFParGen communication settings window through simulated clicks, keys and wheel
 * events. A fixture with a project context supplies Ctx, the workspace files (Ws), the text table
 * (Texts) and a scripted prompter (Ask). Each test builds one window, and Open fills it through
 * FormShow before showing it; reopening the same window reloads its fields from the file. The
 * tests cover the shown defaults, the DHCP-driven enabling of controls, moving between address
 * boxes with a dot, validation and saving on OK, confirmation before changes are discarded,
 * scrolling, tab order, collapsible panels and accessible names.
 */
#include "params/par_gen_window.h"
#include "texts/text_table.h"
#include "project/workspace.h"
#include "shell/form_widgets.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace swx;
using swx::test::Read_File;
using swx::test::Scripted_Prompter;
using swx::test::Write_File;

namespace {

// Converts to std::string so that failed comparisons print readable text.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The fixture also inherits Ctx, Ws, Texts and Ask from the project context. The window is created
// once per test, so a test that calls Open several times works on the same window.
class Par_Gen_Window : public ::testing::Test, protected swx::test::Project_Context {
protected:
    Par_Gen_Window()
    {
        Window = std::make_unique<TFParGen>(Ctx);
    }

    // FormShow loads the file into the controls before the window is shown. Waiting for activation
    // is needed because the key and focus checks depend on QApplication::focusWidget. The ASSERT
    // only returns from Open, not from the test.
    void Open()
    {
        Window->FormShow();
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    template <typename T>
    T* Find(const char* name)
    {
        // Looks the widget up by object name. A missing widget records a failure that names it,
        // and the function then returns nullptr.
        T* w = Window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    QCheckBox* Check(const char* name) { return Find<QCheckBox>(name); }

    // Clicks at mid-height, 5 pixels in from the left edge, rather than at the centre of the
    // widget.
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }
    // Select-all before typing makes the keystrokes replace the old text, so typing "300" into a
    // box holding "168" leaves "300", not "168300".
    void Type(const char* name, const QString& text)
    {
        QLineEdit* e = Edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    QString Address(const char* prefix)
    {
        QStringList parts;
        for (int i = 1; i <= 4; ++i)
            parts << Edit((QByteArray(prefix) + QByteArray::number(i)).constData())->text();
        return parts.join('.');
    }

    std::unique_ptr<TFParGen> Window;
};

} // namespace

TEST_F(Par_Gen_Window, NewProjectShowsTheDefaults)
{
    Open();
    EXPECT_EQ(S(Address("E_OPC_UA_Client_IP")), "192.168.0.5");
    EXPECT_EQ(S(Address("E_OPC_UA_Client_SM")), "255.255.255.0");
    EXPECT_EQ(S(Address("E_OPC_UA_Client_GAT")), "192.168.0.1");
    EXPECT_FALSE(Check("CB_OPC_UA_Client_En_GAT")->isChecked());
    EXPECT_FALSE(Check("CB_EthConn_Enable_DNS")->isChecked());
    EXPECT_EQ(S(Address("E_EthConn_Pri_DNS_IP")), "8.8.8.8");
    EXPECT_EQ(S(Address("E_EthConn_Sec_DNS_IP")), "8.8.4.4");
    EXPECT_EQ(S(Edit("E_CANopen_IDDevice")->text()), "1");
    // The default index 5 is shown as "250K" in a list of ten rates.
    EXPECT_EQ(S(Find<QComboBox>("CB_CANopen_Baudrate")->currentText()), "250K");
    EXPECT_EQ(Find<QComboBox>("CB_CANopen_Baudrate")->count(), 10);
    EXPECT_FALSE(Check("CB_CANopen_SetOpe")->isChecked());
    EXPECT_FALSE(Check("CB_CANopen_NetOpe")->isChecked());
    EXPECT_EQ(S(Edit("E_CANopen_NetOpe_Delay")->text()), "0");
    EXPECT_EQ(S(Edit("E_CANopen_SDO_Timeout")->text()), "10000");
    EXPECT_EQ(S(Edit("E_NTP_Poll_Time")->text()), "1000");
    // The WiFi DHCP box is disabled even on a new project; another test shows it stays disabled
    // when the file sets it.
    EXPECT_FALSE(Check("CB_EthConn_En_DHCP_WiFi")->isEnabled());
    EXPECT_FALSE(Check("CB_EthConn_En_DHCP_WiFi")->isChecked());
    // The device name box accepts at most 31 characters; the record itself has no length check.
    EXPECT_EQ(Edit("E_EthConn_Device_Name")->maxLength(), 31);
    EXPECT_TRUE(Ask.Messages.empty());
    // Opening only reads; Ws.File_ParGen must still not exist afterwards.
    EXPECT_FALSE(QFileInfo::exists(Ws.File_ParGen)) << "showing writes nothing";

    // Texts from the table.
    EXPECT_EQ(S(Window->windowTitle()), "Set Communication");
    EXPECT_EQ(S(Find<QLabel>("L_SW_Desc")->text()), "Set Communication Setting");
    EXPECT_EQ(S(Window->CP_Ethernet_Connection->Caption->text()), "1. Ethernet Connection");
    EXPECT_EQ(S(Window->CP_NTP->Caption->text()), "4. NTP (Network Time Protocol)");
    EXPECT_EQ(S(Check("CB_EthConn_En_DHCP_Cable")->toolTip()),
              "Obtain an IP Address Automatically from server DHCP for the connection via Cable");
    EXPECT_EQ(S(Edit("E_OPC_UA_Client_GAT3")->toolTip()), "Insert Third byte of Default Gateway");
    // Set_Lang reads the captions again from the table, so the changed entry 3310 appears without
    // reopening the window.
    Texts.Set_Text(3310, "DNS aktivieren");
    Window->Set_Lang();
    EXPECT_EQ(S(Check("CB_EthConn_Enable_DNS")->text()), "DNS aktivieren");
}

TEST_F(Par_Gen_Window, DhcpOnTheCableDisablesTheThirteenClientControls)
{
    Open();
    // Thirteen controls: the gateway check box plus four boxes each for address, mask and gateway.
    std::vector<QWidget*> client = {Check("CB_OPC_UA_Client_En_GAT")};
    for (const char* prefix : {"E_OPC_UA_Client_IP", "E_OPC_UA_Client_SM", "E_OPC_UA_Client_GAT"})
        for (int i = 1; i <= 4; ++i)
            client.push_back(Edit((QByteArray(prefix) + QByteArray::number(i)).constData()));
    ASSERT_EQ(client.size(), 13u);

    Click(Check("CB_EthConn_En_DHCP_Cable"));
    ASSERT_TRUE(Check("CB_EthConn_En_DHCP_Cable")->isChecked());
    for (QWidget* w : client)
        EXPECT_FALSE(w->isEnabled()) << S(w->objectName());
    // Nothing else follows the DHCP box.
    EXPECT_TRUE(Edit("E_EthConn_Pri_DNS_IP1")->isEnabled());
    EXPECT_TRUE(Edit("E_CANopen_NetOpe_Delay")->isEnabled());
    // Disabling does not clear the boxes, so their values are still saved, as the DHCP saving test
    // checks.
    EXPECT_EQ(S(Address("E_OPC_UA_Client_IP")), "192.168.0.5") << "disabled boxes keep their text";

    Click(Check("CB_EthConn_En_DHCP_Cable"));
    // The gateway box is unchecked, yet all four gateway boxes come back enabled: their state
    // follows only the DHCP box here.
    ASSERT_FALSE(Check("CB_OPC_UA_Client_En_GAT")->isChecked());
    for (QWidget* w : client)
        EXPECT_TRUE(w->isEnabled()) << S(w->objectName()) << " (the gateway boxes ignore the Gateway box)";
}

TEST_F(Par_Gen_Window, DotMovesAlongTheAddressChains)
{
    Open();
    struct Step {
        const char* From;
        const char* To;
    };
    // A dot in From moves the focus to To. The last byte of a group leads to the next group (IP4
    // to SM1, SM4 to GAT1, primary DNS 4 to secondary DNS 1), while the end of a chain (GAT4,
    // secondary DNS 4) keeps the focus.
    const Step steps[] = {
        {"E_OPC_UA_Client_IP1", "E_OPC_UA_Client_IP2"},   {"E_OPC_UA_Client_IP4", "E_OPC_UA_Client_SM1"},
        {"E_OPC_UA_Client_SM4", "E_OPC_UA_Client_GAT1"},  {"E_OPC_UA_Client_GAT3", "E_OPC_UA_Client_GAT4"},
        {"E_OPC_UA_Client_GAT4", "E_OPC_UA_Client_GAT4"}, {"E_EthConn_Pri_DNS_IP1", "E_EthConn_Pri_DNS_IP2"},
        {"E_EthConn_Pri_DNS_IP4", "E_EthConn_Sec_DNS_IP1"}, {"E_EthConn_Sec_DNS_IP4", "E_EthConn_Sec_DNS_IP4"},
    };
    for (const Step& s : steps) {
        QLineEdit* from = Edit(s.From);
        QLineEdit* to = Edit(s.To);
        const QString fromText = from->text();
        const QString toText = to->text();
        from->setFocus();
        // Putting the caret at the end without a selection means an unhandled dot would be
        // appended and change the text, which the check below would catch.
        from->end(false);
        QTest::keyClick(from, '.');
        EXPECT_EQ(QApplication::focusWidget(), to) << s.From;
        EXPECT_EQ(from->text(), fromText) << s.From << ": the dot is not typed";
        EXPECT_EQ(to->text(), toText) << s.From;
    }

    // Whatever the Gateway box says, SM4 leads to GAT1.
    Check("CB_OPC_UA_Client_En_GAT")->setChecked(true);
    Edit("E_OPC_UA_Client_SM4")->setFocus();
    QTest::keyClick(Edit("E_OPC_UA_Client_SM4"), '.');
    EXPECT_EQ(QApplication::focusWidget(), Edit("E_OPC_UA_Client_GAT1"));

    // A box that cannot take the focus stops the move; the dot is still dropped.
    Edit("E_EthConn_Pri_DNS_IP4")->setFocus();
    // Disabling the target makes it unable to take the focus.
    Edit("E_EthConn_Sec_DNS_IP1")->setEnabled(false);
    QTest::keyClick(Edit("E_EthConn_Pri_DNS_IP4"), '.');
    EXPECT_EQ(QApplication::focusWidget(), Edit("E_EthConn_Pri_DNS_IP4"));
    EXPECT_EQ(S(Edit("E_EthConn_Pri_DNS_IP4")->text()), "8");

    // Other boxes take the dot like any character; address boxes take anything else.
    QLineEdit* id = Edit("E_CANopen_IDDevice");
    id->setFocus();
    id->end(false);
    QTest::keyClick(id, '.');
    // The node ID box is not an address box, so the dot is typed. Validation later rejects "1.".
    EXPECT_EQ(S(id->text()), "1.");
    // Address boxes filter nothing but the dot; letters and commas are kept and left for
    // validation on OK.
    Type("E_OPC_UA_Client_IP1", "a,b");
    EXPECT_EQ(S(Edit("E_OPC_UA_Client_IP1")->text()), "a,b");
}

TEST_F(Par_Gen_Window, FailedValidationKeepsTheWindowOpenWithTheUsersValues)
{
    Open();
    Type("E_OPC_UA_Client_IP2", "300");
    Type("E_CANopen_IDDevice", "128");
    // There are two faults, and only the first in check order, the IP byte, is reported.
    Click(Find<QPushButton>("Btn_OK"));

    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(S(Ask.Messages[0].Kind), "error");
    EXPECT_EQ(S(Ask.Messages[0].Text), "Error OPC UA Client!! IP Address 2 must be between 0 and 255");
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(S(Edit("E_OPC_UA_Client_IP2")->text()), "300");
    EXPECT_EQ(S(Edit("E_CANopen_IDDevice")->text()), "128");
    // A failed OK writes nothing.
    EXPECT_FALSE(QFileInfo::exists(Ws.File_ParGen));

    // Mending the fields lets OK save what is typed and close.
    Type("E_OPC_UA_Client_IP2", "0x10");
    Type("E_CANopen_IDDevice", " 5");
    Find<QComboBox>("CB_CANopen_Baudrate")->setCurrentIndex(9);
    Click(Find<QPushButton>("Btn_OK"));
    // Still one message, so the second OK raised no new one.
    EXPECT_EQ(Ask.Messages.size(), 1u);
    EXPECT_FALSE(Window->isVisible());
    EXPECT_EQ(Window->result(), QDialog::Accepted);
    Communication_Parameters saved;
    ASSERT_TRUE(Load_Communication_Parameters(Ws.File_ParGen, saved).ok());
    EXPECT_EQ(S(saved.OPC_UA_Client_IP[1]), "0x10");
    EXPECT_EQ(S(saved.CANopen_IDDev), " 5");
    EXPECT_EQ(saved.CANopen_BAUDRATE, 9);
}

TEST_F(Par_Gen_Window, CancelLeavesTheFileUntouched)
{
    const QByteArray file = "<Par_Gen><CANopen_IDDev>7</CANopen_IDDev><NTP_Server_URL>t.example</NTP_Server_URL></Par_Gen>";
    Write_File(Ws.File_ParGen, file);
    Open();
    EXPECT_EQ(S(Edit("E_CANopen_IDDevice")->text()), "7");
    Type("E_CANopen_IDDevice", "9");
    Type("E_NTP_Server_URL", "other");
    // The scripted answer Yes is consumed by the discard question, which is asked because the
    // fields were edited.
    Ask.Answers = {Scripted_Prompter::Answer::Yes}; // discard the changes
    Click(Find<QPushButton>("Btn_Cancel"));
    EXPECT_EQ(Ask.Texts(), QStringList{"The changes made in this window are not saved. Do you want to discard them?"});
    EXPECT_FALSE(Window->isVisible());
    EXPECT_EQ(Window->result(), QDialog::Rejected);
    // Cancel leaves the file byte for byte unchanged.
    EXPECT_EQ(Read_File(Ws.File_ParGen), file);

    Open();
    EXPECT_EQ(S(Edit("E_CANopen_IDDevice")->text()), "7");
    EXPECT_EQ(S(Edit("E_NTP_Server_URL")->text()), "t.example");
}

TEST_F(Par_Gen_Window, WifiDhcpFromTheFileIsShownDisabledAndKept)
{
    // The file holds only the WiFi flag, so every other field loads with its default.
    Write_File(Ws.File_ParGen, "<Par_Gen><Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi></Par_Gen>");
    Open();
    EXPECT_TRUE(Check("CB_EthConn_En_DHCP_WiFi")->isChecked());
    EXPECT_FALSE(Check("CB_EthConn_En_DHCP_WiFi")->isEnabled());
    // Clicking a disabled box has no effect, so the loaded state cannot be changed in the window.
    Click(Check("CB_EthConn_En_DHCP_WiFi"));
    EXPECT_TRUE(Check("CB_EthConn_En_DHCP_WiFi")->isChecked());
    Click(Find<QPushButton>("Btn_OK"));
    // The flag is written back as loaded, even though the user cannot set it.
    EXPECT_TRUE(Read_File(Ws.File_ParGen).contains("<Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi>"));
}

TEST_F(Par_Gen_Window, MalformedFileIsReportedAndReplacedOnlyOnOk)
{
    const QByteArray broken = "<Par_Gen><CANopen_IDDev>7</CANopen_IDDev>";
    Write_File(Ws.File_ParGen, broken);
    Open();
    // Opening reports the broken file once, by name, and shows the defaults (node ID "1"), leaving
    // the file as it was.
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(S(Ask.Messages[0].Kind), "error");
    EXPECT_TRUE(Ask.Messages[0].Text.contains("ParGen.xml")) << S(Ask.Messages[0].Text);
    EXPECT_EQ(S(Edit("E_CANopen_IDDevice")->text()), "1");
    EXPECT_EQ(Read_File(Ws.File_ParGen), broken);

    // Without edits, Cancel closes and does not touch the broken file.
    Click(Find<QPushButton>("Btn_Cancel"));
    EXPECT_EQ(Read_File(Ws.File_ParGen), broken);

    Open();
    // OK with the untouched defaults replaces the broken file with a valid one that loads back to
    // the default record.
    Click(Find<QPushButton>("Btn_OK"));
    Communication_Parameters saved;
    EXPECT_TRUE(Load_Communication_Parameters(Ws.File_ParGen, saved).ok());
    EXPECT_EQ(saved, Communication_Parameters{});
}

TEST_F(Par_Gen_Window, WheelScrollsTheColumnAndWidthStaysFixed)
{
    Open();
    // The requested width of 700 is not taken, because the width is held at 460, while the height
    // of 320 is. The short height makes the column scrollable.
    Window->resize(700, 320);
    QTest::qWait(10);
    EXPECT_EQ(Window->width(), 460);
    EXPECT_EQ(Window->height(), 320);

    QScrollBar* bar = Window->CPG->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);
    // Sends a wheel event at (10, 10) in the target, with a vertical angle delta. 120 is one
    // standard notch, and a negative delta scrolls down.
    auto wheel = [](QWidget* target, int delta) {
        const QPointF pos(10, 10);
        QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    wheel(Window->CPG->viewport(), -120); // towards the user: down
    const int down = bar->value();
    EXPECT_GT(down, 0);

    // Over the bit-rate list the wheel scrolls too and leaves the choice alone.
    QComboBox* rate = Find<QComboBox>("CB_CANopen_Baudrate");
    // Over the combo box, an upward notch scrolls the column back up instead of changing the
    // selected rate.
    wheel(rate, 120);
    EXPECT_EQ(S(rate->currentText()), "250K");
    EXPECT_LT(bar->value(), down);
}

TEST_F(Par_Gen_Window, TabWalksThePanelsInOrderAndPanelsCollapse)
{
    Open();
    // The expected order skips the disabled WiFi DHCP box and puts the gateway check box between
    // the mask and gateway boxes.
    QStringList expected = {"E_EthConn_Device_Name", "CB_EthConn_En_DHCP_Cable", "CB_EthConn_Enable_DNS"};
    for (const char* prefix : {"E_EthConn_Pri_DNS_IP", "E_EthConn_Sec_DNS_IP", "E_OPC_UA_Client_IP", "E_OPC_UA_Client_SM"})
        for (int i = 1; i <= 4; ++i)
            expected << prefix + QString::number(i);
    expected << "CB_OPC_UA_Client_En_GAT";
    for (int i = 1; i <= 4; ++i)
        expected << "E_OPC_UA_Client_GAT" + QString::number(i);
    expected << "E_CANopen_IDDevice" << "CB_CANopen_Baudrate" << "CB_CANopen_SetOpe" << "CB_CANopen_NetOpe"
             << "E_CANopen_NetOpe_Delay" << "E_CANopen_SDO_Timeout" << "E_NTP_Server_URL" << "E_NTP_Poll_Time"
             << "Btn_OK" << "Btn_Cancel";

    Edit("E_EthConn_Device_Name")->setFocus();
    QStringList walked;
    // The focus widget is recorded before each Tab, starting at the device name, so the walk
    // records exactly as many widgets as expected.
    for (int i = 0; i < expected.size(); ++i) {
        walked << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(S(walked.join(' ')), S(expected.join(' ')));

    // The chevron collapses a panel and expands it again.
    Category_Panel* panel = Window->CP_CANopen;
    // The NTP panel sits below CANopen; its position before collapsing is the reference point.
    const int bottom = Window->CP_NTP->y();
    panel->Chevron->click();
    EXPECT_TRUE(panel->Collapsed());
    EXPECT_FALSE(Edit("E_CANopen_IDDevice")->isVisible());
    // The short wait lets the layout settle before the panel positions are compared.
    QTest::qWait(10);
    EXPECT_LT(Window->CP_NTP->y(), bottom) << "the panels below move up";
    panel->Chevron->click();
    EXPECT_TRUE(Edit("E_CANopen_IDDevice")->isVisible());
}

// A fault leads to its box: the panel unfolds, the box scrolls into view and takes the focus
// with its text selected.
TEST_F(Par_Gen_Window, AFaultLeadsToTheBoxThatHoldsIt)
{
    Open();
    // The fault lies in a panel that is then collapsed, and the window is made short, so leading
    // the user to the box needs both an unfold and a scroll.
    Type("E_CANopen_IDDevice", "128");
    Window->CP_CANopen->Chevron->click();
    Window->resize(460, 300);
    QTest::qWait(10);
    Click(Find<QPushButton>("Btn_OK"));
    EXPECT_EQ(Ask.Texts(), QStringList{"Error CANopen!! ID Device must be between 1 and 127"});
    QLineEdit* box = Edit("E_CANopen_IDDevice");
    EXPECT_FALSE(Window->CP_CANopen->Collapsed());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(S(box->selectedText()), "128");
    // The box's rectangle is mapped into viewport coordinates and must lie wholly inside the
    // visible area.
    const QRect shown = QRect(box->mapTo(Window->CPG->viewport(), QPoint()), box->size());
    EXPECT_TRUE(Window->CPG->viewport()->rect().contains(shown));

    // A box that cannot take the focus is named in the message.
    box->setEnabled(false);
    Ask.Clear();
    Click(Find<QPushButton>("Btn_OK"));
    EXPECT_EQ(Ask.Texts(), QStringList{"Error CANopen!! ID Device must be between 1 and 127 The value is in a box that "
                                       "is disabled now: ID Device"});
    // Answering Yes lets reject close the window despite the edit, so the test ends with the
    // window closed.
    Ask.Answers = {Scripted_Prompter::Answer::Yes};
    Window->reject();
}

// With DHCP on the cable the device takes its address from the DHCP server: a stale address in
// the disabled boxes is saved as typed and no longer blocks OK.
TEST_F(Par_Gen_Window, DhcpKeepsAStaleAddressFromBlockingTheSave)
{
    Open();
    Type("E_OPC_UA_Client_IP1", "300");
    Click(Check("CB_EthConn_En_DHCP_Cable"));
    ASSERT_FALSE(Edit("E_OPC_UA_Client_IP1")->isEnabled());
    // No message appears although IP1 holds 300: with DHCP on, the client boxes are not checked.
    Click(Find<QPushButton>("Btn_OK"));
    EXPECT_TRUE(Ask.Messages.empty()) << S(Ask.Last());
    EXPECT_EQ(Window->result(), QDialog::Accepted);
    const QByteArray saved = Read_File(Ws.File_ParGen);
    EXPECT_TRUE(saved.contains("<OPC_UA_Client_IP1>300</OPC_UA_Client_IP1>"));
    EXPECT_TRUE(saved.contains("<Eth_Conn_DHCP_Cable>1</Eth_Conn_DHCP_Cable>"));

    // Without DHCP the address is the device's own again, and checked.
    Open();
    Click(Check("CB_EthConn_En_DHCP_Cable"));
    Click(Find<QPushButton>("Btn_OK"));
    EXPECT_EQ(Ask.Texts(), QStringList{"Error OPC UA Client!! IP Address 1 must be between 0 and 255"});
    EXPECT_TRUE(Edit("E_OPC_UA_Client_IP1")->hasFocus());
    Ask.Answers = {Scripted_Prompter::Answer::Yes};
    Window->reject();
}

// Cancel, Escape and the close box ask before changes are dropped; No keeps the window open with
// the edits, and an unchanged window closes at once.
TEST_F(Par_Gen_Window, ClosingWithChangesAsksFirst)
{
    const QString question = "The changes made in this window are not saved. Do you want to discard them?";
    // Each way of closing runs the same sequence, and SCOPED_TRACE names the way in any failure.
    const struct {
        const char* Name;
        std::function<void()> Close;
    } ways[] = {
        {"Cancel", [&] { Click(Find<QPushButton>("Btn_Cancel")); }},
        {"Escape", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"close box", [&] { Window->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        Ask.Clear();
        Open();
        // An unchanged window closes at once, with no question.
        way.Close();
        EXPECT_FALSE(Window->isVisible());
        EXPECT_TRUE(Ask.Messages.empty());

        Open();
        // A single check-box toggle counts as a change.
        Click(Check("CB_CANopen_SetOpe"));
        Ask.Answers = {Scripted_Prompter::Answer::No};
        way.Close();
        // No keeps the window open and keeps the edit.
        EXPECT_TRUE(Window->isVisible());
        EXPECT_EQ(Ask.Texts(), QStringList{question});
        EXPECT_TRUE(Check("CB_CANopen_SetOpe")->isChecked());

        Ask.Answers = {Scripted_Prompter::Answer::Yes};
        way.Close();
        EXPECT_FALSE(Window->isVisible());
        EXPECT_EQ(Window->result(), QDialog::Rejected);
        // Discarding writes nothing, so the project still has no file.
        EXPECT_FALSE(QFileInfo::exists(Ws.File_ParGen));
    }
}

TEST_F(Par_Gen_Window, EveryControlHasAnAccessibleNameAndTheTitlePanelTheWindowColour)
{
    Open();
    // The helper returns the names of controls that lack an accessible name; the list must be
    // empty.
    EXPECT_EQ(test::Controls_Without_Accessible_Name(Window.get()), QStringList());
    EXPECT_EQ(S(Edit("E_CANopen_IDDevice")->accessibleName()), "ID Device");
    EXPECT_EQ(S(Edit("E_CANopen_IDDevice")->accessibleDescription()), "Insert the ID Device of CANopen, between 1 and 127");
    EXPECT_EQ(S(Edit("E_OPC_UA_Client_SM2")->accessibleName()), "Insert Second byte of SubNet Mask");
    EXPECT_EQ(S(Check("CB_CANopen_SetOpe")->accessibleName()), "Set Operational State at Start-Up");
    EXPECT_EQ(S(Window->CP_NTP->Chevron->accessibleName()), "4. NTP (Network Time Protocol)");
    // The title panel's background is checked through the Window role of its palette.
    EXPECT_EQ(Window->Title->palette().color(QPalette::Window), QColor(248, 247, 237));
}
