#pragma once
// The OPC UA client area at the end of bank 2: the NTP settings, the enabled servers with their
// connection settings and, per server, the enabled variables it reads into or writes from the
// data array. The device walks the area by device addresses: the header points to the server
// table, each server to its variable records, each text field to a text of the string section.
//
//   base             header
//   base + header    n server records
//   ...              R variable records, server by server
//   S                one zero byte: the address of every empty text
//   S + 1 ...        the texts, 8-bit; connection texts end with a zero byte, node identifier
//                    texts do not (their length is in the variable record)
//
// Record sizes and field offsets: device/layout.h (device::opcua_area). The builder reads
// OPC_UA_Client.xml itself, with its own fallbacks, and shares only the value domains and the
// integer text syntax with the editor.
#include "device/layout.h"
#include "opcua/opcua_domains.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace swx::image {

struct TOPC_UA_Var {
    std::uint16_t namespaceIndex = 0;
    std::uint16_t identifierType = 0;
    std::uint32_t numeric = 0;
    QString Astring;
    std::uint32_t Astring_add = 0;
    TOPC_UA_Guid Guid;
    QString byteString;
    std::uint32_t byteString_add = 0;
    std::uint32_t position = 0;
    std::uint32_t time = 0;
    std::uint8_t Atype = 0;
    std::uint8_t is_read = 0;
    std::uint8_t options = 0; // device::opcua_area::Opt_* bits
    std::uint8_t StartBit = 0;
    std::uint16_t Start = 0;
    std::uint16_t Tot = 0;
};

// The image's server record (not the editor's class of the same name).
struct TOPC_UA_Server {
    QString server_address;
    std::uint32_t server_address_add = 0;
    std::uint32_t user_pass_auth_flag = 0;
    QString username;
    std::uint32_t username_add = 0;
    QString password;
    std::uint32_t password_add = 0;
    QString cert;
    std::uint32_t cert_add = 0;
    QString priv_key;
    std::uint32_t priv_key_add = 0;
    std::uint32_t security_type = 0; // security type code + 1
    std::uint32_t security_policy = 0;
    std::uint32_t num_requests = 0;
    std::vector<TOPC_UA_Var> requests;
    std::uint32_t requests_add = 0;
};

struct TOPC_UA_Main {
    std::uint32_t base = device::opcua_area::Address;
    std::uint32_t server_number = 0;
    std::uint32_t ntp_poll = 0;
    QString ntp_address;
    std::uint32_t ntp_address_add = 0;
    std::vector<TOPC_UA_Server> opcua_server;
    std::uint32_t opcua_server_add = 0;
    // Length of the serialized area in bytes (known once the addresses are assigned).
    std::uint64_t area_size = 0;
};

// Fills `model` from the OPC UA client file at `path` and assigns every address, the area
// starting at `base`. A missing file gives no servers (and opcua_server_add 0). A file that is
// not well-formed, lacks a structure element of an enabled server, or has an enabled variable
// whose NameSpaceIndex, Position (or, for a read variable, Time) is no number gives false and a
// readable reason in `error`.
bool Read_OPC_UA_Client(const QString& path, std::uint32_t base, const QString& ntp_address,
                        std::uint32_t ntp_poll, TOPC_UA_Main& model, QString* error = nullptr);

// Appends the area's bytes to `bank` unless it would not fit into `room` bytes; then returns
// false with a message that says by how many bytes it is too large, and `bank` is unchanged.
bool Write_OPC_UA_Area(const TOPC_UA_Main& model, std::uint64_t room, QByteArray& bank, QString* error = nullptr);

} // namespace swx::image
