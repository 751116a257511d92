#include "shell/main_window.h"

#include "shell/text_table.h"
#include "shell/workspace.h"

namespace swx {

TFOrvaloFirmWare::TFOrvaloFirmWare(App_Context& ctx, QWidget* parent)
    : QWidget(parent)
    , Ctx(ctx)
{
    setObjectName(QStringLiteral("TFOrvaloFirmWare"));
    setWindowTitle(Ctx.Ws.SW_Title);
    setFixedSize(694, 572);
    Set_Lang();
}

void TFOrvaloFirmWare::Set_Lang()
{
}

void TFOrvaloFirmWare::Change_Language()
{
    Set_Lang();
    for (auto& f : Language_Windows)
        f();
}

} // namespace swx
