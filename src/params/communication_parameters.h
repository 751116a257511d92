#pragma once
// The converter's communication parameters as the user edits them, the file ParGen.xml that
// holds them, and their validation before saving.
#include "common/xml_util.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace swx {

class Prompter;
class Text_Table;

// Every numeric field keeps the text as typed; it is read as a number only for validation and by
// the image builder, and written back to the file unchanged.
struct Communication_Parameters {
    std::array<QString, 4> OPC_UA_Client_IP{"192", "168", "0", "5"};
    std::array<QString, 4> OPC_UA_Client_SM{"255", "255", "255", "0"};
    std::array<QString, 4> OPC_UA_Client_GAT{"192", "168", "0", "1"};
    bool OPC_UA_Client_EN_GAT = false;
    QString Eth_Conn_Device_Name;
    bool Eth_Conn_DHCP_Cable = false;
    bool Eth_Conn_DHCP_WiFi = false;
    bool Eth_Conn_Enable_DNS = false;
    std::array<QString, 4> Eth_Conn_Primary_DNS{"8", "8", "8", "8"};
    std::array<QString, 4> Eth_Conn_Secondary_DNS{"8", "8", "4", "4"};
    QString CANopen_IDDev = QStringLiteral("1");
    int CANopen_BAUDRATE = 5; // index into Bit_Rate_Texts
    bool CANopen_Set_Operational = false;
    bool CANopen_Network_Start = false;
    QString CANopen_Delay = QStringLiteral("0");
    QString CANopen_SDO_TimeOut = QStringLiteral("10000");
    QString NTP_Server_URL = QStringLiteral("pool.ntp.org");
    QString NTP_Poll_Time = QStringLiteral("1000");

    bool operator==(const Communication_Parameters&) const = default;
};

// The bit-rate list: index 0..8. The window adds an empty tenth entry.
extern const std::array<const char*, 9> Bit_Rate_Texts;

// Loads `path` into `params`, field by field: a missing file or element gives that field's
// default, a flag is set only by the text "1". A file that is not well-formed gives every default
// and a Malformed result whose Error names the file.
Xml_Load_Result Load_Communication_Parameters(const QString& path, Communication_Parameters& params);

// The text-table index of the first failing check, or 0 when every check passes.
int Communication_Parameters_Fault(const Communication_Parameters& params);

// Validation before saving: shows the first fault in an error box and returns false.
bool Controllo_Dati(const Communication_Parameters& params, const Text_Table& texts, Prompter& ask);

// The file's content: root Par_Gen with one element per field, then the version comment.
QByteArray Communication_Parameters_To_Xml(const Communication_Parameters& params);

// Writes the file whole and atomically (no validation). False with a reason naming the file.
bool Save_Communication_Parameters(const Communication_Parameters& params, const QString& path,
                                   QString* error = nullptr);

} // namespace swx
