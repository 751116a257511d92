/*
 * Builds the bank-1 parameter block as a fixed-size byte array and fills it from the XML
 * communication parameters file. The constructor sizes the array to b1::Size and writes the device
 * defaults. Set and Set_Bytes then overwrite fields in place. Read_Parameters overlays values from
 * the file, each with its own fallback, and returns the NTP values separately. Compute_Checksum
 * sums every byte before the checksum field, so Store_Checksum belongs after every other field has
 * been written.
 */
#include "image/parameter_block.h"

#include "common/int_text.h"
#include "common/text8.h"
#include "common/xml_util.h"
#include "device/layout.h"

#include <array>

namespace swx {

namespace b1 = device::bank1;

Parameter_Block::Parameter_Block()
    : Data(b1::Size, '\0')
{
    Set(b1::Bit_Rate, std::uint32_t{250000});
    Set(b1::Reserved_Rate_2, std::uint32_t{250000});
    Set(b1::Reserved_Rate_3, std::uint32_t{9600});
    Set_Bytes(b1::IP_Address, QByteArray("\xC0\xA8\x02\xCD", 4)); // 192.168.2.205
    Set_Bytes(b1::Subnet_Mask, QByteArray("\xFF\xFF\xFF\x00", 4));
    Set_Bytes(b1::Gateway, QByteArray("\xFF\xFF\xFF\xFF", 4));
    Set(b1::Reserved_Ports, std::uint16_t{10000});
    Set(b1::Reserved_Ports + 2, std::uint16_t{10001});
    Set(b1::Reserved_Ports + 4, std::uint16_t{10001});
    Set_Bytes(b1::Reserved_Eights, QByteArray(b1::Reserved_Eights_Size, '\x08'));
}

void Parameter_Block::Set_Bytes(int offset, const QByteArray& bytes)
{
    // The replaced length equals the inserted length, so the block keeps its size of b1::Size
    // bytes.
    Data.replace(offset, bytes.size(), bytes);
}

std::uint32_t Parameter_Block::Compute_Checksum() const
{
    std::uint32_t sum = 0;
    // The loop stops before the checksum field, so the stored value never feeds into its own sum.
    for (int i = 0; i < b1::Checksum; ++i)
        sum += static_cast<unsigned char>(Data[i]);
    return sum;
}

void Parameter_Block::Store_Checksum()
{
    // Any field written before the checksum offset after this call leaves a stale checksum.
    Set(b1::Checksum, Compute_Checksum());
}

namespace {

// The CAN bit rate of a bit-rate list index; 8, anything larger and anything negative are 1 Mbit/s.
std::uint32_t Bit_Rate_Of_Index(std::int32_t index)
{
    // Example: index 5 gives 250000 and index 7 gives 800000; the file's fallback index 8 falls
    // through to 1000000.
    static constexpr std::array<std::uint32_t, 8> Rates = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000};
    if (index >= 0 && index < std::int32_t(Rates.size()))
        return Rates[std::size_t(index)];
    return 1000000;
}

} // namespace

bool Read_Parameters(const QString& fileParGen, Parameter_Block& block, Ntp_Settings& ntp, QString* error)
{
    pugi::xml_document doc;
    const Xml_Load_Result loaded = Load_Xml_File(fileParGen, doc);
    // A missing file returns before any write, so the block keeps its defaults, including the
    // zeroed format field.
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
    // Only the text 1 turns a flag on; any other text leaves it off.
    auto flag = [&](const char* name) { return Child_Text(root, name) == QLatin1String("1"); };
    // A byte field takes the low 8 bits of the number read.
    auto address = [&](int offset, const char* prefix, std::array<std::int32_t, 4> fallback) {
        for (int i = 0; i < 4; ++i) {
            // Builds element names such as OPC_UA_Client_IP1 to OPC_UA_Client_IP4, one per byte,
            // written at offset to offset+3 in order.
            const QByteArray name = QByteArray(prefix) + QByteArray::number(i + 1);
            block.Set(offset + i, static_cast<std::uint8_t>(number(name.constData(), fallback[std::size_t(i)])));
        }
    };

    // The version text is zero-padded to the field size and is written only when a file was read.
    block.Set_Bytes(b1::Format_Version, QByteArray("1.000\0\0\0", b1::Format_Version_Size));

    // The name is cut to one character less than the field so at least one zero byte stays as
    // terminator.
    const QByteArray host = To_8Bit(Child_Text(root, "Eth_Conn_Device_Name").left(b1::Host_Name_Size - 1));
    // The field is cleared first so a shorter name leaves no bytes of an earlier one behind.
    block.Set_Bytes(b1::Host_Name, QByteArray(b1::Host_Name_Size, '\0'));
    block.Set_Bytes(b1::Host_Name, host);

    block.Set(b1::DHCP_Flags, static_cast<std::uint16_t>((flag("Eth_Conn_DHCP_Cable") ? b1::DHCP_Cable : 0u) |
                                                         (flag("Eth_Conn_DHCP_WiFi") ? b1::DHCP_WiFi : 0u)));

    // Without the DNS flag the DNS fields keep whatever the block held before.
    if (flag("Eth_Conn_Enable_DNS")) {
        address(b1::Primary_DNS, "Eth_Conn_Primary_DNS", {8, 8, 8, 8});
        address(b1::Secondary_DNS, "Eth_Conn_Secondary_DNS", {8, 8, 4, 4});
    }

    address(b1::IP_Address, "OPC_UA_Client_IP", {192, 168, 0, 10});
    address(b1::Subnet_Mask, "OPC_UA_Client_SM", {255, 255, 255, 255});
    address(b1::Gateway, "OPC_UA_Client_GAT", {192, 168, 0, 1});
    // Disabling the gateway overwrites the address just read with four 0xFF bytes.
    if (!flag("OPC_UA_Client_EN_GAT"))
        block.Set_Bytes(b1::Gateway, QByteArray(4, '\xFF'));

    ntp.Server_Name = Child_Text(root, "NTP_Server_URL");
    ntp.Poll_Time = static_cast<std::uint32_t>(number("NTP_Poll_Time", 1000));

    // A 32-bit field takes the number as a 32-bit value.
    block.Set(b1::Node_ID, static_cast<std::uint32_t>(number("CANopen_IDDev", 1)));
    // The element holds a list index, not a rate: 5 stores 250000, and a missing element (fallback
    // 8) stores 1000000.
    block.Set(b1::Bit_Rate, Bit_Rate_Of_Index(number("CANopen_BAUDRATE", 8)));
    block.Set(b1::Start_Flags, (flag("CANopen_Set_Operational") ? b1::Start_Set_Operational : 0u) |
                                   (flag("CANopen_Network_Start") ? b1::Start_Network : 0u));
    // Unsigned arithmetic: a huge delay text wraps around in 32 bits instead of overflowing.
    block.Set(b1::Start_Delay, static_cast<std::uint32_t>(number("CANopen_Delay", 10)) * 1000u);
    block.Set(b1::SDO_TimeOut, static_cast<std::uint32_t>(number("CANopen_SDO_TimeOut", 10000)));
    // Always true once the file has loaded; missing elements only select fallbacks.
    return true;
}

} // namespace swx
