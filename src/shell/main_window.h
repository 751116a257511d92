#pragma once
// The main window: title, active-configuration label, the information, options and close buttons
// and the eight numbered steps. Closing it saves the settings.
#include "shell/app_context.h"
#include "shell/options_window.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QFrame;
class QLabel;
class QTimer;

namespace swx {

class Click_Label;
class Image_Button;
class TFNew_Project;
class TFOpenConf;
class TFAbout;
class TFSoftOptions;

class TFOrvaloFirmWare : public QWidget {
    Q_OBJECT
public:
    explicit TFOrvaloFirmWare(App_Context& ctx, QWidget* parent = nullptr);
    ~TFOrvaloFirmWare() override;

    // What steps 2 to 8 do when a project is active (index = step number). The application
    // fills these in when it creates the other windows.
    std::array<std::function<void()>, 9> Step_Action;
    // What the data-array map button does when a project is active.
    std::function<void()> Map_Action;
    // Called after a project was opened or created.
    std::function<void()> Project_Changed;
    // Set_Lang of every other window, in the order Change_Language applies them.
    std::vector<std::function<void()>> Language_Windows;

    // The dialogs of the tool buttons and of step 1, created by the application after this window.
    TFNew_Project* New_Project = nullptr;
    TFOpenConf* Open_Conf = nullptr;
    TFAbout* About = nullptr;
    TFSoftOptions* Soft_Options = nullptr;

    // The HTTP client of the update check (tests point it at a local server).
    Version_Checker Checker;

    void Set_Lang();
    void Change_Language();
    // Shows the active-configuration label of the current workspace state.
    void Set_Name_Conf();

    void Btn_Click(QAbstractButton* sender);
    void Create_New_Project();
    void Open_Project();
    // Enables the update-check timer exactly when internet access and the update check are on.
    void Apply_Update_Timer();
    void Timer_UpdateTimer();

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* LL_Update;
    Image_Button* Btn_Info;
    Image_Button* Btn_Opz;
    Image_Button* Btn_Close;
    QLabel* L_Begin;
    QFrame* Shape2;
    QLabel* L_Name_Conf;
    QLabel* L_Name_Conf_L2;
    std::array<QLabel*, 9> L_Step{}; // 1..8
    Image_Button* Btn_New;
    Image_Button* Btn_Open;
    Image_Button* Btn_Prm_Gen;
    Image_Button* Btn_OPC_UA_Client_Access;
    Image_Button* Btn_SDO_Server_CANopen;
    Image_Button* Btn_SDO_Client_CANopen;
    Image_Button* Btn_PDO_CANopen;
    Image_Button* Btn_CANopen_EDS;
    Image_Button* Btn_CreateBin;
    // Beside the CANopen steps: the map of the data array with the conflicts found.
    Image_Button* Btn_Data_Map;
    Click_Label* L_Brontel;
    QFrame* Shape1;
    QTimer* Timer_Update;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    App_Context& Ctx;
    // The step button of steps 2 to 8, by step number.
    std::array<Image_Button*, 9> Step_Button{};
};

} // namespace swx
