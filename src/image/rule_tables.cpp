/*
 * Compiles the three CANopen rule files into the rule tables of bank 2 and stores each table's row
 * count in the parameter block. Write_Rule_Tables fills bank2 with empty records first. Compile
 * then loads all three files and walks device::Rule_Tables. For each table whose file is present,
 * it writes one record per child row of the table's section element, through Write_Record, at the
 * table's offset. Row_Reader keeps only the first fault of a row, so a record is written to its
 * end and judged once. On any failure the tables are refilled empty and all counts become zero.
 */
#include "image/rule_tables.h"

#include "common/int_text.h"
#include "common/xml_util.h"
#include "device/layout.h"
#include "device/le_bytes.h"
#include "image/parameter_block.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace swx {

namespace {

namespace rec = device::rule_record;
using device::Rule_Kind;

constexpr std::size_t Table_Count = device::Rule_Tables.size();

// The section element of each table in its rule file, in the order of device::Rule_Tables. The
// file is the one of the table's kind: SDO server, SDO client, PDO.
constexpr std::array<const char*, Table_Count> Elements = {
    "SDO_Read", "SDO_Write", "SDO_Read", "SDO_Write", "Receive_PDO", "Transmit_PDO",
};

using Counts = std::array<std::uint32_t, Table_Count>;

// Every record in the fill pattern, every count 0.
void Fill_Empty(QByteArray& tables, Counts& counts)
{
    // An empty record is all zeros except its fill range, which is 0xFF.
    QByteArray record(rec::Size, '\0');
    record.replace(rec::Fill_Offset, rec::Fill_Size, QByteArray(rec::Fill_Size, '\xFF'));
    // The integer division takes as many whole records as fit in the area.
    tables = record.repeated(device::Rule_Tables_Size / rec::Size);
    // Counts start at zero so a table whose file is absent reports no rows.
    counts.fill(0);
}

// Reads the attributes of one row; the first fault is kept as a message.
class Row_Reader {
public:
    Row_Reader(pugi::xml_node row, QString where)
        : Row(row)
        , Where(std::move(where))
    {
    }
    // Once a fault is recorded, every later call returns 0 without reading, so the message names
    // the first missing or bad attribute. `wide` selects the 64-bit parse used for COB-IDs and
    // times.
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
        // A narrow attribute goes through Parse_Int32 and is widened only after that parse
        // succeeds.
        const std::optional<std::int64_t> v =
            wide ? Parse_Int64(text) : std::optional<std::int64_t>(Parse_Int32(text));
        if (!v) {
            Fault = Where + QStringLiteral(": the attribute %1 is not a number (\"%2\").")
                                .arg(QLatin1String(name), text);
            return 0;
        }
        return *v;
    }
    // Only the text Y is on, and a flag never records a fault, so an absent On_Change simply means
    // off.
    bool Flag(const char* name) const { return Attribute(Row, name) == QLatin1String("Y"); }
    QString Fault;

private:
    pugi::xml_node Row;
    QString Where;
};

// Each number is stored in its field's width, higher bits dropped.
std::uint8_t Low8(std::int64_t v)
{
    // Example: Low8(300) is 44 and Low16(-1) is 65535.
    return static_cast<std::uint8_t>(v);
}
std::uint16_t Low16(std::int64_t v)
{
    return static_cast<std::uint16_t>(v);
}
std::uint32_t Low32(std::int64_t v)
{
    return static_cast<std::uint32_t>(v);
}

// Writes the record at `at` of `tables` from a row; false with the fault in `error`.
bool Write_Record(QByteArray& tables, qsizetype at, const device::Rule_Table_Geometry& table, pugi::xml_node row,
                  const QString& where, QString* error)
{
    Row_Reader in(row, where);
    auto put = [&](int field, auto value) { device::Put_Le(tables, at + field, value); };
    // Clearing the record makes unused position slots and the fill range zero instead of the fill
    // pattern.
    std::fill(tables.begin() + at, tables.begin() + at + rec::Size, '\0');
    // Only the second table of the SDO client and PDO kinds may use On_Change; SDO server write
    // records always get Mode_Write.
    const bool on_change_mode = table.Second && table.Kind != Rule_Kind::Sdo_Server;
    if (table.Kind == Rule_Kind::Pdo) {
        put(rec::Cob_ID, Low32(in.Number("COB-ID", true)));
        // Transmit PDOs take their time from Send_Time and receive PDOs take it from TimeOut.
        put(rec::Time, Low32(in.Number(table.Second ? "Send_Time" : "TimeOut", true)));
        const std::int64_t dimension = in.Number("Dimension");
        put(rec::Bytes, Low8(dimension));
        static const char* const names[rec::Pdo_Position_Count] = {"Address_B1", "Address_B2", "Address_B3",
                                                                   "Address_B4", "Address_B5", "Address_B6",
                                                                   "Address_B7", "Address_B8"};
        put(rec::Pdo_Positions, Low16(in.Number(names[0])));
        // Slot n is read only when Dimension is at least n. For example, Dimension 3 reads
        // Address_B1 to Address_B3 and leaves slots 4 to 8 zero; any Dimension above 8 reads all
        // eight.
        for (int n = 2; n <= rec::Pdo_Position_Count; ++n)
            if (dimension >= n)
                put(rec::Pdo_Positions + 2 * (n - 1), Low16(in.Number(names[n - 1])));
    } else {
        put(rec::Index, Low16(in.Number("Index")));
        put(rec::Sub_Index, Low8(in.Number("SubIndex")));
        // Only SDO client records carry a node ID and a poll time; the other kinds leave those
        // bytes zero.
        if (table.Kind == Rule_Kind::Sdo_Client) {
            put(rec::Node_ID, Low8(in.Number("Device_ID")));
            put(rec::Time, Low32(in.Number("Poll_Time", true)));
        }
        const std::int64_t bytes = in.Number("NByte");
        put(rec::Bytes, Low8(bytes));
        // One position per byte: 1 byte uses slot 1, 2 bytes slots 1 and 2, 4 (and 3) bytes all four.
        put(rec::Sdo_Positions, Low16(in.Number("Address_B1")));
        if (bytes >= 2)
            put(rec::Sdo_Positions + 2, Low16(in.Number("Address_B2")));
        // Slots 3 and 4 are read only from NByte 4 up, so NByte 3 fills slots 1 and 2 alone.
        if (bytes >= 4) {
            put(rec::Sdo_Positions + 4, Low16(in.Number("Address_B3")));
            put(rec::Sdo_Positions + 6, Low16(in.Number("Address_B4")));
        }
    }
    if (table.Second)
        put(rec::Mode, on_change_mode && in.Flag("On_Change") ? rec::Mode_On_Change : rec::Mode_Write);
    else
        put(rec::Mode, rec::Mode_Read);
    // The fault is checked only after every field is written, so a failing record may be partly
    // filled; Write_Rule_Tables then refills the whole area empty.
    if (!in.Fault.isEmpty()) {
        if (error)
            *error = in.Fault;
        return false;
    }
    return true;
}

