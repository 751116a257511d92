// x9k41-sim: a stand-in for the converter's boot loader, for tests and demonstrations. It listens
// on UDP (127.0.0.1 unless told otherwise) on the boot port and the secondary boot port, takes the
// updater's transfers into a simulated flash memory (firmware at 0x8000, bank 1 at 0x07000, bank 2
// at 0x80000), answers read-back, and refuses a bank 1 whose checksum is wrong.
//
//   x9k41-sim [--bind ADDRESS] [--port N] [--port-sec N]   ports 2008 and 2007 by default; 0 picks
//                                                           a free port
//             [--flash-file PATH]    load the flash from PATH at start, save it after every change
//             [--print]              print the banks it holds, decoded, when the application starts
//             [--exit-after-app]     end after the device was told to start its application
//             [--idle-exit SECONDS]  end after that long without a packet
//             [--drop-every N]       ignore every Nth packet received (a lossy network)
//             [--vanish-after N]     end without a word on the Nth packet (a device switched off)
//             [--corrupt-read-back]  answer read-back with one byte changed
//
// Prints "x9k41-sim: listening on ADDRESS ports PORT PORT_SEC" once both ports are open.
#include "boot_protocol.h"
#include "common/atomic_file.h"
#include "image/bank_dump.h"
#include "update/update_targets.h"

#include <QBitArray>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>
#include <map>
#include <memory>

using namespace swx;

