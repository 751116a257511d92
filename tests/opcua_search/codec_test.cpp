// The binary encoding of the built-in types, checked against bytes written by
// hand from the encoding rules.
#include "codec.h"
#include "crypto.h"
#include "test_bytes.h"
#include "channel.h"
#include "client.h"

#include <gtest/gtest.h>

#include <functional>

using namespace opcua;
using test_support::Hex;

namespace {

// Data1 to Data3 are written low byte first and Data4 as is, as the Guid case below shows.
// 72962B91 becomes 91 2B 96 72, followed by 75 FA, E6 4A and the eight Data4 bytes in order.
Guid Sample_Guid()
{
    // 72962B91-FA75-4AE6-8D28-B404DC7DAF63
    Guid g;
    g.Data1 = 0x72962B91;
    g.Data2 = 0xFA75;
    g.Data3 = 0x4AE6;
    const uint8_t d4[8] = {0x8D, 0x28, 0xB4, 0x04, 0xDC, 0x7D, 0xAF, 0x63};
    std::copy(d4, d4 + 8, g.Data4);
    return g;
}

// Builds a String or ByteString node id, whose value is held in Text.
Node_Id Text_Node(Id_Type type, uint16_t ns, const std::string& text)
{
    Node_Id n;
    n.Type = type;
    n.Ns = ns;
    n.Text = text;
    return n;
}

// A name for the failure message, a call that writes one value, and the bytes that call must
// produce, given as hex.
struct Encode_Case {
    const char* Name;
    std::function<void(Writer&)> Write;
    const char* Bytes;
};

TEST(Encoding, BuiltInTypesEncodeToTheseBytes)
{
    Node_Id guid_node;
    guid_node.Type = Id_Type::Guid;
    guid_node.Ns = 2;
    guid_node.Guid_Value = Sample_Guid();
    // Numbers are little-endian, so 0x1234 gives 34 12. Strings and byte strings start with an
    // Int32 byte count, so "abc" gives 03 00 00 00 and then its three bytes. A count of -1 (FF FF
    // FF FF) marks null. An empty byte string is written as null, while an empty string keeps the
    // count 0.
    const Encode_Case cases[] = {
        {"Boolean", [](Writer& w) { w.Bool(true); }, "01"},
        {"UInt16", [](Writer& w) { w.U16(0x1234); }, "34 12"},
        {"UInt32", [](Writer& w) { w.U32(0xDEADBEEF); }, "EF BE AD DE"},
        {"Int32 -1", [](Writer& w) { w.I32(-1); }, "FF FF FF FF"},
        {"Int64 -2", [](Writer& w) { w.I64(-2); }, "FE FF FF FF FF FF FF FF"},
        {"Double 1.0", [](Writer& w) { w.Dbl(1.0); }, "00 00 00 00 00 00 F0 3F"},
        {"String", [](Writer& w) { w.Str("abc"); }, "03 00 00 00 61 62 63"},
        {"empty String", [](Writer& w) { w.Str(""); }, "00 00 00 00"},
        {"null String", [](Writer& w) { w.Null_Str(); }, "FF FF FF FF"},
        {"empty ByteString is null", [](Writer& w) { w.Byte_Str({}); }, "FF FF FF FF"},
        {"ByteString", [](Writer& w) { w.Byte_Str({0x00, 0xFF}); }, "02 00 00 00 00 FF"},
        {"Guid", [](Writer& w) { w.Guid_V(Sample_Guid()); }, "91 2B 96 72 75 FA E6 4A 8D 28 B4 04 DC 7D AF 63"},
        {"NodeId two-byte", [](Writer& w) { w.Node(Node_Id::Num(85)); }, "00 55"},
        {"NodeId four-byte", [](Writer& w) { w.Node(Node_Id::Num(1025, 5)); }, "01 05 01 04"},
        {"NodeId numeric, large id", [](Writer& w) { w.Node(Node_Id::Num(70000)); }, "02 00 00 70 11 01 00"},
        {"NodeId numeric, large ns", [](Writer& w) { w.Node(Node_Id::Num(5, 300)); }, "02 2C 01 05 00 00 00"},
        {"NodeId string", [](Writer& w) { w.Node(Text_Node(Id_Type::String, 1, "Hot\xE6\xB0\xB4")); },
         "03 01 00 06 00 00 00 48 6F 74 E6 B0 B4"},
        {"NodeId guid", [&](Writer& w) { w.Node(guid_node); },
         "04 02 00 91 2B 96 72 75 FA E6 4A 8D 28 B4 04 DC 7D AF 63"},
        {"NodeId bytestring", [](Writer& w) { w.Node(Text_Node(Id_Type::ByteString, 3, std::string("\0\xFF", 2))); },
         "05 03 00 02 00 00 00 00 FF"},
        {"LocalizedText", [](Writer& w) { w.Loc_Text({"en", "Hi"}); }, "03 02 00 00 00 65 6E 02 00 00 00 48 69"},
        {"LocalizedText, text only", [](Writer& w) { w.Loc_Text({"", "Hi"}); }, "02 02 00 00 00 48 69"},
        {"empty ExtensionObject", [](Writer& w) { w.Empty_Extension_Object(); }, "00 00 00"},
    };
    // As these cases show, node ids take the smallest form that fits. 00 with a one-byte id when
    // ns is 0: 85 gives 00 55. 01 with a ns byte and a UInt16 id: ns 5, id 1025 gives 01 05 01 04.
    // Otherwise 02 with a UInt16 ns and a UInt32 id, as for 70000 (70 11 01 00) or ns 300 (2C 01).
    // String, Guid and ByteString ids use 03, 04 and 05; the string id's count of 6 is in bytes.
    for (const Encode_Case& c : cases) {
        Writer w;
        c.Write(w);
        // Writer collects the bytes in Buf, and a fresh Writer per case keeps each case's bytes
        // apart.
        EXPECT_EQ(w.Buf, Hex(c.Bytes)) << c.Name;
    }
}

// The bytes to decode as one Variant, the expected type id and array flag, and a check of the
// decoded value.
struct Variant_Case {
    const char* Name;
    const char* Bytes;
    uint8_t Type;
    bool Is_Array;
    std::function<void(const Scalar&)> Check;
};

TEST(Decoding, VariantsOfEveryShape)
{
    // The first byte holds the type id in its low six bits, with 0x80 marking an array and 0x40
    // array dimensions. So 86 is an array of type 6, C3 a matrix of type 3 and 98 an array of
    // variants, type 24. SByte FE decodes to -2 but Byte FE to 254, so the sign follows the type.
    const Variant_Case cases[] = {
        {"empty", "00", 0, false, [](const Scalar&) {}},
        {"Boolean", "01 01", 1, false, [](const Scalar& s) { EXPECT_EQ(s.Int, 1); }},
        {"SByte", "02 FE", 2, false, [](const Scalar& s) { EXPECT_EQ(s.Int, -2); }},
        {"Byte", "03 FE", 3, false, [](const Scalar& s) { EXPECT_EQ(s.Int, 254); }},
        {"Int16", "04 FE FF", 4, false, [](const Scalar& s) { EXPECT_EQ(s.Int, -2); }},
        {"UInt32", "07 78 56 34 12", 7, false, [](const Scalar& s) { EXPECT_EQ(s.Int, 0x12345678); }},
        {"Int64", "08 FF FF FF FF FF FF FF FF", 8, false, [](const Scalar& s) { EXPECT_EQ(s.Int, -1); }},
        {"Float", "0A 00 00 C0 3F", 10, false, [](const Scalar& s) { EXPECT_EQ(s.Real, 1.5); }},
        {"Double", "0B 00 00 00 00 00 00 F0 3F", 11, false, [](const Scalar& s) { EXPECT_EQ(s.Real, 1.0); }},
        {"String", "0C 02 00 00 00 68 69", 12, false, [](const Scalar& s) { EXPECT_EQ(s.Text, "hi"); }},
        {"Guid", "0E 91 2B 96 72 75 FA E6 4A 8D 28 B4 04 DC 7D AF 63", 14, false, [](const Scalar&) {}},
        {"NodeId", "11 01 02 2C 01", 17, false,
         [](const Scalar& s) { EXPECT_TRUE(s.Id == Node_Id::Num(300, 2)); }},
        {"ExpandedNodeId with URI and server", "12 C1 00 2C 01 03 00 00 00 75 72 6E 07 00 00 00", 18, false,
         [](const Scalar& s) { EXPECT_TRUE(s.Id == Node_Id::Num(300)); }},
        {"QualifiedName", "14 01 00 01 00 00 00 41", 20, false, [](const Scalar&) {}},
        {"LocalizedText", "15 02 02 00 00 00 48 69", 21, false, [](const Scalar& s) { EXPECT_EQ(s.Loc.Text, "Hi"); }},
        {"ExtensionObject", "16 01 00 5E 03 01 03 00 00 00 AA BB CC", 22, false, [](const Scalar&) {}},
        {"DataValue", "17 01 03 05", 23, false, [](const Scalar&) {}},
        {"Int32 array", "86 02 00 00 00 01 00 00 00 02 00 00 00", 6, true, [](const Scalar&) {}},
        {"null array", "86 FF FF FF FF", 6, true, [](const Scalar&) {}},
        {"matrix with dimensions", "C3 04 00 00 00 01 02 03 04 02 00 00 00 02 00 00 00 02 00 00 00", 3, true,
         [](const Scalar&) {}},
        {"array of variants", "98 02 00 00 00 01 01 0C FF FF FF FF", 24, true, [](const Scalar&) {}},
        {"DiagnosticInfo", "19 7F 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 01 00 00 00 41 00 00 34 80 "
                           "01 05 00 00 00",
         25, false, [](const Scalar&) {}},
    };
    for (const Variant_Case& c : cases) {
        Bytes b = Hex(c.Bytes);
        Reader r(b);
        Scalar s = r.Variant();
        EXPECT_EQ(s.Type, c.Type) << c.Name;
        EXPECT_EQ(s.Is_Array, c.Is_Array) << c.Name;
        // Left() must be 0, so a decoder that reads too little, such as skipping the matrix
        // dimensions, fails here.
        EXPECT_EQ(r.Left(), 0u) << c.Name << ": the whole value is consumed";
        c.Check(s);
    }
}

TEST(Decoding, DataValueMasks)
{
    {
        // Value and both timestamps.
        Bytes b = Hex("0D 03 2A | 11 11 11 11 11 11 11 11 | 22 22 22 22 22 22 22 22");
        // Mask 0D sets bits 01, 04 and 08: the value and both timestamps. The value variant 03 2A
        // is a Byte holding 42, and the absent status reads as 0.
        Reader r(b);
        Data_Value d = r.Data_Val();
        EXPECT_TRUE(d.Has_Value);
        EXPECT_EQ(d.Value.Int, 42);
        EXPECT_EQ(d.Status, 0u);
        EXPECT_EQ(r.Left(), 0u);
    }
    {
        // Status only.
        Bytes b = Hex("02 00 00 34 80");
        // Mask 02 carries only the status, read low byte first, so 00 00 34 80 is 0x80340000, the
        // value of status::Bad_Node_Id_Unknown.
        Reader r(b);
        Data_Value d = r.Data_Val();
        EXPECT_FALSE(d.Has_Value);
        EXPECT_EQ(d.Status, status::Bad_Node_Id_Unknown);
    }
    {
        // Every field, picoseconds included.
        Bytes b = Hex("3F 03 07 | 00 00 00 00 | 01 01 01 01 01 01 01 01 | 05 00 | 02 02 02 02 02 02 02 02 | 06 00");
        // Mask 3F sets all six bits. The bytes show their order: value, status, source timestamp,
        // its picoseconds (05 00), server timestamp, its picoseconds (06 00).
        Reader r(b);
        Data_Value d = r.Data_Val();
        EXPECT_EQ(d.Value.Int, 7);
        EXPECT_EQ(r.Left(), 0u);
    }
}

TEST(Decoding, ExpandedNodeIdAndLocalizedText)
{
    Bytes b = Hex("C3 02 00 01 00 00 00 41 03 00 00 00 75 72 6E 09 00 00 00 | 03 02 00 00 00 64 65 01 00 00 00 5A");
    // C3 is a string node id (type 3) with both the URI flag 80 and the server index flag 40. It
    // is read as a UInt16 ns, the one-byte text, the URI and a UInt32 server index. The
    // LocalizedText mask 03 that follows carries both locale and text.
    Reader r(b);
    Expanded_Node_Id e = r.Expanded_Node();
    EXPECT_EQ(e.Id.Type, Id_Type::String);
    EXPECT_EQ(e.Id.Ns, 2);
    EXPECT_EQ(e.Id.Text, "A");
    EXPECT_EQ(e.Namespace_Uri, "urn");
    EXPECT_EQ(e.Server_Index, 9u);
    Localized_Text t = r.Loc_Text();
    EXPECT_EQ(t.Locale, "de");
    EXPECT_EQ(t.Text, "Z");
}

// Repeats unit with a space after each copy, then appends end, so Nested("40", 2, "00") gives "40
// 40 00".
std::string Nested(const std::string& unit, int times, const std::string& end)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += unit + " ";
    return s + end;
}

