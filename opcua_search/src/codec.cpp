/*
 * Encodes and decodes the little-endian binary form of OPC UA messages. Writer appends values to
 * its buffer, and Reader walks a byte span by position. Each Reader read first calls Need, so
 * truncated or out-of-range input throws DecodeError instead of reading past the end. Variants,
 * data values and diagnostic infos nest, so each carries a depth that is checked against
 * Max_Nesting. The helpers at the end give the current time in ticks and names for status codes.
 * They also write the request header and consume the response header that every service shares, so
 * the caller's Reader then stands at the body.
 */
#include "codec.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace opcua {

size_t Node_Id_Hash::operator()(const Node_Id& n) const
{
    // Namespace and id type seed the hash, so the same number in another namespace or id type
    // usually hashes differently; Ns 2 puts 0x200 above the type in the low byte.
    size_t h = std::hash<uint32_t>()(uint32_t(n.Ns) << 8 | uint32_t(n.Type));
    switch (n.Type) {
    // Multiplying spreads small consecutive numeric ids over the wider bits of the hash.
    case Id_Type::Numeric: h ^= std::hash<uint32_t>()(n.Numeric) * 0x9E3779B97F4A7C15ull; break;
    case Id_Type::Guid: {
        // Data1's four bytes and Data4's eight bytes are hashed as one string, and Data2 and Data3
        // are added in.
        std::string g(reinterpret_cast<const char*>(&n.Guid_Value.Data1), 4);
        g.append(reinterpret_cast<const char*>(n.Guid_Value.Data4), 8);
        h ^= std::hash<std::string>()(g) + n.Guid_Value.Data2 * 31u + n.Guid_Value.Data3;
        break;
    }
    // String and ByteString ids both keep their value in Text and hash it the same way.
    default: h ^= std::hash<std::string>()(n.Text); break;
    }
    return h;
}

// ---------------------------------------------------------------- Writer

void Writer::U16(uint16_t v)
{
    // Low byte first: 0x1234 goes out as 0x34, 0x12.
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
}

void Writer::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
}

void Writer::I64(int64_t v)
{
    uint64_t u = uint64_t(v);
    for (int i = 0; i < 8; ++i) U8(uint8_t(u >> (8 * i)));
}

void Writer::Dbl(double v)
{
    // memcpy copies the double's bit pattern into an integer without pointer aliasing, and the
    // eight bytes then go out low first through I64.
    uint64_t u;
    std::memcpy(&u, &v, 8);
    I64(int64_t(u));
}

