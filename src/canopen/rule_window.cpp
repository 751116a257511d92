#include "canopen/rule_window.h"

#include "canopen/rule_widgets.h"
#include "common/prompter.h"
#include "shell/form_widgets.h"
#include "texts/text_table.h"
#include "project/workspace.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace swx {

Rule_Window::Rule_Window(App_Context& ctx, const Rule_Set_Def& def, QWidget* parent)
    : QDialog(parent)
    , Tables(def)
    , Ctx(ctx)
{
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(248, 247, 237));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    resize(def.Width, def.Height);

    auto* layout = Start_Window_Column(this, Ctx.Ws.SW_Code, &Title);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Rule_Grid* grids[2];
    for (int t = 0; t < 2; ++t) {
        auto* page = new QWidget(PageControl1);
        page->setObjectName(QLatin1String(def.Tab_Names[t]));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        grids[t] = new Rule_Grid(Tables.Table(t), def.Tables[t], Ctx.Ws, page);
        grids[t]->setObjectName(t == 0 ? QStringLiteral("sga") : QStringLiteral("sgb"));
        pageLayout->addWidget(grids[t]);
        PageControl1->addTab(page, QString());
    }
    sga = grids[0];
    sgb = grids[1];
    layout->addWidget(PageControl1, 1);

    auto* buttons = new Button_Panel(this);
    layout->addWidget(buttons);
    const char* names[6] = {"Btn_OK", "Btn_Cancel", "Btn_DelRow", "Btn_InsRow", "Btn_CopyRow", "Btn_PasteRow"};
    const QStyle::StandardPixmap icons[6] = {QStyle::SP_DialogApplyButton, QStyle::SP_DialogCancelButton,
                                             QStyle::SP_TrashIcon, QStyle::SP_FileDialogNewFolder,
                                             QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogSaveButton};
    QPushButton* made[6];
    for (int b = 0; b < 6; ++b) {
        made[b] = new QPushButton(buttons);
        made[b]->setObjectName(QLatin1String(names[b]));
        made[b]->setGeometry(16 + 118 * b, 6, 110, 28);
        made[b]->setIcon(style()->standardIcon(icons[b]));
        made[b]->setAutoDefault(false);
        made[b]->setStyleSheet(QStringLiteral("QPushButton:hover { background-color: rgb(255, 255, 0); }"
                                              "QPushButton:pressed { background-color: rgb(255, 128, 0); }"));
    }
    Btn_OK = made[0];
    Btn_Cancel = made[1];
    Btn_DelRow = made[2];
    Btn_InsRow = made[3];
    Btn_CopyRow = made[4];
    Btn_PasteRow = made[5];
    connect(Btn_OK, &QPushButton::clicked, this, &Rule_Window::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_DelRow, &QPushButton::clicked, this, &Rule_Window::Btn_DelRowClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &Rule_Window::Btn_InsRowClick);
    connect(Btn_CopyRow, &QPushButton::clicked, this, &Rule_Window::Btn_CopyRowClick);
    connect(Btn_PasteRow, &QPushButton::clicked, this, &Rule_Window::Btn_PasteRowClick);

    PageControl1->setCurrentIndex(0);
    Set_Lang();
}

void Rule_Window::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    const Rule_Set_Def& def = Tables.Def;
    setWindowTitle(t.Text(def.Caption_Text));
    Title->L_SW_Desc->setText(t.Text(def.Desc_Text));
    QPushButton* buttons[6] = {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow};
    for (int b = 0; b < 6; ++b) {
        buttons[b]->setText(t.Text(def.First_Button_Text + b));
        buttons[b]->setToolTip(t.Text(def.First_Button_Text + 6 + b));
    }
    for (int i = 0; i < 2; ++i)
        PageControl1->setTabText(i, t.Text(def.Tables[i].Tab_Text));
    Tables.Set_Lang(t);
}

void Rule_Window::FormShow()
{
    PageControl1->setCurrentIndex(0);
    PROFINET_NByte_IN = device::Data_Array_Size;
    PROFINET_NByte_OUT = device::Data_Array_Size;
    const Rule_File_Result loaded = Load_Rule_File(File_Path(), Tables);
    Tables.A.Do_Copy = false;
    Tables.B.Do_Copy = false;
    sga->setCurrentIndex(Tables.A.index(0, 1));
    sgb->setCurrentIndex(Tables.B.index(0, 1));
    if (loaded.Status == Rule_File_Status::Malformed)
        Ctx.Ask.Error(loaded.Error + QStringLiteral(" The tables open empty; the file is replaced only when you confirm with OK."));
}

bool Rule_Window::Controllo_dati()
{
    const QString message = Controllo_Dati_Message(Tables, Ctx.Texts, PROFINET_NByte_IN, PROFINET_NByte_OUT);
    if (message.isEmpty())
        return true;
    Ctx.Ask.Error(message);
    return false;
}

void Rule_Window::Btn_OKClick()
{
    if (!Controllo_dati())
        return;
    QString error;
    if (!Save_Rule_File(File_Path(), Tables, &error)) {
        Ctx.Ask.Error(error);
        return;
    }
    accept();
}

Rule_Grid* Rule_Window::Active_Grid() const
{
    return PageControl1->currentIndex() == 1 ? sgb : sga;
}

void Rule_Window::Btn_DelRowClick()
{
    Rule_Grid* g = Active_Grid();
    g->Table.Delete_Row(g->Current_Row(), Ctx.Ask, Ctx.Texts.Text(Tables.Def.Delete_Text));
}

void Rule_Window::Btn_InsRowClick()
{
    Rule_Grid* g = Active_Grid();
    g->Table.Insert_Row(g->Current_Row());
}

void Rule_Window::Btn_CopyRowClick()
{
    Rule_Grid* g = Active_Grid();
    g->Table.Copy_Row(g->Current_Row());
}

void Rule_Window::Btn_PasteRowClick()
{
    Rule_Grid* g = Active_Grid();
    g->Table.Paste_Row(g->Current_Row(), Ctx.Ask, Ctx.Texts);
}

} // namespace swx
