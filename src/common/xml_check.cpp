/*
 * Checks that a byte array is a well-formed XML 1.0 document without a document type declaration
 * and, when it is, hands back the document as UTF-8. Decode settles the encoding from the byte
 * order mark, the first bytes and the declaration, then converts the text to UTF-8 or returns a
 * fault of the encoding as a whole. Check_Characters finds the first byte that is not valid UTF-8
 * or not an allowed character. Grammar then reads the text before that point by byte offsets,
 * iteratively, with an explicit stack of open elements. Check_Xml_Document keeps the earliest
 * fault and only then turns its byte offset into a line and column.
 */
#include "common/xml_check.h"

#include "common/text8.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace swx {
namespace {

// A fault found at a byte offset of the UTF-8 text; its line and column are worked out only
// when it is reported.
struct Fault_At {
    // A byte offset into the converted UTF-8 text, not into the file; for a UTF-16 file the two
    // differ.
    qsizetype Offset = 0;
    QString What;
};

bool Is_Space(char32_t c)
{
    // The four characters of XML's S production: space, tab, carriage return and line feed.
    return c == 0x20 || c == 0x9 || c == 0xD || c == 0xA;
}

// The characters XML 1.0 allows in a document.
bool Is_Xml_Char(char32_t c)
{
    // Tab, LF and CR are the only controls below U+0020 allowed; the surrogates U+D800..U+DFFF and
    // the values U+FFFE and U+FFFF are refused.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool Is_Name_Start(char32_t c)
{
    // XML 1.0's NameStartChar ranges: ASCII letters, ':' and '_', and wide blocks above U+00BF
    // that leave out U+00D7, U+00F7 and the combining marks U+0300..U+036F.
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool Is_Name_Char(char32_t c)
{
    // Adds the characters allowed after the first: digits, '-', '.', U+00B7 and the combining
    // ranges U+0300..U+036F and U+203F..U+2040.
    return Is_Name_Start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Is_Name_Char for the characters below U+0080, as a table: names are read a byte at a time.
constexpr std::array<bool, 128> Ascii_Name_Char = [] {
    // Filled at compile time, this table must agree with Is_Name_Char below U+0080. The first
    // character of a name goes through Is_Name_Start instead, so digits and '-' here serve only
    // the later characters.
    std::array<bool, 128> t{};
    for (int c = 0; c < 128; ++c)
        t[std::size_t(c)] = c == ':' || c == '_' || c == '-' || c == '.' || (c >= 'A' && c <= 'Z') ||
                            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    return t;
}();

// Decodes one UTF-8 sequence of at most `n` bytes at `p`. Returns its length, or 0 when the
// bytes are no valid sequence (overlong forms, surrogates and values above U+10FFFF included).
int Decode_Utf8(const unsigned char* p, qsizetype n, char32_t& c)
{
    // Example: E2 82 AC gives 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C =
    // 0x20AC, which is at least min 0x800, so the length is 3.
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    int len = 0;
    char32_t min = 0;
    // The lead byte fixes the length and the smallest value of that length; C0 and C1 fall through
    // to the refusal, since they could only start overlong two-byte forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut by the end of the available bytes counts as invalid.
    if (n < len)
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[k] & 0x3F);
    }
    // E0 80 80 decodes to 0, below min 0x800, and is refused as overlong; F4 90 80 80 passes the
    // lead test but decodes to 0x110000, above U+10FFFF.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return len;
}

void Append_Utf8(QByteArray& out, char32_t c)
{
    // The inverse of Decode_Utf8 for one code point. Callers pass only valid code points, so no
    // range is checked: U+20AC gives E2 82 AC.
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

QString Hex_Byte(unsigned char b)
{
    // Upper-case and padded to two digits: 10 gives 0x0A.
    return QStringLiteral("0x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString Code_Point(char32_t c)
{
    // Padded to at least four digits: 0 gives U+0000 and 0x1F600 gives U+1F600.
    return QStringLiteral("U+") + QString::number(qulonglong(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// Line and column of the byte `offset` of the UTF-8 text: lines end at LF, CR or CR LF; columns
// count characters.
void Line_Column(std::string_view text, qsizetype offset, qint64& line, qint64& column)
{
    // Walks the text from its start on each call; it is called only while a message is being
    // built.
    line = 1;
    column = 1;
    for (qsizetype k = 0; k < offset && k < qsizetype(text.size()); ++k) {
        const unsigned char b = static_cast<unsigned char>(text[std::size_t(k)]);
        if (b == '\n') {
            ++line;
            column = 1;
        } else if (b == '\r') {
            // CR LF counts as a single line break: the LF is skipped together with its CR.
            if (k + 1 < offset && text[std::size_t(k + 1)] == '\n')
                ++k;
            ++line;
            column = 1;
        } else if ((b & 0xC0) != 0x80) {
            ++column;
        }
    }
}

// ----- Encodings -------------------------------------------------------------------------

enum class Encoding { Utf8, Utf16LE, Utf16BE, Latin1, Ascii, Cp1252 };

QString Upper(std::string_view s)
{
    // The name is ASCII by the time it gets here, so Latin-1 conversion and toUpper only fold
    // a..z: "utf-8" becomes "UTF-8".
    return QString::fromLatin1(s.data(), qsizetype(s.size())).toUpper();
}

// The encoding name of an XML declaration at the start of `text` (ASCII-compatible), and the
// offset where the name starts. Read leniently: a declaration that this does not understand
// gives nothing here, and the grammar check reports what is wrong with it.
struct Declared {
    // A view into the text given to Declared_Encoding; empty when no usable encoding name was
    // found.
    std::string_view Name;
    // Offset of the name's first character in that text, where a mismatch is reported.
    qsizetype Offset = 0;
    bool Has_Declaration = false;
};

Declared Declared_Encoding(std::string_view text)
{
    Declared d;
    // A declaration is "<?xml" followed by a blank or '?', so a processing instruction such as
    // "<?xml-stylesheet" is not taken for one.
    if (text.substr(0, 5) != "<?xml" || text.size() < 6 ||
        !(Is_Space(static_cast<unsigned char>(text[5])) || text[5] == '?'))
        return d;
    d.Has_Declaration = true;
    // Only the first 1024 bytes are searched for the closing "?>"; without one there, the
    // declaration gives no name.
    const std::size_t end = text.substr(0, 1024).find("?>");
    if (end == std::string_view::npos)
        return d;
    const std::string_view decl = text.substr(0, end);
    std::size_t at = 5;
    // An "encoding" not preceded by a blank, as inside another word, is passed over and the search
    // goes on. at is at least 5, so at - 1 stays inside the view.
    while ((at = decl.find("encoding", at)) != std::string_view::npos) {
        if (!Is_Space(static_cast<unsigned char>(decl[at - 1]))) {
            at += 8;
            continue;
        }
        std::size_t k = at + 8;
        while (k < decl.size() && Is_Space(static_cast<unsigned char>(decl[k])))
            ++k;
        // From the first properly placed "encoding" on, any deviation ends the search with no
        // name.
        if (k >= decl.size() || decl[k] != '=')
            return d;
        ++k;
        while (k < decl.size() && Is_Space(static_cast<unsigned char>(decl[k])))
            ++k;
        if (k >= decl.size() || (decl[k] != '"' && decl[k] != '\''))
            return d;
        const char quote = decl[k++];
        const std::size_t close = decl.find(quote, k);
        if (close == std::string_view::npos)
            return d;
        // EncName ::= [A-Za-z] ([A-Za-z0-9._] | '-')*; a malformed name is left to the grammar.
        const std::string_view name = decl.substr(k, close - k);
        // OR-ing 0x20 folds A..Z onto a..z, so one range test covers both cases.
        const auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
        if (name.empty() || !letter(name[0]))
            return d;
        for (const char c : name)
            if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
                return d;
        d.Name = name;
        d.Offset = qsizetype(k);
        return d;
    }
    return d;
}

bool Is_Utf8_Name(const QString& n)
{
    // Names arrive upper-cased, so "utf-8" in the file matches as well.
    return n == QLatin1String("UTF-8") || n == QLatin1String("UTF8");
}

// The UTF-16 names that fit a text of byte order `little`.
bool Is_Utf16_Name(const QString& n, bool little)
{
    // A name without a byte order fits either order; an explicit UTF-16LE or UTF-16BE must match
    // the text's order.
    return n == QLatin1String("UTF-16") || n == QLatin1String("UTF16") ||
           n == (little ? QLatin1String("UTF-16LE") : QLatin1String("UTF-16BE"));
}

bool Is_Any_Utf16_Name(const QString& n)
{
    // Any UTF-16 name, with or without an order, and the UCS-2 names; used to refuse such a
    // declaration in a file that is not UTF-16.
    return n.startsWith(QLatin1String("UTF-16")) || n.startsWith(QLatin1String("UTF16")) ||
           n == QLatin1String("UCS-2") || n == QLatin1String("ISO-10646-UCS-2");
}

std::optional<Encoding> Eight_Bit_Encoding(const QString& n)
{
    if (Is_Utf8_Name(n))
        return Encoding::Utf8;
    // The names recognised for ISO-8859-1. A name not listed anywhere in this function gives no
    // encoding, and so the "not read" fault.
    static const char* const latin1[] = {"ISO-8859-1", "ISO_8859-1", "ISO8859-1", "LATIN1", "LATIN-1",
                                         "L1",         "ISO-IR-100", "CP819",     "IBM819"};
    for (const char* l : latin1)
        if (n == QLatin1String(l))
            return Encoding::Latin1;
    if (n == QLatin1String("US-ASCII") || n == QLatin1String("ASCII"))
        return Encoding::Ascii;
    if (n == QLatin1String("WINDOWS-1252") || n == QLatin1String("CP1252"))
        return Encoding::Cp1252;
    return std::nullopt;
}

// The document as UTF-8, or the first fault of its encoding. A fault inside the characters
// leaves the text converted up to that point in `Text` with the fault at its end.
struct Decoded {
    QByteArray Text;
    // Set by Decode_Utf16 and Decode_8Bit; Check_Xml_Document still checks the text before it for
    // earlier faults.
    std::optional<Fault_At> Fault;
    // A fault of the encoding as a whole (line and column already known).
    std::optional<Xml_Fault> Whole;
};

QString Quote_Name(std::string_view name)
{
    QString s = QString::fromUtf8(name.data(), qsizetype(name.size()));
    // Long names are cut to 40 characters plus "..." so that a message stays readable.
    if (s.size() > 40)
        s = s.left(40) + QStringLiteral("...");
    return QLatin1Char('"') + s + QLatin1Char('"');
}

Xml_Fault Whole_Fault(std::string_view text, qsizetype offset, const QString& what)
{
    Xml_Fault f;
    // Line and column are taken from the text the declaration was read in: the converted UTF-16
    // text, or the 8-bit text after any UTF-8 byte order mark.
    Line_Column(text, offset, f.Line, f.Column);
    f.What = what;
    return f;
}

void Decode_Utf16(const QByteArray& bytes, qsizetype from, bool little, Decoded& out)
{
    // A starting capacity of 1.5 UTF-8 bytes per 16-bit unit plus 16; Text grows beyond it when
    // needed.
    out.Text.reserve((bytes.size() - from) / 2 * 3 / 2 + 16);
    const auto unit = [&](qsizetype at) {
        const unsigned char a = static_cast<unsigned char>(bytes[at]);
        const unsigned char b = static_cast<unsigned char>(bytes[at + 1]);
        // Little endian puts the low byte first: 3C 00 gives U+003C in little endian and U+3C00 in
        // big endian.
        return char16_t(little ? (a | (b << 8)) : ((a << 8) | b));
    };
    qsizetype i = from;
    while (i < bytes.size()) {
        // An odd byte left at the end is half a unit.
        if (i + 1 >= bytes.size()) {
            // The fault's offset is where the converted text stops, so it is reported right after
            // the last character read.
            out.Fault = Fault_At{out.Text.size(), QStringLiteral("the UTF-16 text ends in the middle of a character")};
            return;
        }
        const char16_t u = unit(i);
        char32_t c = u;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a low one in the next unit. With fewer than four bytes left,
            // low is 0, which fails the range test.
            const char16_t low = i + 3 < bytes.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                out.Fault = Fault_At{out.Text.size(), QStringLiteral("a UTF-16 surrogate %1 without its pair").arg(Code_Point(u))};
                return;
            }
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
            // With the two bytes added below, the pair consumes four bytes.
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            // A low surrogate with no high one before it is refused the same way.
            out.Fault = Fault_At{out.Text.size(), QStringLiteral("a UTF-16 surrogate %1 without its pair").arg(Code_Point(u))};
            return;
        }
        Append_Utf8(out.Text, c);
        i += 2;
    }
}

void Decode_8Bit(const QByteArray& bytes, Encoding enc, const QString& declared, Decoded& out)
{
    // Bytes 0x80 and above become two or three UTF-8 bytes, hence an eighth more room to start
    // with.
    out.Text.reserve(bytes.size() + bytes.size() / 8);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        char32_t c = b;
        // US-ASCII has no characters for bytes 0x80 and above.
        if (enc == Encoding::Ascii && b >= 0x80) {
            out.Fault = Fault_At{out.Text.size(),
                                 QStringLiteral("the byte %1 is no character of %2, the encoding the declaration names")
                                     .arg(Hex_Byte(b), declared)};
            return;
        }
        if (enc == Encoding::Cp1252) {
            // For Latin-1 the byte is its own code point; windows-1252 differs only in 0x80..0x9F,
            // where for example 0x80 gives U+20AC.
            c = Windows_1252_Char(b);
            // Windows_1252_Char gives 0 both for unassigned bytes and for the byte 0. The byte 0
            // passes here, and Check_Characters then reports it as NUL.
            if (c == 0 && b != 0) {
                out.Fault = Fault_At{out.Text.size(),
                                     QStringLiteral("the byte %1 is no character of %2, the encoding the declaration names")
                                         .arg(Hex_Byte(b), declared)};
                return;
            }
        }
        Append_Utf8(out.Text, c);
    }
}

// Works out the encoding from the byte order mark, the first bytes and the declaration, and
// converts the document to UTF-8.
Decoded Decode(const QByteArray& bytes)
{
    Decoded out;
    // Past the end, b gives 0x100, which equals no byte, so a short file fails each pattern test
    // instead of being read out of range.
    const auto b = [&](qsizetype i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };

    // UTF-32 is detected by its byte order mark or by "<" in four bytes. This is tested before
    // UTF-16 because FF FE 00 00 also begins with the UTF-16 little-endian mark.
    if ((b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) ||
        (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF) ||
        (b(0) == 0x3C && b(1) == 0 && b(2) == 0 && b(3) == 0) || (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) == 0x3C)) {
        out.Whole = Xml_Fault{1, 1, QStringLiteral("the file is in UTF-32, which is not read (save it as UTF-8)")};
        return out;
    }

    // FF FE is little endian and FE FF big endian; the UTF-32 cases were ruled out above.
    const bool bom16 = (b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF);
    // Without a byte order mark, a first character that is ASCII in 16 bits gives UTF-16 away.
    const bool sniffed16 = !bom16 && bytes.size() >= 2 &&
                           ((b(0) == 0 && b(1) > 0 && b(1) < 0x80) || (b(0) > 0 && b(0) < 0x80 && b(1) == 0));
    if (bom16 || sniffed16) {
        // With a mark, FF FE means little endian; when the encoding was sniffed, a zero second
        // byte does.
        const bool little = bom16 ? b(0) == 0xFF : b(1) == 0;
        Decode_Utf16(bytes, bom16 ? 2 : 0, little, out);
        // The declaration is looked for in the converted text, where it is ASCII just as in 8-bit
        // files.
        const std::string_view text(out.Text.constData(), std::size_t(out.Text.size()));
        const Declared d = Declared_Encoding(text);
        const QString name = Upper(d.Name);
        const QString order = little ? QStringLiteral("UTF-16 (little endian)") : QStringLiteral("UTF-16 (big endian)");
        // A byte order mark settles the encoding, so a declaration is optional but must not name
        // another encoding.
        if (bom16) {
            if (!d.Name.empty() && !Is_Utf16_Name(name, little))
                out.Whole = Whole_Fault(text, d.Offset,
                                        QStringLiteral("the byte order mark says %1 but the declaration says %2")
                                            .arg(order, Quote_Name(d.Name)));
        } else if (d.Name.empty()) {
            // Without a mark, only a declaration that names UTF-16 in the matching order lets the
            // sniffed encoding stand.
            out.Whole = Xml_Fault{1, 1,
                                  QStringLiteral("the file looks like UTF-16 text but has neither a byte order mark nor "
                                                 "an encoding declaration (save it as UTF-8, or as UTF-16 with a byte "
                                                 "order mark)")};
        } else if (!Is_Utf16_Name(name, little)) {
            out.Whole = Whole_Fault(text, d.Offset,
                                    QStringLiteral("the file's bytes are %1 but the declaration says %2")
                                        .arg(order, Quote_Name(d.Name)));
        }
        // A fault inside the UTF-16 characters is left in out.Fault for Check_Xml_Document.
        return out;
    }

    const bool bom8 = b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF;
    const qsizetype from = bom8 ? 3 : 0;
    // The UTF-8 mark is left out of raw, so the declaration is found at offset 0 and its offsets
    // count from after the mark.
    const std::string_view raw(bytes.constData() + from, std::size_t(bytes.size() - from));
    const Declared d = Declared_Encoding(raw);
    const QString name = Upper(d.Name);
    // With no usable encoding name, the text is taken as UTF-8.
    Encoding enc = Encoding::Utf8;
    if (!d.Name.empty()) {
        // The checks run in this order: a conflict with the UTF-8 mark, a UTF-16 name in 8-bit
        // text, and then a name that is not read at all.
        if (bom8 && !Is_Utf8_Name(name)) {
            out.Whole = Whole_Fault(raw, d.Offset,
                                    QStringLiteral("the byte order mark says UTF-8 but the declaration says %1")
                                        .arg(Quote_Name(d.Name)));
            return out;
        }
        if (Is_Any_Utf16_Name(name)) {
            out.Whole = Whole_Fault(raw, d.Offset,
                                    QStringLiteral("the declaration says %1 but the file is not in UTF-16 (it has no "
                                                   "UTF-16 byte order mark and starts with 8-bit characters)")
                                        .arg(Quote_Name(d.Name)));
            return out;
        }
        const std::optional<Encoding> e = Eight_Bit_Encoding(name);
        if (!e) {
            out.Whole = Whole_Fault(raw, d.Offset,
                                    QStringLiteral("the encoding %1 is not read (use UTF-8; UTF-16, ISO-8859-1, "
                                                   "US-ASCII and windows-1252 are read too)")
                                        .arg(Quote_Name(d.Name)));
            return out;
        }
        enc = *e;
    }
    // UTF-8 is only copied here, without its mark, and Check_Characters checks its bytes. An 8-bit
    // encoding is never reached with a UTF-8 mark, so Decode_8Bit converts from the first byte.
    if (enc == Encoding::Utf8)
        out.Text = bom8 ? bytes.mid(3) : bytes;
    else
        Decode_8Bit(bytes, enc, QString::fromLatin1(d.Name.data(), qsizetype(d.Name.size())), out);
    return out;
}

// The first byte of `text` that is no valid UTF-8 or no character XML allows.
std::optional<Fault_At> Check_Characters(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = qsizetype(text.size());
    for (qsizetype i = 0; i < n;) {
        // Printable ASCII is accepted without decoding; everything else, including the allowed
        // tab, LF and CR, is decoded and tested below.
        if (p[i] >= 0x20 && p[i] < 0x80) { // the common case
            ++i;
            continue;
        }
        char32_t c = 0;
        const int len = Decode_Utf8(p + i, n - i, c);
        if (len == 0) {
            // How many bytes to show: as many as the lead byte promises, stopping at the first
            // byte that is not a continuation byte. Example: C3 28 shows only 0xC3.
            int show = 1;
            if (p[i] >= 0xC0)
                show = p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : 2;
            QStringList hex;
            // The loop also stops at the end of the text.
            for (int k = 0; k < show && i + k < n; ++k) {
                if (k > 0 && (p[i + k] & 0xC0) != 0x80)
                    break;
                hex << Hex_Byte(p[i + k]);
            }
            return Fault_At{i, QStringLiteral("bytes that are not valid UTF-8 (%1)").arg(hex.join(QLatin1Char(' ')))};
        }
        // Valid UTF-8 of a character that XML refuses, such as U+0001 or U+FFFE.
        if (!Is_Xml_Char(c)) {
            const QString what = c == 0 ? QStringLiteral("a NUL character (U+0000), which XML does not allow")
                                        : QStringLiteral("the character %1, which XML does not allow").arg(Code_Point(c));
            return Fault_At{i, what};
        }
        i += len;
    }
    return std::nullopt;
}

// ----- Grammar ---------------------------------------------------------------------------

// Reads the text, known to be valid UTF-8 of allowed characters, by the grammar of an XML 1.0
// document without a document type declaration. Stops at the first fault.
class Grammar {
public:
    // The text is viewed, not copied: it must outlive the Grammar, since the names kept on the
    // stack and in the seen lists point into it.
    explicit Grammar(std::string_view text)
        : S(text)
        , N(qsizetype(text.size()))
    {
    }

    // Only the first fault is kept: Fail sets it once, and every reading method returns false
    // after it.
    std::optional<Fault_At> Fault;
    // Whether the reading looked at the end of the text. When the text was cut short at a bad
    // character, a fault found after looking there may be due to the cut, so the bad character
    // is the fault to report instead.
    bool Touched_End = false;

    bool Document()
    {
        // The declaration is recognised only at offset 0; "<?xml" anywhere else reaches
        // Processing_Instruction, which refuses it.
        if (Starts(0, "<?xml") && (N == 5 || Is_Space(Byte(5)) || S[5] == '?')) {
            if (!Xml_Declaration())
                return false;
        }
        // Before the root: blanks, comments and processing instructions.
        for (;;) {
            Skip_Spaces();
            // A file of nothing but blanks, comments and processing instructions has no root
            // element; only a file of zero bytes is called empty.
            if (End(I))
                return Fail(I, N == 0 ? QStringLiteral("the file is empty") : QStringLiteral("the file has no root element"));
            if (Starts(I, "<!--")) {
                if (!Comment())
                    return false;
            } else if (Starts(I, "<?")) {
                if (!Processing_Instruction())
                    return false;
            } else if (Starts(I, "<!DOCTYPE")) {
                return Fail(I, QStringLiteral("a document type declaration (<!DOCTYPE ...>), which this file may not "
                                              "hold"));
            } else if (S[std::size_t(I)] == '<') {
                // Any other "<" is taken as the root's start tag; Start_Tag reports it when no
                // name follows.
                break;
            } else {
                return Fail(I, QStringLiteral("text before the root element"));
            }
        }
        // The offset of the root's name, just after its "<".
        const qsizetype root = I + 1;
        if (!Root_Element())
            return false;
        // The name is read again from the text because the root's stack entry is gone once
        // Root_Element returns.
        const std::string_view root_name = S.substr(std::size_t(root), std::size_t(Name_End(root) - root));
        // After the root: blanks, comments and processing instructions only.
        for (;;) {
            Skip_Spaces();
            if (End(I))
                return true;
            if (Starts(I, "<!--")) {
                if (!Comment())
                    return false;
            } else if (Starts(I, "<?")) {
                if (!Processing_Instruction())
                    return false;
            } else if (Starts(I, "</")) {
                return Fail(I, QStringLiteral("an end tag after the root element <%1> is closed").arg(Name_Text(root_name)));
            } else if (S[std::size_t(I)] == '<' && Name_End(I + 1) > I + 1) {
                // A "<" followed by a name is a second element; a "<" with no name falls to the
                // branch below and is reported as text.
                const std::string_view second = S.substr(std::size_t(I + 1), std::size_t(Name_End(I + 1) - I - 1));
                return Fail(I, QStringLiteral("a second root element <%1> after the root element <%2> (a file has "
                                              "exactly one)")
                                   .arg(Name_Text(second), Name_Text(root_name)));
            } else {
                return Fail(I, QStringLiteral("text after the end of the root element <%1>").arg(Name_Text(root_name)));
            }
        }
    }

private:
    struct Open_Element {
        qsizetype Tag = 0; // offset of its "<"
        // A view into S, compared byte by byte with the name of the end tag.
        std::string_view Name;
    };

    std::string_view S;
    qsizetype N = 0;
    qsizetype I = 0;
    // The open elements, innermost last; Xml_Max_Depth bounds its size, and the stack takes the
    // place of recursion.
    std::vector<Open_Element> Stack;
    // The attribute names of the tag being read, as views into S; Seen_Set takes over once there
    // are 32.
    std::vector<std::string_view> Seen_Names;
    std::unordered_set<std::string_view> Seen_Set;

    // Whether the attribute `name` is the first of its name in the current tag (noting it).
    bool First_Time(std::string_view name)
    {
        // The switch happens at the 32nd name: the set then receives all 32, and from the 33rd
        // name on only the set is asked.
        constexpr std::size_t Few = 32;
        if (Seen_Names.size() < Few) {
            if (std::find(Seen_Names.begin(), Seen_Names.end(), name) != Seen_Names.end())
                return false;
            Seen_Names.push_back(name);
            if (Seen_Names.size() == Few)
                Seen_Set.insert(Seen_Names.begin(), Seen_Names.end());
            return true;
        }
        return Seen_Set.insert(name).second;
    }

    bool Fail(qsizetype at, const QString& what)
    {
        // A later Fail keeps the first fault, so callers may fail again without losing it.
        if (!Fault)
            Fault = Fault_At{at, what};
        return false;
    }

    // Whether `at` is at the end of the text (noting that the end was looked at).
    bool End(qsizetype at)
    {
        if (at < N)
            return false;
        Touched_End = true;
        return true;
    }

    // The offset of `lit` from `at` on, or npos (noting that the end was looked at).
    std::size_t Find(qsizetype at, std::string_view lit)
    {
        // A search from beyond N is clamped to N. A miss means the search ran to the end, so the
        // end was looked at.
        const std::size_t found = S.find(lit, std::size_t(std::min(at, N)));
        if (found == std::string_view::npos)
            Touched_End = true;
        return found;
    }

    // The caller ensures that at is below N.
    unsigned char Byte(qsizetype at) const { return static_cast<unsigned char>(S[std::size_t(at)]); }

    bool Starts(qsizetype at, std::string_view lit)
    {
        if (at < 0 || at > N)
            return false;
        const std::string_view rest = S.substr(std::size_t(at));
        // Example: with the text ending in "<!-", Starts(I, "<!--") is false but notes
        // Touched_End, since the missing byte lies past the cut.
        if (rest.size() < lit.size()) {
            // Matching as far as the text goes: the answer would lie beyond its end.
            if (rest == lit.substr(0, rest.size()))
                Touched_End = true;
            return false;
        }
        return rest.substr(0, lit.size()) == lit;
    }

    // len, when asked for, receives the sequence length, so the caller can step over the whole
    // character.
    char32_t Char_At(qsizetype at, int* len = nullptr) const
    {
        char32_t c = 0;
        int l = Decode_Utf8(reinterpret_cast<const unsigned char*>(S.data()) + at, N - at, c);
        if (l == 0) { // cannot happen: the characters were checked first
            l = 1;
            c = Byte(at);
        }
        if (len)
            *len = l;
        return c;
    }

    // Skips blanks; whether there was one.
    bool Skip_Spaces()
    {
        const qsizetype from = I;
        // The result tells Start_Tag whether a blank came before an attribute, which the grammar
        // requires.
        while (!End(I) && Is_Space(Byte(I)))
            ++I;
        return I > from;
    }

    // The end of the name starting at `at`, or `at` when no name starts there.
    qsizetype Name_End(qsizetype at)
    {
        // A name that runs to the end of the text still returns its end, with Touched_End noted by
        // End.
        if (End(at))
            return at;
        int len = 0;
        // A name must start with a NameStartChar, so a digit or '-' right after "<" gives no name
        // at all.
        if (!Is_Name_Start(Char_At(at, &len)))
            return at;
        qsizetype k = at + len;
        for (;;) {
            if (End(k))
                return k;
            const unsigned char b = Byte(k);
            if (b < 0x80) { // the common case: one byte, looked up
                if (!Ascii_Name_Char[b])
                    return k;
                ++k;
                continue;
            }
            // Characters from U+0080 on are decoded and tested against the full ranges.
            if (!Is_Name_Char(Char_At(k, &len)))
                return k;
            k += len;
        }
    }

    static QString Name_Text(std::string_view name)
    {
        QString s = QString::fromUtf8(name.data(), qsizetype(name.size()));
        if (s.size() > 40)
            s = s.left(40) + QStringLiteral("...");
        return s;
    }

    // What stands at `at`, for a message.
    QString Char_Text(qsizetype at) const
    {
        // Examples: a tab gives "a tab", the letter x gives it in quotes, and é gives U+00E9.
        if (at >= N)
            return QStringLiteral("the end of the file");
        const char32_t c = Char_At(at);
        if (c == '\n' || c == '\r')
            return QStringLiteral("a line break");
        if (c == '\t')
            return QStringLiteral("a tab");
        if (c == ' ')
            return QStringLiteral("a blank");
        // Controls other than tab, LF and CR were refused by Check_Characters, so what remains
        // below 0x7F is printable.
        if (c < 0x7F)
            return QLatin1Char('"') + QChar(char16_t(c)) + QLatin1Char('"');
        return Code_Point(c);
    }

    QString Where(qsizetype at) const
    {
        qint64 line = 0, column = 0;
        Line_Column(S, at, line, column);
        return QStringLiteral("line %1, column %2").arg(line).arg(column);
    }

    // The snippet of a reference starting at `at`, up to `end` and at most 20 characters.
    QString Snippet(qsizetype at, qsizetype end) const
    {
        // end is at most N at both call sites, so the view stays within the text.
        QString s = QString::fromUtf8(S.data() + at, end - at);
        if (s.size() > 20)
            s = s.left(20) + QStringLiteral("...");
        return s;
    }

    // Eq ::= S? '=' S?; `what` names the attribute in a message (called only for one).
    template <typename What> bool Equals(const What& what)
    {
        // What is a callable, so that the attribute's name is formatted only for a message.
        Skip_Spaces();
        if (End(I) || S[std::size_t(I)] != '=')
            return Fail(I, QStringLiteral("%1 has no \"=\" before its value").arg(what()));
        ++I;
        Skip_Spaces();
        return true;
    }

    // A quoted value of the XML declaration; [from, to) of its content.
    bool Declaration_Value(const QString& what, qsizetype& from, qsizetype& to)
    {
        if (!Equals([&] { return what; }))
            return false;
        if (End(I) || (S[std::size_t(I)] != '"' && S[std::size_t(I)] != '\''))
            return Fail(I, QStringLiteral("the value of %1 is not in quotes").arg(what));
        const char quote = S[std::size_t(I)];
        from = ++I;
        // The value also stops at "<" or ">", so an unclosed quote is reported at the opening
        // quote instead of running on through the file.
        while (!End(I) && S[std::size_t(I)] != quote && S[std::size_t(I)] != '<' && S[std::size_t(I)] != '>')
            ++I;
        if (End(I) || S[std::size_t(I)] != quote)
            return Fail(from - 1, QStringLiteral("the value of %1 is not closed by its quote").arg(what));
        to = I++;
        return true;
    }

    bool Xml_Declaration()
    {
        const qsizetype start = 0;
        // Reading resumes after "<?xml", which Document has already matched.
        I = 5;
        const auto attribute = [&](const char* name) {
            const qsizetype save = I;
            if (Skip_Spaces() && Starts(I, name))
                return true;
            I = save;
            return false;
        };
        // version must come first, so a declaration that starts with encoding fails here.
        if (!attribute("version"))
            return Fail(I, QStringLiteral("the XML declaration does not start with version=\"1.0\""));
        // Skips the seven characters of "version"; the 8 and 10 below skip "encoding" and
        // "standalone".
        I += 7;
        qsizetype a = 0, b = 0;
        if (!Declaration_Value(QStringLiteral("the XML version"), a, b))
            return false;
        const std::string_view version = S.substr(std::size_t(a), std::size_t(b - a));
        // Accepts "1." followed by one or more digits, such as "1.0" or "1.1"; "1." alone and
        // "2.0" are refused.
        bool version_ok = version.size() > 2 && version.substr(0, 2) == "1.";
        for (std::size_t k = 2; version_ok && k < version.size(); ++k)
            version_ok = version[k] >= '0' && version[k] <= '9';
        if (!version_ok)
            return Fail(a, QStringLiteral("the XML version \"%1\" is not read (XML 1.0 is)").arg(Name_Text(version)));
        // encoding and standalone are optional but, when present, must come in this order.
        if (attribute("encoding")) {
            I += 8;
            if (!Declaration_Value(QStringLiteral("the encoding"), a, b))
                return false;
            // The name's grammar is checked here because Declared_Encoding ignores a malformed
            // name without a message.
            bool name_ok = b > a && ((Byte(a) | 0x20) >= 'a' && (Byte(a) | 0x20) <= 'z');
            for (qsizetype k = a + 1; name_ok && k < b; ++k) {
                const unsigned char c = Byte(k);
                name_ok = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                          c == '-';
            }
            if (!name_ok)
                return Fail(a, QStringLiteral("the encoding name \"%1\" is malformed")
                                   .arg(Name_Text(S.substr(std::size_t(a), std::size_t(b - a)))));
        }
        if (attribute("standalone")) {
            I += 10;
            if (!Declaration_Value(QStringLiteral("standalone"), a, b))
                return false;
            const std::string_view v = S.substr(std::size_t(a), std::size_t(b - a));
            // Exactly "yes" or "no", with case taken into account.
            if (v != "yes" && v != "no")
                return Fail(a, QStringLiteral("standalone must be \"yes\" or \"no\""));
        }
        Skip_Spaces();
        if (!Starts(I, "?>")) {
            // A declaration cut by the end of the text is reported at its start, offset 0.
            if (End(I))
                return Fail(start, QStringLiteral("the XML declaration is not closed by \"?>\""));
            return Fail(I, QStringLiteral("%1 in the XML declaration where \"?>\" or the next of version, encoding "
                                          "and standalone belongs")
                               .arg(Char_Text(I)));
        }
        I += 2;
        return true;
    }

    bool Comment()
    {
        const qsizetype start = I;
        // The search starts after "<!--", so its own dashes do not count, and the first "--" found
        // must be followed by ">". Example: "<!-- a -- b -->" fails at the first "--".
        const std::size_t dashes = Find(I + 4, "--");
        // End(dashes + 2) is true when the text ends right after "--".
        if (dashes == std::string_view::npos || End(qsizetype(dashes) + 2))
            return Fail(start, QStringLiteral("the comment is not closed by \"-->\""));
        if (S[dashes + 2] != '>')
            return Fail(qsizetype(dashes), QStringLiteral("\"--\" inside a comment (a comment ends at \"-->\" and may "
                                                          "not hold \"--\")"));
        I = qsizetype(dashes) + 3;
        return true;
    }

    bool Cdata()
    {
        const qsizetype start = I;
        // 9 skips "<![CDATA["; the section's content is not examined.
        const std::size_t end = Find(I + 9, "]]>");
        if (end == std::string_view::npos)
            return Fail(start, QStringLiteral("the CDATA section is not closed by \"]]>\""));
        I = qsizetype(end) + 3;
        return true;
    }

    bool Processing_Instruction()
    {
        const qsizetype start = I;
        I += 2;
        const qsizetype end = Name_End(I);
        // Example: "<? x?>" has no target right after "<?" and fails at the blank.
        if (end == I)
            return Fail(I, QStringLiteral("\"<?\" followed by %1 starts no processing instruction").arg(Char_Text(I)));
        const std::string_view target = S.substr(std::size_t(I), std::size_t(end - I));
        // Targets spelt x, m, l in any case are reserved, so "<?XML ...?>" after the start is
        // refused like a misplaced declaration.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            return Fail(start, QStringLiteral("an XML declaration that is not at the very start of the file"));
        I = end;
        if (Starts(I, "?>")) {
            I += 2;
            return true;
        }
        // After the target, only "?>" or a blank may follow.
        if (End(I) || !Is_Space(Byte(I)))
            return Fail(I, QStringLiteral("%1 after the name of a processing instruction").arg(Char_Text(I)));
        const std::size_t close = Find(I, "?>");
        if (close == std::string_view::npos)
            return Fail(start, QStringLiteral("the processing instruction is not closed by \"?>\""));
        I = qsizetype(close) + 2;
        return true;
    }

    // A reference at "&": one of the five predefined entities or a character reference.
    bool Reference()
    {
        const qsizetype start = I;
        if (Starts(I, "&#")) {
            qsizetype k = I + 2;
            // Only a lower-case x marks a hexadecimal reference; "&#X41;" ends up malformed.
            const bool hex = !End(k) && S[std::size_t(k)] == 'x';
            if (hex)
                ++k;
            // digits marks where the digits begin, to tell "&#;", which has none, from a number.
            const qsizetype digits = k;
            char32_t value = 0;
            bool too_big = false;
            for (; !End(k); ++k) {
                const unsigned char c = Byte(k);
                int d = -1;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                    d = (c | 0x20) - 'a' + 10;
                if (d < 0)
                    break;
                value = value * (hex ? 16 : 10) + char32_t(d);
                // Once past U+10FFFF the value is held at 0x110000, so further digits stay within
                // char32_t: 0x110000 * 16 + 15 still fits.
                if (value > 0x10FFFF) {
                    too_big = true;
                    value = 0x110000;
                }
            }
            // At least one digit and a closing ";" are required, so "&#;" and "&#65" are
            // malformed.
            if (k == digits || End(k) || S[std::size_t(k)] != ';')
                return Fail(start, QStringLiteral("the character reference \"%1\" is malformed (write \"&#65;\" or "
                                                  "\"&#x41;\")")
                                       .arg(Snippet(start, std::min(k + 1, N))));
            // "&#0;" and "&#xD800;" are refused by Is_Xml_Char, and "&#x110000;" by too_big.
            if (too_big || !Is_Xml_Char(value))
                return Fail(start, QStringLiteral("the character reference \"%1\" names a character that XML does not "
                                                  "allow")
                                       .arg(Snippet(start, k + 1)));
            I = k + 1;
            return true;
        }
        // Without a document type declaration, only the five predefined entities exist. The name
        // must be followed directly by ";", so "& b" and a final "&amp" both count as a bare "&".
        const qsizetype end = Name_End(I + 1);
        if (end == I + 1 || End(end) || S[std::size_t(end)] != ';')
            return Fail(start, QStringLiteral("a bare \"&\" (write it as \"&amp;\")"));
        const std::string_view name = S.substr(std::size_t(I + 1), std::size_t(end - I - 1));
        // Example: "&nbsp;" is refused as not defined.
        if (name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot")
            return Fail(start, QStringLiteral("the entity \"&%1;\" is not defined (XML defines only &lt; &gt; &amp; "
                                              "&apos; &quot;)")
                                   .arg(Name_Text(name)));
        I = end + 1;
        return true;
    }

    // A start tag at "<"; `empty` tells whether it closed itself with "/>".
    bool Start_Tag(bool& empty)
    {
        const qsizetype start = I;
        ++I;
        // Examples: "< a>" and "<1>" start no element.
        const qsizetype end = Name_End(I);
        if (end == I)
            return Fail(start, QStringLiteral("\"<\" followed by %1 starts no element (write \"&lt;\" for the character "
                                              "\"<\")")
                                   .arg(Char_Text(I)));
        const std::string_view name = S.substr(std::size_t(I), std::size_t(end - I));
        I = end;
        // The attribute names so far: looked through one by one while a tag has few (every tag
        // of the program's files), in a hash set once it has many.
        Seen_Names.clear();
        Seen_Set.clear();
        for (;;) {
            const bool blank = Skip_Spaces();
            if (End(I))
                return Fail(start, QStringLiteral("the tag <%1> is not closed by \">\"").arg(Name_Text(name)));
            if (S[std::size_t(I)] == '>') {
                ++I;
                empty = false;
                break;
            }
            if (Starts(I, "/>")) {
                I += 2;
                empty = true;
                break;
            }
            const qsizetype attr_end = Name_End(I);
            // An attribute must follow a blank: in <a b="1"c="2"> the c is refused.
            if (!blank || attr_end == I)
                return Fail(I, QStringLiteral("%1 in the tag <%2> where a blank, an attribute, \">\" or \"/>\" belongs")
                                   .arg(Char_Text(I), Name_Text(name)));
            const std::string_view attr = S.substr(std::size_t(I), std::size_t(attr_end - I));
            // First_Time notes the name, so the second occurrence is the one reported.
            if (!First_Time(attr))
                return Fail(I, QStringLiteral("the attribute \"%1\" appears twice in the tag <%2>")
                                   .arg(Name_Text(attr), Name_Text(name)));
            I = attr_end;
            const auto what = [attr] { return QStringLiteral("the attribute \"%1\"").arg(Name_Text(attr)); };
            if (!Equals(what))
                return false;
            if (End(I) || (S[std::size_t(I)] != '"' && S[std::size_t(I)] != '\''))
                return Fail(I, QStringLiteral("the value of %1 is not in quotes").arg(what()));
            const char quote = S[std::size_t(I)];
            // open keeps the quote's offset for the message about a value left unclosed.
            const qsizetype open = I++;
            for (;;) {
                // Straight on to the next quote, "<" or "&".
                while (I < N && S[std::size_t(I)] != quote && S[std::size_t(I)] != '<' && S[std::size_t(I)] != '&')
                    ++I;
                // A value that runs to the end of the text is reported at its opening quote.
                if (End(I))
                    return Fail(open, QStringLiteral("the value of %1 is not closed by its quote").arg(what()));
                const char c = S[std::size_t(I)];
                if (c == quote)
                    break;
                if (c == '<')
                    return Fail(I, QStringLiteral("a \"<\" in the value of %1 (write it as \"&lt;\")").arg(what()));
                if (c == '&') {
                    if (!Reference())
                        return false;
                } else {
                    ++I;
                }
            }
            ++I;
        }
        // Only elements with content are pushed; an empty-element tag opens and closes at once.
        if (!empty) {
            // The check runs before pushing, so the stack never holds more than Xml_Max_Depth
            // elements.
            if (int(Stack.size()) >= Xml_Max_Depth)
                return Fail(start, QStringLiteral("elements nested more than %1 deep").arg(Xml_Max_Depth));
            Stack.push_back(Open_Element{start, name});
        }
        return true;
    }

    bool End_Tag()
    {
        const qsizetype start = I;
        I += 2;
        const qsizetype end = Name_End(I);
        if (end == I)
            return Fail(I, QStringLiteral("\"</\" followed by %1 starts no end tag").arg(Char_Text(I)));
        const std::string_view name = S.substr(std::size_t(I), std::size_t(end - I));
        // Stack is never empty here: End_Tag is called only from Root_Element's loop, which runs
        // while an element is open.
        const Open_Element& open = Stack.back();
        // Names are compared byte by byte, so <a> is not closed by </A>.
        if (name != open.Name)
            return Fail(start, QStringLiteral("the end tag </%1> does not match the start tag <%2> at %3")
                                   .arg(Name_Text(name), Name_Text(open.Name), Where(open.Tag)));
        I = end;
        Skip_Spaces();
        // When the text ends inside the end tag, the fault points at its "</".
        if (End(I) || S[std::size_t(I)] != '>')
            return Fail(I >= N ? start : I, QStringLiteral("the end tag </%1> is not closed by \">\"").arg(Name_Text(name)));
        ++I;
        // Popping the root's entry ends Root_Element's loop.
        Stack.pop_back();
        return true;
    }

    // The root element and everything in it, without recursion.
    bool Root_Element()
    {
        bool empty = false;
        // A root written as "<a/>" pushes nothing, so the loop below is skipped.
        if (!Start_Tag(empty))
            return false;
        while (!Stack.empty()) {
            if (End(I)) {
                const Open_Element& open = Stack.back();
                // Reported at N, the end of the readable text, naming the innermost open element.
                return Fail(N, QStringLiteral("the file ends before the element <%1> opened at %2 is closed")
                                   .arg(Name_Text(open.Name), Where(open.Tag)));
            }
            const char c = S[std::size_t(I)];
            if (c == '<') {
                if (Starts(I, "</")) {
                    if (!End_Tag())
                        return false;
                } else if (Starts(I, "<!--")) {
                    if (!Comment())
                        return false;
                } else if (Starts(I, "<![CDATA[")) {
                    if (!Cdata())
                        return false;
                } else if (Starts(I, "<?")) {
                    if (!Processing_Instruction())
                        return false;
                } else if (Starts(I, "<!")) {
                    // "<!DOCTYPE" inside the root also lands here.
                    return Fail(I, QStringLiteral("\"<!\" that starts neither a comment nor a CDATA section"));
                } else if (!Start_Tag(empty)) {
                    return false;
                }
            } else if (c == '&') {
                if (!Reference())
                    return false;
            } else if (c == ']' && Starts(I, "]]>")) {
                // "]]>" may close only a CDATA section; in text it is refused.
                return Fail(I, QStringLiteral("the sequence \"]]>\" in text (write it as \"]]&gt;\")"));
            } else {
                // Character data moves on byte by byte. A multi-byte character passes unharmed,
                // because all its bytes are 0x80 or above and match none of the ASCII tests.
                ++I;
            }
        }
        return true;
    }
};

} // namespace

std::optional<Xml_Fault> Check_Xml_Document(const QByteArray& bytes, QByteArray* utf8)
{
    Decoded decoded = Decode(bytes);
    // A fault of the encoding as a whole is returned at once, and no grammar is read.
    if (decoded.Whole)
        return decoded.Whole;
    const std::string_view text(decoded.Text.constData(), std::size_t(decoded.Text.size()));
    // The first fault in document order: a fault among the characters cuts the text short
    // there, and the grammar reports anything wrong before it.
    std::optional<Fault_At> first = decoded.Fault;
    // The decoded text already ends at a decoding fault, so Check_Characters can only find an
    // earlier one, and the smaller offset wins.
    if (const std::optional<Fault_At> bad = Check_Characters(text))
        if (!first || bad->Offset < first->Offset)
            first = bad;
    // The grammar reads only the part before the first bad character.
    const std::string_view readable = first ? text.substr(0, std::size_t(first->Offset)) : text;
    Grammar grammar(readable);
    // Example: for "<a>x" followed by an invalid byte, the grammar ends at the cut with <a> still
    // open and has touched the end, so the invalid byte is reported instead of the unclosed
    // element. A grammar fault found without touching the end lies before the cut and wins.
    if (!grammar.Document() && grammar.Fault && (!first || !grammar.Touched_End))
        first = grammar.Fault;
    if (first) {
        Xml_Fault fault;
        // Line and column are counted in the whole converted text, up to the fault's offset.
        Line_Column(text, first->Offset, fault.Line, fault.Column);
        fault.What = first->What;
        return fault;
    }
    // The UTF-8 text is handed out only for a document without any fault.
    if (utf8)
        *utf8 = decoded.Text;
    return std::nullopt;
}

QString Xml_Fault_Text(const QString& fileName, const Xml_Fault& fault)
{
    return QStringLiteral("%1: line %2, column %3: %4.").arg(fileName).arg(fault.Line).arg(fault.Column).arg(fault.What);
}

} // namespace swx
