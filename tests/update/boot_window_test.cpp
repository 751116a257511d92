// The update window, driven like a user: its layout and texts, the address boxes, the check of the
// device, the wait for the updater, and step 8 of the main window against the device simulator.
#include "app/application.h"
#include "image/image_builder.h"
#include "opcua/opcua_search_library.h"
#include "project/workspace.h"
#include "shell/form_widgets.h"
#include "shell/main_window.h"
#include "support/test_support.h"
#include "texts/text_table.h"
#include "update/boot_job.h"
#include "update/boot_window.h"
#include "update_test_util.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Read_File;

namespace {

// Each test gets a fresh Application rooted in a temporary folder. The scripted prompter collects
// every message box instead of showing it, and the Qt warnings seen during the test are checked at
// teardown.
class Update_Window : public ::testing::Test {
protected:
    // This is declared first so that it is already in place while the Application is built.
    test::Qt_Warning_Catcher Warnings;
    // The folder is declared before App, so it is created before the Application and outlives it.
    QTemporaryDir Dir;
    test::Scripted_Prompter Ask;
    std::unique_ptr<Application> App;

    // The prompter is handed to the Application, so the window's errors and warnings land in
    // Ask.Messages.
    void SetUp() override { App = std::make_unique<Application>(Dir.path(), Ask); }
    void TearDown() override
    {
        // The window is hidden before the Application is destroyed. The guard lets teardown still
        // run when App was never created.
        if (App)
            App->Boot->hide();
        App.reset();
        // This is checked after App is gone, so warnings raised while the Application is destroyed
        // count as well.
        EXPECT_TRUE(Warnings.Warnings().isEmpty()) << Warnings.Warnings().join('\n').toStdString();
    }
    TFBoot& Boot() { return *App->Boot; }
    Workspace& Ws() { return App->Ws; }

