/*
 * Implements the options dialog, which edits a copy of the workspace settings and writes them back
 * only on OK. FormShow must run before each showing: it copies the language and check states from
 * the workspace, rebuilds the language file list and returns to page 1. Update_Lang_Page shows the
 * language files six per page, Btn_NextClick moves Show_Page, and LangClick loads a chosen
 * language into the text table at once but leaves the stored setting alone. Cancel, Escape and the
 * close box go through reject, which uses Changed to compare against the workspace. Check_Result
 * keeps the last update answer so Set_Lang can draw it again.
 */
#include "shell/options_window.h"

#include "common/prompter.h"
#include "common/file_read.h"
#include "shell/form_widgets.h"
#include "texts/text_ids.h"
#include "texts/text_table.h"
#include "project/version_check.h"
#include "project/workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace swx {

// ---------------------------------------------------------------------------------------------
// TFSoftOptions

TFSoftOptions::TFSoftOptions(App_Context& ctx, Version_Checker& checker, QWidget* parent)
    : QDialog(parent)
    , Ctx(ctx)
    , Checker(checker)
{
    setObjectName(QStringLiteral("TFSoftOptions"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(509, 373);

    Title_Panel* title = nullptr;
    auto* column = Start_Window_Column(this, Ctx.Ws.SW_Code, &title);
    L_SW_Code = title->L_SW_Code;
    L_SW_Desc = title->L_SW_Desc;

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName(QStringLiteral("PC_Options"));
    column->addWidget(PC_Options, 1);

    // Language tab: six slots of flag picture and name, and the page buttons.
    TS_Language = new QWidget;
    TS_Language->setObjectName(QStringLiteral("TS_Language"));
    L_Sel_Lang = new QLabel(TS_Language);
    L_Sel_Lang->setTextFormat(Qt::PlainText);
    L_Sel_Lang->setObjectName(QStringLiteral("L_Sel_Lang"));
    L_Sel_Lang->setGeometry(12, 11, 470, 17);
    // Index 0 is unused so the arrays match the 1-based slot numbers. Slots 1 to 3 form the left
    // column and 4 to 6 the right, and each name sits beside its picture.
    const QPoint pictures[7] = {{}, {24, 40}, {26, 94}, {24, 148}, {254, 40}, {254, 94}, {254, 148}};
    const QPoint labels[7] = {{}, {80, 56}, {80, 110}, {80, 164}, {310, 56}, {310, 110}, {310, 164}};
    for (int k = 1; k <= 6; ++k) {
        I_L[k] = new Click_Label(TS_Language);
        I_L[k]->setObjectName(QStringLiteral("I_L%1").arg(k));
        I_L[k]->setGeometry(QRect(pictures[k], QSize(48, 48)));
        I_L[k]->setScaledContents(true);
        L_L[k] = new Click_Label(TS_Language);
        L_L[k]->setTextFormat(Qt::PlainText);
        L_L[k]->setObjectName(QStringLiteral("L_L%1").arg(k));
        L_L[k]->setGeometry(QRect(labels[k], QSize(160, 17)));
        // The picture and the name of a slot both call LangClick. k is captured by value, so each
        // lambda keeps its own slot number.
        connect(I_L[k], &Click_Label::clicked, this, [this, k] { LangClick(k); });
        connect(L_L[k], &Click_Label::clicked, this, [this, k] { LangClick(k); });
    }
    Btn_Prev = new QPushButton(TS_Language);
    Btn_Prev->setObjectName(QStringLiteral("Btn_Prev"));
    Btn_Prev->setGeometry(12, 204, 105, 25);
    L_Page_Lang = new QLabel(TS_Language);
    L_Page_Lang->setTextFormat(Qt::PlainText);
    L_Page_Lang->setObjectName(QStringLiteral("L_Page_Lang"));
    L_Page_Lang->setGeometry(190, 212, 120, 17);
    L_Page_Lang->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Btn_Next = new QPushButton(TS_Language);
    Btn_Next->setObjectName(QStringLiteral("Btn_Next"));
    Btn_Next->setGeometry(379, 205, 105, 25);
    // Both page buttons share one handler, which tells them apart by the sender pointer.
    connect(Btn_Prev, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Prev); });
    connect(Btn_Next, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Next); });
    PC_Options->addTab(TS_Language, QString());

    // Connection tab.
    TS_Con_Options = new QWidget;
    TS_Con_Options->setObjectName(QStringLiteral("TS_Con_Options"));
    CB_En_Con = new QCheckBox(TS_Con_Options);
    CB_En_Con->setObjectName(QStringLiteral("CB_En_Con"));
    CB_En_Con->setGeometry(12, 16, 460, 20);
    CB_Update = new QCheckBox(TS_Con_Options);
    CB_Update->setObjectName(QStringLiteral("CB_Update"));
    CB_Update->setGeometry(36, 47, 436, 20);
    Btn_Check_Update = new QPushButton(TS_Con_Options);
    Btn_Check_Update->setObjectName(QStringLiteral("Btn_Check_Update"));
    Btn_Check_Update->setGeometry(36, 78, 204, 28);
    LL_Check_Update = new QLabel(TS_Con_Options);
    LL_Check_Update->setObjectName(QStringLiteral("LL_Check_Update"));
    LL_Check_Update->setGeometry(40, 120, 440, 17);
    LL_Check_Update->setTextFormat(Qt::RichText);
    LL_Check_Update->setCursor(Qt::PointingHandCursor);
    // The label shows rich text so a result can carry a link, and an activated link is handed to
    // Open_Web_Address.
    connect(LL_Check_Update, &QLabel::linkActivated, this, [](const QString& link) { Open_Web_Address(link); });
    // Each toggle re-runs Update_CheckBox, so the update box and the check button follow the
    // internet box.
    connect(CB_En_Con, &QCheckBox::toggled, this, [this] { Update_CheckBox(); });
    connect(CB_Update, &QCheckBox::toggled, this, [this] { Update_CheckBox(); });
    connect(Btn_Check_Update, &QPushButton::clicked, this, [this] { Btn_Check_UpdateClick(); });
    PC_Options->addTab(TS_Con_Options, QString());

    // Software settings tab.
    TS_Soft_Settings = new QWidget;
    TS_Soft_Settings->setObjectName(QStringLiteral("TS_Soft_Settings"));
    CB_Soft_Set_Jump_Table = new QCheckBox(TS_Soft_Settings);
    CB_Soft_Set_Jump_Table->setObjectName(QStringLiteral("CB_Soft_Set_Jump_Table"));
    CB_Soft_Set_Jump_Table->setGeometry(12, 16, 470, 20);
    CB_DoubleClick_Auto_Size = new QCheckBox(TS_Soft_Settings);
    CB_DoubleClick_Auto_Size->setObjectName(QStringLiteral("CB_DoubleClick_Auto_Size"));
    CB_DoubleClick_Auto_Size->setGeometry(12, 39, 470, 20);
    connect(CB_Soft_Set_Jump_Table, &QCheckBox::toggled, this, [this] { Update_CheckBox(); });
    connect(CB_DoubleClick_Auto_Size, &QCheckBox::toggled, this, [this] { Update_CheckBox(); });
    PC_Options->addTab(TS_Soft_Settings, QString());

    auto* buttons = new Button_Panel(this);
    Btn_OK = new QPushButton(buttons);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(16, 6, 110, 28);
    Btn_Cancel = new QPushButton(buttons);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(134, 6, 110, 28);
    // No button is auto-default, so Enter does not press whichever button has the focus.
    for (QPushButton* b : {Btn_Prev, Btn_Next, Btn_Check_Update, Btn_OK, Btn_Cancel})
        b->setAutoDefault(false);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(buttons);

    PC_Options->setCurrentWidget(TS_Con_Options);
    LL_Check_Update->hide();
    // Language_In_Use is taken from the workspace here so that Set_Lang has a name to show before
    // FormShow first runs.
    Language_In_Use = Ctx.Ws.Language;
    Set_Lang();
}

