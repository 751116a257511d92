/*
 * Support code for the update tests, which starts and drives other processes and kernel state.
 * Sim_Process starts x9k41-sim with port 0 for both ports and reads the ports it chose from its
 * merged output, stopping it on destruction if it is still running. Test_Network_Namespace makes a
 * uniquely named namespace with `ip`, sets up a veth pair inside it, and deletes it on
 * destruction. Its Enter moves the calling thread in with setns, keeping a descriptor of the old
 * namespace for Leave. Drop_Raw_Socket_Capability clears one bit of the calling thread's effective
 * capabilities. Qt_Warning_Catcher installs a process-wide message handler that records messages
 * of warning level and above under a mutex.
 */
#include "update_test_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <atomic>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace swx::test {

QString Bin_Dir()
{
    // SWX_BIN_DIR must be defined at compile time; it is the folder holding the built programs.
    return QStringLiteral(SWX_BIN_DIR);
}

// The old copy is removed first because QFile::copy does not overwrite an existing file; the
// result is the copy's success.
bool Copy_Program(const QString& name, const QString& dir)
{
    QDir().mkpath(dir);
    const QString to = dir + QLatin1Char('/') + name;
    QFile::remove(to);
    return QFile::copy(Bin_Dir() + QLatin1Char('/') + name, to);
}

// Reads the whole image and slices it. An unreadable file gives an empty array, and a range past
// the end gives fewer bytes than asked, so a comparison with the expected bytes fails.
QByteArray Flash_Bytes(const QString& flashFile, quint32 address, qsizetype size)
{
    QFile f(flashFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().mid(address, size);
}

// ---------------------------------------------------------------------------------------------

Sim_Process::Sim_Process(const QStringList& options)
{
    // Standard output and standard error form one stream, so both the "listening" line and the
    // text that Output returns come from it.
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.start(Bin_Dir() + QStringLiteral("/x9k41-sim"),
                  QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--port-sec"),
                              QStringLiteral("0"), QStringLiteral("--idle-exit"), QStringLiteral("120")}
                      + options);
    if (!Process.waitForStarted(20000)) {
        Error = QStringLiteral("x9k41-sim does not start: ") + Process.errorString();
        return;
    }
    static const QRegularExpression listening(QStringLiteral("listening on \\S+ ports (\\d+) (\\d+)"));
    QElapsedTimer t;
    t.start();
    // Polls for up to 30 s, stopping early when the simulator has already exited; Port then stays
    // 0, so Started is false.
    while (t.elapsed() < 30000) {
        const QRegularExpressionMatch m = listening.match(QString::fromLocal8Bit(Output()));
        if (m.hasMatch()) {
            Port = quint16(m.captured(1).toUInt());
            Port_Sec = quint16(m.captured(2).toUInt());
            return;
        }
        if (Process.state() == QProcess::NotRunning)
            break;
        Process.waitForReadyRead(100);
    }
    // The error carries everything the simulator printed, which is usually its reason for not
    // starting.
    Error = QStringLiteral("x9k41-sim did not start listening: ") + QString::fromLocal8Bit(Output());
}

Sim_Process::~Sim_Process()
{
    // A simulator that already ended, as Wait_For_End expects, is left alone.
    if (Process.state() == QProcess::NotRunning)
        return;
    // If SIGTERM is not obeyed within 5 s, the process is killed.
    Process.terminate(); // SIGTERM to its pid
    if (!Process.waitForFinished(5000)) {
        Process.kill();
        Process.waitForFinished(5000);
    }
}

bool Sim_Process::Wait_For_End(int ms)
{
    // Returns at once when the process has already ended; otherwise waits at most `ms`.
    if (Process.state() != QProcess::NotRunning)
        Process.waitForFinished(ms);
    return Process.state() == QProcess::NotRunning;
}

