#pragma once
// The software options window: language pages with flag pictures, internet options with the
// check for a newer version, and the behaviour of the editing grids.
#include "shell/app_context.h"
#include "shell/version_query.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace swx {

class Click_Label;

class TFSoftOptions : public QDialog {
    Q_OBJECT
public:
    TFSoftOptions(App_Context& ctx, Version_Checker& checker, QWidget* parent = nullptr);

    // Applies the chosen language to every window (the main window's Change_Language).
    std::function<void()> Change_Language;

    QStringList SL_Languages;
    int Show_Page = 1;
    QString Language_In_Use;

    void Set_Lang();
    void FormShow();
    void Create_Lang_List();
    void Update_Lang_Page(int page);
    void Update_CheckBox();
    void LangClick(int slot);
    void Btn_NextClick(QPushButton* sender);
    void Btn_OKClick();
    void Btn_Check_UpdateClick();
    int Page_Count() const { return int((SL_Languages.size() + 5) / 6); }
    // Whether the choices differ from the settings the window was shown with.
    bool Changed() const;
    // Cancel, Escape and the close box: a window with changes asks before dropping them.
    void reject() override;

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QTabWidget* PC_Options;
    QWidget* TS_Language;
    QWidget* TS_Con_Options;
    QWidget* TS_Soft_Settings;
    QLabel* L_Sel_Lang;
    std::array<Click_Label*, 7> I_L{}; // slots 1..6
    std::array<Click_Label*, 7> L_L{};
    QPushButton* Btn_Prev;
    QLabel* L_Page_Lang;
    QPushButton* Btn_Next;
    QCheckBox* CB_En_Con;
    QCheckBox* CB_Update;
    QPushButton* Btn_Check_Update;
    QLabel* LL_Check_Update;
    QCheckBox* CB_Soft_Set_Jump_Table;
    QCheckBox* CB_DoubleClick_Auto_Size;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

private:
    App_Context& Ctx;
    Version_Checker& Checker;
    // The last answer of the check button (-1 none yet, 0 no update, 1 newer version), shown
    // again in the current language.
    int Check_Result = -1;
    void Show_Check_Result();
    // The shown name of the language at list index `i` (the file name without ".lng").
    QString Shown_Name(int i) const;
};

} // namespace swx