void Writer::Str(const std::string& s)
{
    // An empty string goes out as length 0 with no bytes, unlike Byte_Str below, which sends an
    // empty byte string as a null.
    I32(int32_t(s.size()));
    Raw(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void Writer::Byte_Str(const Bytes& b)
{
    if (b.empty()) {
        Null_Str();
        return;
    }
    I32(int32_t(b.size()));
    Raw(b);
}

void Writer::Guid_V(const Guid& g)
{
    U32(g.Data1);
    U16(g.Data2);
    U16(g.Data3);
    Raw(g.Data4, 8);
}

void Writer::Node(const Node_Id& n)
{
    switch (n.Type) {
    case Id_Type::Numeric:
        // Picks the shortest numeric form. Ns 0 and id 85 take two bytes (0x00 0x55). Ns 2 and id
        // 1000 take four bytes (0x01 0x02 0xE8 0x03). Ns 300 or an id above 0xFFFF needs the
        // seven-byte form 0x02.
        if (n.Ns == 0 && n.Numeric <= 0xFF) {
            U8(0x00);
            U8(uint8_t(n.Numeric));
        } else if (n.Ns <= 0xFF && n.Numeric <= 0xFFFF) {
            U8(0x01);
            U8(uint8_t(n.Ns));
            U16(uint16_t(n.Numeric));
        } else {
            U8(0x02);
            U16(n.Ns);
            U32(n.Numeric);
        }
        break;
    case Id_Type::String:
        U8(0x03);
        U16(n.Ns);
        Str(n.Text);
        break;
    case Id_Type::Guid:
        U8(0x04);
        U16(n.Ns);
        Guid_V(n.Guid_Value);
        break;
    case Id_Type::ByteString:
        U8(0x05);
        U16(n.Ns);
        // ByteString ids carry a length-prefixed value exactly like string ids, and Reader::Node
        // reads them back with Str.
        Str(n.Text);
        break;
    }
}

void Writer::Loc_Text(const Localized_Text& t)
{
    // Bit 1 marks a locale and bit 2 a text; each empty part is left out of the encoding.
    uint8_t mask = (t.Locale.empty() ? 0 : 1) | (t.Text.empty() ? 0 : 2);
    U8(mask);
    if (mask & 1) Str(t.Locale);
    if (mask & 2) Str(t.Text);
}

void Writer::Put_U32_At(size_t pos, uint32_t v)
{
    // Overwrites four bytes already in the buffer, so a field written earlier can be filled in
    // later; at() throws if pos + 4 runs past the buffer.
    for (int i = 0; i < 4; ++i) Buf.at(pos + i) = uint8_t(v >> (8 * i));
}

// ---------------------------------------------------------------- Reader

void Reader::Need(size_t n, const char* what)
{
    // The test is written as n > N - Pos so it cannot overflow the way Pos + n could; it relies on
    // Pos never exceeding N.
    if (n > N - Pos) throw DecodeError(std::string("message ends inside ") + what);
}

uint8_t Reader::U8()
{
    Need(1, "a byte");
    return P[Pos++];
}

uint16_t Reader::U16()
{
    Need(2, "a 16-bit value");
    uint16_t v = uint16_t(P[Pos] | P[Pos + 1] << 8);
    Pos += 2;
    return v;
}

uint32_t Reader::U32()
{
    Need(4, "a 32-bit value");
    uint32_t v = uint32_t(P[Pos]) | uint32_t(P[Pos + 1]) << 8 | uint32_t(P[Pos + 2]) << 16 | uint32_t(P[Pos + 3]) << 24;
    Pos += 4;
    return v;
}

int64_t Reader::I64()
{
    Need(8, "a 64-bit value");
    uint64_t v = 0;
    // The loop runs from the highest byte down, so the byte at Pos ends up least significant.
    for (int i = 7; i >= 0; --i) v = v << 8 | P[Pos + i];
    Pos += 8;
    return int64_t(v);
}

double Reader::Dbl()
{
    uint64_t u = uint64_t(I64());
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

void Reader::Raw(uint8_t* out, size_t n)
{
    Need(n, "a byte block");
    std::memcpy(out, P + Pos, n);
    Pos += n;
}

void Reader::Skip(size_t n)
{
    Need(n, "a byte block");
    Pos += n;
}

std::string Reader::Str()
{
    int32_t len = I32();
    // A length of -1 (null) and a length of 0 both return an empty string. Lengths above
    // Max_String_Length are rejected before anything is allocated.
    if (len < -1 || len > Max_String_Length) throw DecodeError("string length " + std::to_string(len));
    if (len <= 0) return std::string();
    Need(size_t(len), "a string");
    std::string s(reinterpret_cast<const char*>(P + Pos), size_t(len));
    Pos += size_t(len);
    return s;
}

Bytes Reader::Byte_Str()
{
    int32_t len = I32();
    if (len < -1 || len > Max_String_Length) throw DecodeError("byte string length " + std::to_string(len));
    if (len <= 0) return Bytes();
    Need(size_t(len), "a byte string");
    Bytes b(P + Pos, P + Pos + len);
    Pos += size_t(len);
    return b;
}

void Reader::Skip_Bytes_Field()
{
    int32_t len = I32();
    if (len < -1 || len > Max_String_Length) throw DecodeError("string length " + std::to_string(len));
    if (len > 0) Skip(size_t(len));
}

Guid Reader::Guid_V()
{
    Guid g;
    g.Data1 = U32();
    g.Data2 = U16();
    g.Data3 = U16();
    Raw(g.Data4, 8);
    return g;
}

Node_Id Reader::Node()
{
    Node_Id n;
    uint8_t enc = U8();
    // The low six bits choose the form. Forms 0x00 to 0x02 leave Type as the Node_Id default, and
    // form 0x00 also leaves Ns there.
    switch (enc & 0x3F) {
    case 0x00: n.Numeric = U8(); break;
    case 0x01:
        n.Ns = U8();
        n.Numeric = U16();
        break;
    case 0x02:
        n.Ns = U16();
        n.Numeric = U32();
        break;
    case 0x03:
        n.Ns = U16();
        n.Type = Id_Type::String;
        n.Text = Str();
        break;
    case 0x04:
        n.Ns = U16();
        n.Type = Id_Type::Guid;
        n.Guid_Value = Guid_V();
        break;
    case 0x05:
        n.Ns = U16();
        n.Type = Id_Type::ByteString;
        n.Text = Str();
        break;
    default: throw DecodeError("node id encoding " + std::to_string(enc));
    }
    // The two upper bits belong to ExpandedNodeId; Expanded_Node() handles them.
    return n;
}

Expanded_Node_Id Reader::Expanded_Node()
{
    // The flag byte is only peeked here, because Node() consumes it and masks off the upper two
    // bits. Bit 0x80 adds a namespace URI and bit 0x40 adds a server index.
    Need(1, "a node id");
    uint8_t flags = P[Pos];
    Expanded_Node_Id e;
    e.Id = Node();
    if (flags & 0x80) e.Namespace_Uri = Str();
    if (flags & 0x40) e.Server_Index = U32();
    return e;
}

Localized_Text Reader::Loc_Text()
{
    Localized_Text t;
    uint8_t mask = U8();
    if (mask & 0x01) t.Locale = Str();
    if (mask & 0x02) t.Text = Str();
    return t;
}

Qualified_Name Reader::Qual_Name()
{
    Qualified_Name q;
    q.Ns = U16();
    q.Name = Str();
    return q;
}

int32_t Reader::Array_Len(int32_t limit)
{
    int32_t len = I32();
    if (len < -1 || len > limit) throw DecodeError("array length " + std::to_string(len));
    // Each element takes at least one byte: a longer count cannot be genuine.
    if (len > 0 && size_t(len) > Left()) throw DecodeError("array length " + std::to_string(len) + " beyond message end");
    // A null array (-1) counts as zero elements, so callers can loop without a special case.
    return len < 0 ? 0 : len;
}

void Reader::Skip_Extension_Object()
{
    // Reads the type id and then the encoding byte. Encoding 0 has no body, and encodings 1 and 2
    // carry a length-prefixed body that is skipped undecoded.
    Node();
    uint8_t enc = U8();
    if (enc == 1 || enc == 2) Skip_Bytes_Field();
    else if (enc != 0) throw DecodeError("extension object encoding " + std::to_string(enc));
}

void Reader::Skip_Diagnostic_Info(int depth)
{
    if (depth > Max_Nesting) throw DecodeError("diagnostic info nested too deep");
    // Bits 0x01 to 0x08 and 0x20 each mean a 4-byte field and 0x10 a string. Bit 0x40 means an
    // inner diagnostic info, read one level deeper so an overlong chain fails.
    uint8_t mask = U8();
    if (mask & 0x01) Skip(4);
    if (mask & 0x02) Skip(4);
    if (mask & 0x04) Skip(4);
    if (mask & 0x08) Skip(4);
    if (mask & 0x10) Skip_Bytes_Field();
    if (mask & 0x20) Skip(4);
    if (mask & 0x40) Skip_Diagnostic_Info(depth + 1);
}

void Reader::Skip_Variant_Value(uint8_t type, int depth)
{
    switch (type) {
    // Sizes follow the built-in type ids: 14 (Guid) is 16 bytes; 12, 15 and 16 are
    // length-prefixed; 17 to 25 are structures decoded and dropped.
    case 1: case 2: case 3: Skip(1); break;
    case 4: case 5: Skip(2); break;
    case 6: case 7: case 10: case 19: Skip(4); break;
    case 8: case 9: case 11: case 13: Skip(8); break;
    case 12: case 15: case 16: Skip_Bytes_Field(); break;
    case 14: Skip(16); break;
    case 17: Node(); break;
    case 18: Expanded_Node(); break;
    case 20: Qual_Name(); break;
    case 21: Loc_Text(); break;
    case 22: Skip_Extension_Object(); break;
    case 23: Data_Val(depth + 1); break;
    case 24: Variant(depth + 1); break;
    case 25: Skip_Diagnostic_Info(depth + 1); break;
    default: throw DecodeError("variant type " + std::to_string(type));
    }
}

Scalar Reader::Variant(int depth)
{
    if (depth > Max_Nesting) throw DecodeError("variant nested too deep");
    Scalar s;
    uint8_t enc = U8();
    uint8_t type = enc & 0x3F;
    if (type > 25) throw DecodeError("variant type " + std::to_string(type));
    s.Type = type;
    // Array elements are skipped, so only Type and Is_Array are kept for an array; bit 0x40 adds a
    // dimensions array after the elements.
    if (enc & 0x80) {
        s.Is_Array = true;
        int32_t n = Array_Len();
        if (type == 0 && n > 0) throw DecodeError("array of empty variants");
        for (int32_t i = 0; i < n; ++i) Skip_Variant_Value(type, depth);
        if (enc & 0x40) {
            int32_t dims = Array_Len();
            // Array_Len has already capped dims at the bytes left, so dims * 4 cannot overflow,
            // and Skip then checks that the bytes are really there.
            Skip(size_t(dims) * 4);
        }
        return s;
    }
    // Type 0 is the empty variant and has no body.
    if (type == 0) return s;
    // A variant may hold variants only as array elements, which are skipped at a deeper depth.
    if (type == 24) throw DecodeError("variant inside a scalar variant");
    switch (type) {
    case 1: s.Int = U8() != 0; break;
    // The signed casts sign-extend, so SByte 0xFF becomes -1 and Int16 0xFFFF becomes -1, while
    // Byte and UInt16 stay positive.
    case 2: s.Int = int8_t(U8()); break;
    case 3: s.Int = U8(); break;
    case 4: s.Int = int16_t(U16()); break;
    case 5: s.Int = U16(); break;
    case 6: s.Int = I32(); break;
    case 7: case 19: s.Int = U32(); break;
    // Types 8 (Int64), 9 (UInt64) and 13 (DateTime ticks) are all stored by their 64-bit pattern
    // in Int.
    case 8: case 9: case 13: s.Int = I64(); break;
    case 10: {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        s.Real = f;
        break;
    }
    case 11: s.Real = Dbl(); break;
    case 12: case 15: case 16: s.Text = Str(); break;
    case 17: s.Id = Node(); break;
    // Only the NodeId part of an expanded id is kept.
    case 18: s.Id = Expanded_Node().Id; break;
    case 21: s.Loc = Loc_Text(); break;
    // Remaining types such as Guid, QualifiedName, ExtensionObject, DataValue and DiagnosticInfo
    // are consumed so the reader stays aligned, then dropped.
    default: Skip_Variant_Value(type, depth); break;
    }
    return s;
}

Data_Value Reader::Data_Val(int depth)
{
    if (depth > Max_Nesting) throw DecodeError("data value nested too deep");
    Data_Value d;
    uint8_t mask = U8();
    if (mask & 0x01) {
        d.Has_Value = true;
        d.Value = Variant(depth + 1);
    }
    // Status stays at its default when bit 0x02 is clear.
    if (mask & 0x02) d.Status = U32();
    // Skips follow wire order, not bit order: source timestamp 0x04, source picoseconds 0x10,
    // server timestamp 0x08, server picoseconds 0x20.
    if (mask & 0x04) Skip(8);
    if (mask & 0x10) Skip(2);
    if (mask & 0x08) Skip(8);
    if (mask & 0x20) Skip(2);
    return d;
}

// ---------------------------------------------------------------- helpers

int64_t Now_Ticks()
{
    using namespace std::chrono;
    // 11644473600 s lie between 1601-01-01 and 1970-01-01.
    int64_t us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Ticks are 100 ns, so microseconds times 10, plus 11644473600 s times 10,000,000 for the
    // start of the epoch.
    return us * 10 + 116444736000000000LL;
}

std::string Status_Text(uint32_t status)
{
    struct Name { uint32_t Code; const char* Text; };
    static const Name names[] = {
        {0x80010000, "BadUnexpectedError"},
        {0x80020000, "BadInternalError"},
        {0x80030000, "BadOutOfMemory"},
        {0x80040000, "BadResourceUnavailable"},
        {0x80050000, "BadCommunicationError"},
        {0x80060000, "BadEncodingError"},
        {0x80070000, "BadDecodingError"},
        {0x80080000, "BadEncodingLimitsExceeded"},
        {0x800A0000, "BadTimeout"},
        {0x800B0000, "BadServiceUnsupported"},
        {0x800C0000, "BadShutdown"},
        {0x800D0000, "BadServerNotConnected"},
        {0x800E0000, "BadServerHalted"},
        {0x80100000, "BadTooManyOperations"},
        {0x80130000, "BadSecurityChecksFailed"},
        {0x80140000, "BadCertificateTimeInvalid"},
        {0x80150000, "BadCertificateIssuerTimeInvalid"},
        {0x80160000, "BadCertificateHostNameInvalid"},
        {0x80170000, "BadCertificateUriInvalid"},
        {0x80180000, "BadCertificateUseNotAllowed"},
        {0x801A0000, "BadCertificateUntrusted"},
        {0x801B0000, "BadCertificateRevocationUnknown"},
        {0x801D0000, "BadCertificateRevoked"},
        {0x801E0000, "BadCertificateIssuerRevoked"},
        {0x801F0000, "BadUserAccessDenied"},
        {0x80200000, "BadIdentityTokenInvalid"},
        {0x80210000, "BadIdentityTokenRejected"},
        {0x80220000, "BadSecureChannelIdInvalid"},
        {0x80230000, "BadInvalidTimestamp"},
        {0x80240000, "BadNonceInvalid"},
        {0x80250000, "BadSessionIdInvalid"},
        {0x80260000, "BadSessionClosed"},
        {0x80270000, "BadSessionNotActivated"},
        {0x80340000, "BadNodeIdUnknown"},
        {0x80350000, "BadAttributeIdInvalid"},
        {0x804A0000, "BadContinuationPointInvalid"},
        {0x804B0000, "BadNoContinuationPoints"},
        {0x80550000, "BadSecurityPolicyRejected"},
        {0x80560000, "BadTooManySessions"},
        {0x80570000, "BadUserSignatureInvalid"},
        {0x80580000, "BadApplicationSignatureInvalid"},
        {0x807D0000, "BadTcpServerTooBusy"},
        {0x807E0000, "BadTcpMessageTypeInvalid"},
        {0x807F0000, "BadTcpSecureChannelUnknown"},
        {0x80800000, "BadTcpMessageTooLarge"},
        {0x80810000, "BadTcpNotEnoughResources"},
        {0x80820000, "BadTcpInternalError"},
        {0x80830000, "BadTcpEndpointUrlInvalid"},
        {0x80840000, "BadRequestInterrupted"},
        {0x80850000, "BadRequestTimeout"},
        {0x80860000, "BadSecureChannelClosed"},
        {0x80870000, "BadSecureChannelTokenUnknown"},
        {0x80880000, "BadSequenceNumberInvalid"},
        {0x80B80000, "BadRequestTooLarge"},
        {0x80B90000, "BadResponseTooLarge"},
    };
    // Only the upper 16 bits are compared, so 0x80340012 still reads BadNodeIdUnknown. Any code
    // not in the table prints its full hex value instead.
    for (const Name& n : names)
        if (n.Code == (status & 0xFFFF0000u)) return n.Text;
    char buf[32];
    std::snprintf(buf, sizeof buf, "status 0x%08X", unsigned(status));
    return buf;
}

} // namespace opcua

namespace opcua {

void Write_Request_Header(Writer& w, const Node_Id& auth_token, uint32_t handle, uint32_t timeout_hint_ms)
{
    // Fields follow the header's fixed wire order: authentication token, timestamp, request
    // handle, return-diagnostics mask, audit entry id, timeout hint, additional header.
    w.Node(auth_token);
    w.Date_Time(Now_Ticks());
    w.U32(handle);
    w.U32(0);          // no diagnostics
    w.Null_Str();      // audit entry id
    w.U32(timeout_hint_ms);
    w.Empty_Extension_Object();
}

void Read_Response_Start(Reader& r, uint32_t expected_encoding_id, const char* service)
{
    Node_Id type = r.Node();
    // A ServiceFault is accepted in place of the expected type, so its status is reported rather
    // than "unexpected answer".
    bool fault = type == Node_Id::Num(enc::Service_Fault);
    if (!fault && !(type == Node_Id::Num(expected_encoding_id)))
        throw DecodeError(std::string("unexpected answer to ") + service);
    // The whole header is consumed even when only the result is used, so the reader stands at the
    // body on return.
    r.Skip(8);                 // timestamp
    r.U32();                   // request handle
    uint32_t result = r.U32();
    r.Skip_Diagnostic_Info();
    int32_t n = r.Array_Len();
    for (int32_t i = 0; i < n; ++i) r.Skip_String();
    r.Skip_Extension_Object();
    if (fault || Is_Bad(result)) {
        // A fault that carries a good result is still thrown, with 0x80010000 as its code.
        if (!Is_Bad(result)) result = 0x80010000;
        throw Service_Error(result, std::string(service) + " failed: " + Status_Text(result));
    }
}

} // namespace opcua
