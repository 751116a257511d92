#include "shell/application_window.h"

#include "common/prompter.h"
#include "image/image_builder.h"
#include "params/par_gen_window.h"
#include "shell/main_window.h"

namespace swx {

Application::Application(const QString& dirProgram, Prompter& ask)
    : Ws(dirProgram)
    , Ctx{Ws, Texts, ask}
{
    Ws.Start_Up();
    Ws.Load_Language(Texts);
    Main = std::make_unique<TFOrvaloFirmWare>(Ctx);

    ParGen = std::make_unique<TFParGen>(Ctx);
    Main->Language_Windows.push_back([this] { ParGen->Set_Lang(); });
    Main->Step_Action[2] = [this] {
        ParGen->FormShow();
        ParGen->exec();
    };
    // Step 8: compile the banks; the update window takes over from here once it exists.
    Main->Step_Action[8] = [this] {
        QString error;
        if (!Build_And_Write_Banks(Image_Files::Of(Ws), Ws.Project_Dir, &error))
            Ctx.Ask.Error(error);
    };
}

Application::~Application() = default;

} // namespace swx