    // A project made from a fixture folder, active.
    void Make_Project(const char* fixture)
    {
        // Create_Project returns 0 on success and makes the project active; the fixture tree is
        // then copied into its folder.
        ASSERT_EQ(Ws().Create_Project(QStringLiteral("Line 1")), 0);
        test::Copy_Tree(test::Fixtures_Dir() + QLatin1Char('/') + QLatin1String(fixture), Ws().Project_Dir);
    }
    // This sets the four boxes directly, bypassing the key handling that moves focus on a dot.
    void Type_Address(const QString& a, const QString& b, const QString& c, const QString& d)
    {
        Boot().E_IP1->setText(a);
        Boot().E_IP2->setText(b);
        Boot().E_IP3->setText(c);
        Boot().E_IP4->setText(d);
    }
    // Shows the window without blocking, as exec() would after FormShow.
    void Show()
    {
        // FormShow fills the boxes and options from the workspace. show() is used rather than
        // exec(), so the test keeps control while the window is up.
        Boot().FormShow();
        Boot().show();
        QApplication::setActiveWindow(&Boot());
        // Key clicks go to the focus widget, which needs an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Boot()));
    }
    // This is the job's location in the default layout, the application's own folder.
    QString Job_File() const { return Dir.filePath("Ethernet_Update.xml"); }
};

// Each character goes to whichever widget has focus at that moment, so a focus move caused by one
// key decides where the next key lands.
void Type_Into_Focus(const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// This builds the result that an injected Launch returns in place of a real updater run.
Launch_Result Finished(int code, QStringList output = {})
{
    Launch_Result r;
    r.Outcome = Launch_Result::Kind::Finished;
    r.Exit_Code = code;
    r.Output = output;
    return r;
}

} // namespace

TEST_F(Update_Window, LayoutTextsAndTabOrder)
{
    // FormShow applies the texts, so they can be read before the window is shown.
    Boot().FormShow();
    EXPECT_EQ(Boot().windowTitle().toStdString(), "Update Device by Ethernet (UDP)");
    EXPECT_EQ(Boot().L_SW_Desc->text().toStdString(), "Update Device Using the Ethernet Port");
    EXPECT_EQ(Boot().L_SW_Code->text().toStdString(), "SWX9K41");
    EXPECT_EQ(Boot().L_IP_Address->text().toStdString(), "Insert the IP Address of Device");
    Boot().show();
    // The height is the sum of the four stacked panels: 69 + 49 + 72 + 40 = 230.
    EXPECT_EQ(Boot().size(), QSize(449, 69 + 49 + 72 + 40));
    EXPECT_EQ(Boot().minimumSize(), Boot().maximumSize()); // not resizable
    // The panels sit one under another, at y = 69, then 69 + 49 = 118, then 118 + 72 = 190.
    EXPECT_EQ(Boot().P_IP_Address->geometry(), QRect(0, 69, 449, 49));
    EXPECT_EQ(Boot().P_Options->geometry(), QRect(0, 118, 449, 72));
    EXPECT_EQ(Boot().P_Button->geometry(), QRect(0, 190, 449, 40));
    EXPECT_FALSE(Boot().P_Wait->isVisible());

    const QLineEdit* boxes[] = {Boot().E_IP1, Boot().E_IP2, Boot().E_IP3, Boot().E_IP4};
    const char* hints[] = {"Insert first byte of IP Address", "Insert second byte of IP Address",
                           "Insert third byte of IP Address", "Insert fourth byte of IP Address"};
    for (int k = 0; k < 4; ++k) {
        // The boxes are 56 px apart starting at x = 35, so they sit at 35, 91, 147 and 203.
        EXPECT_EQ(boxes[k]->geometry().topLeft(), QPoint(35 + 56 * k, 23));
        EXPECT_EQ(boxes[k]->width(), 41);
        EXPECT_EQ(boxes[k]->toolTip().toStdString(), hints[k]);
    }
    EXPECT_EQ(Boot().CB_Update_Options->geometry().topLeft(), QPoint(35, 23));
    EXPECT_EQ(Boot().CB_Update_Options->width(), 382);
    EXPECT_FALSE(Boot().CB_Update_Options->isEditable());
    // The three entries are in the order of option values 0, 1 and 2.
    ASSERT_EQ(Boot().CB_Update_Options->count(), 3);
    EXPECT_EQ(Boot().CB_Update_Options->itemText(0).toStdString(), "Firmware + Configuration");
    EXPECT_EQ(Boot().CB_Update_Options->itemText(1).toStdString(), "Firmware");
    EXPECT_EQ(Boot().CB_Update_Options->itemText(2).toStdString(), "Configuration");
    EXPECT_EQ(Boot().CB_Update_Options->toolTip().toStdString(), "Select the operation to do in update");
    EXPECT_EQ(Boot().CB_Update_Option_Read_Back->text().toStdString(), "Read Back");
    EXPECT_EQ(Boot().CB_Update_Option_Read_Back->geometry().topLeft(), QPoint(16, 50));
    EXPECT_EQ(Boot().Btn_Cancel->geometry(), QRect(16, 6, 110, 28));
    EXPECT_EQ(Boot().Btn_Cancel->text().toStdString(), "Cancel");
    EXPECT_EQ(Boot().Btn_Cancel->toolTip().toStdString(), "Exit without to do the Update");
    EXPECT_EQ(Boot().Btn_Update->geometry(), QRect(132, 6, 228, 28));
    EXPECT_EQ(Boot().Btn_Update->text().toStdString(), "Execute Update Firmware");
    EXPECT_EQ(Boot().Btn_Update->toolTip().toStdString(), "Start the update of Device");

    // Tab order: the four boxes, the options, the buttons; every control is named for assistive tools.
    QWidget* order[] = {Boot().E_IP1, Boot().E_IP2, Boot().E_IP3, Boot().E_IP4, Boot().CB_Update_Options,
                        Boot().CB_Update_Option_Read_Back, Boot().Btn_Cancel, Boot().Btn_Update};
    // Widgets that take no Tab focus, such as labels and panels, are skipped along the focus chain
    // to reach the next tab stop.
    for (size_t k = 0; k < std::size(order); ++k) {
        EXPECT_FALSE(order[k]->accessibleName().isEmpty()) << k;
        // The last control has no successor to check.
        if (k + 1 < std::size(order)) {
            QWidget* next = order[k]->nextInFocusChain();
            while (next && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            EXPECT_EQ(next, order[k + 1]) << k;
        }
    }

    // A language change reaches the window.
    App->Texts.Set_Text(1002, QStringLiteral("Aggiorna via Ethernet"));
    // The texts are replaced by id, and the main window's language change must carry them into the
    // update window.
    App->Texts.Set_Text(1016, QStringLiteral("Solo firmware"));
    // The selection is made before the change to show that refilling the item texts keeps the
    // current index.
    Boot().CB_Update_Options->setCurrentIndex(2);
    App->Main->Change_Language();
    EXPECT_EQ(Boot().windowTitle().toStdString(), "Aggiorna via Ethernet");
    EXPECT_EQ(Boot().CB_Update_Options->itemText(1).toStdString(), "Solo firmware");
    EXPECT_EQ(Boot().CB_Update_Options->currentIndex(), 2);

    // Cancel closes it with the cancel result.
    QTest::mouseClick(Boot().Btn_Cancel, Qt::LeftButton);
    // Cancel hides the window and sets the Rejected result.
    EXPECT_FALSE(Boot().isVisible());
    EXPECT_EQ(Boot().result(), QDialog::Rejected);
}

TEST_F(Update_Window, ShowFillsTheBoxesFromTheRememberedAddress)
{
    struct Case {
        const char* Remembered;
        std::array<const char*, 4> Boxes;
    };
    // A remembered address that does not split keeps what the boxes held.
    const Case cases[] = {
        {"192.168.2.205", {"192", "168", "2", "205"}},
        {"192.168.2", {"192", "168", "2", "205"}},
        {"192.168.2.300", {"192", "168", "2", "205"}},
        {" 10 .0.0. 7 ", {"10", "0", "0", "7"}},
        {"", {"10", "0", "0", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Remembered);
        Ws().Last_IP_Address = QString::fromUtf8(c.Remembered);
        Boot().FormShow();
        const QLineEdit* boxes[] = {Boot().E_IP1, Boot().E_IP2, Boot().E_IP3, Boot().E_IP4};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(boxes[k]->text().toStdString(), c.Boxes[size_t(k)]);
    }
    // The option list and the read-back box come from the workspace.
    Ws().Update_Option = 2;
    Ws().Read_Back = false;
    Boot().FormShow();
    EXPECT_EQ(Boot().CB_Update_Options->currentIndex(), 2);
    EXPECT_FALSE(Boot().CB_Update_Option_Read_Back->isChecked());
    Ws().Update_Option = 1;
    Ws().Read_Back = true;
    Boot().FormShow();
    EXPECT_EQ(Boot().CB_Update_Options->currentIndex(), 1);
    EXPECT_TRUE(Boot().CB_Update_Option_Read_Back->isChecked());
}

TEST_F(Update_Window, TypedDotMovesToTheNextBox)
{
    Ws().Last_IP_Address.clear(); // the boxes keep their first "0"
    Show();
    // Focus starts in the first box.
    EXPECT_EQ(QApplication::focusWidget(), Boot().E_IP1);
    // Each dot moves focus to the next box, so the digits between dots end up in separate boxes.
    Type_Into_Focus(QStringLiteral("10.0.0.1"));
    EXPECT_EQ(Boot().E_IP1->text().toStdString(), "10");
    EXPECT_EQ(Boot().E_IP2->text().toStdString(), "0");
    EXPECT_EQ(Boot().E_IP3->text().toStdString(), "0");
    EXPECT_EQ(Boot().E_IP4->text().toStdString(), "1");
    EXPECT_EQ(QApplication::focusWidget(), Boot().E_IP4);
    // In the last box a dot is dropped; other characters are taken as typed.
    Type_Into_Focus(QStringLiteral(".2x"));
    // The keys "1", ".", "2", "x" give "12x": the dot is dropped and nothing filters out the
    // letter.
    EXPECT_EQ(Boot().E_IP4->text().toStdString(), "12x");
    EXPECT_EQ(QApplication::focusWidget(), Boot().E_IP4);
    // IP_Text joins the four boxes with dots without validating them.
    EXPECT_EQ(Boot().IP_Text().toStdString(), "10.0.0.12x");
}

TEST_F(Update_Window, UnusableAddressAndRefusedIcmpAreReportedAndNothingIsWritten)
{
    Make_Project("project_a");
    Show();
    int launches = 0;
    // The counter would reveal any attempt to start the updater.
    Boot().Launch = [&launches](const QString&, const QStringList&, bool, int, const Progress_Function&) {
        ++launches;
        return Finished(0);
    };
    // A part of 300 is refused before any echo is sent.
    Type_Address("192", "168", "2", "300");
    QTest::mouseClick(Boot().Btn_Update, Qt::LeftButton);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind.toStdString(), "error");
    EXPECT_EQ(Ask.Messages[0].Text.toStdString(), "Error!!! Check the Ip Address");
    // ping_res stays 0 when no check ran; other tests see 1 after an answer and 2 for a silent
    // device.
    EXPECT_EQ(Boot().ping_res, 0);

    // ICMP not allowed for this user: said so, not "Device Not Found!".
    Ask.Clear();
    // The echo fails with Not_Permitted set, and the message then reports Error after a fixed
    // prefix instead of "Device Not Found!".
    Boot().Echo = [](const QString&, const QByteArray&, int, const Idle_Function&) {
        Echo_Reply r;
        r.Outcome = Echo_Outcome::Failed;
        r.Not_Permitted = true;
        r.Error = QStringLiteral("a raw socket needs CAP_NET_RAW");
        return r;
    };
    // A valid address is used so that this time the check actually runs.
    Type_Address("127", "0", "0", "1");
    QTest::mouseClick(Boot().Btn_Update, Qt::LeftButton);
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind.toStdString(), "error");
    EXPECT_EQ(Ask.Messages[0].Text.toStdString(),
              "Error!!! This computer does not let the configurator send ICMP echo requests: a raw socket needs "
              "CAP_NET_RAW");

    // Neither attempt launched, wrote a job or changed the remembered address, which keeps the
    // value a new workspace starts with.
    EXPECT_EQ(launches, 0);
    EXPECT_FALSE(QFile::exists(Job_File()));
    EXPECT_EQ(Ws().Last_IP_Address.toStdString(), "192.168.2.205");
    // After both errors the window stays open and usable.
    EXPECT_TRUE(Boot().isVisible());
    EXPECT_TRUE(Boot().Btn_Update->isEnabled());
}

TEST_F(Update_Window, NoInputWhileTheCheckAndTheUpdaterRun)
{
    Make_Project("project_a");
    Show();
    int echoes = 0;
    // The stub calls idle as a real wait would. From inside that wait it tries a second click,
    // Escape and closing, to show that the busy window ignores them all.
    Boot().Echo = [this, &echoes](const QString&, const QByteArray&, int, const Idle_Function& idle) {
        ++echoes;
        idle();
        // A second click, Escape and the close box all find the window busy.
        EXPECT_TRUE(Boot().Busy());
        EXPECT_FALSE(Boot().Btn_Update->isEnabled());
        EXPECT_FALSE(Boot().E_IP1->isEnabled());
        // A direct call to the click handler must do nothing while Busy.
        Boot().Btn_UpdateClick();
        QTest::keyClick(&Boot(), Qt::Key_Escape);
        Boot().close();
        EXPECT_TRUE(Boot().isVisible());
        Echo_Reply r;
        r.Outcome = Echo_Outcome::Answered;
        return r;
    };
    QStringList seen;
    int heightDuringWait = 0;
    // In the default layout the updater is started from the program folder, with no parameters,
    // visible and with a 150000 ms limit.
    Boot().Launch = [&](const QString& program, const QStringList& parameters, bool hidden, int limitMs,
                        const Progress_Function& progress) {
        EXPECT_EQ(program.toStdString(), Updater_Program_Path(Ws().Dir_Program).toStdString());
        EXPECT_TRUE(parameters.isEmpty());
        EXPECT_FALSE(hidden);
        EXPECT_EQ(limitMs, 150000);
        // The job is written before the updater starts.
        EXPECT_TRUE(QFile::exists(Job_File()));
        // Each progress report carries the elapsed milliseconds and the new output lines.
        progress({3200, {QStringLiteral("operation 1 of 2: bank1.bin"), QStringLiteral("  written")}});
        progress({4900, {QStringLiteral("  read back and compared: identical"), QStringLiteral("operation 2 of 2: bank2.bin")}});
        // 4900 ms shows as "4 s", so the seconds are truncated. Of the four lines received, only
        // the last three are shown.
        seen << Boot().L_Wait->text() << Boot().L_Wait_Output->text();
        heightDuringWait = Boot().height();
        EXPECT_TRUE(Boot().P_Wait->isVisible());
        // The wait panel takes the options panel's exact place, so the window's height does not
        // change.
        EXPECT_EQ(Boot().P_Wait->geometry(), QRect(0, 118, 449, 72));
        EXPECT_FALSE(Boot().P_Options->isVisible());
        EXPECT_FALSE(Boot().P_Button->isEnabled());
        QTest::keyClick(&Boot(), Qt::Key_Escape);
        Boot().Btn_UpdateClick();
        EXPECT_TRUE(Boot().isVisible());
        // The reported reason comes from the last output line.
        return Finished(1, {QStringLiteral("operation 2 of 2: bank2.bin"),
                            QStringLiteral("error: the device refused END: bank 1 checksum is wrong")});
    };
    Type_Address("127", "0", "0", "1");
    QTest::mouseClick(Boot().Btn_Update, Qt::LeftButton);

    // The check here sends two echo requests, and the stub answers both.
    EXPECT_EQ(echoes, 2);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].toStdString(), "Updating the device, please wait: 4 s");
    EXPECT_EQ(seen[1].toStdString(), "  written\n  read back and compared: identical\noperation 2 of 2: bank2.bin");
    EXPECT_EQ(heightDuringWait, 69 + 49 + 72 + 40);
    // The failing updater is reported with its reason; the window is ready again.
    ASSERT_EQ(Ask.Messages.size(), 1u) << Ask.Last().toStdString();
    EXPECT_EQ(Ask.Messages[0].Kind.toStdString(), "error");
    // The message is a fixed prefix plus the failure reason, and the updater's "error: " prefix
    // does not appear in the reason.
    EXPECT_EQ(Ask.Messages[0].Text.toStdString(),
              "Error!!! The update failed: the updater ended with exit code 1: the device refused END: bank 1 "
              "checksum is wrong");
    // Once the run ends, the options, the height and the button are restored.
    EXPECT_FALSE(Boot().Busy());
    EXPECT_FALSE(Boot().P_Wait->isVisible());
    EXPECT_TRUE(Boot().P_Options->isVisible());
    EXPECT_EQ(Boot().height(), 69 + 49 + 72 + 40);
    EXPECT_TRUE(Boot().Btn_Update->isEnabled());
    EXPECT_TRUE(Boot().isVisible());
}

