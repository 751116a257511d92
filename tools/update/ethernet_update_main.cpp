// Ethernet_Update: the updater program the configurator runs after it wrote the job file. It
// reads Ethernet_Update.xml (beside the program unless a path is given), sends each operation's
// file to the device over UDP, reads it back and compares it when the job asks, and starts the
// device's application after the last operation that asks for it.
//
//   Ethernet_Update [JOB_FILE] [--time-limit SECONDS]
//
// Prints one progress line per step to standard output. Exits 0 when every operation succeeded;
// otherwise prints one line "error: <reason>" to standard error and exits 1 (device or file
// fault) or 2 (unusable job or arguments).
#include "boot_protocol.h"
#include "update_job_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QThread>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>

using namespace swx;

namespace {

// The whole run must end within this limit, below the configurator's 150 s wait.
constexpr int Default_Time_Limit_S = 140;
// A request is repeated when its reply does not come: first after 100 ms, then each wait half
// as long again, at most 1 s; after 12 tries (about 8 s) the device counts as gone.
constexpr int First_Reply_Wait_Ms = 100;
// The wait grows by half each try: 100, 150, 225, 337, 505, 757, then 1000 six times. That totals
// 8074 ms for the 12 tries.
constexpr int Longest_Reply_Wait_Ms = 1000;
constexpr int Tries = 12;

// Flushed at once, so a program reading the pipe sees each step as it happens.
void Say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// stdout is flushed first so progress lines come before the error. Newlines become blanks so the
// reason stays on one line. The return value is the exit code main returns.
int Fail(const QString& reason, int code = 1)
{
    QString line = reason;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fflush(stdout);
    std::fprintf(stderr, "error: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    return code;
}

// Uppercase, padded to at least five digits: 0x7000 gives "0x07000" and 0x80000 gives "0x80000".
QString Hex(std::uint32_t v)
{
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(5, QLatin1Char('0'));
}

// One link per operation, each with a new random session. Clock is a reference to the run's timer
// in main, so it must outlive the link, and the time limit covers the whole run.
class Device_Link {
public:
    Device_Link(const QHostAddress& host, std::uint16_t port, std::uint16_t portSec, const QElapsedTimer& clock,
                qint64 limitMs)
        : Host(host)
        , Port(port)
        , Port_Sec(portSec)
        , Clock(clock)
        , Limit_Ms(limitMs)
        , Session(QRandomGenerator::global()->generate())
    {
    }

    bool Open(QString& error)
    {
        // Replies come back to the address the device is reached from: the loopback address for a
        // device on this computer, any address otherwise.
        const QHostAddress local = Host.isLoopback() ? QHostAddress(QHostAddress::LocalHost)
                                                     : QHostAddress(QHostAddress::AnyIPv4);
        // Port 0 lets the system pick a free local port; replies come back to it.
        if (!Socket.bind(local, 0)) {
            error = QStringLiteral("no UDP socket can be opened: %1").arg(Socket.errorString());
            return false;
        }
        return true;
    }

    // Sends one request and waits for its reply, repeating it as needed. On success `reply`
    // holds the reply's payload after the status byte.
    bool Request(std::uint8_t kind, const QByteArray& payload, bool secondary, QByteArray& reply, QString& error)
    {
        boot::Packet request;
        request.Kind = kind;
        request.Session = Session;
        // Sequence is raised once per request, not per try, so every repeat carries the same
        // number and the device replays its earlier reply instead of doing the work twice.
        request.Sequence = ++Sequence;
        request.Payload = payload;
        const QByteArray bytes = boot::Encode(request);
        const std::uint16_t port = secondary ? Port_Sec : Port;
        int wait = First_Reply_Wait_Ms;
        for (int attempt = 1; attempt <= Tries; ++attempt) {
            // Checked before each try, so a run can pass the limit by at most one wait.
            if (Clock.elapsed() > Limit_Ms) {
                error = QStringLiteral("the update did not finish within %1 s").arg(Limit_Ms / 1000);
                return false;
            }
            // Repeats counts every send after the first one of each request; the total is printed
            // at the end of the operation.
            if (attempt > 1)
                ++Repeats;
            Socket.writeDatagram(bytes, Host, port);
            QElapsedTimer t;
            t.start();
            for (;;) {
                const qint64 left = wait - t.elapsed();
                if (left <= 0)
                    break;
                // waitForReadyRead returns false both on a timeout and on an error. The 1 ms pause
                // keeps the loop from spinning, and `left` is recomputed before the next wait.
                if (!Socket.hasPendingDatagrams() && !Socket.waitForReadyRead(int(left))) {
                    QThread::msleep(1); // a socket error returns at once: don't spin
                    continue;
                }
                while (Socket.hasPendingDatagrams()) {
                    const QByteArray datagram = Socket.receiveDatagram().data();
                    boot::Packet answer;
                    // A reply must match the request's type with the reply bit, the session and
                    // this sequence number; anything else is skipped while waiting continues.
                    if (!boot::Decode(datagram, answer) || answer.Kind != (kind | boot::Reply_Bit)
                        || answer.Session != Session || answer.Sequence != request.Sequence)
                        continue; // a late reply to an earlier try, or not ours
                    if (answer.Payload.isEmpty()) {
                        error = QStringLiteral("the device answered %1 without a status").arg(boot::Type_Name(kind));
                        return false;
                    }
                    // A refusal ends the request at once without repeats; its reason is the UTF-8
                    // text after the status byte.
                    if (std::uint8_t(answer.Payload[0]) != boot::Accepted) {
                        error = QStringLiteral("the device refused %1: %2")
                                    .arg(boot::Type_Name(kind), QString::fromUtf8(answer.Payload.mid(1)));
                        return false;
                    }
                    reply = answer.Payload.mid(1);
                    return true;
                }
            }
            // Waits grow by half, up to Longest_Reply_Wait_Ms, as traced at the constants above.
            wait = std::min(wait * 3 / 2, Longest_Reply_Wait_Ms);
        }
        error = QStringLiteral("the device at %1 port %2 does not answer (%3 sent %4 times without a reply)")
                    .arg(Host.toString())
                    .arg(port)
                    .arg(boot::Type_Name(kind))
                    .arg(Tries);
        return false;
    }

    int Repeats = 0;

private:
    QUdpSocket Socket;
    QHostAddress Host;
    std::uint16_t Port;
    std::uint16_t Port_Sec;
    const QElapsedTimer& Clock;
    qint64 Limit_Ms;
    std::uint32_t Session;
    std::uint32_t Sequence = 0;
};

// Runs one operation. Returns 0 or the exit code after printing the reason.
int Run_Operation(const updater::Job_Operation& op, int number, int count, const QElapsedTimer& clock,
                  qint64 limitMs)
{
    // The job may carry native separators, such as backslashes; the file is opened with forward
    // slashes.
    const QString name = QDir::fromNativeSeparators(op.File);
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("operation %1: the file %2 cannot be read: %3").arg(number).arg(op.File,
                                                                                                   f.errorString()));
    // The whole image is held in memory, since its CRC-32 goes into BEGIN before any DATA is sent.
    const QByteArray image = f.readAll();
    if (image.isEmpty())
        return Fail(QStringLiteral("operation %1: the file %2 is empty").arg(number).arg(op.File));
    Say(QStringLiteral("operation %1 of %2: %3, %4 bytes to %5")
            .arg(number)
            .arg(count)
            .arg(QFileInfo(name).fileName())
            .arg(image.size())
            .arg(Hex(op.Start_Address)));
    if (op.GoToBoot_Before || op.GoToApp_Before)
        Say(QStringLiteral("  note: the device is already in its boot loader; the switch before the operation is left out"));

    QHostAddress host;
    // Anything that is not an IPv4 address is a fault of the job, not of the device, hence exit
    // code 2.
    if (!host.setAddress(op.IP_Address) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return Fail(QStringLiteral("operation %1: the device address '%2' is not an IPv4 address").arg(number).arg(
                        op.IP_Address),
                    2);
    // A new link for each operation, so each operation opens its own session with HELLO.
    Device_Link link(host, op.Port, op.Port_Sec, clock, limitMs);
    QString error;
    QByteArray reply;
    if (!link.Open(error))
        return Fail(error);
    auto failed = [&](const QString& what) {
        return Fail(QStringLiteral("operation %1 (%2 to %3): %4")
                        .arg(number)
                        .arg(QFileInfo(name).fileName(), Hex(op.Start_Address), what));
    };

    if (!link.Request(boot::Hello, {}, false, reply, error))
        return failed(error);
    // The device name is printed only once, for the first operation.
    if (number == 1)
        Say(QStringLiteral("  device: %1 at %2").arg(QString::fromUtf8(reply), op.IP_Address));

    // The BEGIN payload is 13 bytes: address, length, CRC-32 and one flag byte.
    QByteArray begin;
    boot::Put_U32(begin, op.Start_Address);
    boot::Put_U32(begin, std::uint32_t(image.size()));
    boot::Put_U32(begin, boot::Crc32(image));
    begin.append(char(op.Erase_Memory ? boot::Flag_Erase : 0));
    if (!link.Request(boot::Begin, begin, false, reply, error))
        return failed(error);
    int shownQuarter = 0;
    // A 3000-byte image goes in three DATA requests at offsets 0, 1024 and 2048, the last carrying
    // 952 bytes.
    for (qsizetype offset = 0; offset < image.size(); offset += boot::Max_Chunk) {
        QByteArray data;
        boot::Put_U32(data, std::uint32_t(offset));
        data.append(image.mid(offset, boot::Max_Chunk));
        if (!link.Request(boot::Data, data, false, reply, error))
            return failed(QStringLiteral("%1 (at byte %2)").arg(error).arg(offset));
        // The last chunk counts as the whole image, which gives quarter 4; that is never shown,
        // and "written" follows instead. For 3000 bytes, offset 1024 gives 1024*4/3000 = 1, so
        // only "sent 25%" is printed.
        const int quarter = int((offset + boot::Max_Chunk >= image.size() ? image.size() : offset) * 4 / image.size());
        if (quarter > shownQuarter && quarter < 4) {
            shownQuarter = quarter;
            Say(QStringLiteral("  sent %1%").arg(quarter * 25));
        }
    }
    // END is where the device checks the CRC-32 and, for bank 1, its checksum; a refusal there
    // leaves memory unchanged.
    if (!link.Request(boot::End, {}, false, reply, error))
        return failed(error);
    Say(QStringLiteral("  written"));

    // Read-back goes to the secondary port in chunks of at most 1024 bytes, which fit the u16
    // length.
    if (op.Read_Back) {
        for (qsizetype offset = 0; offset < image.size(); offset += boot::Max_Chunk) {
            const qsizetype n = std::min<qsizetype>(boot::Max_Chunk, image.size() - offset);
            QByteArray read;
            boot::Put_U32(read, op.Start_Address + std::uint32_t(offset));
            boot::Put_U16(read, std::uint16_t(n));
            if (!link.Request(boot::Read, read, true, reply, error))
                return failed(QStringLiteral("read-back: %1").arg(error));
            const QByteArray expected = image.mid(offset, n);
            // Finds the first differing byte within the chunk. A mismatch at byte 0x200 of the
            // chunk at offset 0 is reported as 0x00200.
            if (reply != expected) {
                qsizetype at = 0;
                while (at < std::min(reply.size(), expected.size()) && reply[at] == expected[at])
                    ++at;
                if (at < std::min(reply.size(), expected.size()))
                    return failed(QStringLiteral("read-back differs from the file at byte %1 (device 0x%2, file 0x%3)")
                                      .arg(Hex(std::uint32_t(offset + at)))
                                      .arg(std::uint8_t(reply[at]), 2, 16, QLatin1Char('0'))
                                      .arg(std::uint8_t(expected[at]), 2, 16, QLatin1Char('0')));
                // Reached only when one chunk is a prefix of the other, that is, when the lengths
                // differ.
                return failed(QStringLiteral("read-back gave %1 bytes at byte %2 where %3 were asked")
                                  .arg(reply.size())
                                  .arg(Hex(std::uint32_t(offset)))
                                  .arg(n));
            }
        }
        Say(QStringLiteral("  read back and compared: identical"));
    }

    // At most 64 bytes of data go with a command; the return value is 0 or the exit code from
    // failed.
    auto command = [&](std::uint32_t address, std::uint8_t code, const QByteArray& bytes, const QString& what) {
        QByteArray c;
        boot::Put_U32(c, address);
        c.append(char(code));
        c.append(bytes.left(boot::Max_Command_Data));
        if (!link.Request(boot::Command, c, false, reply, error))
            return failed(QStringLiteral("%1: %2").arg(what, error));
        return 0;
    };
    if (op.Write_CSS) {
        QByteArray crc;
        // The image check is the image's CRC-32, stored as 4 little-endian bytes at Address_CSS.
        boot::Put_U32(crc, boot::Crc32(image));
        if (const int code = command(op.Address_CSS, op.Command_CSS, crc, QStringLiteral("image check")))
            return code;
        Say(QStringLiteral("  image check written at %1").arg(Hex(op.Address_CSS)));
    }
    if (op.Write_Internal_Data) {
        if (const int code = command(op.WID_Address, op.WID_Command, op.WID_Data, QStringLiteral("internal data")))
            return code;
        Say(QStringLiteral("  internal data written at %1").arg(Hex(op.WID_Address)));
    }
    // GO_APP is sent only when the operation asks for it, after its writes and read-back.
    if (op.GoToApp_After) {
        if (!link.Request(boot::Go_App, {}, false, reply, error))
            return failed(QStringLiteral("start of the application: %1").arg(error));
        Say(QStringLiteral("  device started its application"));
    }
    if (link.Repeats > 0)
        Say(QStringLiteral("  %1 requests repeated").arg(link.Repeats));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString jobPath;
    int limitS = Default_Time_Limit_S;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A trailing "--time-limit" with no value falls through to the unknown-argument branch.
        if (a == QLatin1String("--time-limit") && i + 1 < args.size()) {
            bool ok = false;
            limitS = args[++i].toInt(&ok);
            if (!ok || limitS <= 0)
                return Fail(QStringLiteral("--time-limit needs a number of seconds above 0"), 2);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            Say(QStringLiteral("usage: Ethernet_Update [JOB_FILE] [--time-limit SECONDS]"));
            return 0;
        } else if (!a.startsWith(QLatin1String("--")) && jobPath.isEmpty()) {
            jobPath = a;
        } else {
            return Fail(QStringLiteral("unknown argument '%1'; usage: Ethernet_Update [JOB_FILE] [--time-limit SECONDS]")
                            .arg(a),
                        2);
        }
    }
    // Without a path given, the job is read from beside the program itself.
    if (jobPath.isEmpty())
        jobPath = QCoreApplication::applicationDirPath() + QStringLiteral("/Ethernet_Update.xml");

    updater::Job job;
    QString error;
    // Any fault in reading the job gives exit code 2, like a bad argument.
    if (!updater::Read_Job(jobPath, job, error))
        return Fail(error, 2);
    Say(QStringLiteral("%1: %2 operation(s) for the device at %3")
            .arg(job.Title.isEmpty() ? QStringLiteral("Ethernet_Update") : job.Title)
            .arg(job.Operations.size())
            .arg(job.IP_Address));

    // Started after the job is read, so the limit covers the operations only.
    QElapsedTimer clock;
    clock.start();
    const int count = int(job.Operations.size());
    // Stops at the first failing operation and returns its code; later operations are not run.
    for (int k = 0; k < count; ++k)
        if (const int code = Run_Operation(job.Operations[size_t(k)], k + 1, count, clock, qint64(limitS) * 1000))
            return code;
    Say(QStringLiteral("update complete in %1 s").arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    return 0;
}
