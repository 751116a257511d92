/*
 * Reads, checks and writes OPC_UA_Client.xml. Loading runs Load_OPC_UA_Client through Reader's
 * Read_Server, Read_Variables and Read_Variable; the reader stops at the first fault and keeps its
 * message in Error, and the caller's list is replaced only once the whole file has been read.
 * Check_OPC_UA_Server_List runs Check_Read or Check_Write on each enabled variable and returns the
 * first fault, which OPC_UA_Fault_Message turns into text. Writing shares Server_Attributes and
 * Variable_Attributes between two sinks: pugixml nodes in Build_OPC_UA_Client_Xml, and Xml_Stream
 * text in OPC_UA_Client_Xml_Bytes, whose bytes Save_OPC_UA_Client writes.
 */
#include "opcua/opcua_client_file.h"

#include "common/ascii_text.h"
#include "common/atomic_file.h"
#include "common/int_text.h"
#include "common/prompter.h"
#include "common/xml_util.h"
#include "device/layout.h"
#include "texts/text_ids.h"
#include "texts/text_table.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace swx {
namespace {

// Entry i names the field at index i of the `fields` arrays in Read_Server and Server_Attributes,
// so all three lists must keep the same order or values land in the wrong fields.
const char* const Server_Text_Attributes[] = {"ServerAddress", "Authorization", "UserName",       "Password", "Certificate",
                                              "PrivateKey",    "SecurityType",  "SecurityPolicy", "Mnemonic"};

// Reading one file: remembers the file name for the messages and stops at the first fault.
class Reader : public Xml_Fault_Reader {
public:
    explicit Reader(const QString& path) : Xml_Fault_Reader(path, QStringLiteral("loaded")) {}

    // An attribute that is present but empty counts as present and gives an empty `out`; only an
    // absent one is reported, through Fail, whose result is returned.
    bool Need_Attribute(pugi::xml_node node, const char* name, const QString& where, QString& out)
    {
        bool present = false;
        out = Attribute(node, name, &present);
        if (!present)
            return Fail(QStringLiteral("%1 has no attribute %2").arg(where, QString::fromLatin1(name)));
        return true;
    }

    // Only the exact text "1" is true: an absent attribute, "true" or " 1" all give false.
    static bool Flag(pugi::xml_node node, const char* name) { return Attribute(node, name) == QLatin1String("1"); }

    // A variable's attributes, taken in one pass over the element: a list holds thousands of
    // variables, and looking up each of twenty names on its own costs more than reading them.
    enum Var_Attribute {
        // The order must match Var_Attribute_Names, which the enum values index; A_Count is the
        // size of both arrays.
        A_Enable, A_DisplayName, A_NodeType, A_NodeID, A_VarType, A_NameSpaceIndex, A_VarArray, A_Start, A_Length,
        A_OnChange, A_OnCMD, A_OnTimer, A_Time, A_Position, A_StartBit, A_Swap, A_Swap_Word, A_Swap_All, A_Mnemonic,
        A_Count
    };
    static constexpr const char* Var_Attribute_Names[A_Count] = {
        "Enable",  "DisplayName", "NodeType", "NodeID",   "VarType",  "NameSpaceIndex", "VarArray",
        "Start",   "Length",      "OnChange", "OnCMD",    "OnTimer",  "Time",           "Position",
        "StartBit", "Swap",       "Swap_Word", "Swap_All", "Mnemonic"};

