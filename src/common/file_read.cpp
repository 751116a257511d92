/*
 * Reads a whole regular file into a byte array after checking its kind and size. Missing is
 * returned without touching the error text. Every other refusal goes through one lambda that
 * empties the data and puts the file name before the reason, so a failed read never leaves partial
 * data. The size is checked once from the file's metadata and again while reading, in pieces of 1
 * MiB.
 */
#include "common/file_read.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace swx {

File_Read_Status Read_File_Whole(const QString& path, QByteArray& data, QString* error)
{
    data.clear();
    const QFileInfo info(path);
    const QString name = info.fileName();
    const auto fail = [&](const QString& why) {
        data.clear();
        if (error)
            *error = name + QStringLiteral(": ") + why;
        return File_Read_Status::Failed;
    };
    if (!info.exists())
        return File_Read_Status::Missing;
    if (info.isDir())
        return fail(QStringLiteral("this is a folder, not a file."));
    if (!info.isFile())
        return fail(QStringLiteral("this is not a regular file."));
    const auto too_large = [&](qint64 size) {
        return fail(QStringLiteral("the file is %1 bytes long; files larger than 64 MiB (%2 bytes) are not read.")
                        .arg(size)
                        .arg(Max_Read_File_Size));
    };
    if (info.size() > Max_Read_File_Size)
        return too_large(info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the file cannot be read (%1).").arg(file.errorString()));
    // Read in pieces up to one byte beyond the limit: a file that grew since its size was taken
    // is still caught.
    data.reserve(qsizetype(info.size()));
    constexpr qint64 Piece = 1 << 20;
    for (;;) {
        // room is the number of bytes still allowed plus one. A file that reaches 64 MiB plus one
        // byte while it is being read ends with room 0 and is refused.
        const qint64 room = Max_Read_File_Size + 1 - data.size();
        if (room <= 0)
            return too_large(data.size());
        const qsizetype had = data.size();
        data.resize(had + qsizetype(std::min(Piece, room)));
        const qint64 got = file.read(data.data() + had, data.size() - had);
        if (got < 0)
            return fail(QStringLiteral("the file cannot be read (%1).").arg(file.errorString()));
        // Shrinks the buffer to what was actually read; a read of 0 bytes means the end of the
        // file.
        data.resize(had + qsizetype(got));
        if (got == 0)
            break;
    }
    if (data.size() > Max_Read_File_Size)
        return too_large(data.size());
    return File_Read_Status::Ok;
}

} // namespace swx
