/*
 * A modal dialog for editing the OPC UA client's server list and, for the selected server, its
 * read and write variables, shown in two grids on tabs. FormShow loads the list from the workspace
 * file into Server_List, which the server table model reads by reference. Selecting a server fills
 * both grids from its lists. An edit marks its grid Dirty and binds Ind_Server to the shown
 * server, and Store_Tables copies the edited grids back when focus leaves a grid or before any
 * action that refills them. Filling mutes the handlers while the code fills grids or selects rows
 * itself. OK checks the whole list and saves it.
 */
#include "opcua/opcua_access_window.h"

#include "common/atomic_file.h"
#include "common/file_read.h"
#include "common/prompter.h"
#include "opcua/opcua_client_file.h"
#include "opcua/opcua_scan_window.h"
#include "opcua/opcua_server_dialog.h"
#include "opcua/opcua_var_csv.h"
#include "project/workspace.h"
#include "shell/form_widgets.h"
#include "shell/rule_grid.h"
#include "texts/text_ids.h"
#include "texts/text_table.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace swx {

namespace {

// Column definitions for data columns 1..16. Columns 7 to 9 get the neutral names C7..C9 because
// they hold different fields in the read and the write table. Whether a column is a check box or
// text comes from Var_Column_Is_Check.
std::vector<Column_Def> Var_Columns(bool write)
{
    static const char* names[Var_Table_Columns] = {"Enable", "DisplayName", "NodeType", "NodeID", "VarType",
                                                    "NameSpaceIndex", "C7", "C8", "C9", "Time",
                                                    "Position", "StartBit", "Swap", "Swap_Word", "Swap_All",
                                                    "Mnemonic"};
    std::vector<Column_Def> cols;
    for (int c = 1; c <= Var_Table_Columns; ++c)
        cols.push_back({names[c - 1], Var_Column_Is_Check(c, write) ? Column_Kind::Check_Box : Column_Kind::Text});
    return cols;
}

// Widths and tints of the grids (number column first).
Rule_Table_Def Var_Grid_Def(bool write)
{
    // Widths and Tints both have 17 entries, entry 0 being the number column (tint -1). In the
    // write table, columns 7 to 9 (On Change, On CMD, On Timer) take the timing tint of Time and
    // are narrower. In the read table they take the identity tint of columns 2 to 6.
    constexpr int identity = 0xE0FAFE, position = 0xFCD6F4, timing = 0xA8FFA8, plain = 0xFFFFFF;
    Rule_Table_Def def{};
    def.Element = write ? "OPC_UA_Write_Var" : "OPC_UA_Read_Var";
    def.Rows = Var_Table_Rows;
    def.Columns = Var_Columns(write);
    def.Widths = {40, 50, 100, 90, 100, 90, 120, write ? 68 : 75, write ? 52 : 55, write ? 70 : 55, 80, 70, 70, 40, 80, 65, 150};
    def.Tints = {-1,       plain,    identity, identity, identity, identity, identity, write ? timing : identity,
                 write ? timing : identity, write ? timing : identity, timing, position, position,
                 plain,    plain,    plain,    plain};
    return def;
}

// The in-place editor of a pick-list column: a list of fixed choices.
class Pick_Delegate : public QStyledItemDelegate {
public:
    // Choices is the fixed pick list of one column. Name is only an accessible name for the combo
    // box; it starts empty and Set_Lang sets it from the column title.
    Pick_Delegate(QStringList choices, QString name, QObject* parent)
        : QStyledItemDelegate(parent)
        , Choices(std::move(choices))
        , Name(std::move(name))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->addItems(Choices);
        box->setAccessibleName(Name);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // The match ignores case (MatchFixedString). A cell whose text is not in the list gives
        // index -1, so the box opens with nothing chosen.
        const int at = box->findText(index.data(Qt::EditRole).toString(), Qt::MatchFixedString);
        box->setCurrentIndex(at);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // With nothing chosen the cell keeps its old text, so opening and closing the editor on an
        // unknown value leaves that value unchanged.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentText(), Qt::EditRole);
    }
    QStringList Choices;
    QString Name;
};

// Joins row numbers into runs of consecutive values. For example, {3, 4, 5, 9} gives "3-5, 9", and
// an empty list gives an empty string. Only ascending neighbours merge, so the rows are expected
// in ascending order.
QString Row_List(const std::vector<int>& rows)
{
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

// A fault whose text index is in this set is shown on the write tab. Any other fault is shown on
// the read tab.
bool Is_Write_Fault(int textIndex)
{
    return (textIndex >= 1301 && textIndex <= 1304) || textIndex == 1335 || textIndex == 1336;
}

QPushButton* Make_Button(QWidget* parent, const char* name, QStyle::StandardPixmap icon)
{
    // Every button has the same fixed 110 x 28 size; the constructor's absolute layout relies on
    // this. SP_CustomBase serves as "no icon". With autoDefault off, a focused button does not
    // become the dialog's default, so Enter pressed in a grid does not press it.
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(110, 28);
    b->setAutoDefault(false);
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(parent->style()->standardIcon(icon));
    b->setStyleSheet(QStringLiteral("QPushButton:hover { background-color: rgb(255, 255, 0); }"
                                    "QPushButton:pressed { background-color: rgb(255, 128, 0); }"));
    return b;
}

} // namespace

