#pragma once
// The main window: title, active-configuration label, tool buttons and the eight numbered steps.
#include "shell/app_context.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

namespace swx {

class TFOrvaloFirmWare : public QWidget {
    Q_OBJECT
public:
    explicit TFOrvaloFirmWare(App_Context& ctx, QWidget* parent = nullptr);

    // What steps 2 to 8 do when a project is active (index = step number). The application
    // fills these in when it creates the other windows.
    std::array<std::function<void()>, 9> Step_Action;
    // Set_Lang of every other window, in the order Change_Language applies them.
    std::vector<std::function<void()>> Language_Windows;

    void Set_Lang();
    void Change_Language();

private:
    App_Context& Ctx;
};

} // namespace swx
