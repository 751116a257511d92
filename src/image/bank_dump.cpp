/*
 * Turns raw bank 1 and bank 2 images into an indented JSON report, reading every field by the
 * offsets in device/layout.h through a reader that never leaves the buffer. Bank1_Json decodes the
 * parameter block and recomputes its checksum. Bank2_Json uses bank 1's row counts to decide how
 * many records of each rule table to print, then Area_Json follows the OPC UA header's device
 * addresses to server records, variable records and their texts. Device addresses become bank 2
 * offsets by subtracting bank 2's address; anything that falls outside adds an "error" field
 * instead of stopping the dump. A shared character budget and a record limit keep the output
 * bounded for damaged images, and secrets are masked unless asked for.
 */
#include "image/bank_dump.h"

#include "common/plain_text.h"
#include "device/layout.h"
#include "device/le_bytes.h"
#include "opcua/opcua_domains.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace swx::image {
namespace {

// A small JSON value that keeps the order of an object's fields, which QJsonObject does not.
struct Json {
    // Type chooses which of the fields below is meaningful; the others keep their defaults.
    enum class Kind { Null, Bool, Number, String, Array, Object } Type = Kind::Null;
    bool B = false;
    qint64 N = 0;
    QString S;
    std::vector<Json> Items;
    // An object's fields: names and values side by side. (A pair of name and Json would need
    // Json complete while it is still being defined.)
    std::vector<QString> Keys;
    // Keys[i] names Values[i]; Add pushes to both together, so the two always have the same
    // length.
    std::vector<Json> Values;