// Server_Table is built on Server_List and reads it through a reference. After every change to the
// list, the view must be refreshed through Show_OPC_UA_Server_List.
TFOPC_UA_Client_Access::TFOPC_UA_Client_Access(App_Context& ctx, TFOPC_UA_Add_Server& addServer,
                                               TFOPC_UA_Scan_Server& scanServer, QWidget* parent)
    : QDialog(parent)
    , Server_Table(Server_List)
    , Var_R(Var_Table_Rows, Var_Columns(false))
    , Var_W(Var_Table_Rows, Var_Columns(true))
    , Ctx(ctx)
    , Add_Dialog(addServer)
    , Scan_Window(scanServer)
{
    setObjectName(QStringLiteral("TFOPC_UA_Client_Access"));
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(248, 247, 237));
    setPalette(pal);
    setAutoFillBackground(true);
    resize(1150, 660);
    Var_R.Sibling = &Var_W;
    Var_W.Sibling = &Var_R;

    auto* layout = Start_Window_Column(this, Ctx.Ws.SW_Code, &Title);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    layout->addWidget(Splitter, 1);

    // Server area.
    auto* serverArea = new QWidget(Splitter);
    serverArea->setObjectName(QStringLiteral("P_Server"));
    auto* serverColumn = new QVBoxLayout(serverArea);
    serverColumn->setContentsMargins(4, 2, 4, 2);
    L_Server_List = new QLabel(serverArea);
    L_Server_List->setObjectName(QStringLiteral("L_Server_List"));
    L_Server_List->setFont(Window_Font(12, true));
    serverColumn->addWidget(L_Server_List);
    ACG_OPC_UA_Server = new QTableView(serverArea);
    ACG_OPC_UA_Server->setObjectName(QStringLiteral("ACG_OPC_UA_Server"));
    ACG_OPC_UA_Server->setModel(&Server_Table);
    ACG_OPC_UA_Server->setSelectionBehavior(QAbstractItemView::SelectRows);
    ACG_OPC_UA_Server->setSelectionMode(QAbstractItemView::SingleSelection);
    ACG_OPC_UA_Server->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ACG_OPC_UA_Server->verticalHeader()->hide();
    ACG_OPC_UA_Server->verticalHeader()->setDefaultSectionSize(21);
    ACG_OPC_UA_Server->setWordWrap(false);
    {
        const int widths[OPC_UA_Server_Table::Column_Count] = {40, 50, 200, 100, 100, 90, 100, 100, 100, 100, 140};
        for (int c = 0; c < OPC_UA_Server_Table::Column_Count; ++c)
            ACG_OPC_UA_Server->setColumnWidth(c, widths[c]);
    }
    serverColumn->addWidget(ACG_OPC_UA_Server, 1);
    auto* serverButtons = new QWidget(serverArea);
    auto* serverButtonRow = new QHBoxLayout(serverButtons);
    serverButtonRow->setContentsMargins(12, 2, 0, 2);
    Btn_Add = Make_Button(serverButtons, "Btn_Add", QStyle::SP_FileDialogNewFolder);
    Btn_Modify = Make_Button(serverButtons, "Btn_Modify", QStyle::SP_FileDialogDetailedView);
    Btn_Delete = Make_Button(serverButtons, "Btn_Delete", QStyle::SP_TrashIcon);
    Btn_Scan = Make_Button(serverButtons, "Btn_Scan", QStyle::SP_BrowserReload);
    for (QPushButton* b : {Btn_Add, Btn_Modify, Btn_Delete, Btn_Scan})
        serverButtonRow->addWidget(b);
    serverButtonRow->addStretch(1);
    serverColumn->addWidget(serverButtons);

    // Variable area.
    auto* varArea = new QWidget(Splitter);
    varArea->setObjectName(QStringLiteral("P_Variables"));
    auto* varColumn = new QVBoxLayout(varArea);
    varColumn->setContentsMargins(4, 2, 4, 0);
    L_Var_List = new QLabel(varArea);
    L_Var_List->setObjectName(QStringLiteral("L_Var_List"));
    L_Var_List->setFont(Window_Font(12, true));
    varColumn->addWidget(L_Var_List);
    PageControl = new QTabWidget(varArea);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    Rule_Grid* grids[2];
    for (int t = 0; t < 2; ++t) {
        const bool write = t == 1;
        auto* page = new QWidget(PageControl);
        page->setObjectName(write ? QStringLiteral("TS_Write") : QStringLiteral("TS_Read"));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        // Each grid is built on its own table model, Var_R for the read tab and Var_W for the
        // write tab. Both tables have Var_Table_Rows rows.
        grids[t] = new Rule_Grid(write ? Var_W : Var_R, Var_Grid_Def(write), Ctx, page);
        grids[t]->setObjectName(write ? QStringLiteral("ACG_OPC_UA_Var_W") : QStringLiteral("ACG_OPC_UA_Var_R"));
        for (int c = 1; c <= Var_Table_Columns; ++c) {
            const QStringList choices = Var_Column_Choices(c, write);
            // Only columns that have a pick list get a combo-box editor. Check-box and free-text
            // columns keep the grid's own editing.
            if (!choices.isEmpty())
                grids[t]->setItemDelegateForColumn(c, new Pick_Delegate(choices, QString(), grids[t]));
        }
        // The dialog watches focus on each grid. Focus in binds edits to the shown server, and
        // focus out stores them.
        grids[t]->installEventFilter(this);
        pageLayout->addWidget(grids[t]);
        PageControl->addTab(page, write ? QStringLiteral("Variables in Write") : QStringLiteral("Variables in Read"));
    }
    ACG_OPC_UA_Var_R = grids[0];
    ACG_OPC_UA_Var_W = grids[1];
    varColumn->addWidget(PageControl, 1);
    Splitter->addWidget(serverArea);
    Splitter->addWidget(varArea);
    // The server area starts at 220 pixels and the variable area at 660 - 69 - 40 - 220 = 331. The
    // stretch factor gives any extra height to the variable area.
    Splitter->setSizes({220, 660 - 69 - 40 - 220});
    Splitter->setStretchFactor(1, 1);

    auto* buttons = new Button_Panel(this);
    layout->addWidget(buttons);
    Btn_OK = Make_Button(buttons, "Btn_OK", QStyle::SP_DialogApplyButton);
    Btn_Cancel = Make_Button(buttons, "Btn_Cancel", QStyle::SP_DialogCancelButton);
    Btn_DelRow = Make_Button(buttons, "Btn_DelRow", QStyle::SP_TrashIcon);
    Btn_InsRow = Make_Button(buttons, "Btn_InsRow", QStyle::SP_FileDialogNewFolder);
    Btn_CopyRow = Make_Button(buttons, "Btn_CopyRow", QStyle::SP_FileDialogDetailedView);
    Btn_PasteRow = Make_Button(buttons, "Btn_PasteRow", QStyle::SP_DialogSaveButton);
    Btn_AutoPosition = Make_Button(buttons, "Btn_AutoPosition", QStyle::SP_ArrowDown);
    Btn_Export_CSV = Make_Button(buttons, "Btn_Export_CSV", QStyle::SP_DialogSaveButton);
    Btn_Import_CSV = Make_Button(buttons, "Btn_Import_CSV", QStyle::SP_DialogOpenButton);
    {
        int b = 0;
        // The nine buttons are placed by hand, 118 apart (110 wide plus an 8-pixel gap), at x =
        // 16, 134, ..., 960.
        for (QPushButton* button : {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow,
                                    Btn_AutoPosition, Btn_Export_CSV, Btn_Import_CSV})
            button->move(16 + 118 * b++, 6);
    }

    connect(Btn_Add, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Add_Server);
    connect(Btn_Modify, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Modify_Server);
    connect(Btn_Delete, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Delete_Server);
    connect(Btn_Scan, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Scan_Server);
    connect(Btn_OK, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_DelRow, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Btn_DelRowClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Btn_InsRowClick);
    connect(Btn_CopyRow, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Btn_CopyRowClick);
    connect(Btn_PasteRow, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Btn_PasteRowClick);
    connect(Btn_AutoPosition, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Btn_AutoPositionClick);
    connect(Btn_Export_CSV, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Btn_Export_CSVClick);
    connect(Btn_Import_CSV, &QPushButton::clicked, this, &TFOPC_UA_Client_Access::Btn_Import_CSVClick);

    // Another server selected: the edits go to the server they were made for, then the tables
    // show the new one.
    connect(ACG_OPC_UA_Server->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (Filling)
            return;
        Store_Tables();
        // If the user keeps rows that would be lost, the old row is selected again. Filling is set
        // during this so the handler does not run a second time.
        if (!Confirm_Rows_Not_Stored()) {
            // The selection goes back to the server the tables show.
            Filling = true;
            if (Shown >= 0)
                ACG_OPC_UA_Server->selectRow(Shown);
            Filling = false;
            return;
        }
        Show_OPC_UA_Var_List();
    });
    // Double-clicks on the server rows arrive through the viewport, not the view itself.
    ACG_OPC_UA_Server->viewport()->installEventFilter(this);
    // Any cell change, including row operations and pastes, reaches Table_Edited with 0 for the
    // read table and 1 for the write table.
    connect(&Var_R, &QAbstractItemModel::dataChanged, this, [this] { Table_Edited(0); });
    connect(&Var_W, &QAbstractItemModel::dataChanged, this, [this] { Table_Edited(1); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        // Focus moves to the newly shown grid only while the dialog is visible, not during
        // construction.
        if (isVisible())
            Active_Grid()->setFocus(Qt::OtherFocusReason);
    });

    // Both dialogs start in the project directory and show only CSV files. An empty result means
    // the user cancelled, and the callers stop there.
    Choose_Csv_File = [this](bool save) {
        const QString filter = QStringLiteral("CSV (*.csv)");
        return save ? QFileDialog::getSaveFileName(this, Btn_Export_CSV->text(), Ctx.Ws.Project_Dir, filter)
                    : QFileDialog::getOpenFileName(this, Btn_Import_CSV->text(), Ctx.Ws.Project_Dir, filter);
    };

    // No server is selected yet, so both grids start out empty. FormShow loads the real list
    // later.
    Show_OPC_UA_Var_List();
    Set_Lang();
}

