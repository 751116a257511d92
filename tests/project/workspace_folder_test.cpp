// Which folder the program writes into: --workspace, SWX9K41_HOME, the program's folder when it
// can be written, otherwise the user's own folder.
#include "project/workspace.h"
#include "project/workspace_folder.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;

TEST(Workspace_Folder, ChoiceFollowsOptionThenEnvironmentThenProgramFolderThenUser)
{
    const QString program = QStringLiteral("/opt/x9k/bin");
    const QString user = QStringLiteral("/home/u/.local/share/swx9k41");
    // Option and Environment are the raw inputs, Program_Writable is what the probe answers, and
    // Dir and Source are the expected choice.
    struct Case {
        const char* Option;
        const char* Environment;
        bool Program_Writable;
        QString Dir;
        Workspace_Source Source;
    };
    // Option wins even when Environment is set, and a trailing slash is dropped ("/srv/ws/" gives
    // "/srv/ws"). Environment comes next, whatever the probe says. The program folder is used only
    // when the probe calls it writable; otherwise the per-user folder is used.
    const Case cases[] = {
        {"", "", true, program, Workspace_Source::Program_Folder},
        {"", "", false, user, Workspace_Source::Per_User},
        {"/srv/ws", "", true, QStringLiteral("/srv/ws"), Workspace_Source::Option},
        {"/srv/ws/", "/env/ws", false, QStringLiteral("/srv/ws"), Workspace_Source::Option},
        {"", "/env/ws", true, QStringLiteral("/env/ws"), Workspace_Source::Environment},
        {"", "/env/ws", false, QStringLiteral("/env/ws"), Workspace_Source::Environment},
        // A relative folder is taken from the current folder, as a shell user means it.
        {"ws", "", false, QDir::current().absoluteFilePath(QStringLiteral("ws")), Workspace_Source::Option},
    };
    for (const Case& c : cases) {
        QStringList probed;
        // The probe lambda records each folder it is asked about, so the test can check below
        // whether the program folder was probed at all.
        const Workspace_Folder got = Choose_Workspace_Folder(
            program, QString::fromLatin1(c.Option), QString::fromLatin1(c.Environment),
            [&](const QString& dir) {
                probed.append(dir);
                return c.Program_Writable;
            },
            user);
        SCOPED_TRACE(std::string(c.Option) + "|" + c.Environment + "|" + (c.Program_Writable ? "w" : "ro"));
        EXPECT_EQ(got.Dir, c.Dir);
        EXPECT_EQ(got.Source, c.Source);
        // A named folder is used as it is: the program's folder is not even probed.
        EXPECT_EQ(probed, (*c.Option || *c.Environment) ? QStringList() : QStringList{program});
    }
}

// Folder_Writable is run on real paths: a temporary folder passes, while a missing path and a
// regular file fail.
TEST(Workspace_Folder, ProbeWritesARealFile)
{
    QTemporaryDir dir;
    EXPECT_TRUE(Folder_Writable(dir.path()));
    // Hidden entries are listed too, so a dot-file left behind by the probe would also fail this
    // check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << "the probe leaves nothing behind";
    EXPECT_FALSE(Folder_Writable(dir.filePath("missing")));
    test::Write_File(dir.filePath("file"), "x");
    EXPECT_FALSE(Folder_Writable(dir.filePath("file")));
    // Permission bits do not stop a superuser, and the tests run as one: /proc refuses every new
    // file whoever asks, so it stands for an installed, read-only program folder.
    EXPECT_FALSE(Folder_Writable(QStringLiteral("/proc")));
    // With the real probe, an unwritable program folder sends the choice to the per-user folder
    // given as the last argument.
    const Workspace_Folder got =
        Choose_Workspace_Folder(QStringLiteral("/proc"), {}, {}, Folder_Writable, dir.filePath("user"));
    EXPECT_EQ(got.Source, Workspace_Source::Per_User);
    EXPECT_EQ(got.Dir, dir.filePath("user"));
}

