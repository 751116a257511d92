#include "image/bank_dump.h"

#include "common/plain_text.h"
#include "image/opcua_area_build.h"
#include "opcua/opcua_domains.h"

#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

namespace swx::image {
namespace {

// A small JSON value that keeps the order of an object's fields, which QJsonObject does not.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } Type = Kind::Null;
    bool B = false;
    qint64 N = 0;
    QString S;
    std::vector<Json> Items;
    std::vector<std::pair<QString, Json>> Fields;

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
    Json& Add(const char* key, Json value)
    {
        Fields.emplace_back(QString::fromLatin1(key), std::move(value));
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
    out += QString::fromStdString(Json_String(s.toStdString()));
}

void Write(QString& out, const Json& j, int indent)
{
    const QString pad(indent * 2, u' '), inner((indent + 1) * 2, u' ');
    switch (j.Type) {
    case Json::Kind::Null: out += QLatin1String("null"); break;
    case Json::Kind::Bool: out += j.B ? QLatin1String("true") : QLatin1String("false"); break;
    case Json::Kind::Number: out += QString::number(j.N); break;
    case Json::Kind::String: Escape(out, j.S); break;
    case Json::Kind::Array:
        if (j.Items.empty()) {
            out += QLatin1String("[]");
            break;
        }
        out += QLatin1String("[\n");
        for (size_t i = 0; i < j.Items.size(); ++i) {
            out += inner;
            Write(out, j.Items[i], indent + 1);
            out += i + 1 < j.Items.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += pad + u']';
        break;
    case Json::Kind::Object:
        if (j.Fields.empty()) {
            out += QLatin1String("{}");
            break;
        }
        out += QLatin1String("{\n");
        for (size_t i = 0; i < j.Fields.size(); ++i) {
            out += inner;
            Escape(out, j.Fields[i].first);
            out += QLatin1String(": ");
            Write(out, j.Fields[i].second, indent + 1);
            out += i + 1 < j.Fields.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += pad + u'}';
        break;
    }
}

// Little-endian reading that never leaves the buffer: bytes beyond its end read as 0 and are
// noted, so that a short or damaged bank still decodes.
class Bytes {
public:
    explicit Bytes(const QByteArray& b) : B(b) {}
    qint64 Size() const { return B.size(); }
    bool Has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= Size() && n <= Size() - at; }
    std::uint8_t U8(qint64 at) const { return Has(at, 1) ? std::uint8_t(B[qsizetype(at)]) : 0; }
    std::uint16_t U16(qint64 at) const { return std::uint16_t(U8(at) | (U8(at + 1) << 8)); }
    std::uint32_t U32(qint64 at) const { return std::uint32_t(U16(at)) | (std::uint32_t(U16(at + 2)) << 16); }
    QString Ip(qint64 at) const
    {
        return QStringLiteral("%1.%2.%3.%4").arg(U8(at)).arg(U8(at + 1)).arg(U8(at + 2)).arg(U8(at + 3));
    }
    // Characters from `at` up to the first zero byte, at most `max` of them.
    QString Zero_Text(qint64 at, qint64 max, bool* terminated = nullptr) const
    {
        QString s;
        qint64 i = at;
        for (; Has(i, 1) && i - at < max && B[qsizetype(i)] != '\0'; ++i)
            s += QChar(uchar(B[qsizetype(i)]));
        if (terminated)
            *terminated = Has(i, 1) && B[qsizetype(i)] == '\0';
        return s;
    }
    QString Text(qint64 at, qint64 n) const
    {
        QString s;
        for (qint64 i = 0; i < n; ++i)
            s += QChar(U8(at + i));
        return s;
    }

private:
    const QByteArray& B;
};

QString Hex_Address(std::uint32_t a)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(a, 5, 16, QChar(u'0')).toUpper();
}

constexpr std::uint32_t Bank2_Address = 0x80000;

struct Table_Info {
    const char* Name;
    qint64 Offset;   // in bank 2
    int Records;     // capacity
    int Count_At;    // row count in bank 1
    int Kind;        // 0 SDO server, 1 SDO client, 2 PDO
};

const Table_Info Tables[] = {
    {"sdo_server_read", 0x0000, 512, 0x0AC, 0}, {"sdo_server_write", 0x4000, 512, 0x0B0, 0},
    {"sdo_client_read", 0x8000, 256, 0x0B4, 1}, {"sdo_client_write", 0xA000, 256, 0x0B8, 1},
    {"receive_pdo", 0xC000, 128, 0x0BC, 2},     {"transmit_pdo", 0xD000, 128, 0x0C0, 2},
};

Json Bank1_Json(const Bytes& b1)
{
    Json j = Json::Obj();
    j.Add("size", Json::Num(b1.Size()));
    if (b1.Size() != 2048)
        j.Add("error", Json::Str(QStringLiteral("bank 1 should be 2048 bytes long")));
    j.Add("can_bit_rate", Json::Num(b1.U32(0x000)));
    j.Add("ip_address", Json::Str(b1.Ip(0x028)));
    j.Add("subnet_mask", Json::Str(b1.Ip(0x02C)));
    j.Add("gateway", Json::Str(b1.Ip(0x030)));
    j.Add("canopen_node_id", Json::Num(b1.U32(0x09C)));
    const std::uint32_t start = b1.U32(0x0A0);
    j.Add("canopen_startup_flags",
          Json::Obj()
              .Add("value", Json::Num(start))
              .Add("set_operational", Json::Bool(start & 1))
              .Add("network_start", Json::Bool(start & 2)));
    j.Add("network_start_delay_ms", Json::Num(b1.U32(0x0A4)));
    j.Add("sdo_client_timeout", Json::Num(b1.U32(0x0A8)));
    Json rows = Json::Obj(), addresses = Json::Obj();
    for (const Table_Info& t : Tables) {
        rows.Add(t.Name, Json::Num(b1.U32(t.Count_At)));
        addresses.Add(t.Name, Json::Str(Hex_Address(b1.U32(0x0E0 + 4 * (&t - Tables)))));
    }
    j.Add("table_rows", std::move(rows));
    j.Add("table_addresses", std::move(addresses));
    const std::uint16_t dhcp = b1.U16(0x4E8);
    j.Add("dhcp_flags", Json::Obj()
                            .Add("value", Json::Num(dhcp))
                            .Add("cable", Json::Bool(dhcp & 1))
                            .Add("wifi", Json::Bool(dhcp & 2)));
    j.Add("host_name", Json::Str(b1.Zero_Text(0x514, 32)));
    j.Add("secondary_dns", Json::Str(b1.Ip(0x53C)));
    j.Add("primary_dns", Json::Str(b1.Ip(0x58C)));
    j.Add("opcua_area_address", Json::Str(Hex_Address(b1.U32(0x624))));
    j.Add("format_version", Json::Str(b1.Zero_Text(0x66C, 8)));
    std::uint32_t sum = 0;
    for (qint64 i = 0; i < 0x7FC; ++i)
        sum += b1.U8(i);
    const std::uint32_t stored = b1.U32(0x7FC);
    j.Add("checksum", Json::Num(stored));
    j.Add("checksum_ok", Json::Bool(stored == sum && b1.Has(0x7FC, 4)));
    return j;
}

Json Record_Json(const Bytes& b2, qint64 at, int kind, int index)
{
    Json r = Json::Obj();
    r.Add("record", Json::Num(index));
    r.Add("address", Json::Str(Hex_Address(std::uint32_t(Bank2_Address + at))));
    const int bytes = b2.U8(at + 28);
    Json positions = Json::Arr();
    if (kind == 2) {
        r.Add("cob_id", Json::Num(b2.U32(at)));
        r.Add("time", Json::Num(b2.U32(at + 8)));
        for (int i = 0; i < 8; ++i)
            positions.Push(Json::Num(b2.U16(at + 12 + 2 * i)));
    } else {
        r.Add("index", Json::Num(b2.U16(at + 4)));
        r.Add("sub_index", Json::Num(b2.U8(at + 6)));
        if (kind == 1) {
            r.Add("node_id", Json::Num(b2.U8(at + 7)));
            r.Add("poll_time", Json::Num(b2.U32(at + 8)));
        }
        for (int i = 0; i < 4; ++i)
            positions.Push(Json::Num(b2.U16(at + 20 + 2 * i)));
    }
    r.Add("bytes", Json::Num(bytes));
    r.Add("positions", std::move(positions));
    r.Add("mode", Json::Num(b2.U8(at + 29)));
    return r;
}

// A text field of the area: its address and the zero-terminated text found there.
Json Text_Json(const Bytes& b2, std::uint32_t address)
{
    Json t = Json::Obj();
    t.Add("address", Json::Str(Hex_Address(address)));
    const qint64 at = qint64(address) - Bank2_Address;
    if (!b2.Has(at, 1)) {
        t.Add("text", Json::Null());
        t.Add("error", Json::Str(QStringLiteral("address outside bank 2")));
        return t;
    }
    bool terminated = false;
    t.Add("text", Json::Str(b2.Zero_Text(at, b2.Size(), &terminated)));
    if (!terminated)
        t.Add("error", Json::Str(QStringLiteral("text not terminated")));
    return t;
}

// A node identifier text of known length.
Json Sized_Text_Json(const Bytes& b2, std::uint32_t length, std::uint32_t address)
{
    Json t = Json::Obj();
    t.Add("length", Json::Num(length));
    t.Add("address", Json::Str(Hex_Address(address)));
    const qint64 at = qint64(address) - Bank2_Address;
    if (!b2.Has(at, length)) {
        t.Add("text", Json::Null());
        t.Add("error", Json::Str(QStringLiteral("text outside bank 2")));
    } else {
        t.Add("text", Json::Str(b2.Text(at, length)));
    }
    return t;
}

Json Variable_Json(const Bytes& b2, qint64 at)
{
    Json v = Json::Obj();
    v.Add("address", Json::Str(Hex_Address(std::uint32_t(Bank2_Address + at))));
    const std::uint16_t type = b2.U16(at + 2);
    v.Add("namespace_index", Json::Num(b2.U16(at)));
    v.Add("identifier_type", Json::Num(type));
    v.Add("identifier_type_text", Json::Str(Node_Type_To_Text(type)));
    const qint64 id = at + 4;
    switch (type) {
    case Node_String:
    case Node_ByteString: v.Add("identifier", Sized_Text_Json(b2, b2.U32(id), b2.U32(id + 4))); break;
    case Node_Guid: {
        TOPC_UA_Guid g;
        g.data1 = b2.U32(id);
        g.data2 = b2.U16(id + 4);
        g.data3 = b2.U16(id + 6);
        for (int i = 0; i < 8; ++i)
            g.data4[size_t(i)] = b2.U8(id + 8 + i);
        v.Add("identifier", Json::Str(Guid_To_Text(g)));
        break;
    }
    default: v.Add("identifier", Json::Num(b2.U32(id))); break;
    }
    v.Add("position", Json::Num(b2.U32(at + 20)));
    v.Add("time", Json::Num(b2.U32(at + 24)));
    const std::uint8_t atype = b2.U8(at + 28);
    v.Add("type", Json::Num(atype));
    v.Add("type_text", Json::Str(Var_Type_To_Text(atype)));
    v.Add("is_read", Json::Num(b2.U8(at + 29)));
    const std::uint8_t o = b2.U8(at + 30);
    Json opts = Json::Arr();
    const std::pair<std::uint8_t, const char*> names[] = {{Opt_On_Change, "on_change"}, {Opt_On_Command, "on_command"},
                                                          {Opt_On_Timer, "on_timer"},   {Opt_Swap, "swap"},
                                                          {Opt_Swap_Word, "swap_word"}, {Opt_Swap_All, "swap_all"}};
    for (const auto& [bit, name] : names)
        if (o & bit)
            opts.Push(Json::Str(QString::fromLatin1(name)));
    v.Add("options", Json::Num(o));
    v.Add("option_names", std::move(opts));
    v.Add("start_bit", Json::Num(b2.U8(at + 31)));
    v.Add("start", Json::Num(b2.U16(at + 32)));
    v.Add("tot", Json::Num(b2.U16(at + 34)));
    return v;
}

Json Area_Json(const Bytes& b2)
{
    constexpr qint64 area = OPC_UA_Area_Address - Bank2_Address;
    Json j = Json::Obj();
    j.Add("address", Json::Str(Hex_Address(OPC_UA_Area_Address)));
    j.Add("size", Json::Num(std::max<qint64>(0, b2.Size() - area)));
    if (!b2.Has(area, 16)) {
        j.Add("error", Json::Str(QStringLiteral("bank 2 ends before the OPC UA area header")));
        return j;
    }
    const std::uint32_t n = b2.U32(area);
    j.Add("server_number", Json::Num(n));
    j.Add("ntp_poll", Json::Num(b2.U32(area + 4)));
    j.Add("ntp_address", Text_Json(b2, b2.U32(area + 8)));
    const std::uint32_t servers_add = b2.U32(area + 12);
    j.Add("servers_address", Json::Str(Hex_Address(servers_add)));
    Json servers = Json::Arr();
    const qint64 first = qint64(servers_add) - Bank2_Address;
    // A sound area has no more variable records than fit into it; damaged counts that make
    // servers share records would otherwise multiply the output without bound.
    qint64 records_left = b2.Size() / 36;
    for (std::uint32_t i = 0; i < n; ++i) {
        const qint64 at = first + 40 * qint64(i);
        if (!b2.Has(at, 40)) {
            j.Add("error", Json::Str(QStringLiteral("server record %1 lies outside bank 2").arg(i)));
            break;
        }
        Json s = Json::Obj();
        s.Add("address", Json::Str(Hex_Address(std::uint32_t(Bank2_Address + at))));
        s.Add("server_address", Text_Json(b2, b2.U32(at)));
        const std::uint32_t auth = b2.U32(at + 4), type = b2.U32(at + 24), policy = b2.U32(at + 28);
        s.Add("user_pass_auth_flag", Json::Num(auth));
        s.Add("authorization", Json::Str(Authorization_To_Text(int(auth))));
        s.Add("username", Text_Json(b2, b2.U32(at + 8)));
        s.Add("password", Text_Json(b2, b2.U32(at + 12)));
        s.Add("cert", Text_Json(b2, b2.U32(at + 16)));
        s.Add("priv_key", Text_Json(b2, b2.U32(at + 20)));
        s.Add("security_type", Json::Num(type));
        s.Add("security_type_text", Json::Str(type >= 1 && type <= 3 ? Security_Type_To_Text(int(type) - 1) : QString()));
        s.Add("security_policy", Json::Num(policy));
        s.Add("security_policy_text", Json::Str(policy <= 5 ? Security_Policy_To_Text(int(policy)) : QString()));
        const std::uint32_t count = b2.U32(at + 32), vars_add = b2.U32(at + 36);
        s.Add("num_requests", Json::Num(count));
        s.Add("requests_address", Json::Str(Hex_Address(vars_add)));
        Json vars = Json::Arr();
        for (std::uint32_t k = 0; k < count; ++k) {
            const qint64 v = qint64(vars_add) - Bank2_Address + 36 * qint64(k);
            if (!b2.Has(v, 36)) {
                s.Add("error", Json::Str(QStringLiteral("variable record %1 lies outside bank 2").arg(k)));
                break;
            }
            if (records_left-- <= 0) {
                s.Add("error", Json::Str(QStringLiteral("more variable records than bank 2 can hold")));
                break;
            }
            vars.Push(Variable_Json(b2, v));
        }
        s.Add("variables", std::move(vars));
        servers.Push(std::move(s));
    }
    j.Add("servers", std::move(servers));
    return j;
}

Json Bank2_Json(const Bytes& b1, const Bytes& b2)
{
    Json j = Json::Obj();
    j.Add("size", Json::Num(b2.Size()));
    Json tables = Json::Obj();
    for (const Table_Info& t : Tables) {
        Json records = Json::Arr();
        const std::uint32_t rows = std::min<std::uint32_t>(b1.U32(t.Count_At), std::uint32_t(t.Records));
        for (std::uint32_t i = 0; i < rows; ++i)
            if (b2.Has(t.Offset + 32 * qint64(i), 32))
                records.Push(Record_Json(b2, t.Offset + 32 * qint64(i), t.Kind, int(i)));
        tables.Add(t.Name, std::move(records));
    }
    j.Add("tables", std::move(tables));
    j.Add("opcua", Area_Json(b2));
    return j;
}

} // namespace

QByteArray Dump_Banks_Json(const QByteArray& bank1, const QByteArray& bank2)
{
    const Bytes b1(bank1), b2(bank2);
    Json root = Json::Obj();
    root.Add("bank1", Bank1_Json(b1));
    root.Add("bank2", Bank2_Json(b1, b2));
    QString out;
    Write(out, root, 0);
    out += u'\n';
    return out.toUtf8();
}

} // namespace swx::image
