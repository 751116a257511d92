#pragma once
// The scan window: browses one OPC UA server through the search library and lets the user tick
// the variables for the server's read list and write list. The scan runs on a thread of its own:
// meanwhile the window repaints, counts the variables found and offers Cancel. The last scan's
// variables are kept between openings and shown again when the window opens without an address.
#include "opcua/opcua_scan.h"
#include "opcua/opcua_scan_table.h"
#include "shell/app_context.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace swx {

class Title_Panel;

class TFOPC_UA_Scan_Server : public QDialog {
    Q_OBJECT
public:
    TFOPC_UA_Scan_Server(App_Context& ctx, const Search_Library& library, QWidget* parent = nullptr);
    ~TFOPC_UA_Scan_Server() override;

    // The server to browse at the next opening; its texts are copied. A server with an empty
    // address makes no scan: the kept list is shown.
    void Set_Server(const TOPC_UA_Server& server);
    std::shared_ptr<const Server_To_Discover> Server;

    // The variables of the last scan, in the library's order; row k of the table shows element
    // k - 1 (with no filter).
    Scan_List List_Var;

    // Every opening: an empty table, then a scan when the server has an address, or the kept list.
    void FormShow();
    // Starts a scan of Server now (the list is emptied first).
    void Start_Scan();
    bool Scanning() const { return Runner.Running(); }
    // Fills the table from List_Var; one empty row when it is empty.
    void Show_Variables_List();
    void Erase_Table();

    // After OK: the variables ticked for reading, or for writing, in list order (filtered-out
    // rows included), as new enabled variables of the server.
    std::vector<TOPC_UA_Variable> Variables_In_Read() const;
    std::vector<TOPC_UA_Variable> Variables_In_Write() const;

    void Set_Lang();

    Title_Panel* Title;
    QLabel* LWaiting;
    QLabel* L_Filter;
    QLineEdit* E_Filter;
    // "N of M shown", the progress of a scan, or why the list is empty.
    QLabel* L_Status;
    QTableView* ACG_OPC_UA_Scan_Var;
    Scan_Table_Model Model;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_Select_All_R;
    QPushButton* Btn_Clear_All_R;
    QPushButton* Btn_Select_All_W;
    QPushButton* Btn_Clear_All_W;
    // Runs every 100 ms while a scan goes on: shows its progress.
    QTimer* Timer_Scan;

    void reject() override;

private:
    void Timer_ScanTimer();
    void Scan_Finished();
    // After a scan refused for an untrusted certificate or a clear-text password: asks the user
    // and, when allowed, scans again; false when the failure stands.
    bool Ask_Consent(const Scan_Result& r);
    void Btn_CancelClick();
    void Update_Status();
    void Set_Scanning(bool scanning);
    std::vector<TOPC_UA_Variable> Ticked(int column) const;

    App_Context& Ctx;
    Scan_Runner Runner;
    // What the user allowed for the scans of this opening.
    Scan_Consent Consent;
    // Why the list is empty after the last scan (no variable, failure, cancel); empty otherwise.
    QString Empty_Reason;
    bool Reason_Is_Error = false;
};

} // namespace swx
