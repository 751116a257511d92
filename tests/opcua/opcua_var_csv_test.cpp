// Variables to CSV and back: every variable type and node type survives a round trip with texts
// that need quoting; bad lines are rejected one by one with their line number and reason; a file
// that cannot be read to its end says where it stopped.
#include "opcua/opcua_access.h"
#include "opcua/opcua_var_csv.h"

#include <gtest/gtest.h>

using namespace swx;

namespace {

// Gives a std::string so that EXPECT_EQ compares and prints plain strings rather than QStrings.
std::string S(const QString& s)
{
    return s.toStdString();
}

// One variable per variable type, cycling through the node types, with texts that need quoting.
std::vector<TOPC_UA_Variable> Every_Kind(bool write)
{
    // Index t % 4 pairs each node type with an id that is valid for it. Numeric gets the largest
    // 32-bit number. String gets quotes, a comma and a non-ASCII letter. Guid gets a Guid in its
    // written form. ByteString gets commas and a line break.
    const QString nodeTypes[4] = {QStringLiteral("Numeric"), QStringLiteral("String"), QStringLiteral("Guid"),
                                  QStringLiteral("ByteString")};
    const QString ids[4] = {QStringLiteral("4294967295"), QStringLiteral("Line \"A\", Temp°"),
                            QStringLiteral("72962B91-FA75-4AE6-8D28-B404DC7DAF63"), QStringLiteral("0xFF, 0x00\n0x01")};
    std::vector<TOPC_UA_Variable> list;
    // Makes 15 variables, one per entry of Var_Type_Texts(). t indexes that list directly, so the
    // list must hold at least 15 texts.
    for (int t = 0; t < 15; ++t) {
        TOPC_UA_Variable v;
        // Flags that follow t % 2, t % 3 and t % 4 take both values across the list, so a flag
        // stuck at one value would show.
        v.Enable = t % 2 == 0;
        // Each display name holds a comma, quotes and non-ASCII text, so writing must quote and
        // escape it and reading must undo that.
        v.DispalyName = QStringLiteral("Größe, \"%1\" 温度").arg(t);
        v.Set_NodeType(nodeTypes[t % 4]);
        v.Set_NodeID(ids[t % 4]);
        v.Set_VarType(Var_Type_Texts()[t]);
        // 65535 - t puts the indices at the top of the UInt16 range: 65535 for t = 0 down to 65521
        // for t = 14.
        v.nameSpaceIndex = std::uint16_t(65535 - t);
        // The write table has On Change, On CMD and On Timer where the read table has Var/Array,
        // Start and Length, so each mode fills only its own columns.
        if (write) {
            // The divisors 2, 3 and 5 give the three flags different patterns, for example N,N,N
            // for t = 0 and N,Y,Y for t = 2. A column read into the wrong field would therefore
            // not compare equal.
            v.OnChange = t % 2 ? QStringLiteral("Y") : QStringLiteral("N");
            v.OnCMD = t % 3 ? QStringLiteral("Y") : QStringLiteral("N");
            v.OnTimer = t % 5 ? QStringLiteral("Y") : QStringLiteral("N");
        } else {
            v.OnChange = v.OnCMD = v.OnTimer = QStringLiteral("N");
            v.VarArray = t % 2 ? QStringLiteral("Array") : QStringLiteral("Variable");
            v.Start = QString::number(t);
            v.Len = QStringLiteral(" %1 ").arg(t * 2); // blanks at both ends are kept
        }
        v.Time = QString::number(100 + t);
        v.Position = QString::number(t * 8);
        v.StartBit = QString::number(t % 8);
        v.Swap = t % 2;
        v.Swap_Word = t % 3 == 0;
        v.Swap_All = t % 4 == 0;
        // For t = 3 one field holds CR LF, a comma and quotes, and the whole of it must stay
        // inside a single quoted CSV field.
        v.Mnemonic = t == 3 ? QStringLiteral("two\r\nlines, \"quoted\"") : QStringLiteral("m%1").arg(t);
        list.push_back(v);
    }
    return list;
}

TEST(Var_Csv, RoundTripKeepsEveryFieldOfEveryKind)
{
    // Both table layouts are checked, and SCOPED_TRACE names the mode in each failure.
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        const std::vector<TOPC_UA_Variable> list = Every_Kind(write);
        const QByteArray csv = Variables_To_Csv(list, write);
        // The header row must name the columns of the chosen layout, in order, ending with CR LF.
        EXPECT_TRUE(csv.startsWith(write ? "Enable,Display Name,Node Type,Node ID,Var Type,Name Space Index,On Change,On CMD,"
                                           "On Timer,Time (ms),Position,StartBit,Swap,Swap Word,Swap All,Mnemonic\r\n"
                                         : "Enable,Display Name,Node Type,Node ID,Var Type,Name Space Index,Var/Array,Start,"
                                           "Length,Time (ms),Position,StartBit,Swap,Swap Word,Swap All,Mnemonic\r\n"));
        // There is room for 1024 variables, well above the 15 written, so none are left out.
        const Var_Csv_Result back = Csv_To_Variables(csv, write, 1024);
        EXPECT_TRUE(back.Report().isEmpty()) << S(back.Report().join(QLatin1Char('\n')));
        ASSERT_EQ(back.Variables.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const TOPC_UA_Variable& a = list[i];
            const TOPC_UA_Variable& b = back.Variables[i];
            // Comparing the rows column by column covers every text as the table shows it. A
            // failure names the variable and the 1-based column.
            const Var_Row ra = Variable_To_Row(a, write), rb = Variable_To_Row(b, write);
            for (int c = 0; c < Var_Table_Columns; ++c)
                EXPECT_EQ(S(ra[std::size_t(c)]), S(rb[std::size_t(c)])) << "variable " << i << " column " << c + 1;
            // The node identity and data type fields are compared one by one as well. A variable
            // whose texts read back equal but whose parsed fields differ still fails.
            EXPECT_EQ(a.identifierType, b.identifierType);
            EXPECT_EQ(a.numeric, b.numeric);
            EXPECT_EQ(S(a.stringname), S(b.stringname));
            EXPECT_EQ(S(a.byteString), S(b.byteString));
            EXPECT_EQ(a.guide1, b.guide1);
            EXPECT_EQ(a.guide2, b.guide2);
            EXPECT_EQ(a.guide3, b.guide3);
            EXPECT_EQ(a.guide4, b.guide4);
            EXPECT_EQ(a.dataType, b.dataType);
            EXPECT_EQ(a.nameSpaceIndex, b.nameSpaceIndex);
        }
    }
}

