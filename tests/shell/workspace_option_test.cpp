// The configurator program itself: --workspace and SWX9K41_HOME decide where it keeps its files,
// --project opens a project at start, and the settings written at the end land in that folder.
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Workspace_Option, ProgramKeepsItsFilesInTheNamedFolder)
{
    QTemporaryDir dir;
    const QString option = dir.filePath("option");
    const QString home = dir.filePath("home");
    QDir().mkpath(option + "/PROJECTS/Demo");
    QDir().mkpath(home + "/PROJECTS/Demo");
    struct Case {
        bool Option;
        bool Environment;
        QString Used;
    };
    // The third case sets both, and --workspace must win over SWX9K41_HOME.
    const Case cases[] = {{true, false, option}, {false, true, home}, {true, true, option}};
    for (const Case& c : cases) {
        // Settings left by the previous pass are removed, so each pass's checks see only what this
        // run wrote.
        QFile::remove(option + "/Orvale.xml");
        QFile::remove(home + "/Orvale.xml");
        QStringList args;
        if (c.Option)
            args << "--workspace" << option;
        args << "--project" << "Demo" << "--screenshot" << dir.filePath("shot.png");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Any SWX9K41_HOME inherited from the tester's environment is dropped, so only the case
        // decides the folder.
        env.remove("SWX9K41_HOME");
        if (c.Environment)
            env.insert("SWX9K41_HOME", home);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SWX_BIN_DIR) + "/swx9k41", args);
        // Waits at most a minute; the ASSERT stops the test if the program hangs.
        ASSERT_TRUE(p.waitForFinished(60000));
        SCOPED_TRACE(args.join(' ').toStdString() + (c.Environment ? " with SWX9K41_HOME" : ""));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The project named at start is the one the settings remember.
        EXPECT_TRUE(swx::test::Read_File(c.Used + "/Orvale.xml").contains("<projectname>Demo</projectname>"));
        // The chosen folder also gets its MASTER folder.
        EXPECT_TRUE(QFileInfo(c.Used + "/MASTER").isDir());
        const QString other = c.Used == option ? home : option;
        // The folder that was not chosen must receive no settings file.
        EXPECT_FALSE(QFileInfo::exists(other + "/Orvale.xml"));
    }
    QProcess bad;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    bad.setProcessEnvironment(env);
    // --workspace given as the last argument with no folder after it must end with exit code 2 and
    // the message on standard error.
    bad.start(QStringLiteral(SWX_BIN_DIR) + "/swx9k41", {"--workspace"});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("swx9k41: --workspace needs a folder\n"));
}
