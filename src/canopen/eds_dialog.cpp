#include "canopen/eds_dialog.h"

#include "canopen/eds_writer.h"
#include "common/prompter.h"
#include "project/workspace.h"

#include <QFileDialog>

namespace swx {

QString Ask_EDS_Path(App_Context& ctx, QWidget* parent)
{
    return QFileDialog::getSaveFileName(parent, QString(), ctx.Ws.Project_Dir,
                                        QStringLiteral("Electronic Data Sheet (*.eds)"));
}

bool Build_EDS_File(App_Context& ctx, const QString& path, const QDateTime& now)
{
    QString error;
    if (Write_EDS_File(ctx.Ws.File_PDO_CANopen, ctx.Ws.File_SDO_Server_CANopen, path, now, &error))
        return true;
    ctx.Ask.Error(error);
    return false;
}

} // namespace swx
