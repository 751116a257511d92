#pragma once
// Launching the updater program and waiting for it, with a limit, while the caller shows the
// wait (elapsed time and the program's output lines).
#include <QString>
#include <QStringList>
#include <functional>

namespace swx {

// How long the update step waits for the updater.
constexpr int Updater_Wait_Limit_Ms = 150000;

struct Launch_Progress {
    qint64 Elapsed_Ms = 0;
    QStringList New_Lines; // output lines (standard output and error) printed since the last call
};
// Called about every 20 ms while the program runs.
using Progress_Function = std::function<void(const Launch_Progress&)>;

struct Launch_Result {
    enum class Kind {
        Finished,    // ended by itself; Exit_Code holds its exit code
        Crashed,     // ended by a signal or an exception
        Not_Started, // missing, not executable, or refused by the system (Error says why)
        Timed_Out,   // still running when the limit passed
    };
    Kind Outcome = Kind::Not_Started;
    int Exit_Code = -1;
    QString Error;
    QStringList Output; // every line the program printed, in order

    bool Succeeded() const { return Outcome == Kind::Finished && Exit_Code == 0; }
    // The last non-empty output line (the updater's one-line reason when it fails), or empty.
    QString Last_Line() const;
    // Why a program that ended with a non-zero exit code failed: its exit code and its last
    // line, without a leading "error: ".
    QString Failure_Reason() const;
};

// What happens to a program still running when the limit passes.
enum class Overrun {
    Leave_Running, // it keeps running; it is looked after until it ends or the process quits
    Stop,          // it is killed
};

// Starts `program` with `parameters` in the current folder and waits for it to end, at most
// `limitMs`, calling `progress` meanwhile. `hidden` asks for no console window where the platform
// would open one.
Launch_Result Start_Program(const QString& program, const QStringList& parameters, bool hidden, int limitMs,
                            const Progress_Function& progress, Overrun overrun = Overrun::Leave_Running);

// The one seam of the launch: tests may put another launcher in place of Start_Program.
using Launch_Function = std::function<Launch_Result(const QString& program, const QStringList& parameters,
                                                    bool hidden, int limitMs, const Progress_Function& progress)>;

} // namespace swx
