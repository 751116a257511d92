// The data-array analysis: small projects written into a temporary folder, loaded as the tool
// loads them, and the exact findings with the entries they name.
#include "analysis/loaded_project.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using swx::test::Write_File;

namespace {

// ---- project files -------------------------------------------------------------------------

QByteArray Rule_File(const char* root, const char* first, const char* second, const QStringList& a,
                     const QStringList& b)
{
    // Builds the text of a two-table rule file: the root element, then both tables in the given
    // order with one `<row .../>` per entry, and after the root a fixed `<!--SW_VERSION =
    // 1.000-->` comment line. Each row string is pasted in as raw attribute text, so it must
    // already be well-formed attributes.
    QByteArray x = QByteArray("<") + root + ">\n";
    // Pairs each table name with its rows so that one loop writes both tables. An empty list still
    // writes an empty table element, so every file produced here has both tables.
    const std::pair<const char*, const QStringList*> tables[] = {{first, &a}, {second, &b}};
    for (const auto& [name, rows] : tables) {
        x += QByteArray("  <") + name + ">\n";
        for (const QString& r : *rows)
            x += "    <row " + r.toUtf8() + "/>\n";
        x += QByteArray("  </") + name + ">\n";
    }
    return x + "</" + root + ">\n<!--SW_VERSION = 1.000-->\n";
}

// Receive rows go into the first table and transmit rows into the second. The tests later refer to
// them by those table names, and by index 0 and 1 in Concerns.
QByteArray Pdo(const QStringList& receive, const QStringList& transmit = {})
{
    return Rule_File("PDO_CANopen", "Receive_PDO", "Transmit_PDO", receive, transmit);
}
QByteArray Sdo_Server(const QStringList& read, const QStringList& write = {})
{
    return Rule_File("SDO_Server_CANopen", "SDO_Read", "SDO_Write", read, write);
}
// The server and client files share the table names SDO_Read and SDO_Write and differ only in the
// root element.
QByteArray Sdo_Client(const QStringList& read, const QStringList& write = {})
{
    return Rule_File("SDO_Client_CANopen", "SDO_Read", "SDO_Write", read, write);
}

// A PDO row of `dim` bytes at the given positions.
QString Pdo_Row(const char* cob, std::initializer_list<int> positions, const char* mnemonic = "")
{
    // Dimension is the number of positions, and the positions become Address_B1, Address_B2 and so
    // on, counted from 1. For example, Pdo_Row("0x201", {2, 3}) gives COB-ID="0x201" Dimension="2"
    // Address_B1="2" Address_B2="3" Mnemonic="".
    QString r = QStringLiteral("COB-ID=\"%1\" Dimension=\"%2\"").arg(QLatin1String(cob)).arg(positions.size());
    int k = 0;
    for (int p : positions)
        r += QStringLiteral(" Address_B%1=\"%2\"").arg(++k).arg(p);
    return r + QStringLiteral(" Mnemonic=\"%1\"").arg(QLatin1String(mnemonic));
}
// An SDO server rule (SDO client rules add their device and poll time).
QString Sdo_Row(const char* index, const char* sub, std::initializer_list<int> positions, bool client = false)
{
    // Client rows get a fixed Device_ID of 5 and Poll_Time of 100 ahead of the attributes both
    // kinds share. NByte is the number of positions, just as Dimension is for a PDO row.
    QString r = client ? QStringLiteral("Device_ID=\"5\" Poll_Time=\"100\" ") : QString();
    r += QStringLiteral("Index=\"%1\" SubIndex=\"%2\" NByte=\"%3\"")
             .arg(QLatin1String(index), QLatin1String(sub))
             .arg(positions.size());
    int k = 0;
    for (int p : positions)
        r += QStringLiteral(" Address_B%1=\"%2\"").arg(++k).arg(p);
    return r + QStringLiteral(" Mnemonic=\"\"");
}

// One OPC UA variable as the tests write it. The aggregate order is Type, Position, Extra, Enable,
// which is why cases can write {"Boolean", "9", "StartBit=\"3\""} or add false at the end to
// disable the variable.
struct Var {
    Var(const char* type, const char* position, const QString& extra = {}, bool enable = true)
        : Type(type), Position(position), Extra(extra), Enable(enable)
    {
    }
    const char* Type;
    const char* Position;
    QString Extra; // further attributes, replacing the defaults of the same name
    bool Enable;
};

// The attributes live in a std::map, so a name given in Extra replaces the default of the same
// name, and the output lists all attributes in alphabetical order. `n` becomes the DisplayName,
// v1, v2 and so on.
QString Variable(const Var& v, int n)
{
    std::map<QString, QString> a = {
        {"Enable", v.Enable ? "1" : "0"}, {"DisplayName", QStringLiteral("v%1").arg(n)},
        {"NodeType", "Numeric"},          {"NodeID", "1"},
        {"VarType", v.Type},              {"NameSpaceIndex", "0"},
        {"VarArray", "Variable"},         {"Start", "0"},
        {"Length", "0"},                  {"Time", "100"},
        {"Position", v.Position},         {"StartBit", "0"},
        {"Mnemonic", ""},
    };
    // Extra attributes: name="value" pairs separated by blanks.
    for (const QString& pair : v.Extra.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Each pair must be written exactly as name="value" with no blanks inside the value. This
        // is because the split is on single spaces.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // The value starts two characters past '=' to skip the opening quote, and chopped(1) drops
        // the closing quote. For example, Length="30" stores Length → 30.
        a[pair.left(eq)] = pair.mid(eq + 2).chopped(1);
    }
    QString x = QStringLiteral("<Variable");
    for (const auto& [name, value] : a)
        x += QStringLiteral(" %1=\"%2\"").arg(name, value);
    return x + QStringLiteral("/>");
}

// The aggregate order is Reads, Writes, Enable, Address, so {{reads}, {}, false} builds a disabled
// server and a fourth value replaces the address.
struct Server {
    std::vector<Var> Reads;
    std::vector<Var> Writes;
    bool Enable = true;
    QString Address = QStringLiteral("opc.tcp://127.0.0.1:4840");
};

// Each server gets fixed anonymous, unsecured attributes, and then its read variables followed by
// its write variables.
QByteArray Opc(const std::vector<Server>& servers)
{
    QString x = QStringLiteral("<OPC_UA_Client><OPC_UA_Server_List>");
    for (const Server& s : servers) {
        x += QStringLiteral("<OPC_UA_Server Enable=\"%1\" ServerAddress=\"%2\" Authorization=\"Anonymous\" UserName=\"\" "
                            "Password=\"\" Certificate=\"\" PrivateKey=\"\" SecurityType=\"None\" SecurityPolicy=\"None\" "
                            "Mnemonic=\"\"><OPC_UA_Variables><OPC_UA_Read_Var>")
                 .arg(s.Enable ? "1" : "0", s.Address);
        // The counter runs on from the reads into the writes and restarts for each server. With
        // two reads and one write, the names are v1, v2 and v3, and the first variable of server 2
        // is v1 again.
        int n = 0;
        for (const Var& v : s.Reads)
            x += Variable(v, ++n);
        x += QStringLiteral("</OPC_UA_Read_Var><OPC_UA_Write_Var>");
        for (const Var& v : s.Writes)
            x += Variable(v, ++n);
        x += QStringLiteral("</OPC_UA_Write_Var></OPC_UA_Variables></OPC_UA_Server>");
    }
    return (x + QStringLiteral("</OPC_UA_Server_List></OPC_UA_Client>")).toUtf8();
}

// One OPC UA read variable that fills bytes 0..99, so that the readers of a case have data.
QByteArray Fills_0_To_99()
{
    // The brace nesting is a list of servers, holding one Server, whose Reads hold one Var. That
    // Var is a UInt8 array of length 100 at Position 0, and there are no writes. Cases add it so
    // that transmit PDOs reading low bytes do not also raise unwritten-read findings.
    return Opc({{{{"UInt8", "0", "VarArray=\"Array\" Length=\"100\""}}, {}}});
}

// ---- reading the result ----------------------------------------------------------------------

QString Short(const swx::Entry_Ref& e)
{
    // This builds the path the expected strings use. For example,
    // OPC_UA_Client.xml/1/OPC_UA_Read_Var/2 for an OPC variable, OPC_UA_Client.xml/1 for a server
    // itself, and just ParGen.xml for an entry with no server and no table.
    QString s = swx::Project_File_Name(e.File);
    if (e.Server > 0)
        s += QStringLiteral("/%1").arg(e.Server);
    if (!e.Table_Name().isEmpty())
        s += QLatin1Char('/') + e.Table_Name() + QStringLiteral("/%1").arg(e.Row);
    return s;
}

// "error shared-write 300-301: <entry>, <entry>" or "error outside-array Position=1495: <entry>".
QString Short(const swx::Data_Array_Analysis& a, const swx::Finding& f)
{
    // This yields severity, kind, the byte range when First_Byte is not negative, and field=value
    // when a field is set. The entries follow, in the order the finding holds them.
    QString s = QLatin1String(swx::Severity_Name(f.Level)) + QLatin1Char(' ') + QLatin1String(swx::Finding_Kind_Name(f.Kind));
    if (f.First_Byte >= 0)
        s += QStringLiteral(" %1-%2").arg(f.First_Byte).arg(f.Last_Byte);
    if (!f.Field.isEmpty())
        s += QLatin1Char(' ') + f.Field + QLatin1Char('=') + f.Value;
    s += QLatin1Char(':');
    for (std::size_t i = 0; i < f.Entries.size(); ++i)
        s += (i ? QStringLiteral(", ") : QStringLiteral(" ")) + Short(a.Entries[std::size_t(f.Entries[i])]);
    return s;
}

// Dir is declared before Loaded and Result, so the temporary folder exists before loading and is
// removed only after the other two are destroyed. QTemporaryDir deletes the folder with its files
// by default.
struct Project {
    QTemporaryDir Dir;
    swx::Loaded_Project Loaded;
    swx::Data_Array_Analysis Result;