// `files`: the SDO server, SDO client and PDO rule files, in the order of device::Rule_Kind.
bool Compile(const std::array<QString, 3>& files, QByteArray& tables, Counts& counts, QString* error)
{
    // All three files load before any table is written, so a malformed file fails the whole
    // compile before any row is read.
    pugi::xml_document docs[3];
    bool present[3] = {};
    for (std::size_t f = 0; f < files.size(); ++f) {
        const Xml_Load_Result loaded = Load_Xml_File(files[f], docs[f]);
        if (loaded.Status == Xml_Load_Status::Malformed) {
            if (error)
                *error = loaded.Error;
            return false;
        }
        // A file that is missing, or otherwise not ok, marks its tables as absent; they keep the
        // fill pattern and a count of 0.
        present[f] = loaded.ok();
    }
    for (std::size_t t = 0; t < Table_Count; ++t) {
        const device::Rule_Table_Geometry& table = device::Rule_Tables[t];
        // The table kind indexes `files`, which depends on `files` following the order of
        // device::Rule_Kind.
        const auto file = static_cast<std::size_t>(table.Kind);
        const char* element = Elements[t];
        if (!present[file])
            continue;
        const QString name = QFileInfo(files[file]).fileName();
        // The section element is looked up under the document's first node.
        const pugi::xml_node section = Child(First_Node(docs[file]), element);
        if (!section) {
            if (error)
                *error = QStringLiteral("The file %1 has no element %2.").arg(name, QLatin1String(element));
            return false;
        }
        const std::vector<pugi::xml_node> rows = Children(section);
        // Capacity is checked before any row is written, so an overfull section writes nothing.
        if (rows.size() > std::size_t(table.Capacity)) {
            if (error)
                *error = QStringLiteral("The file %1 has %2 rows in %3; the table holds at most %4.")
                             .arg(name)
                             .arg(rows.size())
                             .arg(QLatin1String(element))
                             .arg(table.Capacity);
            return false;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Example message prefix: rules.xml, Receive_PDO, row 3.
            const QString where = QStringLiteral("%1, %2, row %3").arg(name, QLatin1String(element)).arg(i + 1);
            // Row i sits i whole records past the table's start; with 32-byte records, row index 2
            // starts 64 bytes in.
            const qsizetype at = table.Offset + qsizetype(i) * rec::Size;
            if (!Write_Record(tables, at, table, rows[i], where, error))
                return false;
        }
        // A count is stored only after every row of its table has been written.
        counts[t] = static_cast<std::uint32_t>(rows.size());
    }
    return true;
}

} // namespace

bool Write_Rule_Tables(const Image_Files& files, Parameter_Block& block, QByteArray& bank2, QString* error)
{
    // The order of the three sources must match device::Rule_Kind, which Compile uses to pick a
    // file.
    const std::array<QString, 3> sources = {files.SDO_Server_CANopen, files.SDO_Client_CANopen, files.PDO_CANopen};
    Counts counts{};
    // Filling first leaves the tables of missing files in the fill pattern.
    Fill_Empty(bank2, counts);
    const bool ok = Compile(sources, bank2, counts, error);
    // Refilling discards any records written before the failure.
    if (!ok)
        Fill_Empty(bank2, counts);
    // Counts are stored in both cases, so a failed compile writes zeros into the block.
    for (std::size_t t = 0; t < Table_Count; ++t)
        block.Set(device::Rule_Tables[t].Row_Count_Offset, counts[t]);
    return ok;
}

} // namespace swx
