/*
 * Connects the shared rule window to the SDO server rule set and to the workspace's SDO server
 * rule file.
 */
#include "canopen/sdo_server_window.h"

#include "project/workspace.h"

namespace swx {

TFSet_SDO_Server_Access::TFSet_SDO_Server_Access(App_Context& ctx, QWidget* parent)
    : Rule_Window(ctx, Sdo_Server_Rules(), parent)
{
    setObjectName(QStringLiteral("TFSet_SDO_Server_Access"));
}

QString TFSet_SDO_Server_Access::File_Path() const
{
    return Ctx.Ws.File_SDO_Server_CANopen;
}

} // namespace swx
