#pragma once
// The Electronic Data Sheet (EDS, version 4.0) of the converter's CANopen node, built from the
// saved PDO and SDO server rule files: the fixed communication objects, one receive or transmit
// PDO per PDO rule and one manufacturer object per index of the SDO server rules.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace swx {

// The maker's web-domain text after "VendorName=", "CreatedBy=" and "ModifiedBy=".
extern const char* const Eds_Vendor_Text;

// "hh:mmAM" / "hh:mmPM" as the EDS writes it (12:00 gives "12:00AM", 12:30 gives "00:30PM").
QString Eds_Time_Text(const QTime& time);
// "MM-DD-YYYY".
QString Eds_Date_Text(const QDate& date);

// The lines of the file (without line ends), written at `now`. A missing rule file contributes
// nothing. A rule file that cannot be read or is not well-formed gives false and a reason.
bool Build_EDS_Lines(const QString& pdoFile, const QString& sdoServerFile, const QDateTime& now,
                     QStringList& lines, QString* error = nullptr);
// Builds the lines and writes them to `outPath` atomically, each followed by CR LF.
bool Write_EDS_File(const QString& pdoFile, const QString& sdoServerFile, const QString& outPath,
                    const QDateTime& now, QString* error = nullptr);

} // namespace swx