TEST_F(Update_Window, MissingUpdaterIsReportedAndTheAddressOutlivesTheRun)
{
    Make_Project("project_a");
    Show();
    Type_Address("127", "0", "0", "1");
    // Option 2 with read-back off should be stored in the workspace on Update.
    Boot().CB_Update_Options->setCurrentIndex(2);
    // The click at (8,8) hits the indicator and unchecks the box, which starts out checked.
    QTest::mouseClick(Boot().CB_Update_Option_Read_Back, Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_FALSE(Boot().CB_Update_Option_Read_Back->isChecked());
    QTest::mouseClick(Boot().Btn_Update, Qt::LeftButton);

    // 1 means the device answered, here with two answers.
    EXPECT_EQ(Boot().ping_res, 1);
    EXPECT_EQ(Boot().Last_Ping.Answers, 2) << Boot().Last_Ping.Error.toStdString();
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind.toStdString(), "error");
    EXPECT_TRUE(Ask.Last().startsWith("Error!!! The updater cannot be started: the program ")) << Ask.Last().toStdString();
    EXPECT_TRUE(Ask.Last().contains("Ethernet_Update")) << Ask.Last().toStdString();
    // The job is written before the launch attempt, with the address joined from the boxes.
    EXPECT_TRUE(Read_File(Job_File()).contains("<IP_Address_Dev>127.0.0.1</IP_Address_Dev>"));
    EXPECT_EQ(Ws().Last_IP_Address.toStdString(), "127.0.0.1");
    EXPECT_EQ(Ws().Update_Option, 2);
    EXPECT_FALSE(Ws().Read_Back);

    // The address is in the settings written when the program ends, and the next start shows it.
    Boot().hide();
    App->Main->close();
    App.reset();
    App = std::make_unique<Application>(Dir.path(), Ask);
    Boot().FormShow();
    EXPECT_EQ(Boot().IP_Text().toStdString(), "127.0.0.1");
    // The update choices last for the run only.
    EXPECT_EQ(Boot().CB_Update_Options->currentIndex(), 0);
    EXPECT_TRUE(Boot().CB_Update_Option_Read_Back->isChecked());
}

