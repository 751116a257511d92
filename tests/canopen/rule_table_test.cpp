// The rule table without a window: row operations with their questions and messages, the row
// clipboard and copied flags, used rows, and loading and saving rule files.
#include "canopen/rule_sets.h"
#include "texts/text_table.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Scripted_Prompter;
using Answer = Prompter::Answer;

namespace {

// Fixture for tests that drive a Rule_Table directly: each test builds its own Rule_Tables, and
// Ask records every message with its kind and text while giving back the scripted Answers to
// questions.
class Rule_Table_Test : public ::testing::Test {
protected:
    // Loads the default texts, so Texts.Text(2191) and the messages Paste_Row builds from Texts
    // carry the wording the tests compare against.
    void SetUp() override { Texts.Load_Default_Texts(); }

    // Fills row r of `t` with "r.c" in every text column.
    static void Fill_Row(Rule_Table& t, int r)
    {
        // Columns count from 1, and only Text columns are filled, so check boxes stay empty; "r.c"
        // makes each cell unique, so a moved row can be recognised: row 2, column 1 holds "2.1".
        for (int c = 1; c <= t.Data_Columns(); ++c)
            if (t.Column(c).Kind == Column_Kind::Text)
                t.Set_Cell(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    }
    // Reads every data cell of row r in column order, so whole rows can be compared before and
    // after a move.
    static QStringList Row(const Rule_Table& t, int r)
    {
        QStringList out;
        for (int c = 1; c <= t.Data_Columns(); ++c)
            out << t.Cell(r, c);
        return out;
    }
    // What a cleared row reads as: one empty string per data column.
    static QStringList Empty(const Rule_Table& t) { return QStringList(t.Data_Columns(), QString()); }

    Text_Table Texts;
    // Holds the answers each test sets before a call that asks, and the messages it can check
    // afterwards.
    Scripted_Prompter Ask;
};

} // namespace

TEST_F(Rule_Table_Test, InsertMovesRowsDownButNeverPushesTheLastRowOut)
{
    Rule_Tables pdo(Pdo_Rules());
    Rule_Table& t = pdo.A; // 30 rows
    // Row 30 is left empty so that one insert still fits.
    for (int r = 1; r <= 29; ++r)
        Fill_Row(t, r);
    const QStringList row2 = Row(t, 2), row29 = Row(t, 29);

    // Rows 2 to 29 shift to 3 to 30 and row 2 is cleared; row 1 stays where it was.
    EXPECT_TRUE(t.Insert_Row(2));
    EXPECT_EQ(Row(t, 2), Empty(t));
    EXPECT_EQ(Row(t, 3), row2);
    EXPECT_EQ(Row(t, 30), row29);
    EXPECT_EQ(Row(t, 1).first(), QStringLiteral("1.1"));
    EXPECT_TRUE(Ask.Messages.empty());

    // Row 30 is in use now: inserting anywhere, also on row 30 itself, is refused and changes
    // nothing.
    const std::vector<QString> full = t.All_Cells();
    EXPECT_FALSE(t.Insert_Row(5));
    EXPECT_FALSE(t.Insert_Row(30));
    // Comparing every cell with the snapshot shows that the refused inserts changed nothing at
    // all.
    EXPECT_EQ(t.All_Cells(), full);

    // A check box alone does not put the last row in use.
    Rule_Table& tx = pdo.B;
    // Column 12 of table B is a check box, so row 30 holding only "Y" still counts as free; the
    // insert shifts empty row 29 onto it and the "Y" is dropped.
    tx.Set_Cell(30, 12, QStringLiteral("Y"));
    tx.Set_Cell(1, 1, QStringLiteral("0x181"));
    EXPECT_TRUE(tx.Insert_Row(1, /*enableColumn=*/true)); // tables with an enable column start the row enabled
    // With enableColumn the new row 1 gets "Y" in column 1, while the old row 1, key "0x181",
    // moves to row 2.
    EXPECT_EQ(tx.Cell(1, 1), QStringLiteral("Y"));
    EXPECT_EQ(tx.Cell(2, 1), QStringLiteral("0x181"));
    EXPECT_EQ(tx.Cell(30, 12), QString());
}

TEST_F(Rule_Table_Test, RowsNotSavedAreTheRowsInUseFromTheFirstEmptyKeyCellOn)
{
    Rule_Tables client(Sdo_Client_Rules());
    Rule_Table& t = client.B; // SDO Write: column 6 is the On Change check box
    t.Set_Cell(1, 1, QStringLiteral("1"));
    t.Set_Cell(2, 3, QStringLiteral("5"));   // key cell empty, another cell filled: not saved
    t.Set_Cell(3, 6, QStringLiteral("Y"));   // only a check box: nothing to lose
    t.Set_Cell(4, 1, QStringLiteral(" "));   // blank key: nothing to lose either
    t.Set_Cell(7, 1, QStringLiteral("2"));
    t.Set_Cell(8, 11, QStringLiteral("note"));
    t.Set_Cell(256, 1, QStringLiteral("3"));
    // The key cell of row 2 is empty, so only row 1 is used; every later row that holds real text
    // would be lost on save.
    EXPECT_EQ(t.Used_Rows(), 1);
    // Row 3 holds only a check box and row 4 holds only blanks, so neither is listed; row 256
    // shows that this table reaches at least that far.
    EXPECT_EQ(t.Rows_Not_Saved(), (std::vector<int>{2, 7, 8, 256}));
    EXPECT_TRUE(client.A.Rows_Not_Saved().empty());
}

TEST_F(Rule_Table_Test, DeleteAsksWithTheRowNumberAndMovesRowsUpOnYesOnly)
{
    Rule_Tables pdo(Pdo_Rules());
    Rule_Table& t = pdo.A;
    for (int r = 1; r <= 30; ++r)
        Fill_Row(t, r);
    const QStringList row3 = Row(t, 3), row4 = Row(t, 4), row30 = Row(t, 30);
    // Delete_Row builds its yes/no question from this text and the row number, as in the message
    // checked below.
    const QString confirm = Texts.Text(2191);

    Ask.Answers = {Answer::No};
    // A No answer returns false and leaves the row untouched.
    EXPECT_FALSE(t.Delete_Row(3, Ask, confirm));
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("yesno"));
    EXPECT_EQ(Ask.Messages[0].Text, QStringLiteral("Are you sure to delete the Row number 3"));
    EXPECT_EQ(Row(t, 3), row3);