TFOPC_UA_Client_Access::~TFOPC_UA_Client_Access() = default;

void TFOPC_UA_Client_Access::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    setWindowTitle(t.Text(1200));
    Title->L_SW_Desc->setText(t.Text(1201));
    L_Server_List->setText(t.Text(1202));
    L_Var_List->setText(t.Text(1232));
    // Each server button's tooltip text sits 4 entries after its caption text.
    const std::pair<QPushButton*, int> server[] = {{Btn_Add, 1203}, {Btn_Modify, 1204}, {Btn_Delete, 1205}, {Btn_Scan, 1206}};
    for (const auto& [b, text] : server) {
        b->setText(t.Text(text));
        b->setToolTip(t.Text(text + 4));
    }
    QPushButton* rowButtons[6] = {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow};
    for (int b = 0; b < 6; ++b) {
        // The six row buttons take their captions from 1233..1238 and their tooltips from
        // 1239..1244, in the order listed.
        rowButtons[b]->setText(t.Text(1233 + b));
        rowButtons[b]->setToolTip(t.Text(1239 + b));
    }
    Btn_AutoPosition->setText(QStringLiteral("Auto Pos"));
    Btn_Export_CSV->setText(t.Text(1344));
    Btn_Export_CSV->setToolTip(t.Text(1346));
    Btn_Import_CSV->setText(t.Text(1345));
    Btn_Import_CSV->setToolTip(t.Text(1347));

    Server_Table.Titles.clear();
    Server_Table.Hints.clear();
    for (int c = 0; c < OPC_UA_Server_Table::Column_Count; ++c)
        Server_Table.Titles.append(t.Text(1211 + c));
    for (int c = 1; c < OPC_UA_Server_Table::Column_Count; ++c)
        Server_Table.Hints.append(t.Text(1221 + c));
    emit Server_Table.headerDataChanged(Qt::Horizontal, 0, OPC_UA_Server_Table::Column_Count - 1);

    // Headers and hints of the variable tables; columns 7 to 9 differ between the two.
    const int readTitles[17] = {1245, 1246, 1247, 1248, 1249, 1250, 1251, 1313, 1314, 1315, 1252, 1253, 1329, 1305, 1306, 1325, 1254};
    const int writeTitles[17] = {1264, 1265, 1266, 1267, 1268, 1269, 1270, 1271, 1272, 1273, 1274, 1275, 1331, 1309, 1310, 1327, 1276};
    const int readHints[16] = {1255, 1256, 1257, 1258, 1259, 1260, 1316, 1317, 1318, 1261, 1262, 1330, 1307, 1308, 1326, 1263};
    const int writeHints[16] = {1277, 1278, 1279, 1280, 1281, 1282, 1284, 1283, 1285, 1286, 1287, 1332, 1311, 1312, 1328, 1288};
    for (int w = 0; w < 2; ++w) {
        Rule_Table& table = w ? Var_W : Var_R;
        table.Titles.clear();
        table.Hints.clear();
        for (int c = 0; c < 17; ++c)
            table.Titles.append(t.Text(w ? writeTitles[c] : readTitles[c]));
        for (int c = 0; c < 16; ++c)
            table.Hints.append(t.Text(w ? writeHints[c] : readHints[c]));
        // Emitting headerDataChanged makes the views redraw the new titles; changing Titles alone
        // does not do this.
        emit table.headerDataChanged(Qt::Horizontal, 0, 16);
        Rule_Grid* grid = w ? ACG_OPC_UA_Var_W : ACG_OPC_UA_Var_R;
        grid->setAccessibleName(PageControl->tabText(w));
        grid->setAccessibleDescription(t.Text(1232) + QStringLiteral(": ") + PageControl->tabText(w));
        grid->Number_Column->setAccessibleName(table.Titles.value(0));
        grid->Number_Column->setAccessibleDescription(PageControl->tabText(w));
        // Each combo-box editor takes its accessible name from the title of its column, so it
        // follows a language change.
        for (int c = 1; c <= Var_Table_Columns; ++c)
            if (auto* pick = dynamic_cast<Pick_Delegate*>(grid->itemDelegateForColumn(c)))
                pick->Name = table.Titles.value(c);
    }
    ACG_OPC_UA_Server->setAccessibleName(t.Text(1202));
    ACG_OPC_UA_Server->setAccessibleDescription(t.Text(1202));
    Name_Controls(this);
}