TEST_F(Update_Window, FailingUpdaterIsReportedWithItsReason)
{
    Make_Project("project_a");
    // The real updater is copied into the program folder so that it actually runs.
    ASSERT_TRUE(test::Copy_Program(QStringLiteral("Ethernet_Update"), Dir.path()));
    Show();
    Type_Address("127", "0", "0", "1");
    Boot().CB_Update_Options->setCurrentIndex(Update_Firmware); // MASTER holds no firmware image
    QTest::mouseClick(Boot().Btn_Update, Qt::LeftButton);
    ASSERT_EQ(Ask.Messages.size(), 1u) << Ask.Last().toStdString();
    EXPECT_EQ(Ask.Messages[0].Kind.toStdString(), "error");
    EXPECT_TRUE(Ask.Last().startsWith("Error!!! The update failed: the updater ended with exit code 1: operation 1: "
                                      "the file "))
        << Ask.Last().toStdString();
    EXPECT_TRUE(Ask.Last().contains("SimX9K41.sim")) << Ask.Last().toStdString();
    // Finished, not Not_Started, shows that the updater started and the failure is its own exit.
    EXPECT_EQ(Boot().Last_Launch.Outcome, Launch_Result::Kind::Finished);
}

TEST_F(Update_Window, SilentDeviceIsNotFoundAfterFiveSeconds)
{
    // The test is skipped, with the reason, when the namespace cannot be made.
    test::Test_Network_Namespace ns;
    if (!ns.Made())
        GTEST_SKIP() << ns.Reason.toStdString();
    Make_Project("project_a");
    Show();
    const QStringList address = QString::fromLatin1(test::Test_Network_Namespace::Silent_Address).split('.');
    Type_Address(address[0], address[1], address[2], address[3]);
    // The echo requests leave from this thread's network namespace: the one made for the test.
    ASSERT_TRUE(ns.Enter());
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(Boot().Btn_Update, Qt::LeftButton);
    // The click blocks until the check gives up, so this measures the whole wait.
    const qint64 elapsed = t.elapsed();
    ns.Leave();

    ASSERT_EQ(Ask.Messages.size(), 1u) << Ask.Last().toStdString();
    EXPECT_EQ(Ask.Messages[0].Kind.toStdString(), "warning");
    EXPECT_EQ(Ask.Messages[0].Text.toStdString(), "Device Not Found!");
    EXPECT_EQ(Boot().ping_res, 2);
    EXPECT_GT(elapsed, 5000);
    // One echo every 400 ms at most: about thirteen in the five seconds, never a flood.
    EXPECT_GE(Boot().Last_Ping.Echoes, 2);
    EXPECT_LE(Boot().Last_Ping.Echoes, 14);
    // A device that was not found leaves no job behind and the remembered address unchanged.
    EXPECT_FALSE(QFile::exists(Job_File()));
    EXPECT_EQ(Ws().Last_IP_Address.toStdString(), "192.168.2.205");
}

