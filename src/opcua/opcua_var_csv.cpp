/*
 * Writes a server's read or write variable list as CSV and reads such a file back. Writing puts
 * the header from Var_Csv_Header first, then each variable's table row from Variable_To_Row,
 * quoting a field only when it needs it. Reading decodes UTF-8, cuts the text into records with
 * Split_Records, and compares the first record with the expected header. It then checks every
 * later record with Check_Record and converts the good ones with Row_To_Variable, up to `room` of
 * them. Every problem ends up in the returned Var_Csv_Result; nothing is thrown or shown.
 */
#include "opcua/opcua_var_csv.h"

#include "common/int_text.h"
#include "opcua/opcua_access.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace swx {

// Both tables share the first six and the last seven names. Only the middle three differ: On
// Change, On CMD and On Timer for write, and Var/Array, Start and Length for read. That makes 6 +
// 3 + 7 = 16 columns either way.
QStringList Var_Csv_Header(bool write)
{
    QStringList h{QStringLiteral("Enable"), QStringLiteral("Display Name"), QStringLiteral("Node Type"),
                  QStringLiteral("Node ID"), QStringLiteral("Var Type"), QStringLiteral("Name Space Index")};
    if (write)
        h << QStringLiteral("On Change") << QStringLiteral("On CMD") << QStringLiteral("On Timer");
    else
        h << QStringLiteral("Var/Array") << QStringLiteral("Start") << QStringLiteral("Length");
    h << QStringLiteral("Time (ms)") << QStringLiteral("Position") << QStringLiteral("StartBit")
      << QStringLiteral("Swap") << QStringLiteral("Swap Word") << QStringLiteral("Swap All") << QStringLiteral("Mnemonic");
    return h;
}

namespace {

// A field is quoted for a comma, a quote or a line break, and also for a blank at either end, so
// that a reader that trims keeps the blank. For example, say "hi" becomes "say ""hi""". An empty
// field stays unquoted.
QString Csv_Field(const QString& f)
{
    // The isEmpty test must come first, because front() and back() need a non-empty string.
    const bool quote = f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n'))
                       || f.contains(QLatin1Char('\r')) || (!f.isEmpty() && (f.front().isSpace() || f.back().isSpace()));
    if (!quote)
        return f;
    QString q = f;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Fields are joined by commas and every line ends in CR LF, so an empty list still gives a bare CR
// LF.
void Append_Line(QString& out, const QStringList& fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += Csv_Field(fields[i]);
    }
    out += QStringLiteral("\r\n");
}

struct Record {
    // A quoted field may hold line breaks, so a record can start several lines after the previous
    // record did.
    int Line = 0; // line where the record starts
    QStringList Fields;
};

// Splits the text into records by RFC 4180. On a quote that is never closed, or text after a
// closing quote, returns false with the reason; `records` then holds the records before it.
bool Split_Records(const QString& text, std::vector<Record>& records, QString& error)
{
    // The line count starts at 1. It goes up once for every LF inside a quoted field and once at
    // each record end, so each record's Line matches the line in the file.
    int line = 1;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        Record rec;
        rec.Line = line;
        QString field;
        bool endOfRecord = false;
        while (!endOfRecord) {
            // A field that opens with a quote runs to its closing quote. A doubled quote inside it
            // counts as one quote, and CR and LF inside it are kept as part of the text.
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                while (true) {
                    // Returning here drops the record being read, but the records already pushed
                    // stay in `records`.
                    if (i >= n) {
                        error = QStringLiteral("line %1: a quoted field is never closed").arg(rec.Line);
                        return false;
                    }
                    const QChar ch = text[i];
                    if (ch == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (ch == QLatin1Char('\n'))
                        ++line;
                    field += ch;
                    ++i;
                }
                // After a closing quote only a comma, a line break or the end of the text may
                // follow; "ab"c is rejected here.
                if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) {
                    error = QStringLiteral("line %1: text follows a closing quote").arg(line);
                    return false;
                }
            } else {
                // An unquoted field runs to the next comma or line break. A quote anywhere inside
                // it is an error instead of being read as a plain character.
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) {
                    if (text[i] == QLatin1Char('"')) {
                        error = QStringLiteral("line %1: a quote inside a field that does not begin with one").arg(line);
                        return false;
                    }
                    field += text[i++];
                }
            }
            rec.Fields.append(field);
            field.clear();
            // A comma starts another field of the same record, so a trailing comma gives a last
            // empty field: a, yields two fields.
            if (i < n && text[i] == QLatin1Char(',')) {
                ++i;
                continue;
            }
            // End of line or of text.
            if (i < n && text[i] == QLatin1Char('\r'))
                ++i;
            if (i < n && text[i] == QLatin1Char('\n'))
                ++i;
            // The record ends at CR LF, at a lone LF, at a lone CR or at the end of the text.
            ++line;
            endOfRecord = true;
        }
        // An empty line is no record.
        if (!(rec.Fields.size() == 1 && rec.Fields[0].isEmpty()))
            records.push_back(std::move(rec));
    }
    return true;
}

