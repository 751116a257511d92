/*
 * Locale-independent text helpers: trimming blanks and control characters at both ends,
 * upper-casing only a..z, and a case-blind list lookup built on that upper-casing.
 */
#include "common/ascii_text.h"

namespace swx {

QString Trim_Blanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= u' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= u' ')
        --e;
    return text.mid(b, e - b);
}

QString Upper_Ascii(const QString& text)
{
    QString out = text;
    // Subtracting 32 maps a..z onto A..Z; letters outside ASCII, such as é, keep their case.
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

int Index_Ignoring_Ascii_Case(const QStringList& list, const QString& text)
{
    const QString key = Upper_Ascii(text);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (Upper_Ascii(list[i]) == key)
            return int(i);
    return -1;
}

} // namespace swx
