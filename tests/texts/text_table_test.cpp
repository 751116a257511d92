/*
 * Tests Text_Table. The built-in English texts fill 3800 indices, and language lines of the form
 * "STRn = text" override them by the file rules. Out-of-range indices change nothing, and files
 * are decoded by byte order mark or otherwise as Windows-1252. Workspace::Load_Language falls back
 * to English, and the built English.lng reproduces every default. Files over 64 MiB and folders
 * are refused. Each case starts from Load_Default_Texts, so only the applied text differs.
 */
#include "texts/text_table.h"
#include "project/workspace.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;

TEST(Text_Table, DefaultsFillEveryIndex)
{
    Text_Table t;
    t.Load_Default_Texts();
    // The ASSERT stops the test before any index is read from a table of another size.
    ASSERT_EQ(t.Count(), 3800);
    EXPECT_EQ(t.Text(0), QStringLiteral("Begin"));
    EXPECT_EQ(t.Text(18), QStringLiteral("Error! Project not Valid"));
    EXPECT_EQ(t.Text(9), QStringLiteral("None Configuration Opened "));
    EXPECT_EQ(t.Text(1100), QStringLiteral("Row Already used. Do you want to overwrite the values?"));
    // Indices without a text hold a single blank; 3799 and 1104 are such indices.
    EXPECT_EQ(t.Text(3799), QStringLiteral(" "));
    EXPECT_EQ(t.Text(1104), QStringLiteral(" "));
}

