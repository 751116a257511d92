// The about window names the folder that holds the settings and projects, and why it is that one.
#include "app/application.h"
#include "opcua/opcua_search_library.h"
#include "shell/about_dialog.h"
#include "shell/form_widgets.h"
#include "shell/main_window.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;

// For each source, the about window's L_Workspace label shows the folder with native separators,
// followed by the reason text for that source.
TEST(About_Workspace, InformationButtonShowsTheWorkspaceFolder)
{
    QTemporaryDir program;
    QTemporaryDir home;
    struct Case {
        Workspace_Folder Folder;
        const char* Reason;
    };
    const Case cases[] = {
        {{program.path(), Workspace_Source::Program_Folder}, "(the program's folder)"},
        {{home.filePath("user"), Workspace_Source::Per_User}, "(your own folder: the program's folder is read-only or installed)"},
        {{home.filePath("env"), Workspace_Source::Environment}, "(named by SWX9K41_HOME)"},
        {{home.filePath("opt"), Workspace_Source::Option}, "(named by --workspace)"},
    };
    for (const Case& c : cases) {
        test::Scripted_Prompter ask;
        // Building the Application creates PROJECTS in the chosen folder, as the next check shows.
        Application app(program.path(), c.Folder, ask, Real_Search_Library());
        EXPECT_TRUE(QFileInfo(c.Folder.Dir + "/PROJECTS").isDir());
        app.Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Main.get()));
        QString text;
        // The label text is copied out inside the dialog callback and compared only after the
        // dialog has closed.
        test::Handle_Modal([&] { QTest::mouseClick(app.Main->Btn_Info, Qt::LeftButton); },
                           [&](QWidget* dialog) {
                               auto* label = dialog->findChild<QLabel*>(QStringLiteral("L_Workspace"));
                               ASSERT_NE(label, nullptr);
                               EXPECT_TRUE(label->isVisible());
                               text = label->text();
                           });
        EXPECT_EQ(text, QStringLiteral("Settings and projects: ") + QDir::toNativeSeparators(c.Folder.Dir) + " "
                            + QLatin1String(c.Reason));
        // Neither start-up nor the about window may show any prompt.
        EXPECT_EQ(ask.Texts(), QStringList());
    }
}
