#pragma once
// The configurator as one object: the workspace, the text table and every window, created once
// at start-up in a fixed order and alive until the program ends.
#include "shell/app_context.h"
#include "texts/text_table.h"
#include "project/workspace.h"

#include <QString>
#include <functional>
#include <memory>

namespace swx {

class TFOrvaloFirmWare;
class TFParGen;
class TFNew_Project;
class TFOpenConf;
class TFAbout;
class TFSoftOptions;
class TFSet_SDO_Server_Access;
class TFSet_SDO_Client_Access;
class TFSet_PDO_Access;
class TFOPC_UA_Add_Server;
class TFOPC_UA_Scan_Server;
class TFOPC_UA_Client_Access;
struct Search_Library;
class TFBoot;
class TFData_Array_Map;
struct Entry_Ref;

class Application {
public:
    // `dirProgram` is the folder of the program (a temporary folder in tests); every message
    // box goes through `ask`; scans go through `search` (the linked library unless a test gives
    // a scripted one).
    Application(const QString& dirProgram, Prompter& ask);
    Application(const QString& dirProgram, Prompter& ask, const Search_Library& search);
    // The program writes into `workspace.Dir` instead of its own folder.
    Application(const QString& dirProgram, const Workspace_Folder& workspace, Prompter& ask,
                const Search_Library& search);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Text_Table Texts;
    Workspace Ws;
    App_Context Ctx;

    std::unique_ptr<TFOrvaloFirmWare> Main;
    std::unique_ptr<TFParGen> ParGen;
    std::unique_ptr<TFNew_Project> New_Project;
    std::unique_ptr<TFOpenConf> Open_Conf;
    std::unique_ptr<TFAbout> About;
    std::unique_ptr<TFSoftOptions> Soft_Options;
    std::unique_ptr<TFSet_SDO_Server_Access> FSet_SDO_Server_Access;
    std::unique_ptr<TFSet_SDO_Client_Access> FSet_SDO_Client_Access;
    std::unique_ptr<TFSet_PDO_Access> FSet_PDO_Access;
    // The OPC UA server dialog and scan window, opened by the OPC UA client access window.
    std::unique_ptr<TFOPC_UA_Add_Server> FOPC_UA_Add_Server;
    std::unique_ptr<TFOPC_UA_Scan_Server> FOPC_UA_Scan_Server;
    // Step 3: the OPC UA servers and their variables.
    std::unique_ptr<TFOPC_UA_Client_Access> FOPC_UA_Client_Access;
    std::unique_ptr<TFBoot> Boot;
    std::unique_ptr<TFData_Array_Map> Data_Array_Map;

    // Opens the editor of an entry of the data-array map at its row: the communication
    // parameters window, a rule window with the row current, or, for the OPC UA client file,
    // Open_OPC_UA_Client_Entry.
    void Open_Entry(const Entry_Ref& entry);
    // Opens the OPC UA client access window at a server (and variable) of OPC_UA_Client.xml. Until
    // that window is built, it says which server, list and row to edit.
    std::function<void(const Entry_Ref&)> Open_OPC_UA_Client_Entry;
};

} // namespace swx
