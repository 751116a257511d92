#pragma once
// The OPC UA client area at the end of bank 2: header, server records, variable records and the
// string section that the device walks by device addresses.
#include "image/image_files.h"
#include "image/parameter_block.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace swx {

// Device address of the area (bank 2 is loaded at 0x80000, the rule tables take 0xE000 bytes).
constexpr std::uint32_t OPC_UA_Area_Base = 0x8E000;

// Appends the OPC UA client area to `bank2`, which holds the rule tables on entry, so that the
// area starts at device address `base`. `ntp` carries the NTP server name and poll time read from
// the parameter file. Returns false with a message naming the file when the OPC UA client file
// cannot be compiled; the build is then refused.
bool Append_OPC_UA_Area(const Image_Files& files, const Ntp_Settings& ntp, std::uint32_t base, QByteArray& bank2,
                        QString* error = nullptr);

} // namespace swx
