#pragma once
// The about window: the software's name, code, version and document code, the maker's logo and
// web address, and the folder that holds the settings and projects. Its texts are fixed.
#include "shell/app_context.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace swx {

class Click_Label;

class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(App_Context& ctx, QWidget* parent = nullptr);

    void FormShow();
    // Opens the maker's home page (the web address and the logo).
    void Label4Click();

    Click_Label* Image2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label9;
    QLabel* Label3;
    QLabel* Label10;
    QLabel* Label8;
    QLabel* Label12;
    Click_Label* Label4;
    // The folder the program writes into, and why it is that one.
    QLabel* L_Workspace;
    QPushButton* Btn_OK;

private:
    App_Context& Ctx;
};

} // namespace swx
