/*
 * Runs a device update without windows. It parses the options, builds and writes the project's
 * banks, and checks that the device answers ICMP echo. It then writes the boot job into the
 * workspace folder and starts the updater from the program's folder, relaying its output lines.
 * Each step ends the command with exit code 1 on failure, so no job is written for a project that
 * does not build or a device that does not answer. Usage errors exit with 2.
 */
#include "cli/update_command.h"

#include "cli/cli_workspace.h"

#include "image/image_builder.h"
#include "texts/text_table.h"
#include "update/boot_job.h"
#include "update/program_launch.h"
#include "update/reachability.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char Usage[] = "usage: swx9k41-cli update PROJECT_DIR --ip A.B.C.D [--option 0|1|2] [--read-back|--no-read-back]\n"
                     "                          [--port N] [--port-sec N]\n"
                     "  --option     0 firmware and configuration (default), 1 firmware, 2 configuration\n"
                     "  --port       the device's boot port named in the job (default 2008)\n"
                     "  --port-sec   the device's secondary boot port named in the job (default 2007)\n";

int Usage_Error(const char* why)
{
    std::fprintf(stderr, "swx9k41-cli update: %s\n%s", why, Usage);
    return 2;
}

// Newlines become blanks so each failure stays a single "error:" line on stderr. Always returns 1.
int Fail(QString message)
{
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "error: %s\n", message.toUtf8().constData());
    return 1;
}

// Flushes after each line so progress appears at once, even when stdout is a pipe.
void Say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Accepts only whole numbers from 1 to 65535. Inputs such as "0", "70000" or "80a" leave port
// unchanged and return false.
bool Port_Argument(const char* text, std::uint16_t& port)
{
    bool ok = false;
    const int v = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || v < 1 || v > 65535)
        return false;
    port = std::uint16_t(v);
    return true;
}

} // namespace

