// OPC UA binary encoding: a writer, a bounds-checked reader and the few
// built-in types that the search client needs.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace opcua {

using Bytes = std::vector<uint8_t>;

// Any fault on the wire or in the protocol ends the scan with this error.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what) : std::runtime_error(what) {}
};

// Raised for malformed input; the message says what was being decoded.
class DecodeError : public Error {
public:
    explicit DecodeError(const std::string& what) : Error("malformed message from server: " + what) {}
};

// Limits on lengths read from the wire, whatever the server announces.
constexpr int32_t Max_String_Length = 16 * 1024 * 1024;
constexpr int32_t Max_Array_Length = 1024 * 1024;
constexpr int Max_Nesting = 16;

struct Guid {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
    bool operator==(const Guid& o) const {
        return Data1 == o.Data1 && Data2 == o.Data2 && Data3 == o.Data3 && std::memcmp(Data4, o.Data4, 8) == 0;
    }
};

enum class Id_Type : uint8_t { Numeric = 0, String = 3, Guid = 4, ByteString = 5 };

struct Node_Id {
    uint16_t Ns = 0;
    Id_Type Type = Id_Type::Numeric;
    uint32_t Numeric = 0;
    std::string Text;   // String identifier, or ByteString bytes
    Guid Guid_Value;

    static Node_Id Num(uint32_t id, uint16_t ns = 0) {
        Node_Id n;
        n.Ns = ns;
        n.Numeric = id;
        return n;
    }
    bool Is_Null() const { return Ns == 0 && Type == Id_Type::Numeric && Numeric == 0; }
    bool operator==(const Node_Id& o) const {
        if (Ns != o.Ns || Type != o.Type) return false;
        switch (Type) {
        case Id_Type::Numeric: return Numeric == o.Numeric;
        case Id_Type::Guid: return Guid_Value == o.Guid_Value;
        default: return Text == o.Text;
        }
    }
};

struct Node_Id_Hash {
    size_t operator()(const Node_Id& n) const;
};

struct Expanded_Node_Id {
    Node_Id Id;
    std::string Namespace_Uri;
    uint32_t Server_Index = 0;
};

struct Localized_Text {
    std::string Locale;
    std::string Text;
};

struct Qualified_Name {
    uint16_t Ns = 0;
    std::string Name;
};

// The value of a Variant or DataValue, reduced to what the client reads.
struct Scalar {
    uint8_t Type = 0;      // built-in type id, 0 when empty
    bool Is_Array = false;
    int64_t Int = 0;       // integer types and Boolean
    double Real = 0;
    std::string Text;      // String, ByteString
    Localized_Text Loc;    // LocalizedText
    Node_Id Id;            // NodeId, ExpandedNodeId
};

struct Data_Value {
    bool Has_Value = false;
    Scalar Value;
    uint32_t Status = 0;
};

class Writer {
public:
    Bytes Buf;