TEST_F(Update_Window, StepEightUpdatesTheSimulatedDevice)
{
    Make_Project("opcua_rich");
    ASSERT_TRUE(test::Copy_Program(QStringLiteral("Ethernet_Update"), Dir.path()));
    QByteArray firmware;
    // The 5000 bytes follow a fixed pattern, (k*7+3) & 0xFF, which gives 3, 10, 17 and so on, so
    // misplaced bytes are caught.
    for (int k = 0; k < 5000; ++k)
        firmware.append(char((k * 7 + 3) & 0xFF));
    // The image is placed in MASTER under the name the updater sends as firmware.
    test::Write_File(Ws().Dir_Master + QStringLiteral("/SimX9K41.sim"), firmware);
    const QString flash = Dir.filePath("flash.bin");
    // The simulator keeps its flash in flash.bin, exits after the application stage and prints its
    // decoded state.
    test::Sim_Process sim({QStringLiteral("--flash-file"), flash, QStringLiteral("--exit-after-app"),
                           QStringLiteral("--print")});
    ASSERT_TRUE(sim.Started()) << sim.Error.toStdString();
    // The job's ports are pointed at the simulator's instead of the defaults.
    Boot().Job_Boot_Port = sim.Port;
    Boot().Job_Boot_Port_Sec = sim.Port_Sec;
    App->Main->show();

    bool shown = false;
    // Clicking step 8 opens the update window modally, and the handler drives it. Any other dialog
    // leaves shown false.
    test::Handle_Modal([&] { QTest::mouseClick(App->Main->Btn_CreateBin, Qt::LeftButton); }, [&](QWidget* dialog) {
        shown = dialog == &Boot();
        if (!shown)
            return;
        Type_Address("127", "0", "0", "1");
        Boot().CB_Update_Options->setCurrentIndex(Update_Firmware_And_Configuration);
        Boot().CB_Update_Option_Read_Back->setChecked(true);
        QTest::mouseClick(Boot().Btn_Update, Qt::LeftButton);
        // Cancel closes the modal window so that the step 8 click can return.
        QTest::mouseClick(Boot().Btn_Cancel, Qt::LeftButton);
    });

    ASSERT_TRUE(shown);
    // No message at all means every stage succeeded.
    EXPECT_TRUE(Ask.Messages.empty()) << Ask.Last().toStdString();
    EXPECT_TRUE(Boot().Last_Launch.Succeeded()) << Boot().Last_Launch.Output.join('\n').toStdString();
    EXPECT_TRUE(sim.Wait_For_End(30000)) << sim.Output().toStdString();
    // Step 8 builds the bank files in the project's bin folder.
    const QByteArray bank1 = Read_File(Ws().Project_Dir + "/bin/bank1.bin");
    const QByteArray bank2 = Read_File(Ws().Project_Dir + "/bin/bank2.bin");
    ASSERT_EQ(bank1.size(), 2048);
    ASSERT_GT(bank2.size(), 57344);
    // Each area of flash must equal the bytes sent to its address.
    EXPECT_EQ(test::Flash_Bytes(flash, update::Bank1_Address, bank1.size()), bank1);
    EXPECT_EQ(test::Flash_Bytes(flash, update::Bank2_Address, bank2.size()), bank2);
    EXPECT_EQ(test::Flash_Bytes(flash, update::Firmware_Address, firmware.size()), firmware);
    // The simulator's decoded view of what it holds, from the same decoder as `dump`.
    EXPECT_TRUE(sim.Output().contains("\"checksum_ok\": true")) << sim.Output().toStdString();
    // This confirms the updater's read-back compare ran and matched.
    EXPECT_TRUE(Boot().Last_Launch.Output.join('\n').contains("read back and compared: identical"));
}