    static Json Null() { return {}; }
    static Json Bool(bool b)
    {
        Json j;
        j.Type = Kind::Bool;
        j.B = b;
        return j;
    }
    static Json Num(qint64 n)
    {
        Json j;
        j.Type = Kind::Number;
        j.N = n;
        return j;
    }
    static Json Str(const QString& s)
    {
        Json j;
        j.Type = Kind::String;
        j.S = s;
        return j;
    }
    static Json Arr()
    {
        Json j;
        j.Type = Kind::Array;
        return j;
    }
    static Json Obj()
    {
        Json j;
        j.Type = Kind::Object;
        return j;
    }
    // Returns the object itself so calls chain, as in Json::Obj().Add(...).Add(...).
    Json& Add(const char* key, Json value)
    {
        Keys.push_back(QString::fromLatin1(key));
        Values.push_back(std::move(value));
        return *this;
    }
    Json& Push(Json value)
    {
        Items.push_back(std::move(value));
        return *this;
    }
};

void Escape(QString& out, const QString& s)
{
    // The text goes through std::string (UTF-8 by toStdString) so the shared Json_String helper
    // can be reused.
    out += QString::fromStdString(Json_String(s.toStdString()));
}

void Write(QString& out, const Json& j, int indent)
{
    // pad is used for the closing bracket of this level and inner for its members. For example,
    // indent 1 gives a 2-blank pad and a 4-blank inner.
    const QString pad(indent * 2, u' '), inner((indent + 1) * 2, u' ');
    switch (j.Type) {
    case Json::Kind::Null: out += QLatin1String("null"); break;
    case Json::Kind::Bool: out += j.B ? QLatin1String("true") : QLatin1String("false"); break;
    case Json::Kind::Number: out += QString::number(j.N); break;
    case Json::Kind::String: Escape(out, j.S); break;
    case Json::Kind::Array:
        // An empty array prints as "[]" on one line instead of brackets on separate lines.
        if (j.Items.empty()) {
            out += QLatin1String("[]");
            break;
        }
        out += QLatin1String("[\n");
        for (size_t i = 0; i < j.Items.size(); ++i) {
            out += inner;
            Write(out, j.Items[i], indent + 1);
            // Every item except the last is followed by a comma.
            out += i + 1 < j.Items.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += pad + u']';
        break;
    case Json::Kind::Object:
        if (j.Keys.empty()) {
            out += QLatin1String("{}");
            break;
        }
        out += QLatin1String("{\n");
        for (size_t i = 0; i < j.Keys.size(); ++i) {
            out += inner;
            Escape(out, j.Keys[i]);
            out += QLatin1String(": ");
            Write(out, j.Values[i], indent + 1);
            out += i + 1 < j.Keys.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += pad + u'}';
        break;
    }
}

// Reading that never leaves the buffer: bytes beyond its end read as 0 (device::Get_Le), and
// Has() tells whether a field lies inside, so that a short or damaged bank still decodes.
class Bytes {
public:
    explicit Bytes(const QByteArray& b) : B(b) {}
    qint64 Size() const { return B.size(); }
    // Comparing n with Size() - at instead of at + n with Size() avoids overflow with huge n. With
    // size 2048, Has(2044, 4) is true and Has(2045, 4) is false; at == Size() with n == 0 counts
    // as inside.
    bool Has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= Size() && n <= Size() - at; }
    std::uint8_t U8(qint64 at) const { return device::Get_Le<std::uint8_t>(B, at); }
    std::uint16_t U16(qint64 at) const { return device::Get_Le<std::uint16_t>(B, at); }
    std::uint32_t U32(qint64 at) const { return device::Get_Le<std::uint32_t>(B, at); }
    QString Ip(qint64 at) const
    {
        return QStringLiteral("%1.%2.%3.%4").arg(U8(at)).arg(U8(at + 1)).arg(U8(at + 2)).arg(U8(at + 3));
    }
    // Characters from `at` up to the first zero byte or the end of the buffer, at most `max` of
    // them; `length` receives the whole length up to the zero byte or the end.
    QString Zero_Text(qint64 at, qint64 max, qint64* length, bool* terminated) const
    {
        // A start past the end gives an empty, unterminated text of length 0. When at equals
        // Size(), the check passes, but memchr then searches nothing and gives the same result.
        if (!Has(at, 0)) {
            *length = 0;
            *terminated = false;
            return {};
        }
        const char* begin = B.constData() + at;
        // memchr looks only up to the buffer's end, so a text with no zero byte runs to the end
        // and counts as unterminated.
        const char* zero = static_cast<const char*>(std::memchr(begin, 0, std::size_t(Size() - at)));
        *terminated = zero != nullptr;
        *length = zero ? zero - begin : Size() - at;
        // length may exceed max; callers compare the returned size with length to notice a cut.
        return Text(at, std::min(*length, max));
    }
    QString Zero_Text(qint64 at, qint64 max) const
    {
        qint64 length = 0;
        bool terminated = false;
        return Zero_Text(at, max, &length, &terminated);
    }
    QString Text(qint64 at, qint64 n) const
    {
        QString s;
        s.reserve(qsizetype(std::max<qint64>(n, 0)));
        for (qint64 i = 0; i < n; ++i)
            s += QChar(U8(at + i));
        return s;
    }

private:
    // A reference to the caller's array: a Bytes must not outlive it. In Dump_Banks_Json both live
    // for the whole call.
    const QByteArray& B;
};

QString Hex_Address(std::uint32_t a)
{
    // Only the digits are uppercased, so the prefix stays "0x". At least five digits are printed,
    // zero-padded, so 0x7000 prints "0x07000" and 0x8E000 prints "0x8E000".
    return QStringLiteral("0x") + QStringLiteral("%1").arg(a, 5, 16, QChar(u'0')).toUpper();
}

namespace pb = device::bank1;
namespace rec = device::rule_record;
namespace area = device::opcua_area;

// Signed 64-bit, so an address below bank 2 gives a negative offset that Has rejects instead of
// one that wraps around.
constexpr qint64 Bank2_Address = device::bank2::Address;

// The JSON names of the six rule tables, in the order of device::Rule_Tables.
constexpr std::array<const char*, device::Rule_Tables.size()> Table_Names = {
    "sdo_server_read", "sdo_server_write", "sdo_client_read", "sdo_client_write", "receive_pdo", "transmit_pdo",
};

Json Bank1_Json(const Bytes& b1)
{
    Json j = Json::Obj();
    j.Add("size", Json::Num(b1.Size()));
    // A bank of the wrong size is still decoded; fields past its end read as 0.
    if (b1.Size() != pb::Size)
        j.Add("error", Json::Str(QStringLiteral("bank 1 should be %1 bytes long").arg(pb::Size)));
    j.Add("can_bit_rate", Json::Num(b1.U32(pb::Bit_Rate)));
    j.Add("ip_address", Json::Str(b1.Ip(pb::IP_Address)));
    j.Add("subnet_mask", Json::Str(b1.Ip(pb::Subnet_Mask)));
    j.Add("gateway", Json::Str(b1.Ip(pb::Gateway)));
    j.Add("canopen_node_id", Json::Num(b1.U32(pb::Node_ID)));
    const std::uint32_t start = b1.U32(pb::Start_Flags);
    j.Add("canopen_startup_flags",
          Json::Obj()
              .Add("value", Json::Num(start))
              .Add("set_operational", Json::Bool(start & pb::Start_Set_Operational))
              .Add("network_start", Json::Bool(start & pb::Start_Network)));
    j.Add("network_start_delay_ms", Json::Num(b1.U32(pb::Start_Delay)));
    j.Add("sdo_client_timeout", Json::Num(b1.U32(pb::SDO_TimeOut)));
    Json rows = Json::Obj(), addresses = Json::Obj();
    for (std::size_t t = 0; t < device::Rule_Tables.size(); ++t) {
        // Row counts lie at each table's Row_Count_Offset, and table addresses lie four bytes
        // apart from Table_Addresses, both in Rule_Tables order.
        rows.Add(Table_Names[t], Json::Num(b1.U32(device::Rule_Tables[t].Row_Count_Offset)));
        addresses.Add(Table_Names[t], Json::Str(Hex_Address(b1.U32(pb::Table_Addresses + 4 * qint64(t)))));
    }
    j.Add("table_rows", std::move(rows));
    j.Add("table_addresses", std::move(addresses));
    const std::uint16_t dhcp = b1.U16(pb::DHCP_Flags);
    j.Add("dhcp_flags", Json::Obj()
                            .Add("value", Json::Num(dhcp))
                            .Add("cable", Json::Bool(dhcp & pb::DHCP_Cable))
                            .Add("wifi", Json::Bool(dhcp & pb::DHCP_WiFi)));
    j.Add("host_name", Json::Str(b1.Zero_Text(pb::Host_Name, pb::Host_Name_Size)));
    j.Add("secondary_dns", Json::Str(b1.Ip(pb::Secondary_DNS)));
    j.Add("primary_dns", Json::Str(b1.Ip(pb::Primary_DNS)));
    j.Add("opcua_area_address", Json::Str(Hex_Address(b1.U32(pb::OPC_UA_Area_Address))));
    j.Add("format_version", Json::Str(b1.Zero_Text(pb::Format_Version, pb::Format_Version_Size)));
    // The sum covers bytes 0 up to the checksum field and wraps modulo 2^32, like the field
    // itself.
    std::uint32_t sum = 0;
    for (qint64 i = 0; i < pb::Checksum; ++i)
        sum += b1.U8(i);
    const std::uint32_t stored = b1.U32(pb::Checksum);
    j.Add("checksum", Json::Num(stored));
    // The field must also lie inside the buffer: a missing field reads as 0 and would otherwise
    // match a zero sum.
    j.Add("checksum_ok", Json::Bool(stored == sum && b1.Has(pb::Checksum, 4)));
    return j;
}

Json Record_Json(const Bytes& b2, qint64 at, device::Rule_Kind kind, int index)
{
    Json r = Json::Obj();
    r.Add("record", Json::Num(index));
    r.Add("address", Json::Str(Hex_Address(static_cast<std::uint32_t>(Bank2_Address + at))));
    const int bytes = b2.U8(at + rec::Bytes);
    Json positions = Json::Arr();
    // PDO records carry a COB-ID, a time and eight positions. SDO records carry an index, a
    // sub-index and four positions, and SDO client records add a node ID and a poll time read from
    // the same Time offset.
    if (kind == device::Rule_Kind::Pdo) {
        r.Add("cob_id", Json::Num(b2.U32(at + rec::Cob_ID)));
        r.Add("time", Json::Num(b2.U32(at + rec::Time)));
        for (int i = 0; i < rec::Pdo_Position_Count; ++i)
            positions.Push(Json::Num(b2.U16(at + rec::Pdo_Positions + 2 * i)));
    } else {
        r.Add("index", Json::Num(b2.U16(at + rec::Index)));
        r.Add("sub_index", Json::Num(b2.U8(at + rec::Sub_Index)));
        if (kind == device::Rule_Kind::Sdo_Client) {
            r.Add("node_id", Json::Num(b2.U8(at + rec::Node_ID)));
            r.Add("poll_time", Json::Num(b2.U32(at + rec::Time)));
        }
        for (int i = 0; i < rec::Sdo_Position_Count; ++i)
            positions.Push(Json::Num(b2.U16(at + rec::Sdo_Positions + 2 * i)));
    }
    r.Add("bytes", Json::Num(bytes));
    r.Add("positions", std::move(positions));
    // The mode is printed raw; rule_record's Mode_ constants give its values.
    r.Add("mode", Json::Num(b2.U8(at + rec::Mode)));
    return r;
}

// The characters that the texts of the area may print in all. A sound area stores each text once
// in its string section, so together they never exceed bank 2; a damaged one whose records all
// point at one long text would otherwise print that text once per record.
class Text_Budget {
public:
    explicit Text_Budget(qint64 bank_size) : Remaining(bank_size) {}
    // How many of `wanted` characters may still be printed; takes them from the budget.
    qint64 Take(qint64 wanted)
    {
        // wanted is clamped to 0..Remaining: with 10 left, asking for 25 gives 10 and leaves 0,
        // and a negative request takes nothing.
        const qint64 n = std::clamp<qint64>(wanted, 0, Remaining);
        Remaining -= n;
        return n;
    }

    qint64 Left() const { return Remaining; }

private:
    qint64 Remaining;
};

const QString Text_Cut_Error =
    QStringLiteral("text cut: the texts of bank 2 together would be longer than bank 2");

// A text field of the area: its address and the zero-terminated text found there.
// Secret texts (passwords, private keys) read "***" unless shown; an empty one stays empty, so
// that the dump still tells a set secret from a missing one.
enum class Secret { No, Masked, Shown };

Json Text_Json(const Bytes& b2, std::uint32_t address, Text_Budget& budget, Secret secret = Secret::No)
{
    Json t = Json::Obj();
    t.Add("address", Json::Str(Hex_Address(address)));
    // For example, address 0x8E010 becomes offset 0xE010 in bank 2.
    const qint64 at = qint64(address) - Bank2_Address;
    if (!b2.Has(at, 1)) {
        t.Add("text", Json::Null());
        t.Add("error", Json::Str(QStringLiteral("address outside bank 2")));
        return t;
    }
    bool terminated = false;
    qint64 length = 0;
    // The read is cut to whatever budget is left, and only the characters actually read are taken
    // from it.
    const qint64 allowed = budget.Left();
    const QString text = b2.Zero_Text(at, allowed, &length, &terminated);
    budget.Take(text.size());
    // Only a non-empty secret is masked, so an unset secret still shows as empty.
    t.Add("text", Json::Str(secret == Secret::Masked && !text.isEmpty() ? QStringLiteral("***") : text));
    // A text that is both cut and unterminated reports only the cut.
    if (text.size() < length)
        t.Add("error", Json::Str(Text_Cut_Error));
    else if (!terminated)
        t.Add("error", Json::Str(QStringLiteral("text not terminated")));
    return t;
}

// A node identifier text of known length.
Json Sized_Text_Json(const Bytes& b2, std::uint32_t length, std::uint32_t address, Text_Budget& budget)
{
    Json t = Json::Obj();
    t.Add("length", Json::Num(length));
    t.Add("address", Json::Str(Hex_Address(address)));
    const qint64 at = qint64(address) - Bank2_Address;
    // The whole stated length must lie inside bank 2 before any character is printed.
    if (!b2.Has(at, length)) {
        t.Add("text", Json::Null());
        t.Add("error", Json::Str(QStringLiteral("text outside bank 2")));
    } else {
        // The budget may allow fewer characters: with 3 left and a length of 10, three characters
        // print along with the cut error.
        const qint64 shown = budget.Take(length);
        t.Add("text", Json::Str(b2.Text(at, shown)));
        if (shown < qint64(length))
            t.Add("error", Json::Str(Text_Cut_Error));
    }
    return t;
}

Json Variable_Json(const Bytes& b2, qint64 at, Text_Budget& budget)
{
    Json v = Json::Obj();
    v.Add("address", Json::Str(Hex_Address(static_cast<std::uint32_t>(Bank2_Address + at))));
    const std::uint16_t type = b2.U16(at + area::Identifier_Type);
    v.Add("namespace_index", Json::Num(b2.U16(at + area::Namespace_Index)));
    v.Add("identifier_type", Json::Num(type));
    v.Add("identifier_type_text", Json::Str(Node_Type_To_Text(type)));
    const qint64 id = at + area::Identifier;
    // The identifier type decides how the 16 identifier bytes are read.
    switch (type) {
    case Node_String:
    case Node_ByteString:
        v.Add("identifier",
              Sized_Text_Json(b2, b2.U32(id + area::Text_Length), b2.U32(id + area::Text_Address), budget));
        break;
    case Node_Guid: {
        TOPC_UA_Guid g;
        g.data1 = b2.U32(id);
        g.data2 = b2.U16(id + area::Guid_Data2);
        g.data3 = b2.U16(id + area::Guid_Data3);
        for (std::size_t i = 0; i < g.data4.size(); ++i)
            g.data4[i] = b2.U8(id + area::Guid_Data4 + qint64(i));
        v.Add("identifier", Json::Str(Guid_To_Text(g)));
        break;
    }
    // Numeric and unknown identifier types show the 32-bit number at the identifier's start.
    default: v.Add("identifier", Json::Num(b2.U32(id))); break;
    }
    v.Add("position", Json::Num(b2.U32(at + area::Position)));
    v.Add("time", Json::Num(b2.U32(at + area::Time)));
    const std::uint8_t atype = b2.U8(at + area::Var_Type);
    v.Add("type", Json::Num(atype));
    v.Add("type_text", Json::Str(Var_Type_To_Text(atype)));
    v.Add("is_read", Json::Num(b2.U8(at + area::Is_Read)));
    const std::uint8_t o = b2.U8(at + area::Options);
    Json opts = Json::Arr();
    // Bits without a name here, such as 0x08 or 0x80, show only in the raw "options" value.
    const std::pair<std::uint8_t, const char*> names[] = {
        {area::Opt_On_Change, "on_change"}, {area::Opt_On_Command, "on_command"}, {area::Opt_On_Timer, "on_timer"},
        {area::Opt_Swap, "swap"},           {area::Opt_Swap_Word, "swap_word"},   {area::Opt_Swap_All, "swap_all"}};
    for (const auto& [bit, name] : names)
        if (o & bit)
            opts.Push(Json::Str(QString::fromLatin1(name)));
    v.Add("options", Json::Num(o));
    v.Add("option_names", std::move(opts));
    v.Add("start_bit", Json::Num(b2.U8(at + area::Start_Bit)));
    v.Add("start", Json::Num(b2.U16(at + area::Start)));
    v.Add("tot", Json::Num(b2.U16(at + area::Tot)));
    return v;
}

Json Area_Json(const Bytes& b2, Secret secrets)
{
    constexpr qint64 base = area::Offset;
    // One budget equal to bank 2's size is shared by every text in the area, across all servers.
    Text_Budget budget(b2.Size());
    Json j = Json::Obj();
    j.Add("address", Json::Str(Hex_Address(area::Address)));
    // The area's size is whatever bank 2 holds past the rule tables, or 0 if bank 2 is shorter.
    j.Add("size", Json::Num(std::max<qint64>(0, b2.Size() - base)));
    // Without a whole header nothing else is read, and the report has no "servers" field.
    if (!b2.Has(base, area::Header_Size)) {
        j.Add("error", Json::Str(QStringLiteral("bank 2 ends before the OPC UA area header")));
        return j;
    }
    const std::uint32_t n = b2.U32(base + area::Server_Number);
    j.Add("server_number", Json::Num(n));
    j.Add("ntp_poll", Json::Num(b2.U32(base + area::Ntp_Poll)));
    j.Add("ntp_address", Text_Json(b2, b2.U32(base + area::Ntp_Address), budget));
    const std::uint32_t servers_add = b2.U32(base + area::Servers_Address);
    j.Add("servers_address", Json::Str(Hex_Address(servers_add)));
    Json servers = Json::Arr();
    const qint64 first = qint64(servers_add) - Bank2_Address;
    // A sound area has no more variable records than fit into it; damaged counts that make
    // servers share records would otherwise multiply the output without bound.
    qint64 records_left = b2.Size() / area::Var_Record_Size;
    for (std::uint32_t i = 0; i < n; ++i) {
        const qint64 at = first + area::Server_Record_Size * qint64(i);
        // The loop stops at the first server record that falls outside; the servers already read
        // stay in the report.
        if (!b2.Has(at, area::Server_Record_Size)) {
            j.Add("error", Json::Str(QStringLiteral("server record %1 lies outside bank 2").arg(i)));
            break;
        }
        Json s = Json::Obj();
        s.Add("address", Json::Str(Hex_Address(static_cast<std::uint32_t>(Bank2_Address + at))));
        s.Add("server_address", Text_Json(b2, b2.U32(at + area::Server_Address), budget));
        const std::uint32_t auth = b2.U32(at + area::Auth_Flag), type = b2.U32(at + area::Security_Type),
                            policy = b2.U32(at + area::Security_Policy);
        s.Add("user_pass_auth_flag", Json::Num(auth));
        s.Add("authorization", Json::Str(Authorization_To_Text(int(auth))));
        s.Add("username", Text_Json(b2, b2.U32(at + area::User_Name), budget));
        s.Add("password", Text_Json(b2, b2.U32(at + area::Password), budget, secrets));
        s.Add("cert", Text_Json(b2, b2.U32(at + area::Cert), budget));
        s.Add("priv_key", Text_Json(b2, b2.U32(at + area::Priv_Key), budget, secrets));
        s.Add("security_type", Json::Num(type));
        // The stored value is the code plus one, so 1..3 map to codes 0..2; any other value gives
        // an empty text.
        s.Add("security_type_text", Json::Str(type >= 1 && type <= 3 ? Security_Type_To_Text(int(type) - 1) : QString()));
        s.Add("security_policy", Json::Num(policy));
        s.Add("security_policy_text", Json::Str(policy <= 5 ? Security_Policy_To_Text(int(policy)) : QString()));
        const std::uint32_t count = b2.U32(at + area::Num_Requests), vars_add = b2.U32(at + area::Requests_Address);
        s.Add("num_requests", Json::Num(count));
        s.Add("requests_address", Json::Str(Hex_Address(vars_add)));
        Json vars = Json::Arr();
        for (std::uint32_t k = 0; k < count; ++k) {
            const qint64 v = qint64(vars_add) - Bank2_Address + area::Var_Record_Size * qint64(k);
            if (!b2.Has(v, area::Var_Record_Size)) {
                s.Add("error", Json::Str(QStringLiteral("variable record %1 lies outside bank 2").arg(k)));
                break;
            }
            // The count is checked before it is decremented; once it is used up, variable records
            // of every later server stop with this error as well.
            if (records_left-- <= 0) {
                s.Add("error", Json::Str(QStringLiteral("more variable records than bank 2 can hold")));
                break;
            }
            vars.Push(Variable_Json(b2, v, budget));
        }
        s.Add("variables", std::move(vars));
        servers.Push(std::move(s));
    }
    j.Add("servers", std::move(servers));
    return j;
}

Json Bank2_Json(const Bytes& b1, const Bytes& b2, Secret secrets)
{
    Json j = Json::Obj();
    j.Add("size", Json::Num(b2.Size()));
    Json tables = Json::Obj();
    for (std::size_t t = 0; t < device::Rule_Tables.size(); ++t) {
        const device::Rule_Table_Geometry& table = device::Rule_Tables[t];
        Json records = Json::Arr();
        // The row count from bank 1 is capped at the table's capacity, so a damaged count cannot
        // run into the next table: a count of 1000 for a 512-record table prints 512 records.
        const std::uint32_t rows =
            std::min<std::uint32_t>(b1.U32(table.Row_Count_Offset), static_cast<std::uint32_t>(table.Capacity));
        for (std::uint32_t i = 0; i < rows; ++i) {
            const qint64 at = table.Offset + rec::Size * qint64(i);
            // Records that a short bank 2 does not hold are skipped without an error field.
            if (b2.Has(at, rec::Size))
                records.Push(Record_Json(b2, at, table.Kind, int(i)));
        }
        tables.Add(Table_Names[t], std::move(records));
    }
    j.Add("tables", std::move(tables));
    j.Add("opcua", Area_Json(b2, secrets));
    return j;
}

} // namespace

QByteArray Dump_Banks_Json(const QByteArray& bank1, const QByteArray& bank2, bool show_secrets)
{
    const Bytes b1(bank1), b2(bank2);
    Json root = Json::Obj();
    root.Add("bank1", Bank1_Json(b1));
    // Secrets are masked unless show_secrets is set.
    root.Add("bank2", Bank2_Json(b1, b2, show_secrets ? Secret::Shown : Secret::Masked));
    QString out;
    Write(out, root, 0);
    // The report ends with a newline and is returned as UTF-8.
    out += u'\n';
    return out.toUtf8();
}

} // namespace swx::image
