#pragma once
// Helpers of the update tests: the device simulator as a process on 127.0.0.1 with ports of its
// own choosing, copies of the built programs in a test's program folder, a network namespace
// with an address that nobody answers, and a catcher for Qt warnings.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace swx::test {

// x9k41-sim started with `options` (ports are picked free unless given); ended by its pid when
// the object goes, unless it ended by itself.
class Sim_Process {
public:
    explicit Sim_Process(const QStringList& options);
    ~Sim_Process();
    bool Started() const { return Port != 0; }
    // Waits up to `ms` for the simulator to end by itself; true when it did.
    bool Wait_For_End(int ms);
    // Everything it printed so far (waits until it has been quiet for 100 ms).
    QByteArray Output();

    quint16 Port = 0;
    quint16 Port_Sec = 0;
    QString Error;

private:
    QProcess Process;
    QByteArray Printed;
};

// The folder of the built programs, and a copy of one of them into `dir` (the updater and the
// command-line tool look for their files in their own folder).
QString Bin_Dir();
bool Copy_Program(const QString& name, const QString& dir);

// The 1 MiB flash image the simulator saves.
QByteArray Flash_Bytes(const QString& flashFile, quint32 address, qsizetype size);

// A network namespace made for one test: a veth pair inside it, one end holding 10.213.7.1/24,
// the other end up without an address, so 10.213.7.2 is routed there and never answers. Needs
// root and `ip` from iproute2; Reason says why when it cannot be made.
class Test_Network_Namespace {
public:
    Test_Network_Namespace();
    ~Test_Network_Namespace();
    bool Made() const { return Reason.isEmpty(); }
    QString Reason;
    QString Name;
    static constexpr const char* Silent_Address = "10.213.7.2";

    // Moves the calling thread into the namespace (its new sockets live there) and back.
    bool Enter();
    void Leave();
    // Runs a shell command inside the namespace; true when it exits 0.
    bool Exec(const QString& shellCommand);

private:
    int Saved_Fd = -1;
};

// Drops CAP_NET_RAW from the calling thread's effective capabilities (the thread then may not open
// raw sockets).
bool Drop_Raw_Socket_Capability();

// Records Qt warnings (and worse) while it lives.
class Qt_Warning_Catcher {
public:
    Qt_Warning_Catcher();
    ~Qt_Warning_Catcher();
    QStringList Warnings() const;
};

} // namespace swx::test
