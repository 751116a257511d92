// `swx9k41-cli update` and the updater against the device simulator on 127.0.0.1: the whole step,
// a lossy network, a device that disappears, a corrupted read-back and a bank the device refuses.
#include "support/test_support.h"
#include "update/boot_job.h"
#include "update/update_targets.h"
#include "update_test_util.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Read_File;

namespace {

// Exit stays -1 when the program had to be killed or did not end normally; Out and Err are then
// empty or whatever it printed.
struct Program_Run {
    int Exit = -1;
    QString Out;
    QString Err;
};

// A program folder of its own (the CLI and the updater find the job, MASTER and each other
// there) with the firmware image and a project made from the rich fixture.
class Update_Command : public ::testing::Test {
protected:
    // Every test gets a fresh temporary folder, so the job file, MASTER and PROJECTS of one test
    // never reach another.
    QTemporaryDir Dir;
    QString Project;
    QByteArray Firmware;

    // An ASSERT failing here ends the test before its body runs, so no test ever runs without both
    // programs in place.
    void SetUp() override
    {
        ASSERT_TRUE(test::Copy_Program(QStringLiteral("swx9k41-cli"), Dir.path()));
        ASSERT_TRUE(test::Copy_Program(QStringLiteral("Ethernet_Update"), Dir.path()));
        // 3000 bytes, with byte k equal to (k*13+5) masked to 8 bits: k=0 gives 5, k=1 gives 18,
        // k=20 gives 265&0xFF=9. The pattern is never a long run of 0xFF, so it cannot be mistaken
        // for erased flash. At 1024 bytes per DATA request it takes three requests, the last one
        // carrying 952 bytes.
        for (int k = 0; k < 3000; ++k)
            Firmware.append(char((k * 13 + 5) & 0xFF));
        // The test below checks that the job file names exactly this path, in native separators.
        test::Write_File(Dir.filePath("MASTER/SimX9K41.sim"), Firmware);
        // The project folder name holds a blank, so every path handed to the programs carries one.
        Project = Dir.filePath("PROJECTS/Line 2");
        test::Copy_Tree(test::Fixtures_Dir() + QStringLiteral("/opcua_rich"), Project);
    }