    explicit Project(const std::map<QString, QByteArray>& files)
    {
        // Each map key is a bare file name inside the temporary folder. Files absent from the map
        // are simply not written.
        for (const auto& [name, content] : files)
            Write_File(Dir.filePath(name), content);
        // The project must be loaded before the analysis runs on its view, so these two steps keep
        // this order.
        Loaded.Load(Dir.path());
        Result = swx::Analyse_Data_Array(Loaded.View());
    }
    // The findings in the analysis's own order, so tests compare both their count and their
    // sequence.
    QStringList Findings() const
    {
        QStringList out;
        for (const swx::Finding& f : Result.Findings)
            out << Short(Result, f);
        return out;
    }
};

// These are the file names the loader looks for, shortened so the cases stay readable.
const QString P = QStringLiteral("PDO_CANopen.xml");
const QString S = QStringLiteral("SDO_Server_CANopen.xml");
const QString C = QStringLiteral("SDO_Client_CANopen.xml");
const QString O = QStringLiteral("OPC_UA_Client.xml");
const QString G = QStringLiteral("ParGen.xml");

struct Case {
    const char* Name;
    std::map<QString, QByteArray> Files;
    QStringList Expected;
};

// Each case gets its own Project and so its own folder, so cases cannot see one another's files.
// Joining the lists into one string makes a mismatch show the whole list, and EXPECT lets the
// remaining cases still run, each failure labelled with the case name.
void Run_Cases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const Project p(c.Files);
        EXPECT_EQ(p.Findings().join(QLatin1Char('\n')).toStdString(), c.Expected.join(QLatin1Char('\n')).toStdString())
            << c.Name;
    }
}

} // namespace

