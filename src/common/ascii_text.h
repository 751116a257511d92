#pragma once
// Text helpers that never depend on the locale: trimming blanks and upper-casing a..z.
#include <QString>
#include <QStringList>

namespace swx {

// `text` without the characters of code 32 or less (blanks and control characters) at either end.
QString Trim_Blanks(const QString& text);
// `text` with the letters a..z in upper case and every other character as it is.
QString Upper_Ascii(const QString& text);
// Index of the first entry of `list` equal to `text` when a..z and A..Z count as one; -1 if none.
int Index_Ignoring_Ascii_Case(const QStringList& list, const QString& text);

} // namespace swx