    Ask.Answers = {Answer::Yes};
    // On Yes, rows 4 to 30 move up one place and the last row is cleared.
    EXPECT_TRUE(t.Delete_Row(3, Ask, confirm));
    EXPECT_EQ(Row(t, 3), row4);
    EXPECT_EQ(Row(t, 29), row30);
    EXPECT_EQ(Row(t, 30), Empty(t));

    Ask.Answers = {Answer::Yes};
    Fill_Row(t, 30);
    // Deleting the last row has nothing to move up: row 30 is just cleared, and row 29 keeps the
    // copy of the old row 30.
    EXPECT_TRUE(t.Delete_Row(30, Ask, confirm));
    EXPECT_EQ(Row(t, 30), Empty(t));
    EXPECT_EQ(Row(t, 29), row30);
}

TEST_F(Rule_Table_Test, CopyOfAnEmptyRowOverwritesARowInUseOnlyAfterYes)
{
    Rule_Tables sdo(Sdo_Server_Rules());
    Rule_Table& t = sdo.A;
    Fill_Row(t, 1);
    const QStringList row1 = Row(t, 1);
    // The clipboard gets one empty string per column of this table.
    t.Copy_Row(5); // empty rows can be copied
    EXPECT_EQ(Row_Clipboard(), Empty(t));

    Ask.Answers = {Answer::No};
    // Row 1 is in use, so pasting the empty row first asks; No keeps row 1 as it was.
    EXPECT_FALSE(t.Paste_Row(1, Ask, Texts));
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("yesno"));
    EXPECT_EQ(Ask.Messages[0].Text, QStringLiteral("Row Already used. Do you want to overwrite the values?"));
    EXPECT_EQ(Row(t, 1), row1);

    Ask.Answers = {Answer::Yes};
    EXPECT_TRUE(t.Paste_Row(1, Ask, Texts));
    EXPECT_EQ(Row(t, 1), Empty(t));
    EXPECT_TRUE(t.Do_Copy); // the same row can be pasted again
}

