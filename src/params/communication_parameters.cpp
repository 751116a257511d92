/*
 * Loads, checks and saves the general communication parameters as XML elements under one root: the
 * OPC UA client address, Ethernet and DNS, CANopen and NTP. Loading starts from default values and
 * overwrites only the fields whose elements are present. Saving writes every field under the same
 * element names that loading reads. Communication_Parameters_Fault returns the text id of the
 * first value out of range, and Controllo_Dati shows that text through the Prompter.
 */
#include "params/communication_parameters.h"

#include "common/atomic_file.h"
#include "common/int_text.h"
#include "common/prompter.h"
#include "texts/text_ids.h"
#include "texts/text_table.h"

namespace swx {

const std::array<const char*, 9> Bit_Rate_Texts = {"10K",  "20K",  "50K",  "100K", "125K",
                                                   "250K", "500K", "800K", "1000K"};

namespace {

// Element names are numbered from 1: Indexed("OPC_UA_Client_IP", 0) gives "OPC_UA_Client_IP1", so
// an address becomes four elements ending in 1 to 4.
QByteArray Indexed(const char* prefix, int i)
{
    return QByteArray(prefix) + QByteArray::number(i + 1);
}

// One check of the validation: the field's text must read as a number in [Min, Max].
struct Range_Check {
    // Text points into the parameters being checked, so a list of checks must not outlive them.
    // Message is the text id returned when this check fails.
    const QString* Text;
    std::int32_t Min;
    std::int32_t Max;
    int Message;
};

} // namespace

Xml_Load_Result Load_Communication_Parameters(const QString& path, Communication_Parameters& params)
{
    // The reset comes first, so a failed load leaves the defaults in place, and any field missing
    // from the file also keeps its default.
    params = Communication_Parameters{};
    pugi::xml_document doc;
    const Xml_Load_Result loaded = Load_Xml_File(path, doc);
    if (!loaded.ok())
        return loaded;
    const pugi::xml_node root = First_Node(doc);

    // An absent element leaves the field as it is, and a present one replaces it.
    auto text = [&](const char* name, QString& field) {
        bool present = false;
        const QString value = Child_Text(root, name, &present);
        if (present)
            field = value;
    };
    // Only the text "1" means true; any other text that is present, "true" included, gives false.
    auto flag = [&](const char* name, bool& field) {
        bool present = false;
        const QString value = Child_Text(root, name, &present);
        if (present)
            field = value == QLatin1String("1");
    };
    auto address = [&](const char* prefix, std::array<QString, 4>& field) {
        for (int i = 0; i < 4; ++i)
            text(Indexed(prefix, i).constData(), field[std::size_t(i)]);
    };

    address("OPC_UA_Client_IP", params.OPC_UA_Client_IP);
    address("OPC_UA_Client_SM", params.OPC_UA_Client_SM);
    address("OPC_UA_Client_GAT", params.OPC_UA_Client_GAT);
    flag("OPC_UA_Client_EN_GAT", params.OPC_UA_Client_EN_GAT);
    text("Eth_Conn_Device_Name", params.Eth_Conn_Device_Name);
    flag("Eth_Conn_DHCP_Cable", params.Eth_Conn_DHCP_Cable);
    flag("Eth_Conn_DHCP_WiFi", params.Eth_Conn_DHCP_WiFi);
    flag("Eth_Conn_Enable_DNS", params.Eth_Conn_Enable_DNS);
    address("Eth_Conn_Primary_DNS", params.Eth_Conn_Primary_DNS);
    address("Eth_Conn_Secondary_DNS", params.Eth_Conn_Secondary_DNS);
    text("CANopen_IDDev", params.CANopen_IDDev);
    // The bit rate is read apart from the others because it is stored as a number. Text that does
    // not parse gives 5, and an absent element keeps the default.
    bool present = false;
    const QString rate = Child_Text(root, "CANopen_BAUDRATE", &present);
    if (present)
        params.CANopen_BAUDRATE = Str_To_Int_Def(rate, 5);
    flag("CANopen_Set_Operational", params.CANopen_Set_Operational);
    flag("CANopen_Network_Start", params.CANopen_Network_Start);
    text("CANopen_Delay", params.CANopen_Delay);
    text("CANopen_SDO_TimeOut", params.CANopen_SDO_TimeOut);
    text("NTP_Server_URL", params.NTP_Server_URL);
    text("NTP_Poll_Time", params.NTP_Poll_Time);
    return loaded;
}

int Communication_Parameters_Fault(const Communication_Parameters& p)
{
    // Checks run in the order they are added and the first failure wins. That order, DNS first,
    // then address, mask and gateway, then CANopen, then NTP, decides which message appears when
    // several fields are bad.
    std::vector<Range_Check> checks;
    if (p.Eth_Conn_Enable_DNS) {
        for (int i = 0; i < 4; ++i)
            checks.push_back({&p.Eth_Conn_Primary_DNS[std::size_t(i)], 0, 255, Txt::Primary_DNS_Byte_1 + i});
        for (int i = 0; i < 4; ++i)
            checks.push_back({&p.Eth_Conn_Secondary_DNS[std::size_t(i)], 0, 255, Txt::Secondary_DNS_Byte_1 + i});
    }
    // With DHCP on the cable the device takes address, mask and gateway from the DHCP server:
    // the values typed for them are kept but not checked, so a stale one cannot block a save.
    if (!p.Eth_Conn_DHCP_Cable) {
        for (int i = 0; i < 4; ++i)
            checks.push_back({&p.OPC_UA_Client_IP[std::size_t(i)], 0, 255, Txt::OPC_UA_Client_IP_Byte_1 + i});
        for (int i = 0; i < 4; ++i)
            checks.push_back({&p.OPC_UA_Client_SM[std::size_t(i)], 0, 255, Txt::OPC_UA_Client_Subnet_Mask_Byte_1 + i});
        // The gateway bytes are checked only when the gateway is enabled.
        if (p.OPC_UA_Client_EN_GAT)
            for (int i = 0; i < 4; ++i)
                checks.push_back({&p.OPC_UA_Client_GAT[std::size_t(i)], 0, 255, Txt::OPC_UA_Client_Gateway_Byte_1 + i});
    }
    // The node id is always checked against 1 to 127, while the delay is checked only when the
    // network start flag is on.
    checks.push_back({&p.CANopen_IDDev, 1, 127, Txt::CANopen_Node_Id_Range});
    if (p.CANopen_Network_Start)
        checks.push_back({&p.CANopen_Delay, 0, 255, Txt::CANopen_Delay_Range});
    checks.push_back({&p.CANopen_SDO_TimeOut, 0, 100000, Txt::SDO_Client_Timeout_Range});
    checks.push_back({&p.NTP_Poll_Time, 0, 10000000, Txt::NTP_Poll_Time_Range});

    for (const Range_Check& c : checks) {
        // Text that does not parse reads as -1, which is below every Min here, so an empty or
        // non-numeric field fails. For example, "" gives -1 < 0, and "256" in a DNS byte gives 256
        // > 255.
        const std::int32_t v = Str_To_Int_Def(*c.Text, -1);
        if (v < c.Min || v > c.Max)
            return c.Message;
    }
    // 0 means every check passed, and Controllo_Dati treats it as no fault.
    return 0;
}

bool Controllo_Dati(const Communication_Parameters& params, const Text_Table& texts, Prompter& ask)
{
    const int fault = Communication_Parameters_Fault(params);
    if (fault == 0)
        return true;
    ask.Error(texts.Text(fault));
    return false;
}

QByteArray Communication_Parameters_To_Xml(const Communication_Parameters& p)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Par_Gen");
    Add_Comment(doc, QStringLiteral("SW_VERSION = 1.000"));

