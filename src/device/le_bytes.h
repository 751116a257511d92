#pragma once
// The device reads every multi-byte value of its banks little-endian: the one writer and the one
// reader of such values.
#include <QByteArray>
#include <concepts>
#include <cstdint>

namespace swx::device {

// Stores `value` at `offset` of `buf`, lowest byte first. The field must lie inside `buf`.
template <std::unsigned_integral T>
void Put_Le(QByteArray& buf, qsizetype offset, T value)
{
    Q_ASSERT(offset >= 0 && offset <= buf.size() - qsizetype(sizeof(T)));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        buf[offset + qsizetype(i)] = char(static_cast<unsigned char>((std::uint64_t(value) >> (8 * i)) & 0xFFu));
}

// The value at `offset` of `buf`, lowest byte first. Bytes outside `buf` read as 0, so a short
// or damaged bank still reads without leaving the buffer.
template <std::unsigned_integral T>
T Get_Le(const QByteArray& buf, qint64 offset)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const qint64 at = offset + qint64(i);
        if (at >= 0 && at < buf.size())
            v |= std::uint64_t(static_cast<unsigned char>(buf[qsizetype(at)])) << (8 * i);
    }
    return static_cast<T>(v);
}

} // namespace swx::device