void TFSoftOptions::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    setWindowTitle(t[300]);
    L_SW_Desc->setText(t[301]);
    PC_Options->setTabText(0, t[302]);
    PC_Options->setTabText(1, t[303]);
    PC_Options->setTabText(2, t[319]);
    Btn_Prev->setText(t[307]);
    Btn_Next->setText(t[308]);
    CB_En_Con->setText(t[309]);
    CB_Update->setText(t[310]);
    Btn_Check_Update->setText(t[311]);
    CB_Soft_Set_Jump_Table->setText(t[320]);
    CB_DoubleClick_Auto_Size->setText(t[321]);
    Btn_OK->setText(t[312]);
    Btn_Cancel->setText(t[313]);
    L_Sel_Lang->setText(t[304] + Language_In_Use);
    // Page_Count rounds up. For example, 7 language files give (7 + 5) / 6 = 2 pages.
    L_Page_Lang->setText(t[305] + QString::number(Show_Page) + t[306] + QString::number(Page_Count()));
    // The last update answer is rendered again so it follows a language change.
    Show_Check_Result();
    Name_Controls(this);
}

void TFSoftOptions::FormShow()
{
    // All choices are read again from the workspace on each showing, so an earlier cancelled
    // session leaves nothing behind.
    Language_In_Use = Ctx.Ws.Language;
    Create_Lang_List();
    Update_CheckBox();
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(Ctx.Ws.Enable_Internet);
    CB_Update->setChecked(Ctx.Ws.Enable_Update);
    CB_Soft_Set_Jump_Table->setChecked(Ctx.Ws.Enable_Jump_Field_Tables);
    CB_DoubleClick_Auto_Size->setChecked(Ctx.Ws.Double_Click_Auto_Size);
    // This runs again after the boxes are set from the workspace, because setChecked emits toggled
    // only when the state actually changes.
    Update_CheckBox();
}