TEST(Var_Csv, BadLinesAreRejectedWithTheirNumberAndTheRestIsRead)
{
    // Header of the read layout; every line below must have its 16 columns.
    const QByteArray head = "Enable,Display Name,Node Type,Node ID,Var Type,Name Space Index,Var/Array,Start,Length,"
                            "Time (ms),Position,StartBit,Swap,Swap Word,Swap All,Mnemonic\r\n";
    // A good line comes before each bad one, so every rejection must leave the reading of the next
    // line intact.
    const QByteArray good = "Y,ok,Numeric,1,Int16,0,Variable,0,0,100,0,0,N,N,N,\r\n";
    // Each case pairs a line with the exact reason text the reader must give for it.
    const struct {
        QByteArray Line;
        const char* Reason;
    } bad[] = {
        {"Y,few,Numeric,1\r\n", "4 fields where 16 are expected"},
        {"Y,,Numeric,1,Int16,0,Variable,0,0,100,0,0,N,N,N,\r\n", "the Display Name is empty"},
        {"X,a,Numeric,1,Int16,0,Variable,0,0,100,0,0,N,N,N,\r\n", "Enable must be Y or N, not \"X\""},
        {"Y,a,Opaque,1,Int16,0,Variable,0,0,100,0,0,N,N,N,\r\n", "unknown Node Type \"Opaque\""},
        {"Y,a,Numeric,-1,Int16,0,Variable,0,0,100,0,0,N,N,N,\r\n", "Node ID \"-1\" is no number from 0 to 4294967295"},
        {"Y,a,Guid,1-2-3,Int16,0,Variable,0,0,100,0,0,N,N,N,\r\n",
         "Node ID \"1-2-3\" is no Guid of the form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"},
        {"Y,a,Numeric,1,Int128,0,Variable,0,0,100,0,0,N,N,N,\r\n", "unknown Var Type \"Int128\""},
        {"Y,a,Numeric,1,Int16,65536,Variable,0,0,100,0,0,N,N,N,\r\n", "Name Space Index \"65536\" is no number from 0 to 65535"},
        {"Y,a,Numeric,1,Int16,0,Vector,0,0,100,0,0,N,N,N,\r\n", "Var/Array must be Variable or Array, not \"Vector\""},
    };
    QByteArray file = head;
    for (const auto& b : bad) file += good + b.Line;
    // The empty line is neither read nor rejected, and the good line after it is still read.
    file += "\r\n" + good; // an empty line is skipped
    const Var_Csv_Result r = Csv_To_Variables(file, false, 1024);
    // The nine good lines from the loop plus the last one give 10 variables.
    EXPECT_EQ(r.Variables.size(), std::size(bad) + 1);
    ASSERT_EQ(r.Rejected.size(), std::size(bad));
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        EXPECT_EQ(r.Rejected[i].Line, int(3 + 2 * i));
        EXPECT_EQ(S(r.Rejected[i].Reason), bad[i].Reason);
    }
    // Rejected lines do not end the reading, so Stopped stays empty.
    EXPECT_TRUE(r.Stopped.isEmpty());

    // Room for two: the rest is counted, not dropped silently.
    const Var_Csv_Result full = Csv_To_Variables(head + good + good + good, false, 2);
    EXPECT_EQ(full.Variables.size(), 2u);
    EXPECT_EQ(full.Left_Out, 1);
}

