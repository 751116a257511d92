/*
 * Runs the build command: it accepts exactly one argument naming an existing folder and hands that
 * folder to Build_And_Write_Banks. It exits with 0 on success, 1 on an error and 2 on wrong usage.
 */
#include "cli/build_command.h"

#include "image/image_builder.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>

namespace {

int Fail(QString message)
{
    // Newlines become spaces so that each error stays on a single stderr line.
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "error: %s\n", message.toUtf8().constData());
    return 1;
}

} // namespace

int Run_Build_Command(int argc, char** argv)
{
    if (argc != 1) {
        std::fputs("usage: swx9k41-cli build PROJECT_DIR\n", stderr);
        return 2;
    }
    const QString projectDir = QDir::cleanPath(QString::fromLocal8Bit(argv[0]));
    if (!QFileInfo(projectDir).isDir())
        return Fail(QStringLiteral("the project folder %1 does not exist").arg(projectDir));

    QString error;
    if (!swx::Build_And_Write_Banks(swx::Image_Files::In_Folder(projectDir), projectDir, &error))
        return Fail(error);
    return 0;
}
