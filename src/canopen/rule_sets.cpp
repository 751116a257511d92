/*
 * Describes the SDO server, SDO client and PDO rule windows as static Rule_Set_Def definitions and
 * supplies the code that works on any of them. Each definition gives two tables with their XML
 * element, row limit, columns, widths, tints, text numbers and field checks. Rule_Tables builds
 * both table models from a definition and links them to each other. Set_Lang fills headers and
 * hints from the text table, and Controllo_Dati_Fault checks each used row. Load_Rule_File,
 * Save_Rule_File and Rule_File_Bytes move the tables to and from the XML file the definition
 * names.
 */
#include "canopen/rule_sets.h"

#include "common/xml_util.h"
#include "project/project_files.h"
#include "texts/text_table.h"

#include <QFileInfo>

namespace swx {

namespace {

constexpr int Num = -1;           // number column: the window colour
constexpr int Ident = 0xE0FAFE;   // index, sub-index, byte count, device ID, COB-ID, dimension
constexpr int Pos = 0xFCD6F4;     // data-array positions
constexpr int Timing = 0xA8FFA8;  // timing fields and their check boxes
constexpr int White = 0xFFFFFF;   // description

// This is the shared upper bound for the SDO client poll time and the transmit PDO send time.
constexpr long long Max_Time = 100000000;

// These build a text column and a check-box column under the given name.
Column_Def T(const char* a) { return {a, Column_Kind::Text}; }
Column_Def Y(const char* a) { return {a, Column_Kind::Check_Box}; }

// The SDO address checks: byte 1 always, byte 2 for 2 or 4 bytes, bytes 3 and 4 for 4 bytes.
std::vector<Field_Check> Sdo_Address_Checks(int firstColumn, int sizeColumn, int firstText)
{
    // The four checks cover consecutive columns and use consecutive message texts. Their gates
    // mean that with a byte count of 2, B1 and B2 are checked while B3 and B4 are skipped.
    // Max_Is_Array bounds each value by the data-array size minus one instead of High.
    return {
        {.Column = firstColumn, .Text = firstText, .Max_Is_Array = true},
        {.Column = firstColumn + 1, .Text = firstText + 1, .Max_Is_Array = true, .Size_Column = sizeColumn,
         .Size_At_Least = 2},
        {.Column = firstColumn + 2, .Text = firstText + 2, .Max_Is_Array = true, .Size_Column = sizeColumn,
         .Size_At_Least = 4},
        {.Column = firstColumn + 3, .Text = firstText + 3, .Max_Is_Array = true, .Size_Column = sizeColumn,
         .Size_At_Least = 4},
    };
}

std::vector<Field_Check> Sdo_Server_Checks(int firstText)
{
    // Columns 1..3 hold index, sub-index and byte count. The address checks start at column 4, are
    // gated on the byte count in column 3, and take the texts after it.
    std::vector<Field_Check> checks = {
        {.Column = 1, .Low = 0x2000, .High = 0x5FFF, .Text = firstText},     // index
        {.Column = 2, .Low = 0, .High = 255, .Text = firstText + 1},         // sub-index
        {.Column = 3, .Text = firstText + 2, .One_Two_Four = true},          // byte count
    };
    for (const Field_Check& c : Sdo_Address_Checks(4, 3, firstText + 3))
        checks.push_back(c);
    return checks;
}

std::vector<Field_Check> Sdo_Client_Checks(int firstText, long long minPoll, int firstAddressColumn)
{
    // The read table passes 6 as its first address column and the write table passes 7. Column 6
    // of the write table is the On_Change box, which has no check.
    std::vector<Field_Check> checks = {
        {.Column = 1, .Low = 1, .High = 127, .Text = firstText},             // device ID
        {.Column = 2, .Low = 0x1000, .High = 0xFFFF, .Text = firstText + 1}, // index
        {.Column = 3, .Low = 0, .High = 255, .Text = firstText + 2},         // sub-index
        {.Column = 4, .Text = firstText + 3, .One_Two_Four = true},          // byte count
        {.Column = 5, .Low = minPoll, .High = Max_Time, .Text = firstText + 4}, // poll time
    };
    // The address checks are gated on the byte count in column 4.
    for (const Field_Check& c : Sdo_Address_Checks(firstAddressColumn, 4, firstText + 5))
        checks.push_back(c);
    return checks;
}

std::vector<Field_Check> Pdo_Checks(int firstText, int timeHigh)
{
    std::vector<Field_Check> checks = {
        {.Column = 1, .Low = 0, .High = 0x7FF, .Text = firstText},           // COB-ID
        {.Column = 2, .Low = 1, .High = 8, .Text = firstText + 1},           // dimension
    };
    // Address byte k counts when the dimension is at least k.
    for (int k = 1; k <= 8; ++k)
        checks.push_back({.Column = 2 + k, .Text = firstText + 1 + k, .Max_Is_Array = true, .Size_Column = 2,
                          .Size_At_Least = k});
    // Column 11 is TimeOut for receive and Send_Time for transmit. Its text comes ten after the
    // first, after the eight address texts, and the transmit On_Change box in column 12 gets no
    // check.
    checks.push_back({.Column = 11, .Low = 0, .High = timeHigh, .Text = firstText + 10}); // time-out / send time
    return checks;
}

std::vector<Column_Def> Sdo_Server_Columns()
{
    // There are eight data columns. Model column 0 is the row number, which is why the Widths and
    // Tints lists below have nine entries.
    return {T("Index"), T("SubIndex"), T("NByte"), T("Address_B1"), T("Address_B2"),
            T("Address_B3"), T("Address_B4"), T("Mnemonic")};
}

// Receive tables get twelve data columns and transmit tables thirteen. Mnemonic is always last.
std::vector<Column_Def> Pdo_Columns(bool transmit)
{
    std::vector<Column_Def> c = {T("COB-ID"), T("Dimension"), T("Address_B1"), T("Address_B2"),
                                 T("Address_B3"), T("Address_B4"), T("Address_B5"), T("Address_B6"),
                                 T("Address_B7"), T("Address_B8")};
    if (transmit) {
        c.push_back(T("Send_Time"));
        c.push_back(Y("On_Change"));
    } else {
        c.push_back(T("TimeOut"));
    }
    c.push_back(T("Mnemonic"));
    return c;
}

} // namespace

const Rule_Set_Def& Sdo_Server_Rules()
{
    // A function-local static is built on the first call and returned by reference, so every
    // caller shares one definition. The nine SDO_Read titles run 2316..2324, and SDO_Write's
    // titles start right after at 2325.
    static const Rule_Set_Def def = {
        .Root = "SDO_Server_CANopen",
        .File_Name = project_files::SDO_Server_CANopen,
        .Tab_Names = {"TS_SDO_Read", "TS_SDO_Write"},
        .Width = 749,
        .Height = 337,
        .Caption_Text = 2300,
        .Desc_Text = 2301,
        .First_Button_Text = 2302,
        .Error_Row_Text = 2350,
        .Delete_Text = 2365,
        .Tables = {{.Element = "SDO_Read",
                    .Rows = 500,
                    .Columns = Sdo_Server_Columns(),
                    .Widths = {40, 65, 61, 55, 80, 80, 80, 80, 170},
                    .Tints = {Num, Ident, Ident, Ident, Pos, Pos, Pos, Pos, White},
                    .Tab_Text = 2314,
                    .First_Header_Text = 2316,
                    .First_Hint_Text = 2334,
                    .Checks = Sdo_Server_Checks(2351)},
                   {.Element = "SDO_Write",
                    .Rows = 500,
                    .Columns = Sdo_Server_Columns(),
                    .Widths = {40, 65, 61, 55, 80, 80, 80, 80, 170},
                    .Tints = {Num, Ident, Ident, Ident, Pos, Pos, Pos, Pos, White},
                    .Tab_Text = 2315,
                    .First_Header_Text = 2325,
                    .First_Hint_Text = 2342,
                    .Checks = Sdo_Server_Checks(2358)}}};
    return def;
}

const Rule_Set_Def& Sdo_Client_Rules()
{
    // The read table checks poll time from 1 and the write table from 0. The write table's extra
    // On_Change box moves its address columns one place to the right.
    static const Rule_Set_Def def = {
        .Root = "SDO_Client_CANopen",
        .File_Name = project_files::SDO_Client_CANopen,
        .Tab_Names = {"TS_SDO_Read", "TS_SDO_Write"},
        .Width = 798,
        .Height = 337,
        .Caption_Text = 2200,
        .Desc_Text = 2201,
        .First_Button_Text = 2202,
        .Error_Row_Text = 2260,
        .Delete_Text = 2279,
        .Tables = {{.Element = "SDO_Read",
                    .Rows = 256,
                    .Columns = {T("Device_ID"), T("Index"), T("SubIndex"), T("NByte"), T("Poll_Time"),
                                T("Address_B1"), T("Address_B2"), T("Address_B3"), T("Address_B4"), T("Mnemonic")},
                    .Widths = {40, 60, 55, 60, 45, 60, 70, 70, 70, 70, 163},
                    .Tints = {Num, Ident, Ident, Ident, Ident, Timing, Pos, Pos, Pos, Pos, White},
                    .Tab_Text = 2214,
                    .First_Header_Text = 2216,
                    .First_Hint_Text = 2239,
                    .Checks = Sdo_Client_Checks(2261, 1, 6)},
                   {.Element = "SDO_Write",
                    .Rows = 256,
                    .Columns = {T("Device_ID"), T("Index"), T("SubIndex"), T("NByte"), T("Poll_Time"),
                                Y("On_Change"), T("Address_B1"), T("Address_B2"), T("Address_B3"), T("Address_B4"),
                                T("Mnemonic")},
                    .Widths = {40, 60, 55, 60, 45, 60, 68, 70, 70, 70, 70, 95},
                    .Tints = {Num, Ident, Ident, Ident, Ident, Timing, Timing, Pos, Pos, Pos, Pos, White},
                    .Tab_Text = 2215,
                    .First_Header_Text = 2227,
                    .First_Hint_Text = 2249,
                    .Checks = Sdo_Client_Checks(2270, 0, 7)}}};
    return def;
}

const Rule_Set_Def& Pdo_Rules()
{
    // The receive time-out is capped at 65535 and the transmit send time at Max_Time. Each table
    // holds 30 rows, the same limit the EDS writer applies per PDO list.
    static const Rule_Set_Def def = {
        .Root = "PDO_CANopen",
        .File_Name = project_files::PDO_CANopen,
        .Tab_Names = {"TS_Receive_PDO", "TS_Transmit_PDO"},
        .Width = 798,
        .Height = 337,
        .Caption_Text = 2100,
        .Desc_Text = 2101,
        .First_Button_Text = 2102,
        .Error_Row_Text = 2168,
        .Delete_Text = 2191,
        .Tables = {{.Element = "Receive_PDO",
                    .Rows = 30,
                    .Columns = Pdo_Columns(false),
                    .Widths = {40, 65, 65, 45, 45, 45, 45, 45, 45, 45, 45, 65, 173},
                    .Tints = {Num, Ident, Ident, Pos, Pos, Pos, Pos, Pos, Pos, Pos, Pos, Timing, White},
                    .Tab_Text = 2114,
                    .First_Header_Text = 2116,
                    .First_Hint_Text = 2143,
                    .Checks = Pdo_Checks(2169, 65535)},
                   {.Element = "Transmit_PDO",
                    .Rows = 30,
                    .Columns = Pdo_Columns(true),
                    .Widths = {40, 65, 65, 45, 45, 45, 45, 45, 45, 45, 45, 65, 68, 105},
                    .Tints = {Num, Ident, Ident, Pos, Pos, Pos, Pos, Pos, Pos, Pos, Pos, Timing, Timing, White},
                    .Tab_Text = 2115,
                    .First_Header_Text = 2129,
                    .First_Hint_Text = 2155,
                    .Checks = Pdo_Checks(2180, int(Max_Time))}}};
    return def;
}

Rule_Tables::Rule_Tables(const Rule_Set_Def& def)
    : Def(def)
    , A(def.Tables[0].Rows, def.Tables[0].Columns)
    , B(def.Tables[1].Rows, def.Tables[1].Columns)
{
    // Each table is given a pointer to the other. Both live inside this object, so the pointers
    // stay valid as long as it does.
    A.Sibling = &B;
    B.Sibling = &A;
}

void Rule_Tables::Set_Lang(const Text_Table& texts)
{
    for (int t = 0; t < 2; ++t) {
        const Rule_Table_Def& d = Def.Tables[t];
        Rule_Table& table = Table(t);
        table.Titles.clear();
        table.Hints.clear();
        // Titles get Data_Columns()+1 texts, including column 0, while Hints get one per data
        // column. For SDO_Read that is texts 2316..2324 and 2334..2341.
        for (int c = 0; c <= table.Data_Columns(); ++c)
            table.Titles.append(texts.Text(d.First_Header_Text + c));
        for (int c = 1; c <= table.Data_Columns(); ++c)
            table.Hints.append(texts.Text(d.First_Hint_Text + c - 1));
        // The signal makes attached views repaint their header with the new language.
        emit table.headerDataChanged(Qt::Horizontal, 0, table.Data_Columns());
    }
}

// Scans table A before B, rows 1..Used_Rows in order, and checks in definition order, returning at
// the first value that fails.
Rule_Fault Controllo_Dati_Fault(const Rule_Tables& tables, const Text_Table& texts, int arraySizeA, int arraySizeB)
{
    for (int t = 0; t < 2; ++t) {
        const Rule_Table& table = tables.Table(t);
        // The array bound is the size minus one, so a data array of 100 allows address values up
        // to 99.
        const int arrayMax = (t == 0 ? arraySizeA : arraySizeB) - 1;
        const int used = table.Used_Rows();
        for (int r = 1; r <= used; ++r) {
            for (const Field_Check& check : tables.Def.Tables[t].Checks) {
                // A gated check is skipped when its size column reads below Size_At_Least. For
                // example, PDO address byte 5 is not checked when the dimension is 4.
                if (check.Size_Column > 0
                    && Rule_Table::Read_Number(table.Cell(r, check.Size_Column)) < check.Size_At_Least)
                    continue;
                const long long v = Rule_Table::Read_Number(table.Cell(r, check.Column));
                bool ok;
                // The byte-count check ignores Low and High and accepts only 1, 2 or 4.
                if (check.One_Two_Four)
                    ok = v == 1 || v == 2 || v == 4;
                else
                    ok = v >= check.Low && v <= (check.Max_Is_Array ? arrayMax : check.High);
                if (ok)
                    continue;
                Rule_Fault fault;
                // The message is the row text, then the row number, then the field text. Array
                // checks append the upper bound, so row 3 with an array size of 100 ends in "99".
                fault.Message = texts.Text(tables.Def.Error_Row_Text) + QString::number(r) + texts.Text(check.Text);
                if (check.Max_Is_Array)
                    fault.Message += QString::number(arrayMax);
                fault.Table = t;
                fault.Row = r;
                fault.Column = check.Column;
                // Table, Row and Column locate the failing cell so the caller can point at it.
                return fault;
            }
        }
    }
    // When every row passes, the result is a default-constructed fault.
    return {};
}

QString Controllo_Dati_Message(const Rule_Tables& tables, const Text_Table& texts, int arraySizeA, int arraySizeB)
{
    return Controllo_Dati_Fault(tables, texts, arraySizeA, arraySizeB).Message;
}

Rule_File_Result Load_Rule_File(const QString& path, Rule_Tables& tables)
{
    // Both tables are emptied first, so a missing or rejected file leaves them empty.
    tables.A.Clear();
    tables.B.Clear();
    Rule_File_Result result;
    pugi::xml_document doc;
    const Xml_Load_Result loaded = Load_Xml_File(path, doc);
    // A missing file returns the default result with no error text.
    if (loaded.Status == Xml_Load_Status::Missing)
        return result;
    // Malformed is preset, so every early return below reports it and only a complete load sets
    // Ok.
    result.Status = Rule_File_Status::Malformed;
    if (loaded.Status == Xml_Load_Status::Malformed) {
        result.Error = loaded.Error;
        return result;
    }
    const QString name = QFileInfo(path).fileName();
    const pugi::xml_node root = First_Node(doc);
    // The root element must carry the definition's root name exactly, or the file is rejected with
    // a message naming it.
    if (!root || QString::fromUtf8(root.name()) != QLatin1String(tables.Def.Root)) {
        result.Error = QStringLiteral("The file %1 does not start with the element %2.")
                           .arg(name, QLatin1String(tables.Def.Root));
        return result;
    }
    pugi::xml_node sections[2];
    // Both table elements must be present before either table is filled, so a partly valid file
    // loads no rows.
    for (int t = 0; t < 2; ++t) {
        sections[t] = Child(root, tables.Def.Tables[t].Element);
        if (!sections[t]) {
            result.Error = QStringLiteral("The file %1 has no element %2.")
                               .arg(name, QLatin1String(tables.Def.Tables[t].Element));
            return result;
        }
    }
    // Left_Out records what each table's Load_Rows returns for its section.
    result.Left_Out[0] = tables.A.Load_Rows(sections[0]);
    result.Left_Out[1] = tables.B.Load_Rows(sections[1]);
    result.Status = Rule_File_Status::Ok;
    return result;
}

namespace {
void Build_Document(const Rule_Tables& tables, pugi::xml_document& doc)
{
    // The root element is appended before the comment, then one child element per table, each
    // filled by that table's Save_Rows.
    pugi::xml_node root = doc.append_child(tables.Def.Root);
    Add_Comment(doc, QStringLiteral("SW_VERSION = 1.000"));
    for (int t = 0; t < 2; ++t)
        tables.Table(t).Save_Rows(root.append_child(tables.Def.Tables[t].Element));
}
} // namespace

QByteArray Rule_File_Bytes(const Rule_Tables& tables)
{
    pugi::xml_document doc;
    Build_Document(tables, doc);
    // This uses the same Build_Document as Save_Rule_File, so the bytes match what a save would
    // write through the XML layer.
    return Xml_To_Bytes(doc);
}

bool Save_Rule_File(const QString& path, const Rule_Tables& tables, QString* error)
{
    pugi::xml_document doc;
    Build_Document(tables, doc);
    return Save_Xml_File(doc, path, error);
}

} // namespace swx
