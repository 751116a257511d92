#pragma once
// Reading a whole file into memory, refused for anything that is not a regular file or that is
// larger than the program ever needs, so that a hand-placed folder, device or huge file cannot
// hang the program or exhaust its memory.
#include <QByteArray>
#include <QString>

namespace swx {

// No file larger than this is read into memory.
constexpr qint64 Max_Read_File_Size = 64LL * 1024 * 1024;

enum class File_Read_Status { Ok, Missing, Failed };

// Reads the file at `path` whole into `data`. Missing when nothing exists there. Failed, with a
// reason that starts with the file's name, when it is a folder or not a regular file, cannot be
// opened or read, or is larger than Max_Read_File_Size (refused before reading, with its size).
File_Read_Status Read_File_Whole(const QString& path, QByteArray& data, QString* error = nullptr);

} // namespace swx