    auto text = [&](const char* name, const QString& value) { Add_Text_Element(root, name, value); };
    // Flags are written as "1" or "0", matching the load side, where only "1" reads as true.
    auto flag = [&](const char* name, bool value) { text(name, value ? QStringLiteral("1") : QStringLiteral("0")); };
    auto address = [&](const char* prefix, const std::array<QString, 4>& value) {
        for (int i = 0; i < 4; ++i)
            text(Indexed(prefix, i).constData(), value[std::size_t(i)]);
    };

    address("OPC_UA_Client_IP", p.OPC_UA_Client_IP);
    address("OPC_UA_Client_SM", p.OPC_UA_Client_SM);
    address("OPC_UA_Client_GAT", p.OPC_UA_Client_GAT);
    flag("OPC_UA_Client_EN_GAT", p.OPC_UA_Client_EN_GAT);
    text("Eth_Conn_Device_Name", p.Eth_Conn_Device_Name);
    flag("Eth_Conn_DHCP_Cable", p.Eth_Conn_DHCP_Cable);
    flag("Eth_Conn_DHCP_WiFi", p.Eth_Conn_DHCP_WiFi);
    flag("Eth_Conn_Enable_DNS", p.Eth_Conn_Enable_DNS);
    address("Eth_Conn_Primary_DNS", p.Eth_Conn_Primary_DNS);
    address("Eth_Conn_Secondary_DNS", p.Eth_Conn_Secondary_DNS);
    text("CANopen_IDDev", p.CANopen_IDDev);
    // The bit rate is written as a decimal number and is read back with Str_To_Int_Def.
    text("CANopen_BAUDRATE", QString::number(p.CANopen_BAUDRATE));
    flag("CANopen_Set_Operational", p.CANopen_Set_Operational);
    flag("CANopen_Network_Start", p.CANopen_Network_Start);
    text("CANopen_Delay", p.CANopen_Delay);
    text("CANopen_SDO_TimeOut", p.CANopen_SDO_TimeOut);
    text("NTP_Server_URL", p.NTP_Server_URL);
    text("NTP_Poll_Time", p.NTP_Poll_Time);
    return Xml_To_Bytes(doc);
}

// The success flag and any error text come directly from Write_File_Atomic.
bool Save_Communication_Parameters(const Communication_Parameters& params, const QString& path, QString* error)
{
    return Write_File_Atomic(path, Communication_Parameters_To_Xml(params), error);
}

} // namespace swx