void TFOPC_UA_Client_Access::FormShow()
{
    // The load result is kept and reported only after the window has been set up. The list holds
    // whatever Load_OPC_UA_Client left in it.
    const OPC_UA_Load_Result loaded = Load_OPC_UA_Client(Ctx.Ws.File_OPC_UA_Client, Server_List);
    // Each opening starts with no pending edits and no unsaved changes. This is why Cancel does
    // not ask on a window that was only looked at.
    Ind_Server = -1;
    Modified = false;
    Var_R.Do_Copy = false;
    Var_W.Do_Copy = false;
    PageControl->setCurrentIndex(0);
    // Selects the first server, or clears the selection when the list is empty, and fills both
    // grids from it.
    Show_OPC_UA_Server_List(0);
    // Index column 1 is the first data column; column 0 is the row number.
    ACG_OPC_UA_Var_R->setCurrentIndex(Var_R.index(0, 1));
    ACG_OPC_UA_Var_W->setCurrentIndex(Var_W.index(0, 1));
    // A file that could not be read opens as an empty list; it is replaced only by OK.
    if (!loaded.ok())
        Ctx.Ask.Error(loaded.Error + Ctx.Texts.Text(1343));
}

int TFOPC_UA_Client_Access::Selected_Server() const
{
    // Returns -1 when no row is selected, and also when the selected row is the placeholder row
    // the model shows for an empty list.
    const QModelIndexList rows = ACG_OPC_UA_Server->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int r = rows.front().row();
    return r >= 0 && r < int(Server_List.size()) ? r : -1;
}

