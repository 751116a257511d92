#pragma once
// Bank 1: the parameter block the device loads at device::bank1::Address, and the reading of the
// communication parameters file into it (with the builder's own fallbacks).
#include "device/le_bytes.h"

#include <QByteArray>
#include <QString>
#include <concepts>
#include <cstdint>

namespace swx {

class Parameter_Block {
public:
    // A block in the state of a project without a parameter file: counts, table addresses, area
    // address and checksum zero.
    Parameter_Block();

    // Stores `value` little-endian at `offset` (a field of device::bank1).
    template <std::unsigned_integral T>
    void Set(int offset, T value)
    {
        device::Put_Le(Data, offset, value);
    }
    // Copies `bytes` to `offset` (the caller keeps them inside the block).
    void Set_Bytes(int offset, const QByteArray& bytes);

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
