// The command-line tool: build, validate, check, eds, dump, scan, update and demo without the windows.
// Each command lives in its own file, src/cli/<command>_command.{h,cpp}.
#include "cli/build_command.h"
#include "cli/check_command.h"
#include "cli/cli_workspace.h"
#include "cli/demo_command.h"
#include "cli/dump_command.h"
#include "cli/eds_command.h"
#include "cli/scan_command.h"
#include "cli/update_command.h"
#include "cli/validate_command.h"
#include "cli/vars_command.h"

#include "opcua/opcua_search_library.h"

#include <cstdio>
#include <cstring>

namespace {

// Shown on stderr with exit code 2 when the command is missing or unknown, and on stdout with exit
// code 0 for --help, -h or help.
const char Usage[] =
    "usage: swx9k41-cli COMMAND ...\n"
    "  build PROJECT_DIR        compile the project into PROJECT_DIR/bin/bank1.bin and bank2.bin\n"
    "  validate PROJECT_DIR     load and validate each editor's file\n"
    "  check PROJECT_DIR [--json]\n"
    "                           list conflicts in how the rules and variables use the data array\n"
    "  eds PROJECT_DIR OUT.eds  write the EDS file of the project\n"
    "  dump PROJECT_DIR [--show-secrets]\n"
    "                           print both banks decoded, as JSON (passwords and keys as \"***\")\n"
    "  scan URL [--auth anonymous|user|cert] [--user U --password P] [--cert FILE --key FILE]\n"
    "           [--security None|Sign|SignAndEncrypt] [--policy TEXT] [--pki DIR]\n"
    "           [--password-file FILE|-] [--allow-plain-password] [--trust-new | --trust-once]\n"
    "                           browse an OPC UA server and print its variables, one JSON object a line\n"
    "  update PROJECT_DIR --ip A.B.C.D [--option 0|1|2] [--read-back|--no-read-back] [--port N] [--port-sec N]\n"
    "                           build, check the device, write the job and run the updater\n"
    "  vars export PROJECT_DIR SERVER_NUMBER read|write [FILE]\n"
    "  vars import PROJECT_DIR SERVER_NUMBER read|write FILE\n"
    "                           one server's read or write variables to or from a CSV file\n"
    "  demo PROJECTS_DIR        write the example project PROJECTS_DIR/Demo\n";

} // namespace

// Every command takes the arguments after its own name: Run_X_Command(argc - 2, argv + 2).
int main(int argc, char** argv)
{
    // argc counts the program name, so argc 1 means "swx9k41-cli" was given with no command to
    // dispatch.
    if (argc < 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const char* command = argv[1];
    // The help words are checked before any command name, so "help" is never dispatched as a
    // command.
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 || std::strcmp(command, "help") == 0) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Commands are matched by exact, case-sensitive comparison. Each branch returns the command's
    // own exit code, so nothing after a match runs.
    if (std::strcmp(command, "build") == 0)
        return Run_Build_Command(argc - 2, argv + 2);
    if (std::strcmp(command, "validate") == 0)
        return Run_Validate_Command(argc - 2, argv + 2);
    if (std::strcmp(command, "check") == 0)
        return Run_Check_Command(argc - 2, argv + 2);
    if (std::strcmp(command, "eds") == 0)
        return Run_Eds_Command(argc - 2, argv + 2);
    if (std::strcmp(command, "dump") == 0)
        return Run_Dump_Command(argc - 2, argv + 2);
    // The workspace PKI is set before Run_Scan_Command parses its options, so a --pki given to
    // scan is applied after this call.
    if (std::strcmp(command, "scan") == 0) {
        // The certificates live in the workspace, writable also for an installed tool; --pki
        // names another folder.
        swx::Use_Workspace_Pki(Cli_Workspace_Folder());
        return Run_Scan_Command(argc - 2, argv + 2);
    }
    if (std::strcmp(command, "vars") == 0)
        return Run_Vars_Command(argc - 2, argv + 2);
    if (std::strcmp(command, "update") == 0)
        return Run_Update_Command(argc - 2, argv + 2);
    if (std::strcmp(command, "demo") == 0)
        return Run_Demo_Command(argc - 2, argv + 2);
    // Anything else, including a misspelled or upper-case command, prints the word it got followed
    // by the usage text and exits with 2, the same code as a missing command.
    std::fprintf(stderr, "swx9k41-cli: unknown command '%s'\n%s", command, Usage);
    return 2;
}