void TFOPC_UA_Client_Access::Show_OPC_UA_Server_List(int select)
{
    // Filling keeps the selection handler from storing or asking while the model resets and the
    // row is selected. The grids are stored by the callers before this point, because this
    // function only refills them.
    Filling = true;
    Server_Table.Refresh();
    if (select >= 0 && select < int(Server_List.size()))
        ACG_OPC_UA_Server->selectRow(select);
    else
        ACG_OPC_UA_Server->clearSelection();
    Filling = false;
    Show_OPC_UA_Var_List();
}

void TFOPC_UA_Client_Access::Show_Variable(int server, int table, int row)
{
    // Server and row are 1-based here, and a table value of 1 means the write tab. The row is
    // clamped to the table's row count, so an out-of-range row lands on the first or last row.
    Show_OPC_UA_Server_List(server - 1);
    PageControl->setCurrentIndex(table == 1 ? 1 : 0);
    Rule_Grid* grid = table == 1 ? ACG_OPC_UA_Var_W : ACG_OPC_UA_Var_R;
    grid->Go_To_Cell(std::clamp(row, 1, (table == 1 ? Var_W : Var_R).Rows()), 1);
}

void TFOPC_UA_Client_Access::Show_OPC_UA_Var_List()
{
    // Shown is the server whose lists the grids now display, or -1 when there is none. In that
    // case both grids show an empty list.
    Shown = Selected_Server();
    static const std::vector<TOPC_UA_Variable> none;
    const TOPC_UA_Server* s = Shown >= 0 ? &Server_List[std::size_t(Shown)] : nullptr;
    // Filling hides the fill's own dataChanged signals from Table_Edited. The Dirty flags are then
    // cleared because the grids match the lists exactly.
    Filling = true;
    Var_R.Set_All_Cells(Variables_To_Cells(s ? s->Var_List_R : none, false));
    Var_W.Set_All_Cells(Variables_To_Cells(s ? s->Var_List_W : none, true));
    Filling = false;
    Dirty[0] = Dirty[1] = false;
}

void TFOPC_UA_Client_Access::Table_Edited(int table)
{
    if (Filling)
        return;
    // With no server shown an edit has no list to go into, so it is refused.
    if (Shown < 0) {
        Refuse_Without_Server();
        return;
    }
    Dirty[table] = true;
    Modified = true;
    // Normally focus-in has already bound Ind_Server. This covers edits that reach a grid without
    // it having focus.
    if (Ind_Server < 0)
        Ind_Server = Shown;
}

void TFOPC_UA_Client_Access::Refuse_Without_Server()
{
    // Said once, after the edit has finished; the tables are then emptied again.
    if (Refusal_Pending)
        return;
    Refusal_Pending = true;
    // The refusal is deferred so the grid is not refilled while the edit that caused it is still
    // being delivered. Refusal_Pending merges the many dataChanged signals of one edit, such as a
    // paste, into one message.
    QTimer::singleShot(0, this, [this] {
        Refusal_Pending = false;
        Show_OPC_UA_Var_List();
        Ctx.Ask.Error(Ctx.Texts.Text(1340));
    });
}