TEST(Var_Csv, AFileThatCannotBeReadToItsEndSaysWhere)
{
    // This header and good line end with LF alone, and the byte order mark case below reads its
    // line. So lines with a bare newline are accepted too.
    const QByteArray head = "Enable,Display Name,Node Type,Node ID,Var Type,Name Space Index,On Change,On CMD,On Timer,"
                            "Time (ms),Position,StartBit,Swap,Swap Word,Swap All,Mnemonic\n";
    // The Time (ms) field is empty here, and the byte order mark case still reads this line, so an
    // empty time is accepted in the write layout.
    const QByteArray good = "Y,ok,Numeric,1,Int16,0,N,N,N,,0,0,N,N,N,\n";
    // Each case gives the file, its layout, how many variables must come back and the exact
    // Stopped message. An empty message means the file was read to its end.
    const struct {
        QByteArray File;
        bool Write;
        std::size_t Read;
        const char* Stopped;
    } cases[] = {
        {head + good + "Y,\"open,Numeric\n" + good, true, 1, "line 3: a quoted field is never closed; the lines from there on were not read"},
        {head + good + "Y,\"a\"b,Numeric\n", true, 1, "line 3: text follows a closing quote; the lines from there on were not read"},
        {head + good, false, 0,
         "line 1: the header row does not name the columns of this table (Enable,Display Name,Node Type,Node ID,Var Type,"
         "Name Space Index,Var/Array,Start,Length,Time (ms),Position,StartBit,Swap,Swap Word,Swap All,Mnemonic); nothing was read"},
        {QByteArray("\xEF\xBB\xBF") + head + good, true, 1, ""},
        {head + "Y,\xff\xfe,Numeric\n", true, 0, "the file is not UTF-8 text; nothing was read"},
        {"", true, 0, "line 1: the header row is missing"},
    };
    // A broken quote ends the reading at its own line but keeps the variable read before it, so
    // Read is 1. A wrong header, bytes that are not UTF-8 and an empty file read nothing. A UTF-8
    // byte order mark before the header is skipped.
    for (const auto& c : cases) {
        const Var_Csv_Result r = Csv_To_Variables(c.File, c.Write, 1024);
        // The expected message is printed on failure to tell the cases apart.
        EXPECT_EQ(r.Variables.size(), c.Read) << c.Stopped;
        EXPECT_EQ(S(r.Stopped), c.Stopped);
    }
}

} // namespace
