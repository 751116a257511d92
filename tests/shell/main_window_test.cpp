/*
 * Drives the main window of a full Application built on a temporary workspace folder, clicking its
 * buttons and handling each modal dialog through test::Handle_Modal. A Scripted_Prompter records
 * every message and question and hands out queued answers, so tests check both the texts shown and
 * what each answer leads to. Settings in Orvale.xml and folders under PROJECTS are written before
 * Start to set up stored state, and the settings file is read back afterwards to see what closing,
 * OK and Cancel wrote. Step_Action slots replace the step handlers, so a test counts calls without
 * running the real steps.
 */
#include "shell/about_dialog.h"
#include "app/application.h"
#include "shell/form_widgets.h"
#include "shell/main_window.h"
#include "shell/new_project_dialog.h"
#include "shell/open_conf_dialog.h"
#include "shell/options_window.h"
#include "project/version_check.h"
#include "local_http_server.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace swx;

namespace {

// Dir and Ask are declared before App, so both exist when the Application constructor takes them
// and outlive it when the fixture is destroyed in reverse order.
class Shell_Window : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    test::Scripted_Prompter Ask;
    std::unique_ptr<Application> App;

    // Nothing is built until a test calls Start, so a test can first write settings or project
    // folders; a test may reset App and call Start again to build a fresh Application on the same
    // folder.
    void Start()
    {
        App = std::make_unique<Application>(Dir.path(), Ask);
        App->Main->show();
    }
    QString Path(const QString& rel) const { return Dir.filePath(rel); }
    // Dereferences App without a check, so it is only valid after Start.
    TFOrvaloFirmWare& Main() { return *App->Main; }
    QString Label(const QLabel* l) const { return l->text(); }
};

// ASSERT_NE in this void helper returns from the helper alone on null; the test goes on, with the
// failure already recorded.
void Click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    // A check box reacts on its box and caption only, which start at its left edge.
    const QPoint at = qobject_cast<QCheckBox*>(w) ? QPoint(8, w->height() / 2) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

