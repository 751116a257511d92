#pragma once
// The communication parameters window: four collapsible panels (Ethernet connection, OPC UA
// client, CANopen, NTP) in one scrollable column, editing ParGen.xml.
#include "params/communication_parameters.h"
#include "shell/app_context.h"

#include <QDialog>
#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace swx {

class Title_Panel;

// A titled panel whose header collapses and expands its body. Controls are placed on Body at
// fixed positions.
class Category_Panel : public QWidget {
    Q_OBJECT
public:
    Category_Panel(const QString& name, QWidget* parent = nullptr);
    void Set_Caption(const QString& caption);
    void Set_Body_Height(int height);
    bool Collapsed() const;
    void Set_Collapsed(bool collapsed);
    int Header_Height() const;

    QWidget* Header;
    QLabel* Caption;
    QToolButton* Chevron;
    QWidget* Body;
};

class TFParGen : public QDialog {
    Q_OBJECT
public:
    explicit TFParGen(App_Context& ctx, QWidget* parent = nullptr);

    // Loads ParGen.xml into the controls (every show starts from the file).
    void FormShow();
    // Enabling rules and panel heights.
    void Move_GroupBoxs();
    // Validation, then writing the file and closing with the OK result. A fault leads to the box
    // that holds it.
    void Btn_OKClick();
    void Set_Lang();
    // The box that holds the fault with text-table entry `fault` (nullptr for none), and the name
    // the user knows it by.
    QWidget* Fault_Control(int fault) const;
    QString Control_Name(const QWidget* control) const;
    // Whether the controls differ from what the last show loaded.
    bool Changed() const;
    // Cancel, Escape and the close box: a window with changes asks before dropping them.
    void reject() override;

    // The record the controls hold, and the reverse.
    Communication_Parameters Controls_To_Record() const;
    void Record_To_Controls(const Communication_Parameters& params);

    Title_Panel* Title;
    QScrollArea* CPG;
    Category_Panel* CP_Ethernet_Connection;
    Category_Panel* CP_OPC_UA_Client;
    Category_Panel* CP_CANopen;
    Category_Panel* CP_NTP;

    QLabel* L_EthConn_Device_Name;
    QLineEdit* E_EthConn_Device_Name;
    QCheckBox* CB_EthConn_En_DHCP_Cable;
    QCheckBox* CB_EthConn_En_DHCP_WiFi;
    QCheckBox* CB_EthConn_Enable_DNS;
    QLabel* L_EthConn_Primary_DNS;
    std::array<QLineEdit*, 4> E_EthConn_Pri_DNS_IP{};
    QLabel* L_EthConn_Secondary_DNS;
    std::array<QLineEdit*, 4> E_EthConn_Sec_DNS_IP{};
    // The connection type; this converter has the cable only, so it stays on its first entry.
    QComboBox* CB_Connection_Type;

    QLabel* L_OPC_UA_Client_IP;
    std::array<QLineEdit*, 4> E_OPC_UA_Client_IP{};
    QLabel* L_OPC_UA_Client_SM;
    std::array<QLineEdit*, 4> E_OPC_UA_Client_SM{};
    QCheckBox* CB_OPC_UA_Client_En_GAT;
    std::array<QLineEdit*, 4> E_OPC_UA_Client_GAT{};

    QLabel* L_CANopen_IDDevice;
    QLineEdit* E_CANopen_IDDevice;
    QLabel* L_CANopen_Baudrate;
    QComboBox* CB_CANopen_Baudrate;
    QCheckBox* CB_CANopen_SetOpe;
    QCheckBox* CB_CANopen_NetOpe;
    QLineEdit* E_CANopen_NetOpe_Delay;
    QLabel* L_CANopen_SDO_Timeout;
    QLineEdit* E_CANopen_SDO_Timeout;

    QLabel* L_NTP_Server_URL;
    QLineEdit* E_NTP_Server_URL;
    QLabel* L_NTP_Poll_Time;
    QLineEdit* E_NTP_Poll_Time;

    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build_Ethernet_Panel();
    void Build_OPC_UA_Panel();
    void Build_CANopen_Panel();
    void Build_NTP_Panel();
    void Chain_Address_Boxes(const std::vector<QLineEdit*>& chain);

    App_Context& Ctx;
    // The record as the last show put it into the controls.
    Communication_Parameters Shown;
    // The box that a "." moves to, for each of the twenty address boxes (nullptr: the last one).
    std::vector<std::pair<QLineEdit*, QLineEdit*>> Dot_Next;
};

} // namespace swx
