/*
 * Finds the folder the tool runs from, and from it the workspace folder, which
 * Choose_Workspace_Folder picks using the program folder, an empty second argument and the
 * workspace environment variable.
 */
#include "cli/cli_workspace.h"

#include "project/workspace_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString Cli_Program_Folder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object Qt cannot tell where the program is; the link names it.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // The link is resolved so that the tool's own folder is returned rather than the folder of a
    // link to it.
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    // As a last resort, a short-lived QCoreApplication answers the question. Its argc and argv are
    // static because Qt needs them to stay valid while the object exists.
    static int appArgc = 1;
    static char appName[] = "swx9k41-cli";
    static char* appArgv[] = {appName, nullptr};
    QCoreApplication app(appArgc, appArgv);
    return QCoreApplication::applicationDirPath();
}

QString Cli_Workspace_Folder()
{
    return swx::Choose_Workspace_Folder(Cli_Program_Folder(), QString(), qEnvironmentVariable(swx::Workspace_Variable))
        .Dir;
}
