#pragma once
// Writing files whole: the content goes to a temporary file beside the target, which replaces
// the target only when everything was written, so a crash or a full disk never leaves half a file.
#include <QByteArray>
#include <QString>

namespace swx {

// Writes `data` to `path` atomically. On failure returns false and, when `error` is given,
// a readable reason naming the file.
bool Write_File_Atomic(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace swx