TEST_F(Rule_Table_Test, PasteIntoARowHoldingOnlyACheckBoxAsksNothingAndCopiesTheCheckText)
{
    Rule_Tables pdo(Pdo_Rules());
    Rule_Table& tx = pdo.B; // column 12 is On Change
    ASSERT_EQ(tx.Column(12).Kind, Column_Kind::Check_Box);
    Fill_Row(tx, 1);
    tx.Set_Cell(1, 12, QStringLiteral("Y"));
    tx.Set_Cell(2, 12, QStringLiteral("N"));
    tx.Set_Cell(3, 12, QStringLiteral("Y"));
    tx.Set_Cell(3, 13, QStringLiteral("   ")); // blanks do not make a row in use
    tx.Copy_Row(1);

    // Row 2 holds only "N" in a check box, and row 3 holds a check box plus blanks, so neither
    // counts as in use and no question is asked.
    EXPECT_TRUE(tx.Paste_Row(2, Ask, Texts));
    EXPECT_TRUE(tx.Paste_Row(3, Ask, Texts));
    EXPECT_TRUE(Ask.Messages.empty());
    EXPECT_EQ(Row(tx, 2), Row(tx, 1));
    // The check text is copied with the rest of row 1, so row 3 ends with "Y" from the clipboard.
    EXPECT_EQ(tx.Cell(3, 12), QStringLiteral("Y"));
}

TEST_F(Rule_Table_Test, PasteNeedsACopyFromTheSameTableAndAClipboardOfItsWidth)
{
    Rule_Tables pdo(Pdo_Rules());
    Fill_Row(pdo.A, 1);
    Fill_Row(pdo.B, 4);

    // Nothing copied in this table yet.
    EXPECT_FALSE(pdo.B.Paste_Row(4, Ask, Texts));
    // Without a Copy_Row in this table, Do_Copy is false and the paste is refused with an error
    // message.
    EXPECT_EQ(Ask.Last(), QStringLiteral("Error!!! Copy a valid row before Paste it"));

    // A copy in the first table clears the copied flag of the second.
    pdo.B.Copy_Row(4);
    // Copying in A clears Do_Copy of B, so the clipboard now holds A's row and B cannot paste it.
    pdo.A.Copy_Row(1);
    EXPECT_TRUE(pdo.A.Do_Copy);
    EXPECT_FALSE(pdo.B.Do_Copy);
    Ask.Clear();
    const QStringList row4 = Row(pdo.B, 4);
    EXPECT_FALSE(pdo.B.Paste_Row(4, Ask, Texts));
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("error"));
    EXPECT_EQ(Ask.Messages[0].Text, QStringLiteral("Error!!! Copy a valid row before Paste it"));
    EXPECT_EQ(Row(pdo.B, 4), row4);

    // A clipboard filled by a table of another width (13 entries into a 14-column table).
    pdo.B.Do_Copy = true;
    Ask.Clear();
    // Even with Do_Copy forced on, the width test refuses the paste and the row stays as it was.
    EXPECT_FALSE(pdo.B.Paste_Row(4, Ask, Texts));
    EXPECT_EQ(Ask.Last(), QStringLiteral("Error in the Copy values!!! Copy a valid row before Paste it"));
    EXPECT_EQ(Row(pdo.B, 4), row4);
}

