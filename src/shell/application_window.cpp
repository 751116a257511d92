#include "shell/application_window.h"

#include "common/prompter.h"
#include "image/image_builder.h"
#include "params/par_gen_window.h"
#include "shell/about_dialog.h"
#include "shell/main_window.h"
#include "shell/new_project_dialog.h"
#include "shell/open_conf_dialog.h"
#include "shell/options_window.h"

namespace swx {

Application::Application(const QString& dirProgram, Prompter& ask)
    : Ws(dirProgram)
    , Ctx{Ws, Texts, ask}
{
    // Folders, settings and the active project; then the texts of the chosen language.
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

    // The other windows, once each, in start-up order.
    New_Project = std::make_unique<TFNew_Project>(Ctx);
    Open_Conf = std::make_unique<TFOpenConf>(Ctx);
    About = std::make_unique<TFAbout>(Ctx);
    Soft_Options = std::make_unique<TFSoftOptions>(Ctx, Main->Checker);

    Main->New_Project = New_Project.get();
    Main->Open_Conf = Open_Conf.get();
    Main->About = About.get();
    Main->Soft_Options = Soft_Options.get();
    Soft_Options->Change_Language = [this] { Main->Change_Language(); };
    Main->Language_Windows.push_back([this] { New_Project->Set_Lang(); });
    Main->Language_Windows.push_back([this] { Open_Conf->Set_Lang(); });
    Main->Language_Windows.push_back([this] { Soft_Options->Set_Lang(); });
}

Application::~Application() = default;

} // namespace swx