TEST(Data_Array_Analysis, ProjectWithoutConflictHasNoFinding)
{
    const Project p({
        {G, "<Par_Gen><Eth_Conn_Device_Name>conv-\xc3\xa9</Eth_Conn_Device_Name></Par_Gen>"}, // é fits 8 bits
        {O, Opc({{{{"UInt16", "0"}, {"Boolean", "9", "StartBit=\"3\""}, {"Boolean", "9", "StartBit=\"4\""}},
                  {{"UInt16", "0"}, {"Boolean", "9", "StartBit=\"3\""}}}})},
        {P, Pdo({Pdo_Row("0x201", {2, 3})}, {Pdo_Row("0x181", {2, 3, 9})})},
        {S, Sdo_Server({Sdo_Row("0x2000", "1", {0})}, {Sdo_Row("0x2000", "2", {4}), Sdo_Row("0x2001", "0", {6, 7})})},
        {C, Sdo_Client({Sdo_Row("0x6000", "1", {5}, true)}, {Sdo_Row("0x6000", "2", {5, 4}, true)})},
    });
    // Nothing conflicts here. The Booleans at bits 3 and 4 of byte 9 are distinct writers; byte 5
    // has one writer (the client read) and one reader (the client write); and bytes 6-7 have only
    // a writer.
    EXPECT_EQ(p.Findings().join('\n').toStdString(), "");
    // Every byte in use is listed with its readers and writers.
    const auto uses = p.Result.Uses(5);
    // Byte 5 is named by the client's SDO_Read row, which writes it, and by its SDO_Write row,
    // which reads it.
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(Short(p.Result.Entries[std::size_t(uses[0].Entry)]).toStdString(), "SDO_Client_CANopen.xml/SDO_Read/1");
    EXPECT_TRUE(uses[0].Writes);
    EXPECT_EQ(Short(p.Result.Entries[std::size_t(uses[1].Entry)]).toStdString(), "SDO_Client_CANopen.xml/SDO_Write/1");
    EXPECT_FALSE(uses[1].Writes);
}

TEST(Data_Array_Analysis, WhoReadsAndWhoWrites)
{
    // One entry of each kind on its own byte; each direction shows in the map.
    const Project p({
        {O, Opc({{{{"UInt8", "0"}}, {{"UInt8", "1"}}}})},
        {S, Sdo_Server({Sdo_Row("0x2000", "1", {2})}, {Sdo_Row("0x2000", "2", {3})})},
        {C, Sdo_Client({Sdo_Row("0x6000", "1", {4}, true)}, {Sdo_Row("0x6000", "2", {5}, true)})},
        {P, Pdo({Pdo_Row("0x201", {6})}, {Pdo_Row("0x181", {7})})},
    });
    // This is the direction each table gives its entries. OPC read variables, SDO server writes,
    // SDO client reads and receive PDOs write the array; the opposite tables read it. Byte b is
    // position b.
    const char* expected[] = {"w OPC_UA_Client.xml/1/OPC_UA_Read_Var/1",  "r OPC_UA_Client.xml/1/OPC_UA_Write_Var/1",
                              "r SDO_Server_CANopen.xml/SDO_Read/1",      "w SDO_Server_CANopen.xml/SDO_Write/1",
                              "w SDO_Client_CANopen.xml/SDO_Read/1",      "r SDO_Client_CANopen.xml/SDO_Write/1",
                              "w PDO_CANopen.xml/Receive_PDO/1",          "r PDO_CANopen.xml/Transmit_PDO/1"};
    for (int b = 0; b < 8; ++b) {
        const auto uses = p.Result.Uses(b);
        ASSERT_EQ(uses.size(), 1u) << b;
        const QString got = QLatin1String(uses[0].Writes ? "w " : "r ") + Short(p.Result.Entries[std::size_t(uses[0].Entry)]);
        EXPECT_EQ(got.toStdString(), expected[b]);
    }
    // Byte 8 is unused, and -1 and 1500 lie outside positions 0 to 1499; all three give an empty
    // list rather than failing.
    EXPECT_TRUE(p.Result.Uses(8).empty());
    EXPECT_TRUE(p.Result.Uses(-1).empty());
    EXPECT_TRUE(p.Result.Uses(1500).empty());
}

