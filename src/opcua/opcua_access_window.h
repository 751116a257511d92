#pragma once
// The OPC UA client access window: the project's OPC UA servers in a server table and, for the
// selected server, its read and its write variables in two tables on tabs. Servers are added and
// changed through the server dialog and browsed through the scan window; OK validates the whole
// list and rewrites OPC_UA_Client.xml, Cancel drops the edits.
//
// The variable tables are views on the server list: what the user types is stored into the
// server it was typed for (Ind_Server) when the table is left, before another server is shown,
// and at once after a row operation.
#include "canopen/rule_table.h"
#include "opcua/opcua_access.h"
#include "shell/app_context.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;

namespace swx {

class Rule_Grid;
class Title_Panel;
class TFOPC_UA_Add_Server;
class TFOPC_UA_Scan_Server;

class TFOPC_UA_Client_Access : public QDialog {
    Q_OBJECT
public:
    TFOPC_UA_Client_Access(App_Context& ctx, TFOPC_UA_Add_Server& addServer, TFOPC_UA_Scan_Server& scanServer,
                           QWidget* parent = nullptr);
    ~TFOPC_UA_Client_Access() override;

    // The servers being edited.
    OPC_UA_Server_List Server_List;
    // The server whose variables a table is editing; -1 for none.
    int Ind_Server = -1;
    // The last Copy Row was made in the read (write) table; both cleared at every opening.
    bool Do_Copy_Read() const { return Var_R.Do_Copy; }
    bool Do_Copy_Write() const { return Var_W.Do_Copy; }

    // Loads the file and shows the servers with the first one selected, the read tab active.
    void FormShow();
    void Set_Lang();
    // Refills the server table and selects row `select` (none when it is out of range), then
    // shows the variables of that selection.
    void Show_OPC_UA_Server_List(int select);
    // Selects server `server` (from 1) and shows its read (`table` 0) or write (1) variables with
    // row `row` (from 1) current; a server out of range selects none.
    void Show_Variable(int server, int table, int row);
    // Refills both variable tables from the selected server (empty rows when there is none).
    void Show_OPC_UA_Var_List();
    // The selected server's index, or -1.
    int Selected_Server() const;
    // The server whose variables the tables show, or -1.
    int Shown_Server() const { return Shown; }
    // Stores the edited tables into Ind_Server and sets it to -1.
    void Store_Tables();
    void Save_Variable_in_Read();
    void Save_Variable_in_Write();

    void Add_Server();
    void Modify_Server();
    void Delete_Server();
    void Scan_Server();
    void Btn_AutoPositionClick();
    void Btn_OKClick();
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();
    void Btn_Export_CSVClick();
    void Btn_Import_CSVClick();

    // The grid of the active tab.
    Rule_Grid* Active_Grid() const;
    // Whether anything was changed since the window was shown.
    bool Changed() const { return Modified; }
    // Cancel, Escape and the close box: a window with changes asks before dropping them.
    void reject() override;

    // Asks for the CSV file to write (save = true) or read; empty when the user cancels. Tests
    // replace it.
    std::function<QString(bool save)> Choose_Csv_File;

    Title_Panel* Title;
    QLabel* L_Server_List;
    QTableView* ACG_OPC_UA_Server;
    QPushButton* Btn_Add;
    QPushButton* Btn_Modify;
    QPushButton* Btn_Delete;
    QPushButton* Btn_Scan;
    QSplitter* Splitter;
    QLabel* L_Var_List;
    QTabWidget* PageControl;
    Rule_Grid* ACG_OPC_UA_Var_R;
    Rule_Grid* ACG_OPC_UA_Var_W;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_DelRow;
    QPushButton* Btn_InsRow;
    QPushButton* Btn_CopyRow;
    QPushButton* Btn_PasteRow;
    QPushButton* Btn_AutoPosition;
    QPushButton* Btn_Export_CSV;
    QPushButton* Btn_Import_CSV;

    OPC_UA_Server_Table Server_Table;
    Rule_Table Var_R;
    Rule_Table Var_W;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Table_Edited(int table);
    // Row operations need a server to store into; false (with a message) when none is shown.
    bool Server_For_Rows();
    // Before the tables are filled anew or saved: when rows below the first empty Display Name
    // hold data, asks whether to go on without them; false (and the first such table shown)
    // when the user says No.
    bool Confirm_Rows_Not_Stored();
    void Store_Row_Operation();
    void Refuse_Without_Server();

    App_Context& Ctx;
    TFOPC_UA_Add_Server& Add_Dialog;
    TFOPC_UA_Scan_Server& Scan_Window;
    int Shown = -1;
    bool Dirty[2] = {false, false};
    bool Filling = false;
    bool Refusal_Pending = false;
    bool Modified = false;
};

} // namespace swx
