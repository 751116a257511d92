#include "analysis/data_array_analysis.h"

#include "common/int_text.h"
#include "opcua/opcua_domains.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace swx {

// Who reads and who writes the data array. The array sits between the two sides of the
// converter; an entry "writes" when it puts data it received into the array and "reads" when it
// takes data out of the array to send it:
//
//   OPC UA read variable (OPC_UA_Read_Var)     writes: the value read from the server lands at Position
//   OPC UA write variable (OPC_UA_Write_Var)   reads:  the value written to the server comes from Position
//   SDO server, SDO_Read                       reads:  another node reads the entry, its bytes come from the array
//   SDO server, SDO_Write                      writes: another node writes the entry, its bytes go to the array
//   SDO client, SDO_Read                       writes: the answer of the remote node goes to the array
//   SDO client, SDO_Write                      reads:  the value written to the remote node comes from the array
//   PDO, Receive_PDO                           writes: the frame's data bytes go to the array
//   PDO, Transmit_PDO                          reads:  the frame's data bytes come from the array
//
// Two writers of one byte overwrite each other: an error. A reader of a byte that no writer
// fills sends whatever the array held at start-up: a warning. Any number of readers may share a
// byte. Disabled variables (and every variable of a disabled server) are placed in the map but
// take part in no check: the image builder leaves them out of the bank.

namespace {

constexpr int Array_Last = device::Data_Array_Size - 1;

// Whether the rule table `t` (0 or 1) of a rule set puts data into the array.
bool Rule_Table_Writes(Project_File file, int t)
{
    switch (file) {
    case Project_File::SDO_Server: return t == 1; // SDO_Write
    case Project_File::SDO_Client: return t == 0; // SDO_Read
    case Project_File::PDO: return t == 0;        // Receive_PDO
    default: return false;
    }
}

// The variable type code as the record reads it: anything outside 1..14 is Boolean (0).
int Type_Code(const TOPC_UA_Variable& v)
{
    return v.dataType >= 1 && v.dataType <= 14 ? v.dataType : 0;
}

// Bytes a variable of each type takes in the data array (String and ByteString 20), and the
// element size the image builder multiplies array offsets and lengths by (String 0), by code.
struct Type_Sizes {
    std::array<int, 15> Length{};
    std::array<int, 15> Element{};
    Type_Sizes()
    {
        for (int code = 0; code < 15; ++code) {
            Length[std::size_t(code)] = GetLenVarType(Var_Type_To_Text(code));
            Element[std::size_t(code)] = Var_Type_Element_Size(Var_Type_To_Text(code));
        }
    }
};
const Type_Sizes& Sizes()
{
    static const Type_Sizes sizes;
    return sizes;
}

constexpr int Boolean_Code = 0;
constexpr int String_Code = 11;
constexpr int ByteString_Code = 14;

bool Is_Text_Type(int code)
{
    return code == String_Code || code == ByteString_Code;
}

// The first character of `text` that 8 bits cannot hold, or -1.
qsizetype Wide_Character(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() > 0xFF)
            return i;
    return -1;
}

// "0x" and at least `digits` upper-case hexadecimal digits: 0x181, 0x2000.
QString Hex(int value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// COB-IDs that CANopen gives to other objects. The identifiers that the communication profile
// restricts (no configurable object, PDOs included, may use them) are errors:
//   0x000 NMT; 0x001-0x07F and 0x101-0x180 reserved; 0x581-0x5FF and 0x601-0x67F the default
//   SDO channels of nodes 1-127; 0x6E0-0x6FF reserved; 0x701-0x77F NMT error control (heartbeat,
//   node guarding, boot-up); 0x780-0x7FF reserved (LSS uses 0x7E4 and 0x7E5).
// The identifiers of the predefined connection set that are not restricted but belong to
// another object on most networks are warnings:
//   0x080 SYNC; 0x081-0x0FF the emergency objects of nodes 1-127; 0x100 TIME.
struct Cob_Range {
    int Low, High;
    Severity Level;
    const char* Owner;
};
constexpr Cob_Range Cob_Ranges[] = {
    {0x000, 0x000, Severity::Error, "NMT"},
    {0x001, 0x07F, Severity::Error, "future use"},
    {0x080, 0x080, Severity::Warning, "SYNC"},
    {0x081, 0x0FF, Severity::Warning, "the emergency objects of nodes 1 to 127"},
    {0x100, 0x100, Severity::Warning, "TIME"},
    {0x101, 0x180, Severity::Error, "future use"},
    {0x581, 0x5FF, Severity::Error, "the default SDO answers (server to client)"},
    {0x601, 0x67F, Severity::Error, "the default SDO requests (client to server)"},
    {0x6E0, 0x6FF, Severity::Error, "future use"},
    {0x701, 0x77F, Severity::Error, "NMT error control (heartbeat, node guarding, boot-up)"},
    {0x780, 0x7FF, Severity::Error, "LSS (0x7E4, 0x7E5) and future use"},
};

// The data column of a rule table whose attribute is `name`, or 0.
int Column_Of(const Rule_Table& table, const char* name)
{
    for (int c = 1; c <= table.Data_Columns(); ++c)
        if (std::strcmp(table.Column(c).Attribute, name) == 0)
            return c;
    return 0;
}


} // namespace