    // Variable `n` of server `server_no`'s read (`table` 0) or write list (1).
    bool Read_Variable(pugi::xml_node e, int table, int n, int server_no, TOPC_UA_Variable& v)
    {
        // A null entry means the attribute is absent, which is not the same as an attribute
        // present with an empty value.
        const char* values[A_Count] = {};
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            // An entry already filled is skipped, so when a name appears twice the first value is
            // kept; names not in the table match nothing and are ignored.
            for (int i = 0; i < A_Count; ++i)
                if (!values[i] && std::strcmp(name, Var_Attribute_Names[i]) == 0) {
                    values[i] = a.value();
                    break;
                }
        }
        const auto text = [&](Var_Attribute a) { return QString::fromUtf8(values[a]); };
        // An absent attribute gives `fallback`; a present one keeps its text, even when it is
        // empty.
        const auto optional = [&](Var_Attribute a, const QString& fallback) { return values[a] ? text(a) : fallback; };
        const auto flag = [&](Var_Attribute a) { return values[a] && std::strcmp(values[a], "1") == 0; };
        const auto yes_no = [&](Var_Attribute a) { return flag(a) ? QStringLiteral("Y") : QStringLiteral("N"); };
        const auto where = [&] {
            return QStringLiteral("%1 variable %2 of server %3")
                .arg(table == 0 ? QStringLiteral("read") : QStringLiteral("write"))
                .arg(n)
                .arg(server_no);
        };
        // The attributes a variable must have; the first fault in this order is the one reported.
        const auto missing = [&](std::initializer_list<Var_Attribute> needed) {
            // Returns true after recording the first absent attribute of `needed`, and false when
            // all of them are present.
            for (Var_Attribute a : needed)
                if (!values[a]) {
                    Fail(QStringLiteral("%1 has no attribute %2").arg(where(), QString::fromLatin1(Var_Attribute_Names[a])));
                    return true;
                }
            return false;
        };
        // The checks run in a fixed order: an element lacking both NodeID and Time reports NodeID,
        // and a NameSpaceIndex that is not a number is reported before a missing Time.
        if (missing({A_DisplayName, A_NodeType, A_NodeID, A_VarType, A_NameSpaceIndex}))
            return false;
        const QString ns_text = text(A_NameSpaceIndex);
        const std::optional<std::int32_t> ns = Parse_Int32(ns_text);
        if (!ns)
            return Fail(QStringLiteral("the NameSpaceIndex \"%1\" of %2 is not a whole number").arg(ns_text, where()));
        if (missing({A_Time, A_Position, A_Mnemonic}))
            return false;
        // A whole number outside 16 bits is still accepted; it is only recorded here when the
        // caller asked for such texts.
        if (Wide && (*ns < 0 || *ns > 65535))
            Wide->push_back({server_no, table, n, ns_text});
        v.Enable = flag(A_Enable);
        v.DispalyName = text(A_DisplayName);
        v.Set_NodeType(text(A_NodeType));
        v.Set_NodeID(text(A_NodeID));
        v.Set_VarType(text(A_VarType));
        // The cast keeps the low 16 bits: 70000 is stored as 4464 and -1 as 65535.
        v.nameSpaceIndex = std::uint16_t(*ns);
        // An absent VarArray defaults to "Variable", and an absent Start, Length or StartBit to
        // "0".
        v.VarArray = optional(A_VarArray, QStringLiteral("Variable"));
        v.Start = optional(A_Start, QStringLiteral("0"));
        v.Len = optional(A_Length, QStringLiteral("0"));
        // The three trigger flags are stored as "Y" or "N" text, and only the attribute value "1"
        // gives "Y".
        v.OnChange = yes_no(A_OnChange);
        v.OnCMD = yes_no(A_OnCMD);
        v.OnTimer = yes_no(A_OnTimer);
        v.Time = text(A_Time);
        v.Position = text(A_Position);
        v.StartBit = optional(A_StartBit, QStringLiteral("0"));
        v.Swap = flag(A_Swap);
        v.Swap_Word = flag(A_Swap_Word);
        v.Swap_All = flag(A_Swap_All);
        v.Mnemonic = text(A_Mnemonic);
        return true;
    }

    // Collects the NameSpaceIndex texts that 16 bits cannot hold, when set.
    std::vector<Namespace_Text>* Wide = nullptr;

