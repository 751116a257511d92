/*
 * Tests the options window alone on a Workspace in a temporary folder, with default texts and a
 * Scripted_Prompter gathered in an App_Context, so no main window is involved. Language files and
 * flag bitmaps are written into Ws.Dir_Language before FormShow, which reads them; the tests then
 * check the language slots, paging, flag pictures, the update controls and the check button
 * against a local HTTP server.
 */
#include "shell/form_widgets.h"
#include "shell/options_window.h"
#include "texts/text_table.h"
#include "project/workspace.h"
#include "local_http_server.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;

namespace {

// Members are built in declaration order, so Ws, Texts and Ask exist before Ctx refers to them.
class Options_Window : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    Workspace Ws{Dir.path()};
    Text_Table Texts;
    test::Scripted_Prompter Ask;
    App_Context Ctx{Ws, Texts, Ask};
    Version_Checker Checker;

    // Creating the folders first makes Dir_Language exist before any file is written there; the
    // default texts give the English strings the checks expect.
    void SetUp() override
    {
        Ws.Create_Folders();
        Texts.Load_Default_Texts();
    }
    // The content is the same for every file; these tests look only at file names.
    void Language_File(const QString& name) { test::Write_File(Ws.Dir_Language + "/" + name, "STR0 = x\n"); }
    // Writes a 48 by 48 red BMP under the given name, used as a flag picture.
    void Bitmap(const QString& name)
    {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(Ws.Dir_Language + "/" + name, "BMP");
    }
    // The shown names of the visible slots, in slot order.
    static QStringList Visible_Slots(const TFSoftOptions& w)
    {
        QStringList out;
        // Slots are numbered 1 to 6; six per page.
        for (int k = 1; k <= 6; ++k)
            if (!w.L_L[k]->isHidden())
                out.append(w.L_L[k]->text());
        return out;
    }
};

} // namespace

TEST_F(Options_Window, SevenLanguagesMakeTwoPages)
{
    for (const char* n : {"f.lng", "B.lng", "a.lng", "D.lng", "c.lng", "E.lng", "G.lng"})
        Language_File(QString::fromLatin1(n));
    // Not languages: a folder with the extension, another extension, the extension in capitals.
    QDir(Ws.Dir_Language).mkdir("Folder.lng");
    Language_File("notes.txt");
    Language_File("Upper.LNG");
    Bitmap("G.bmp");

    TFSoftOptions w(Ctx, Checker);
    w.FormShow();
    w.show();
    EXPECT_EQ(w.PC_Options->currentWidget(), w.TS_Language);
    // SL_Languages keeps only files ending in lower-case .lng, sorted ignoring case, with the
    // extension kept.
    EXPECT_EQ(w.SL_Languages, (QStringList{"a.lng", "B.lng", "c.lng", "D.lng", "E.lng", "f.lng", "G.lng"}));
    EXPECT_EQ(Visible_Slots(w), (QStringList{"a", "B", "c", "D", "E", "f"}));
    EXPECT_EQ(w.L_Page_Lang->text(), QStringLiteral("Page 1 / 2"));
    EXPECT_TRUE(w.Btn_Prev->isHidden());
    EXPECT_FALSE(w.Btn_Next->isHidden());
    // No own flag and no DefaultFlag.bmp: the picture is hidden, the name stays.
    EXPECT_TRUE(w.I_L[1]->isHidden());

    QTest::mouseClick(w.Btn_Next, Qt::LeftButton);
    EXPECT_EQ(w.Show_Page, 2);
    EXPECT_EQ(Visible_Slots(w), QStringList{"G"});
    EXPECT_EQ(w.L_Page_Lang->text(), QStringLiteral("Page 2 / 2"));
    EXPECT_FALSE(w.Btn_Prev->isHidden());
    EXPECT_TRUE(w.Btn_Next->isHidden());
    // G.bmp is G's own flag, so slot 1 on page 2 shows a picture.
    EXPECT_FALSE(w.I_L[1]->isHidden());

    // The default flag stands in for a language without its own.
    Bitmap("DefaultFlag.bmp");
    QTest::mouseClick(w.Btn_Prev, Qt::LeftButton);
    EXPECT_EQ(w.Show_Page, 1);
    EXPECT_FALSE(w.I_L[1]->isHidden());
    EXPECT_FALSE(w.I_L[1]->pixmap().isNull());

    // Picking on page 2 asks about the language of that page.
    w.Btn_NextClick(w.Btn_Next);
    w.LangClick(1);
    EXPECT_EQ(Ask.Texts(), QStringList{"Do you want to change the Language from English to G?"});
}

