/*
 * Runs the EDS step in three calls: Ask_EDS_Path gets the target file from a save dialog,
 * Build_EDS_File passes the active project's PDO and SDO server rule files to the EDS writer, and
 * Run_EDS_Step chains the two and confirms with the path.
 */
#include "canopen/eds_dialog.h"

#include "canopen/eds_writer.h"
#include "common/prompter.h"
#include "project/workspace.h"
#include "texts/text_table.h"

#include <QDir>
#include <QFileDialog>

namespace swx {

QString Ask_EDS_Path(App_Context& ctx, QWidget* parent)
{
    QFileDialog dialog(parent, QString(), ctx.Ws.Project_Dir, QStringLiteral("Electronic Data Sheet (*.eds)"));
    dialog.setObjectName(QStringLiteral("SaveEDS"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("eds"));
    // An existing file is replaced without a question, as the step always did.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // With no project name nothing is proposed, and the dialog still starts in Project_Dir as it
    // stands.
    if (!ctx.Ws.Project_Name.isEmpty())
        dialog.selectFile(ctx.Ws.Project_Name + QStringLiteral(".eds"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string if the accepted dialog returned no file, which callers read
    // as cancelled.
    return dialog.selectedFiles().value(0);
}

bool Build_EDS_File(App_Context& ctx, const QString& path, const QDateTime& now)
{
    QString error;
    if (Write_EDS_File(ctx.Ws.File_PDO_CANopen, ctx.Ws.File_SDO_Server_CANopen, path, now, &error))
        return true;
    ctx.Ask.Error(error);
    return false;
}

QString Run_EDS_Step(App_Context& ctx, QWidget* parent, const QDateTime& now)
{
    const QString path = Ask_EDS_Path(ctx, parent);
    // A cancel skips writing, and a failed write has already shown its error box, so both cases
    // just return empty without the confirmation.
    if (path.isEmpty() || !Build_EDS_File(ctx, path, now))
        return {};
    ctx.Ask.Information(ctx.Texts.Text(1116) + QDir::toNativeSeparators(path)); // "EDS file written: "
    return path;
}

} // namespace swx
