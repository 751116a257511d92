#pragma once
// The six CANopen rule tables at the start of bank 2, each a fixed number of 32-byte records.
#include "image/image_files.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace swx {

class Parameter_Block;

constexpr int Rule_Record_Size = 32;
// Bytes of the six tables together; the OPC UA area follows them.
constexpr int Rule_Tables_Size = 57344;

struct Rule_Table_Layout {
    int Offset;       // in bank 2
    int Records;      // fixed number of 32-byte records
    int Count_Offset; // of the row count in the parameter block
};

// SDO server read, SDO server write, SDO client read, SDO client write, receive PDO, transmit PDO.
inline constexpr std::array<Rule_Table_Layout, 6> Rule_Tables = {{
    {0x0000, 512, 0x0AC},
    {0x4000, 512, 0x0B0},
    {0x8000, 256, 0x0B4},
    {0xA000, 256, 0x0B8},
    {0xC000, 128, 0x0BC},
    {0xD000, 128, 0x0C0},
}};

// A record that holds no rule: zero bytes except the eight position slots at 12..27, all 0xFF.
QByteArray Empty_Rule_Record();

// Writes the six rule tables from the project's rule files into `bank2`, which is empty on entry
// and holds exactly Rule_Tables_Size bytes on success, and stores each table's row count in
// `block`. Returns false with a message naming the file when a rule file cannot be compiled; the
// build is then refused.
bool Write_Rule_Tables(const Image_Files& files, Parameter_Block& block, QByteArray& bank2, QString* error = nullptr);

} // namespace swx