// readAll drains QProcess's buffer, so the text is gathered in Printed and each call returns
// everything since the start. The loop ends once 100 ms pass with nothing new, or when the process
// has ended.
QByteArray Sim_Process::Output()
{
    // What it printed may still sit in the pipe.
    while (Process.state() != QProcess::NotRunning && Process.waitForReadyRead(100))
        Printed += Process.readAll();
    Printed += Process.readAll();
    return Printed;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Runs `ip` with a 20 s limit and returns its exit code, or -1 on a timeout or crash. The merged
// output is trimmed and stored in `output` when one is given.
int Run_Ip(const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Together with the pid, this makes each namespace name unique within one process and across test
// processes running at once.
std::atomic<int> Namespace_Counter{0};

} // namespace

Test_Network_Namespace::Test_Network_Namespace()
{
    // Each early return leaves Reason set, so Made is false and the test can skip with that text.
    if (::geteuid() != 0) {
        Reason = QStringLiteral("making a network namespace needs root");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()) {
        Reason = QStringLiteral("the program ip (iproute2) is not installed");
        return;
    }
    Name = QStringLiteral("swx-upd-%1-%2").arg(::getpid()).arg(Namespace_Counter++);
    QString out;
    if (Run_Ip({QStringLiteral("netns"), QStringLiteral("add"), Name}, &out) != 0) {
        Reason = QStringLiteral("ip netns add failed: ") + out;
        // Name is cleared only when the namespace was not made, so the destructor never deletes a
        // namespace it does not own. When a later step fails, Name stays, and the namespace is
        // removed.
        Name.clear();
        return;
    }
    // Run with `-n Name`, so the veth pair and its address live inside the namespace and never
    // touch the host's links.
    const QStringList steps[] = {
        {QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("swxa"), QStringLiteral("type"),
         QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("swxb")},
        {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.213.7.1/24"), QStringLiteral("dev"),
         QStringLiteral("swxa")},
        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("swxa"), QStringLiteral("up")},
        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("swxb"), QStringLiteral("up")},
        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
    };
    for (const QStringList& step : steps) {
        if (Run_Ip(QStringList{QStringLiteral("-n"), Name} + step, &out) != 0) {
            Reason = QStringLiteral("ip %1 failed in the namespace: %2").arg(step.join(QLatin1Char(' ')), out);
            return;
        }
    }
}

Test_Network_Namespace::~Test_Network_Namespace()
{
    // Leave acts on the thread that destroys the object, and only when Saved_Fd holds a
    // descriptor.
    Leave();
    if (!Name.isEmpty())
        Run_Ip({QStringLiteral("netns"), QStringLiteral("del"), Name});
}

bool Test_Network_Namespace::Enter()
{
    // `ip netns add` keeps the namespace under /run/netns/<name>; opening that file gives the
    // descriptor setns needs.
    const QByteArray path = QByteArrayLiteral("/run/netns/") + Name.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The calling thread's current namespace is kept so that Leave can return to it. setns changes
    // only this thread, so sockets opened elsewhere are unaffected.
    Saved_Fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const bool ok = Saved_Fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return ok;
}

void Test_Network_Namespace::Leave()
{
    // Without a matching Enter there is nothing to restore.
    if (Saved_Fd < 0)
        return;
    ::setns(Saved_Fd, CLONE_NEWNET);
    ::close(Saved_Fd);
    Saved_Fd = -1;
}

bool Test_Network_Namespace::Exec(const QString& shellCommand)
{
    // `ip netns exec` runs sh -c inside the namespace; the result is true only on exit code 0, as
    // Run_Ip reports it.
    return Run_Ip({QStringLiteral("netns"), QStringLiteral("exec"), Name, QStringLiteral("sh"), QStringLiteral("-c"),
                   shellCommand})
        == 0;
}

bool Drop_Raw_Socket_Capability()
{
    // Version 3 uses two 32-bit words per set, hence two data structs; pid 0 in the header means
    // the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // CAP_NET_RAW (13) lives in word 0, bit 13. Only the effective set is cleared; the permitted
    // and inheritable sets are written back unchanged.
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// ---------------------------------------------------------------------------------------------

namespace {

// State shared by the handler and the catcher. Previous holds one handler, so only one catcher can
// be live at a time.
QMutex Warnings_Lock;
QStringList Caught;
QtMessageHandler Previous = nullptr;

void Catch(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Warning, critical and fatal messages are recorded; debug and info are not.
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&Warnings_Lock);
        Caught.append(text);
    }
    // The earlier handler still receives every message, so output is not swallowed while a catcher
    // lives.
    if (Previous)
        Previous(type, context, text);
}

} // namespace

Qt_Warning_Catcher::Qt_Warning_Catcher()
{
    QMutexLocker lock(&Warnings_Lock);
    // Clears what an earlier catcher left, so Warnings lists only messages from this catcher's
    // lifetime.
    Caught.clear();
    Previous = qInstallMessageHandler(Catch);
}

Qt_Warning_Catcher::~Qt_Warning_Catcher()
{
    // Puts back the handler that was in place before this catcher.
    qInstallMessageHandler(Previous);
    Previous = nullptr;
}

QStringList Qt_Warning_Catcher::Warnings() const
{
    QMutexLocker lock(&Warnings_Lock);
    // Returns a copy taken under the lock, so later messages do not change the list the caller
    // holds.
    return Caught;
}

} // namespace swx::test
