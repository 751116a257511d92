/*
 * Binds the shared rule window to the PDO rule set. It reads the workspace's PDO file path on
 * every call.
 */
#include "canopen/pdo_window.h"

#include "project/workspace.h"

namespace swx {

TFSet_PDO_Access::TFSet_PDO_Access(App_Context& ctx, QWidget* parent)
    : Rule_Window(ctx, Pdo_Rules(), parent)
{
    setObjectName(QStringLiteral("TFSet_PDO_Access"));
}

QString TFSet_PDO_Access::File_Path() const
{
    return Ctx.Ws.File_PDO_CANopen;
}

} // namespace swx