TEST(Decoding, MalformedInputIsRefusedNotTrusted)
{
    // Each case holds bytes that break one rule, and the read that must throw DecodeError on them.
    struct Case {
        const char* Name;
        std::string Bytes;
        std::function<void(Reader&)> Read;
    } cases[] = {
        {"string longer than the message", "05 00 00 00 61", [](Reader& r) { r.Str(); }},
        {"string length below -1", "FE FF FF FF", [](Reader& r) { r.Str(); }},
        {"string length near 2 GiB", "FF FF FF 7F 61", [](Reader& r) { r.Str(); }},
        {"byte string longer than the message", "10 00 00 00 00", [](Reader& r) { r.Byte_Str(); }},
        {"array count beyond the message", "10 00 00 00", [](Reader& r) { r.Array_Len(); }},
        {"array count near 2 GiB", "FF FF FF 7F", [](Reader& r) { r.Array_Len(); }},
        {"truncated UInt32", "01 02 03", [](Reader& r) { r.U32(); }},
        {"node id encoding 6", "06 00 00", [](Reader& r) { r.Node(); }},
        {"variant type 26", "1A", [](Reader& r) { r.Variant(); }},
        {"scalar variant holding a variant", "18 01 01", [](Reader& r) { r.Variant(); }},
        {"array of empty variants", "80 01 00 00 00 00", [](Reader& r) { r.Variant(); }},
        {"data values nested too deep", Nested("17 01", 40, "00"), [](Reader& r) { r.Variant(); }},
        {"diagnostic infos nested too deep", Nested("40", 40, "00"), [](Reader& r) { r.Skip_Diagnostic_Info(); }},
        {"extension object encoding 3", "00 00 03", [](Reader& r) { r.Skip_Extension_Object(); }},
        {"array element truncated", "87 03 00 00 00 01 00 00 00 02 00", [](Reader& r) { r.Variant(); }},
    };
    // Any length or count larger than the bytes that follow must be refused. For example, 05 00 00
    // 00 61 claims five bytes with one present, and FF FF FF 7F claims about 2 GiB. Lengths below
    // -1, unknown encodings, a scalar variant of type Variant, an array of empty variants and 40
    // levels of nesting are refused too.
    for (const Case& c : cases) {
        Bytes b = Hex(c.Bytes);
        Reader r(b);
        // EXPECT_THROW passes only for DecodeError or a type derived from it; any other exception
        // or none fails the case.
        EXPECT_THROW(c.Read(r), DecodeError) << c.Name;
    }
}