TEST(Data_Array_Analysis, SharedWritesAndUnwrittenReads)
{
    // Int32 at 10 covers 10-13, and UInt16 at 12 covers 12-13, while the SDO write hits 13. Byte
    // 12 has two writers and byte 13 has three, so the differing writer sets give two findings.
    // Likewise, Double at 40 covers 40-47 and Int16 at 47 covers 47-48, meeting only at 47. A
    // repeated position within one rule counts as a shared write. Booleans conflict only on the
    // same bit or with a whole-byte writer. In the last case, the Int32 write variable reads bytes
    // 100-103, all of which the receive PDO writes, so nothing is reported.
    Run_Cases({
        {"an SDO client read and a receive PDO on bytes 300-301",
         {{C, Sdo_Client({Sdo_Row("0x6000", "1", {300, 301}, true)})}, {P, Pdo({Pdo_Row("0x201", {300, 301})})}},
         {"error shared-write 300-301: SDO_Client_CANopen.xml/SDO_Read/1, PDO_CANopen.xml/Receive_PDO/1"}},
        {"three writers overlapping in part: one finding per run of the same writers",
         {{O, Opc({{{{"Int32", "10"}, {"UInt16", "12"}}, {}}})}, {S, Sdo_Server({}, {Sdo_Row("0x2000", "1", {13})})}},
         {"error shared-write 12-12: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1, OPC_UA_Client.xml/1/OPC_UA_Read_Var/2",
          "error shared-write 13-13: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1, OPC_UA_Client.xml/1/OPC_UA_Read_Var/2, "
          "SDO_Server_CANopen.xml/SDO_Write/1"}},
        {"writers on two servers",
         {{O, Opc({{{{"Double", "40"}}, {}}, {{{"Int16", "47"}}, {}}})}},
         {"error shared-write 47-47: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1, OPC_UA_Client.xml/2/OPC_UA_Read_Var/1"}},
        {"one rule putting two of its bytes at one position",
         {{C, Sdo_Client({Sdo_Row("0x6000", "1", {300, 300}, true)})}},
         {"error shared-write 300-300: SDO_Client_CANopen.xml/SDO_Read/1"}},
        {"Booleans at the same start bit",
         {{O, Opc({{{{"Boolean", "9", "StartBit=\"3\""}, {"Boolean", "9", "StartBit=\"3\""}}, {}}})}},
         {"error shared-write 9-9: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1, OPC_UA_Client.xml/1/OPC_UA_Read_Var/2"}},
        {"a whole-byte writer over a Boolean",
         {{O, Opc({{{{"Boolean", "9", "StartBit=\"3\""}}, {}}})}, {P, Pdo({Pdo_Row("0x201", {9})})}},
         {"error shared-write 9-9: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1, PDO_CANopen.xml/Receive_PDO/1"}},
        {"a transmit PDO reading bytes nothing writes",
         {{P, Pdo({}, {Pdo_Row("0x181", {60, 61})})}},
         {"warning unwritten-read 60-61: PDO_CANopen.xml/Transmit_PDO/1"}},
        {"a Boolean read at a bit no Boolean writes",
         {{O, Opc({{{{"Boolean", "9", "StartBit=\"2\""}}, {{"Boolean", "9", "StartBit=\"3\""}}}})}},
         {"warning unwritten-read 9-9: OPC_UA_Client.xml/1/OPC_UA_Write_Var/1"}},
        {"readers sharing a run, then one alone",
         {{S, Sdo_Server({Sdo_Row("0x2000", "1", {20, 21})})}, {P, Pdo({}, {Pdo_Row("0x181", {20, 21, 22})})}},
         {"warning unwritten-read 20-21: SDO_Server_CANopen.xml/SDO_Read/1, PDO_CANopen.xml/Transmit_PDO/1",
          "warning unwritten-read 22-22: PDO_CANopen.xml/Transmit_PDO/1"}},
        {"a write variable reading what a receive PDO writes",
         {{O, Opc({{{}, {{"Int32", "100"}}}})}, {P, Pdo({Pdo_Row("0x201", {100, 101, 102, 103})})}},
         {}},
    });
}