    void U8(uint8_t v) { Buf.push_back(v); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(uint32_t(v)); }
    void I64(int64_t v);
    void Dbl(double v);
    void Raw(const uint8_t* p, size_t n) { Buf.insert(Buf.end(), p, p + n); }
    void Raw(const Bytes& b) { Raw(b.data(), b.size()); }
    // Message and chunk type letters ("HELF", "MSGC", ...).
    void Ascii(const char* s, size_t n)
    {
        for (size_t i = 0; i < n; ++i) U8(uint8_t(s[i]));
    }
    // A null String/ByteString has length -1.
    void Str(const std::string& s);
    void Null_Str() { I32(-1); }
    void Byte_Str(const Bytes& b);
    void Guid_V(const Guid& g);
    void Node(const Node_Id& n);       // smallest encoding that fits
    void Encoding_Id(uint32_t id) { Node(Node_Id::Num(id)); }
    void Date_Time(int64_t ticks) { I64(ticks); }
    void Empty_Extension_Object() { Node(Node_Id()); U8(0); }
    void Loc_Text(const Localized_Text& t);
    void Put_U32_At(size_t pos, uint32_t v);
    size_t Size() const { return Buf.size(); }
};

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : P(p), N(n) {}
    explicit Reader(const Bytes& b) : P(b.data()), N(b.size()) {}

    uint8_t U8();
    bool Bool() { return U8() != 0; }
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return int32_t(U32()); }
    int64_t I64();
    double Dbl();
    void Raw(uint8_t* out, size_t n);
    void Skip(size_t n);
    std::string Str();                 // null reads as empty
    Bytes Byte_Str();
    Guid Guid_V();
    Node_Id Node();
    Expanded_Node_Id Expanded_Node();
    Localized_Text Loc_Text();
    Qualified_Name Qual_Name();
    // Array length: -1 (null) reads as 0; anything above limit is an error.
    int32_t Array_Len(int32_t limit = Max_Array_Length);
    Scalar Variant(int depth = 0);
    Data_Value Data_Val(int depth = 0);
    void Skip_Diagnostic_Info(int depth = 0);
    void Skip_Extension_Object();
    void Skip_String() { Skip_Bytes_Field(); }
    size_t Left() const { return N - Pos; }
    size_t Position() const { return Pos; }

private:
    void Need(size_t n, const char* what);
    void Skip_Bytes_Field();
    void Skip_Variant_Value(uint8_t type, int depth);
    const uint8_t* P;
    size_t N;
    size_t Pos = 0;
};

// Current time as OPC UA DateTime (100 ns ticks since 1601-01-01 UTC).
int64_t Now_Ticks();

// Readable name of a status code ("BadTimeout"), or its hexadecimal value.
std::string Status_Text(uint32_t status);
inline bool Is_Bad(uint32_t status) { return (status & 0x80000000u) != 0; }

namespace status {
constexpr uint32_t Bad_Timeout = 0x800A0000;
constexpr uint32_t Bad_Too_Many_Operations = 0x80100000;
constexpr uint32_t Bad_Response_Too_Large = 0x80B90000;
constexpr uint32_t Bad_No_Continuation_Points = 0x804B0000;
constexpr uint32_t Bad_Continuation_Point_Invalid = 0x804A0000;
constexpr uint32_t Bad_Node_Id_Unknown = 0x80340000;
constexpr uint32_t Bad_Attribute_Id_Invalid = 0x80350000;
}

} // namespace opcua

namespace opcua {

// Encoding ids (DefaultBinary) of the messages the client uses.
namespace enc {
constexpr uint32_t Service_Fault = 397;
constexpr uint32_t Get_Endpoints_Request = 428, Get_Endpoints_Response = 431;
constexpr uint32_t Open_Channel_Request = 446, Open_Channel_Response = 449;
constexpr uint32_t Close_Channel_Request = 452;
constexpr uint32_t Create_Session_Request = 461, Create_Session_Response = 464;
constexpr uint32_t Activate_Session_Request = 467, Activate_Session_Response = 470;
constexpr uint32_t Close_Session_Request = 473, Close_Session_Response = 476;
constexpr uint32_t Browse_Request = 527, Browse_Response = 530;
constexpr uint32_t Browse_Next_Request = 533, Browse_Next_Response = 536;
constexpr uint32_t Read_Request = 631, Read_Response = 634;
constexpr uint32_t Anonymous_Token = 321, User_Name_Token = 324, X509_Token = 327;
}

// Error carrying the status code that a server returned for a whole service.
class Service_Error : public Error {
public:
    Service_Error(uint32_t status, const std::string& what) : Error(what), Status(status) {}
    uint32_t Status;
    bool Transport = false;   // an ERR message or an aborted answer, not a service fault
};

void Write_Request_Header(Writer& w, const Node_Id& auth_token, uint32_t handle, uint32_t timeout_hint_ms);

// Reads the encoding id and the response header of a service response.
// Throws Service_Error for a ServiceFault or a bad service result, DecodeError
// when the encoding id is not the expected one.
void Read_Response_Start(Reader& r, uint32_t expected_encoding_id, const char* service);

} // namespace opcua
