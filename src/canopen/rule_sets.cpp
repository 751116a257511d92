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

constexpr long long Max_Time = 100000000;

Column_Def T(const char* a) { return {a, Column_Kind::Text}; }
Column_Def Y(const char* a) { return {a, Column_Kind::Check_Box}; }

// The SDO address checks: byte 1 always, byte 2 for 2 or 4 bytes, bytes 3 and 4 for 4 bytes.
std::vector<Field_Check> Sdo_Address_Checks(int firstColumn, int sizeColumn, int firstText)
{
    return {
        {firstColumn, 0, 0, firstText, true},
        {firstColumn + 1, 0, 0, firstText + 1, true, false, sizeColumn, 2},
        {firstColumn + 2, 0, 0, firstText + 2, true, false, sizeColumn, 4},
        {firstColumn + 3, 0, 0, firstText + 3, true, false, sizeColumn, 4},
    };
}

std::vector<Field_Check> Sdo_Server_Checks(int firstText)
{
    std::vector<Field_Check> checks = {
        {1, 0x2000, 0x5FFF, firstText},
        {2, 0, 255, firstText + 1},
        {3, 0, 0, firstText + 2, false, true},
    };
    for (const Field_Check& c : Sdo_Address_Checks(4, 3, firstText + 3))
        checks.push_back(c);
    return checks;
}

std::vector<Field_Check> Sdo_Client_Checks(int firstText, long long minPoll, int firstAddressColumn)
{
    std::vector<Field_Check> checks = {
        {1, 1, 127, firstText},
        {2, 0x1000, 0xFFFF, firstText + 1},
        {3, 0, 255, firstText + 2},
        {4, 0, 0, firstText + 3, false, true},
        {5, minPoll, Max_Time, firstText + 4},
    };
    for (const Field_Check& c : Sdo_Address_Checks(firstAddressColumn, 4, firstText + 5))
        checks.push_back(c);
    return checks;
}

std::vector<Field_Check> Pdo_Checks(int firstText, int timeHigh)
{
    std::vector<Field_Check> checks = {
        {1, 0, 0x7FF, firstText},
        {2, 1, 8, firstText + 1},
    };
    for (int k = 1; k <= 8; ++k)
        checks.push_back({2 + k, 0, 0, firstText + 1 + k, true, false, 2, k});
    checks.push_back({11, 0, timeHigh, firstText + 10});
    return checks;
}

std::vector<Column_Def> Sdo_Server_Columns()
{
    return {T("Index"), T("SubIndex"), T("NByte"), T("Address_B1"), T("Address_B2"),
            T("Address_B3"), T("Address_B4"), T("Mnemonic")};
}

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
    static const Rule_Set_Def def = {
        "SDO_Server_CANopen", project_files::SDO_Server_CANopen, {"TS_SDO_Read", "TS_SDO_Write"}, 749, 337,
        2300, 2301, 2302, 2350, 2365,
        {{"SDO_Read", 500, Sdo_Server_Columns(), {40, 65, 61, 55, 80, 80, 80, 80, 170},
          {Num, Ident, Ident, Ident, Pos, Pos, Pos, Pos, White}, 2314, 2316, 2334, Sdo_Server_Checks(2351)},
         {"SDO_Write", 500, Sdo_Server_Columns(), {40, 65, 61, 55, 80, 80, 80, 80, 170},
          {Num, Ident, Ident, Ident, Pos, Pos, Pos, Pos, White}, 2315, 2325, 2342, Sdo_Server_Checks(2358)}}};
    return def;
}

const Rule_Set_Def& Sdo_Client_Rules()
{
    static const Rule_Set_Def def = {
        "SDO_Client_CANopen", project_files::SDO_Client_CANopen, {"TS_SDO_Read", "TS_SDO_Write"}, 798, 337,
        2200, 2201, 2202, 2260, 2279,
        {{"SDO_Read", 256,
          {T("Device_ID"), T("Index"), T("SubIndex"), T("NByte"), T("Poll_Time"), T("Address_B1"),
           T("Address_B2"), T("Address_B3"), T("Address_B4"), T("Mnemonic")},
          {40, 60, 55, 60, 45, 60, 70, 70, 70, 70, 163},
          {Num, Ident, Ident, Ident, Ident, Timing, Pos, Pos, Pos, Pos, White}, 2214, 2216, 2239,
          Sdo_Client_Checks(2261, 1, 6)},
         {"SDO_Write", 256,
          {T("Device_ID"), T("Index"), T("SubIndex"), T("NByte"), T("Poll_Time"), Y("On_Change"),
           T("Address_B1"), T("Address_B2"), T("Address_B3"), T("Address_B4"), T("Mnemonic")},
          {40, 60, 55, 60, 45, 60, 68, 70, 70, 70, 70, 95},
          {Num, Ident, Ident, Ident, Ident, Timing, Timing, Pos, Pos, Pos, Pos, White}, 2215, 2227, 2249,
          Sdo_Client_Checks(2270, 0, 7)}}};
    return def;
}

