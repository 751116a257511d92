// swx9k41-cli validate: the ParGen.xml line.
#include "support/test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using swx::test::Write_File;

namespace {

// Result of one CLI run: Exit stays -1 when the run times out or the process does not exit
// normally, and Lines holds standard output split on newlines with empty lines dropped.
struct Validate_Run {
    int Exit = -1;
    QStringList Lines;
};

// Runs the built CLI's validate command on projectDir and waits up to 60 seconds; on timeout it
// kills the process, waits for it to end, records a test failure and returns the default run, so
// Lines is empty.
Validate_Run Validate(const QString& projectDir)
{
    QProcess p;
    p.start(QStringLiteral(SWX_BIN_DIR) + "/swx9k41-cli", {"validate", projectDir});
    Validate_Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "swx9k41-cli did not finish";
        return r;
    }
    // A crash is mapped to -1 so it can never match an expected exit code of 0 or 1.
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return r;
}

} // namespace

TEST(Validate_Command, ParGenLine)
{
    struct Case {
        const char* Content; // nullptr: no file
        const char* Line;
        int Exit;
    };
    // A missing ParGen.xml counts as OK. Only the first printed line is compared, so in the case
    // with both a CANopen ID of 128 and an NTP time of -1, the CANopen error is the one expected
    // first.
    const Case cases[] = {
        {nullptr, "ParGen.xml: OK", 0},
        {"<Par_Gen><CANopen_IDDev>0x7F</CANopen_IDDev></Par_Gen>", "ParGen.xml: OK", 0},
        {"<Par_Gen><CANopen_IDDev>128</CANopen_IDDev><NTP_Poll_Time>-1</NTP_Poll_Time></Par_Gen>",
         "ParGen.xml: Error CANopen!! ID Device must be between 1 and 127", 1},
        {"<Par_Gen><Eth_Conn_Enable_DNS>1</Eth_Conn_Enable_DNS><Eth_Conn_Secondary_DNS3>x</Eth_Conn_Secondary_DNS3>"
         "</Par_Gen>",
         "ParGen.xml: Error Secondary DNS!! DNS 3 must be between 0 and 255", 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        if (c.Content)
            Write_File(dir.filePath("ParGen.xml"), c.Content);
        const Validate_Run r = Validate(dir.path());
        ASSERT_FALSE(r.Lines.isEmpty()) << c.Line;
        EXPECT_EQ(r.Lines.first().toStdString(), c.Line);
        EXPECT_EQ(r.Exit, c.Exit) << c.Line;
    }
}

// "<Par_Gen>" is not well-formed XML, so it is reported as a load error with exit code 1 rather
// than as a value error; only the message prefix is checked.
TEST(Validate_Command, MalformedParGenIsALoadError)
{
    QTemporaryDir dir;
    Write_File(dir.filePath("ParGen.xml"), "<Par_Gen>");
    const Validate_Run r = Validate(dir.path());
    ASSERT_FALSE(r.Lines.isEmpty());
    EXPECT_TRUE(r.Lines.first().startsWith("ParGen.xml: LOAD ERROR: ")) << r.Lines.first().toStdString();
    EXPECT_EQ(r.Exit, 1);
}
