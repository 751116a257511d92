/*
 * Writes an EDS file for a project from its PDO and SDO server CANopen files, stamped with the
 * current date and time. It exits with 2 on a wrong argument count and with 1 on a missing project
 * folder or a failed write.
 */
#include "cli/eds_command.h"

#include "canopen/eds_writer.h"
#include "project/project_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int Run_Eds_Command(int argc, char** argv)
{
    // Exactly two arguments: the project folder, then the output path.
    if (argc != 2) {
        std::fputs("usage: swx9k41-cli eds PROJECT_DIR OUT.eds\n", stderr);
        return 2;
    }
    const QString project = QString::fromLocal8Bit(argv[0]);
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QFileInfo(project).isDir()) {
        std::fprintf(stderr, "error: the project folder %s does not exist\n", argv[0]);
        return 1;
    }
    const QDir dir(project);
    QString error;
    if (!swx::Write_EDS_File(dir.filePath(QLatin1String(swx::project_files::PDO_CANopen)),
                             dir.filePath(QLatin1String(swx::project_files::SDO_Server_CANopen)), out,
                             QDateTime::currentDateTime(), &error)) {
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