bool Is_Flag(const QString& s)
{
    // The match is exact: "y", "yes" or " Y" are all refused.
    return s == QLatin1String("Y") || s == QLatin1String("N");
}

// Why the record cannot become a variable; empty when it can.
QString Check_Record(const QStringList& f, bool write)
{
    // The field count is checked first so that at(c) below, which takes column numbers from 1,
    // stays in range.
    if (f.size() != Var_Table_Columns)
        return QStringLiteral("%1 fields where %2 are expected").arg(f.size()).arg(Var_Table_Columns);
    auto at = [&f](int c) -> const QString& { return f[c - 1]; };
    const QStringList header = Var_Csv_Header(write);
    for (int c = 1; c <= Var_Table_Columns; ++c)
        if (Var_Column_Is_Check(c, write) && !Is_Flag(at(c)))
            return QStringLiteral("%1 must be Y or N, not \"%2\"").arg(header[c - 1], at(c));
    if (at(Var_Col_Display_Name).isEmpty())
        return QStringLiteral("the Display Name is empty");
    // The node type is trimmed and compared without regard to case against Node_Type_Texts, so "
    // guid " matches the same way "GUID" would.
    const QString nodeType = at(Var_Col_Node_Type).trimmed().toUpper();
    int type = -1;
    for (const QString& t : Node_Type_Texts())
        if (t.toUpper() == nodeType)
            type = Text_To_Node_Type(t);
    if (type < 0)
        return QStringLiteral("unknown Node Type \"%1\"").arg(at(Var_Col_Node_Type));
    const QString& id = at(Var_Col_Node_ID);
    // A Numeric identifier must fit an unsigned 32-bit value, and a Guid must be 8-4-4-4-12 hex
    // digits after trimming. Identifiers of other node types are not checked.
    if (type == Node_Numeric) {
        const auto value = Parse_Int64(id);
        if (!value || *value < 0 || *value > 4294967295LL)
            return QStringLiteral("Node ID \"%1\" is no number from 0 to 4294967295").arg(id);
    } else if (type == Node_Guid) {
        static const QRegularExpression guid(QStringLiteral(
            "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
        if (!guid.match(id.trimmed()).hasMatch())
            return QStringLiteral("Node ID \"%1\" is no Guid of the form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX").arg(id);
    }
    if (Find_Var_Type(at(Var_Col_Var_Type).trimmed()) < 0)
        return QStringLiteral("unknown Var Type \"%1\"").arg(at(Var_Col_Var_Type));
    // A namespace index that does not parse is refused just like one outside 0 to 65535.
    const auto ns = Parse_Int32(at(Var_Col_Name_Space));
    if (!ns || *ns < 0 || *ns > 65535)
        return QStringLiteral("Name Space Index \"%1\" is no number from 0 to 65535").arg(at(Var_Col_Name_Space));
    // Var/Array exists only in the read table. It may be empty, and it is compared trimmed and
    // without regard to case.
    if (!write) {
        const QString va = at(Var_Col_Var_Array).trimmed().toUpper();
        if (!va.isEmpty() && va != QLatin1String("VARIABLE") && va != QLatin1String("ARRAY"))
            return QStringLiteral("Var/Array must be Variable or Array, not \"%1\"").arg(at(Var_Col_Var_Array));
    }
    return {};
}

} // namespace

// Each Var_Row is copied into a QStringList because Append_Line takes a list. The bytes are UTF-8
// with no byte-order mark.
QByteArray Variables_To_Csv(const std::vector<TOPC_UA_Variable>& list, bool write)
{
    QString out;
    Append_Line(out, Var_Csv_Header(write));
    for (const TOPC_UA_Variable& v : list) {
        const Var_Row row = Variable_To_Row(v, write);
        QStringList fields;
        for (const QString& cell : row)
            fields.append(cell);
        Append_Line(out, fields);
    }
    return out.toUtf8();
}

// The rejected lines come first in file order, and the stop reason, if any, comes last.
QStringList Var_Csv_Result::Report() const
{
    QStringList r;
    for (const Rejected_Line& l : Rejected)
        r.append(QStringLiteral("line %1: %2").arg(l.Line).arg(l.Reason));
    if (!Stopped.isEmpty())
        r.append(Stopped);
    return r;
}

Var_Csv_Result Csv_To_Variables(const QByteArray& data, bool write, int room)
{
    Var_Csv_Result result;
    // The decoder is stateless, and hasError() is checked after decoding the whole buffer, so one
    // invalid byte refuses the entire file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError()) {
        result.Stopped = QStringLiteral("the file is not UTF-8 text; nothing was read");
        return result;
    }
    // The byte-order mark is removed so that the first header name still compares equal.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    std::vector<Record> records;
    QString splitError;
    const bool complete = Split_Records(text, records, splitError);
    // With no records, a split that finished means the file is empty or blank, and a split that
    // did not finish means the first record itself was faulty.
    if (records.empty()) {
        result.Stopped = complete ? QStringLiteral("line 1: the header row is missing") : splitError;
        return result;
    }
    const QStringList expected = Var_Csv_Header(write);
    QStringList header;
    // The header is trimmed and lower-cased before comparing, so "  ENABLE" matches. Any different
    // count or order of names refuses the file.
    for (const QString& h : records.front().Fields)
        header.append(h.trimmed().toLower());
    QStringList wanted;
    for (const QString& h : expected)
        wanted.append(h.toLower());
    if (header != wanted) {
        result.Stopped = QStringLiteral("line %1: the header row does not name the columns of this table (%2); nothing was read")
                             .arg(records.front().Line)
                             .arg(expected.join(QLatin1Char(',')));
        return result;
    }
    // Index 0 is the header and is skipped. Bad lines are still reported after `room` is reached;
    // for example, with room 2 and three good lines the result is 2 variables and Left_Out 1.
    for (std::size_t k = 1; k < records.size(); ++k) {
        const Record& rec = records[k];
        const QString reason = Check_Record(rec.Fields, write);
        if (!reason.isEmpty()) {
            result.Rejected.push_back({rec.Line, reason});
            continue;
        }
        if (int(result.Variables.size()) >= room) {
            ++result.Left_Out;
            continue;
        }
        Var_Row row;
        // Check_Record has already made sure there are exactly Var_Table_Columns fields, so every
        // index here is in range.
        for (int c = 0; c < Var_Table_Columns; ++c)
            row[std::size_t(c)] = rec.Fields[c];
        result.Variables.push_back(Row_To_Variable(row, write));
    }
    // When splitting stopped early, the records read before the fault are still checked and kept;
    // only the stop reason is added.
    if (!complete)
        result.Stopped = splitError + QStringLiteral("; the lines from there on were not read");
    return result;
}

} // namespace swx
