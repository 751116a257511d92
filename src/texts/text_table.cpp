/*
 * Keeps the table of user texts. Load_Default_Texts sizes it to Text_Count entries of a single
 * space and lays the built-in English texts over them. Load_Language_File reads a whole file,
 * Decode_Language_File turns its bytes into text by byte-order mark or Windows-1252, and
 * Apply_Language_Text replaces single entries from its STR lines. Entries are only replaced, never
 * added, so the size set by Load_Default_Texts bounds every later index.
 */
#include "texts/text_table.h"

#include "common/ascii_text.h"
#include "common/file_read.h"
#include "common/text8.h"
#include "texts/default_texts.h"

#include <QStringDecoder>

namespace swx {
namespace {

// A plain decimal integer with an optional sign.
bool To_Decimal(const QString& s, int& value)
{
    // Accepts an optional sign and at least one digit, nothing else; magnitudes above 2147483647
    // fail. So "+12" gives 12, while "1 2", "-" and "" give false.
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == u'+' || s[0] == u'-') {
        negative = s[0] == u'-';
        i = 1;
    }
    if (i >= s.size())
        return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        if (v > 0x7FFFFFFF)
            return false;
    }
    // value is written only on success; on false the caller's variable keeps its old value.
    value = int(negative ? -v : v);
    return true;
}

} // namespace

void Text_Table::Load_Default_Texts()
{
    Texts.clear();
    Texts.reserve(Text_Count);
    for (int i = 0; i < Text_Count; ++i)
        Texts.append(QStringLiteral(" "));
    for (int k = 0; k < Default_Texts_Count; ++k) {
        const Default_Text& d = Default_Texts[k];
        // Indices outside the table are skipped rather than growing it.
        if (d.Index >= 0 && d.Index < Text_Count)
            Texts[d.Index] = QString::fromUtf8(d.Text);
    }
}

QString Text_Table::Text(int index) const
{
    if (index < 0 || index >= Texts.size())
        return QString();
    return Texts[index];
}

void Text_Table::Set_Text(int index, const QString& text)
{
    if (index >= 0 && index < Texts.size())
        Texts[index] = text;
}

QString Text_Table::Decode_Language_File(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return d(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return d(bytes.mid(2));
    }
    // Each byte becomes one character, so the text has exactly as many characters as the file has
    // bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The five bytes windows-1252 leaves unassigned read as the control character of their code.
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const char16_t c = Windows_1252_Char(b);
        out[i] = QChar(c != 0 ? c : char16_t(b));
    }
    return out;
}

bool Text_Table::Load_Language_File(const QString& path)
{
    QByteArray bytes;
    if (Read_File_Whole(path, bytes) != File_Read_Status::Ok)
        return false;
    Apply_Language_Text(Decode_Language_File(bytes));
    return true;
}

void Text_Table::Apply_Language_Text(const QString& text)
{
    static const QString Pilcrow(QChar(0x00B6));
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = text.mid(pos, end - pos);
        // CR LF, CR or LF end a line.
        pos = end;
        if (pos < n && text[pos] == u'\r') {
            ++pos;
            if (pos < n && text[pos] == u'\n')
                ++pos;
        } else if (pos < n) {
            ++pos;
        }

        const QString s = Trim_Blanks(line);
        // Only lines that start with STR after trimming are entries; every other line, blank or
        // not, is skipped.
        if (!s.startsWith(QStringLiteral("STR")))
            continue;
        const qsizetype p = s.indexOf(u'=') + 1; // 1-based, 0 when none
        const qsizetype fieldLength = p - 5;
        const QString field = fieldLength > 0 ? s.mid(3, fieldLength) : QString();
        int index = 0;
        // With no "=", p is 0, the field length is negative and the field is empty, so the line is
        // skipped like one with a non-numeric index.
        if (!To_Decimal(Trim_Blanks(field), index))
            continue;
        if (index < 0 || index >= Texts.size())
            continue;
        QString t = Trim_Blanks(s.mid(p));
        // An empty value leaves the entry with the text it already has.
        if (t.isEmpty())
            continue;
        // Everything from "/#/" on is a remark.
        const qsizetype comment = t.indexOf(QStringLiteral("/#/"));
        if (comment >= 0) {
            t = Trim_Blanks(t.left(comment));
            if (t.isEmpty())
                continue;
        }
        // Pilcrows fence the text, keeping blanks at its ends. "¶ Hello ¶ x" loses its first
        // pilcrow and is cut at the second, which yields " Hello ".
        if (t.startsWith(Pilcrow))
            t.remove(0, 1);
        const qsizetype stop = t.indexOf(Pilcrow);
        if (stop >= 0)
            t.truncate(stop);
        Texts[index] = t;
    }
}

} // namespace swx