TEST_F(Rule_Table_Test, UsedRowsEndAtTheFirstKeyCellThatIsEmptyOrBlank)
{
    Rule_Tables sdo(Sdo_Server_Rules());
    Rule_Table& t = sdo.A;
    EXPECT_EQ(t.Used_Rows(), 0);
    Fill_Row(t, 1);
    Fill_Row(t, 2);
    Fill_Row(t, 4);
    // Rows 1 and 2 are counted; row 3 has an empty key, so filled row 4 is not counted.
    EXPECT_EQ(t.Used_Rows(), 2);
    t.Set_Cell(2, 1, QStringLiteral("  "));
    EXPECT_EQ(t.Used_Rows(), 1);
    t.Set_Cell(1, 1, QString());
    t.Set_Cell(1, 2, QStringLiteral("text outside the key column"));
    // Text in other columns does not matter: only the key cell in column 1 decides whether a row
    // is used.
    EXPECT_EQ(t.Used_Rows(), 0);
    for (int r = 1; r <= t.Rows(); ++r)
        t.Set_Cell(r, 1, QStringLiteral("x"));
    // This table has 500 rows, so all of them count once every key is set.
    EXPECT_EQ(t.Used_Rows(), 500);
}

// Decimal, or hex after "0x", "$" or "X"; leading spaces and "+" are accepted, e.g. "$2000" is
// 0x2000 = 8192. Trailing characters, an "h" suffix, empty text, fractions and values beyond int
// give -1.
TEST_F(Rule_Table_Test, CellNumbersFollowTheIntegerSyntaxWithMinusOneForAnythingElse)
{
    const struct {
        const char* Text;
        int Value;
    } cases[] = {
        {"8192", 8192}, {"0x2000", 8192}, {"$2000", 8192}, {"X2000", 8192}, {" 0x2000", 8192}, {"+5", 5},
        {"0x2000 ", -1}, {"2000h", -1}, {"", -1}, {"abc", -1}, {"1.5", -1}, {"99999999999", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rule_Table::Read_Number(QString::fromLatin1(c.Text)), c.Value) << c.Text;
}

// Rows are filled in the order of the row elements and cells are matched by attribute name; an
// unknown attribute such as "Unknown" is ignored.
TEST_F(Rule_Table_Test, LoadFillsRowsByChildOrderAndAttributeNameAndCountsRowsLeftOut)
{
    QTemporaryDir dir;
    QByteArray file = "<PDO_CANopen><Receive_PDO>"
                      "<row Mnemonic=\"first\" COB-ID=\"0x181\" Dimension=\"2\"/>"
                      "<!-- a comment is no row -->"
                      "<row COB-ID=\" 0x182\"/>";
    // Adds rows 3 to 32, so the first table (30 rows) gets 32 rows: two too many.
    for (int i = 3; i <= 32; ++i)
        file += "<row COB-ID=\"" + QByteArray::number(i) + "\"/>";
    file += "</Receive_PDO><Transmit_PDO><row COB-ID=\"5\" On_Change=\"Y\" Unknown=\"x\"/></Transmit_PDO></PDO_CANopen>";
    const QString path = dir.filePath(QStringLiteral("PDO_CANopen.xml"));
    test::Write_File(path, file);

    Rule_Tables pdo(Pdo_Rules());
    // This stale cell has no attribute in the file; loading clears it, which shows that loading
    // first empties the tables.
    pdo.A.Set_Cell(1, 5, QStringLiteral("stale"));
    const Rule_File_Result loaded = Load_Rule_File(path, pdo);
    EXPECT_EQ(loaded.Status, Rule_File_Status::Ok);
    EXPECT_EQ(loaded.Left_Out[0], 2); // rows 31 and 32 (the comment is no row)
    EXPECT_EQ(loaded.Left_Out[1], 0);
    EXPECT_EQ(pdo.A.Cell(1, 1), QStringLiteral("0x181"));
    EXPECT_EQ(pdo.A.Cell(1, 2), QStringLiteral("2"));
    EXPECT_EQ(pdo.A.Cell(1, 5), QString());
    EXPECT_EQ(pdo.A.Cell(1, 12), QStringLiteral("first"));
    EXPECT_EQ(pdo.A.Cell(2, 1), QStringLiteral(" 0x182")); // kept as written
    EXPECT_EQ(pdo.A.Cell(30, 1), QStringLiteral("30"));
    EXPECT_EQ(pdo.A.Used_Rows(), 30);
    EXPECT_EQ(pdo.B.Cell(1, 1), QStringLiteral("5"));
    EXPECT_EQ(pdo.B.Cell(1, 12), QStringLiteral("Y"));
}

// Each bad file returns Malformed with an error that names the problem: the file for broken XML,
// the expected root for a wrong root element, the missing section otherwise.
TEST_F(Rule_Table_Test, ForeignFilesLeaveBothTablesEmptyWithAReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SDO_Server_CANopen.xml"));
    const struct {
        const char* Content;
        const char* Reason;
    } cases[] = {
        {"<SDO_Server_CANopen><SDO_Read><row Index=\"1\"", "SDO_Server_CANopen.xml"},
        {"<PDO_CANopen><SDO_Read/><SDO_Write/></PDO_CANopen>", "SDO_Server_CANopen"},
        {"<SDO_Server_CANopen><SDO_Read><row Index=\"1\"/></SDO_Read></SDO_Server_CANopen>", "SDO_Write"},
    };
    for (const auto& c : cases) {
        test::Write_File(path, c.Content);
        Rule_Tables sdo(Sdo_Server_Rules());
        sdo.A.Set_Cell(1, 1, QStringLiteral("stale"));
        const Rule_File_Result r = Load_Rule_File(path, sdo);
        EXPECT_EQ(r.Status, Rule_File_Status::Malformed) << c.Content;
        EXPECT_TRUE(r.Error.contains(QLatin1String(c.Reason))) << qPrintable(r.Error);
        // The stale cell is gone even on failure, so no half-loaded or old rows are left behind.
        EXPECT_EQ(sdo.A.Used_Rows(), 0);
    }
    Rule_Tables sdo(Sdo_Server_Rules());
    // A file that does not exist is reported as Missing, not as Malformed.
    EXPECT_EQ(Load_Rule_File(dir.filePath(QStringLiteral("none.xml")), sdo).Status, Rule_File_Status::Missing);
}

TEST_F(Rule_Table_Test, SaveWritesUsedRowsWithAttributesInColumnOrderExactlyAsTyped)
{
    Rule_Tables client(Sdo_Client_Rules());
    // Values that are not valid numbers, a leading space, and characters XML must escape are
    // written exactly as typed.
    const QStringList write = {" 5", "0x1000", "$A", "2", "0", "", "1", "abc", "", "", "a \"quoted\" <text> & more"};
    for (int c = 1; c <= 11; ++c)
        client.B.Set_Cell(1, c, write[c - 1]);
    client.B.Set_Cell(3, 1, QStringLiteral("7")); // below the first empty key: not saved
    // Attributes follow column order; an empty section is written as a self-closing element, a
    // version comment ends the file, and only '"', '<' and '&' are escaped.
    const QByteArray expected =
        "<SDO_Client_CANopen>\n"
        "  <SDO_Read />\n"
        "  <SDO_Write>\n"
        "    <row Device_ID=\" 5\" Index=\"0x1000\" SubIndex=\"$A\" NByte=\"2\" Poll_Time=\"0\" On_Change=\"\" "
        "Address_B1=\"1\" Address_B2=\"abc\" Address_B3=\"\" Address_B4=\"\" "
        "Mnemonic=\"a &quot;quoted&quot; &lt;text> &amp; more\" />\n"
        "  </SDO_Write>\n"
        "</SDO_Client_CANopen>\n"
        "<!--SW_VERSION = 1.000-->\n";
    // Comparing as std::string makes a failure print both texts.
    EXPECT_EQ(Rule_File_Bytes(client).toStdString(), expected.toStdString());

    // What was saved loads back into the same cells.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SDO_Client_CANopen.xml"));
    ASSERT_TRUE(Save_Rule_File(path, client));
    Rule_Tables again(Sdo_Client_Rules());
    ASSERT_EQ(Load_Rule_File(path, again).Status, Rule_File_Status::Ok);
    // The round trip gives back each cell exactly, leading space and escaped characters included.
    for (int c = 1; c <= 11; ++c)
        EXPECT_EQ(again.B.Cell(1, c), write[c - 1]);
    EXPECT_EQ(again.B.Used_Rows(), 1);
}