    bool Read_Variables(pugi::xml_node list_element, int table, int server_no, std::vector<TOPC_UA_Variable>& out)
    {
        // Only element children are counted, so comments or text between variables do not shift
        // the numbers that messages give.
        int n = 0;
        for (pugi::xml_node e = list_element.first_child(); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element)
                continue;
            ++n;
            TOPC_UA_Variable v;
            // The first bad variable ends the whole list; rows already read are dropped with the
            // server by the caller.
            if (!Read_Variable(e, table, n, server_no, v))
                return false;
            out.push_back(std::move(v));
        }
        return true;
    }

    // Checks run in this order: the nine text attributes, then OPC_UA_Variables, then the whole
    // read list, then OPC_UA_Write_Var. A server without a write list is therefore reported only
    // after all its read variables have passed. Enable is optional and defaults to false.
    bool Read_Server(pugi::xml_node e, int server_no, TOPC_UA_Server& s)
    {
        const QString where = QStringLiteral("server %1").arg(server_no);
        s.Enable = Flag(e, "Enable");
        QString* fields[] = {&s.ServerAddress, &s.Authorization, &s.UserName,       &s.Password, &s.Certificate,
                             &s.PrivateKey,    &s.SecurityType,  &s.SecurityPolicy, &s.Mnemonic};
        for (size_t i = 0; i < std::size(fields); ++i)
            if (!Need_Attribute(e, Server_Text_Attributes[i], where, *fields[i]))
                return false;
        pugi::xml_node vars, read, write;
        if (!Need_Child(e, "OPC_UA_Variables", where, vars))
            return false;
        if (!Need_Child(vars, "OPC_UA_Read_Var", where, read))
            return false;
        if (!Read_Variables(read, 0, server_no, s.Var_List_R))
            return false;
        if (!Need_Child(vars, "OPC_UA_Write_Var", where, write))
            return false;
        return Read_Variables(write, 1, server_no, s.Var_List_W);
    }
};

} // namespace

OPC_UA_Load_Result Load_OPC_UA_Client(const QString& path, OPC_UA_Server_List& list, std::vector<Namespace_Text>* wide)
{
    // The list is cleared first, so a Missing or Failed result always leaves it empty.
    list.clear();
    if (wide)
        wide->clear();
    OPC_UA_Load_Result result;
    pugi::xml_document doc;
    const Xml_Load_Result loaded = Load_Xml_File(path, doc);
    // A missing file is handled before the Failed default is set: it returns an empty list, and
    // ok() is true.
    if (loaded.Status == Xml_Load_Status::Missing) {
        result.Status = OPC_UA_Load_Result::Kind::Missing;
        return result;
    }
    // Set in advance, so every early return below reports Failed.
    result.Status = OPC_UA_Load_Result::Kind::Failed;
    if (!loaded.ok()) {
        result.Error = loaded.Error;
        return result;
    }
    Reader reader(path);
    std::vector<Namespace_Text> wide_texts;
    // The texts are collected locally and moved into *wide only on success, so a failed load
    // leaves *wide empty.
    reader.Wide = wide ? &wide_texts : nullptr;
    pugi::xml_node root, servers;
    OPC_UA_Server_List read_list;
    // The && skips the second lookup when the root is missing, so the first fault's message is the
    // one kept.
    bool ok = reader.Need_Child(doc, "OPC_UA_Client", QStringLiteral("the document"), root) &&
              reader.Need_Child(root, "OPC_UA_Server_List", QStringLiteral("OPC_UA_Client"), servers);
    int n = 0;
    // When the structure is already wrong, the loop runs over an empty vector and goes straight to
    // the error. Servers are numbered from 1 for the messages.
    for (pugi::xml_node e : ok ? Children(servers) : std::vector<pugi::xml_node>()) {
        TOPC_UA_Server s;
        if (!reader.Read_Server(e, ++n, s)) {
            ok = false;
            break;
        }
        read_list.push_back(std::move(s));
    }
    if (!ok) {
        result.Error = reader.Error;
        return result;
    }
    // The servers are read into a separate list, so `list` receives nothing until the whole file
    // has been read.
    list = std::move(read_list);
    if (wide)
        *wide = std::move(wide_texts);
    result.Status = OPC_UA_Load_Result::Kind::Ok;
    return result;
}

