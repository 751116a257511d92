/*
 * Builds the fixed-size new-configuration dialog and turns a typed name into a project through the
 * workspace. The constructor lays out the shared title column, the name label and box and the
 * OK/Cancel panel, then fills in all texts through Set_Lang. FormShow should run before each
 * showing so the box starts empty and focused. The OK button and Enter in the box both go to
 * Btn_OKClick, which passes the text to Create_Project and either accepts or shows the returned
 * code's message.
 */
#include "shell/new_project_dialog.h"

#include "shell/form_widgets.h"
#include "texts/text_table.h"
#include "project/workspace.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace swx {

TFNew_Project::TFNew_Project(App_Context& ctx, QWidget* parent)
    : QDialog(parent)
    , Ctx(ctx)
{
    setObjectName(QStringLiteral("TFNew_Project"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(331, 162);

    Title_Panel* title = nullptr;
    auto* column = Start_Window_Column(this, Ctx.Ws.SW_Code, &title);
    L_SW_Code = title->L_SW_Code;
    L_SW_Desc = title->L_SW_Desc;

    auto* body = new QWidget(this);
    Label1 = new QLabel(body);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Each y is written as a window position minus 69, which puts the label at 1 and the name box
    // at 25 inside the body widget.
    Label1->setGeometry(16, 70 - 69, 297, 17);
    E_New_Proj = new QLineEdit(body);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    E_New_Proj->setGeometry(16, 94 - 69, 297, 22);
    column->addWidget(body, 1);

    auto* buttons = new Button_Panel(this);
    Btn_OK = new QPushButton(buttons);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(85, 6, 110, 28);
    Btn_Cancel = new QPushButton(buttons);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(203, 6, 110, 28);
    // Enter in the name box confirms through its own handler, never through a default button.
    Btn_OK->setAutoDefault(false);
    Btn_Cancel->setAutoDefault(false);
    column->addWidget(buttons);

    // OK goes through Btn_OKClick and not straight to accept, so a name the workspace refuses
    // keeps the dialog open.
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(E_New_Proj, &QLineEdit::returnPressed, this, [this] { Btn_OKClick(); });
    Label_For(E_New_Proj, Label1);
    // Set_Lang runs last because it writes into every control created above.
    Set_Lang();
}

void TFNew_Project::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    setWindowTitle(t[100]);
    L_SW_Desc->setText(t[101]);
    Label1->setText(t[102]);
    Btn_OK->setText(t[103]);
    Btn_Cancel->setText(t[104]);
    E_New_Proj->setToolTip(t[108]);
    Btn_OK->setToolTip(t[109]);
    Btn_Cancel->setToolTip(t[110]);
    Name_Controls(this);
}

void TFNew_Project::FormShow()
{
    E_New_Proj->clear();
    E_New_Proj->setFocus();
}

void TFNew_Project::Btn_OKClick()
{
    // Create_Project returns 0 on success. Any other value marks a failure and is also the
    // text-table index of the message shown, and the box keeps the typed name so it can be
    // corrected.
    const int error = Ctx.Ws.Create_Project(E_New_Proj->text());
    if (error != 0) {
        Ctx.Ask.Error(Ctx.Texts[error]);
        return;
    }
    accept();
}

} // namespace swx