// With no languages the page label reads "Page 1 / 0", Next stays visible yet does not move past
// page 1.
TEST_F(Options_Window, ListIgnoresCaseWhenSortingAndCopesWithNoLanguage)
{
    {
        TFSoftOptions w(Ctx, Checker);
        w.FormShow();
        EXPECT_EQ(w.L_Page_Lang->text(), QStringLiteral("Page 1 / 0"));
        EXPECT_TRUE(Visible_Slots(w).isEmpty());
        EXPECT_FALSE(w.Btn_Next->isHidden());
        w.Btn_NextClick(w.Btn_Next);
        EXPECT_EQ(w.Show_Page, 1);
        w.LangClick(1); // an empty slot does nothing
        EXPECT_TRUE(Ask.Messages.empty());
    }
    Language_File("english.lng");
    Language_File("Deutsch.lng");
    TFSoftOptions w(Ctx, Checker);
    w.FormShow();
    EXPECT_EQ(Visible_Slots(w), (QStringList{"Deutsch", "english"}));
    EXPECT_TRUE(w.Btn_Next->isHidden());
    // The selected language comes from the workspace default, English, not from a file name.
    EXPECT_EQ(w.L_Sel_Lang->text(), QStringLiteral("Selected Language : English"));
}

TEST_F(Options_Window, UpdateCheckBoxFollowsTheInternetOption)
{
    struct Case {
        bool Internet, Update;
        bool Update_Enabled, Button_Enabled;
    };
    // The update box is enabled by the internet option alone, while the check button needs both
    // options.
    const Case cases[] = {
        {false, false, false, false},
        {false, true, false, false},
        {true, false, true, false},
        {true, true, true, true},
    };
    TFSoftOptions w(Ctx, Checker);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Internet) + std::to_string(c.Update));
        Ws.Enable_Internet = c.Internet;
        Ws.Enable_Update = c.Update;
        // Each FormShow reloads the boxes from Ws, so one window serves all four cases.
        w.FormShow();
        EXPECT_EQ(w.CB_Update->isChecked(), c.Update);
        EXPECT_EQ(w.CB_Update->isEnabled(), c.Update_Enabled);
        EXPECT_EQ(w.Btn_Check_Update->isEnabled(), c.Button_Enabled);
    }
    // Ticking the internet option by hand enables the update box, and the button only with it.
    Ws.Enable_Internet = Ws.Enable_Update = false;
    w.FormShow();
    // setChecked triggers the same enabling as a click would.
    w.CB_En_Con->setChecked(true);
    EXPECT_TRUE(w.CB_Update->isEnabled());
    EXPECT_FALSE(w.Btn_Check_Update->isEnabled());
    w.CB_Update->setChecked(true);
    EXPECT_TRUE(w.Btn_Check_Update->isEnabled());
}

TEST_F(Options_Window, CheckButtonTellsWhetherAnUpdateExists)
{
    test::Local_Http_Server server;
    Checker.Set_Host(QStringLiteral("127.0.0.1"), server.Port());
    Ws.Enable_Internet = Ws.Enable_Update = true;
    TFSoftOptions w(Ctx, Checker);
    w.FormShow();
    w.show();
    EXPECT_TRUE(w.LL_Check_Update->isHidden());

    server.Body = "VER. 1.001";
    QTest::mouseClick(w.Btn_Check_Update, Qt::LeftButton);
    EXPECT_FALSE(w.LL_Check_Update->isHidden());
    EXPECT_EQ(w.LL_Check_Update->text(),
              QStringLiteral("<a href=\"http://127.0.0.1:%1/Home/download/download.asp#HDX9K41\">"
                             "New Version Available. Click Here for more Details</a>")
                  .arg(server.Port()));

    // A failing status is reported as no update rather than as an error, and it still counts as a
    // request.
    server.Status = 503;
    QTest::mouseClick(w.Btn_Check_Update, Qt::LeftButton);
    EXPECT_EQ(w.LL_Check_Update->text(), QStringLiteral("No Update Available"));
    EXPECT_EQ(server.Requests, 2);
}
