#pragma once
// The new-configuration dialog: asks for a name and creates the project folder.
#include "shell/app_context.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace swx {

class TFNew_Project : public QDialog {
    Q_OBJECT
public:
    explicit TFNew_Project(App_Context& ctx, QWidget* parent = nullptr);

    void Set_Lang();
    // Empties the name box and gives it the focus.
    void FormShow();
    // Creates the project from the typed name; closes with OK on success, otherwise shows the
    // error and stays open with the text unchanged.
    void Btn_OKClick();

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* Label1;
    QLineEdit* E_New_Proj;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

private:
    App_Context& Ctx;
};

} // namespace swx
