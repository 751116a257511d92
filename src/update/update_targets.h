#pragma once
// Where the update puts each file in the device's memory, and the bank-1 facts the device checks.
// The job file, the updater and the device simulator all take them from here.
#include "device/layout.h"

#include <cstdint>

namespace swx::update {

// Device addresses of the three transfers. The job file writes them as the fixed texts beside them.
constexpr std::uint32_t Firmware_Address = 0x8000;
constexpr const char* Firmware_Address_Text = "0x8000";
constexpr std::uint32_t Bank1_Address = device::bank1::Address;
constexpr const char* Bank1_Address_Text = "0x07000";
constexpr std::uint32_t Bank2_Address = device::bank2::Address;
constexpr const char* Bank2_Address_Text = "0x80000";

// Bank 1 is the 2048-byte parameter block; its last four bytes hold the unsigned 32-bit sum of
// all bytes before them, little-endian.
constexpr std::uint32_t Bank1_Size = device::bank1::Size;
constexpr std::uint32_t Bank1_Checksum_Offset = device::bank1::Checksum;
// Room the device has for bank 2.
constexpr std::uint32_t Bank2_Capacity = device::Bank_Room;

// UDP ports of the device's boot loader and application, as the job file names them.
constexpr std::uint16_t Application_Port = 10000;
constexpr std::uint16_t Boot_Port = 2008;
constexpr std::uint16_t Boot_Port_Sec = 2007;

} // namespace swx::update