// The last argument is the number of bytes asked for: 80 and 48 here, matching the 160 and 96 hex
// digits of the reference values.
TEST(Crypto, KeyDerivationMatchesPHash)
{
    // Reference values computed independently with a plain HMAC implementation.
    Bytes secret32(32), secret16(16);
    // The secrets are the bytes 0, 1, 2 and so on, up to 31 and up to 15.
    for (int i = 0; i < 32; ++i) secret32[size_t(i)] = uint8_t(i);
    for (int i = 0; i < 16; ++i) secret16[size_t(i)] = uint8_t(i);
    EXPECT_EQ(P_Hash(true, secret32, test_support::Ascii("client nonce"), 80),
              Hex("57f48ddca3e42cff085d9570e87a24eaeff0cd2042ca8719a28075b56e0ec503a2127d90d2d65581023cf3542733a144"
                  "887d54b422c45a55dbd9cd07afed1b3b2656715b8df4f2cfe64e018d8eb60982"));
    EXPECT_EQ(P_Hash(false, secret16, test_support::Ascii("server nonce"), 48),
              Hex("242ace0e5adb34b170da25f75f8e9dfecbdf17a2fa8ebc3090e8627dfb3f4ff3e06a73916c6315ffc72d29e833262b46"));
}

TEST(Url, AddressesAreSplitOrRefused)
{
    struct Case {
        const char* Url;
        const char* Host;
        uint16_t Port;
    } good[] = {
        {"opc.tcp://plc1:4841", "plc1", 4841},
        {"OPC.TCP://10.0.0.5:48010/OPCUA/Server", "10.0.0.5", 48010},
        {"opc.tcp://server", "server", 4840},
        {"opc.tcp://[::1]:4842/x", "::1", 4842},
    };
    for (const Case& c : good) {
        // The scheme matches in any letter case, a missing port means 4840, brackets around an
        // IPv6 host are dropped and any path is ignored. Url keeps the text exactly as given.
        Endpoint_Address a = Parse_Url(c.Url);
        EXPECT_EQ(a.Host, c.Host) << c.Url;
        EXPECT_EQ(a.Port, c.Port) << c.Url;
        EXPECT_EQ(a.Url, c.Url);
    }
    // Refused with Error: a wrong or missing scheme, no host, an empty, zero, too large or
    // non-numeric port, and an unclosed bracket. Ports thus run from 1 to 65535.
    for (const char* bad : {"", "http://plc:4840", "opc.tcp://", "opc.tcp://:4840", "opc.tcp://plc:", "opc.tcp://plc:0",
                            "opc.tcp://plc:65536", "opc.tcp://plc:12a", "opc.tcp://[::1"})
        EXPECT_THROW(Parse_Url(bad), Error) << bad;
}