TEST(Data_Array_Analysis, ByteLengthsOfVariables)
{
    // The byte length of an array is element size times Length, and Start does not move it. So
    // UInt16 × 10 at 0 covers 0-19 and meets the PDO at 19. A String takes 20 bytes unless Length
    // asks for more, so the write String reads 0-19 and only 0-18 are unwritten. A Length of 30
    // gives 0-29, so byte 29 clashes and byte 30 does not. NByte and Dimension limit which
    // Address_B fields count, so bad values in later fields produce nothing.
    Run_Cases({
        {"a read array takes its elements: UInt16 x 10 from byte 0 meets a writer at 19",
         {{O, Opc({{{{"UInt16", "0", "VarArray=\"Array\" Start=\"3\" Length=\"10\""}}, {}}})},
          {P, Pdo({Pdo_Row("0x201", {19, 20})})}},
         {"error shared-write 19-19: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1, PDO_CANopen.xml/Receive_PDO/1"}},
        {"a String takes 20 bytes",
         {{O, Opc({{{}, {{"String", "0"}}}})}, {P, Pdo({Pdo_Row("0x201", {19})})}},
         {"warning unwritten-read 0-18: OPC_UA_Client.xml/1/OPC_UA_Write_Var/1"}},
        {"a read String asking for 30 bytes takes 30",
         {{O, Opc({{{{"String", "0", "Length=\"30\""}}, {}}})}, {P, Pdo({Pdo_Row("0x201", {29, 30})})}},
         {"error shared-write 29-29: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1, PDO_CANopen.xml/Receive_PDO/1"}},
        {"an SDO rule of 1 byte uses Address_B1 only",
         {{S, Sdo_Server({}, {QStringLiteral("Index=\"0x2000\" SubIndex=\"1\" NByte=\"1\" Address_B1=\"5\" "
                                             "Address_B2=\"5\" Address_B3=\"abc\" Address_B4=\"9999\" Mnemonic=\"\"")})}},
         {}},
        {"a PDO of 3 bytes uses Address_B1 to B3 only",
         {{P, Pdo({QStringLiteral("COB-ID=\"0x201\" Dimension=\"3\" Address_B1=\"1\" Address_B2=\"2\" Address_B3=\"3\" "
                                  "Address_B4=\"1\" Address_B5=\"x\" Mnemonic=\"\"")})}},
         {}},
    });
}

TEST(Data_Array_Analysis, DisabledEntriesAreListedButNeverConflict)
{
    // This server is disabled, though its own variable carries the default Enable of 1. Its UInt16
    // at 0 still shows in the listing as disabled.
    Server off_server{{{"UInt16", "0"}}, {}, false};
    const Project p({
        {O, Opc({{{{"UInt16", "0", "", false}, {"Int8", "abc", "", false}}, {{"Int32", "1400", "", false}}},
                 off_server})},
        {P, Pdo({Pdo_Row("0x201", {0})}, {Pdo_Row("0x181", {1})})},
    });
    // The receive PDO alone writes byte 0; nobody enabled writes byte 1.
    EXPECT_EQ(p.Findings().join('\n').toStdString(), "warning unwritten-read 1-1: PDO_CANopen.xml/Transmit_PDO/1");
    // Byte 0 is named by the two disabled read variables and by the receive PDO. The disabled
    // write Int32 at 1400 and the variable at "abc" raise nothing, not even outside-array.
    const auto uses = p.Result.Uses(0);
    ASSERT_EQ(uses.size(), 3u);
    QStringList listed;
    for (const swx::Byte_Use& u : uses)
        listed << p.Result.Entry_Text(u.Entry) + (u.Enabled ? "" : " [off]");
    EXPECT_EQ(listed.join('\n').toStdString(),
              "OPC_UA_Client.xml, server 1, OPC_UA_Read_Var, row 1 \"v1\", disabled [off]\n"
              "OPC_UA_Client.xml, server 2, OPC_UA_Read_Var, row 1 \"v1\", disabled [off]\n"
              "PDO_CANopen.xml, Receive_PDO, row 1");
    // Only enabled entries count as writers or readers; the two disabled ones are counted apart.
    // Written is 0xFF for a byte that a whole-byte writer covers.
    const swx::Byte_Summary& sum = p.Result.Summary[0];
    EXPECT_EQ(sum.Writers, 1);
    EXPECT_EQ(sum.Readers, 0);
    EXPECT_EQ(sum.Disabled, 2);
    EXPECT_EQ(sum.Written, 0xFF);
    EXPECT_EQ(sum.Shared, 0);
}

