#pragma once
// The frame and life cycle that the SDO server, SDO client and PDO rule windows share: title
// panel, two tabs with one rule table each, the six buttons; show loads the rule file, OK
// validates and rewrites it, Cancel drops the edits.
#include "canopen/rule_sets.h"
#include "shell/app_context.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QPushButton;
class QTabWidget;

namespace swx {

class Loaded_Project;
class Rule_Grid;
class Title_Panel;

class Rule_Window : public QDialog {
    Q_OBJECT
public:
    Rule_Window(App_Context& ctx, const Rule_Set_Def& def, QWidget* parent = nullptr);
    ~Rule_Window() override;

    Rule_Tables Tables;
    Title_Panel* Title;
    QTabWidget* PageControl1;
    Rule_Grid* sga;
    Rule_Grid* sgb;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_DelRow;
    QPushButton* Btn_InsRow;
    QPushButton* Btn_CopyRow;
    QPushButton* Btn_PasteRow;

    // Data array size of the read (receive) and write (transmit) side.
    int PROFINET_NByte_IN = device::Data_Array_Size;
    int PROFINET_NByte_OUT = device::Data_Array_Size;

    void Set_Lang();
    // Clears both tables, shows the first tab and loads the rule file.
    void FormShow();
    // Validates both tables; on a fault shows its message, leads to the faulty cell and returns
    // false.
    bool Controllo_dati();
    // Validates, asks before rows below the first empty key cell are dropped, rewrites the rule
    // file and closes with the OK result.
    void Btn_OKClick();
    // The data-array check of the project with these tables in place of the stored file: the
    // findings that name a row of this window's file, one line each (empty when there are none).
    QStringList Data_Array_Findings() const;
    // Shows the findings of Data_Array_Findings as a warning with "Save anyway" and "Go back";
    // true when there are none or the user saves anyway.
    bool Findings_Accepted();
    // Shows table `table` (0 or 1) with row `row` (from 1) current, as when an entry is opened
    // from the data-array map.
    void Show_Row(int table, int row);
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();

    // The grid of the active tab.
    Rule_Grid* Active_Grid() const;
    // Whether the tables differ from what the last show loaded.
    bool Changed() const;
    // Cancel, Escape and the close box: a window with changes asks before dropping them.
    void reject() override;

protected:
    // The path of the window's rule file in the active project.
    virtual QString File_Path() const = 0;
    App_Context& Ctx;

private:
    // The project's stored files as the data-array check last read them (read again only where
    // they changed: a full project's OPC UA file takes long to read).
    mutable std::unique_ptr<Loaded_Project> Stored;
    // The cells of both tables as the last show left them.
    std::vector<QString> Shown[2];
};

} // namespace swx