const Rule_Set_Def& Pdo_Rules()
{
    static const Rule_Set_Def def = {
        "PDO_CANopen", project_files::PDO_CANopen, {"TS_Receive_PDO", "TS_Transmit_PDO"}, 798, 337,
        2100, 2101, 2102, 2168, 2191,
        {{"Receive_PDO", 30, Pdo_Columns(false), {40, 65, 65, 45, 45, 45, 45, 45, 45, 45, 45, 65, 173},
          {Num, Ident, Ident, Pos, Pos, Pos, Pos, Pos, Pos, Pos, Pos, Timing, White}, 2114, 2116, 2143,
          Pdo_Checks(2169, 65535)},
         {"Transmit_PDO", 30, Pdo_Columns(true), {40, 65, 65, 45, 45, 45, 45, 45, 45, 45, 45, 65, 68, 105},
          {Num, Ident, Ident, Pos, Pos, Pos, Pos, Pos, Pos, Pos, Pos, Timing, Timing, White}, 2115, 2129, 2155,
          Pdo_Checks(2180, int(Max_Time))}}};
    return def;
}

Rule_Tables::Rule_Tables(const Rule_Set_Def& def)
    : Def(def)
    , A(def.Tables[0].Rows, def.Tables[0].Columns)
    , B(def.Tables[1].Rows, def.Tables[1].Columns)
{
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
        for (int c = 0; c <= table.Data_Columns(); ++c)
            table.Titles.append(texts.Text(d.First_Header_Text + c));
        for (int c = 1; c <= table.Data_Columns(); ++c)
            table.Hints.append(texts.Text(d.First_Hint_Text + c - 1));
        emit table.headerDataChanged(Qt::Horizontal, 0, table.Data_Columns());
    }
}

QString Controllo_Dati_Message(const Rule_Tables& tables, const Text_Table& texts, int arraySizeA, int arraySizeB)
{
    for (int t = 0; t < 2; ++t) {
        const Rule_Table& table = tables.Table(t);
        const int arrayMax = (t == 0 ? arraySizeA : arraySizeB) - 1;
        const int used = table.Used_Rows();
        for (int r = 1; r <= used; ++r) {
            for (const Field_Check& check : tables.Def.Tables[t].Checks) {
                if (check.Size_Column > 0
                    && Rule_Table::Read_Number(table.Cell(r, check.Size_Column)) < check.Size_At_Least)
                    continue;
                const long long v = Rule_Table::Read_Number(table.Cell(r, check.Column));
                bool ok;
                if (check.One_Two_Four)
                    ok = v == 1 || v == 2 || v == 4;
                else
                    ok = v >= check.Low && v <= (check.Max_Is_Array ? arrayMax : check.High);
                if (ok)
                    continue;
                QString message = texts.Text(tables.Def.Error_Row_Text) + QString::number(r) + texts.Text(check.Text);
                if (check.Max_Is_Array)
                    message += QString::number(arrayMax);
                return message;
            }
        }
    }
    return {};
}

Rule_File_Result Load_Rule_File(const QString& path, Rule_Tables& tables)
{
    tables.A.Clear();
    tables.B.Clear();
    Rule_File_Result result;
    pugi::xml_document doc;
    const Xml_Load_Result loaded = Load_Xml_File(path, doc);
    if (loaded.Status == Xml_Load_Status::Missing)
        return result;
    result.Status = Rule_File_Status::Malformed;
    if (loaded.Status == Xml_Load_Status::Malformed) {
        result.Error = loaded.Error;
        return result;
    }
    const QString name = QFileInfo(path).fileName();
    const pugi::xml_node root = First_Node(doc);
    if (!root || QString::fromUtf8(root.name()) != QLatin1String(tables.Def.Root)) {
        result.Error = QStringLiteral("The file %1 does not start with the element %2.")
                           .arg(name, QLatin1String(tables.Def.Root));
        return result;
    }
    pugi::xml_node sections[2];
    for (int t = 0; t < 2; ++t) {
        sections[t] = Child(root, tables.Def.Tables[t].Element);
        if (!sections[t]) {
            result.Error = QStringLiteral("The file %1 has no element %2.")
                               .arg(name, QLatin1String(tables.Def.Tables[t].Element));
            return result;
        }
    }
    tables.A.Load_Rows(sections[0]);
    tables.B.Load_Rows(sections[1]);
    result.Status = Rule_File_Status::Ok;
    return result;
}

namespace {
void Build_Document(const Rule_Tables& tables, pugi::xml_document& doc)
{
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
    return Xml_To_Bytes(doc);
}

bool Save_Rule_File(const QString& path, const Rule_Tables& tables, QString* error)
{
    pugi::xml_document doc;
    Build_Document(tables, doc);
    return Save_Xml_File(doc, path, error);
}

QString Validate_Rule_File_Line(const Rule_Set_Def& def, const QString& path, const Text_Table& texts, bool* ok)
{
    Rule_Tables tables(def);
    const Rule_File_Result loaded = Load_Rule_File(path, tables);
    const QString head = QLatin1String(def.File_Name) + QStringLiteral(": ");
    if (loaded.Status == Rule_File_Status::Malformed) {
        if (ok)
            *ok = false;
        return head + QStringLiteral("LOAD ERROR: ") + loaded.Error;
    }
    const QString message = Controllo_Dati_Message(tables, texts);
    if (ok)
        *ok = message.isEmpty();
    return head + (message.isEmpty() ? QStringLiteral("OK") : message);
}

} // namespace swx