// Searches all descendants by object name; a miss records a failure and returns null, which Click
// then rejects.
template <class T>
T* Find(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

// Without an open project each of the seven step buttons must show the same error and never reach
// its action.
TEST_F(Shell_Window, FirstStartShowsNoConfigurationAndStepsNeedAProject)
{
    Start();
    EXPECT_EQ(Main().windowTitle(), QStringLiteral("Brontel - Configurator SWX9K41 - OCP UA Client / CANopen "));
    EXPECT_EQ(Main().L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
    EXPECT_EQ(Main().L_Name_Conf_L2->text(), QStringLiteral("Use Step1 to open or create new configuration"));
    EXPECT_EQ(Main().L_Step[8]->text(), QStringLiteral("Step 8"));
    EXPECT_EQ(Main().Btn_CreateBin->text(), QStringLiteral("Update Device UDP"));
    EXPECT_EQ(Main().Btn_CreateBin->toolTip(),
              QStringLiteral("Update the actual Firmware and/or Configuration in the device"));
    // No settings file exists yet, so the internet options are off and the update timer is not
    // started.
    EXPECT_FALSE(Main().Timer_Update->isActive());

    // Step_Action slots 2 to 8 match the seven buttons in steps; calls staying 0 while seven error
    // messages arrive shows each click was refused before its action.
    int calls = 0;
    for (int k = 2; k <= 8; ++k)
        Main().Step_Action[k] = [&calls] { ++calls; };
    const char* steps[] = {"Btn_Prm_Gen",     "Btn_OPC_UA_Client_Access", "Btn_SDO_Server_CANopen",
                           "Btn_SDO_Client_CANopen", "Btn_PDO_CANopen", "Btn_CANopen_EDS", "Btn_CreateBin"};
    for (const char* name : steps)
        Click(Find<QWidget>(&Main(), name));
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(Ask.Messages.size(), 7u);
    for (const auto& m : Ask.Messages) {
        EXPECT_EQ(m.Kind, QStringLiteral("error"));
        EXPECT_EQ(m.Text, QStringLiteral("Error! Project not Valid"));
    }

    // The close button saves the settings: every fallback, written whole.
    Click(Main().Btn_Close);
    EXPECT_FALSE(Main().isVisible());
    EXPECT_EQ(test::Read_File(Path("Orvale.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<Conf_Settings>\n"
                         "  <lastproj>\n"
                         "    <projectname />\n"
                         "  </lastproj>\n"
                         "  <lastipadd>\n"
                         "    <ipaddress>192.168.2.205</ipaddress>\n"
                         "  </lastipadd>\n"
                         "  <lastlang>\n"
                         "    <language>English</language>\n"
                         "  </lastlang>\n"
                         "  <lastinternet>\n"
                         "    <enable_internet>0</enable_internet>\n"
                         "    <enable_update>0</enable_update>\n"
                         "    <enable_jump_field_tables>0</enable_jump_field_tables>\n"
                         "    <Double_Click_Auto_Size>0</Double_Click_Auto_Size>\n"
                         "  </lastinternet>\n"
                         "</Conf_Settings>\n"));
}

// A stored project name whose folder under PROJECTS does not exist leaves no project open, yet
// closing still writes that name back unchanged.
TEST_F(Shell_Window, StoredProjectWhoseFolderIsGoneIsNotOpened)
{
    test::Write_File(Path("Orvale.xml"),
                     "<Conf_Settings><lastproj><projectname>Gone</projectname></lastproj></Conf_Settings>");
    Start();
    EXPECT_EQ(Main().L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
    Click(Main().Btn_Prm_Gen);
    EXPECT_EQ(Ask.Texts(), QStringList{"Error! Project not Valid"});
    // Closing the window directly, not through Btn_Close, also writes the settings, as the file
    // read that follows shows.
    Main().close();
    EXPECT_TRUE(test::Read_File(Path("Orvale.xml")).contains("<projectname>Gone</projectname>"));
}

TEST_F(Shell_Window, NewConfigurationDialogRefusesBadNamesThenCreatesP1)
{
    Start();
    // Dup exists on disk before the dialog opens, to hit the already-exists message.
    QDir(Dir.path()).mkpath("PROJECTS/Dup");
    int step2 = 0;
    Main().Step_Action[2] = [&step2] { ++step2; };

    bool reached = false;
    test::Handle_Modal([&] { Click(Main().Btn_New); }, [&](QWidget* dialog) {
        reached = true;
        auto* edit = Find<QLineEdit>(dialog, "E_New_Proj");
        ASSERT_TRUE(edit->text().isEmpty());
        // Each refused name with the single message it must produce. The path-like names are
        // refused with the general message, and the checks after the dialog confirm none of them
        // left a folder outside PROJECTS or nested inside it.
        struct Case {
            const char* Typed;
            const char* Message;
        };
        const Case refused[] = {
            {"", "Error! Name Project is not valid"},
            {"Dup", "Error! Name project is not valid because directory already exists"},
            {"../Outside", "Error! Name project is not valid"},
            {"a/b", "Error! Name project is not valid"},
            {"..", "Error! Name project is not valid"},
        };
        for (const Case& c : refused) {
            SCOPED_TRACE(c.Typed);
            edit->clear();
            QTest::keyClicks(edit, QString::fromUtf8(c.Typed));
            // Clearing before each Enter makes Texts hold only the message of this attempt.
            Ask.Clear();
            QTest::keyClick(edit, Qt::Key_Return); // Enter confirms like the OK button
            EXPECT_EQ(Ask.Texts(), QStringList{QString::fromUtf8(c.Message)});
            // A refused name stays in the box as typed and the dialog stays open, so the user can
            // correct it.
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.Typed));
            EXPECT_TRUE(dialog->isVisible());
        }
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("P1"));
        Ask.Clear();
        Click(Find<QPushButton>(dialog, "Btn_OK"));
        EXPECT_FALSE(dialog->isVisible());
    });
    ASSERT_TRUE(reached);
    // A valid name produced no message at all.
    EXPECT_TRUE(Ask.Messages.empty());
    EXPECT_FALSE(QFileInfo::exists(Path("Outside")));
    EXPECT_FALSE(QFileInfo::exists(Path("PROJECTS/a")));

    EXPECT_EQ(Main().L_Name_Conf->text(), QStringLiteral("Opened Configuration of the Converter : "));
    EXPECT_EQ(Main().L_Name_Conf_L2->text(), QStringLiteral("P1"));
    // The workspace paths follow the new project: Project_Dir is PROJECTS/P1 and per-project files
    // such as ParGen.xml are named directly inside it.
    EXPECT_EQ(App->Ws.Project_Dir, Path("PROJECTS/P1"));
    EXPECT_EQ(App->Ws.File_ParGen, Path("PROJECTS/P1/ParGen.xml"));
    // Creating makes only an empty bin folder; ParGen.xml is named in the workspace but not yet
    // written.
    EXPECT_EQ(QDir(Path("PROJECTS/P1")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"bin"});
    EXPECT_TRUE(QDir(Path("PROJECTS/P1/bin")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // With a project open the same step button now runs its action without any message.
    Click(Main().Btn_Prm_Gen);
    EXPECT_EQ(step2, 1);
    EXPECT_TRUE(Ask.Messages.empty());

    // A second showing starts with an empty box; cancelling creates nothing and keeps P1 open.
    test::Handle_Modal([&] { Click(Main().Btn_New); }, [&](QWidget* dialog) {
        EXPECT_TRUE(Find<QLineEdit>(dialog, "E_New_Proj")->text().isEmpty());
        QTest::keyClicks(Find<QLineEdit>(dialog, "E_New_Proj"), QStringLiteral("P2"));
        Click(Find<QPushButton>(dialog, "Btn_Cancel"));
    });
    EXPECT_FALSE(QFileInfo::exists(Path("PROJECTS/P2")));
    EXPECT_EQ(App->Ws.Project_Name, QStringLiteral("P1"));
}

TEST_F(Shell_Window, OpenDialogPreselectsIgnoringCaseAndListsNewFolders)
{
    for (const char* p : {"Alpha", "BETA", "Gamma"})
        QDir(Dir.path()).mkpath(QStringLiteral("PROJECTS/") + p);
    Start();
    // The open dialog is driven directly first: FormShow alone fills ListBox1 from the folders and
    // sets Name_Conf from the preselected row.
    TFOpenConf& open = *App->Open_Conf;

    // Without an active project the first entry is preselected.
    open.FormShow();
    // Three folders give three rows; with no project open, row 0 is preselected and its text is
    // Name_Conf.
    ASSERT_EQ(open.ListBox1->count(), 3);
    EXPECT_EQ(open.ListBox1->currentRow(), 0);
    EXPECT_EQ(open.Name_Conf, open.ListBox1->item(0)->text());

    // The active project "Beta" (as a file system that ignores case would hold it) finds "BETA".
    App->Ws.Open_Project(QStringLiteral("Beta"));
    open.FormShow();
    // Name_Conf takes the folder's spelling, BETA, not the spelling of the active project.
    EXPECT_EQ(open.Name_Conf, QStringLiteral("BETA"));
    EXPECT_EQ(open.ListBox1->currentItem()->text(), QStringLiteral("BETA"));

    // A folder made outside the program appears at the next showing; picking it opens it.
    QDir(Dir.path()).mkpath("PROJECTS/Made_Outside");
    test::Handle_Modal([&] { Click(Main().Btn_Open); }, [&](QWidget* dialog) {
        auto* list = Find<QListWidget>(dialog, "ListBox1");
        // Four rows: the three folders plus the one made after the last showing.
        ASSERT_EQ(list->count(), 4);
        const auto found = list->findItems(QStringLiteral("Made_Outside"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // Clicking inside the row's rectangle on the viewport selects it through the list's own
        // mouse handling, and Name_Conf already follows the selection before OK is pressed.
        const QRect r = list->visualItemRect(found[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(open.Name_Conf, QStringLiteral("Made_Outside"));
        Click(Find<QPushButton>(dialog, "Btn_OK"));
    });
    EXPECT_EQ(App->Ws.Project_Dir, Path("PROJECTS/Made_Outside"));
    EXPECT_EQ(Main().L_Name_Conf_L2->text(), QStringLiteral("Made_Outside"));
    // Every per-project file path moves to the newly opened folder.
    EXPECT_EQ(App->Ws.File_OPC_UA_Client, Path("PROJECTS/Made_Outside/OPC_UA_Client.xml"));

    // Cancel changes nothing.
    test::Handle_Modal([&] { Click(Main().Btn_Open); },
                       [&](QWidget* dialog) { Click(Find<QPushButton>(dialog, "Btn_Cancel")); });
    EXPECT_EQ(App->Ws.Project_Name, QStringLiteral("Made_Outside"));
}

// The stored project opens at start, then its folder is removed; OK on the now empty list closes
// the project instead of keeping the old one.
TEST_F(Shell_Window, OpenDialogWithNoProjectsLeavesNoneActive)
{
    QDir(Dir.path()).mkpath("PROJECTS/Only");
    test::Write_File(Path("Orvale.xml"),
                     "<Conf_Settings><lastproj><projectname>Only</projectname></lastproj></Conf_Settings>");
    Start();
    ASSERT_TRUE(App->Ws.Project_Active());
    QDir(Path("PROJECTS/Only")).removeRecursively();
    test::Handle_Modal([&] { Click(Main().Btn_Open); }, [&](QWidget* dialog) {
        EXPECT_EQ(Find<QListWidget>(dialog, "ListBox1")->count(), 0);
        Click(Find<QPushButton>(dialog, "Btn_OK"));
    });
    EXPECT_FALSE(App->Ws.Project_Active());
    EXPECT_TRUE(App->Ws.Project_Name.isEmpty());
    EXPECT_EQ(Main().L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
}

// The options dialog writes Orvale.xml on OK only; Cancel with changes asks first, and Cancel
// without changes closes silently.
TEST_F(Shell_Window, OptionsOkRewritesTheSettingsAndCancelDoesNot)
{
    Start();
    // Start alone writes no settings file.
    ASSERT_FALSE(QFileInfo::exists(Path("Orvale.xml")));

    // Cancel after changes asks first; dropping them writes nothing and changes nothing.
    const QString question = QStringLiteral("The changes made in this window are not saved. Do you want to discard them?");
    test::Handle_Modal([&] { Click(Main().Btn_Opz); }, [&](QWidget* dialog) {
        Click(Find<QCheckBox>(dialog, "CB_En_Con"));
        Click(Find<QCheckBox>(dialog, "CB_Soft_Set_Jump_Table"));
        // Answers are taken one per question: No keeps the dialog open with its changes, then the
        // next Cancel gets Yes and closes it.
        Ask.Answers = {Prompter::Answer::No};
        Click(Find<QPushButton>(dialog, "Btn_Cancel"));
        EXPECT_TRUE(dialog->isVisible());
        Ask.Answers = {Prompter::Answer::Yes};
        Click(Find<QPushButton>(dialog, "Btn_Cancel"));
    });
    // The same discard question was asked at each of the two Cancel clicks.
    EXPECT_EQ(Ask.Texts(), (QStringList{question, question}));
    Ask.Clear();
    EXPECT_FALSE(QFileInfo::exists(Path("Orvale.xml")));
    EXPECT_FALSE(App->Ws.Enable_Internet);
    // Dropping the changes left both options as they were before the dialog.
    EXPECT_FALSE(App->Ws.Enable_Jump_Field_Tables);

    // OK with both internet options: written at once, and the update timer runs.
    test::Handle_Modal([&] { Click(Main().Btn_Opz); }, [&](QWidget* dialog) {
        Click(Find<QCheckBox>(dialog, "CB_En_Con"));
        Click(Find<QCheckBox>(dialog, "CB_Update"));
        Click(Find<QCheckBox>(dialog, "CB_DoubleClick_Auto_Size"));
        Click(Find<QPushButton>(dialog, "Btn_OK"));
    });
    QByteArray saved = test::Read_File(Path("Orvale.xml"));
    EXPECT_TRUE(saved.contains("<enable_internet>1</enable_internet>"));
    EXPECT_TRUE(saved.contains("<enable_update>1</enable_update>"));
    EXPECT_TRUE(saved.contains("<enable_jump_field_tables>0</enable_jump_field_tables>"));
    EXPECT_TRUE(saved.contains("<Double_Click_Auto_Size>1</Double_Click_Auto_Size>"));
    // With internet and update both on, the timer starts with a one-minute interval; after a tick
    // it becomes two hours, as the update test checks.
    EXPECT_TRUE(Main().Timer_Update->isActive());
    EXPECT_EQ(Main().Timer_Update->interval(), 60000);

    // Internet off with the update tick kept: the tick is stored, the timer stops.
    test::Handle_Modal([&] { Click(Main().Btn_Opz); }, [&](QWidget* dialog) {
        auto* update = Find<QCheckBox>(dialog, "CB_Update");
        EXPECT_TRUE(update->isChecked());
        Click(Find<QCheckBox>(dialog, "CB_En_Con"));
        // Turning internet off disables the update box but keeps its tick, and that tick is what
        // gets written.
        EXPECT_FALSE(update->isEnabled());
        EXPECT_TRUE(update->isChecked());
        Click(Find<QPushButton>(dialog, "Btn_OK"));
    });
    saved = test::Read_File(Path("Orvale.xml"));
    EXPECT_TRUE(saved.contains("<enable_internet>0</enable_internet>"));
    EXPECT_TRUE(saved.contains("<enable_update>1</enable_update>"));
    EXPECT_FALSE(Main().Timer_Update->isActive());

    // A later Cancel leaves the file as it is, byte for byte.
    test::Handle_Modal([&] { Click(Main().Btn_Opz); }, [&](QWidget* dialog) {
        Click(Find<QCheckBox>(dialog, "CB_Soft_Set_Jump_Table"));
        Ask.Answers = {Prompter::Answer::Yes};
        Click(Find<QPushButton>(dialog, "Btn_Cancel"));
    });
    // Compared whole, so Cancel must not rewrite the file even with identical content.
    EXPECT_EQ(test::Read_File(Path("Orvale.xml")), saved);
    EXPECT_EQ(Ask.Texts(), QStringList{question});

    // Unchanged, Cancel closes at once.
    Ask.Clear();
    // With nothing changed, Cancel must close without asking anything.
    test::Handle_Modal([&] { Click(Main().Btn_Opz); }, [&](QWidget* dialog) { Click(Find<QPushButton>(dialog, "Btn_Cancel")); });
    EXPECT_TRUE(Ask.Messages.empty());
}

TEST_F(Shell_Window, PickingALanguageChangesEveryWindowAtOnce)
{
    // English.lng as the build writes it would be; Deutsch.lng replaces a few entries.
    test::Write_File(Path("LANGUAGE/English.lng"), "STR0 = Begin\r\n");
    // Only the listed STR entries change; any other text keeps its English default, as the Open
    // button shows. The text from "/#/" on is not part of the shown label.
    test::Write_File(Path("LANGUAGE/Deutsch.lng"),
                     "\xEF\xBB\xBF[Deutsch]\r\n"
                     "STR0 = Anfang\r\n"
                     "STR9 = Keine Konfiguration ge\xC3\xB6" "ffnet\r\n"
                     "STR10 = \xC2\xB6Mit Schritt 1 beginnen \xC2\xB6\r\n"
                     "STR15 = Neue Konfiguration\r\n"
                     "STR22 = Eine neue Konfiguration anlegen\r\n"
                     "STR102 = Name der neuen Konfiguration\r\n"
                     "STR202 = Vorhandene Konfigurationen\r\n"
                     "STR304 = Gew\xC3\xA4hlte Sprache : \xC2\xB6\r\n"
                     "STR312 = Gut /#/ the OK button\r\n");
    Start();
    int otherWindow = 0;
    // Counts how often the other windows are told to take the new texts.
    Main().Language_Windows.push_back([&otherWindow] { ++otherWindow; });

    // "No" changes nothing.
    Ask.Answers = {Prompter::Answer::No};
    test::Handle_Modal([&] { Click(Main().Btn_Opz); }, [&](QWidget* dialog) {
        auto* slot1 = Find<QLabel>(dialog, "L_L1");
        // Slot 1 holds Deutsch because the slots are sorted ignoring case, putting Deutsch before
        // English.
        ASSERT_EQ(slot1->text(), QStringLiteral("Deutsch"));
        Click(slot1);
        Click(Find<QPushButton>(dialog, "Btn_Cancel"));
    });
    EXPECT_EQ(Ask.Texts(), QStringList{"Do you want to change the Language from English to Deutsch?"});
    EXPECT_EQ(Main().L_Begin->text(), QStringLiteral("Begin"));
    EXPECT_EQ(otherWindow, 0);

    // "Yes": every window shows German while the options window is still open; Cancel (and Yes
    // to dropping the change) keeps the stored language but the texts stay for this run.
    Ask.Clear();
    // One Yes for the language question, one for dropping the unsaved change on Cancel.
    Ask.Answers = {Prompter::Answer::Yes, Prompter::Answer::Yes};
    test::Handle_Modal([&] { Click(Main().Btn_Opz); }, [&](QWidget* dialog) {
        // A language without its own flag picture has it hidden, so the name label is clicked
        // instead; either one picks the language.
        Click(Find<QLabel>(dialog, "I_L1")->isHidden() ? Find<QLabel>(dialog, "L_L1") : Find<QLabel>(dialog, "I_L1"));
        EXPECT_EQ(Main().L_Begin->text(), QStringLiteral("Anfang"));
        EXPECT_EQ(Main().L_Name_Conf->text(), QString::fromUtf8("Keine Konfiguration ge\xC3\xB6" "ffnet"));
        EXPECT_EQ(Main().L_Name_Conf_L2->text(), QStringLiteral("Mit Schritt 1 beginnen "));
        EXPECT_EQ(Main().Btn_New->text(), QStringLiteral("Neue Konfiguration"));
        EXPECT_EQ(Main().Btn_New->toolTip(), QStringLiteral("Eine neue Konfiguration anlegen"));
        EXPECT_EQ(Main().Btn_Open->text(), QStringLiteral("Open Configuration")); // not in the file
        EXPECT_EQ(App->New_Project->Label1->text(), QStringLiteral("Name der neuen Konfiguration"));
        EXPECT_EQ(App->Open_Conf->Label1->text(), QStringLiteral("Vorhandene Konfigurationen"));
        EXPECT_EQ(Find<QLabel>(dialog, "L_Sel_Lang")->text(), QString::fromUtf8("Gew\xC3\xA4hlte Sprache : Deutsch"));
        EXPECT_EQ(Find<QPushButton>(dialog, "Btn_OK")->text(), QStringLiteral("Gut"));
        EXPECT_EQ(otherWindow, 1);
        // The texts switch at once, but Ws.Language still holds English, since only OK stores the
        // choice.
        EXPECT_EQ(App->Ws.Language, QStringLiteral("English"));
        Click(Find<QPushButton>(dialog, "Btn_Cancel"));
    });
    EXPECT_EQ(Ask.Texts(), (QStringList{"Do you want to change the Language from English to Deutsch?",
                                        "The changes made in this window are not saved. Do you want to discard them?"}));
    EXPECT_EQ(App->Ws.Language, QStringLiteral("English"));
    // After Cancel the German texts remain for this run while nothing was written.
    EXPECT_EQ(Main().L_Begin->text(), QStringLiteral("Anfang"));
    EXPECT_FALSE(QFileInfo::exists(Path("Orvale.xml")));

    // Back to English and OK: the English texts return and the choice is stored.
    Ask.Clear();
    Ask.Answers = {Prompter::Answer::Yes};
    test::Handle_Modal([&] { Click(Main().Btn_Opz); }, [&](QWidget* dialog) {
        auto* slot2 = Find<QLabel>(dialog, "L_L2");
        ASSERT_EQ(slot2->text(), QStringLiteral("English"));
        Click(slot2);
        Click(Find<QPushButton>(dialog, "Btn_OK"));
    });
    // The question names the stored English as the current language although German texts are
    // showing.
    EXPECT_EQ(Ask.Texts(), QStringList{"Do you want to change the Language from English to English?"});
    EXPECT_EQ(Main().Btn_New->text(), QStringLiteral("New Configuration"));
    EXPECT_TRUE(test::Read_File(Path("Orvale.xml")).contains("<language>English</language>"));
}

TEST_F(Shell_Window, UpdateTimerShowsTheDownloadLinkWhenANewerVersionExists)
{
    test::Local_Http_Server server;
    Start();
    // Points the version checker at the local server so the test needs no network.
    Main().Checker.Set_Host(QStringLiteral("127.0.0.1"), server.Port());
    server.Body = "VER. 1.005";
    // Calls the tick handler directly instead of waiting for the timer.
    Main().Timer_UpdateTimer();
    EXPECT_FALSE(Main().LL_Update->isHidden());
    const QString link = Main().LL_Update->text();
    // The link is built from the checker's host and port with a fixed download path.
    EXPECT_TRUE(link.contains(QStringLiteral("href=\"http://127.0.0.1:%1/Home/download/download.asp#HDX9K41\"")
                                  .arg(server.Port())))
        << link.toStdString();
    EXPECT_TRUE(link.contains(QStringLiteral(">New Version Available. Click Here for more Details</a>")));
    EXPECT_TRUE(Main().Timer_Update->isActive());
    // After a tick the timer keeps running with a two-hour interval.
    EXPECT_EQ(Main().Timer_Update->interval(), 7200000);

    QString opened;
    Set_Web_Opener([&opened](const QString& url) { opened = url; });
    // Emitting linkActivated with the checker's download address passes it to the web opener set
    // just above, so no browser is started.
    emit Main().LL_Update->linkActivated(Main().Checker.Download_Url());
    EXPECT_TRUE(opened.endsWith(QStringLiteral("/Home/download/download.asp#HDX9K41")));

    server.Body = "VER. 0.000";
    Main().Timer_UpdateTimer();
    // An older version on the server hides the link again.
    EXPECT_TRUE(Main().LL_Update->isHidden());

    Click(Main().L_Brontel);
    // Clicking this label opens the home page built from Maker_Web_Address.
    EXPECT_EQ(opened, QStringLiteral("http://%1/HOME/default.asp?frompg=SWX9K41").arg(Maker_Web_Address()));
    // Clearing the opener keeps later code from calling a lambda that captures this test's local
    // string.
    Set_Web_Opener(nullptr);
}

TEST_F(Shell_Window, AboutWindowShowsTheFixedTexts)
{
    Start();
    QString opened;
    Set_Web_Opener([&opened](const QString& url) { opened = url; });
    test::Handle_Modal([&] { Click(Main().Btn_Info); }, [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("About..."));
        // The designed 148 pixels, and a line below them naming the workspace folder.
        EXPECT_EQ(dialog->size(), QSize(425, 192));
        EXPECT_EQ(Find<QLabel>(dialog, "Label1")->text(), QStringLiteral("Software Orvale "));
        EXPECT_EQ(Find<QLabel>(dialog, "Label2")->text(), QStringLiteral("OCP UA Client / CANopen - Converter"));
        EXPECT_EQ(Find<QLabel>(dialog, "Label9")->text(), QStringLiteral("SWX9K41"));
        EXPECT_EQ(Find<QLabel>(dialog, "Label10")->text(), QStringLiteral("1.000"));
        EXPECT_EQ(Find<QLabel>(dialog, "Label12")->text(), QStringLiteral("MNX9K41"));
        // Clicking the picture opens the home page through the opener; the result is checked after
        // the dialog has closed.
        Click(Find<QLabel>(dialog, "Image2"));
        Click(Find<QPushButton>(dialog, "Btn_OK"));
    });
    Set_Web_Opener(nullptr);
    EXPECT_TRUE(opened.endsWith(QStringLiteral("/HOME/default.asp?frompg=SWX9K41")));
}

TEST_F(Shell_Window, UpdateTimerRunsFromStartOnlyWithBothInternetOptions)
{
    struct Case {
        const char* Internet;
        const char* Update;
        bool Active;
    };
    // Only "1" in both fields starts the timer; "true" is not taken as on.
    const Case cases[] = {{"1", "1", true}, {"1", "0", false}, {"0", "1", false}, {"true", "1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Internet) + "/" + c.Update);
        test::Write_File(Path("Orvale.xml"), QByteArray("<Conf_Settings><lastinternet><enable_internet>") + c.Internet
                                                 + "</enable_internet><enable_update>" + c.Update
                                                 + "</enable_update></lastinternet></Conf_Settings>");
        Start();
        EXPECT_EQ(Main().Timer_Update->isActive(), c.Active);
        // The interval is one minute even when the timer is not running.
        EXPECT_EQ(Main().Timer_Update->interval(), 60000);
        // Destroying the Application before the next case makes Start read the rewritten file
        // fresh; Dir remains, so each case overwrites the same Orvale.xml.
        App.reset();
    }
}
