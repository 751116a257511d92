#include "app/application.h"

#include "analysis/data_array_map_window.h"
#include "common/prompter.h"
#include "params/par_gen_window.h"
#include "shell/about_dialog.h"
#include "shell/main_window.h"
#include "shell/new_project_dialog.h"
#include "shell/open_conf_dialog.h"
#include "shell/options_window.h"
#include "canopen/eds_dialog.h"
#include "canopen/pdo_window.h"
#include "canopen/sdo_client_window.h"
#include "canopen/sdo_server_window.h"
#include "opcua/opcua_access_window.h"
#include "opcua/opcua_scan_window.h"
#include "opcua/opcua_search_library.h"
#include "opcua/opcua_server_dialog.h"
#include "update/boot_window.h"

namespace swx {

Application::Application(const QString& dirProgram, Prompter& ask)
    : Application(dirProgram, ask, Real_Search_Library())
{
}

Application::Application(const QString& dirProgram, Prompter& ask, const Search_Library& search)
    : Application(dirProgram, Workspace_Folder{dirProgram, Workspace_Source::Program_Folder}, ask, search)
{
}

Application::Application(const QString& dirProgram, const Workspace_Folder& workspace, Prompter& ask,
                         const Search_Library& search)
    : Ws(dirProgram, workspace.Dir)
    , Ctx{Ws, Texts, ask}
{
    Ws.Workspace_From = workspace.Source;
    // Folders, settings and the active project; then the texts of the chosen language.
    Ws.Start_Up();
    Ws.Load_Language(Texts);
    Main = std::make_unique<TFOrvaloFirmWare>(Ctx);
    // A settings file that could not be used is said once; it stays as it is until the settings
    // are next saved.
    if (!Ws.Settings_Error.isEmpty())
        Ctx.Ask.Error(Ws.Settings_Error + QStringLiteral(" The default settings are used instead; the file is "
                                                         "replaced the next time the settings are saved."));

    ParGen = std::make_unique<TFParGen>(Ctx);
    Main->Language_Windows.push_back([this] { ParGen->Set_Lang(); });
    Main->Step_Action[2] = [this] {
        ParGen->FormShow();
        ParGen->exec();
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
    // Step 8: the banks, then the update window.
    Boot = std::make_unique<TFBoot>(Ctx);
    Main->Step_Action[8] = [this] { Update_Device(Ctx, *Boot); };
    Main->Language_Windows.push_back([this] { Boot->Set_Lang(); });
    // CANopen rules (steps 4 to 6) and the EDS file (step 7).
    FSet_SDO_Server_Access = std::make_unique<TFSet_SDO_Server_Access>(Ctx);
    FSet_SDO_Client_Access = std::make_unique<TFSet_SDO_Client_Access>(Ctx);
    FSet_PDO_Access = std::make_unique<TFSet_PDO_Access>(Ctx);
    Main->Step_Action[4] = [this] { FSet_SDO_Server_Access->FormShow(); FSet_SDO_Server_Access->exec(); };
    Main->Step_Action[5] = [this] { FSet_SDO_Client_Access->FormShow(); FSet_SDO_Client_Access->exec(); };
    Main->Step_Action[6] = [this] { FSet_PDO_Access->FormShow(); FSet_PDO_Access->exec(); };
    Main->Step_Action[7] = [this] { Run_EDS_Step(Ctx, Main.get()); };
    Main->Language_Windows.push_back([this] { FSet_SDO_Server_Access->Set_Lang(); });
    Main->Language_Windows.push_back([this] { FSet_SDO_Client_Access->Set_Lang(); });
    Main->Language_Windows.push_back([this] { FSet_PDO_Access->Set_Lang(); });
    // The OPC UA server dialog and scan window.
    FOPC_UA_Add_Server = std::make_unique<TFOPC_UA_Add_Server>(Ctx);
    FOPC_UA_Scan_Server = std::make_unique<TFOPC_UA_Scan_Server>(Ctx, search);
    Main->Language_Windows.push_back([this] { FOPC_UA_Add_Server->Set_Lang(); });
    Main->Language_Windows.push_back([this] { FOPC_UA_Scan_Server->Set_Lang(); });
    FOPC_UA_Client_Access = std::make_unique<TFOPC_UA_Client_Access>(Ctx, *FOPC_UA_Add_Server, *FOPC_UA_Scan_Server);
    Main->Step_Action[3] = [this] {
        FOPC_UA_Client_Access->FormShow();
        FOPC_UA_Client_Access->exec();
    };
    Main->Language_Windows.push_back([this] { FOPC_UA_Client_Access->Set_Lang(); });
    // The data-array map, beside the steps; its entries open the editors.
    Data_Array_Map = std::make_unique<TFData_Array_Map>(Ctx);
    Data_Array_Map->Open_Entry = [this](const Entry_Ref& entry) { Open_Entry(entry); };
    Main->Map_Action = [this] {
        Data_Array_Map->FormShow();
        Data_Array_Map->exec();
    };
    Main->Language_Windows.push_back([this] { Data_Array_Map->Set_Lang(); });
    // The map reads the project's OPC UA file ahead, while the user looks at the main window
    // (for the project active at start, the program asks once it has chosen that project).
    Main->Project_Changed = [this] { Data_Array_Map->Preload(); };
    // OPC UA entries open the access window (step 3) at the server, and at the variable's list
    // and row when the entry is a variable.
    Open_OPC_UA_Client_Entry = [this](const Entry_Ref& entry) {
        FOPC_UA_Client_Access->FormShow();
        if (entry.Server > 0)
            FOPC_UA_Client_Access->Show_Variable(entry.Server, std::max(entry.Table, 0), std::max(entry.Row, 1));
        FOPC_UA_Client_Access->exec();
    };
}

void Application::Open_Entry(const Entry_Ref& entry)
{
    Rule_Window* window = nullptr;
    switch (entry.File) {
    case Project_File::ParGen:
        ParGen->FormShow();
        ParGen->exec();
        return;
    case Project_File::OPC_UA_Client:
        if (Open_OPC_UA_Client_Entry)
            Open_OPC_UA_Client_Entry(entry);
        return;
    case Project_File::SDO_Server:
        window = FSet_SDO_Server_Access.get();
        break;
    case Project_File::SDO_Client:
        window = FSet_SDO_Client_Access.get();
        break;
    case Project_File::PDO:
        window = FSet_PDO_Access.get();
        break;
    }
    if (!window)
        return;
    window->FormShow();
    if (entry.Table >= 0 && entry.Row > 0)
        window->Show_Row(entry.Table, entry.Row);
    window->exec();
}

Application::~Application() = default;

} // namespace swx