// The first call, made before the marker exists, shows that this writable folder would otherwise
// be chosen. Once Installed_Marker is written, the per-user folder wins instead, but an
// Environment value still overrides the marker.
TEST(Workspace_Folder, InstalledProgramUsesTheUserFolderEvenWhenWritable)
{
    QTemporaryDir program;
    const QString user = program.filePath("user");
    EXPECT_EQ(Choose_Workspace_Folder(program.path(), {}, {}, Folder_Writable, user).Source,
              Workspace_Source::Program_Folder);
    test::Write_File(program.filePath(Installed_Marker), "installed from the package\n");
    const Workspace_Folder got = Choose_Workspace_Folder(program.path(), {}, {}, Folder_Writable, user);
    EXPECT_EQ(got.Source, Workspace_Source::Per_User);
    EXPECT_EQ(got.Dir, user);
    EXPECT_EQ(Choose_Workspace_Folder(program.path(), {}, QStringLiteral("/env"), Folder_Writable, user).Dir,
              QStringLiteral("/env"));
}

// The variable's previous state is saved so it can be put back at the end. If it was unset before,
// it is left unset by the qunsetenv call.
TEST(Workspace_Folder, PerUserFolderFollowsXdgDataHome)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/data/home/");
    // A trailing slash on an absolute value is not doubled: "/data/home/" gives
    // "/data/home/swx9k41".
    EXPECT_EQ(Per_User_Folder(), QStringLiteral("/data/home/swx9k41"));
    qputenv("XDG_DATA_HOME", "relative"); // not valid: the default applies
    EXPECT_EQ(Per_User_Folder(), QDir::homePath() + QStringLiteral("/.local/share/swx9k41"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Per_User_Folder(), QDir::homePath() + QStringLiteral("/.local/share/swx9k41"));
    if (had)
        qputenv("XDG_DATA_HOME", saved);
}

TEST(Workspace_Folder, OptionIsReadFromTheArguments)
{
    struct Case {
        QStringList Args;
        const char* Value;
        bool Error;
    };
    // The value can be the next argument or follow "=", and it may hold spaces. Other options
    // before it are skipped. A missing value, a following option such as --project, or an empty
    // "=" value each set the error and return an empty string.
    const Case cases[] = {
        {{"swx9k41"}, "", false},
        {{"swx9k41", "--workspace", "/w"}, "/w", false},
        {{"swx9k41", "--workspace=/w x"}, "/w x", false},
        {{"swx9k41", "--screenshot", "a.png", "--workspace", "/w", "TFAbout"}, "/w", false},
        {{"swx9k41", "--workspace"}, "", true},
        {{"swx9k41", "--workspace", "--project", "Demo"}, "", true},
        {{"swx9k41", "--workspace="}, "", true},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(Workspace_Option(c.Args, &error), QString::fromLatin1(c.Value)) << c.Args.join(' ').toStdString();
        EXPECT_EQ(!error.isEmpty(), c.Error) << c.Args.join(' ').toStdString();
    }
}

// The workspace lies at a nested path that does not exist yet, and Start_Up creates it along with
// PROJECTS and MASTER. LANGUAGE is still read from the program folder.
TEST(Workspace_Folder, WorkspaceKeepsWrittenFilesOutOfTheProgramFolder)
{
    QTemporaryDir program;
    QTemporaryDir home;
    QDir(program.path()).mkdir(QStringLiteral("LANGUAGE"));
    const QString dir = home.filePath("deep/swx9k41");
    Workspace ws(program.path(), dir);
    ws.Start_Up();
    EXPECT_TRUE(QFileInfo(dir + "/PROJECTS").isDir());
    EXPECT_TRUE(QFileInfo(dir + "/MASTER").isDir());
    EXPECT_EQ(ws.Dir_Language, program.filePath("LANGUAGE"));
    ASSERT_EQ(ws.Create_Project(QStringLiteral("P")), 0);
    EXPECT_EQ(ws.Project_Dir, dir + "/PROJECTS/P");
    ASSERT_TRUE(ws.Save_Setting());
    EXPECT_TRUE(QFileInfo(dir + "/Orvale.xml").isFile());
    // The program folder ends up holding only the LANGUAGE folder made above, so the project and
    // the settings file went to the workspace folder.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"LANGUAGE"});

    // A fresh Workspace on the same folders reopens project P, so the last project was saved to
    // and read back from the workspace folder.
    Workspace again(program.path(), dir);
    again.Start_Up();
    EXPECT_EQ(again.Project_Dir, dir + "/PROJECTS/P");
}