TEST(Data_Types, CodesFollowTheSupertypes)
{
    const Node_Id custom = Node_Id::Num(3000, 1), custom_enum = Node_Id::Num(3001, 1), loop = Node_Id::Num(3002, 1);
    // Each pair links a type to its supertype, and Data_Type_Code climbs these pairs, as the
    // custom cases below show.
    const std::vector<std::pair<Node_Id, Node_Id>> parents = {
        {custom, Node_Id::Num(294)},          // custom -> UtcTime
        {Node_Id::Num(294), Node_Id::Num(13)}, // UtcTime -> DateTime
        {custom_enum, Node_Id::Num(29)},      // -> Enumeration
        {loop, loop},
    };
    struct Case {
        Node_Id Type;
        int32_t Code;
    } cases[] = {
        {Node_Id::Num(1), 0},  {Node_Id::Num(15), 14}, {Node_Id::Num(6), 5}, {Node_Id::Num(22), 21},
        {Node_Id::Num(24), 23}, {custom, 12},          {custom_enum, 5},     {Node_Id(), -1},
        {Node_Id::Num(4000, 1), -1}, {loop, -1},
    };
    // Built-in types give their numeric id minus 1, so 15 gives 14 and 24 gives 23. custom climbs
    // through 294 to 13 and gets 12. custom_enum reaches 29 and gets 5, the code of Num(6). A null
    // id, a type with no known parent and a type that is its own parent give -1, so the loop ends
    // the climb.
    for (const Case& c : cases) EXPECT_EQ(Data_Type_Code(c.Type, parents), c.Code) << c.Type.Numeric;
}

} // namespace
