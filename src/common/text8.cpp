/*
 * Converts between QString and 8-bit text by keeping low bytes or widening them, and maps
 * windows-1252 bytes through a 32-entry table for 0x80..0x9F.
 */
#include "common/text8.h"

namespace swx {
namespace {

// Windows-1252 characters for the bytes 0x80..0x9F; 0 marks the five unassigned codes.
constexpr char16_t Cp1252_High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

} // namespace

char16_t Windows_1252_Char(unsigned char b)
{
    return b >= 0x80 && b <= 0x9F ? Cp1252_High[b - 0x80] : char16_t(b);
}

QByteArray To_8Bit(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    // Masking keeps only the low byte: U+20AC becomes 0xAC, so characters above U+00FF do not
    // survive a round trip.
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(text[i].unicode() & 0xFF);
    return out;
}

QString From_8Bit(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace swx
