/*
 * Compiles the three CANopen rule files into six rule tables of 32-byte records, laid out back to
 * back, and reports each table's row count. Sources ties each table to its file, section element,
 * rule kind and read or write side. Build loads every file first, then walks the tables in Sources
 * order, advancing a byte offset by Rule_Table_Records[t] × 32. For each present file it writes
 * one record per row through Write_Record, which reads attributes with a Row_Reader that keeps the
 * first fault. Build_Rule_Tables fills the empty pattern before Build and again after a failure,
 * so a partial result never remains.
 */
#include "image/rule_tables_build.h"

#include "common/int_text.h"
#include "common/xml_util.h"

#include <QFileInfo>
#include <algorithm>

namespace swx {

namespace {

enum class Kind { Sdo_Server, Sdo_Client, Pdo };

struct Table_Source {
    int File;           // 0 SDO server, 1 SDO client, 2 PDO
    const char* Element;
    Kind Rule;
    bool Second;        // write / transmit table
};

// The array order fixes the order, and so the byte offset, of each table in the area.
constexpr Table_Source Sources[6] = {
    {0, "SDO_Read", Kind::Sdo_Server, false},  {0, "SDO_Write", Kind::Sdo_Server, true},
    {1, "SDO_Read", Kind::Sdo_Client, false},  {1, "SDO_Write", Kind::Sdo_Client, true},
    {2, "Receive_PDO", Kind::Pdo, false},      {2, "Transmit_PDO", Kind::Pdo, true},
};

void Fill_Empty(QByteArray& tables, std::array<std::uint32_t, 6>& counts)
{
    QByteArray record(32, '\0');
    record.replace(12, 16, QByteArray(16, '\xFF'));
    // 57344 / 32 gives 1792 records, which is exactly 512+512+256+256+128+128.
    tables = record.repeated(Rule_Tables_Bytes / 32);
    counts.fill(0);
}

// Writes the low 16 bits little-endian; a negative value keeps its two's-complement low bytes, so
// -1 becomes FF FF.
void Put16(char* p, std::uint64_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

// Example: 0x12345678 is stored as 78 56 34 12.
void Put32(char* p, std::uint64_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// Reads the attributes of one row; the first fault is kept as a message.
class Row_Reader {
public:
    Row_Reader(pugi::xml_node row, QString where)
        : Row(row)
        , Where(std::move(where))
    {
    }
    // After the first fault every call returns 0 unread, so the message names the first bad
    // attribute; `wide` allows 64-bit values.
    std::int64_t Number(const char* name, bool wide = false)
    {
        if (!Fault.isEmpty())
            return 0;
        bool present = false;
        const QString text = Attribute(Row, name, &present);
        if (!present) {
            Fault = Where + QStringLiteral(": the attribute %1 is missing.").arg(QLatin1String(name));
            return 0;
        }
        const std::optional<std::int64_t> v =
            wide ? Parse_Int64(text) : std::optional<std::int64_t>(Parse_Int32(text));
        if (!v) {
            Fault = Where + QStringLiteral(": the attribute %1 is not a number (\"%2\").")
                                .arg(QLatin1String(name), text);
            return 0;
        }
        return *v;
    }
    // Only the text Y is on; the flag never records a fault.
    bool Flag(const char* name) const { return Attribute(Row, name) == QLatin1String("Y"); }
    QString Fault;

private:
    pugi::xml_node Row;
    QString Where;
};

// Writes one record from a row; false with the fault in `error`.
bool Write_Record(char* rec, const Table_Source& src, pugi::xml_node row, const QString& where, QString* error)
{
    Row_Reader in(row, where);
    // Record layout used below: COB-ID at 0, index at 4, sub-index at 6, node at 7, time at 8, PDO
    // positions from 12, SDO positions from 20, byte count at 28 and mode at 29.
    std::fill(rec, rec + 32, '\0');
    if (src.Rule == Kind::Pdo) {
        Put32(rec + 0, std::uint64_t(in.Number("COB-ID", true)));
        Put32(rec + 8, std::uint64_t(in.Number(src.Second ? "Send_Time" : "TimeOut", true)));
        const std::int64_t dimension = in.Number("Dimension");
        rec[28] = char(dimension & 0xFF);
        Put16(rec + 12, std::uint64_t(in.Number("Address_B1")));
        static const char* const names[] = {"Address_B2", "Address_B3", "Address_B4", "Address_B5",
                                            "Address_B6", "Address_B7", "Address_B8"};
        // Slot n, at byte 12 + 2(n−1), is read only when Dimension is at least n; Dimension 2
        // fills bytes 12 to 15 only.
        for (int n = 2; n <= 8; ++n)
            if (dimension >= n)
                Put16(rec + 12 + 2 * (n - 1), std::uint64_t(in.Number(names[n - 2])));
        // Receive PDOs get mode 0; transmit PDOs get 3 with On_Change and 1 without.
        rec[29] = char(src.Second ? (in.Flag("On_Change") ? 3 : 1) : 0);
    } else {
        Put16(rec + 4, std::uint64_t(in.Number("Index")));
        rec[6] = char(in.Number("SubIndex") & 0xFF);
        if (src.Rule == Kind::Sdo_Client) {
            rec[7] = char(in.Number("Device_ID") & 0xFF);
            Put32(rec + 8, std::uint64_t(in.Number("Poll_Time", true)));
        }
        const std::int64_t bytes = in.Number("NByte");
        rec[28] = char(bytes & 0xFF);
        Put16(rec + 20, std::uint64_t(in.Number("Address_B1")));
        // NByte 3 fills only the first two SDO slots; slots 3 and 4 need NByte 4 or more.
        if (bytes >= 2)
            Put16(rec + 22, std::uint64_t(in.Number("Address_B2")));
        if (bytes >= 4) {
            Put16(rec + 24, std::uint64_t(in.Number("Address_B3")));
            Put16(rec + 26, std::uint64_t(in.Number("Address_B4")));
        }
        // SDO read records keep mode 0 from the clearing. SDO server write records are always 1,
        // and SDO client write records are 1 or 3.
        if (src.Second)
            rec[29] = char(src.Rule == Kind::Sdo_Client ? (in.Flag("On_Change") ? 3 : 1) : 1);
    }
    if (!in.Fault.isEmpty()) {
        if (error)
            *error = in.Fault;
        return false;
    }
    return true;
}

bool Build(const QString files[3], QByteArray& tables, std::array<std::uint32_t, 6>& counts, QString* error)
{
    pugi::xml_document docs[3];
    bool present[3] = {};
    for (int f = 0; f < 3; ++f) {
        const Xml_Load_Result loaded = Load_Xml_File(files[f], docs[f]);
        if (loaded.Status == Xml_Load_Status::Malformed) {
            if (error)
                *error = loaded.Error;
            return false;
        }
        present[f] = loaded.ok();
    }
    int offset = 0;
    for (int t = 0; t < 6; ++t) {
        const Table_Source& src = Sources[t];
        // Record counts, and so offsets, come from Rule_Table_Records: SDO server write starts at
        // 16384, SDO client read at 32768, SDO client write at 40960, receive PDO at 49152 and
        // transmit PDO at 53248.
        const int records = Rule_Table_Records[std::size_t(t)];
        if (present[src.File]) {
            const QString name = QFileInfo(files[src.File]).fileName();
            const pugi::xml_node section = Child(First_Node(docs[src.File]), src.Element);
            if (!section) {
                if (error)
                    *error = QStringLiteral("The file %1 has no element %2.").arg(name, QLatin1String(src.Element));
                return false;
            }
            const std::vector<pugi::xml_node> rows = Children(section);
            if (int(rows.size()) > records) {
                if (error)
                    *error = QStringLiteral("The file %1 has %2 rows in %3; the table holds at most %4.")
                                 .arg(name)
                                 .arg(rows.size())
                                 .arg(QLatin1String(src.Element))
                                 .arg(records);
                return false;
            }
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const QString where =
                    QStringLiteral("%1, %2, row %3").arg(name, QLatin1String(src.Element)).arg(i + 1);
                // The pointer arithmetic relies on Fill_Empty having sized `tables` to
                // Rule_Tables_Bytes beforehand.
                if (!Write_Record(tables.data() + offset + int(i) * 32, src, rows[i], where, error))
                    return false;
            }
            counts[std::size_t(t)] = std::uint32_t(rows.size());
        }
        // The offset also advances for absent files, so later tables keep their fixed places.
        offset += records * 32;
    }
    return true;
}

} // namespace

bool Build_Rule_Tables(const QString& sdoServerFile, const QString& sdoClientFile, const QString& pdoFile,
                       QByteArray& tables, std::array<std::uint32_t, 6>& counts, QString* error)
{
    const QString files[3] = {sdoServerFile, sdoClientFile, pdoFile};
    // The first fill sets the size and the empty pattern Build writes into; the second discards a
    // partial result.
    Fill_Empty(tables, counts);
    if (Build(files, tables, counts, error))
        return true;
    Fill_Empty(tables, counts);
    return false;
}

} // namespace swx