TEST(Data_Array_Analysis, PositionsOutsideTheArray)
{
    // Int64 at 1495 would need bytes 1495-1502. It is reported, yet bytes 1495-1499 still count as
    // written, so the transmit PDO reading 1499 gets no unwritten-read finding. UInt16 × 10 at
    // 1490 would run to 1509. Positions that are out of range or not numbers are reported with
    // their raw text. A PDO of Dimension 3 lacking Address_B3 gives a finding with an empty value.
    Run_Cases({
        {"an Int64 at 1495 runs past 1499 and still uses 1495-1499",
         {{O, Opc({{{{"Int64", "1495"}}, {}}})}, {P, Pdo({}, {Pdo_Row("0x181", {1499})})}},
         {"error outside-array Position=1495: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1"}},
        {"a read array running past the end",
         {{O, Opc({{{{"UInt16", "1490", "VarArray=\"Array\" Length=\"10\""}}, {}}})}},
         {"error outside-array Position=1490: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1"}},
        {"positions 1500, -1 and a word",
         {{O, Opc({{{{"UInt8", "1500"}}, {{"UInt8", "-1"}, {"UInt8", "1x2"}}}})}},
         {"error outside-array Position=1500: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1",
          "error outside-array Position=-1: OPC_UA_Client.xml/1/OPC_UA_Write_Var/1",
          "error outside-array Position=1x2: OPC_UA_Client.xml/1/OPC_UA_Write_Var/2"}},
        {"a rule's address past 1499 and an empty one",
         {{P, Pdo({QStringLiteral("COB-ID=\"0x201\" Dimension=\"3\" Address_B1=\"10\" Address_B2=\"1500\" Mnemonic=\"m\"")})}},
         {"error outside-array Address_B2=1500: PDO_CANopen.xml/Receive_PDO/1",
          "error outside-array Address_B3=: PDO_CANopen.xml/Receive_PDO/1"}},
        {"an SDO client rule of 4 bytes with Address_B4 too far",
         {{C, Sdo_Client({Sdo_Row("0x6000", "1", {1, 2, 3, 1500}, true)})}},
         {"error outside-array Address_B4=1500: SDO_Client_CANopen.xml/SDO_Read/1"}},
    });
}

TEST(Data_Array_Analysis, CobIds)
{
    // "$202" and "514" are the same number as 0x202 (2 × 256 + 2 = 514), so rows 1, 3 and 4 form
    // one finding, shown in 0x form. Duplicates are an error among transmit PDOs, a warning among
    // receive PDOs, and an error across the two tables. The reserved-range cases fix the edges.
    // For example, 0x180, 0x581, 0x67F, 0x6E0 and 0x701 are errors, 0x80 to 0x100 are warnings,
    // and 0x181, 0x580, 0x600, 0x680, 0x6DF and 0x700 pass. Values print as three hex digits.
    Run_Cases({
        {"three transmit PDOs with one COB-ID",
         {{O, Fills_0_To_99()},
          {P, Pdo({}, {Pdo_Row("0x202", {1}), Pdo_Row("0x203", {2}), Pdo_Row("$202", {3}), Pdo_Row("514", {4})})}},
         {"error duplicate-cob-id COB-ID=0x202: PDO_CANopen.xml/Transmit_PDO/1, PDO_CANopen.xml/Transmit_PDO/3, "
          "PDO_CANopen.xml/Transmit_PDO/4"}},
        {"two receive PDOs with one COB-ID",
         {{P, Pdo({Pdo_Row("0x203", {200}), Pdo_Row("0x203", {201})})}},
         {"warning duplicate-cob-id COB-ID=0x203: PDO_CANopen.xml/Receive_PDO/1, PDO_CANopen.xml/Receive_PDO/2"}},
        {"a receive and a transmit PDO with one COB-ID",
         {{O, Fills_0_To_99()}, {P, Pdo({Pdo_Row("0x204", {200})}, {Pdo_Row("0x204", {1})})}},
         {"error rx-tx-cob-id COB-ID=0x204: PDO_CANopen.xml/Receive_PDO/1, PDO_CANopen.xml/Transmit_PDO/1"}},
        {"restricted COB-IDs",
         {{O, Fills_0_To_99()},
          {P, Pdo({Pdo_Row("0", {200}), Pdo_Row("0x7F", {201}), Pdo_Row("0x101", {202}), Pdo_Row("0x180", {203})},
                  {Pdo_Row("0x581", {1}), Pdo_Row("0x67F", {2}), Pdo_Row("0x6E0", {3}), Pdo_Row("0x701", {4}),
                   Pdo_Row("0x7E5", {5}), Pdo_Row("0x7FF", {6})})}},
         {"error reserved-cob-id COB-ID=0x000: PDO_CANopen.xml/Receive_PDO/1",
          "error reserved-cob-id COB-ID=0x07F: PDO_CANopen.xml/Receive_PDO/2",
          "error reserved-cob-id COB-ID=0x101: PDO_CANopen.xml/Receive_PDO/3",
          "error reserved-cob-id COB-ID=0x180: PDO_CANopen.xml/Receive_PDO/4",
          "error reserved-cob-id COB-ID=0x581: PDO_CANopen.xml/Transmit_PDO/1",
          "error reserved-cob-id COB-ID=0x67F: PDO_CANopen.xml/Transmit_PDO/2",
          "error reserved-cob-id COB-ID=0x6E0: PDO_CANopen.xml/Transmit_PDO/3",
          "error reserved-cob-id COB-ID=0x701: PDO_CANopen.xml/Transmit_PDO/4",
          "error reserved-cob-id COB-ID=0x7E5: PDO_CANopen.xml/Transmit_PDO/5",
          "error reserved-cob-id COB-ID=0x7FF: PDO_CANopen.xml/Transmit_PDO/6"}},
        {"SYNC, EMCY and TIME identifiers",
         {{P, Pdo({Pdo_Row("0x80", {200}), Pdo_Row("0xFF", {201}), Pdo_Row("0x100", {202})})}},
         {"warning reserved-cob-id COB-ID=0x080: PDO_CANopen.xml/Receive_PDO/1",
          "warning reserved-cob-id COB-ID=0x0FF: PDO_CANopen.xml/Receive_PDO/2",
          "warning reserved-cob-id COB-ID=0x100: PDO_CANopen.xml/Receive_PDO/3"}},
        {"the edges of the free ranges",
         {{P, Pdo({Pdo_Row("0x181", {200}), Pdo_Row("0x580", {201}), Pdo_Row("0x600", {202}), Pdo_Row("0x680", {203}),
                   Pdo_Row("0x6DF", {204}), Pdo_Row("0x700", {205})})}},
         {}},
    });
}

