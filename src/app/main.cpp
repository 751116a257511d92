// The configurator: one main window with modal dialogs. It writes its files into the workspace
// folder (project/workspace_folder.h): beside the program, or the user's own folder when the
// program's folder is read-only, or the folder named by --workspace DIR or SWX9K41_HOME.
//   swx9k41 [--workspace DIR] [--project NAME] [--screenshot FILE [WINDOW]]
#include "app/application.h"
#include "opcua/opcua_search_library.h"
#include "project/workspace_folder.h"
#include "analysis/data_array_map_window.h"
#include "canopen/pdo_window.h"
#include "canopen/sdo_client_window.h"
#include "canopen/sdo_server_window.h"
#include "params/par_gen_window.h"
#include "shell/about_dialog.h"
#include "shell/form_widgets.h"
#include "shell/main_window.h"
#include "shell/new_project_dialog.h"
#include "shell/open_conf_dialog.h"
#include "shell/options_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Developer aid for machines without a display: `--screenshot FILE [WINDOW]` shows the main
// window, or the window of that class name loaded as its step would show it, saves a picture of
// it to FILE once it is laid out, and ends the program.
struct Screenshot_Window {
    const char* Name;
    QWidget* Window;
    std::function<void()> Show; // loads the window as its show routine does
};

std::vector<Screenshot_Window> Screenshot_Windows(swx::Application& a)
{
    return {
        {"TFOrvaloFirmWare", a.Main.get(), [] {}},
        {"TFNew_Project", a.New_Project.get(), [&a] { a.New_Project->FormShow(); }},
        {"TFOpenConf", a.Open_Conf.get(), [&a] { a.Open_Conf->FormShow(); }},
        {"TFAbout", a.About.get(), [&a] { a.About->FormShow(); }},
        {"TFSoftOptions", a.Soft_Options.get(), [&a] { a.Soft_Options->FormShow(); }},
        {"TFParGen", a.ParGen.get(), [&a] { a.ParGen->FormShow(); }},
        {"TFSet_SDO_Server_Access", a.FSet_SDO_Server_Access.get(), [&a] { a.FSet_SDO_Server_Access->FormShow(); }},
        {"TFSet_SDO_Client_Access", a.FSet_SDO_Client_Access.get(), [&a] { a.FSet_SDO_Client_Access->FormShow(); }},
        {"TFSet_PDO_Access", a.FSet_PDO_Access.get(), [&a] { a.FSet_PDO_Access->FormShow(); }},
        {"TFData_Array_Map", a.Data_Array_Map.get(), [&a] { a.Data_Array_Map->FormShow(); }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The name is not set as the display name: the platform would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("SWX9K41"));
    const QStringList args = QCoreApplication::arguments();
    QString optionError;
    const QString option = swx::Workspace_Option(args, &optionError);
    if (!optionError.isEmpty()) {
        std::fprintf(stderr, "swx9k41: %s\n", qPrintable(optionError));
        return 2;
    }
    const QString dirProgram = QCoreApplication::applicationDirPath();
    const swx::Workspace_Folder workspace =
        swx::Choose_Workspace_Folder(dirProgram, option, qEnvironmentVariable(swx::Workspace_Variable));
    // The search library keeps its certificates in the workspace too.
    swx::Use_Workspace_Pki(workspace.Dir);
    swx::Message_Box_Prompter prompter;
    swx::Application configurator(dirProgram, workspace, prompter, swx::Real_Search_Library());
    prompter.Title = configurator.Ws.SW_Title;
    // `--project NAME` opens that project of PROJECTS at start, as the open dialog would.
    if (const qsizetype p = args.indexOf(QStringLiteral("--project")); p >= 0 && p + 1 < args.size()) {
        const QString name = args[p + 1];
        if (swx::Workspace::Is_Project_Folder_Name(name) && QFileInfo(configurator.Ws.Project_Path(name)).isDir()) {
            configurator.Ws.Open_Project(name);
            configurator.Main->Set_Name_Conf();
        } else {
            std::fprintf(stderr, "swx9k41: no project %s in %s\n", qPrintable(name),
                         qPrintable(QDir::toNativeSeparators(configurator.Ws.Dir_Projects)));
        }
    }
    // The map reads the active project's OPC UA file ahead, once the project at start is known.
    configurator.Data_Array_Map->Preload();
    // The main window opens centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        configurator.Main->move(screen->availableGeometry().center() - configurator.Main->rect().center());
    configurator.Main->show();

    const qsizetype shot = args.indexOf(QStringLiteral("--screenshot"));
    if (shot >= 0 && shot + 1 < args.size()) {
        const QString file = args[shot + 1];
        const QString name = shot + 2 < args.size() && !args[shot + 2].startsWith(QLatin1String("--"))
            ? args[shot + 2]
            : QStringLiteral("TFOrvaloFirmWare");
        QWidget* window = nullptr;
        for (const Screenshot_Window& w : Screenshot_Windows(configurator)) {
            if (name.compare(QLatin1String(w.Name), Qt::CaseInsensitive) != 0)
                continue;
            window = w.Window;
            if (window != configurator.Main.get()) {
                w.Show();
                window->show();
            }
        }
        if (!window) {
            std::fprintf(stderr, "unknown window: %s\n", qPrintable(name));
            return 2;
        }
        QTimer::singleShot(1500, [window, file, &configurator] {
            if (!window->grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                QApplication::exit(1);
                return;
            }
            // Closing the main window saves the settings, as at the end of any run.
            configurator.Main->close();
            QApplication::quit();
        });
    }
    return app.exec();
}
