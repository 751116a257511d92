#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace swx::test {

QStringList Scripted_Prompter::Texts() const
{
    QStringList out;
    for (const Message& m : Messages)
        out.append(m.Text);
    return out;
}

Prompter::Answer Scripted_Prompter::Take(const QString& kind, const QString& text, Answer fallback)
{
    Messages.push_back({kind, text});
    if (Answers.empty())
        return fallback;
    const Answer a = Answers.front();
    Answers.pop_front();
    return a;
}

QByteArray Read_File(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void Write_File(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

QString Fixtures_Dir()
{
    return QStringLiteral(SWX_FIXTURES_DIR);
}

void Copy_Tree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir())
            QDir().mkpath(to + QLatin1Char('/') + rel);
        else
            QFile::copy(it.filePath(), to + QLatin1Char('/') + rel);
    }
}

} // namespace swx::test