    // Waits up to waitMs, 120 s by default. On a timeout it kills the program, records a test
    // failure and returns Exit -1 with empty output. A crash also gives Exit -1, because exitCode
    // is only read after a normal exit.
    Program_Run Start(const QString& program, const QStringList& args, int waitMs = 120000)
    {
        QProcess p;
        p.start(Dir.filePath(program), args);
        Program_Run r;
        if (!p.waitForFinished(waitMs)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << program.toStdString() << " did not finish";
            return r;
        }
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.Err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // Passes the simulator's own ports, which it picked for itself, so several tests never share a
    // port; `more` is appended after the fixed arguments.
    Program_Run Update(const test::Sim_Process& sim, const QStringList& more)
    {
        return Start(QStringLiteral("swx9k41-cli"),
                     QStringList{QStringLiteral("update"), Project, QStringLiteral("--ip"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"), QString::number(sim.Port), QStringLiteral("--port-sec"),
                                 QString::number(sim.Port_Sec)}
                         + more);
    }

    // Reads PROJECT/bin/bank<n>.bin, the file that update or build writes. An unreadable file
    // gives an empty array, so the size checks fail instead of comparing garbage.
    QByteArray Bank(int n) const { return Read_File(Project + QStringLiteral("/bin/bank%1.bin").arg(n)); }
};

} // namespace

TEST_F(Update_Command, UpdatesTheSimulatedDevice)
{
    const QString flash = Dir.filePath("flash.bin");
    // The simulator writes its flash to flash.bin, and Wait_For_End at the end of this test
    // expects it to have ended by itself after the run.
    test::Sim_Process sim({QStringLiteral("--flash-file"), flash, QStringLiteral("--exit-after-app")});
    ASSERT_TRUE(sim.Started()) << sim.Error.toStdString();
    // Option 0 sends both banks and the firmware, each read back and compared.
    const Program_Run r = Update(sim, {QStringLiteral("--option"), QStringLiteral("0"), QStringLiteral("--read-back")});
    ASSERT_EQ(r.Exit, 0) << r.Out.toStdString() << r.Err.toStdString();
    // The reachability check stops after the second echo answer, so the count in this line is
    // always 2.
    EXPECT_TRUE(r.Out.contains("device 127.0.0.1 answered 2 echo requests")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("read back and compared: identical")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.endsWith("update done\n")) << r.Out.toStdString();
    EXPECT_TRUE(sim.Wait_For_End(30000));

    const QByteArray job = Read_File(Dir.filePath("Ethernet_Update.xml"));
    // Three operations (bank 1, bank 2 and the firmware), each with read-back enabled.
    EXPECT_EQ(job.count("<Operation>"), 3);
    EXPECT_EQ(job.count("<Ope_Read_Back>1</Ope_Read_Back>"), 3);
    EXPECT_TRUE(job.contains(QDir::toNativeSeparators(Dir.filePath("MASTER/SimX9K41.sim")).toUtf8()));

    // Each bank's flash range must match its file byte for byte, and the firmware must sit at its
    // own address.
    ASSERT_EQ(Bank(1).size(), 2048);
    EXPECT_EQ(test::Flash_Bytes(flash, update::Bank1_Address, 2048), Bank(1));
    EXPECT_EQ(test::Flash_Bytes(flash, update::Bank2_Address, Bank(2).size()), Bank(2));
    EXPECT_EQ(test::Flash_Bytes(flash, update::Firmware_Address, Firmware.size()), Firmware);
}

TEST_F(Update_Command, LossyNetworkStillEndsInSuccess)
{
    const QString flash = Dir.filePath("flash.bin");
    // The simulator drops datagrams, so the updater's stop-and-wait repeats are what let the run
    // still end with exit 0.
    test::Sim_Process sim({QStringLiteral("--flash-file"), flash, QStringLiteral("--drop-every"), QStringLiteral("3")});
    ASSERT_TRUE(sim.Started()) << sim.Error.toStdString();
    const Program_Run r = Update(sim, {QStringLiteral("--option"), QStringLiteral("2")});
    ASSERT_EQ(r.Exit, 0) << r.Out.toStdString() << r.Err.toStdString();
    // This line appears only when at least one request was sent more than once.
    EXPECT_TRUE(r.Out.contains("requests repeated")) << r.Out.toStdString();
    EXPECT_EQ(test::Flash_Bytes(flash, update::Bank1_Address, 2048), Bank(1));
    EXPECT_EQ(test::Flash_Bytes(flash, update::Bank2_Address, Bank(2).size()), Bank(2));
    // No firmware was asked for: the flash there is still erased.
    EXPECT_EQ(test::Flash_Bytes(flash, update::Firmware_Address, 16), QByteArray(16, char(0xFF)));
}

TEST_F(Update_Command, DeviceGoneMidTransferIsAClearFailure)
{
    // Switched off at the 30th packet: in the middle of bank 2.
    test::Sim_Process sim({QStringLiteral("--vanish-after"), QStringLiteral("30")});
    ASSERT_TRUE(sim.Started()) << sim.Error.toStdString();
    // Because the updater runs with --no-read-back, the secondary port is never used, and the
    // failure can only come from the boot port.
    const Program_Run r = Update(sim, {QStringLiteral("--option"), QStringLiteral("2"), QStringLiteral("--no-read-back")});
    EXPECT_EQ(r.Exit, 1);
    const QStringList errors = r.Err.split('\n', Qt::SkipEmptyParts);
    // Fail in the updater replaces newlines, so exactly one error line is expected; the CLI
    // prefixes it with the updater's exit code.
    ASSERT_EQ(errors.size(), 1) << r.Err.toStdString();
    EXPECT_TRUE(errors[0].startsWith("error: the updater ended with exit code 1: operation 2 (bank2.bin to 0x80000): "
                                     "the device at 127.0.0.1 port "))
        << r.Err.toStdString();
    EXPECT_TRUE(errors[0].contains("does not answer")) << r.Err.toStdString();
    // The simulator has already vanished, so a short wait is enough.
    EXPECT_TRUE(sim.Wait_For_End(1000));
}

TEST_F(Update_Command, CorruptedReadBackIsReported)
{
    test::Sim_Process sim({QStringLiteral("--corrupt-read-back")});
    ASSERT_TRUE(sim.Started()) << sim.Error.toStdString();
    // The first mismatch is reported at offset 0x200 into bank 1, formatted with Hex as 0x00200.
    const Program_Run r = Update(sim, {QStringLiteral("--option"), QStringLiteral("2"), QStringLiteral("--read-back")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains("operation 1 (bank1.bin to 0x07000): read-back differs from the file at byte 0x00200"))
        << r.Err.toStdString();

    // Without read-back the same device seems fine: the compare is what finds the fault.
    const Program_Run quiet = Update(sim, {QStringLiteral("--option"), QStringLiteral("2"), QStringLiteral("--no-read-back")});
    EXPECT_EQ(quiet.Exit, 0) << quiet.Err.toStdString();
}

TEST_F(Update_Command, DeviceRefusesABank1WithAWrongChecksum)
{
    const QString flash = Dir.filePath("flash.bin");
    test::Sim_Process sim({QStringLiteral("--flash-file"), flash});
    ASSERT_TRUE(sim.Started()) << sim.Error.toStdString();
    // Banks as built, then one parameter byte changed without its checksum.
    ASSERT_EQ(Start(QStringLiteral("swx9k41-cli"), {QStringLiteral("build"), Project}).Exit, 0);
    QByteArray bank1 = Bank(1);
    // The byte is changed in place, and char arithmetic wraps 0xFF to 0x00, so the byte always
    // differs.
    bank1[0x09C] = char(bank1[0x09C] + 1);
    test::Write_File(Project + QStringLiteral("/bin/bank1.bin"), bank1);
    // Written into Dir, beside the copied Ethernet_Update, which finds the job there when it is
    // started without arguments.
    Boot_Job job = Boot_Job::Of(Dir.filePath("MASTER"), Project, QStringLiteral("127.0.0.1"), Update_Configuration, true);
    job.Boot_Port = sim.Port;
    job.Boot_Port_Sec = sim.Port_Sec;
    ASSERT_TRUE(Compile_XML_Parameter_New_Boot(job, Dir.path()));

    // Runs the updater directly, so its own "error:" line is the first thing on stderr, with no
    // CLI prefix.
    const Program_Run r = Start(QStringLiteral("Ethernet_Update"), {});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.startsWith("error: operation 1 (bank1.bin to 0x07000): the device refused END: bank 1 checksum is"))
        << r.Err.toStdString();
    // The device refused END, so nothing was stored and bank 1's range is still erased (all 0xFF).
    EXPECT_EQ(test::Flash_Bytes(flash, update::Bank1_Address, 2048), QByteArray(2048, char(0xFF)));
    EXPECT_TRUE(sim.Output().contains("refused: bank 1 checksum")) << sim.Output().toStdString();
}

TEST_F(Update_Command, UsageErrors)
{
    struct Case {
        QStringList Args;
        const char* Says;
    };
    // Each case lacks or spoils exactly one argument, and every case must give exit code 2.
    const Case cases[] = {
        {{QStringLiteral("update"), Project}, "--ip is missing"},
        {{QStringLiteral("update"), QStringLiteral("--ip"), QStringLiteral("127.0.0.1")}, "PROJECT_DIR is missing"},
        {{QStringLiteral("update"), Project, QStringLiteral("--ip"), QStringLiteral("127.0.0.300")},
         "Error!!! Check the Ip Address"},
        {{QStringLiteral("update"), Project, QStringLiteral("--ip"), QStringLiteral("127.0.0.1"),
          QStringLiteral("--option"), QStringLiteral("3")},
         "--option takes 0, 1 or 2"},
        {{QStringLiteral("update"), Project, QStringLiteral("--ip"), QStringLiteral("127.0.0.1"),
          QStringLiteral("--port"), QStringLiteral("70000")},
         "--port takes"},
    };
    for (const Case& c : cases) {
        const Program_Run r = Start(QStringLiteral("swx9k41-cli"), c.Args);
        EXPECT_EQ(r.Exit, 2) << c.Says;
        EXPECT_TRUE(r.Err.contains(QLatin1String(c.Says))) << r.Err.toStdString();
    }
    // Bad arguments are rejected before the CLI writes the job file or builds any bank.
    EXPECT_FALSE(QFile::exists(Dir.filePath("Ethernet_Update.xml")));
    EXPECT_FALSE(QFile::exists(Project + QStringLiteral("/bin/bank1.bin")));
}
