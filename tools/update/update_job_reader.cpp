/*
 * Turns the updater's XML job file into a Job. Read_Job loads the whole file with pugixml, takes
 * the device address and ports from the Ethernet_Update root, then builds one Job_Operation per
 * Operation element. The helpers read a child element's trimmed text and treat it as a flag or
 * pass it to Parse_Number, which also decodes each entry of the internal-data byte list. Operation
 * addresses and ports start from the job's values and are replaced only by elements that are
 * present and non-empty. The first unusable value ends the read with a one-line reason in error.
 */
#include "update_job_reader.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <pugixml.hpp>

namespace swx::updater {
namespace {

// A missing child gives an empty node with empty text, so a missing element and a blank one read
// the same.
QString Text_Of(pugi::xml_node parent, const char* name)
{
    return QString::fromUtf8(parent.child(name).text().get()).trimmed();
}

// Only the text "1", after trimming, turns a flag on; "true", "yes" or "01" leave it off.
bool Flag(pugi::xml_node parent, const char* name)
{
    return Text_Of(parent, name) == QLatin1String("1");
}

// Reads a number element; an empty or missing one keeps `value` when `optional`.
template <class T>
bool Number(pugi::xml_node parent, const char* name, T& value, bool optional, QString& error)
{
    const QString text = Text_Of(parent, name);
    // A required element that is empty goes on to Parse_Number, which rejects it, so it is
    // reported as not a usable number.
    if (text.isEmpty() && optional)
        return true;
    std::uint64_t v = 0;
    // The limit is the largest value T holds, because ~T(0) cast back to T has every bit set:
    // 65535 for a uint16_t port, so "70000" fails instead of wrapping.
    if (!Parse_Number(text, std::uint64_t(T(~T(0))), v)) {
        error = QStringLiteral("%1 '%2' is not a usable number").arg(QString::fromLatin1(name), text);
        return false;
    }
    // The cast cannot lose bits because Parse_Number already held v within T's range.
    value = T(v);
    return true;
}

} // namespace

bool Parse_Number(const QString& text, std::uint64_t max, std::uint64_t& value)
{
    QString t = text.trimmed();
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        base = 16;
    } else if (t.startsWith(QLatin1Char('$'))) {
        t = t.mid(1);
        base = 16;
    }
    // An empty remainder, such as "$" or "0x" alone, fails here. Sixteen characters fit 64 bits in
    // hexadecimal, and a decimal overflow is still caught by ok below.
    if (t.isEmpty() || t.size() > 16)
        return false;
    // Every remaining character must be a digit, or a letter a to f in hexadecimal, so "1e3" or
    // "-1" fail here.
    for (QChar c : t)
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c))))
            return false;
    bool ok = false;
    const std::uint64_t v = t.toULongLong(&ok, base);
    // For example, "$0C" with max 0xFF gives 12, while "0x100" with the same max fails.
    if (!ok || v > max)
        return false;
    value = v;
    return true;
}

