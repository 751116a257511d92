// The shell's windows for keyboard and screen-reader users: Enter on the main window's focused
// button, the open dialog's sorted list with double-click and Enter, and an accessible name and
// description on every control.
#include "app/application.h"
#include "shell/about_dialog.h"
#include "shell/form_widgets.h"
#include "shell/main_window.h"
#include "shell/new_project_dialog.h"
#include "shell/open_conf_dialog.h"
#include "shell/options_window.h"
#include "support/test_support.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;

namespace {

// Each test gets its own temporary folder as the program folder. Tests create any project folders
// before calling Start, so they already exist when the Application is built.
class Shell_Keyboard : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    test::Scripted_Prompter Ask;
    std::unique_ptr<Application> App;

    void Start()
    {
        App = std::make_unique<Application>(Dir.path(), Ask);
        App->Main->show();
        App->Main->activateWindow();
        // The main window must be active before any key clicks are sent to its focused buttons.
        ASSERT_TRUE(QTest::qWaitForWindowActive(App->Main.get()));
    }
    TFOrvaloFirmWare& Main() { return *App->Main; }
};

} // namespace

// Return on the focused parameter button with no project open gives the invalid-project message.
// Keypad Enter on Open then opens the dialog named TFOpenConf, so both keys press a focused
// button.
TEST_F(Shell_Keyboard, EnterPressesTheFocusedButtonOfTheMainWindow)
{
    Start();
    Main().Btn_Prm_Gen->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Main().Btn_Prm_Gen, Qt::Key_Return);
    EXPECT_EQ(Ask.Texts(), QStringList{"Error! Project not Valid"});

    QString shown;
    Main().Btn_Open->setFocus(Qt::TabFocusReason);
    test::Handle_Modal([&] { QTest::keyClick(Main().Btn_Open, Qt::Key_Enter); },
                       [&](QWidget* dialog) { shown = dialog->objectName(); });
    EXPECT_EQ(shown, QStringLiteral("TFOpenConf"));
}

// The open dialog lists the projects in alphabetical order, whatever the file system's order;
// a double-click on a project or Enter on the chosen one opens it.
TEST_F(Shell_Keyboard, OpenDialogIsSortedAndOpensOnDoubleClickOrEnter)
{
    // The names are created in mixed case and out of order. The expected list below is sorted
    // ignoring case: Alpha, beta, Delta, gamma.
    for (const char* p : {"gamma", "Alpha", "beta", "Delta"})
        QDir(Dir.path()).mkpath(QStringLiteral("PROJECTS/") + p);
    Start();

    QStringList listed;
    test::Handle_Modal([&] { QTest::mouseClick(Main().Btn_Open, Qt::LeftButton); }, [&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ListBox1"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        // After sorting, index 3 is "gamma", so the double-click targets it.
        const QRect gamma = list->visualItemRect(list->item(3));
        // As the platform delivers a double-click: press, release, double-click, release.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, gamma.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, gamma.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, gamma.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, gamma.center());
    });
    EXPECT_EQ(listed, (QStringList{"Alpha", "beta", "Delta", "gamma"}));
    // The double-click both made gamma the workspace's project and updated the main window's
    // project label.
    EXPECT_EQ(App->Ws.Project_Name, QStringLiteral("gamma"));
    EXPECT_EQ(Main().L_Name_Conf_L2->text(), QStringLiteral("gamma"));

    // The list opens with the active project chosen and the keyboard in the list.
    test::Handle_Modal([&] { QTest::mouseClick(Main().Btn_Open, Qt::LeftButton); }, [&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ListBox1"));
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(list->currentItem()->text(), QStringLiteral("gamma"));
        // Two Up presses from "gamma" pass "Delta" and stop on "beta", which Return then opens.
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(App->Ws.Project_Name, QStringLiteral("beta"));

    // Enter on Cancel cancels.
    test::Handle_Modal([&] { QTest::mouseClick(Main().Btn_Open, Qt::LeftButton); }, [&](QWidget* dialog) {
        auto* cancel = dialog->findChild<QWidget*>(QStringLiteral("Btn_Cancel"));
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Return);
    });
    // The project is still "beta", so Return on the focused Cancel button opened nothing.
    EXPECT_EQ(App->Ws.Project_Name, QStringLiteral("beta"));
}

TEST_F(Shell_Keyboard, EveryControlOfTheShellHasAnAccessibleName)
{
    QDir(Dir.path()).mkpath(QStringLiteral("PROJECTS/One"));
    Start();
    // The main window has no control without an accessible name. The three tool buttons below use
    // the same text for name and description, while the EDS button has a longer description.
    EXPECT_EQ(test::Controls_Without_Accessible_Name(&Main()), QStringList());
    const struct {
        QWidget* Button;
        const char* Name;
    } tools[] = {{Main().Btn_Info, "Information"}, {Main().Btn_Opz, "Options"}, {Main().Btn_Close, "Close Configurator"}};
    for (const auto& t : tools) {
        EXPECT_EQ(t.Button->accessibleName(), QString::fromLatin1(t.Name));
        EXPECT_EQ(t.Button->accessibleDescription(), QString::fromLatin1(t.Name));
    }
    EXPECT_EQ(Main().Btn_CANopen_EDS->accessibleName(), QStringLiteral("EDS File"));
    EXPECT_EQ(Main().Btn_CANopen_EDS->accessibleDescription(),
              QStringLiteral("Create the CANopen EDS for Actual Configuration"));

    // Each dialog is first filled by FormShow, then shown only while its controls are checked.
    App->New_Project->FormShow();
    App->Open_Conf->FormShow();
    App->About->FormShow();
    App->Soft_Options->FormShow();
    for (QDialog* d : std::initializer_list<QDialog*>{App->New_Project.get(), App->Open_Conf.get(), App->About.get(),
                                                      App->Soft_Options.get()}) {
        d->show();
        EXPECT_EQ(test::Controls_Without_Accessible_Name(d), QStringList()) << d->objectName().toStdString();
        d->hide();
    }
    EXPECT_EQ(App->Open_Conf->ListBox1->accessibleName(), QStringLiteral("List of Avaliable Configurations"));
    EXPECT_EQ(App->New_Project->E_New_Proj->accessibleName(), QStringLiteral("Name of the new Configuration"));
    // The new-project dialog's title panel must also have this background color.
    EXPECT_EQ(App->New_Project->findChild<Title_Panel*>()->palette().color(QPalette::Window), QColor(248, 247, 237));

    // The names follow a language change.
    App->Texts.Set_Text(12, QStringLiteral("Informationen"));
    // After text 12 is replaced, Change_Language renames Btn_Info, so the button's accessible name
    // comes from text 12.
    Main().Change_Language();
    EXPECT_EQ(Main().Btn_Info->accessibleName(), QStringLiteral("Informationen"));
}
