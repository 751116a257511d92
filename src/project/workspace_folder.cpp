/*
 * Decides and describes the folder the program writes into. Choose_Workspace_Folder takes the
 * --workspace value found by Workspace_Option and the environment value. If neither is given, it
 * falls back to the program folder, as tested by Folder_Writable, or to Per_User_Folder.
 * Describe_Workspace_Source turns the chosen source into the user's text.
 */
#include "project/workspace_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace swx {

bool Folder_Writable(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    // QTemporaryFile replaces the XXXXXX with unique characters; opening fails when no file can be
    // created in the folder.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-probe-XXXXXX")));
    if (!probe.open())
        return false;
    // A file system can accept the name and refuse the bytes (a full disk, /proc).
    const bool written = probe.write("x", 1) == 1 && probe.flush();
    probe.close();
    return written; // the temporary file removes itself
}

QString Per_User_Folder()
{
#ifdef Q_OS_WIN
    // Without APPDATA the folder is built from the home folder's AppData/Roaming.
    const QString base = qEnvironmentVariable("APPDATA");
    if (!base.isEmpty())
        return QDir::cleanPath(QDir::fromNativeSeparators(base) + QStringLiteral("/swx9k41"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/AppData/Roaming/swx9k41"));
#else
    // A relative XDG_DATA_HOME is not valid and is ignored, as the base-directory rules say.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg + QStringLiteral("/swx9k41"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share/swx9k41"));
#endif
}

Workspace_Folder Choose_Workspace_Folder(const QString& dirProgram, const QString& option, const QString& environment,
                                         const std::function<bool(const QString&)>& writable, const QString& perUser)
{
    // A relative option or environment value is resolved against the current working directory:
    // "ws" run from /home/a gives /home/a/ws.
    if (!option.isEmpty())
        return {QDir::cleanPath(QDir(option).absolutePath()), Workspace_Source::Option};
    if (!environment.isEmpty())
        return {QDir::cleanPath(QDir(environment).absolutePath()), Workspace_Source::Environment};
    const QString program = QDir::cleanPath(dirProgram);
    const bool installed = QFileInfo::exists(program + QLatin1Char('/') + QLatin1String(Installed_Marker));
    // The marker is tested first, so writable() is never called for an installed program.
    if (!installed && writable(program))
        return {program, Workspace_Source::Program_Folder};
    return {QDir::cleanPath(perUser), Workspace_Source::Per_User};
}

QString Workspace_Option(const QStringList& args, QString* error)
{
    const QString name = QStringLiteral("--workspace");
    // The first --workspace in args decides; any later one is not read.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            // "--workspace --project X" is a forgotten folder, not a folder named "--project".
            if (i + 1 < args.size() && !args[i + 1].isEmpty() && !args[i + 1].startsWith(QLatin1String("--")))
                return args[i + 1];
            if (error)
                *error = QStringLiteral("--workspace needs a folder");
            return {};
        }
        if (args[i].startsWith(name + QLatin1Char('='))) {
            // "--workspace=/data" gives "/data"; "--workspace=" gives empty and sets the error.
            const QString value = args[i].mid(name.size() + 1);
            if (value.isEmpty() && error)
                *error = QStringLiteral("--workspace needs a folder");
            return value;
        }
    }
    return {};
}

QString Describe_Workspace_Source(Workspace_Source source)
{
    switch (source) {
    case Workspace_Source::Option:
        return QStringLiteral("named by --workspace");
    case Workspace_Source::Environment:
        return QStringLiteral("named by %1").arg(QLatin1String(Workspace_Variable));
    case Workspace_Source::Program_Folder:
        return QStringLiteral("the program's folder");
    case Workspace_Source::Per_User:
        return QStringLiteral("your own folder: the program's folder is read-only or installed");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

} // namespace swx
