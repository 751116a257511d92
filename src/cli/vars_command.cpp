/*
 * Exports one OPC UA server's read or write variables from the project's OPC UA client file to
 * CSV, or appends variables from a CSV file to that list and saves the file again.
 * Run_Vars_Command checks the words, loads the server list, and picks the server by its 1-based
 * number and the read or write list. It then either writes Variables_To_Csv to stdout or a file,
 * or reads the CSV, appends what Csv_To_Variables accepted and saves.
 */
#include "cli/vars_command.h"

#include "common/atomic_file.h"
#include "common/file_read.h"
#include "opcua/opcua_access.h"
#include "opcua/opcua_client_file.h"
#include "opcua/opcua_var_csv.h"
#include "project/project_files.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

const char Usage[] =
    "usage: swx9k41-cli vars export PROJECT_DIR SERVER_NUMBER read|write [FILE]\n"
    "       swx9k41-cli vars import PROJECT_DIR SERVER_NUMBER read|write FILE\n"
    "  SERVER_NUMBER counts from 1, as the server table of the window does; export writes to\n"
    "  standard output when FILE is left out; import appends the variables of FILE\n";

int Usage_Error()
{
    std::fputs(Usage, stderr);
    return 2;
}

} // namespace

int Run_Vars_Command(int argc, char** argv)
{
    if (argc < 4)
        return Usage_Error();
    const bool exporting = std::strcmp(argv[0], "export") == 0;
    const bool importing = std::strcmp(argv[0], "import") == 0;
    // Export takes four or five arguments, the fifth being the output file; import needs exactly
    // five.
    if ((!exporting && !importing) || (exporting && argc > 5) || (importing && argc != 5))
        return Usage_Error();
    const bool write = std::strcmp(argv[3], "write") == 0;
    if (!write && std::strcmp(argv[3], "read") != 0)
        return Usage_Error();
    char* end = nullptr;
    const long number = std::strtol(argv[2], &end, 10);
    // The server number must be a whole decimal number of at least 1: "2" passes, while "2x", ""
    // and "0" are usage errors.
    if (end == argv[2] || *end != '\0' || number < 1)
        return Usage_Error();

    const QString project = QString::fromLocal8Bit(argv[1]);
    if (!QFileInfo(project).isDir()) {
        std::fprintf(stderr, "error: the project folder %s does not exist\n", argv[1]);
        return 1;
    }
    const QString file = QDir(project).filePath(QLatin1String(swx::project_files::OPC_UA_Client));
    swx::OPC_UA_Server_List list;
    const swx::OPC_UA_Load_Result loaded = swx::Load_OPC_UA_Client(file, list);
    if (!loaded.ok()) {
        std::fprintf(stderr, "error: %s\n", qPrintable(loaded.Error));
        return 1;
    }
    // Server 1 is list[0]. A number past the list's end fails with exit code 1 and names how many
    // servers there are.
    if (number > long(list.size())) {
        std::fprintf(stderr, "error: there is no server %ld; the project has %d\n", number, int(list.size()));
        return 1;
    }
    swx::TOPC_UA_Server& server = list[std::size_t(number - 1)];
    std::vector<swx::TOPC_UA_Variable>& vars = write ? server.Var_List_W : server.Var_List_R;

    if (exporting) {
        const QByteArray csv = swx::Variables_To_Csv(vars, write);
        if (argc == 4) {
            std::fwrite(csv.constData(), 1, std::size_t(csv.size()), stdout);
            // The exit code reflects whether flushing stdout succeeded.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        QString error;
        if (!swx::Write_File_Atomic(QString::fromLocal8Bit(argv[4]), csv, &error)) {
            std::fprintf(stderr, "error: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }

    QByteArray data;
    QString error;
    const QString csvPath = QString::fromLocal8Bit(argv[4]);
    const swx::File_Read_Status status = swx::Read_File_Whole(csvPath, data, &error);
    if (status != swx::File_Read_Status::Ok) {
        std::fprintf(stderr, "error: %s\n",
                     status == swx::File_Read_Status::Missing ? qPrintable(csvPath + QStringLiteral(" does not exist"))
                                                              : qPrintable(error));
        return 1;
    }
    // Csv_To_Variables is given the rows still free: with 10 variables already in the list, it
    // gets Var_Table_Rows minus 10. The count of variables beyond that comes back in Left_Out.
    const swx::Var_Csv_Result read = swx::Csv_To_Variables(data, write, swx::Var_Table_Rows - int(vars.size()));
    for (const QString& line : read.Report())
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (read.Left_Out > 0)
        std::fprintf(stderr, "%d variables not imported: the table holds at most %d\n", read.Left_Out, swx::Var_Table_Rows);
    // The client file is saved only when at least one variable was accepted, so a CSV whose lines
    // are all rejected leaves it untouched.
    if (!read.Variables.empty()) {
        vars.insert(vars.end(), read.Variables.begin(), read.Variables.end());
        if (!swx::Save_OPC_UA_Client(file, list, &error)) {
            std::fprintf(stderr, "error: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("%d variables imported, %d lines rejected\n", int(read.Variables.size()), int(read.Rejected.size()));
    // Anything left out makes the run fail, although the good lines were appended.
    return read.Rejected.empty() && read.Left_Out == 0 && read.Stopped.isEmpty() ? 0 : 1;
}
