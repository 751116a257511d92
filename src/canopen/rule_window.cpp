/*
 * Provides the frame shared by the SDO server, SDO client and PDO rule windows: a modal dialog
 * with a title panel, two tabs that each hold a Rule_Grid over one table of Tables, and six
 * buttons. Set_Lang fills every text from the Text_Table ids in the Rule_Set_Def. FormShow loads
 * the rule file and keeps a copy of every cell in Shown, which Changed compares against when the
 * user cancels. OK runs four steps in order: validation, the rows-not-saved question, the
 * data-array findings, and the save. Any of these steps can stop and leave the window open.
 * Subclasses supply only File_Path.
 */
#include "canopen/rule_window.h"

#include "shell/rule_grid.h"
#include "analysis/loaded_project.h"
#include "common/prompter.h"
#include "shell/form_widgets.h"
#include "texts/text_table.h"
#include "project/workspace.h"

#include <QApplication>
#include <algorithm>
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
    // Modal, so the rest of the program waits while the tables are being edited.
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(248, 247, 237));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    // The starting size comes from the rule-set definition, so each kind of window can open at its
    // own size.
    resize(def.Width, def.Height);

    // Returns the column layout that the tabs and the button panel are added to, and sets Title
    // through the pointer.
    auto* layout = Start_Window_Column(this, Ctx.Ws.SW_Code, &Title);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Index 0 becomes sga (table A) and index 1 becomes sgb (table B). Active_Grid and Show_Row
    // depend on this order.
    Rule_Grid* grids[2];
    for (int t = 0; t < 2; ++t) {
        auto* page = new QWidget(PageControl1);
        page->setObjectName(QLatin1String(def.Tab_Names[t]));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        // The grid edits Tables.Table(t) directly, so Shown and Changed see every edit made in the
        // grid.
        grids[t] = new Rule_Grid(Tables.Table(t), def.Tables[t], Ctx, page);
        grids[t]->setObjectName(t == 0 ? QStringLiteral("sga") : QStringLiteral("sgb"));
        pageLayout->addWidget(grids[t]);
        // The tab caption stays empty here; Set_Lang gives it its text.
        PageControl1->addTab(page, QString());
    }
    sga = grids[0];
    sgb = grids[1];
    // A stretch of 1 gives all spare height to the tabs, while the button panel keeps its own
    // height.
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
        // Buttons are placed at fixed positions 118 pixels apart: b = 0 starts at x 16 and b = 5
        // at x 606, and each is 110 wide, so the last one ends at 716.
        made[b]->setGeometry(16 + 118 * b, 6, 110, 28);
        made[b]->setIcon(style()->standardIcon(icons[b]));
        // With auto-default off, no button becomes the dialog's default when it gets focus, so
        // Enter stays with the grid.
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
    // Cancel goes through the overridden reject, so unsaved changes are asked about here just as
    // on Escape.
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_DelRow, &QPushButton::clicked, this, &Rule_Window::Btn_DelRowClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &Rule_Window::Btn_InsRowClick);
    connect(Btn_CopyRow, &QPushButton::clicked, this, &Rule_Window::Btn_CopyRowClick);
    connect(Btn_PasteRow, &QPushButton::clicked, this, &Rule_Window::Btn_PasteRowClick);
    // Switching tabs (a click or Ctrl+Tab) takes the keyboard to the table shown.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        // Adding the first tab and the setCurrentIndex calls also emit currentChanged while the
        // window is hidden; focus moves only once it is shown.
        if (isVisible())
            Active_Grid()->setFocus(Qt::OtherFocusReason);
    });

    PageControl1->setCurrentIndex(0);
    Set_Lang();
}

Rule_Window::~Rule_Window() = default;

void Rule_Window::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    const Rule_Set_Def& def = Tables.Def;
    setWindowTitle(t.Text(def.Caption_Text));
    Title->L_SW_Desc->setText(t.Text(def.Desc_Text));
    QPushButton* buttons[6] = {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow};
    for (int b = 0; b < 6; ++b) {
        // Labels use ids First_Button_Text to First_Button_Text+5, and tooltips use the six ids
        // after them. For example, a base of 100 gives labels 100..105 and tooltips 106..111.
        buttons[b]->setText(t.Text(def.First_Button_Text + b));
        buttons[b]->setToolTip(t.Text(def.First_Button_Text + 6 + b));
    }
    for (int i = 0; i < 2; ++i)
        PageControl1->setTabText(i, t.Text(def.Tables[i].Tab_Text));
    Tables.Set_Lang(t);
    // Each table is named after its tab, its number column after its header.
    Rule_Grid* grids[2] = {sga, sgb};
    for (int i = 0; i < 2; ++i) {
        grids[i]->setAccessibleName(PageControl1->tabText(i));
        grids[i]->setAccessibleDescription(t.Text(def.Desc_Text) + QStringLiteral(": ") + PageControl1->tabText(i));
        // QStringList::value gives an empty name when the table has no titles.
        grids[i]->Number_Column->setAccessibleName(Tables.Table(i).Titles.value(0));
        grids[i]->Number_Column->setAccessibleDescription(PageControl1->tabText(i));
    }
    Name_Controls(this);
}

