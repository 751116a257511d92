/*
 * Runs an external program, polls it until it ends or a time limit passes, and turns its merged
 * output into whole lines that are both reported live and kept in the result. Start_Program owns
 * the QProcess. Every 20 ms it reads what the program printed, splits it with Take_Lines and
 * passes the new lines with the elapsed time to the caller's progress function. Launch_Result then
 * classifies the end as finished with an exit code, crashed, not started or timed out. Last_Line
 * and Failure_Reason turn the kept output into a one-line reason.
 */
#include "update/program_launch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace swx {
namespace {

// Splits the bytes read so far into whole lines; an unfinished line waits in `pending`.
QStringList Take_Lines(QByteArray& pending, bool flush)
{
    // Lines end at "\n" and a "\r" is dropped. For example, pending "ab\r\ncd" gives ["ab"] and
    // leaves "cd"; with flush it gives ["ab", "cd"] and empties pending.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (pending[i] == '\n') {
            lines.append(QString::fromLocal8Bit(pending.mid(start, i - start)).remove(QLatin1Char('\r')));
            start = i + 1;
        }
    }
    pending.remove(0, start);
    if (flush && !pending.isEmpty()) {
        lines.append(QString::fromLocal8Bit(pending).remove(QLatin1Char('\r')));
        pending.clear();
    }
    return lines;
}

} // namespace

QString Launch_Result::Last_Line() const
{
    // Scans back from the end, so trailing blank or whitespace-only lines are skipped.
    for (qsizetype i = Output.size() - 1; i >= 0; --i)
        if (!Output[i].trimmed().isEmpty())
            return Output[i].trimmed();
    return {};
}

QString Launch_Result::Failure_Reason() const
{
    // For example, exit code 3 with last line "error: no reply" gives "the updater ended with exit
    // code 3: no reply".
    QString line = Last_Line();
    if (line.startsWith(QLatin1String("error: ")))
        line = line.mid(7);
    if (line.isEmpty())
        line = QStringLiteral("no reason given");
    return QStringLiteral("the updater ended with exit code %1: %2").arg(Exit_Code).arg(line);
}

Launch_Result Start_Program(const QString& program, const QStringList& parameters, bool hidden, int limitMs,
                            const Progress_Function& progress, Overrun overrun)
{
    // Outcome starts as Not_Started, so each early return below reports a launch that never ran.
    Launch_Result r;
    const QFileInfo file(program);
    if (!file.exists()) {
        r.Error = QStringLiteral("the program %1 does not exist").arg(QDir::toNativeSeparators(program));
        return r;
    }
    auto process = std::make_unique<QProcess>();
    // Standard error is merged into standard output, so one ordered stream feeds both the progress
    // lines and Output.
    process->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_WIN
    if (hidden)
        process->setCreateProcessArgumentsModifier(
            [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#else
    Q_UNUSED(hidden);
#endif
    process->start(program, parameters, QIODevice::ReadOnly);
    if (!process->waitForStarted(10000)) {
        r.Error = QStringLiteral("the program %1 cannot be started: %2")
                      .arg(QDir::toNativeSeparators(program), process->errorString());
        // A process that is still starting after 10 s is killed, so no child outlives the failed
        // call.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        return r;
    }

    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    auto report = [&](bool flush) {
        pending += process->readAll();
        Launch_Progress p;
        p.Elapsed_Ms = clock.elapsed();
        p.New_Lines = Take_Lines(pending, flush);
        r.Output += p.New_Lines;
        if (progress)
            progress(p);
    };
    // The state is checked again after the 20 ms wait, so a program that has just ended skips
    // straight to the final read below.
    while (process->state() != QProcess::NotRunning) {
        process->waitForFinished(20);
        if (process->state() == QProcess::NotRunning)
            break;
        report(false);
        if (clock.elapsed() > limitMs) {
            r.Outcome = Launch_Result::Kind::Timed_Out;
            // The flush also hands an unfinished last line to the caller before the process is
            // given up.
            report(true);
            // Releasing the process stops the unique_ptr from deleting it while it is still
            // running. Its earlier connections are cut before it is handed on.
            QProcess* still = process.release();
            QObject::disconnect(still, nullptr, nullptr, nullptr);
            if (overrun == Overrun::Leave_Running && QCoreApplication::instance()) {
                // Looked after by the application: its output is dropped and it is deleted once it ends.
                still->setParent(QCoreApplication::instance());
                // Draining its output keeps a program that is left running from blocking on a full
                // pipe.
                QObject::connect(still, &QProcess::readyRead, still, [still] { still->readAll(); });
                QObject::connect(still, &QProcess::finished, still, &QObject::deleteLater);
            } else {
                still->kill();
                still->waitForFinished(5000);
                delete still;
            }
            return r;
        }
    }
    // The final read collects whatever was printed between the last poll and the end.
    report(true);
    if (process->exitStatus() == QProcess::NormalExit) {
        r.Outcome = Launch_Result::Kind::Finished;
        r.Exit_Code = process->exitCode();
    } else {
        r.Outcome = Launch_Result::Kind::Crashed;
        r.Error = QStringLiteral("the program %1 ended abnormally: %2")
                      .arg(QDir::toNativeSeparators(program), process->errorString());
    }
    return r;
}

} // namespace swx