// With the workspace outside the program's folder, the job and MASTER are the workspace's; the
// updater still comes from the program's folder and is told where its job is.
TEST_F(Update_Window, JobIsWrittenIntoTheWorkspaceAndNamedToTheUpdater)
{
    // The workspace lives in this separate folder, while the program folder stays Dir.
    QTemporaryDir home;
    // The first Application's window is hidden before that Application is replaced.
    App->Boot->hide();
    App = std::make_unique<Application>(Dir.path(), Workspace_Folder{home.path(), Workspace_Source::Per_User}, Ask,
                                        Real_Search_Library());
    Make_Project("project_a");
    EXPECT_TRUE(Ws().Project_Dir.startsWith(home.path()));
    Show();
    // The stub answers, so the check passes without the network.
    Boot().Echo = [](const QString&, const QByteArray&, int, const Idle_Function&) {
        Echo_Reply r;
        r.Outcome = Echo_Outcome::Answered;
        return r;
    };
    QString program;
    QStringList parameters;
    Boot().Launch = [&](const QString& p, const QStringList& args, bool, int, const Progress_Function&) {
        program = p;
        parameters = args;
        return Finished(0);
    };
    Type_Address("127", "0", "0", "1");
    QTest::mouseClick(Boot().Btn_Update, Qt::LeftButton);
    // The updater still comes from the program folder, and its only parameter is the job's path in
    // the workspace.
    EXPECT_EQ(program, Updater_Program_Path(Dir.path()));
    const QString job = home.filePath("Ethernet_Update.xml");
    EXPECT_EQ(parameters, QStringList{job});
    // The job's MASTER folder is the workspace's, written with native separators.
    EXPECT_TRUE(Read_File(job).contains(QDir::toNativeSeparators(home.filePath("MASTER")).toUtf8()))
        << Read_File(job).toStdString();
    // Nothing is written into the program folder.
    EXPECT_FALSE(QFile::exists(Job_File()));
}