void TFSoftOptions::Create_Lang_List()
{
    SL_Languages.clear();
    // Plain files only (hidden ones too); the extension is matched exactly, so that every
    // listed language can be loaded again by its name.
    const QFileInfoList files = QDir(Ctx.Ws.Dir_Language)
                                    .entryInfoList({QStringLiteral("*.lng")},
                                                   QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive,
                                                   QDir::NoSort);
    for (const QFileInfo& f : files)
        SL_Languages.append(f.fileName());
    // The sort ignores case. stable_sort keeps names that differ only in case in the unsorted
    // order the directory returned.
    std::stable_sort(SL_Languages.begin(), SL_Languages.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // A rebuilt list always starts on page 1.
    Show_Page = 1;
    Update_Lang_Page(1);
}

QString TFSoftOptions::Shown_Name(int i) const
{
    const QString& file = SL_Languages[i];
    // This drops the last four characters, the ".lng" that the directory filter requires. For
    // example, "Italiano.lng" gives "Italiano".
    return file.left(file.size() - 4);
}

void TFSoftOptions::Update_Lang_Page(int page)
{
    const Text_Table& t = Ctx.Texts;
    L_Sel_Lang->setText(t[304] + Language_In_Use);
    const int pages = Page_Count();
    L_Page_Lang->setText(t[305] + QString::number(page) + t[306] + QString::number(pages));
    // Prev hides on page 1 and Next hides on the last page, so a single page hides both.
    Btn_Prev->setVisible(page != 1);
    Btn_Next->setVisible(page != pages);
    // onPage counts the entries left from the page's first index. For example, 14 files on page 3
    // give min(6, 14 - 12) = 2 visible slots, and a negative result hides all six.
    const int onPage = std::min<int>(6, int(SL_Languages.size()) - 6 * (page - 1));
    for (int k = 1; k <= 6; ++k) {
        const bool visible = k <= onPage;
        L_L[k]->setVisible(visible);
        I_L[k]->setVisible(visible);
        if (!visible)
            continue;
        // Slot k of page p maps to list index 6 * (p - 1) + k - 1, so page 3, slot 2 is index 13.
        const QString name = Shown_Name(6 * (page - 1) + k - 1);
        L_L[k]->setText(name);
        // The flag is the language name plus ".bmp" in the language folder. DefaultFlag.bmp in
        // that folder is used when that name is not a plain file.
        const QString own = Ctx.Ws.Dir_Language + QLatin1Char('/') + name + QStringLiteral(".bmp");
        const QString fallback = Ctx.Ws.Dir_Language + QStringLiteral("/DefaultFlag.bmp");
        // A flag is a small picture: a file over 64 MiB, or anything but a file, shows none.
        QPixmap flag;
        QByteArray bytes;
        if (Read_File_Whole(QFileInfo(own).isFile() ? own : fallback, bytes) == File_Read_Status::Ok)
            flag.loadFromData(bytes);
        I_L[k]->setPixmap(flag);
        // A slot whose picture did not load hides the picture and keeps only its name.
        I_L[k]->setVisible(!flag.isNull());
        // The flag picture is named after its language.
        I_L[k]->setAccessibleName(name);
        I_L[k]->setAccessibleDescription(name);
    }
    Name_Controls(this);
}

void TFSoftOptions::Btn_NextClick(QPushButton* sender)
{
    if (sender == Btn_Next) {
        // The page moves only within 1 to Page_Count, and it is redrawn even when it did not move.
        if (Page_Count() >= Show_Page + 1)
            ++Show_Page;
    } else if (sender == Btn_Prev) {
        if (Show_Page - 1 > 0)
            --Show_Page;
    }
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::LangClick(int slot)
{
    // The slot becomes a list index the same way as on the page. A slot past the end of the list,
    // as on a part-filled last page, does nothing.
    const int index = 6 * (Show_Page - 1) + slot - 1;
    if (slot < 1 || slot > 6 || index < 0 || index >= SL_Languages.size())
        return;
    const QString chosen = Shown_Name(index);
    const Text_Table& t = Ctx.Texts;
    // Nothing changes unless the answer is Yes.
    if (Ctx.Ask.Ask_Yes_No(t[Txt::Change_Language_From] + Language_In_Use + t[Txt::Change_Language_To] + chosen
                           + t[Txt::Change_Language_End]) != Prompter::Answer::Yes)
        return;
    Language_In_Use = chosen;
    // The table takes the new language now; the stored setting changes only on OK.
    const QString remembered = Ctx.Ws.Language;
    // Load_Language takes the name from Ws.Language, so the chosen name is swapped in only for the
    // load and the old value is put back. Changed then reports the difference until OK or Cancel.
    Ctx.Ws.Language = chosen;
    Ctx.Ws.Load_Language(Ctx.Texts);
    Ctx.Ws.Language = remembered;
    // With the hook set, the main window relabels its windows; without it, only this dialog is
    // relabelled.
    if (Change_Language)
        Change_Language();
    else
        Set_Lang();
    // The label is written again from the new table so it shows the chosen name whichever branch
    // ran.
    L_Sel_Lang->setText(Ctx.Texts[304] + Language_In_Use);
}

void TFSoftOptions::Update_CheckBox()
{
    // The update box is usable only with internet access on, and the check button only when both
    // boxes are checked. Unchecking internet disables the update box but keeps its check mark,
    // which is still saved on OK.
    CB_Update->setEnabled(CB_En_Con->isChecked());
    Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked());
}

void TFSoftOptions::Btn_OKClick()
{
    Workspace& ws = Ctx.Ws;
    // Only here do the dialog's choices reach the workspace.
    ws.Language = Language_In_Use;
    ws.Enable_Internet = CB_En_Con->isChecked();
    ws.Enable_Update = CB_Update->isChecked();
    ws.Enable_Jump_Field_Tables = CB_Soft_Set_Jump_Table->isChecked();
    ws.Double_Click_Auto_Size = CB_DoubleClick_Auto_Size->isChecked();
    accept();
}

bool TFSoftOptions::Changed() const
{
    const Workspace& ws = Ctx.Ws;
    // Changed compares each of the five choices with its workspace value, so a choice switched and
    // switched back again counts as unchanged.
    return Language_In_Use != ws.Language || CB_En_Con->isChecked() != ws.Enable_Internet
           || CB_Update->isChecked() != ws.Enable_Update || CB_Soft_Set_Jump_Table->isChecked() != ws.Enable_Jump_Field_Tables
           || CB_DoubleClick_Auto_Size->isChecked() != ws.Double_Click_Auto_Size;
}

void TFSoftOptions::reject()
{
    // "The changes made in this window are not saved. Do you want to discard them?"
    if (Changed() && Ctx.Ask.Ask_Yes_No(Ctx.Texts[1110]) != Prompter::Answer::Yes)
        return;
    // This is reached when there are no changes or when the answer was Yes.
    QDialog::reject();
}

void TFSoftOptions::Btn_Check_UpdateClick()
{
    // Check_Version blocks until it returns, so the wait cursor covers exactly that call.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool newer = Checker.Check_Version(Ctx.Ws.SW_Code);
    QApplication::restoreOverrideCursor();
    // The answer is stored so Set_Lang can show it again after a language change.
    Check_Result = newer ? 1 : 0;
    Show_Check_Result();
    LL_Check_Update->show();
}

void TFSoftOptions::Show_Check_Result()
{
    // Before any check has run (Check_Result -1), the label text is left as it is.
    if (Check_Result == 1)
        LL_Check_Update->setText(Link_Html(Checker.Download_Url(), Ctx.Texts[314]));
    else if (Check_Result == 0)
        LL_Check_Update->setText(Ctx.Texts[315].toHtmlEscaped());
    Name_Controls(this);
}

} // namespace swx
