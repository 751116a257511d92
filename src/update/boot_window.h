#pragma once
// The update window: the device's address in four boxes, the update option and read-back, and
// the button that checks the device with ICMP echo, writes the job file and runs the updater,
// showing the wait until the updater ends.
#include "shell/app_context.h"
#include "update/program_launch.h"
#include "update/reachability.h"
#include "update/update_targets.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace swx {

class TFBoot : public QDialog {
    Q_OBJECT
public:
    explicit TFBoot(App_Context& ctx, QWidget* parent = nullptr);

    // 1 Ethernet (the only mode this configurator opens), 0 serial.
    int Form_Type = 1;
    // The status of the last reachability check: 0 no reply status yet, 1 the last echo was
    // answered, 2 the last echo got no answer.
    int ping_res = 0;
    Ping_Result Last_Ping;
    Launch_Result Last_Launch;

    // The reachability check and the updater launch; tests may replace them.
    Echo_Function Echo;
    Launch_Function Launch;
    int Wait_Limit_Ms = Updater_Wait_Limit_Ms;
    // The device's boot-loader ports the job names (a simulator may listen elsewhere).
    std::uint16_t Job_Boot_Port = update::Boot_Port;
    std::uint16_t Job_Boot_Port_Sec = update::Boot_Port_Sec;

    void Set_Lang();
    void FormShow();
    void Btn_UpdateClick();
    // The check of the address in the four boxes; sets ping_res and Last_Ping.
    bool Send_Ping();
    // Writes Ethernet_Update.xml from the controls and the workspace; shows the error on failure.
    bool Compile_XML_Parameter_New_Boot();
    // The four box texts joined with ".".
    QString IP_Text() const;
    // True while the check or the updater runs: the window then takes no input and cannot close.
    bool Busy() const { return Is_Busy; }

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QWidget* P_IP_Address;
    QLabel* L_IP_Address;
    QLineEdit* E_IP1;
    QLineEdit* E_IP2;
    QLineEdit* E_IP3;
    QLineEdit* E_IP4;
    QWidget* P_Options;
    QLabel* L_Update_Option;
    QComboBox* CB_Update_Options;
    QCheckBox* CB_Update_Option_Read_Back;
    // Shown in place of the options while the updater runs: the elapsed time and its last output lines.
    QWidget* P_Wait;
    QLabel* L_Wait;
    QLabel* L_Wait_Output;
    QWidget* P_Button;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_Update;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    App_Context& Ctx;
    std::array<QLineEdit*, 4> E_IP{};
    bool Is_Busy = false;
    QStringList Wait_Lines;

    void Set_Busy(bool busy);
    void Show_Wait(bool shown);
    void Show_Progress(const Launch_Progress& p);
    void Report_Launch(const Launch_Result& r);
};

// Step 8 of the main window: builds the banks of the active project and writes them to its bin
// folder (a build error is shown and the window does not open), then shows the update window.
void Update_Device(App_Context& ctx, TFBoot& boot);

} // namespace swx
