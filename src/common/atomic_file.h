#pragma once
// Writing files whole: the content goes to a temporary file beside the target, which replaces
// the target only when everything was written, so a crash or a full disk never leaves half a file.
#include <QByteArray>
#include <QString>
#include <vector>

namespace swx {

// Who may read a written file: whoever the system's defaults let, or only its owner (files that
// hold passwords or keys). Owner-only is set on the temporary file before its first byte.
enum class File_Access { Default, Owner_Only };

// Writes `data` to `path` atomically. On failure returns false and, when `error` is given,
// a readable reason naming the file.
bool Write_File_Atomic(const QString& path, const QByteArray& data, QString* error = nullptr,
                       File_Access access = File_Access::Default);

struct File_Content {
    QString Path;
    QByteArray Data;
    File_Access Access = File_Access::Default;
};

// Writes files that belong together. Each goes whole to a temporary file beside its target
// first; only when all of them are written are the targets replaced, one after the other. When a
// replacement fails, the files replaced before it get their earlier content back (or are removed
// when they did not exist before), and the reason names the file that failed and those before
// it. No temporary file is left behind.
bool Write_Files_Together(const std::vector<File_Content>& files, QString* error = nullptr);

} // namespace swx