namespace {
// "3, 5-7, 12": row numbers with runs joined.
QString Row_List(const std::vector<int>& rows)
{
    // For {3,5,6,7,12}: i=0 stays alone as "3"; i=1 runs j up to 3, giving "5-7"; i=4 gives "12".
    // An empty list gives an empty string. A repeated number is not a run, so {4,4} gives "4, 4".
    QStringList parts;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        parts.append(j == i ? QString::number(rows[i])
                            : QString::number(rows[i]) + QLatin1Char('-') + QString::number(rows[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}
} // namespace

void Rule_Window::FormShow()
{
    PageControl1->setCurrentIndex(0);
    // Both sizes are reset on every show, before Controllo_dati reads them.
    PROFINET_NByte_IN = device::Data_Array_Size;
    PROFINET_NByte_OUT = device::Data_Array_Size;
    const Rule_File_Result loaded = Load_Rule_File(File_Path(), Tables);
    // Cleared after loading, so the copied flags the subclasses expose tell only what happened in
    // this session.
    Tables.A.Do_Copy = false;
    Tables.B.Do_Copy = false;
    // Column 1 is the first data column, because column 0 holds the row numbers.
    sga->setCurrentIndex(Tables.A.index(0, 1));
    sgb->setCurrentIndex(Tables.B.index(0, 1));
    // Set directly, because the tab-change handler does nothing while the window is still hidden.
    sga->setFocus(Qt::OtherFocusReason);
    for (int t = 0; t < 2; ++t)
        Shown[t] = Tables.Table(t).All_Cells();
    if (loaded.Status == Rule_File_Status::Malformed)
        Ctx.Ask.Error(loaded.Error + QStringLiteral(" The tables open empty; the file is replaced only when you confirm with OK."));
    // Rows beyond a table's length stay in the file until the user confirms the shortened tables.
    QStringList leftOut;
    for (int t = 0; t < 2; ++t)
        if (loaded.Left_Out[t] > 0)
            leftOut.append(PageControl1->tabText(t) + QStringLiteral(": ") + QString::number(loaded.Left_Out[t]));
    if (!leftOut.isEmpty())
        // "The file holds more rows than the table; rows left out: " ... ". The file keeps them until
        // you confirm with OK."
        Ctx.Ask.Warning(Ctx.Texts.Text(1114) + leftOut.join(QStringLiteral("; ")) + Ctx.Texts.Text(1115));
}

bool Rule_Window::Controllo_dati()
{
    // An empty message means no fault was found.
    const Rule_Fault fault = Controllo_Dati_Fault(Tables, Ctx.Texts, PROFINET_NByte_IN, PROFINET_NByte_OUT);
    if (fault.Message.isEmpty())
        return true;
    // The window shows the faulty cell: its tab, the cell current and in view.
    PageControl1->setCurrentIndex(fault.Table);
    Active_Grid()->Go_To_Cell(fault.Row, fault.Column);
    Ctx.Ask.Error(fault.Message);
    return false;
}

bool Rule_Window::Changed() const
{
    // Cells are compared one by one against the copy taken at show, so an edit that is typed and
    // then undone counts as no change.
    for (int t = 0; t < 2; ++t)
        if (Tables.Table(t).All_Cells() != Shown[t])
            return true;
    return false;
}

void Rule_Window::reject()
{
    // "The changes made in this window are not saved. Do you want to discard them?"
    if (Changed() && Ctx.Ask.Ask_Yes_No(Ctx.Texts.Text(1110)) != Prompter::Answer::Yes)
        return;
    QDialog::reject();
}

void Rule_Window::Btn_OKClick()
{
    // Each step below can return early, and only the last one closes the window.
    if (!Controllo_dati())
        return;
    // Rows below the first empty key cell are not saved: say which, and save only on Yes.
    QStringList lost;
    int firstTable = -1;
    for (int t = 0; t < 2; ++t) {
        const std::vector<int> rows = Tables.Table(t).Rows_Not_Saved();
        if (rows.empty())
            continue;
        // The lowest table that has lost rows is the one the cursor returns to.
        if (firstTable < 0)
            firstTable = t;
        lost.append(PageControl1->tabText(t) + QStringLiteral(": ") + Row_List(rows));
    }
    // "These rows hold data but lie below the first row whose first column is empty, so they would
    // not be saved: " ... ". Save without them?"
    if (firstTable >= 0
        && Ctx.Ask.Ask_Yes_No(Ctx.Texts.Text(1111) + lost.join(QStringLiteral("; ")) + Ctx.Texts.Text(1112))
               != Prompter::Answer::Yes) {
        // Back to the empty key cell that ends the saved rows.
        PageControl1->setCurrentIndex(firstTable);
        // Used_Rows()+1 is the first row after the saved ones, the row whose key cell is empty.
        // With 4 used rows the cursor goes to row 5, column 1.
        Active_Grid()->Go_To_Cell(Tables.Table(firstTable).Used_Rows() + 1, 1);
        return;
    }
    if (!Findings_Accepted())
        return;
    QString error;
    // When saving fails, the window stays open with the edits kept, so the user can try again.
    if (!Save_Rule_File(File_Path(), Tables, &error)) {
        Ctx.Ask.Error(error);
        return;
    }
    accept();
}

QStringList Rule_Window::Data_Array_Findings() const
{
    // The file is found by comparing the address of the definition with the two SDO rule sets; any
    // other definition counts as PDO.
    const Project_File file = &Tables.Def == &Sdo_Server_Rules()   ? Project_File::SDO_Server
                              : &Tables.Def == &Sdo_Client_Rules() ? Project_File::SDO_Client
                                                                   : Project_File::PDO;
    // Created on the first check; after that, Update reads again only what changed.
    if (!Stored) {
        Stored = std::make_unique<Loaded_Project>();
        Stored->Load(Ctx.Ws.Project_Dir);
    } else {
        Stored->Update(Ctx.Ws.Project_Dir);
    }
    // The tables being edited replace the stored file, and with it any fault loading that file.
    std::vector<Load_Fault> faults = Stored->Faults;
    std::erase_if(faults, [file](const Load_Fault& f) { return f.File == file; });
    Project_View view = Stored->View();
    // The view points at the local faults and at Tables, so it is valid only within this call. The
    // matching view slot is then pointed at the tables being edited.
    view.Load_Faults = &faults;
    (file == Project_File::SDO_Server   ? view.Sdo_Server
     : file == Project_File::SDO_Client ? view.Sdo_Client
                                        : view.Pdo) = &Tables;
    const Data_Array_Analysis analysis = Analyse_Data_Array(view);
    // Only findings that concern this window's file are kept. Each line starts with text 3547 for
    // an error and 3548 for anything else.
    QStringList lines;
    for (const Finding& f : analysis.Findings)
        if (analysis.Concerns(f, file))
            lines.append(Ctx.Texts.Text(f.Level == Severity::Error ? 3547 : 3548) + analysis.Message(f));
    return lines;
}

bool Rule_Window::Findings_Accepted()
{
    const QStringList lines = Data_Array_Findings();
    if (lines.isEmpty())
        return true;
    const Text_Table& t = Ctx.Texts;
    // "Data array check", "The check of the data array found these points in the table you are
    // saving:", "Save anyway", "Go back".
    return Ctx.Ask.Ask_About_List(t.Text(3550), t.Text(3551), lines, t.Text(3552), t.Text(3553))
           == Prompter::Answer::Yes;
}

void Rule_Window::Show_Row(int table, int row)
{
    // Any table other than 1 shows table 0. The row is clamped into 1..Rows(), so 0 becomes 1 and
    // 999 in a 50-row table becomes 50.
    const int t = table == 1 ? 1 : 0;
    PageControl1->setCurrentIndex(t);
    Active_Grid()->Go_To_Cell(std::clamp(row, 1, Tables.Table(t).Rows()), 1);
}

Rule_Grid* Rule_Window::Active_Grid() const
{
    // Any index other than 1, including -1 when no tab is current, gives sga.
    return PageControl1->currentIndex() == 1 ? sgb : sga;
}

void Rule_Window::Btn_DelRowClick()
{
    // The row buttons act on the row of the focused cell in the shown tab, and on row 1 when no
    // cell has focus.
    Rule_Grid* g = Active_Grid();
    g->Table.Delete_Row(g->Current_Row(), Ctx.Ask, Ctx.Texts.Text(Tables.Def.Delete_Text));
}

void Rule_Window::Btn_InsRowClick()
{
    Rule_Grid* g = Active_Grid();
    // Insert_Row returns false when the table is full, and then nothing is inserted.
    if (!g->Table.Insert_Row(g->Current_Row()))
        Ctx.Ask.Error(Ctx.Texts.Text(1113)); // "The table is full: ..."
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
