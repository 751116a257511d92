#pragma once
// The UDP protocol between the updater (Ethernet_Update) and the device's boot loader, here
// played by the simulator x9k41-sim.
//
// Every datagram starts with a 12-byte header, all numbers little-endian:
//   0  2  magic "X9"
//   2  1  protocol version (1)
//   3  1  type; a reply carries the request's type with bit 7 set
//   4  4  session: chosen at random by the updater for one run; HELLO opens it on the device
//   8  4  sequence number: one more for every request of the session; a reply carries its
//         request's session and sequence number
// followed by the payload. Every reply's payload starts with one status byte (0 accepted,
// otherwise refused, followed by the reason as UTF-8 text).
//
// The updater sends one request at a time and repeats it when no reply comes (stop and wait);
// the device answers a repeated sequence number with the reply it gave before, without doing
// the request twice. Transfers, commands and the start of the application go to the boot port;
// read-back requests go to the secondary boot port.
//
// Requests and their payloads:
//   HELLO    -                                          reply: device name (UTF-8)
//   BEGIN    address u32, length u32, CRC-32 u32, flags u8 (bit 0 erase the range first)
//   DATA     offset u32, up to 1024 bytes
//   END      -        the device checks that every byte came and the CRC-32, then stores the
//                     bytes in its memory (bank 1 must also carry a correct checksum)
//   READ     address u32, length u16 (at most 1024)     reply: the bytes
//   COMMAND  address u32, command u8, up to 64 bytes    the device stores the bytes there
//   GO_APP   -        the device leaves the boot loader and starts its application
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace swx::boot {

constexpr std::uint8_t Protocol_Version = 1;
constexpr int Header_Size = 12;
constexpr int Max_Chunk = 1024;
constexpr int Max_Command_Data = 64;
constexpr std::uint8_t Reply_Bit = 0x80;

enum Type : std::uint8_t {
    Hello = 1,
    Begin = 2,
    Data = 3,
    End = 4,
    Read = 5,
    Command = 6,
    Go_App = 7,
};

enum Status : std::uint8_t { Accepted = 0, Refused = 1 };

constexpr std::uint8_t Flag_Erase = 0x01;

struct Packet {
    std::uint8_t Kind = 0;
    std::uint32_t Session = 0;
    std::uint32_t Sequence = 0;
    QByteArray Payload;
};

QByteArray Encode(const Packet& p);
// False when `bytes` is not a packet of this protocol (wrong magic or version, too short).
bool Decode(const QByteArray& bytes, Packet& out);

void Put_U16(QByteArray& out, std::uint16_t v);
void Put_U32(QByteArray& out, std::uint32_t v);
// Little-endian reads; the caller checks the size first.
std::uint16_t Get_U16(const QByteArray& in, qsizetype at);
std::uint32_t Get_U32(const QByteArray& in, qsizetype at);

// CRC-32 (the polynomial of zip and Ethernet, reflected, initial and final value 0xFFFFFFFF).
std::uint32_t Crc32(const QByteArray& bytes);

QString Type_Name(std::uint8_t kind);

} // namespace swx::boot
