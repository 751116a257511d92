#pragma once
// The workspace folder of the command-line tool: SWX9K41_HOME when set, else the tool's own folder
// when it can be written and is not an installed one, else the user's own folder
// (project/workspace_folder.h). The update job, MASTER and PKI live there.
#include <QString>

// The folder the tool was started from (creates the QCoreApplication it needs when none exists).
QString Cli_Program_Folder();
QString Cli_Workspace_Folder();
