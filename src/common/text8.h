#pragma once
// 8-bit texts: the banks and the search library carry each 16-bit character as its low byte.
#include <QByteArray>
#include <QString>

namespace swx {

// The low byte of each UTF-16 unit of `text`.
QByteArray To_8Bit(const QString& text);
// Each byte as the character of the same code (0..255).
QString From_8Bit(const QByteArray& bytes);
// The character of the byte `b` in windows-1252, or 0 for the five bytes that code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char16_t Windows_1252_Char(unsigned char b);

} // namespace swx
