#include "shell/application_window.h"

#include "shell/main_window.h"

namespace swx {

Application::Application(const QString& dirProgram, Prompter& ask)
    : Ws(dirProgram)
    , Ctx{Ws, Texts, ask}
{
    Ws.Start_Up();
    Ws.Load_Language(Texts);
    Main = std::make_unique<TFOrvaloFirmWare>(Ctx);
}

Application::~Application() = default;

} // namespace swx
