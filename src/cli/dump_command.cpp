/*
 * Reads the two bank images that a build left in the project's bin folder and prints them decoded,
 * as JSON, on standard output. Run_Dump_Command parses its arguments and reads bank1 and then
 * bank2 through Read_Bank. Only when both reads succeed does it hand them to Dump_Banks_Json, with
 * show_secrets set by --show-secrets.
 */
#include "cli/dump_command.h"

#include "common/file_read.h"
#include "image/bank_dump.h"
#include "project/project_files.h"

#include <QString>
#include <cstdio>
#include <cstring>

namespace {

// Only Ok returns true. For Missing, the message naming the path is set here; for Failed, error is
// left as Read_File_Whole left it.
bool Read_Bank(const QString& path, QByteArray& out, QString& error)
{
    switch (swx::Read_File_Whole(path, out, &error)) {
    case swx::File_Read_Status::Ok:
        return true;
    case swx::File_Read_Status::Missing:
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    case swx::File_Read_Status::Failed:
        break;
    }
    return false;
}

} // namespace

int Run_Dump_Command(int argc, char** argv)
{
    bool show_secrets = false, usage_error = false;
    const char* project = nullptr;
    // The first argument not starting with "--" is the project folder. A second such argument, or
    // any "--" option other than --show-secrets, sets usage_error, so "dump A B" exits with 2.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--show-secrets") == 0)
            show_secrets = true;
        else if (!project && std::strncmp(argv[i], "--", 2) != 0)
            project = argv[i];
        else
            usage_error = true;
    }
    if (!project || usage_error) {
        std::fputs("usage: swx9k41-cli dump PROJECT_DIR [--show-secrets]\n", stderr);
        return 2;
    }
    namespace files = swx::project_files;
    const QString bin = QString::fromLocal8Bit(project) + QLatin1Char('/') + QLatin1String(files::Bin_Folder) + QLatin1Char('/');
    QByteArray bank1, bank2;
    // Bank1 is read before bank2, and the first failed read ends the command with exit code 1
    // before anything reaches standard output.
    for (auto [name, bank] : {std::pair{files::Bank1, &bank1}, std::pair{files::Bank2, &bank2}}) {
        QString error;
        if (!Read_Bank(bin + QLatin1String(name), *bank, error)) {
            std::fprintf(stderr, "error: %s\n", qPrintable(error));
            return 1;
        }
    }
    const QByteArray json = swx::image::Dump_Banks_Json(bank1, bank2, show_secrets);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
