#pragma once
// The open-configuration dialog: lists the project folders and returns the chosen name.
#include "shell/app_context.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace swx {

class TFOpenConf : public QDialog {
    Q_OBJECT
public:
    explicit TFOpenConf(App_Context& ctx, QWidget* parent = nullptr);

    // The chosen project name (empty when the list is empty).
    QString Name_Conf;

    void Set_Lang();
    // Re-reads the project list and preselects the active project (or the first entry).
    void FormShow();
    void ListBox1Click();

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* Label1;
    QListWidget* ListBox1;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

private:
    App_Context& Ctx;
};

} // namespace swx
