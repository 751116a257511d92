// swx9k41-cli validate: the ParGen.xml line.
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using swx::test::Write_File;

TEST(Validate_Command, ParGenLine)
{
    // Each case is one run: Content is written as ParGen.xml unless it is null, Line is the
    // expected first output line, and Exit is the expected code.
    struct Case {
        const char* Content; // nullptr: no file
        const char* Line;
        int Exit;
    };
    // A missing file passes. 0x7F is read as hex 127, the top of the range, while 128 is one above
    // it. A DNS byte that is not a number fails when DNS is enabled.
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
        // A fresh directory for each case keeps one case's file from reaching the next.
        QTemporaryDir dir;
        if (c.Content)
            Write_File(dir.filePath("ParGen.xml"), c.Content);
        const swx::test::Cli_Run run = swx::test::Run_Cli({"validate", dir.path()});
        const QStringList lines = run.Lines();
        // Stops before lines.first(), which needs a non-empty list.
        ASSERT_FALSE(lines.isEmpty()) << c.Line;
        EXPECT_EQ(lines.first().toStdString(), c.Line);
        EXPECT_EQ(run.Exit, c.Exit) << c.Line;
    }
}

TEST(Validate_Command, MalformedParGenIsALoadError)
{
    QTemporaryDir dir;
    // An unclosed root element gives a load error line and exit 1, the same code as a rule error.
    Write_File(dir.filePath("ParGen.xml"), "<Par_Gen>");
    const swx::test::Cli_Run run = swx::test::Run_Cli({"validate", dir.path()});
    const QStringList lines = run.Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith("ParGen.xml: LOAD ERROR: ")) << lines.first().toStdString();
    EXPECT_EQ(run.Exit, 1);
}