void TFOPC_UA_Client_Access::Save_Variable_in_Read()
{
    // The range check covers an Ind_Server left beyond the list. The new list holds only the rows
    // above the first empty Display Name.
    if (Ind_Server >= 0 && Ind_Server < int(Server_List.size()))
        Server_List[std::size_t(Ind_Server)].Var_List_R = Cells_To_Variables(Var_R.All_Cells(), false);
}

void TFOPC_UA_Client_Access::Save_Variable_in_Write()
{
    if (Ind_Server >= 0 && Ind_Server < int(Server_List.size()))
        Server_List[std::size_t(Ind_Server)].Var_List_W = Cells_To_Variables(Var_W.All_Cells(), true);
}

void TFOPC_UA_Client_Access::Store_Tables()
{
    // Only a table that was edited is stored, and only into the server it shows.
    if (Ind_Server >= 0 && Ind_Server == Shown) {
        if (Dirty[0])
            Save_Variable_in_Read();
        if (Dirty[1])
            Save_Variable_in_Write();
    }
    Dirty[0] = Dirty[1] = false;
    Ind_Server = -1;
}

bool TFOPC_UA_Client_Access::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == ACG_OPC_UA_Var_R || watched == ACG_OPC_UA_Var_W)) {
        // Focus in binds edits to the shown server only when nothing is bound yet.
        if (event->type() == QEvent::FocusIn && Ind_Server < 0)
            Ind_Server = Shown;
        else if (event->type() == QEvent::FocusOut) {
            // An in-place editor of the table takes the focus without leaving the table.
            QWidget* now = QApplication::focusWidget();
            auto* grid = static_cast<QWidget*>(watched);
            // The grids are stored only when focus leaves the grid, or leaves the application (no
            // focus widget).
            if (!now || !grid->isAncestorOf(now))
                Store_Tables();
        }
    } else if (watched == ACG_OPC_UA_Server->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double-click below the rows adds a server; on a row it modifies the selected one.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Returning true consumes the double-click so the view does not also handle it.
        if (!ACG_OPC_UA_Server->indexAt(mouse->position().toPoint()).isValid())
            Add_Server();
        else
            Modify_Server();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFOPC_UA_Client_Access::Add_Server()
{
    Store_Tables();
    if (!Confirm_Rows_Not_Stored())
        return;
    // The selection stays on the server selected before. If none was selected, it moves to the
    // last server, which is the new one when one was added. The list is shown again even after a
    // cancelled dialog.
    const int keep = Selected_Server();
    TOPC_UA_Server server;
    if (Add_Dialog.Add_Server(server)) {
        Server_List.push_back(std::move(server));
        Modified = true;
    }
    Show_OPC_UA_Server_List(keep >= 0 ? keep : int(Server_List.size()) - 1);
}

void TFOPC_UA_Client_Access::Modify_Server()
{
    Store_Tables();
    if (!Confirm_Rows_Not_Stored())
        return;
    const int i = Selected_Server();
    if (i < 0)
        return;
    // The dialog edits the server in place. Modified is set only when the dialog reports a change.
    if (Add_Dialog.Modify_Server(Server_List[std::size_t(i)]))
        Modified = true;
    Show_OPC_UA_Server_List(i);
}

void TFOPC_UA_Client_Access::Delete_Server()
{
    Store_Tables();
    const int i = Selected_Server();
    if (i < 0)
        return;
    // Only Yes deletes; No and Cancel both leave the list as it is.
    if (Ctx.Ask.Ask_Yes_No_Cancel(Ctx.Texts.Text(1289)) != Prompter::Answer::Yes)
        return;
    Server_List.erase(Server_List.begin() + i);
    Modified = true;
    // The tables then show the server that takes the deleted one's place.
    Show_OPC_UA_Server_List(std::min(i, int(Server_List.size()) - 1));
}

void TFOPC_UA_Client_Access::Scan_Server()
{
    Store_Tables();
    if (!Confirm_Rows_Not_Stored())
        return;
    const int i = Selected_Server();
    if (i < 0) {
        Ctx.Ask.Error(Ctx.Texts.Text(1290));
        return;
    }
    Scan_Window.Set_Server(Server_List[std::size_t(i)]);
    Scan_Window.FormShow();
    // Nothing changes unless the scan is accepted and found at least one variable.
    if (Scan_Window.exec() != QDialog::Accepted)
        return;
    if (Scan_Window.List_Var.empty())
        return;
    TOPC_UA_Server& server = Server_List[std::size_t(i)];
    int leftOut[2] = {0, 0};
    for (int w = 0; w < 2; ++w) {
        // w = 0 handles the read list and w = 1 the write list, each with its own question.
        const std::vector<TOPC_UA_Variable> ticked = w ? Scan_Window.Variables_In_Write() : Scan_Window.Variables_In_Read();
        // With nothing ticked for a list there is nothing to append, and nothing is asked.
        if (ticked.empty())
            continue;
        std::vector<TOPC_UA_Variable>& list = w ? server.Var_List_W : server.Var_List_R;
        if (!list.empty()) {
            // Yes appends after the existing variables, No replaces them, and Cancel leaves this
            // list untouched.
            const Prompter::Answer a = Ctx.Ask.Ask_Yes_No_Cancel(Ctx.Texts.Text(w ? 1292 : 1291));
            if (a == Prompter::Answer::Cancel)
                continue;
            if (a == Prompter::Answer::No)
                list.clear();
        }
        // Appending stops at Var_Table_Rows. For example, 1000 variables plus 40 ticked gives 24
        // appended and 16 counted as left out.
        leftOut[w] = Append_Variables(list, ticked);
        Modified = true;
    }
    Show_OPC_UA_Var_List();
    // A single warning reports both counts, the read one first.
    if (leftOut[0] + leftOut[1] > 0)
        Ctx.Ask.Warning(Fill_Numbers(Ctx.Texts.Text(1341), {leftOut[0], leftOut[1]}));
}

void TFOPC_UA_Client_Access::Btn_AutoPositionClick()
{
    Store_Tables();
    if (!Confirm_Rows_Not_Stored())
        return;
    const int i = Selected_Server();
    if (i < 0)
        return;
    // The positions are rewritten only after the user confirms.
    if (Ctx.Ask.Ask_Yes_No(Ctx.Texts.Text(1294)) != Prompter::Answer::Yes)
        return;
    // i comes from Selected_Server, so the server exists and the result of Auto_Position is not
    // needed.
    Auto_Position(Server_List, i);
    Modified = true;
    Show_OPC_UA_Var_List();
}

void TFOPC_UA_Client_Access::Btn_OKClick()
{
    Store_Tables();
    if (!Confirm_Rows_Not_Stored())
        return;
    // The fault's Server number is 1-based. The server list is refilled only when the fault is in
    // another server than the one shown.
    if (const std::optional<OPC_UA_Fault> fault = Check_OPC_UA_Server_List(Server_List)) {
        // The faulty variable is shown: its server, its tab, its row.
        if (fault->Server - 1 != Shown)
            Show_OPC_UA_Server_List(fault->Server - 1);
        const bool write = Is_Write_Fault(fault->Text_Index);
        PageControl->setCurrentIndex(write ? 1 : 0);
        // The cursor goes to the Display Name cell of the faulty row on the matching tab, and the
        // message follows.
        Active_Grid()->Go_To_Cell(fault->Variable, Var_Col_Display_Name);
        Ctx.Ask.Error(OPC_UA_Fault_Message(*fault, Ctx.Texts));
        return;
    }
    QString error;
    // If saving fails the dialog stays open with its edits, so OK can be tried again.
    if (!Save_OPC_UA_Client(Ctx.Ws.File_OPC_UA_Client, Server_List, &error)) {
        Ctx.Ask.Error(error);
        return;
    }
    accept();
}

void TFOPC_UA_Client_Access::reject()
{
    // "The changes made in this window are not saved. Do you want to discard them?"
    Store_Tables();
    // Edits are stored before asking. A No leaves the dialog open with them kept in the list.
    // Escape and Cancel both end up here.
    if (Modified && Ctx.Ask.Ask_Yes_No(Ctx.Texts.Text(1110)) != Prompter::Answer::Yes)
        return;
    QDialog::reject();
}

Rule_Grid* TFOPC_UA_Client_Access::Active_Grid() const
{
    return PageControl->currentIndex() == 1 ? ACG_OPC_UA_Var_W : ACG_OPC_UA_Var_R;
}

bool TFOPC_UA_Client_Access::Confirm_Rows_Not_Stored()
{
    // Rows that hold data below the first empty Display Name are not part of the server's list;
    // they vanish when the tables are next filled from the list.
    if (Shown < 0)
        return true;
    QStringList lost;
    int firstTable = -1;
    for (int w = 0; w < 2; ++w) {
        const std::vector<int> rows = Rows_Not_Stored((w ? Var_W : Var_R).All_Cells(), w == 1);
        if (rows.empty())
            continue;
        if (firstTable < 0)
            firstTable = w;
        // Each part reads like "Variables in Read: 3-5, 9". The parts of the two tabs are joined
        // with "; ".
        lost.append(PageControl->tabText(w) + QStringLiteral(": ") + Row_List(rows));
    }
    // Going on needs no question when no rows are at risk, or the user's Yes.
    if (firstTable < 0
        || Ctx.Ask.Ask_Yes_No(Ctx.Texts.Text(1342) + lost.join(QStringLiteral("; ")) + Ctx.Texts.Text(1112))
               == Prompter::Answer::Yes)
        return true;
    // Back to the empty Display Name that ends the stored rows.
    PageControl->setCurrentIndex(firstTable);
    // On No, the caller must stop. The cursor is put on the empty Display Name cell that ends the
    // stored rows in the first table with such rows.
    Active_Grid()->Go_To_Cell(Stop_Row((firstTable ? Var_W : Var_R).All_Cells()), Var_Col_Display_Name);
    return false;
}

bool TFOPC_UA_Client_Access::Server_For_Rows()
{
    // Edits are stored first, so a row operation starts from a list that matches the grid.
    Store_Tables();
    if (Shown >= 0)
        return true;
    Ctx.Ask.Error(Ctx.Texts.Text(1340));
    return false;
}

void TFOPC_UA_Client_Access::Store_Row_Operation()
{
    // The binding is forced to the shown server so the check in Store_Tables passes. Whatever the
    // row operation marked Dirty then goes straight into the list.
    Ind_Server = Shown;
    Store_Tables();
}

void TFOPC_UA_Client_Access::Btn_DelRowClick()
{
    if (!Server_For_Rows())
        return;
    Rule_Grid* g = Active_Grid();
    g->Table.Delete_Row(g->Current_Row(), Ctx.Ask, Ctx.Texts.Text(1293));
    Store_Row_Operation();
}

void TFOPC_UA_Client_Access::Btn_InsRowClick()
{
    if (!Server_For_Rows())
        return;
    Rule_Grid* g = Active_Grid();
    // A failed insert is reported, but the grid is still stored afterwards.
    if (!g->Table.Insert_Row(g->Current_Row(), true))
        Ctx.Ask.Error(Ctx.Texts.Text(1113));
    Store_Row_Operation();
}

void TFOPC_UA_Client_Access::Btn_CopyRowClick()
{
    Rule_Grid* g = Active_Grid();
    // Copying changes no list, so it needs no shown server and stores nothing.
    g->Table.Copy_Row(g->Current_Row());
}

void TFOPC_UA_Client_Access::Btn_PasteRowClick()
{
    if (!Server_For_Rows())
        return;
    Rule_Grid* g = Active_Grid();
    g->Table.Paste_Row(g->Current_Row(), Ctx.Ask, Ctx.Texts);
    Store_Row_Operation();
}

void TFOPC_UA_Client_Access::Btn_Export_CSVClick()
{
    if (!Server_For_Rows())
        return;
    const bool write = PageControl->currentIndex() == 1;
    const QString path = Choose_Csv_File(true);
    if (path.isEmpty())
        return;
    // What is exported is the stored list, not the grid: rows below the first empty Display Name
    // are left out. Shown is valid because Server_For_Rows succeeded.
    const TOPC_UA_Server& s = Server_List[std::size_t(Shown)];
    QString error;
    if (!Write_File_Atomic(path, Variables_To_Csv(write ? s.Var_List_W : s.Var_List_R, write), &error)) {
        Ctx.Ask.Error(error);
        return;
    }
    Ctx.Ask.Information(Ctx.Texts.Text(1348) + path);
}

void TFOPC_UA_Client_Access::Btn_Import_CSVClick()
{
    if (!Server_For_Rows())
        return;
    const bool write = PageControl->currentIndex() == 1;
    const QString path = Choose_Csv_File(false);
    if (path.isEmpty())
        return;
    QByteArray bytes;
    QString error;
    if (Read_File_Whole(path, bytes, &error) != File_Read_Status::Ok) {
        // A read failure without a message shows the path instead.
        Ctx.Ask.Error(error.isEmpty() ? path : error);
        return;
    }
    std::vector<TOPC_UA_Variable>& list = write ? Server_List[std::size_t(Shown)].Var_List_W
                                                : Server_List[std::size_t(Shown)].Var_List_R;
    // The CSV reader is given the room left in the list. For example, with 1000 variables it gets
    // 1024 - 1000 = 24. The variables it returns are appended after the existing ones.
    const Var_Csv_Result read = Csv_To_Variables(bytes, write, Var_Table_Rows - int(list.size()));
    list.insert(list.end(), read.Variables.begin(), read.Variables.end());
    if (!read.Variables.empty())
        Modified = true;
    Show_OPC_UA_Var_List();
    // The first report line gives the counts of accepted and rejected rows. Lines on left-out rows
    // and the reader's own report follow.
    QStringList report{Fill_Numbers(Ctx.Texts.Text(1349), {int(read.Variables.size()), int(read.Rejected.size())})};
    if (read.Left_Out > 0)
        report.append(Fill_Numbers(Ctx.Texts.Text(1350), {read.Left_Out}));
    report.append(read.Report());
    const QString text = report.join(QLatin1Char('\n'));
    // The report is shown as information only when nothing was rejected, left out or stopped;
    // otherwise it is a warning.
    if (read.Rejected.empty() && read.Left_Out == 0 && read.Stopped.isEmpty())
        Ctx.Ask.Information(text);
    else
        Ctx.Ask.Warning(text);
}

} // namespace swx
