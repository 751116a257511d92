/*
 * Turns the OPC UA client file into the byte image of the area in three steps that must run in
 * order. Read_OPC_UA_Client resets the model and lets Area_Reader copy each enabled server, with
 * its enabled read variables followed by its enabled write variables, stopping at the first fault.
 * Assign_OPC_UA_Addresses then places header, server records, variable records and texts from the
 * model's base and fixes area_size. Write_OPC_UA_Area checks that size against the room left and
 * only then appends what Serialize_OPC_UA_Area writes at those addresses.
 */
#include "image/opcua_area.h"

#include "common/int_text.h"
#include "common/text8.h"
#include "common/xml_util.h"
#include "device/le_bytes.h"

#include <QFileInfo>

namespace swx::image {
namespace {

namespace area = device::opcua_area;

// Only the exact text "1" turns a flag on; any other value leaves it off.
bool Is_One(pugi::xml_node e, const char* name)
{
    return Attribute(e, name) == QLatin1String("1");
}

// Reading one file; the first fault ends it with a reason naming the file and the place.
class Area_Reader : public Xml_Fault_Reader {
public:
    explicit Area_Reader(const QString& path) : Xml_Fault_Reader(path, QStringLiteral("compiled")) {}

    // A number the record cannot do without: missing or not a number stops the build.
    bool Need_Number(pugi::xml_node e, const char* name, const QString& where, std::int64_t& out)
    {
        // An attribute that is absent and one whose text does not parse both fail, and the message
        // quotes whatever text was found.
        bool present = false;
        const QString text = Attribute(e, name, &present);
        const std::optional<std::int64_t> v = Parse_Int64(text);
        if (!present || !v)
            return Fail(QStringLiteral("the %1 \"%2\" of %3 is not a number")
                            .arg(QString::fromLatin1(name), text, where));
        out = *v;
        return true;
    }

    // Start and Tot of a read variable, from the element size of its type.
    static void Read_Range(pugi::xml_node e, TOPC_UA_Var& v)
    {
        const QString var_type = Attribute(e, "VarType");
        const int size = Var_Type_Element_Size(var_type);
        const std::optional<std::int32_t> start = Parse_Int32(Attribute(e, "Start"));
        const std::optional<std::int32_t> length = Parse_Int32(Attribute(e, "Length"));
        // The default is one element at offset 0, which is also what is kept when Start or Length
        // does not parse, and what a scalar of a non-string type always gets.
        v.Start = 0;
        v.Tot = std::uint16_t(size);
        if (!start || !length)
            return;
        if (Attribute(e, "VarArray") == QLatin1String("Array")) {
            // For an array, Start and Length count elements and become byte counts: Start 3,
            // Length 4 with a 2-byte element give Start 6, Tot 8. The products keep only their low
            // 16 bits.
            v.Start = std::uint16_t(std::uint32_t(*start) * std::uint32_t(size));
            v.Tot = std::uint16_t(std::uint32_t(*length) * std::uint32_t(size));
        } else if (Is_String_Var_Type(var_type)) {
            // For a string type, Start and Length are taken as they stand, without scaling.
            v.Start = std::uint16_t(*start);
            v.Tot = std::uint16_t(*length);
        }
    }

    bool Read_Var(pugi::xml_node e, bool read, const QString& where, TOPC_UA_Var& v)
    {
        std::int64_t ns = 0, position = 0, time = 0;
        // NameSpaceIndex and Position are required for every variable; Time is required only for
        // read variables.
        if (!Need_Number(e, "NameSpaceIndex", where, ns) || !Need_Number(e, "Position", where, position))
            return false;
        if (read && !Need_Number(e, "Time", where, time))
            return false;
        const QString id = Attribute(e, "NodeID");
        v.namespaceIndex = std::uint16_t(ns);
        v.identifierType = std::uint16_t(Text_To_Node_Type(Attribute(e, "NodeType")));
        // The editor keeps numeric identifiers within 0..4294967295; the low 32 bits are the
        // identifier for read and write variables alike.
        v.numeric = std::uint32_t(Str_To_Int64_Def(id, 0));
        // The same NodeID text fills the string, byte-string and GUID forms. Only the form that
        // matches identifierType gets an address and is written to the area.
        v.Astring = id;
        v.byteString = id;
        Text_To_Guid(id, v.Guid);
        v.position = std::uint32_t(position);
        v.Atype = std::uint8_t(Text_To_Var_Type(Attribute(e, "VarType")));
        v.StartBit = std::uint8_t(Str_To_Int_Def(Attribute(e, "StartBit"), 0));
        v.options = 0;
        if (Is_One(e, "Swap"))
            v.options |= area::Opt_Swap;
        if (Is_One(e, "Swap_Word"))
            v.options |= area::Opt_Swap_Word;
        if (Is_One(e, "Swap_All"))
            v.options |= area::Opt_Swap_All;
        // A read variable is always timed and takes Start and Tot from its range. A write variable
        // takes its triggers from OnChange, OnCMD and OnTimer and keeps Start and Tot at 0.
        if (read) {
            v.time = std::uint32_t(time);
            v.is_read = 1;
            v.options |= area::Opt_On_Timer; // read variables are polled every `time` ms
            Read_Range(e, v);
        } else {
            // For a write variable, Time is optional: a missing or non-numeric value gives 0.
            v.time = std::uint32_t(Str_To_Int_Def(Attribute(e, "Time"), 0));
            v.is_read = 0;
            if (Is_One(e, "OnChange"))
                v.options |= area::Opt_On_Change;
            if (Is_One(e, "OnCMD"))
                v.options |= area::Opt_On_Command;
            if (Is_One(e, "OnTimer"))
                v.options |= area::Opt_On_Timer;
            v.Start = 0;
            v.Tot = 0;
        }
        return true;
    }