bool Read_Job(const QString& path, Job& job, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the job file %1 cannot be read: %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!parsed) {
        error = QStringLiteral("the job file %1 is not well-formed XML: %2 at byte %3")
                    .arg(path, QString::fromUtf8(parsed.description()))
                    .arg(parsed.offset);
        return false;
    }
    const pugi::xml_node root = doc.child("Ethernet_Update");
    if (!root) {
        error = QStringLiteral("the job file %1 has no element Ethernet_Update").arg(path);
        return false;
    }
    // job is reset only after the file parsed and has its root, so those earlier failures leave
    // the caller's job untouched.
    job = Job{};
    job.Title = Text_Of(root, "Title");
    job.IP_Address = Text_Of(root, "IP_Address_Dev");
    if (!Number(root, "Application_Port", job.Application_Port, true, error)
        || !Number(root, "Boot_Port", job.Boot_Port, false, error)
        || !Number(root, "Boot_Port_Sec", job.Boot_Port_Sec, true, error))
        return false;
    // A missing or zero secondary boot port falls back to the primary: Boot_Port 5000 with no
    // Boot_Port_Sec gives 5000 for both.
    if (job.Boot_Port_Sec == 0)
        job.Boot_Port_Sec = job.Boot_Port;

    int index = 0;
    // A missing Operations element gives an empty range, which the check after the loop reports.
    for (pugi::xml_node o : root.child("Operations").children("Operation")) {
        ++index;
        Job_Operation op;
        // The file name is kept untrimmed; only the emptiness check below trims it.
        op.File = QString::fromUtf8(o.child("Ope_FileName").text().get());
        op.Start_Address_Text = Text_Of(o, "Ope_Start_Address");
        op.IP_Address = Text_Of(o, "Ope_IP_Address");
        if (op.IP_Address.isEmpty())
            op.IP_Address = job.IP_Address;
        // Ports start from the job's boot ports, so Ope_Port and Ope_Port_Sec replace them only
        // when they are present.
        op.Port = job.Boot_Port;
        op.Port_Sec = job.Boot_Port_Sec;
        QString why;
        // Ope_Start_Address is the only required number of an operation.
        if (!Number(o, "Ope_Start_Address", op.Start_Address, false, why) || !Number(o, "Ope_Port", op.Port, true, why)
            || !Number(o, "Ope_Port_Sec", op.Port_Sec, true, why)
            || !Number(o, "Ope_Address_CSS", op.Address_CSS, true, why)
            || !Number(o, "Ope_Command_CSS", op.Command_CSS, true, why)
            || !Number(o, "Ope_WID_Address", op.WID_Address, true, why)
            || !Number(o, "Ope_WID_Command", op.WID_Command, true, why)) {
            error = QStringLiteral("operation %1 of the job: %2").arg(index).arg(why);
            return false;
        }
        op.Erase_Memory = Flag(o, "Ope_Erase_Memory");
        op.Read_Back = Flag(o, "Ope_Read_Back");
        op.Write_CSS = Flag(o, "Ope_Write_CSS");
        op.Write_Internal_Data = Flag(o, "Ope_Write_Internal_Data");
        op.GoToBoot_Before = Flag(o, "Ope_GoToBoot_Before");
        op.GoToApp_Before = Flag(o, "Ope_GoToApp_Before");
        op.GoToApp_After = Flag(o, "Ope_GoToApp_After");
        // The internal data: bytes separated by commas or blanks, "0x00, 0x00, 0x00, 0x01".
        const QStringList bytesText =
            Text_Of(o, "Ope_WID_Data").split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
        for (const QString& b : bytesText) {
            std::uint64_t v = 0;
            // Each entry must fit one byte, so "256" or "0x100" stops the list.
            if (!Parse_Number(b, 0xFF, v)) {
                // A bad list fails the job only when internal data is to be written. Otherwise
                // WID_Data is emptied and the rest of the list is ignored.
                if (op.Write_Internal_Data) {
                    error = QStringLiteral("operation %1 of the job: Ope_WID_Data '%2' is not a list of bytes")
                                .arg(index)
                                .arg(Text_Of(o, "Ope_WID_Data"));
                    return false;
                }
                op.WID_Data.clear();
                break;
            }
            op.WID_Data.append(char(v));
        }
        if (op.File.trimmed().isEmpty()) {
            error = QStringLiteral("operation %1 of the job names no file").arg(index);
            return false;
        }
        // This is reached only when neither the operation nor the job names an address.
        if (op.IP_Address.isEmpty()) {
            error = QStringLiteral("the job names no device address");
            return false;
        }
        // An explicit "0" passes the number check, whether it comes from Boot_Port or from
        // Ope_Port, and is refused here.
        if (op.Port == 0) {
            error = QStringLiteral("operation %1 of the job names no port").arg(index);
            return false;
        }
        job.Operations.push_back(op);
    }
    if (job.Operations.empty()) {
        error = QStringLiteral("the job file %1 lists no operation").arg(path);
        return false;
    }
    return true;
}

} // namespace swx::updater
