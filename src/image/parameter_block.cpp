#include "image/parameter_block.h"

#include "common/int_text.h"
#include "common/text8.h"
#include "common/xml_util.h"
#include "image/le_bytes.h"

#include <array>

namespace swx {

Parameter_Block::Parameter_Block()
{
    Reset();
}

void Parameter_Block::Reset()
{
    Data = QByteArray(Size, '\0');
    Set_U32(0x000, 250000);
    Set_U32(0x004, 250000);
    Set_U32(0x00C, 9600);
    Set_Bytes(Off_IP_Address, QByteArray("\xC0\xA8\x02\xCD", 4)); // 192.168.2.205
    Set_Bytes(Off_Subnet_Mask, QByteArray("\xFF\xFF\xFF\x00", 4));
    Set_Bytes(Off_Gateway, QByteArray("\xFF\xFF\xFF\xFF", 4));
    Set_U16(0x034, 10000);
    Set_U16(0x036, 10001);
    Set_U16(0x038, 10001);
    Set_Bytes(0x1B4, QByteArray(8, '\x08'));
}

void Parameter_Block::Set_U8(int offset, std::uint8_t value)
{
    Put_U8(Data, offset, value);
}

void Parameter_Block::Set_U16(int offset, std::uint16_t value)
{
    Put_U16(Data, offset, value);
}

void Parameter_Block::Set_U32(int offset, std::uint32_t value)
{
    Put_U32(Data, offset, value);
}

void Parameter_Block::Set_Bytes(int offset, const QByteArray& bytes)
{
    Data.replace(offset, bytes.size(), bytes);
}

std::uint8_t Parameter_Block::U8(int offset) const
{
    return Get_U8(Data, offset);
}

std::uint32_t Parameter_Block::U32(int offset) const
{
    return Get_U32(Data, offset);
}

std::uint32_t Parameter_Block::Compute_Checksum() const
{
    std::uint32_t sum = 0;
    for (int i = 0; i < Off_Checksum; ++i)
        sum += std::uint8_t(Data[i]);
    return sum;
}

void Parameter_Block::Store_Checksum()
{
    Set_U32(Off_Checksum, Compute_Checksum());
}

namespace {

// The CAN bit rate of a bit-rate list index; 8, anything larger and anything negative are 1 Mbit/s.
std::uint32_t Bit_Rate_Of_Index(std::int32_t index)
{
    static constexpr std::uint32_t Rates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000};
    if (index >= 0 && index < 8)
        return Rates[index];
    return 1000000;
}

} // namespace

bool Read_Parameters(const QString& fileParGen, Parameter_Block& block, Ntp_Settings& ntp, QString* error)
{
    pugi::xml_document doc;
    const Xml_Load_Result loaded = Load_Xml_File(fileParGen, doc);
    if (loaded.Status == Xml_Load_Status::Missing)
        return true;
    if (!loaded.ok()) {
        if (error)
            *error = loaded.Error;
        return false;
    }
    const pugi::xml_node root = First_Node(doc);

    // Each element on its own: a missing one, or one whose text is not a number, takes its fallback.
    auto number = [&](const char* name, std::int32_t fallback) {
        bool present = false;
        const QString text = Child_Text(root, name, &present);
        return present ? Str_To_Int_Def(text, fallback) : fallback;
    };
    auto flag = [&](const char* name) { return Child_Text(root, name) == QLatin1String("1"); };
    auto address = [&](int offset, const char* prefix, std::array<std::int32_t, 4> fallback) {
        for (int i = 0; i < 4; ++i) {
            const QByteArray name = QByteArray(prefix) + QByteArray::number(i + 1);
            block.Set_U8(offset + i, std::uint8_t(number(name.constData(), fallback[std::size_t(i)])));
        }
    };

    block.Set_Bytes(Parameter_Block::Off_Format_Version, QByteArray("1.000\0\0\0", 8));

    const QByteArray host = To_8Bit(Child_Text(root, "Eth_Conn_Device_Name").left(Parameter_Block::Host_Name_Size - 1));
    block.Set_Bytes(Parameter_Block::Off_Host_Name, QByteArray(Parameter_Block::Host_Name_Size, '\0'));
    block.Set_Bytes(Parameter_Block::Off_Host_Name, host);

    block.Set_U8(Parameter_Block::Off_DHCP_Flags,
                 std::uint8_t((flag("Eth_Conn_DHCP_Cable") ? 1 : 0) | (flag("Eth_Conn_DHCP_WiFi") ? 2 : 0)));

    if (flag("Eth_Conn_Enable_DNS")) {
        address(Parameter_Block::Off_Primary_DNS, "Eth_Conn_Primary_DNS", {8, 8, 8, 8});
        address(Parameter_Block::Off_Secondary_DNS, "Eth_Conn_Secondary_DNS", {8, 8, 4, 4});
    }

    address(Parameter_Block::Off_IP_Address, "OPC_UA_Client_IP", {192, 168, 0, 10});
    address(Parameter_Block::Off_Subnet_Mask, "OPC_UA_Client_SM", {255, 255, 255, 255});
    address(Parameter_Block::Off_Gateway, "OPC_UA_Client_GAT", {192, 168, 0, 1});
    if (!flag("OPC_UA_Client_EN_GAT"))
        block.Set_Bytes(Parameter_Block::Off_Gateway, QByteArray(4, '\xFF'));

    ntp.Server_Name = Child_Text(root, "NTP_Server_URL");
    ntp.Poll_Time = std::uint32_t(number("NTP_Poll_Time", 1000));

    block.Set_U32(Parameter_Block::Off_Node_ID, std::uint32_t(number("CANopen_IDDev", 1)));
    block.Set_U32(Parameter_Block::Off_Bit_Rate, Bit_Rate_Of_Index(number("CANopen_BAUDRATE", 8)));
    block.Set_U32(Parameter_Block::Off_Start_Flags,
                  (flag("CANopen_Set_Operational") ? 1u : 0u) | (flag("CANopen_Network_Start") ? 2u : 0u));
    // Unsigned arithmetic: a huge delay text wraps around in 32 bits instead of overflowing.
    block.Set_U32(Parameter_Block::Off_Start_Delay, std::uint32_t(number("CANopen_Delay", 10)) * 1000u);
    block.Set_U32(Parameter_Block::Off_SDO_TimeOut, std::uint32_t(number("CANopen_SDO_TimeOut", 10000)));
    return true;
}

} // namespace swx