TEST(Text_Table, LanguageLinesFollowTheFileRules)
{
    struct Case {
        const char* Name;
        const char* Lines;
        int Index;
        QString Expected;
    };
    // The default text of index 5 is captured, so cases that must leave it alone compare against
    // it without naming it.
    const QString english5 = [] {
        Text_Table t;
        t.Load_Default_Texts();
        return t.Text(5);
    }();
    // For example, "STR5 = Text /#/ note" gives "Text" because /#/ starts a comment. The pilcrow
    // marks where the text starts and ends, so "¶ Open ¶ tail" gives " Open " with its blanks.
    // Both CR and CR LF end a line, and empty, comment-only, lower-case or malformed lines keep
    // the default.
    const Case cases[] = {
        {"later line wins", "STR0 = Start\nSTR0 = Begin2", 0, "Begin2"},
        {"last index", "STR3799 = X", 3799, "X"},
        {"comment only", "STR5 = /#/ comment only", 5, english5},
        {"empty text", "STR5 =", 5, english5},
        {"comment after text", "STR5 = Text /#/ note", 5, "Text"},
        {"pilcrow alone", "STR5 = \xC2\xB6", 5, ""},
        {"pilcrow keeps blanks", "STR5 = \xC2\xB6  two leading blanks", 5, "  two leading blanks"},
        {"pilcrow both ends", "STR5 = \xC2\xB6 Open \xC2\xB6 tail", 5, " Open "},
        {"lower case ignored", "str5 = x", 5, english5},
        {"leading blanks skipped", "  \tSTR5 = x", 5, "x"},
        {"separator before = is not index", "STR12=Open", 1, "Open"},
        {"blank index", "STR = x", 5, english5},
        {"CR line ends", "STR5 = a\rSTR6 = b", 5, "a"},
        {"CR LF line ends", "STR5 = a\r\nSTR6 = b", 5, "a"},
        {"no equals", "STR5 x", 5, english5},
        {"non numeric index", "STR5a = x", 5, english5},
        {"text with equals", "STR5 = a=b", 5, "a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Text_Table t;
        t.Load_Default_Texts();
        t.Apply_Language_Text(QString::fromUtf8(c.Lines));
        EXPECT_EQ(t.Text(c.Index), c.Expected);
        // The table size stays 3800 whatever is applied.
        EXPECT_EQ(t.Count(), 3800);
    }
}

TEST(Text_Table, OutOfRangeIndicesChangeNothing)
{
    Text_Table ref;
    ref.Load_Default_Texts();
    Text_Table t;
    t.Load_Default_Texts();
    // 3800 is one past the last index, -1 is negative, and the long number does not fit an int.
    // None of them may change any text.
    t.Apply_Language_Text(QStringLiteral("STR3800 = X\nSTR-1 = X\nSTR99999999999 = X"));
    for (int i = 0; i < 3800; ++i)
        ASSERT_EQ(t.Text(i), ref.Text(i)) << i;
}

TEST(Text_Table, DecodesByteOrderMarksAndWindows1252)
{
    QTemporaryDir dir;
    const QString e = QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"); // é€
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    // UTF-16 files are built by hand after their byte order marks. Each character is written low
    // byte first for little-endian and high byte first for big-endian.
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    const QString line = QStringLiteral("STR5 = ") + e;
    for (QChar c : line) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // The windows-1252 case has no byte order mark, so its bytes take the fallback decoding. They
    // must give the same two characters as the other cases.
    const Case cases[] = {
        {"utf-8 bom", QByteArray("\xEF\xBB\xBFSTR5 = ") + e.toUtf8()},
        {"utf-16 le", le},
        {"utf-16 be", be},
        {"windows-1252", QByteArray("STR5 = \xE9\x80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath(QString::fromUtf8(c.Name) + ".lng");
        test::Write_File(path, c.Bytes);
        Text_Table t;
        t.Load_Default_Texts();
        // If the file does not load, the text check is skipped.
        ASSERT_TRUE(t.Load_Language_File(path));
        EXPECT_EQ(t.Text(5), e);
    }
}

TEST(Text_Table, LoadLanguageFallsBackToEnglish)
{
    QTemporaryDir dir;
    Workspace ws(dir.path());
    // The LANGUAGE folder starts empty, so the missing Deutsch.lng falls back to English with only
    // the built-in texts.
    ws.Create_Folders();
    Text_Table t;
    ws.Language = QStringLiteral("Deutsch");
    ws.Load_Language(t);
    EXPECT_EQ(ws.Language, QStringLiteral("English"));
    EXPECT_EQ(t.Text(0), QStringLiteral("Begin"));

    // Once English.lng exists, the English fallback applies it.
    test::Write_File(dir.filePath("LANGUAGE/English.lng"), "STR0 = Start here");
    ws.Language = QStringLiteral("Deutsch");
    ws.Load_Language(t);
    EXPECT_EQ(t.Text(0), QStringLiteral("Start here"));

    // Index 0 returns to "Begin" although the previous load set it to "Start here". Each
    // Load_Language therefore rebuilds the table rather than layering onto the last load.
    test::Write_File(dir.filePath("LANGUAGE/Deutsch.lng"), "STR1 = Schritt 1");
    ws.Language = QStringLiteral("Deutsch");
    ws.Load_Language(t);
    EXPECT_EQ(ws.Language, QStringLiteral("Deutsch"));
    EXPECT_EQ(t.Text(0), QStringLiteral("Begin")); // English.lng is not applied under another language
    EXPECT_EQ(t.Text(1), QStringLiteral("Schritt 1"));
}

TEST(Text_Table, BuiltEnglishFileCarriesEveryDefaultText)
{
    // The LANGUAGE/English.lng that the build puts beside the program, applied over a table of
    // wrong texts, must give back every built-in English text, blanks at either end included.
    const QString path = QStringLiteral(SWX_BIN_DIR) + QStringLiteral("/LANGUAGE/English.lng");
    Text_Table defaults;
    defaults.Load_Default_Texts();
    Text_Table t;
    t.Load_Default_Texts();
    // Every index is overwritten, so any text the file fails to set shows up as "wrong".
    for (int i = 0; i < t.Count(); ++i)
        t.Set_Text(i, QStringLiteral("wrong"));
    ASSERT_TRUE(t.Load_Language_File(path)) << path.toStdString();
    int carried = 0;
    for (int i = 0; i < t.Count(); ++i) {
        // Single-blank entries are indices without a text, which the file need not carry.
        if (defaults.Text(i) == QStringLiteral(" "))
            continue;
        EXPECT_EQ(t.Text(i), defaults.Text(i)) << i;
        ++carried;
    }
    // More than 500 real texts must be checked, so a nearly empty file cannot pass.
    EXPECT_GT(carried, 500);
}

TEST(Text_Table, ALanguageFileOver64MiBIsNotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Huge.lng");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("STR0 = Huge\n");
        // The file is extended to one byte past 64 MiB, just over the limit.
        ASSERT_TRUE(f.resize(64 * 1024 * 1024 + 1)); // sparse: nothing of it is in memory
    }
    Text_Table t;
    t.Load_Default_Texts();
    EXPECT_FALSE(t.Load_Language_File(path));
    // A refused file leaves the defaults untouched; nothing of its first line is applied.
    EXPECT_EQ(t.Text(0), QStringLiteral("Begin"));
    EXPECT_FALSE(t.Load_Language_File(dir.path())); // a folder
}
