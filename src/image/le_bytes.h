/*
 * The Put functions overwrite bytes already in the buffer, the Append functions grow it, and the
 * Get functions read back, lowest byte first. Put and Get check no bounds, so their offsets must
 * already lie inside the buffer.
 */
#pragma once
// Little-endian stores into byte buffers, as the device reads every multi-byte value of its banks.
#include <QByteArray>
#include <cstdint>

namespace swx {

inline void Put_U8(QByteArray& buf, qsizetype offset, std::uint8_t value)
{
    buf[offset] = char(value);
}
inline void Put_U16(QByteArray& buf, qsizetype offset, std::uint16_t value)
{
    buf[offset] = char(value & 0xFF);
    buf[offset + 1] = char(value >> 8);
}
inline void Put_U32(QByteArray& buf, qsizetype offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        buf[offset + i] = char((value >> (8 * i)) & 0xFF);
}
inline void Append_U8(QByteArray& buf, std::uint8_t value)
{
    buf.append(char(value));
}
inline void Append_U16(QByteArray& buf, std::uint16_t value)
{
    buf.append(char(value & 0xFF));
    buf.append(char(value >> 8));
}
inline void Append_U32(QByteArray& buf, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        buf.append(char((value >> (8 * i)) & 0xFF));
}
inline std::uint8_t Get_U8(const QByteArray& buf, qsizetype offset)
{
    return std::uint8_t(buf[offset]);
}
inline std::uint16_t Get_U16(const QByteArray& buf, qsizetype offset)
{
    // Each byte is cast to uint8_t before shifting, so a byte above 0x7F does not sign-extend into
    // the high bits.
    return std::uint16_t(std::uint8_t(buf[offset]) | (std::uint8_t(buf[offset + 1]) << 8));
}
inline std::uint32_t Get_U32(const QByteArray& buf, qsizetype offset)
{
    std::uint32_t v = 0;
    // Starts at the highest byte and shifts the earlier ones up: bytes 0x78 0x56 0x34 0x12 give
    // 0x12345678.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(buf[offset + i]);
    return v;
}

} // namespace swx
