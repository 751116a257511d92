#pragma once
// Bank 1: the 2048-byte parameter block the device loads at 0x07000, and the reading of the
// communication parameters file into it (with the builder's own fallbacks).
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace swx {

class Parameter_Block {
public:
    static constexpr int Size = 2048;

    // Field offsets within the block.
    static constexpr int Off_Bit_Rate = 0x000;
    static constexpr int Off_IP_Address = 0x028;
    static constexpr int Off_Subnet_Mask = 0x02C;
    static constexpr int Off_Gateway = 0x030;
    static constexpr int Off_Node_ID = 0x09C;
    static constexpr int Off_Start_Flags = 0x0A0;
    static constexpr int Off_Start_Delay = 0x0A4;
    static constexpr int Off_SDO_TimeOut = 0x0A8;
    // Row counts of the six rule tables, in bank 2 order.
    static constexpr int Off_Rows_SDO_Server_Read = 0x0AC;
    static constexpr int Off_Rows_SDO_Server_Write = 0x0B0;
    static constexpr int Off_Rows_SDO_Client_Read = 0x0B4;
    static constexpr int Off_Rows_SDO_Client_Write = 0x0B8;
    static constexpr int Off_Rows_Receive_PDO = 0x0BC;
    static constexpr int Off_Rows_Transmit_PDO = 0x0C0;
    // Device addresses of the six rule tables, in bank 2 order.
    static constexpr int Off_Table_Addresses = 0x0E0;
    static constexpr int Off_DHCP_Flags = 0x4E8;
    static constexpr int Off_Host_Name = 0x514;
    static constexpr int Host_Name_Size = 32;
    static constexpr int Off_Secondary_DNS = 0x53C;
    static constexpr int Off_Primary_DNS = 0x58C;
    static constexpr int Off_OPC_UA_Area_Address = 0x624;
    static constexpr int Off_Format_Version = 0x66C;
    static constexpr int Off_Checksum = 0x7FC;

    // A block in the state of a project without a parameter file.
    Parameter_Block();
    // Back to the state of a project without a parameter file: counts, table addresses, area
    // address and checksum zero.
    void Reset();

    void Set_U8(int offset, std::uint8_t value);
    void Set_U16(int offset, std::uint16_t value);
    void Set_U32(int offset, std::uint32_t value);
    // Copies `bytes` to `offset` (the caller keeps them inside the block).
    void Set_Bytes(int offset, const QByteArray& bytes);
    std::uint8_t U8(int offset) const;
    std::uint32_t U32(int offset) const;

    // Unsigned 32-bit sum of the bytes before the checksum field.
    std::uint32_t Compute_Checksum() const;
    void Store_Checksum();

    const QByteArray& Bytes() const { return Data; }

private:
    QByteArray Data;
};

// The NTP values of the parameter file; they go into the OPC UA area of bank 2, not into bank 1.
struct Ntp_Settings {
    QString Server_Name;
    std::uint32_t Poll_Time = 0;
};

// Fills the parameter fields of `block` and `ntp` from the parameter file at `fileParGen`. A
// missing file changes nothing; a missing or unreadable element takes the builder's fallback.
// A file that is not well-formed XML returns false with a message naming the file.
bool Read_Parameters(const QString& fileParGen, Parameter_Block& block, Ntp_Settings& ntp, QString* error = nullptr);

} // namespace swx
