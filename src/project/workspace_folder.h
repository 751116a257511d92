#pragma once
// Which folder the program writes into (settings file, PROJECTS, MASTER, PKI, the update job):
// a folder named on the command line (--workspace DIR), else the one named by SWX9K41_HOME, else
// the program's own folder when the program may write there, else a folder of the user's own
// ($XDG_DATA_HOME/swx9k41 or ~/.local/share/swx9k41; %APPDATA%\swx9k41 on Windows), so that an
// installed program in a read-only folder still has somewhere to keep its files. A program
// installed from the package carries the file INSTALLED in its folder and always uses the user's
// own folder: run by the superuser, its folder would be writable, and settings and projects would
// land among the package's files.
#include <QString>
#include <QStringList>
#include <functional>

namespace swx {

enum class Workspace_Source { Option, Environment, Program_Folder, Per_User };

struct Workspace_Folder {
    QString Dir;
    Workspace_Source Source = Workspace_Source::Program_Folder;
};

// The environment variable that names the workspace folder.
inline constexpr char Workspace_Variable[] = "SWX9K41_HOME";
// The file in the program's folder that marks an installed program.
inline constexpr char Installed_Marker[] = "INSTALLED";

// Whether a file can really be created in `dir` (an existing folder): creates a uniquely named
// file there and removes it again. Permission bits alone would say yes to a superuser.
bool Folder_Writable(const QString& dir);

// The user's own folder for the program's files (not created here).
QString Per_User_Folder();

// The choice described above. `option` is the --workspace value and `environment` the value of
// SWX9K41_HOME (either may be empty); `writable` decides whether the program folder can be used.
Workspace_Folder Choose_Workspace_Folder(const QString& dirProgram, const QString& option, const QString& environment,
                                         const std::function<bool(const QString&)>& writable = Folder_Writable,
                                         const QString& perUser = Per_User_Folder());

// The value of "--workspace DIR" or "--workspace=DIR" in `args` (empty when absent). A
// "--workspace" without a folder sets `error`.
QString Workspace_Option(const QStringList& args, QString* error = nullptr);

// One line for the user: the folder and why it was chosen.
QString Describe_Workspace_Source(Workspace_Source source);

} // namespace swx
