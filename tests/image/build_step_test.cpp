// Step 8 of the main window compiles the active project's banks into its bin folder, then opens
// the update window; a build error is shown instead.
#include "app/application.h"
#include "shell/main_window.h"
#include "support/test_support.h"
#include "update/boot_window.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Read_File;
using swx::test::Scripted_Prompter;
using swx::test::Write_File;

TEST(Build_Step, WritesTheBanksOrShowsTheError)
{
    QTemporaryDir dir;
    Scripted_Prompter ask;
    Application app(dir.path(), ask);
    test::Open_Empty_Project(app.Ws, dir.path());
    Write_File(app.Ws.File_ParGen, "<Par_Gen><CANopen_IDDev>42</CANopen_IDDev></Par_Gen>");

    ASSERT_TRUE(app.Main->Step_Action[8]);
    QWidget* shown = nullptr;
    swx::test::Handle_Modal([&] { app.Main->Step_Action[8](); }, [&shown](QWidget* dialog) { shown = dialog; });
    EXPECT_EQ(shown, app.Boot.get());
    EXPECT_TRUE(ask.Messages.empty()) << ask.Last().toStdString();
    const QByteArray bank1 = Read_File(app.Ws.Project_Dir + "/bin/bank1.bin");
    ASSERT_EQ(bank1.size(), 2048);
    EXPECT_EQ(bank1.mid(0x09C, 4), QByteArray("\x2A\x00\x00\x00", 4));
    EXPECT_EQ(Read_File(app.Ws.Project_Dir + "/bin/bank2.bin").size(), 57344 + 17);

    // A broken file: one error naming it, and the banks of the last good build stay.
    Write_File(app.Ws.File_ParGen, "<Par_Gen><CANopen_IDDev>43</CANopen_IDDev>");
    app.Main->Step_Action[8]();
    EXPECT_FALSE(app.Boot->isVisible());
    ASSERT_EQ(ask.Messages.size(), 1u);
    EXPECT_EQ(ask.Messages[0].Kind.toStdString(), "error");
    EXPECT_TRUE(ask.Messages[0].Text.contains("ParGen.xml")) << ask.Last().toStdString();
    EXPECT_EQ(Read_File(app.Ws.Project_Dir + "/bin/bank1.bin"), bank1);
}
