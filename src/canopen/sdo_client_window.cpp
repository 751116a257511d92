/*
 * Connects the shared rule window to the SDO client rule set and to the workspace's SDO client
 * rule file.
 */
#include "canopen/sdo_client_window.h"

#include "project/workspace.h"

namespace swx {

TFSet_SDO_Client_Access::TFSet_SDO_Client_Access(App_Context& ctx, QWidget* parent)
    : Rule_Window(ctx, Sdo_Client_Rules(), parent)
{
    setObjectName(QStringLiteral("TFSet_SDO_Client_Access"));
}

QString TFSet_SDO_Client_Access::File_Path() const
{
    return Ctx.Ws.File_SDO_Client_CANopen;
}

} // namespace swx