// Each "%d" takes the next number. Once the numbers run out, any further "%d" is copied as it
// stands, and any other % sequence is always copied. For example, "server %d variable %d" with {2,
// 5} gives "server 2 variable 5", and with {2} gives "server 2 variable %d". Extra numbers are
// ignored.
QString Fill_Numbers(const QString& pattern, std::initializer_list<int> numbers)
{
    QString out;
    out.reserve(pattern.size() + 16);
    auto next = numbers.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'd' && next != numbers.end()) {
            out += QString::number(*next++);
            // Skips the 'd' that has just been replaced.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

namespace {

bool Blank(const QString& text)
{
    return Trim_Blanks(text).isEmpty();
}

// Numbers of the check are read from the untrimmed text; a text that is no number counts as -1.
int Number(const QString& text)
{
    // Because no number gives -1, a text that is not a number fails every "< 0" or "< 1" test. A
    // blank Start or Length therefore reports the Start or Length fault, since no blank test comes
    // before it.
    return Str_To_Int_Def(text, -1);
}

// The first failing test is returned. Start and Length are checked for a non-array variable of a
// type that Is_String_Var_Type accepts, or for an array of any other type. An array of such a type
// is refused outright. A non-array of another type checks neither. Time, Position and StartBit are
// then checked for every enabled read variable.
std::optional<OPC_UA_Fault> Check_Read(const TOPC_UA_Variable& v, int server, int variable)
{
    auto fault = [&](int index, std::optional<int> limit = std::nullopt) {
        return std::optional<OPC_UA_Fault>(OPC_UA_Fault{index, server, variable, limit});
    };
    if (Blank(v.VarArray))
        return fault(Txt::Read_Var_Array_Empty);
    // The text is trimmed and compared without regard to case, so " array" counts as an array, and
    // any other non-blank text, such as "Variable", does not.
    const bool array = Trim_Blanks(v.VarArray).compare(QLatin1String("ARRAY"), Qt::CaseInsensitive) == 0;
    const bool text_type = Is_String_Var_Type(v.VarType());
    if (!array && text_type) {
        if (Number(v.Start) < 0)
            return fault(Txt::Read_Variable_Start_Wrong);
        if (Number(v.Len) < 0)
            return fault(Txt::Read_Variable_Length_Wrong);
    }
    if (array && text_type)
        return fault(Txt::Read_Text_Type_Array);
    if (array && !text_type) {
        if (Number(v.Start) < 0)
            return fault(Txt::Read_Array_Start_Wrong);
        if (Number(v.Len) < 0)
            return fault(Txt::Read_Array_Length_Wrong);
    }
    if (Blank(v.Time))
        return fault(Txt::Read_Time_Empty);
    if (Number(v.Time) < 1)
        return fault(Txt::Read_Time_Not_Positive);
    if (Blank(v.Position))
        return fault(Txt::Read_Position_Empty);
    // Both ends of the range are allowed. The limit is passed as the third number, so the message
    // can show it.
    if (Number(v.Position) < 0 || Number(v.Position) > device::Data_Array_Last)
        return fault(Txt::Read_Position_Range, device::Data_Array_Last);
    if (Blank(v.StartBit))
        return fault(Txt::Read_Start_Bit_Empty);
    if (Number(v.StartBit) < 0 || Number(v.StartBit) > 7)
        return fault(Txt::Read_Start_Bit_Range);
    return std::nullopt;
}

// Time is checked only when OnTimer is exactly "Y". VarArray, Start and Length are not checked,
// because write variables are always saved with fixed values for them.
std::optional<OPC_UA_Fault> Check_Write(const TOPC_UA_Variable& v, int server, int variable)
{
    auto fault = [&](int index, std::optional<int> limit = std::nullopt) {
        return std::optional<OPC_UA_Fault>(OPC_UA_Fault{index, server, variable, limit});
    };
    const bool timer = v.OnTimer == QLatin1String("Y");
    if (timer && Blank(v.Time))
        return fault(Txt::Write_Time_Empty);
    if (timer && Number(v.Time) < 1)
        return fault(Txt::Write_Time_Not_Positive);
    if (Blank(v.Position))
        return fault(Txt::Write_Position_Empty);
    if (Number(v.Position) < 0 || Number(v.Position) > device::Data_Array_Last)
        return fault(Txt::Write_Position_Range, device::Data_Array_Last);
    if (Blank(v.StartBit))
        return fault(Txt::Write_Start_Bit_Empty);
    if (Number(v.StartBit) < 0 || Number(v.StartBit) > 7)
        return fault(Txt::Write_Start_Bit_Range);
    return std::nullopt;
}

} // namespace

std::optional<OPC_UA_Fault> Check_OPC_UA_Server_List(const OPC_UA_Server_List& list)
{
    // Disabled servers are still scanned; only disabled variables are skipped. Indices are passed
    // from 1 to match the messages.
    for (size_t s = 0; s < list.size(); ++s) {
        const TOPC_UA_Server& server = list[s];
        for (size_t i = 0; i < server.Var_List_R.size(); ++i)
            if (server.Var_List_R[i].Enable)
                if (auto f = Check_Read(server.Var_List_R[i], int(s + 1), int(i + 1)))
                    return f;
        for (size_t i = 0; i < server.Var_List_W.size(); ++i)
            if (server.Var_List_W[i].Enable)
                if (auto f = Check_Write(server.Var_List_W[i], int(s + 1), int(i + 1)))
                    return f;
    }
    return std::nullopt;
}

QString OPC_UA_Fault_Message(const OPC_UA_Fault& fault, const Text_Table& texts)
{
    // A fault with a Limit fills three placeholders (server, variable, limit); otherwise two are
    // filled.
    const QString pattern = texts.Text(fault.Text_Index);
    if (fault.Limit)
        return Fill_Numbers(pattern, {fault.Server, fault.Variable, *fault.Limit});
    return Fill_Numbers(pattern, {fault.Server, fault.Variable});
}

bool Controllo_Dati(const OPC_UA_Server_List& list, const Text_Table& texts, Prompter& ask)
{
    // Nothing is changed on a fault: the error box is shown, and the caller keeps the list as it
    // was.
    const std::optional<OPC_UA_Fault> fault = Check_OPC_UA_Server_List(list);
    if (!fault)
        return true;
    ask.Error(OPC_UA_Fault_Message(*fault, texts));
    return false;
}

namespace {

// Appends an attribute to an element made just now: no look-up of one of the same name, which
// would make writing a large list slow.
void Put(pugi::xml_node e, const char* name, const char* value)
{
    e.append_attribute(name).set_value(value);
}

void Put(pugi::xml_node e, const char* name, const QString& value)
{
    // The temporary UTF-8 array lives until the end of the call, so its data stays valid while Put
    // copies it. A U+0000 ends the value at that point.
    Put(e, name, value.toUtf8().constData());
}

// The attributes of one variable, in their fixed order, handed to `put(name, value)` with the
// value as a QString or as plain characters; write
// variables always carry VarArray "Var", Start "0" and Length "0".
template <class Sink>
void Variable_Attributes(const TOPC_UA_Variable& v, bool read, Sink&& put)
{
    // Both helpers go through `put`, so a sink receives either a QString or a const char*, and
    // each sink's lambda therefore takes `const auto&`.
    const auto text = [&put](const char* name, const QString& value) { put(name, value); };
    const auto flag = [&put](const char* name, bool value) { put(name, value ? "1" : "0"); };
    flag("Enable", v.Enable);
    text("DisplayName", v.DispalyName);
    text("NodeType", v.NodeType());
    text("NodeID", v.NodeID());
    text("VarType", v.VarType());
    // Eight bytes hold the longest value, "65535", and its terminator.
    char ns[8];
    std::snprintf(ns, sizeof ns, "%u", unsigned(v.nameSpaceIndex));
    put("NameSpaceIndex", ns);
    if (read) {
        text("VarArray", v.VarArray);
        text("Start", v.Start);
        text("Length", v.Len);
    } else {
        put("VarArray", "Var");
        put("Start", "0");
        put("Length", "0");
    }
    // Only "Y" writes "1"; loading produces "Y" or "N", so a value read from the file is written
    // back unchanged.
    flag("OnChange", v.OnChange == QLatin1String("Y"));
    flag("OnCMD", v.OnCMD == QLatin1String("Y"));
    flag("OnTimer", v.OnTimer == QLatin1String("Y"));
    text("Time", v.Time);
    text("Position", v.Position);
    text("StartBit", v.StartBit);
    flag("Swap", v.Swap);
    flag("Swap_Word", v.Swap_Word);
    flag("Swap_All", v.Swap_All);
    text("Mnemonic", v.Mnemonic);
}

// The attributes of one server, without its variables.
template <class Sink>
void Server_Attributes(const TOPC_UA_Server& s, Sink&& put)
{
    // Enable comes first, then the nine texts in the order of Server_Text_Attributes, the same
    // order Read_Server reads them in.
    put("Enable", s.Enable ? "1" : "0");
    const QString* fields[] = {&s.ServerAddress, &s.Authorization, &s.UserName,       &s.Password, &s.Certificate,
                               &s.PrivateKey,    &s.SecurityType,  &s.SecurityPolicy, &s.Mnemonic};
    for (size_t i = 0; i < std::size(fields); ++i)
        put(Server_Text_Attributes[i], *fields[i]);
}

// The file's text written straight from the list, with the same bytes as the document saved
// with two-blank indentation and no declaration: a list of 100 000 variables is written without
// building a document first.
class Xml_Stream {
public:
    std::string Out; // appends small pieces faster than QByteArray

    // Writes only the indentation and "<name". The caller must add the attributes, then close the
    // tag with End_Open or End_Empty.
    void Open(int depth, const char* name)
    {
        Indent(depth);
        Out += '<';
        Out += name;
    }
    // Appends an attribute; the value ends at its first zero byte, as a C text does.
    void Attribute(const char* name, const char* value)
    {
        Out += ' ';
        Out += name;
        Out += "=\"";
        const char* c = value;
        while (*c) {
            // The characters that need no reference go in one piece.
            const char* run = c;
            // A run stops at '&', '<', '"' and any byte below 32, including tab and line breaks.
            // Bytes of 128 and above, which are parts of UTF-8 characters, stay in the run.
            while (*c && *c != '&' && *c != '<' && *c != '"' && static_cast<unsigned char>(*c) >= 32)
                ++c;
            Out.append(run, std::size_t(c - run));
            if (!*c)
                break;
            switch (*c) {
            case '&': Out += "&amp;"; break;
            case '<': Out += "&lt;"; break;
            case '"': Out += "&quot;"; break;
            default: {
                const int n = static_cast<unsigned char>(*c);
                // Only bytes below 32 reach this point, so two decimal digits are always enough: a
                // tab (9) becomes "&#09;" and a line feed (10) becomes "&#10;".
                const char ref[] = {'&', '#', char('0' + n / 10), char('0' + n % 10), ';'};
                Out.append(ref, sizeof ref);
            }
            }
            ++c;
        }
        Out += '"';
    }
    // A text goes in as UTF-8; one of ASCII characters alone (the usual case) without a copy.
    void Attribute(const char* name, const QString& value)
    {
        const QChar* begin = value.constData();
        const QChar* end = begin + value.size();
        // A U+0000 makes the value take the UTF-8 path, where it then ends at that zero byte.
        // Ascii is a member, so its buffer is reused from one attribute to the next.
        if (std::all_of(begin, end, [](QChar c) { return c.unicode() != 0 && c.unicode() < 0x80; })) {
            Ascii.assign(std::size_t(value.size()), '\0');
            for (qsizetype i = 0; i < value.size(); ++i)
                Ascii[std::size_t(i)] = char(begin[i].unicode());
            Attribute(name, Ascii.c_str());
        } else {
            Attribute(name, value.toUtf8().constData());
        }
    }
    void End_Open() { Out += ">\n"; }
    // A blank comes before the slash, so an element without children is written as `<name ... />`.
    void End_Empty() { Out += " />\n"; }
    void Close(int depth, const char* name)
    {
        Indent(depth);
        Out += "</";
        Out += name;
        Out += ">\n";
    }

private:
    std::string Ascii;
    void Indent(int depth)
    {
        for (int i = 0; i < depth; ++i)
            Out += "  ";
    }
};

void Stream_Variables(Xml_Stream& out, const char* name, const std::vector<TOPC_UA_Variable>& vars, bool read)
{
    // An empty list becomes a single element closed in place at depth 4, and each variable is
    // written at depth 5.
    out.Open(4, name);
    if (vars.empty()) {
        out.End_Empty();
        return;
    }
    out.End_Open();
    for (const TOPC_UA_Variable& v : vars) {
        out.Open(5, "Variable");
        Variable_Attributes(v, read, [&out](const char* n, const auto& value) { out.Attribute(n, value); });
        out.End_Empty();
    }
    out.Close(4, name);
}

} // namespace

void Build_OPC_UA_Client_Xml(const OPC_UA_Server_List& list, pugi::xml_document& doc)
{
    // Drops anything the document held before. No declaration node is added.
    doc.reset();
    pugi::xml_node servers = doc.append_child("OPC_UA_Client").append_child("OPC_UA_Server_List");
    for (const TOPC_UA_Server& s : list) {
        pugi::xml_node e = servers.append_child("OPC_UA_Server");
        // The same attribute helpers as the streamed version, so both give the same names in the
        // same order.
        Server_Attributes(s, [&e](const char* n, const auto& value) { Put(e, n, value); });
        pugi::xml_node vars = e.append_child("OPC_UA_Variables");
        pugi::xml_node read = vars.append_child("OPC_UA_Read_Var");
        for (const TOPC_UA_Variable& v : s.Var_List_R) {
            pugi::xml_node x = read.append_child("Variable");
            Variable_Attributes(v, true, [&x](const char* n, const auto& value) { Put(x, n, value); });
        }
        pugi::xml_node write = vars.append_child("OPC_UA_Write_Var");
        for (const TOPC_UA_Variable& v : s.Var_List_W) {
            pugi::xml_node x = write.append_child("Variable");
            Variable_Attributes(v, false, [&x](const char* n, const auto& value) { Put(x, n, value); });
        }
    }
}

QByteArray OPC_UA_Client_Xml_Bytes(const OPC_UA_Server_List& list)
{
    Xml_Stream out;
    // Only a first guess at the size; the string grows as needed.
    out.Out.reserve(512 + list.size() * 1024);
    out.Open(0, "OPC_UA_Client");
    out.End_Open();
    out.Open(1, "OPC_UA_Server_List");
    // An empty server list is closed in place, as in a saved document. OPC_UA_Variables, by
    // contrast, is always opened and closed, even when both of its lists are empty.
    if (list.empty()) {
        out.End_Empty();
    } else {
        out.End_Open();
        for (const TOPC_UA_Server& s : list) {
            out.Open(2, "OPC_UA_Server");
            Server_Attributes(s, [&out](const char* n, const auto& value) { out.Attribute(n, value); });
            out.End_Open();
            out.Open(3, "OPC_UA_Variables");
            out.End_Open();
            Stream_Variables(out, "OPC_UA_Read_Var", s.Var_List_R, true);
            Stream_Variables(out, "OPC_UA_Write_Var", s.Var_List_W, false);
            out.Close(3, "OPC_UA_Variables");
            out.Close(2, "OPC_UA_Server");
        }
        out.Close(1, "OPC_UA_Server_List");
    }
    out.Close(0, "OPC_UA_Client");
    // The text is copied into the QByteArray, and `out` is destroyed on return.
    return QByteArray(out.Out.data(), qsizetype(out.Out.size()));
}

bool Save_OPC_UA_Client(const QString& path, const OPC_UA_Server_List& list, QString* error)
{
    // The file holds passwords and private keys: only its owner may read it.
    return Write_File_Atomic(path, OPC_UA_Client_Xml_Bytes(list), error, File_Access::Owner_Only);
}

} // namespace swx
