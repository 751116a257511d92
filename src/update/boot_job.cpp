/*
 * Builds the XML job file read by the program at Updater_Program_Path, listing transfers of a
 * firmware file and two bank files to the device at the job's IP address, and checks and
 * normalises IPv4 address text. Boot_Job::Of fills the file paths, and Job_File_Xml emits one
 * Operation element per transfer chosen by Option. Compile_XML_Parameter_New_Boot checks Option
 * before writing that document to Job_File_Path.
 */
#include "update/boot_job.h"

#include "common/atomic_file.h"
#include "common/xml_util.h"

#include <QDir>
#include <QFileInfo>

namespace swx {
namespace {

// Strips characters at or below code 32 from both ends, so spaces, tabs and line breaks go, while
// blanks inside stay.
QString Trim_Controls(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 32)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 32)
        --end;
    return s.mid(begin, end - begin);
}

// Digits only, with no sign and a value of at most 255. Leading zeros pass, so "007" is accepted
// while "256", "-1" and "" are not. The check after each digit also stops a long input from
// overflowing value.
bool Is_Byte_Number(const QString& s)
{
    if (s.isEmpty())
        return false;
    int value = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
        if (value > 255)
            return false;
    }
    return true;
}

// A relative path is resolved against the current directory, "." and ".." parts are removed, and
// separators become the platform's own.
QString Absolute_Native(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// One transfer of the job: the file, where it goes, and how it differs from the others.
struct Operation {
    QString File;
    // Copied as text into the Operation element; Job_File_Xml sets them per transfer.
    const char* Start_Address;
    const char* Bank_Type;
    const char* Write_CSS;
};

// The children follow a fixed order. Ports and read-back come from the job; only file name, start
// address, bank type, Write_CSS and the go-to-application flag differ between transfers.
void Add_Operation(pugi::xml_node operations, const Boot_Job& job, const Operation& op, bool last)
{
    const QString port = QString::number(job.Boot_Port);
    const QString portSec = QString::number(job.Boot_Port_Sec);
    pugi::xml_node o = operations.append_child("Operation");
    Add_Text_Element(o, "Ope_Protection_Enabled", QString());
    Add_Text_Element(o, "Ope_GoToBoot_Before", QStringLiteral("0"));
    Add_Text_Element(o, "Ope_GoToApp_Before", QStringLiteral("0"));
    Add_Text_Element(o, "Ope_IP_Address", QString());
    Add_Text_Element(o, "Ope_Port", port);
    Add_Text_Element(o, "Ope_Port_Sec", portSec);
    Add_Text_Element(o, "Ope_Erase_Memory", QStringLiteral("0"));
    Add_Text_Element(o, "Ope_FileName", Absolute_Native(op.File));
    Add_Text_Element(o, "Ope_Start_Address", QLatin1String(op.Start_Address));
    Add_Text_Element(o, "Ope_Memory_Type", QStringLiteral("0"));
    Add_Text_Element(o, "Ope_Bank_Type", QLatin1String(op.Bank_Type));
    Add_Text_Element(o, "Ope_Read_Back", job.Read_Back ? QStringLiteral("1") : QStringLiteral("0"));
    Add_Text_Element(o, "Ope_Write_CSS", QLatin1String(op.Write_CSS));
    Add_Text_Element(o, "Ope_Address_CSS", QStringLiteral("0x07A00"));
    Add_Text_Element(o, "Ope_Command_CSS", QStringLiteral("0x02"));
    Add_Text_Element(o, "Ope_Write_Internal_Data", QStringLiteral("0"));
    Add_Text_Element(o, "Ope_WID_Address", QStringLiteral("0x07810"));
    Add_Text_Element(o, "Ope_WID_Command", QStringLiteral("0x02"));
    Add_Text_Element(o, "Ope_WID_Data", QStringLiteral("0x00, 0x00, 0x00, 0x01"));
    // Only the last transfer starts the device's application again.
    Add_Text_Element(o, "Ope_GoToApp_After", last ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

// Needs three dots; with fewer it returns at once, before Ok is set. Whatever follows the third
// dot is the fourth part, so "1.2.3.4.5" gives "4.5", which fails Is_Byte_Number.
IP_Parts Split_IP_Address(const QString& text)
{
    IP_Parts out;
    QString rest = Trim_Controls(text);
    for (int k = 0; k < 3; ++k) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return out;
        out.Parts[k] = Trim_Controls(rest.left(dot));
        rest = Trim_Controls(rest.mid(dot + 1));
    }
    out.Parts[3] = rest;
    out.Ok = true;
    for (const QString& p : out.Parts)
        out.Ok = out.Ok && Is_Byte_Number(p);
    return out;
}

QString Canonical_IP_Address(const QString& text)
{
    const IP_Parts ip = Split_IP_Address(text);
    if (!ip.Ok)
        return {};
    QStringList parts;
    for (const QString& p : ip.Parts)
        parts.append(QString::number(p.toInt()));
    return parts.join(QLatin1Char('.'));
}

// The firmware file lies in dirMaster and both bank files lie under the project's bin folder;
// ports are not set here.
Boot_Job Boot_Job::Of(const QString& dirMaster, const QString& projectDir, const QString& ipAddress, int option,
                      bool readBack)
{
    Boot_Job job;
    job.IP_Address = ipAddress;
    job.Option = option;
    job.Read_Back = readBack;
    job.Firmware_File = dirMaster + QStringLiteral("/SimX9K41.sim");
    job.Bank1_File = projectDir + QStringLiteral("/bin/bank1.bin");
    job.Bank2_File = projectDir + QStringLiteral("/bin/bank2.bin");
    return job;
}

QString Job_File_Path(const QString& dirProgram)
{
    return dirProgram + QStringLiteral("/Ethernet_Update.xml");
}

QString Updater_Program_Path(const QString& dirProgram)
{
#ifdef Q_OS_WIN
    return dirProgram + QStringLiteral("/Ethernet_Update.exe");
#else
    return dirProgram + QStringLiteral("/Ethernet_Update");
#endif
}

QByteArray Job_File_Xml(const Boot_Job& job)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Ethernet_Update");
    Add_Text_Element(root, "Version", QStringLiteral("1000"));
    Add_Text_Element(root, "Title", QStringLiteral("Brontel - SWX9K41 Ethernet Update"));
    Add_Text_Element(root, "IP_Address_Dev", job.IP_Address);
    Add_Text_Element(root, "Application_Port", QString::number(update::Application_Port));
    Add_Text_Element(root, "Boot_Port", QString::number(job.Boot_Port));
    Add_Text_Element(root, "Boot_Port_Sec", QString::number(job.Boot_Port_Sec));
    Add_Text_Element(root, "Address_Protection", QStringLiteral("0x07800"));
    Add_Text_Element(root.append_child("Protections"), "Protection", QStringLiteral("0x4E7"));
    pugi::xml_node operations = root.append_child("Operations");

    // Only the firmware transfer uses bank type 1 and Write_CSS 1; both banks use 2 and 0.
    const Operation firmware{job.Firmware_File, update::Firmware_Address_Text, "1", "1"};
    const Operation bank1{job.Bank1_File, update::Bank1_Address_Text, "2", "0"};
    const Operation bank2{job.Bank2_File, update::Bank2_Address_Text, "2", "0"};
    // The last transfer listed sets Ope_GoToApp_After. An Option outside the three cases leaves
    // Operations with no children.
    switch (job.Option) {
    case Update_Firmware_And_Configuration:
        Add_Operation(operations, job, firmware, false);
        Add_Operation(operations, job, bank1, false);
        Add_Operation(operations, job, bank2, true);
        break;
    case Update_Firmware:
        Add_Operation(operations, job, firmware, true);
        break;
    case Update_Configuration:
        Add_Operation(operations, job, bank1, false);
        Add_Operation(operations, job, bank2, true);
        break;
    default:
        break;
    }
    return Xml_To_Bytes(doc, true);
}

bool Compile_XML_Parameter_New_Boot(const Boot_Job& job, const QString& dirProgram, QString* error)
{
    const QString path = Job_File_Path(dirProgram);
    // Rejecting Option here keeps a job file with no transfers from being written; error, when
    // given, names the path and the option.
    if (job.Option < Update_Firmware_And_Configuration || job.Option > Update_Configuration) {
        if (error)
            *error = QStringLiteral("Cannot write the file %1: the update option %2 is not 0, 1 or 2")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(job.Option);
        return false;
    }
    return Write_File_Atomic(path, Job_File_Xml(job), error);
}

} // namespace swx