int Run_Update_Command(int argc, char** argv)
{
    QString projectDir;
    QString ip;
    int option = swx::Update_Firmware_And_Configuration;
    bool readBack = true;
    std::uint16_t port = swx::update::Boot_Port;
    std::uint16_t portSec = swx::update::Boot_Port_Sec;
    // An option missing its value falls to the last branch, as does a second plain word or any
    // other word starting with '-'. --read-back and --no-read-back may repeat, and the last one
    // wins.
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--ip") == 0 && hasValue) {
            ip = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(a, "--option") == 0 && hasValue) {
            const QString v = QString::fromLocal8Bit(argv[++i]);
            if (v != QLatin1String("0") && v != QLatin1String("1") && v != QLatin1String("2"))
                return Usage_Error("--option takes 0, 1 or 2");
            option = v.toInt();
        } else if (std::strcmp(a, "--read-back") == 0) {
            readBack = true;
        } else if (std::strcmp(a, "--no-read-back") == 0) {
            readBack = false;
        } else if (std::strcmp(a, "--port") == 0 && hasValue) {
            if (!Port_Argument(argv[++i], port))
                return Usage_Error("--port takes a port number 1 to 65535");
        } else if (std::strcmp(a, "--port-sec") == 0 && hasValue) {
            if (!Port_Argument(argv[++i], portSec))
                return Usage_Error("--port-sec takes a port number 1 to 65535");
        } else if (a[0] != '-' && projectDir.isEmpty()) {
            projectDir = QDir::cleanPath(QString::fromLocal8Bit(a));
        } else {
            return Usage_Error("unknown or incomplete argument");
        }
    }
    if (projectDir.isEmpty())
        return Usage_Error("PROJECT_DIR is missing");
    if (ip.isEmpty())
        return Usage_Error("--ip is missing");

    swx::Text_Table texts;
    texts.Load_Default_Texts();
    // The address is checked before the project folder is checked or anything is built.
    if (!swx::Split_IP_Address(ip).Ok)
        return Usage_Error(qPrintable(texts[1037] + QStringLiteral(": '") + ip + QLatin1Char('\''))); // "Error!!! Check the Ip Address"
    if (!QFileInfo(projectDir).isDir())
        return Fail(QStringLiteral("the project folder %1 does not exist").arg(projectDir));

    // The program's folder holds the updater; the workspace folder the job file and MASTER.
    static int appArgc = 1;
    // QCoreApplication keeps references to argc and argv, so they are static to outlive it. An
    // application is created only when none exists, so applicationDirPath works in both cases.
    static char appName[] = "swx9k41-cli";
    static char* appArgv[] = {appName, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(appArgc, appArgv);
    const QString dirProgram = QCoreApplication::applicationDirPath();
    const QString dirWorkspace = Cli_Workspace_Folder();

    QString error;
    if (!swx::Build_And_Write_Banks(swx::Image_Files::In_Folder(projectDir), projectDir, &error))
        return Fail(error);
    Say(QStringLiteral("banks written to %1").arg(QDir::toNativeSeparators(projectDir + QStringLiteral("/bin"))));

    const swx::Ping_Result ping = swx::Send_Ping(ip, swx::Icmp_Echo);
    // A refused echo request, the Status 2 case and any other missing answer each get their own
    // message from the text table.
    if (!ping.Answered) {
        if (ping.Not_Permitted)
            return Fail(texts[1030] + ping.Error); // "Error!!! This computer does not let the configurator send ICMP echo requests: "
        if (ping.Status == 2)
            return Fail(texts[1036]); // "Device Not Found!"
        return Fail(texts[1037] + QStringLiteral(": ") + ping.Error); // "Error!!! Check the Ip Address"
    }
    Say(QStringLiteral("device %1 answered %2 echo requests").arg(ip).arg(ping.Answers));

    swx::Boot_Job job = swx::Boot_Job::Of(dirWorkspace + QStringLiteral("/MASTER"), projectDir, ip, option, readBack);
    // The ports from --port and --port-sec are set on the job after Boot_Job::Of builds it, and
    // before the job file is compiled.
    job.Boot_Port = port;
    job.Boot_Port_Sec = portSec;
    // The workspace folder is created when absent, before the job file is written into it.
    if (!QFileInfo(dirWorkspace).isDir())
        QDir().mkpath(dirWorkspace);
    if (!swx::Compile_XML_Parameter_New_Boot(job, dirWorkspace, &error))
        return Fail(error);
    Say(QStringLiteral("job written to %1").arg(QDir::toNativeSeparators(swx::Job_File_Path(dirWorkspace))));
    QStringList updaterArgs;
    // The updater gets the job file's path as its only argument when the workspace is not the
    // program's folder; otherwise it starts with no arguments.
    if (dirWorkspace != QDir::cleanPath(dirProgram))
        updaterArgs.append(swx::Job_File_Path(dirWorkspace));

    // A script waits for a definite end: an updater still running at the limit is stopped.
    const swx::Launch_Result run = swx::Start_Program(
        swx::Updater_Program_Path(dirProgram), updaterArgs, true, swx::Updater_Wait_Limit_Ms,
        [](const swx::Launch_Progress& p) {
            for (const QString& line : p.New_Lines)
                Say(line);
        },
        swx::Overrun::Stop);
    // A finished updater with a nonzero exit code fails with Failure_Reason. A crash or a failed
    // start fails with run.Error, and a timeout reports the limit in whole seconds.
    switch (run.Outcome) {
    case swx::Launch_Result::Kind::Finished:
        if (run.Exit_Code != 0)
            return Fail(run.Failure_Reason());
        Say(QStringLiteral("update done"));
        return 0;
    case swx::Launch_Result::Kind::Crashed:
    case swx::Launch_Result::Kind::Not_Started:
        return Fail(run.Error);
    case swx::Launch_Result::Kind::Timed_Out:
        return Fail(QStringLiteral("the updater did not end within %1 s and was stopped").arg(swx::Updater_Wait_Limit_Ms / 1000));
    }
    return 1;
}
