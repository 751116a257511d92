// Launching a program and waiting for it: output lines as they come, exit codes, a program that is
// missing, and one that outlives the limit.
#include "update/program_launch.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace swx;

namespace {

Launch_Result Run_Shell(const QString& script, int limitMs, std::vector<Launch_Progress>* seen = nullptr,
                        Overrun overrun = Overrun::Leave_Running)
{
    return Start_Program(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, false, limitMs,
                         [seen](const Launch_Progress& p) {
                             if (seen)
                                 seen->push_back(p);
                         },
                         overrun);
}

// Lets looked-after programs end and be deleted, for `ms` or until `done` holds.
void Settle(int ms, const std::function<bool()>& done = {})
{
    for (int k = 0; k < ms / 20 && !(done && done()); ++k) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(20);
    }
}

} // namespace

TEST(Program_Launch, LinesOfBothChannelsAsTheyComeAndTheExitCode)
{
    std::vector<Launch_Progress> seen;
    const Launch_Result r =
        Run_Shell(QStringLiteral("echo first; sleep 0.3; echo 'error: second' >&2; printf 'no newline'; exit 3"),
                  20000, &seen);
    EXPECT_EQ(r.Outcome, Launch_Result::Kind::Finished);
    EXPECT_EQ(r.Exit_Code, 3);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.Output, (QStringList{"first", "error: second", "no newline"}));
    EXPECT_EQ(r.Failure_Reason().toStdString(), "the updater ended with exit code 3: no newline");
    // The first line was shown while the program still ran, with the time that had passed.
    ASSERT_FALSE(seen.empty());
    qsizetype firstAt = -1;
    for (size_t k = 0; k < seen.size() && firstAt < 0; ++k)
        if (seen[k].New_Lines.contains("first"))
            firstAt = qsizetype(k);
    ASSERT_GE(firstAt, 0);
    EXPECT_LT(firstAt, qsizetype(seen.size()) - 1);
    for (size_t k = 1; k < seen.size(); ++k)
        EXPECT_GE(seen[k].Elapsed_Ms, seen[k - 1].Elapsed_Ms);

    const Launch_Result ok = Run_Shell(QStringLiteral("echo 'error: ignored'; exit 0"), 20000);
    EXPECT_TRUE(ok.Succeeded());
}

TEST(Program_Launch, MissingProgramIsNotStarted)
{
    QTemporaryDir dir;
    const Launch_Result r = Start_Program(dir.filePath("Ethernet_Update"), {}, false, 1000, {});
    EXPECT_EQ(r.Outcome, Launch_Result::Kind::Not_Started);
    EXPECT_TRUE(r.Error.contains("does not exist")) << r.Error.toStdString();

    // A file that is there but cannot be run.
    QFile f(dir.filePath("not_a_program"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    f.close();
    const Launch_Result refused = Start_Program(dir.filePath("not_a_program"), {}, false, 1000, {});
    EXPECT_EQ(refused.Outcome, Launch_Result::Kind::Not_Started);
    EXPECT_TRUE(refused.Error.contains("cannot be started")) << refused.Error.toStdString();
}

TEST(Program_Launch, ProgramBeyondTheLimitRunsOnOrIsStopped)
{
    QTemporaryDir dir;
    const QString leftMark = dir.filePath("left");
    const QString stoppedMark = dir.filePath("stopped");

    // Left running: the wait ends, the program finishes its work later and is then cleaned up.
    Launch_Result r = Run_Shell(QStringLiteral("echo started; sleep 1; touch '%1'").arg(leftMark), 200);
    EXPECT_EQ(r.Outcome, Launch_Result::Kind::Timed_Out);
    EXPECT_EQ(r.Output, QStringList{"started"});
    EXPECT_FALSE(QFile::exists(leftMark));
    Settle(20000, [&] {
        return QFile::exists(leftMark) && QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
    });
    EXPECT_TRUE(QFile::exists(leftMark));
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QProcess*>().isEmpty());

    // Stopped: it never gets that far.
    r = Run_Shell(QStringLiteral("sleep 1; touch '%1'").arg(stoppedMark), 200, nullptr, Overrun::Stop);
    EXPECT_EQ(r.Outcome, Launch_Result::Kind::Timed_Out);
    Settle(1500);
    EXPECT_FALSE(QFile::exists(stoppedMark));
}
