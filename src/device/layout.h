#pragma once
// The converter's facts, in one place: the size of its data array, where it loads the two banks,
// the fields of the parameter block (bank 1), the geometry of the six CANopen rule tables and
// the fields of their records (start of bank 2), and the records of the OPC UA client area (end
// of bank 2). The image builder writes by these numbers and the bank decoder reads by them, so
// the two cannot drift apart. Offsets are in bytes; every multi-byte field is little-endian
// (device/le_bytes.h).
#include <array>
#include <cstdint>

namespace swx::device {

// ---- data array ---------------------------------------------------------------------------------

// The converter moves data between its two sides through an array of this many bytes; every
// position a rule names lies in 0..Data_Array_Last.
inline constexpr int Data_Array_Size = 1500;
inline constexpr int Data_Array_Last = Data_Array_Size - 1;

// ---- banks --------------------------------------------------------------------------------------

// Room the device has for each bank.
inline constexpr int Bank_Room = 131072;

namespace bank1 {
// Device address of bank 1, the parameter block.
inline constexpr std::uint32_t Address = 0x07000;
inline constexpr int Size = 2048;

// Parameter block fields (offset; size 4 unless said otherwise).
inline constexpr int Bit_Rate = 0x000;       // CAN bit rate in bit/s
inline constexpr int Reserved_Rate_2 = 0x004; // reserved, 250000
inline constexpr int Reserved_Rate_3 = 0x00C; // reserved, 9600
inline constexpr int IP_Address = 0x028;     // 4 bytes, first byte first
inline constexpr int Subnet_Mask = 0x02C;    // 4 bytes, first byte first
inline constexpr int Gateway = 0x030;        // 4 bytes, first byte first
inline constexpr int Reserved_Ports = 0x034; // reserved, three 16-bit values 10000, 10001, 10001
inline constexpr int Node_ID = 0x09C;        // CANopen node ID
inline constexpr int Start_Flags = 0x0A0;    // bit 0 set operational, bit 1 network start
inline constexpr int Start_Delay = 0x0A4;    // network start delay in ms
inline constexpr int SDO_TimeOut = 0x0A8;    // SDO client time-out
inline constexpr int Table_Addresses = 0x0E0; // six device addresses, in rule-table order
inline constexpr int Reserved_Eights = 0x1B4; // reserved, 8 bytes of value 8
inline constexpr int Reserved_Eights_Size = 8;
inline constexpr int DHCP_Flags = 0x4E8;     // 2 bytes: bit 0 cable, bit 1 Wi-Fi
inline constexpr int Host_Name = 0x514;      // zero-padded 8-bit text
inline constexpr int Host_Name_Size = 32;    // including at least one zero byte
inline constexpr int Secondary_DNS = 0x53C;  // 4 bytes, first byte first
inline constexpr int Primary_DNS = 0x58C;    // 4 bytes, first byte first
inline constexpr int OPC_UA_Area_Address = 0x624; // device address of the OPC UA client area
inline constexpr int Format_Version = 0x66C; // 8-bit text, zero-padded
inline constexpr int Format_Version_Size = 8;
inline constexpr int Checksum = 0x7FC;       // 32-bit sum of the bytes before it

// Bits of Start_Flags and DHCP_Flags.
inline constexpr std::uint32_t Start_Set_Operational = 0x1;
inline constexpr std::uint32_t Start_Network = 0x2;
inline constexpr std::uint16_t DHCP_Cable = 0x1;
inline constexpr std::uint16_t DHCP_WiFi = 0x2;
} // namespace bank1

namespace bank2 {
// Device address of bank 2: the rule tables, then the OPC UA client area.
inline constexpr std::uint32_t Address = 0x80000;
} // namespace bank2

// ---- rule tables (start of bank 2) ---------------------------------------------------------------

// What a rule table's records carry; the record fields differ by kind.
enum class Rule_Kind { Sdo_Server, Sdo_Client, Pdo };

struct Rule_Table_Geometry {
    Rule_Kind Kind;
    bool Second;          // the write (SDO) or transmit (PDO) table of its kind
    int Offset;           // in bank 2
    int Capacity;         // records; every record is always written
    int Row_Count_Offset; // of the table's row count in bank 1
};

namespace rule_record {
inline constexpr int Size = 32;
// Fields (offset; size).
inline constexpr int Cob_ID = 0;         // PDO: 4
inline constexpr int Index = 4;          // SDO: 2
inline constexpr int Sub_Index = 6;      // SDO: 1
inline constexpr int Node_ID = 7;        // SDO client: 1, node ID of the remote device
inline constexpr int Time = 8;           // SDO client: poll time; PDO: time-out or send time; 4
inline constexpr int Pdo_Positions = 12; // PDO: eight 16-bit data array positions
inline constexpr int Pdo_Position_Count = 8;
inline constexpr int Sdo_Positions = 20; // SDO: four 16-bit data array positions
inline constexpr int Sdo_Position_Count = 4;
inline constexpr int Bytes = 28;         // 1: number of data bytes
inline constexpr int Mode = 29;          // 1

// Mode byte values.
inline constexpr std::uint8_t Mode_Read = 0;      // read, SDO client read and receive tables
inline constexpr std::uint8_t Mode_Write = 1;     // SDO server write; cyclic SDO client write and transmit
inline constexpr std::uint8_t Mode_On_Change = 3; // SDO client write and transmit: also on a change

// A record that holds no rule is zero except these bytes, which are 0xFF (the eight position
// slots of a PDO record).
inline constexpr int Fill_Offset = Pdo_Positions;
inline constexpr int Fill_Size = 2 * Pdo_Position_Count;
} // namespace rule_record

// SDO server read, SDO server write, SDO client read, SDO client write, receive PDO, transmit PDO:
// the order of the tables in bank 2 and of their counts and addresses in bank 1.
inline constexpr std::array<Rule_Table_Geometry, 6> Rule_Tables = {{
    {Rule_Kind::Sdo_Server, false, 0x0000, 512, 0x0AC},
    {Rule_Kind::Sdo_Server, true, 0x4000, 512, 0x0B0},
    {Rule_Kind::Sdo_Client, false, 0x8000, 256, 0x0B4},
    {Rule_Kind::Sdo_Client, true, 0xA000, 256, 0x0B8},
    {Rule_Kind::Pdo, false, 0xC000, 128, 0x0BC},
    {Rule_Kind::Pdo, true, 0xD000, 128, 0x0C0},
}};

// Bytes of the six tables together; the OPC UA client area follows them.
inline constexpr int Rule_Tables_Size = 0xE000;

constexpr std::uint32_t Rule_Table_Address(const Rule_Table_Geometry& t)
{
    return bank2::Address + std::uint32_t(t.Offset);
}

// ---- OPC UA client area (end of bank 2) ----------------------------------------------------------

namespace opcua_area {
inline constexpr int Offset = Rule_Tables_Size; // in bank 2
inline constexpr std::uint32_t Address = bank2::Address + std::uint32_t(Offset);

// Header.
inline constexpr int Header_Size = 16;
inline constexpr int Server_Number = 0;
inline constexpr int Ntp_Poll = 4;
inline constexpr int Ntp_Address = 8;
inline constexpr int Servers_Address = 12;

// Server record.
inline constexpr int Server_Record_Size = 40;
inline constexpr int Server_Address = 0;
inline constexpr int Auth_Flag = 4;
inline constexpr int User_Name = 8;
inline constexpr int Password = 12;
inline constexpr int Cert = 16;
inline constexpr int Priv_Key = 20;
inline constexpr int Security_Type = 24; // the security type code plus one
inline constexpr int Security_Policy = 28;
inline constexpr int Num_Requests = 32;
inline constexpr int Requests_Address = 36;

// Variable record.
inline constexpr int Var_Record_Size = 36;
inline constexpr int Namespace_Index = 0; // 2
inline constexpr int Identifier_Type = 2; // 2
inline constexpr int Identifier = 4;      // 16, by node type:
inline constexpr int Identifier_Size = 16;
//   numeric: the number at +0; String and ByteString: length at +0, text address at +4;
//   Guid: data1 at +0, data2 at +4, data3 at +6, data4 (8 bytes) at +8
inline constexpr int Text_Length = 0;
inline constexpr int Text_Address = 4;
inline constexpr int Guid_Data2 = 4;
inline constexpr int Guid_Data3 = 6;
inline constexpr int Guid_Data4 = 8;
inline constexpr int Position = 20;  // 4
inline constexpr int Time = 24;      // 4
inline constexpr int Var_Type = 28;  // 1
inline constexpr int Is_Read = 29;   // 1
inline constexpr int Options = 30;   // 1
inline constexpr int Start_Bit = 31; // 1
inline constexpr int Start = 32;     // 2
inline constexpr int Tot = 34;       // 2

// Bits of the options byte.
inline constexpr std::uint8_t Opt_On_Change = 0x01;
inline constexpr std::uint8_t Opt_On_Command = 0x02;
inline constexpr std::uint8_t Opt_On_Timer = 0x04;
inline constexpr std::uint8_t Opt_Swap = 0x10;
inline constexpr std::uint8_t Opt_Swap_Word = 0x20;
inline constexpr std::uint8_t Opt_Swap_All = 0x40;

// Room for the area: what the rule tables leave of the device's room for bank 2.
inline constexpr int Room = Bank_Room - Offset;
} // namespace opcua_area

// ---- consistency ---------------------------------------------------------------------------------

constexpr bool Rule_Tables_Are_Contiguous()
{
    int offset = 0;
    for (std::size_t i = 0; i < Rule_Tables.size(); ++i) {
        const Rule_Table_Geometry& t = Rule_Tables[i];
        if (t.Offset != offset || t.Row_Count_Offset != Rule_Tables[0].Row_Count_Offset + 4 * int(i))
            return false;
        offset += t.Capacity * rule_record::Size;
    }
    return offset == Rule_Tables_Size;
}
static_assert(Rule_Tables_Are_Contiguous(), "the rule tables fill the start of bank 2 one after another");
static_assert(bank1::Checksum + 4 == bank1::Size, "the checksum ends the parameter block");
static_assert(opcua_area::Address == 0x8E000);
static_assert(rule_record::Mode + 1 < rule_record::Size && rule_record::Bytes + 1 == rule_record::Mode);
static_assert(opcua_area::Identifier + opcua_area::Identifier_Size == opcua_area::Position);
static_assert(opcua_area::Tot + 2 == opcua_area::Var_Record_Size);
static_assert(opcua_area::Requests_Address + 4 == opcua_area::Server_Record_Size);
static_assert(opcua_area::Servers_Address + 4 == opcua_area::Header_Size);

} // namespace swx::device
