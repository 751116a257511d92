// The EDS writer on arbitrary rule files (the input holds the PDO file and the SDO server file,
// separated by File_Separator; an empty part is a missing file): it writes lines that hold no
// line break of their own, or refuses with a reason.
#include "canopen/eds_writer.h"
#include "harness.h"

#include <QDateTime>

using namespace swx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QByteArray> parts = fuzz::Split(data, size, 2);
    const QString pdo = fuzz::Put_File(QStringLiteral("PDO_CANopen.xml"), parts[0]);
    const QString sdo = fuzz::Put_File(QStringLiteral("SDO_Server_CANopen.xml"), parts[1]);
    QStringList lines;
    QString error;
    if (!Build_EDS_Lines(pdo, sdo, QDateTime(QDate(2024, 5, 6), QTime(14, 30)), lines, &error)) {
        fuzz::Expect(!error.isEmpty(), "a refused EDS file without a reason");
        return 0;
    }
    fuzz::Expect(!lines.isEmpty(), "an EDS file without lines");
    for (const QString& line : lines)
        fuzz::Expect(!line.contains(u'\r') && !line.contains(u'\n'), "an EDS line holds a line break", line);
    return 0;
}