namespace {

// The simulated flash is 0x100000 bytes and starts erased to 0xFF. A --flash-file must have
// exactly this size.
constexpr int Flash_Size = 0x100000;
// The bank 1 checksum covers the bytes before this offset and is stored as a 32-bit value at this
// offset.
constexpr std::uint32_t Bank1_Sum_Bytes = update::Bank1_Checksum_Offset;

void Say(const QString& line)
{
    std::fprintf(stdout, "x9k41-sim: %s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The value is padded to at least five hex digits but never cut: 0x7000 gives "0x07000" and
// 0x100000 gives "0x100000".
QString Hex(std::uint32_t v)
{
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(5, QLatin1Char('0'));
}

// Ports default to the update targets' boot ports. A zero for Idle_Exit_S, Drop_Every or
// Vanish_After leaves that behaviour off.
struct Options {
    QString Bind = QStringLiteral("127.0.0.1");
    int Port = update::Boot_Port;
    int Port_Sec = update::Boot_Port_Sec;
    QString Flash_File;
    bool Print = false;
    bool Exit_After_App = false;
    int Idle_Exit_S = 0;
    int Drop_Every = 0;
    int Vanish_After = 0;
    bool Corrupt_Read_Back = false;
};

// Owns the flash, both sockets and the session state. Both sockets feed Receive, so the boot port
// and the secondary port share one session, one reply cache and one transfer in progress.
class Device : public QObject {
public:
    explicit Device(const Options& o)
        : Opt(o)
        , Flash(Flash_Size, char(0xFF))
    {
    }

    // Called once before the event loop runs. The listening line is printed only after both binds
    // succeed, and it shows the bound port numbers, so a port of 0 reports the one the system
    // picked.
    bool Start()
    {
        if (!Opt.Flash_File.isEmpty()) {
            QFile f(Opt.Flash_File);
            if (f.exists()) {
                // A file of the wrong size is refused rather than padded or cut.
                if (!f.open(QIODevice::ReadOnly) || f.size() != Flash_Size) {
                    Say(QStringLiteral("the flash file %1 is not a %2-byte image").arg(Opt.Flash_File).arg(Flash_Size));
                    return false;
                }
                Flash = f.readAll();
            } else {
                Save(); // the file mirrors the flash from the start: all erased
            }
        }
        const QHostAddress bind(Opt.Bind);
        if (bind.isNull()) {
            Say(QStringLiteral("'%1' is not an address to listen on").arg(Opt.Bind));
            return false;
        }
        // Each lambda captures its own socket, and Receive uses that socket's address to tell the
        // secondary port apart.
        for (auto [socket, port] : {std::pair{&Main, Opt.Port}, std::pair{&Secondary, Opt.Port_Sec}}) {
            if (!socket->bind(bind, quint16(port))) {
                Say(QStringLiteral("cannot listen on %1 port %2: %3").arg(Opt.Bind).arg(port).arg(socket->errorString()));
                return false;
            }
            QUdpSocket* s = socket;
            connect(s, &QUdpSocket::readyRead, this, [this, s] { Receive(*s); });
        }
        // The timer is single-shot and restarted on every received datagram, so it fires only
        // after a full quiet period.
        if (Opt.Idle_Exit_S > 0) {
            Idle.setSingleShot(true);
            Idle.setInterval(Opt.Idle_Exit_S * 1000);
            connect(&Idle, &QTimer::timeout, this, [this] {
                Say(QStringLiteral("no packet for %1 s, ending").arg(Opt.Idle_Exit_S));
                Finish(0);
            });
            Idle.start();
        }
        Say(QStringLiteral("listening on %1 ports %2 %3").arg(Opt.Bind).arg(Main.localPort()).arg(Secondary.localPort()));
        return true;
    }

private:
    // One upload from BEGIN to END. Bytes holds the data at its offsets and Got marks each byte
    // that arrived, so chunks may come in any order or be repeated.
    struct Transfer {
        bool Active = false;
        std::uint32_t Address = 0;
        std::uint32_t Length = 0;
        std::uint32_t Crc = 0;
        std::uint8_t Flags = 0;
        QByteArray Bytes;
        QBitArray Got;
    };

    Options Opt;
    QByteArray Flash;
    QUdpSocket Main;
    QUdpSocket Secondary;
    QTimer Idle;
    // Counts every datagram received, including dropped and undecodable ones, for the drop and
    // vanish options.
    int Received = 0;
    // QCoreApplication::exit takes effect only back in the event loop, so datagrams still queued
    // are read and ignored once this is set.
    bool Gone = false;
    std::uint32_t Session = 0;
    bool Has_Session = false;
    std::map<std::uint32_t, QByteArray> Answered; // the replies of this session, by sequence number
    Transfer Current;
    // Print_Banks uses this map to learn how long bank 2 is.
    std::map<std::uint32_t, std::uint32_t> Stored; // address -> length of every stored transfer

    void Finish(int code)
    {
        Gone = true;
        QCoreApplication::exit(code);
    }

    void Receive(QUdpSocket& socket)
    {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            if (Gone)
                continue;
            ++Received;
            if (Opt.Idle_Exit_S > 0)
                Idle.start();
            // The vanish check comes before the drop check, so the Nth packet ends the run even
            // when it would also be dropped.
            if (Opt.Vanish_After > 0 && Received >= Opt.Vanish_After) {
                Say(QStringLiteral("switched off at packet %1").arg(Received));
                Finish(3);
                continue;
            }
            // With --drop-every 3, the datagrams counted 3, 6, 9 and so on are ignored without a
            // reply.
            if (Opt.Drop_Every > 0 && Received % Opt.Drop_Every == 0)
                continue;
            boot::Packet request;
            // Undecodable datagrams and packets with the reply bit set get no answer at all.
            if (!boot::Decode(d.data(), request) || (request.Kind & boot::Reply_Bit))
                continue;
            // The reply leaves through the socket the request came in on and goes to the sender's
            // address and port.
            const QByteArray reply = Answer(request, &socket == &Secondary);
            if (!reply.isEmpty())
                socket.writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
            // The run ends only after GO_APP's reply was written.
            if (request.Kind == boot::Go_App && Opt.Exit_After_App && !Gone)
                Finish(0);
        }
    }

    QByteArray Answer(const boot::Packet& request, bool secondary)
    {
        // A HELLO with a new session number starts over by dropping cached replies and any
        // unfinished transfer. A HELLO for the current session keeps them, and its reply comes
        // from the cache.
        if (request.Kind == boot::Hello && (!Has_Session || request.Session != Session)) {
            Session = request.Session;
            Has_Session = true;
            Answered.clear();
            Current = Transfer{};
        }
        boot::Packet reply;
        reply.Kind = std::uint8_t(request.Kind | boot::Reply_Bit);
        reply.Session = request.Session;
        reply.Sequence = request.Sequence;
        // Refusals outside the session are built anew on each request and are never cached.
        if (!Has_Session || request.Session != Session) {
            reply.Payload = Refuse(QStringLiteral("no session: send HELLO first"));
            return boot::Encode(reply);
        }
        // A repeated request gets the reply it got before; it is not carried out twice.
        if (const auto it = Answered.find(request.Sequence); it != Answered.end())
            return it->second;
        reply.Payload = Carry_Out(request, secondary);
        QByteArray bytes = boot::Encode(reply);
        Answered[request.Sequence] = bytes;
        // At most 64 replies are kept, and the smallest sequence number is dropped first, so a
        // much older repeat is carried out again.
        if (Answered.size() > 64)
            Answered.erase(Answered.begin());
        return bytes;
    }

    // Every reply payload starts with a status byte; Accepted may be followed by data.
    static QByteArray Accept(const QByteArray& data = {})
    {
        return QByteArray(1, char(boot::Accepted)) + data;
    }

    static QByteArray Refuse(const QString& why)
    {
        Say(QStringLiteral("refused: %1").arg(why));
        return QByteArray(1, char(boot::Refused)) + why.toUtf8();
    }

    // Length is compared before the subtraction so nothing wraps. With 0x100000 bytes of flash and
    // a length of 0x10, the highest allowed address is 0xFFFF0.
    bool In_Flash(std::uint32_t address, std::uint64_t length) const
    {
        return length <= std::uint64_t(Flash.size()) && address <= std::uint64_t(Flash.size()) - length;
    }

    QByteArray Carry_Out(const boot::Packet& r, bool secondary)
    {
        const QByteArray& p = r.Payload;
        switch (r.Kind) {
        case boot::Hello:
            return Accept(QByteArrayLiteral("X9K41 boot loader (simulated)"));
        case boot::Begin: {
            // The BEGIN payload holds the address, length and CRC as 32-bit values at bytes 0, 4
            // and 8, followed by a flag byte at byte 12.
            if (secondary || p.size() < 13)
                return Refuse(QStringLiteral("BEGIN belongs on the boot port with 13 bytes"));
            Transfer t;
            t.Address = boot::Get_U32(p, 0);
            t.Length = boot::Get_U32(p, 4);
            t.Crc = boot::Get_U32(p, 8);
            t.Flags = std::uint8_t(p[12]);
            if (t.Length == 0 || !In_Flash(t.Address, t.Length))
                return Refuse(QStringLiteral("%1 bytes at %2 do not fit the flash").arg(t.Length).arg(Hex(t.Address)));
            if (t.Address == update::Bank2_Address && t.Length > update::Bank2_Capacity)
                return Refuse(QStringLiteral("bank 2 of %1 bytes exceeds its %2 bytes").arg(t.Length).arg(
                    update::Bank2_Capacity));
            t.Active = true;
            t.Bytes = QByteArray(qsizetype(t.Length), '\0');
            t.Got = QBitArray(qsizetype(t.Length));
            // A new BEGIN replaces any unfinished transfer without a word.
            Current = t;
            return Accept();
        }
        case boot::Data: {
            if (!Current.Active)
                return Refuse(QStringLiteral("DATA without BEGIN"));
            // The payload is a 32-bit offset followed by at most Max_Chunk data bytes.
            if (p.size() < 4 || p.size() - 4 > boot::Max_Chunk)
                return Refuse(QStringLiteral("DATA of %1 bytes").arg(p.size()));
            const std::uint32_t offset = boot::Get_U32(p, 0);
            const qsizetype n = p.size() - 4;
            // The sum is taken in 64 bits, so a large offset cannot wrap around into range.
            if (std::uint64_t(offset) + std::uint64_t(n) > Current.Length)
                return Refuse(QStringLiteral("DATA at byte %1 beyond the %2 bytes announced").arg(offset).arg(
                    Current.Length));
            // A repeated chunk simply overwrites the same bytes.
            for (qsizetype k = 0; k < n; ++k) {
                Current.Bytes[offset + k] = p[4 + k];
                Current.Got.setBit(offset + k);
            }
            return Accept();
        }
        case boot::End:
            return End_Transfer();
        case boot::Read: {
            if (p.size() < 6)
                return Refuse(QStringLiteral("READ needs 6 bytes"));
            // READ reads the flash as stored, not a transfer still in progress. A count of 0 is
            // accepted and returns no data.
            const std::uint32_t address = boot::Get_U32(p, 0);
            const std::uint16_t n = boot::Get_U16(p, 4);
            if (n > boot::Max_Chunk || !In_Flash(address, n))
                return Refuse(QStringLiteral("READ of %1 bytes at %2").arg(n).arg(Hex(address)));
            QByteArray data = Flash.mid(address, n);
            // Flips bits in the middle byte so that a read-back comparison fails.
            if (Opt.Corrupt_Read_Back && !data.isEmpty())
                data[data.size() / 2] = char(data[data.size() / 2] ^ 0x5A);
            return Accept(data);
        }
        case boot::Command: {
            // The COMMAND payload is a 32-bit address, a command byte at byte 4, then the data.
            // The data goes straight into flash without a CRC check or an erase, and the command
            // byte is only printed.
            if (p.size() < 5 || p.size() - 5 > boot::Max_Command_Data)
                return Refuse(QStringLiteral("COMMAND of %1 bytes").arg(p.size()));
            const std::uint32_t address = boot::Get_U32(p, 0);
            const QByteArray data = p.mid(5);
            if (!In_Flash(address, std::uint64_t(data.size())))
                return Refuse(QStringLiteral("COMMAND at %1 outside the flash").arg(Hex(address)));
            Flash.replace(address, data.size(), data);
            Save();
            Say(QStringLiteral("command 0x%1: %2 bytes at %3")
                    .arg(std::uint8_t(p[4]), 2, 16, QLatin1Char('0'))
                    .arg(data.size())
                    .arg(Hex(address)));
            return Accept();
        }
        case boot::Go_App:
            Say(QStringLiteral("application started"));
            if (Opt.Print)
                Print_Banks();
            return Accept();
        default:
            return Refuse(QStringLiteral("unknown request %1").arg(r.Kind));
        }
    }

    QByteArray End_Transfer()
    {
        if (!Current.Active)
            return Refuse(QStringLiteral("END without BEGIN"));
        Transfer t = Current;
        // Current is cleared before any check, so after a refused END the updater must start again
        // with BEGIN.
        Current = Transfer{};
        const qsizetype missing = t.Got.size() - t.Got.count(true);
        if (missing > 0)
            return Refuse(QStringLiteral("%1 of %2 bytes never came").arg(missing).arg(t.Length));
        if (boot::Crc32(t.Bytes) != t.Crc)
            return Refuse(QStringLiteral("the bytes do not match their CRC-32"));
        if (t.Address == update::Bank1_Address) {
            if (t.Length != update::Bank1_Size)
                return Refuse(QStringLiteral("bank 1 must be %1 bytes, not %2").arg(update::Bank1_Size).arg(t.Length));
            // A bytewise sum that wraps at 32 bits, compared with the value Get_U32 reads right
            // after the summed bytes.
            std::uint32_t sum = 0;
            for (std::uint32_t k = 0; k < Bank1_Sum_Bytes; ++k)
                sum += std::uint8_t(t.Bytes[k]);
            const std::uint32_t stored = boot::Get_U32(t.Bytes, Bank1_Sum_Bytes);
            if (sum != stored)
                return Refuse(QStringLiteral("bank 1 checksum is 0x%1 but its bytes sum to 0x%2")
                                  .arg(stored, 8, 16, QLatin1Char('0'))
                                  .arg(sum, 8, 16, QLatin1Char('0')));
        }
        if (t.Flags & boot::Flag_Erase)
            Flash.replace(t.Address, t.Length, QByteArray(qsizetype(t.Length), char(0xFF)));
        Flash.replace(t.Address, t.Length, t.Bytes);
        // A later transfer to the same address replaces the recorded length.
        Stored[t.Address] = t.Length;
        Save();
        Say(QStringLiteral("stored %1 bytes at %2").arg(t.Length).arg(Hex(t.Address)));
        return Accept();
    }

    // The file is rewritten after every change. A failed write is only printed, and the run goes
    // on.
    void Save()
    {
        if (Opt.Flash_File.isEmpty())
            return;
        QString error;
        if (!Write_File_Atomic(Opt.Flash_File, Flash, &error))
            Say(error);
    }

    void Print_Banks()
    {
        const auto bank2 = Stored.find(update::Bank2_Address);
        // Bank 2 is shown with the length of its last stored transfer, or with its full capacity
        // when none was stored.
        const std::uint32_t bank2Size = bank2 != Stored.end() ? bank2->second : update::Bank2_Capacity;
        const QByteArray json = image::Dump_Banks_Json(Flash.mid(update::Bank1_Address, update::Bank1_Size),
                                                       Flash.mid(update::Bank2_Address, bank2Size));
        Say(QStringLiteral("holds bank 1 at %1 and bank 2 at %2:").arg(Hex(update::Bank1_Address), Hex(update::Bank2_Address)));
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
};

// Steps i onto the value only when one follows. The value must parse as an int within low and
// high.
bool Number_Argument(const QStringList& args, qsizetype& i, int low, int high, int& out)
{
    if (i + 1 >= args.size())
        return false;
    bool ok = false;
    const int v = args[++i].toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        // --bind or --flash-file without a following value falls through to the final else and
        // prints the usage.
        if (a == QLatin1String("--bind") && i + 1 < args.size())
            o.Bind = args[++i];
        else if (a == QLatin1String("--port"))
            ok = Number_Argument(args, i, 0, 65535, o.Port);
        else if (a == QLatin1String("--port-sec"))
            ok = Number_Argument(args, i, 0, 65535, o.Port_Sec);
        else if (a == QLatin1String("--flash-file") && i + 1 < args.size())
            o.Flash_File = args[++i];
        else if (a == QLatin1String("--print"))
            o.Print = true;
        else if (a == QLatin1String("--exit-after-app"))
            o.Exit_After_App = true;
        else if (a == QLatin1String("--idle-exit"))
            ok = Number_Argument(args, i, 1, 86400, o.Idle_Exit_S);
        else if (a == QLatin1String("--drop-every"))
            ok = Number_Argument(args, i, 2, 1000000, o.Drop_Every);
        else if (a == QLatin1String("--vanish-after"))
            ok = Number_Argument(args, i, 1, 1000000, o.Vanish_After);
        else if (a == QLatin1String("--corrupt-read-back"))
            o.Corrupt_Read_Back = true;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr,
                         "usage: x9k41-sim [--bind ADDRESS] [--port N] [--port-sec N] [--flash-file PATH] [--print]\n"
                         "                 [--exit-after-app] [--idle-exit SECONDS] [--drop-every N] [--vanish-after N]\n"
                         "                 [--corrupt-read-back]\n");
            return 2;
        }
    }
    Device device(o);
    if (!device.Start())
        return 1;
    // Exit codes are 0 after idle or GO_APP, 3 when the device vanishes, 1 when Start fails and 2
    // for bad arguments.
    return app.exec();
}