    bool Read_Vars(pugi::xml_node list, bool read, int server_no, std::vector<TOPC_UA_Var>& out)
    {
        int n = 0;
        for (pugi::xml_node e : Children(list)) {
            // n counts every child, including disabled ones, so the place named in a message is
            // the variable's position in the file: the third child is "variable 3" even when the
            // first two are disabled.
            ++n;
            if (!Is_One(e, "Enable"))
                continue;
            TOPC_UA_Var v;
            const QString where =
                QStringLiteral("%1 variable %2 of server %3").arg(read ? "read" : "write").arg(n).arg(server_no);
            if (!Read_Var(e, read, where, v))
                return false;
            out.push_back(std::move(v));
        }
        return true;
    }

    bool Read_Server(pugi::xml_node e, int server_no, TOPC_UA_Server& s)
    {
        s.server_address = Attribute(e, "ServerAddress");
        s.user_pass_auth_flag = std::uint32_t(Text_To_Authorization(Attribute(e, "Authorization")));
        s.username = Attribute(e, "UserName");
        s.password = Attribute(e, "Password");
        s.cert = Attribute(e, "Certificate");
        s.priv_key = Attribute(e, "PrivateKey");
        s.security_type = std::uint32_t(Text_To_Security_Type(Attribute(e, "SecurityType")) + 1);
        s.security_policy = std::uint32_t(Text_To_Security_Policy(Attribute(e, "SecurityPolicy")));
        const QString where = QStringLiteral("server %1").arg(server_no);
        pugi::xml_node vars, read, write;
        // A server lacking OPC_UA_Variables or either of its two lists fails the build, even when
        // it has no enabled variable.
        if (!Need_Child(e, "OPC_UA_Variables", where, vars) || !Need_Child(vars, "OPC_UA_Read_Var", where, read) ||
            !Need_Child(vars, "OPC_UA_Write_Var", where, write))
            return false;
        // Read and write variables go into the same vector, reads first, so num_requests counts
        // both.
        if (!Read_Vars(read, true, server_no, s.requests) || !Read_Vars(write, false, server_no, s.requests))
            return false;
        s.num_requests = std::uint32_t(s.requests.size());
        return true;
    }
};

// Assigns the addresses of the records and texts, and the area size, from the model's records.
void Assign_OPC_UA_Addresses(TOPC_UA_Main& m)
{
    // The counts are taken again from the vectors, so a model changed after reading still
    // serializes consistently.
    m.server_number = static_cast<std::uint32_t>(m.opcua_server.size());
    for (TOPC_UA_Server& s : m.opcua_server)
        s.num_requests = static_cast<std::uint32_t>(s.requests.size());
    // The variable records start after the header and every server record, one server's block
    // after another. For example, with 2 servers holding 3 and 1 variables, server 2's records
    // begin 3 variable records after server 1's. The sum is kept in 64 bits, so area_size holds
    // the full total for the room check.
    std::uint64_t a = std::uint64_t(m.base) + area::Header_Size + std::uint64_t(area::Server_Record_Size) * m.opcua_server.size();
    for (TOPC_UA_Server& s : m.opcua_server) {
        s.requests_add = static_cast<std::uint32_t>(a);
        a += std::uint64_t(area::Var_Record_Size) * s.requests.size();
    }
    // S is the single zero byte shared by every empty text, and L is where the next text goes.
    const std::uint64_t S = a;
    std::uint64_t L = S + 1;
    auto text_address = [&](const QString& text) {
        // An empty text costs nothing and points at S. Any other text takes its length plus one
        // byte for its ending zero: "abc" takes 4 bytes.
        if (text.isEmpty())
            return static_cast<std::uint32_t>(S);
        const auto at = static_cast<std::uint32_t>(L);
        L += std::uint64_t(text.size()) + 1;
        return at;
    };
    m.ntp_address_add = text_address(m.ntp_address);
    for (TOPC_UA_Server& s : m.opcua_server) {
        s.server_address_add = text_address(s.server_address);
        s.username_add = text_address(s.username);
        s.password_add = text_address(s.password);
        s.cert_add = text_address(s.cert);
        s.priv_key_add = text_address(s.priv_key);
    }
    // Identifier texts follow all the connection texts and get no ending zero, because their
    // length is stored in the record. Numeric and GUID identifiers take no text space.
    for (TOPC_UA_Server& s : m.opcua_server)
        for (TOPC_UA_Var& v : s.requests) {
            if (v.identifierType == Node_String) {
                v.Astring_add = static_cast<std::uint32_t>(L);
                L += std::uint64_t(v.Astring.size());
            } else if (v.identifierType == Node_ByteString) {
                v.byteString_add = static_cast<std::uint32_t>(L);
                L += std::uint64_t(v.byteString.size());
            }
        }
    // With no servers and no NTP address, L is S + 1, so area_size is Header_Size + 1. An NTP
    // address of 4 characters adds 5 bytes.
    m.area_size = L - m.base;
}

// The area's bytes: every record and text at the place its address says.
QByteArray Serialize_OPC_UA_Area(const TOPC_UA_Main& m)
{
    // The buffer is zero-filled, which supplies byte S and every connection text's ending zero.
    // All offsets come from the addresses set by Assign_OPC_UA_Addresses, which must run first.
    QByteArray b(qsizetype(m.area_size), '\0');
    // Converts a device address to an offset in the buffer by subtracting base.
    auto at = [&m](std::uint32_t address) { return qsizetype(address - m.base); };
    device::Put_Le(b, area::Server_Number, m.server_number);
    device::Put_Le(b, area::Ntp_Poll, m.ntp_poll);
    device::Put_Le(b, area::Ntp_Address, m.ntp_address_add);
    device::Put_Le(b, area::Servers_Address, m.opcua_server_add);
    // Server records follow the header one after another, while each server's variable records are
    // written where its requests_add points.
    qsizetype server = area::Header_Size;
    for (const TOPC_UA_Server& s : m.opcua_server) {
        device::Put_Le(b, server + area::Server_Address, s.server_address_add);
        device::Put_Le(b, server + area::Auth_Flag, s.user_pass_auth_flag);
        device::Put_Le(b, server + area::User_Name, s.username_add);
        device::Put_Le(b, server + area::Password, s.password_add);
        device::Put_Le(b, server + area::Cert, s.cert_add);
        device::Put_Le(b, server + area::Priv_Key, s.priv_key_add);
        device::Put_Le(b, server + area::Security_Type, s.security_type);
        device::Put_Le(b, server + area::Security_Policy, s.security_policy);
        device::Put_Le(b, server + area::Num_Requests, s.num_requests);
        device::Put_Le(b, server + area::Requests_Address, s.requests_add);
        server += area::Server_Record_Size;

        qsizetype var = at(s.requests_add);
        for (const TOPC_UA_Var& v : s.requests) {
            const qsizetype id = var + area::Identifier;
            device::Put_Le(b, var + area::Namespace_Index, v.namespaceIndex);
            device::Put_Le(b, var + area::Identifier_Type, v.identifierType);
            // A string or byte-string identifier stores its length and address, and a GUID stores
            // its parts at their offsets. Every other type code writes the 32-bit numeric value.
            switch (v.identifierType) {
            case Node_String:
                device::Put_Le(b, id + area::Text_Length, static_cast<std::uint32_t>(v.Astring.size()));
                device::Put_Le(b, id + area::Text_Address, v.Astring_add);
                break;
            case Node_ByteString:
                device::Put_Le(b, id + area::Text_Length, static_cast<std::uint32_t>(v.byteString.size()));
                device::Put_Le(b, id + area::Text_Address, v.byteString_add);
                break;
            case Node_Guid:
                device::Put_Le(b, id, v.Guid.data1);
                device::Put_Le(b, id + area::Guid_Data2, v.Guid.data2);
                device::Put_Le(b, id + area::Guid_Data3, v.Guid.data3);
                for (std::size_t i = 0; i < v.Guid.data4.size(); ++i)
                    device::Put_Le(b, id + area::Guid_Data4 + qsizetype(i), v.Guid.data4[i]);
                break;
            default:
                device::Put_Le(b, id, v.numeric);
                break;
            }
            device::Put_Le(b, var + area::Position, v.position);
            device::Put_Le(b, var + area::Time, v.time);
            device::Put_Le(b, var + area::Var_Type, v.Atype);
            device::Put_Le(b, var + area::Is_Read, v.is_read);
            device::Put_Le(b, var + area::Options, v.options);
            device::Put_Le(b, var + area::Start_Bit, v.StartBit);
            device::Put_Le(b, var + area::Start, v.Start);
            device::Put_Le(b, var + area::Tot, v.Tot);
            var += area::Var_Record_Size;
        }
    }
    // The zero byte of the empty text is already in place; each text lands at its address.
    auto put_text = [&](const QString& text, std::uint32_t address) {
        // Overwrites as many bytes as the text has characters, leaving the zero byte that follows
        // from the fill.
        if (!text.isEmpty())
            b.replace(at(address), text.size(), To_8Bit(text));
    };
    put_text(m.ntp_address, m.ntp_address_add);
    for (const TOPC_UA_Server& s : m.opcua_server) {
        put_text(s.server_address, s.server_address_add);
        put_text(s.username, s.username_add);
        put_text(s.password, s.password_add);
        put_text(s.cert, s.cert_add);
        put_text(s.priv_key, s.priv_key_add);
        for (const TOPC_UA_Var& v : s.requests) {
            if (v.identifierType == Node_String)
                put_text(v.Astring, v.Astring_add);
            else if (v.identifierType == Node_ByteString)
                put_text(v.byteString, v.byteString_add);
        }
    }
    return b;
}

} // namespace

bool Read_OPC_UA_Client(const QString& path, std::uint32_t base, const QString& ntp_address,
                        std::uint32_t ntp_poll, TOPC_UA_Main& model, QString* error)
{
    // Base and NTP settings are set before reading, because Assign_OPC_UA_Addresses uses them even
    // when there is no file.
    model = TOPC_UA_Main{};
    model.base = base;
    model.ntp_address = ntp_address;
    model.ntp_poll = ntp_poll;
    pugi::xml_document doc;
    const Xml_Load_Result loaded = Load_Xml_File(path, doc);
    // Only a malformed file fails here. A file that does not load otherwise skips reading and
    // leaves no servers, with opcua_server_add still 0.
    if (loaded.Status == Xml_Load_Status::Malformed) {
        if (error)
            *error = loaded.Error;
        return false;
    }
    if (loaded.ok()) {
        Area_Reader reader(path);
        pugi::xml_node root, list;
        bool ok = reader.Need_Child(doc, "OPC_UA_Client", QStringLiteral("the document"), root) &&
                  reader.Need_Child(root, "OPC_UA_Server_List", QStringLiteral("OPC_UA_Client"), list);
        // Servers are numbered by their position in the file, disabled ones included, as in the
        // messages.
        int n = 0;
        // When the root or list element is missing, ok is false and the loop runs over nothing, so
        // control reaches the failure branch.
        for (pugi::xml_node e : ok ? Children(list) : std::vector<pugi::xml_node>()) {
            ++n;
            if (!Is_One(e, "Enable"))
                continue;
            TOPC_UA_Server s;
            if (!reader.Read_Server(e, n, s)) {
                ok = false;
                break;
            }
            model.opcua_server.push_back(std::move(s));
        }
        if (!ok) {
            if (error)
                *error = reader.Error;
            // On failure the servers read so far are dropped, so the model holds no partial server
            // list.
            model.opcua_server.clear();
            return false;
        }
        // The server table starts right after the header, even when no server is enabled.
        model.opcua_server_add = base + std::uint32_t(area::Header_Size);
    }
    // Addresses are assigned whether or not the file was read, so the area always holds at least a
    // header and byte S.
    Assign_OPC_UA_Addresses(model);
    return true;
}

bool Write_OPC_UA_Area(const TOPC_UA_Main& model, std::uint64_t room, QByteArray& bank, QString* error)
{
    // With an area of 5000 bytes and a room of 4096, the message reports 904 bytes too many. The
    // check comes before the append, so a failed call leaves `bank` untouched.
    if (model.area_size > room) {
        if (error)
            *error = QStringLiteral("The OPC UA client configuration needs %1 bytes in bank 2, %2 bytes more than "
                                    "the %3 bytes available. Disable or remove servers or variables, or shorten "
                                    "their texts.")
                         .arg(model.area_size)
                         .arg(model.area_size - room)
                         .arg(room);
        return false;
    }
    bank.append(Serialize_OPC_UA_Area(model));
    return true;
}

} // namespace swx::image
