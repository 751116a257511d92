/*
 * Gives the fuzz targets a scratch folder for this process, writes or removes input files inside
 * it, cuts one fuzz input into several files, and stops with a report when an expectation fails.
 * Work_Dir is created on first use, and every path that Put_File returns lies inside it.
 */
#include "harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace swx::fuzz {

QString Work_Dir()
{
    // Built once per process. The process id in the name keeps fuzzing processes that run side by
    // side apart, and a folder left by an earlier process with the same id is removed first.
    static const QString dir = [] {
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString d = base + QStringLiteral("/swx-fuzz-%1").arg(::getpid());
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        // The path is kept in a static, because the atexit callback cannot capture anything and
        // still has to find the folder.
        static const QString removed = d;
        std::atexit([] { QDir(removed).removeRecursively(); });
        return d;
    }();
    return dir;
}

QString Put_File(const QString& name, const QByteArray& data)
{
    const QString path = Work_Dir() + QLatin1Char('/') + name;
    // A null array removes the file, so the reader sees it missing; Split gives null for a missing
    // part. An empty but non-null array writes a zero-length file.
    if (data.isNull()) {
        QFile::remove(path);
        return path;
    }
    // Plain stdio: the fastest way to hand the bytes to a reader that takes a path.
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    Expect(f != nullptr, "cannot write the fuzz input file", path);
    if (!data.isEmpty())
        std::fwrite(data.constData(), 1, std::size_t(data.size()), f);
    std::fclose(f);
    return path;
}

std::vector<QByteArray> Split(const std::uint8_t* data, std::size_t size, int count)
{
    std::vector<QByteArray> parts(static_cast<std::size_t>(count));
    const QByteArray all = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray sep(File_Separator);
    qsizetype at = 0;
    // The last part takes every remaining byte, separators included. Example: with count 2, "a" +
    // separator + "b" gives "a" and "b". Once at passes the end, the loop stops and the later
    // parts stay null.
    for (int i = 0; i < count && at <= all.size(); ++i) {
        qsizetype end = i + 1 < count ? all.indexOf(sep, at) : -1;
        if (end < 0)
            end = all.size();
        const QByteArray part(all.constData() + at, end - at); // a deep copy
        // Empty parts stay null instead of empty, so Put_File removes their files.
        if (!part.isEmpty())
            parts[std::size_t(i)] = part;
        at = end + sep.size();
    }
    return parts;
}

void Expect(bool ok, const char* what, const QString& detail)
{
    if (ok)
        return;
    // Only the first 2000 characters of the detail are printed. The abort makes the fuzzer record
    // the input as a crash.
    std::fprintf(stderr, "FINDING: %s\n%s\n", what, detail.left(2000).toUtf8().constData());
    std::abort();
}

} // namespace swx::fuzz