TEST(Data_Array_Analysis, SdoServerObjects)
{
    // 8192 is 0x2000 and "0x01" is 1, so SDO_Write row 2 repeats SDO_Read row 1 across the two
    // tables, while row 1 (0x2001/1) is not involved. Sub-index 0 is flagged only when the same
    // index also has a higher sub-index. Client rules are not checked for repeats.
    Run_Cases({
        {"one index and sub-index in SDO_Read and SDO_Write",
         {{O, Fills_0_To_99()},
          {S, Sdo_Server({Sdo_Row("0x2000", "1", {10})}, {Sdo_Row("0x2001", "1", {200}), Sdo_Row("8192", "0x01", {201})})}},
         {"warning duplicate-sdo-object Index/SubIndex=0x2000 sub-index 1: SDO_Server_CANopen.xml/SDO_Read/1, "
          "SDO_Server_CANopen.xml/SDO_Write/2"}},
        {"sub-index 0 beside higher ones; an index with sub-index 0 alone is fine",
         {{S, Sdo_Server({}, {Sdo_Row("0x2001", "2", {200}), Sdo_Row("0x2002", "0", {201}), Sdo_Row("0x2001", "0", {202})})}},
         {"warning sub-index-zero SubIndex=0x2001: SDO_Server_CANopen.xml/SDO_Write/1, SDO_Server_CANopen.xml/SDO_Write/3"}},
        {"SDO client rules may repeat an object",
         {{C, Sdo_Client({Sdo_Row("0x6000", "1", {200}, true), Sdo_Row("0x6000", "1", {201}, true)})}},
         {}},
    });
}

TEST(Data_Array_Analysis, ValuesTheBankWouldCut)
{
    const QString omega = QString::fromUtf8("\xce\xa9");
    // The limit is 65535 after multiplying by the element size. A UInt32 Start of 16384 gives
    // 65536 and is cut, while a UInt8 Start of 65535 passes. Disabled variables and disabled
    // servers are not checked. The finding for a character outside 8 bits shows only that
    // character, while a name over 31 characters shows the whole name.
    Run_Cases({
        {"a namespace index above 65535, and one on a disabled variable",
         {{O, Opc({{{{"UInt8", "0", "NameSpaceIndex=\"70000\""}, {"UInt8", "1", "NameSpaceIndex=\"-1\"", false}},
                    {{"UInt8", "0", "NameSpaceIndex=\"65535\""}}}})}},
         {"error value-cut NameSpaceIndex=70000: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1"}},
        {"an array start and a length beyond 16 bits once multiplied by the element size",
         {{O, Opc({{{{"UInt32", "0", "VarArray=\"Array\" Start=\"16384\" Length=\"2\""},
                     {"UInt8", "10", "VarArray=\"Array\" Start=\"65535\" Length=\"1\""},
                     {"String", "20", "Start=\"65536\" Length=\"12\""}},
                    {}}})}},
         {"error value-cut Start=16384: OPC_UA_Client.xml/1/OPC_UA_Read_Var/1",
          "error value-cut Start=65536: OPC_UA_Client.xml/1/OPC_UA_Read_Var/3"}},
        {"host names: a character outside 8 bits, and more than 31 characters",
         {{G, "<Par_Gen><Eth_Conn_Device_Name>conv-" + omega.toUtf8() + "</Eth_Conn_Device_Name></Par_Gen>"}},
         {"error value-cut Eth_Conn_Device_Name=" + omega + ": ParGen.xml"}},
        {"a host name of 32 characters",
         {{G, "<Par_Gen><Eth_Conn_Device_Name>" + QByteArray(32, 'h') + "</Eth_Conn_Device_Name></Par_Gen>"}},
         {"error value-cut Eth_Conn_Device_Name=" + QString(32, 'h') + ": ParGen.xml"}},
        {"server texts and String node identifiers of enabled entries",
         {{O, Opc({{{{"UInt8", "0", "NodeType=\"String\" NodeID=\"a" + omega + "\""}}, {}, true, "opc.tcp://" + omega},
                   {{{"UInt8", "1", "NodeType=\"String\" NodeID=\"b" + omega + "\""}}, {}, false, "opc.tcp://" + omega}})}},
         {"error value-cut ServerAddress=" + omega + ": OPC_UA_Client.xml/1",
          "error value-cut NodeID=" + omega + ": OPC_UA_Client.xml/1/OPC_UA_Read_Var/1"}},
    });
}