// Gathers the entries and their uses of the array, then runs the checks.
class Analysis_Builder {
public:
    explicit Analysis_Builder(Data_Array_Analysis& out) : A(out) {}

    void Run(const Project_View& p)
    {
        Reserve(p);
        File_Entry(Project_File::ParGen);
        if (p.Load_Faults)
            for (const Load_Fault& f : *p.Load_Faults) {
                Finding x = Make(Severity::Error, Finding_Kind::Load_Error, {File_Entry(f.File)});
                x.Detail = f.Reason;
                A.Findings.push_back(std::move(x));
            }
        if (p.Params)
            Check_Parameters(*p.Params);
        if (p.Servers)
            Add_Servers(*p.Servers, p.Namespace_Texts);
        if (p.Sdo_Server)
            Add_Rules(Project_File::SDO_Server, *p.Sdo_Server);
        if (p.Sdo_Client)
            Add_Rules(Project_File::SDO_Client, *p.Sdo_Client);
        if (p.Pdo)
            Add_Rules(Project_File::PDO, *p.Pdo);
        Check_Bytes();
        if (p.Pdo)
            Check_Cob_Ids(*p.Pdo);
        if (p.Sdo_Server)
            Check_Sdo_Objects(*p.Sdo_Server);
    }

private:
    Data_Array_Analysis& A;
    std::vector<int> Pdo_Entry_Start; // entry index of row 1 of each PDO table
    std::vector<int> Sdo_Server_Entry_Start;

    void Reserve(const Project_View& p)
    {
        std::size_t entries = 6, spans = 0;
        if (p.Servers)
            for (const TOPC_UA_Server& s : *p.Servers) {
                entries += 1 + s.Var_List_R.size() + s.Var_List_W.size();
                spans += s.Var_List_R.size() + s.Var_List_W.size();
            }
        for (const Rule_Tables* t : {p.Sdo_Server, p.Sdo_Client, p.Pdo})
            if (t)
                for (int i = 0; i < 2; ++i) {
                    entries += std::size_t(t->Table(i).Used_Rows());
                    spans += std::size_t(t->Table(i).Used_Rows()) * 8;
                }
        A.Entries.reserve(entries);
        A.Spans.reserve(spans);
    }

    static Finding Make(Severity level, Finding_Kind kind, std::vector<int> entries)
    {
        Finding f;
        f.Level = level;
        f.Kind = kind;
        f.Entries = std::move(entries);
        return f;
    }

    int Add_Entry(Entry_Ref e)
    {
        A.Entries.push_back(std::move(e));
        return int(A.Entries.size()) - 1;
    }

    // The entry standing for a whole file (made when first needed).
    int File_Entry(Project_File file)
    {
        for (std::size_t i = 0; i < A.Entries.size(); ++i) {
            const Entry_Ref& e = A.Entries[i];
            if (e.File == file && e.Table < 0 && e.Server == 0)
                return int(i);
        }
        Entry_Ref e;
        e.File = file;
        return Add_Entry(e);
    }

    void Cut(int entry, const QString& field, const QString& value, const QString& detail)
    {
        Finding f = Make(Severity::Error, Finding_Kind::Value_Cut, {entry});
        f.Field = field;
        f.Value = value;
        f.Detail = detail;
        A.Findings.push_back(std::move(f));
    }

