#include "common/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <system_error>

namespace swx {

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Replaces `to` by `from` in one step, as the file system allows it (an existing `to` is
// overwritten); false with the system's reason.
bool Replace_File(const QString& from, const QString& to, QString& reason)
{
    std::error_code ec;
    std::filesystem::rename(QFile(from).filesystemFileName(), QFile(to).filesystemFileName(), ec);
    if (ec)
        reason = QString::fromLocal8Bit(ec.message());
    return !ec;
}

// Writes `data` to `path` through a temporary file; false with the reason.
// An owner-only file is restricted while still empty; an existing target's wider permissions are
// not carried over.
bool Save(const QString& path, const QByteArray& data, QString& reason, File_Access access)
{
    QSaveFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    const bool restricted = opened && (access == File_Access::Default ||
                                       file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (restricted && file.write(data) == data.size() && file.commit())
        return true;
    reason = file.errorString();
    file.cancelWriting();
    return false;
}

} // namespace

bool Write_File_Atomic(const QString& path, const QByteArray& data, QString* error, File_Access access)
{
    QString reason;
    if (Save(path, data, reason, access))
        return true;
    if (error)
        *error = QStringLiteral("Cannot write the file %1: %2").arg(path, reason);
    return false;
}

bool Write_Files_Together(const std::vector<File_Content>& files, QString* error)
{
    // 1. Every file whole beside its target, under the target's name plus ".new".
    std::vector<QString> temps;
    auto remove_temps = [&temps](std::size_t from) {
        for (std::size_t i = from; i < temps.size(); ++i)
            QFile::remove(temps[i]);
    };
    for (const File_Content& f : files) {
        const QString temp = f.Path + QStringLiteral(".new");
        QString reason;
        if (!Save(temp, f.Data, reason, f.Access)) {
            if (error)
                *error = QStringLiteral("Cannot write the file %1: %2").arg(Native(f.Path), reason);
            remove_temps(0);
            return false;
        }
        temps.push_back(temp);
    }

    // 2. What the targets held, so that a failed replacement can put it back.
    std::vector<std::optional<QByteArray>> before(files.size()); // empty: the target did not exist
    std::vector<bool> known(files.size(), true);
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
        QFile old(files[i].Path);
        if (!old.exists())
            continue;
        known[i] = old.open(QIODevice::ReadOnly);
        if (known[i])
            before[i] = old.readAll();
    }

    // 3. Replace the targets in order.
    for (std::size_t i = 0; i < files.size(); ++i) {
        QString reason;
        if (Replace_File(temps[i], files[i].Path, reason))
            continue;
        remove_temps(i);
        QString message = QStringLiteral("Cannot write the file %1: %2.").arg(Native(files[i].Path), reason);
        QStringList restored, mismatched;
        for (std::size_t j = 0; j < i; ++j) {
            const QString& path = files[j].Path;
            QString ignored;
            const bool back = known[j] && (before[j] ? Save(path, *before[j], ignored, files[j].Access) : QFile::remove(path));
            (back ? restored : mismatched).append(Native(path));
        }
        if (!restored.isEmpty())
            message += QStringLiteral(" The file %1 was put back as it was.").arg(restored.join(QStringLiteral(", ")));
        if (!mismatched.isEmpty())
            message += QStringLiteral(" The file %1 was already replaced and no longer belongs with %2.")
                           .arg(mismatched.join(QStringLiteral(", ")), Native(files[i].Path));
        if (error)
            *error = message;
        return false;
    }
    return true;
}

} // namespace swx