TEST(Data_Array_Analysis, FileThatCannotBeLoadedIsAnErrorAndTheRestIsAnalysed)
{
    // The PDO file is cut off mid-element and fails to load. The client file is still analysed on
    // its own.
    const Project p({{P, "<PDO_CANopen><Receive_PDO>"}, {C, Sdo_Client({Sdo_Row("0x6000", "1", {300, 300}, true)})}});
    EXPECT_EQ(p.Findings().join('\n').toStdString(),
              "error load-error: PDO_CANopen.xml\n"
              "error shared-write 300-300: SDO_Client_CANopen.xml/SDO_Read/1");
    // Only the opening words of the message are fixed; the rest comes from the load failure.
    EXPECT_TRUE(p.Result.Message(p.Result.Findings[0]).startsWith("PDO_CANopen.xml is left out of the analysis: "));
}

TEST(Data_Array_Analysis, MessagesNameEveryEntry)
{
    const Project p({
        {O, Opc({{{{"Int16", "300", "Mnemonic=\"level\""}}, {}}})},
        {P, Pdo({Pdo_Row("0x201", {300, 301}, "pump")}, {Pdo_Row("0x7E5", {300}, "lss")})},
    });
    QStringList messages;
    for (const swx::Finding& f : p.Result.Findings)
        messages << p.Result.Message(f);
    // The Int16 at 300 covers 300-301, the same bytes as the receive PDO, so one message names
    // both entries with their mnemonics. The transmit PDO at 0x7E5 reads byte 300, which is
    // written, so it raises only the reserved COB-ID message.
    EXPECT_EQ(messages.join('\n').toStdString(),
              "bytes 300-301 are written by 2 entries that overwrite one another: "
              "OPC_UA_Client.xml, server 1, OPC_UA_Read_Var, row 1 \"v1\", mnemonic \"level\"; "
              "PDO_CANopen.xml, Receive_PDO, row 1, mnemonic \"pump\"\n"
              "COB-ID 0x7E5 lies in a range CANopen reserves for LSS (0x7E4, 0x7E5) and future use: "
              "PDO_CANopen.xml, Transmit_PDO, row 1, mnemonic \"lss\"");
    // Positions and cut values name the field and its text.
    const Project q({
        {O, Opc({{{{"UInt16", "1490", "VarArray=\"Array\" Length=\"40000\""}}, {}}})},
        {S, Sdo_Server({Sdo_Row("0x2000", "1", {1500})})},
    });
    messages.clear();
    for (const swx::Finding& f : q.Result.Findings)
        messages << q.Result.Message(f);
    // UInt16 × 40000 gives 80000 bytes, which breaks the 16-bit limit. From 1490 the bytes run to
    // 1490 + 80000 − 1 = 81489. Both findings name the same variable, ahead of the SDO address
    // finding.
    EXPECT_EQ(messages.join('\n').toStdString(),
              "Length \"40000\" gives 80000 bytes, which do not fit the 16 bits of the bank (0 to 65535): "
              "OPC_UA_Client.xml, server 1, OPC_UA_Read_Var, row 1 \"v1\"\n"
              "Position \"1490\" with 80000 bytes runs to byte 81489, past byte 1499: "
              "OPC_UA_Client.xml, server 1, OPC_UA_Read_Var, row 1 \"v1\"\n"
              "Address_B1 \"1500\" is not a position of the data array (0 to 1499): SDO_Server_CANopen.xml, SDO_Read, row 1");

    // A window lists the findings of the table it edits.
    const swx::Finding& shared = p.Result.Findings[0];
    // The table index counts from 0 in file order, so for the PDO file 0 is Receive_PDO, where the
    // shared writer sits.
    EXPECT_TRUE(p.Result.Concerns(shared, swx::Project_File::PDO, 0));
    EXPECT_FALSE(p.Result.Concerns(shared, swx::Project_File::PDO, 1));
    // With table -1 the match is made on the server number alone: server 1 holds the clashing read
    // variable and server 2 does not exist.
    EXPECT_TRUE(p.Result.Concerns(shared, swx::Project_File::OPC_UA_Client, -1, 1));
    EXPECT_FALSE(p.Result.Concerns(shared, swx::Project_File::OPC_UA_Client, -1, 2));
    // The finding names no SDO server entry, so the default table and server arguments still give
    // false.
    EXPECT_FALSE(p.Result.Concerns(shared, swx::Project_File::SDO_Server));
}