    // A text the bank stores as 8-bit characters.
    void Check_8_Bit(int entry, const char* field, const QString& text)
    {
        const qsizetype i = Wide_Character(text);
        if (i < 0)
            return;
        Cut(entry, QLatin1String(field), QString(text[i]),
            QStringLiteral("(U+%1) is a character outside 8 bits; the bank keeps only its low byte")
                .arg(QString::number(text[i].unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }

    void Check_Parameters(const Communication_Parameters& p)
    {
        const int entry = File_Entry(Project_File::ParGen);
        // The host name field of bank 1 holds 31 characters and a closing zero byte.
        constexpr int Host_Name_Characters = 31;
        if (p.Eth_Conn_Device_Name.size() > Host_Name_Characters)
            Cut(entry, QStringLiteral("Eth_Conn_Device_Name"), p.Eth_Conn_Device_Name,
                QStringLiteral("has %1 characters; the bank keeps the first %2")
                    .arg(p.Eth_Conn_Device_Name.size())
                    .arg(Host_Name_Characters));
        Check_8_Bit(entry, "Eth_Conn_Device_Name", p.Eth_Conn_Device_Name.left(Host_Name_Characters));
        Check_8_Bit(entry, "NTP_Server_URL", p.NTP_Server_URL);
    }

    void Out_Of_Array(int entry, const QString& field, const QString& value, const QString& detail)
    {
        Finding f = Make(Severity::Error, Finding_Kind::Outside_Array, {entry});
        f.Field = field;
        f.Value = value;
        f.Detail = detail;
        A.Findings.push_back(std::move(f));
    }

    // The bytes first..first+count-1 that lie in the array.
    void Place(int entry, int first, std::int64_t count, std::uint8_t bits, bool writes, bool enabled)
    {
        count = std::min<std::int64_t>(count, device::Data_Array_Size - first);
        if (count > 0)
            A.Spans.push_back({entry, std::int16_t(first), std::int16_t(count), bits, writes, enabled});
    }

    void Add_Servers(const OPC_UA_Server_List& servers, const std::vector<Namespace_Text>* wide)
    {
        std::vector<int> server_entry;
        server_entry.reserve(servers.size());
        int s = 0;
        for (const TOPC_UA_Server& server : servers) {
            ++s;
            Entry_Ref e;
            e.File = Project_File::OPC_UA_Client;
            e.Server = s;
            e.Enabled = server.Enable;
            const int se = Add_Entry(std::move(e));
            server_entry.push_back(se);
            if (server.Enable) {
                Check_8_Bit(se, "ServerAddress", server.ServerAddress);
                Check_8_Bit(se, "UserName", server.UserName);
                Check_8_Bit(se, "Password", server.Password);
                Check_8_Bit(se, "Certificate", server.Certificate);
                Check_8_Bit(se, "PrivateKey", server.PrivateKey);
            }
            for (int t = 0; t < 2; ++t) {
                const std::vector<TOPC_UA_Variable>& list = t == 0 ? server.Var_List_R : server.Var_List_W;
                int r = 0;
                for (const TOPC_UA_Variable& v : list)
                    Add_Variable(s, t, ++r, server.Enable, v);
            }
        }
        if (!wide)
            return;
        for (const Namespace_Text& n : *wide) {
            if (n.Server < 1 || n.Server > int(servers.size()))
                continue;
            const TOPC_UA_Server& server = servers[std::size_t(n.Server - 1)];
            const int count = int(n.Table == 0 ? server.Var_List_R.size() : server.Var_List_W.size());
            if (n.Row < 1 || n.Row > count)
                continue;
            const int entry = server_entry[std::size_t(n.Server - 1)] + (n.Table == 0 ? 0 : int(server.Var_List_R.size())) + n.Row;
            if (A.Entries[std::size_t(entry)].Enabled)
                Cut(entry, QStringLiteral("NameSpaceIndex"), n.Text,
                    QStringLiteral("does not fit the 16 bits of the bank (0 to 65535)"));
        }
    }

    void Add_Variable(int server, int table, int row, bool serverEnabled, const TOPC_UA_Variable& v)
    {
        Entry_Ref e;
        e.File = Project_File::OPC_UA_Client;
        e.Server = server;
        e.Table = table;
        e.Row = row;
        e.Enabled = serverEnabled && v.Enable;
        const bool enabled = e.Enabled;
        const int entry = Add_Entry(std::move(e));
        const bool read = table == 0;
        const int code = Type_Code(v);
        const int length = Sizes().Length[std::size_t(code)];

        // The bytes the variable takes: its type's length; for a read array, its elements (the
        // bank's Start and Tot count Length elements); a String or ByteString its 20 bytes, or
        // more when a read variable asks for a longer Length.
        const bool array = read && v.VarArray == QLatin1String("Array"); // the image builder's exact test
        std::int64_t count = length;
        if (read && Is_Text_Type(code)) {
            if (!array) {
                const std::optional<std::int32_t> len = Parse_Int32(v.Len);
                if (len && *len > count)
                    count = *len;
            }
        } else if (array) {
            const std::optional<std::int32_t> len = Parse_Int32(v.Len);
            if (len && *len >= 0)
                count = std::int64_t(*len) * length;
        }

        if (enabled) {
            // The bank carries String and ByteString node identifiers as 8-bit texts.
            if (v.identifierType == Node_String)
                Check_8_Bit(entry, "NodeID", v.stringname);
            else if (v.identifierType == Node_ByteString)
                Check_8_Bit(entry, "NodeID", v.byteString);
            if (read)
                Check_Start_Length(entry, v, code, array);
        }

        const std::optional<std::int64_t> position = Parse_Int64(v.Position);
        if (!position || *position < 0 || *position > Array_Last) {
            if (enabled)
                Out_Of_Array(entry, QStringLiteral("Position"), v.Position,
                             QStringLiteral("is not a position of the data array (0 to %1)").arg(Array_Last));
            return;
        }
        const int first = int(*position);
        if (enabled && count > 0 && first + count - 1 > Array_Last)
            Out_Of_Array(entry, QStringLiteral("Position"), v.Position,
                         QStringLiteral("with %1 bytes runs to byte %2, past byte %3")
                             .arg(count)
                             .arg(first + count - 1)
                             .arg(Array_Last));
        std::uint8_t bits = 0xFF;
        if (code == Boolean_Code && !array) {
            // A Boolean takes one bit: Booleans at one position and different start bits share the byte.
            const std::optional<std::int32_t> bit = Parse_Int32(v.StartBit);
            if (bit && *bit >= 0 && *bit <= 7)
                bits = std::uint8_t(1u << *bit);
        }
        Place(entry, first, count, bits, read, enabled); // a read variable writes into the array
    }

    // The bank keeps a read variable's Start and Tot in 16 bits each: for an array the element
    // offset and count times the element size, for a String or ByteString the values as typed.
    void Check_Start_Length(int entry, const TOPC_UA_Variable& v, int code, bool array)
    {
        int factor;
        if (array)
            factor = Sizes().Element[std::size_t(code)];
        else if (Is_Text_Type(code))
            factor = 1;
        else
            return;
        const std::pair<const char*, const QString*> fields[] = {{"Start", &v.Start}, {"Length", &v.Len}};
        for (const auto& [name, text] : fields) {
            const std::optional<std::int64_t> n = Parse_Int64(*text);
            if (!n)
                continue; // the builder then uses 0 and the type's size
            const std::int64_t stored = *n * factor;
            if (stored < 0 || stored > 65535)
                Cut(entry, QLatin1String(name), *text,
                    array && factor != 1
                        ? QStringLiteral("gives %1 bytes, which do not fit the 16 bits of the bank (0 to 65535)").arg(stored)
                        : QStringLiteral("does not fit the 16 bits of the bank (0 to 65535)"));
        }
    }

    void Add_Rules(Project_File file, const Rule_Tables& tables)
    {
        for (int t = 0; t < 2; ++t) {
            const Rule_Table& table = tables.Table(t);
            const bool writes = Rule_Table_Writes(file, t);
            const bool pdo = file == Project_File::PDO;
            const int size_column = Column_Of(table, pdo ? "Dimension" : "NByte");
            const int address_column = Column_Of(table, "Address_B1");
            const int used = table.Used_Rows();
            if (pdo)
                Pdo_Entry_Start.push_back(int(A.Entries.size()));
            if (file == Project_File::SDO_Server)
                Sdo_Server_Entry_Start.push_back(int(A.Entries.size()));
            for (int r = 1; r <= used; ++r) {
                Entry_Ref e;
                e.File = file;
                e.Table = t;
                e.Row = r;
                const int entry = Add_Entry(std::move(e));
                // The positions the bank carries: a PDO one per data byte up to 8; an SDO rule
                // byte 1, byte 2 from 2 bytes, bytes 3 and 4 from 4 bytes.
                const int n = Rule_Table::Read_Number(table.Cell(r, size_column));
                int carried;
                if (pdo)
                    carried = std::min(n, 8);
                else
                    carried = n >= 4 ? 4 : n >= 2 ? 2 : n >= 1 ? 1 : 0;
                for (int k = 1; k <= carried; ++k) {
                    const int column = address_column + k - 1;
                    const QString text = table.Cell(r, column);
                    const int p = Rule_Table::Read_Number(text);
                    if (p < 0 || p > Array_Last) {
                        Out_Of_Array(entry, QLatin1String(table.Column(column).Attribute), text,
                                     QStringLiteral("is not a position of the data array (0 to %1)").arg(Array_Last));
                        continue;
                    }
                    Place(entry, p, 1, 0xFF, writes, true);
                }
            }
        }
    }

    // One finding per run of neighbouring bytes with the same entries at fault.
    static void Add_Run(std::vector<Finding>& findings, Finding_Kind kind, Severity level, int b,
                        const std::vector<int>& entries)
    {
        if (!findings.empty()) {
            Finding& last = findings.back();
            if (last.Kind == kind && last.Last_Byte == b - 1 && last.Entries == entries) {
                last.Last_Byte = b;
                return;
            }
        }
        Finding f = Make(level, kind, entries);
        f.First_Byte = b;
        f.Last_Byte = b;
        findings.push_back(std::move(f));
    }

    // One sweep over the bytes that keeps the enabled writers and the enabled readers covering
    // the current byte, each in span (that is, entry) order: the summary of every byte, the
    // bytes written twice and the bytes read that nothing writes. Shared writes are reported
    // before unwritten reads, each in byte order.
    void Check_Bytes()
    {
        const std::vector<Byte_Span>& spans = A.Spans;
        A.Summary.assign(device::Data_Array_Size, Byte_Summary{});

        // The enabled spans by first byte (in span order within a byte); disabled ones counted.
        std::vector<int> start(device::Data_Array_Size + 1, 0);
        std::vector<int> disabled(device::Data_Array_Size + 1, 0);
        for (const Byte_Span& s : spans) {
            if (s.Enabled) {
                ++start[std::size_t(s.First + 1)];
            } else {
                ++disabled[std::size_t(s.First)];
                --disabled[std::size_t(s.First + s.Count)];
            }
        }
        int off = 0;
        for (int b = 0; b < device::Data_Array_Size; ++b) {
            start[std::size_t(b + 1)] += start[std::size_t(b)];
            off += disabled[std::size_t(b)];
            A.Summary[std::size_t(b)].Disabled = off;
        }
        std::vector<int> by_first(std::size_t(start.back()));
        {
            std::vector<int> next(start.begin(), start.end() - 1);
            for (std::size_t i = 0; i < spans.size(); ++i)
                if (spans[i].Enabled)
                    by_first[std::size_t(next[std::size_t(spans[i].First)]++)] = int(i);
        }

        // The spans covering the current byte, copied compact, in span order.
        struct Active {
            int Index;
            int End;
            int Entry;
            std::uint8_t Bits;
        };
        std::vector<Active> writers, readers, merged;
        // Drops the spans of `list` that ended before byte b and merges in those of `side` that start at b.
        auto advance = [&](std::vector<Active>& list, int b, bool side) {
            merged.clear();
            auto in = by_first.begin() + start[std::size_t(b)];
            const auto in_end = by_first.begin() + start[std::size_t(b + 1)];
            auto take = [&](int i) {
                const Byte_Span& s = spans[std::size_t(i)];
                if (s.Writes == side)
                    merged.push_back({i, s.First + s.Count, s.Entry, s.Bits});
            };
            for (const Active& a : list) {
                if (a.End <= b)
                    continue;
                for (; in != in_end && *in < a.Index; ++in)
                    take(*in);
                merged.push_back(a);
            }
            for (; in != in_end; ++in)
                take(*in);
            list.swap(merged);
        };

        std::vector<int> entries;
        std::vector<Finding> shared_writes, unwritten_reads;
        for (int b = 0; b < device::Data_Array_Size; ++b) {
            advance(writers, b, true);
            advance(readers, b, false);
            Byte_Summary& sum = A.Summary[std::size_t(b)];
            sum.Writers = int(writers.size());
            sum.Readers = int(readers.size());
            for (const Active& a : writers) {
                sum.Shared |= std::uint8_t(sum.Written & a.Bits);
                sum.Written |= a.Bits;
            }
            if (sum.Shared != 0) {
                entries.clear();
                for (const Active& a : writers)
                    if ((a.Bits & sum.Shared) && (entries.empty() || entries.back() != a.Entry))
                        entries.push_back(a.Entry);
                Add_Run(shared_writes, Finding_Kind::Shared_Write, Severity::Error, b, entries);
            }
            // A reader is unwritten when none of its bits is written.
            if (!readers.empty() && sum.Written != 0xFF) {
                entries.clear();
                for (const Active& a : readers)
                    if ((a.Bits & sum.Written) == 0 && (entries.empty() || entries.back() != a.Entry))
                        entries.push_back(a.Entry);
                if (!entries.empty())
                    Add_Run(unwritten_reads, Finding_Kind::Unwritten_Read, Severity::Warning, b, entries);
            }
        }
        for (std::vector<Finding>* list : {&shared_writes, &unwritten_reads})
            std::move(list->begin(), list->end(), std::back_inserter(A.Findings));
    }

    void Check_Cob_Ids(const Rule_Tables& pdo)
    {
        struct Cob {
            int Id;
            int Table;
            int Entry;
        };
        std::vector<Cob> cobs;
        for (int t = 0; t < 2; ++t) {
            const Rule_Table& table = pdo.Table(t);
            const int column = Column_Of(table, "COB-ID");
            const int used = table.Used_Rows();
            for (int r = 1; r <= used; ++r) {
                const int id = Rule_Table::Read_Number(table.Cell(r, column));
                if (id < 0 || id > 0x7FF)
                    continue; // not an 11-bit identifier: the PDO window's own check reports it
                const int entry = Pdo_Entry_Start[std::size_t(t)] + r - 1;
                cobs.push_back({id, t, entry});
                for (const Cob_Range& range : Cob_Ranges)
                    if (id >= range.Low && id <= range.High) {
                        Finding f = Make(range.Level, Finding_Kind::Reserved_Cob_Id, {entry});
                        f.Field = QStringLiteral("COB-ID");
                        f.Value = Hex(id, 3);
                        f.Detail = QLatin1String(range.Owner);
                        A.Findings.push_back(std::move(f));
                    }
            }
        }
        std::stable_sort(cobs.begin(), cobs.end(), [](const Cob& a, const Cob& b) { return a.Id < b.Id; });
        // Two transmit PDOs with one identifier send two different frames under one CAN
        // identifier, which its consumers cannot tell apart: an error. Two receive PDOs with one
        // identifier map one frame twice; a consumer may take one frame into several places, so
        // it is a warning. A receive and a transmit PDO with one identifier make the converter a
        // second producer of a frame another node sends, which CAN does not allow: an error.
        for (std::size_t i = 0; i < cobs.size();) {
            std::size_t j = i;
            std::vector<int> rx, tx;
            for (; j < cobs.size() && cobs[j].Id == cobs[i].Id; ++j)
                (cobs[j].Table == 0 ? rx : tx).push_back(cobs[j].Entry);
            auto add = [&](Severity level, Finding_Kind kind, std::vector<int> entries, const char* table) {
                Finding f = Make(level, kind, std::move(entries));
                f.Field = QStringLiteral("COB-ID");
                f.Value = Hex(cobs[i].Id, 3);
                f.Detail = QLatin1String(table);
                A.Findings.push_back(std::move(f));
            };
            if (rx.size() > 1)
                add(Severity::Warning, Finding_Kind::Duplicate_Cob_Id, rx, "receive");
            if (tx.size() > 1)
                add(Severity::Error, Finding_Kind::Duplicate_Cob_Id, tx, "transmit");
            if (!rx.empty() && !tx.empty()) {
                std::vector<int> both = rx;
                both.insert(both.end(), tx.begin(), tx.end());
                add(Severity::Error, Finding_Kind::Rx_Tx_Cob_Id, both, "");
            }
            i = j;
        }
    }

    // The EDS lists every SDO server rule as one sub-index of its index, both tables together:
    // a pair given twice appears twice, and a rule at sub-index 0 takes the place that the
    // objects with sub-indexes keep for their number of entries.
    void Check_Sdo_Objects(const Rule_Tables& sdo)
    {
        struct Object {
            int Index;
            int Sub;
            int Entry;
        };
        std::vector<Object> objects;
        for (int t = 0; t < 2; ++t) {
            const Rule_Table& table = sdo.Table(t);
            const int index_column = Column_Of(table, "Index");
            const int sub_column = Column_Of(table, "SubIndex");
            const int used = table.Used_Rows();
            for (int r = 1; r <= used; ++r) {
                const int index = Rule_Table::Read_Number(table.Cell(r, index_column));
                const int sub = Rule_Table::Read_Number(table.Cell(r, sub_column));
                if (index < 0 || sub < 0)
                    continue;
                objects.push_back({index, sub, Sdo_Server_Entry_Start[std::size_t(t)] + r - 1});
            }
        }
        std::stable_sort(objects.begin(), objects.end(), [](const Object& a, const Object& b) {
            return a.Index != b.Index ? a.Index < b.Index : a.Sub < b.Sub;
        });
        for (std::size_t i = 0; i < objects.size();) {
            std::size_t end = i;
            while (end < objects.size() && objects[end].Index == objects[i].Index)
                ++end;
            std::vector<int> all;
            bool zero = false, higher = false;
            for (std::size_t k = i; k < end;) {
                std::size_t same = k;
                std::vector<int> pair;
                for (; same < end && objects[same].Sub == objects[k].Sub; ++same)
                    pair.push_back(objects[same].Entry);
                if (pair.size() > 1) {
                    std::sort(pair.begin(), pair.end());
                    Finding f = Make(Severity::Warning, Finding_Kind::Duplicate_Sdo_Object, pair);
                    f.Field = QStringLiteral("Index/SubIndex");
                    f.Value = Hex(objects[k].Index, 4) + QStringLiteral(" sub-index ") + QString::number(objects[k].Sub);
                    A.Findings.push_back(std::move(f));
                }
                (objects[k].Sub == 0 ? zero : higher) = true;
                all.insert(all.end(), pair.begin(), pair.end());
                k = same;
            }
            if (zero && higher) {
                std::sort(all.begin(), all.end());
                Finding f = Make(Severity::Warning, Finding_Kind::Sub_Index_Zero, all);
                f.Field = QStringLiteral("SubIndex");
                f.Value = Hex(objects[i].Index, 4);
                A.Findings.push_back(std::move(f));
            }
            i = end;
        }
    }
};

QString Project_File_Name(Project_File file)
{
    switch (file) {
    case Project_File::ParGen: return QStringLiteral("ParGen.xml");
    case Project_File::OPC_UA_Client: return QStringLiteral("OPC_UA_Client.xml");
    case Project_File::SDO_Server: return QStringLiteral("SDO_Server_CANopen.xml");
    case Project_File::SDO_Client: return QStringLiteral("SDO_Client_CANopen.xml");
    case Project_File::PDO: return QStringLiteral("PDO_CANopen.xml");
    }
    return {};
}

QString Entry_Ref::Table_Name() const
{
    if (Table < 0 || Table > 1)
        return {};
    switch (File) {
    case Project_File::OPC_UA_Client:
        return Server > 0 ? QLatin1String(Table == 0 ? "OPC_UA_Read_Var" : "OPC_UA_Write_Var") : QString();
    case Project_File::SDO_Server: return QLatin1String(Sdo_Server_Rules().Tables[Table].Element);
    case Project_File::SDO_Client: return QLatin1String(Sdo_Client_Rules().Tables[Table].Element);
    case Project_File::PDO: return QLatin1String(Pdo_Rules().Tables[Table].Element);
    case Project_File::ParGen: break;
    }
    return {};
}

QString Data_Array_Analysis::Name(int entry) const
{
    const Entry_Ref& e = Entries[std::size_t(entry)];
    if (e.File != Project_File::OPC_UA_Client || !Source.Servers || e.Server < 1 || e.Server > int(Source.Servers->size()))
        return {};
    const TOPC_UA_Server& s = (*Source.Servers)[std::size_t(e.Server - 1)];
    if (e.Table < 0)
        return s.ServerAddress;
    const std::vector<TOPC_UA_Variable>& list = e.Table == 0 ? s.Var_List_R : s.Var_List_W;
    return e.Row >= 1 && e.Row <= int(list.size()) ? list[std::size_t(e.Row - 1)].DispalyName : QString();
}

QString Data_Array_Analysis::Mnemonic(int entry) const
{
    const Entry_Ref& e = Entries[std::size_t(entry)];
    const Rule_Tables* tables = nullptr;
    switch (e.File) {
    case Project_File::OPC_UA_Client: {
        if (!Source.Servers || e.Server < 1 || e.Server > int(Source.Servers->size()))
            return {};
        const TOPC_UA_Server& s = (*Source.Servers)[std::size_t(e.Server - 1)];
        if (e.Table < 0)
            return s.Mnemonic;
        const std::vector<TOPC_UA_Variable>& list = e.Table == 0 ? s.Var_List_R : s.Var_List_W;
        return e.Row >= 1 && e.Row <= int(list.size()) ? list[std::size_t(e.Row - 1)].Mnemonic : QString();
    }
    case Project_File::SDO_Server: tables = Source.Sdo_Server; break;
    case Project_File::SDO_Client: tables = Source.Sdo_Client; break;
    case Project_File::PDO: tables = Source.Pdo; break;
    case Project_File::ParGen: break;
    }
    if (!tables || e.Table < 0 || e.Table > 1)
        return {};
    const Rule_Table& table = tables->Table(e.Table);
    return table.Cell(e.Row, Column_Of(table, "Mnemonic"));
}

QString Data_Array_Analysis::Entry_Text(int entry) const
{
    const Entry_Ref& e = Entries[std::size_t(entry)];
    QString t = Project_File_Name(e.File);
    if (e.Server > 0)
        t += QStringLiteral(", server %1").arg(e.Server);
    const QString table = e.Table_Name();
    if (!table.isEmpty())
        t += QStringLiteral(", ") + table + QStringLiteral(", row %1").arg(e.Row);
    const QString name = Name(entry);
    if (!name.isEmpty())
        t += QStringLiteral(" \"") + name + QLatin1Char('"');
    const QString mnemonic = Mnemonic(entry);
    if (!mnemonic.isEmpty())
        t += QStringLiteral(", mnemonic \"") + mnemonic + QLatin1Char('"');
    if (!e.Enabled)
        t += QStringLiteral(", disabled");
    return t;
}

const char* Finding_Kind_Name(Finding_Kind kind)
{
    switch (kind) {
    case Finding_Kind::Load_Error: return "load-error";
    case Finding_Kind::Shared_Write: return "shared-write";
    case Finding_Kind::Unwritten_Read: return "unwritten-read";
    case Finding_Kind::Outside_Array: return "outside-array";
    case Finding_Kind::Duplicate_Cob_Id: return "duplicate-cob-id";
    case Finding_Kind::Rx_Tx_Cob_Id: return "rx-tx-cob-id";
    case Finding_Kind::Reserved_Cob_Id: return "reserved-cob-id";
    case Finding_Kind::Duplicate_Sdo_Object: return "duplicate-sdo-object";
    case Finding_Kind::Sub_Index_Zero: return "sub-index-zero";
    case Finding_Kind::Value_Cut: return "value-cut";
    }
    return "";
}

const char* Severity_Name(Severity level)
{
    return level == Severity::Error ? "error" : "warning";
}

std::vector<Byte_Use> Data_Array_Analysis::Uses(int b) const
{
    std::vector<Byte_Use> uses;
    for (const Byte_Span& s : Spans)
        if (b >= s.First && b < s.First + s.Count)
            uses.push_back({s.Entry, s.Bits, s.Writes, s.Enabled});
    return uses;
}

int Data_Array_Analysis::Errors() const
{
    return int(std::count_if(Findings.begin(), Findings.end(), [](const Finding& f) { return f.Level == Severity::Error; }));
}

int Data_Array_Analysis::Warnings() const
{
    return int(Findings.size()) - Errors();
}

bool Data_Array_Analysis::Concerns(const Finding& finding, Project_File file, int table, int server) const
{
    for (int i : finding.Entries) {
        const Entry_Ref& e = Entries[std::size_t(i)];
        if (e.File != file)
            continue;
        if (server != 0 && e.Server != server)
            continue;
        if (table >= 0 && e.Table != table)
            continue;
        return true;
    }
    return false;
}

QString Data_Array_Analysis::Message(const Finding& f) const
{
    QString head;
    const QString bytes = f.First_Byte == f.Last_Byte
                              ? QStringLiteral("byte %1").arg(f.First_Byte)
                              : QStringLiteral("bytes %1-%2").arg(f.First_Byte).arg(f.Last_Byte);
    switch (f.Kind) {
    case Finding_Kind::Load_Error:
        return (f.Entries.empty() ? QString() : Entry_Text(f.Entries.front()))
               + QStringLiteral(" is left out of the analysis: ") + f.Detail;
    case Finding_Kind::Shared_Write:
        head = f.Entries.size() == 1 ? bytes + QStringLiteral(" is written more than once by one entry")
                                     : bytes + QStringLiteral(" %1 written by %2 entries that overwrite one another")
                                                   .arg(f.First_Byte == f.Last_Byte ? QStringLiteral("is")
                                                                                    : QStringLiteral("are"))
                                                   .arg(f.Entries.size());
        break;
    case Finding_Kind::Unwritten_Read:
        head = bytes + QStringLiteral(" %1 read but nothing writes %2")
                           .arg(f.First_Byte == f.Last_Byte ? QStringLiteral("is") : QStringLiteral("are"),
                                f.First_Byte == f.Last_Byte ? QStringLiteral("it") : QStringLiteral("them"));
        break;
    case Finding_Kind::Outside_Array:
    case Finding_Kind::Value_Cut:
        head = f.Field + QStringLiteral(" \"") + f.Value + QStringLiteral("\" ") + f.Detail;
        break;
    case Finding_Kind::Duplicate_Cob_Id:
        head = QStringLiteral("COB-ID %1 is used by %2 %3 PDOs").arg(f.Value).arg(f.Entries.size()).arg(f.Detail);
        break;
    case Finding_Kind::Rx_Tx_Cob_Id:
        head = QStringLiteral("COB-ID %1 is used by a receive and a transmit PDO").arg(f.Value);
        break;
    case Finding_Kind::Reserved_Cob_Id:
        head = f.Level == Severity::Error
                   ? QStringLiteral("COB-ID %1 lies in a range CANopen reserves for %2").arg(f.Value, f.Detail)
                   : QStringLiteral("COB-ID %1 is the predefined identifier of %2").arg(f.Value, f.Detail);
        break;
    case Finding_Kind::Duplicate_Sdo_Object:
        head = QStringLiteral("index %1 is declared by %2 SDO server rules; the EDS lists it %2 times")
                   .arg(f.Value)
                   .arg(f.Entries.size());
        break;
    case Finding_Kind::Sub_Index_Zero:
        head = QStringLiteral("index %1 has a rule at sub-index 0 beside rules at higher sub-indexes, where sub-index 0 "
                              "gives the number of entries")
                   .arg(f.Value);
        break;
    }
    QString out = head + QStringLiteral(": ");
    for (std::size_t i = 0; i < f.Entries.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("; ");
        out += Entry_Text(f.Entries[i]);
    }
    return out;
}

Data_Array_Analysis Analyse_Data_Array(const Project_View& project)
{
    Data_Array_Analysis a;
    a.Source = project;
    Analysis_Builder(a).Run(project);
    return a;
}

} // namespace swx
