/*
 * Builds and runs the scan dialog: FormShow empties the table and then either starts a scan of
 * Server on the runner's thread or shows the kept List_Var. While a scan runs, Timer_Scan polls
 * the runner's progress into the waiting label and the status line. The runner's Finished signal
 * leads to Scan_Finished, which shows the result or the reason the list is empty. After an
 * untrusted certificate or a refused clear-text password it asks the user through Ask_Consent and
 * scans again. The table model points at List_Var, so each path here empties the model before the
 * list is cleared or replaced.
 */
#include "opcua/opcua_scan_window.h"

#include "opcua/opcua_client_file.h"
#include "project/workspace.h"
#include "shell/form_widgets.h"
#include "texts/text_table.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace swx {

namespace {

// Pixel widths, one per column in Column order; they add up to 1008 pixels against the window's
// starting width of 1035.
constexpr int Column_Widths[Scan_Table_Model::Column_Count] = {40, 50, 50, 165, 115, 245, 115, 115, 113};
// Background tints of the Read and Write columns, applied by Tick_Delegate.
const QColor Read_Tint(0xE0, 0xFA, 0xFE);
const QColor Write_Tint(0xFC, 0xD6, 0xF4);

// Tints the two tick columns, and lets a click anywhere in a tick cell flip its tick, as in a
// grid of check boxes.
class Tick_Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The default styling runs first, so only the background brush of the two tick columns is
    // replaced; every other column keeps its default look.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == Scan_Table_Model::Col_Read)
            option->backgroundBrush = Read_Tint;
        else if (index.column() == Scan_Table_Model::Col_Write)
            option->backgroundBrush = Write_Tint;
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Cells the model does not flag as checkable get the default handling untouched.
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // The tick flips on release, and only for the left button inside this cell; returning
        // false leaves any other release to the view.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
                return false;
            // Reads the current state back through the model and writes the opposite, so the
            // model's setData decides whether the flip takes and its result is returned.
            const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // Consuming the double click keeps the default handling from acting on it; the release
        // that follows it flips the tick a second time.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;   // two clicks, two flips
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
};

// Places a button in slot 0 to 5 of the button strip at x = 16 + 118 * slot, so slot 2 starts at
// 252 and each 110-pixel button is followed by an 8-pixel gap.
QPushButton* Make_Button(QWidget* panel, const char* name, int slot)
{
    auto* b = new QPushButton(panel);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(16 + 118 * slot, 6, 110, 28);
    // Not auto-default, so Enter does not press a button just because it has focus.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds the column top to bottom: title panel with the hidden waiting label, filter strip, table,
// button panel. It then wires the signals and ends with Set_Lang and Erase_Table, so captions and
// the single empty row exist before the first opening.
TFOPC_UA_Scan_Server::TFOPC_UA_Scan_Server(App_Context& ctx, const Search_Library& library, QWidget* parent)
    : QDialog(parent)
    , Ctx(ctx)
    , Runner(library)
{
    setObjectName(QStringLiteral("TFOPC_UA_Scan_Server"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setFont(Window_Font(11));
    resize(1035, 337);

    auto* column = Start_Window_Column(this, Ctx.Ws.SW_Code, &Title);
    // The waiting label lives on the title panel, to the right of its text, and is visible only
    // while Set_Scanning says a scan runs.
    LWaiting = new QLabel(Title);
    LWaiting->setObjectName(QStringLiteral("LWaiting"));
    LWaiting->setTextFormat(Qt::PlainText);
    LWaiting->setFont(Window_Font(24, true));
    LWaiting->setAlignment(Qt::AlignCenter);
    QPalette grey = LWaiting->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    LWaiting->setPalette(grey);
    LWaiting->setGeometry(420, 0, 600, 69);
    LWaiting->hide();

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("P_Filter"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(16, 4, 16, 4);
    L_Filter = new QLabel(strip);
    L_Filter->setObjectName(QStringLiteral("L_Filter"));
    L_Filter->setTextFormat(Qt::PlainText);
    E_Filter = new QLineEdit(strip);
    E_Filter->setObjectName(QStringLiteral("E_Filter"));
    E_Filter->setClearButtonEnabled(true);
    E_Filter->setFixedWidth(260);
    L_Filter->setBuddy(E_Filter);
    L_Status = new QLabel(strip);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setTextFormat(Qt::PlainText);
    // Selectable so a failure reason can be copied out of the status line.
    L_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stripLayout->addWidget(L_Filter);
    stripLayout->addWidget(E_Filter);
    stripLayout->addSpacing(16);
    // Stretch factor 1 gives the status line all the width the filter field leaves.
    stripLayout->addWidget(L_Status, 1);
    column->addWidget(strip);

    ACG_OPC_UA_Scan_Var = new QTableView(this);
    ACG_OPC_UA_Scan_Var->setObjectName(QStringLiteral("ACG_OPC_UA_Scan_Var"));
    // Every cell is read through Model, which after Show_Variables_List points at List_Var.
    ACG_OPC_UA_Scan_Var->setModel(&Model);
    ACG_OPC_UA_Scan_Var->setItemDelegate(new Tick_Delegate(ACG_OPC_UA_Scan_Var));
    ACG_OPC_UA_Scan_Var->setSortingEnabled(false);
    ACG_OPC_UA_Scan_Var->setWordWrap(false);
    ACG_OPC_UA_Scan_Var->setSelectionBehavior(QAbstractItemView::SelectRows);
    ACG_OPC_UA_Scan_Var->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell opens an editor: ticks change only through Tick_Delegate's clicks and the
    // Select/Clear buttons.
    ACG_OPC_UA_Scan_Var->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ACG_OPC_UA_Scan_Var->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Fixed row heights: the view then never measures rows, whatever their number.
    ACG_OPC_UA_Scan_Var->verticalHeader()->hide();
    ACG_OPC_UA_Scan_Var->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ACG_OPC_UA_Scan_Var->verticalHeader()->setDefaultSectionSize(21);
    QFont bold = ACG_OPC_UA_Scan_Var->horizontalHeader()->font();
    bold.setBold(true);
    ACG_OPC_UA_Scan_Var->horizontalHeader()->setFont(bold);
    ACG_OPC_UA_Scan_Var->horizontalHeader()->setHighlightSections(false);
    ACG_OPC_UA_Scan_Var->horizontalHeader()->setSectionsClickable(false);
    for (int c = 0; c < Scan_Table_Model::Column_Count; ++c)
        ACG_OPC_UA_Scan_Var->setColumnWidth(c, Column_Widths[c]);
    // Stretch factor 1 gives the table all the height the window gains when resized.
    column->addWidget(ACG_OPC_UA_Scan_Var, 1);

    auto* buttons = new Button_Panel(this);
    Btn_OK = Make_Button(buttons, "Btn_OK", 0);
    Btn_Cancel = Make_Button(buttons, "Btn_Cancel", 1);
    Btn_Select_All_R = Make_Button(buttons, "Btn_Select_All_R", 2);
    Btn_Clear_All_R = Make_Button(buttons, "Btn_Clear_All_R", 3);
    Btn_Select_All_W = Make_Button(buttons, "Btn_Select_All_W", 4);
    Btn_Clear_All_W = Make_Button(buttons, "Btn_Clear_All_W", 5);
    column->addWidget(buttons);

    Timer_Scan = new QTimer(this);
    Timer_Scan->setObjectName(QStringLiteral("Timer_Scan"));
    // Started by Start_Scan and Ask_Consent, stopped by Set_Scanning(false).
    Timer_Scan->setInterval(100);

    // The check repeats Set_Scanning's disabling, so OK never accepts while the runner works.
    connect(Btn_OK, &QPushButton::clicked, this, [this] {
        if (!Runner.Running())
            accept();
    });
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { Btn_CancelClick(); });
    // Connects one Select/Clear button to Set_All_Shown with its column and tick value; it acts on
    // shown rows only, so an active filter limits it.
    const auto select = [this](QPushButton* button, int tickColumn, bool ticked) {
        connect(button, &QPushButton::clicked, this,
                [this, tickColumn, ticked] { Model.Set_All_Shown(tickColumn, ticked); });
    };
    select(Btn_Select_All_R, Scan_Table_Model::Col_Read, true);
    select(Btn_Clear_All_R, Scan_Table_Model::Col_Read, false);
    select(Btn_Select_All_W, Scan_Table_Model::Col_Write, true);
    select(Btn_Clear_All_W, Scan_Table_Model::Col_Write, false);
    // Each edit refilters at once and refreshes the shown count in the status line.
    connect(E_Filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        Model.Set_Filter(text);
        Update_Status();
    });
    connect(Timer_Scan, &QTimer::timeout, this, [this] { Timer_ScanTimer(); });
    connect(&Runner, &Scan_Runner::Finished, this, [this] { Scan_Finished(); });

    Set_Lang();
    Erase_Table();
}

// A scan still running is stopped and waited for by the runner's destructor.
TFOPC_UA_Scan_Server::~TFOPC_UA_Scan_Server() = default;

// Can run again while the window is open: it retitles every widget, then refreshes the status line
// in whichever form currently applies.
void TFOPC_UA_Scan_Server::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    setWindowTitle(t[1500]);                      // "Scan Server OPC UA"
    Title->L_SW_Desc->setText(t[1501]);           // "Scan the Variables of the OPC UA Server"
    // Each button's caption index serves its text and accessible name, and its hint index serves
    // its tooltip and accessible description.
    const struct {
        QPushButton* Button;
        int Caption, Hint;
    } buttons[] = {
        {Btn_OK, 1502, 1506},             // "OK"
        {Btn_Cancel, 1503, 1507},         // "Cancel"
        {Btn_Select_All_R, 1504, 1508},   // "Select All R"
        {Btn_Clear_All_R, 1505, 1509},    // "Clear All R"
        {Btn_Select_All_W, 1526, 1528},   // "Select All W"
        {Btn_Clear_All_W, 1527, 1529},    // "Clear All W"
    };
    for (const auto& b : buttons) {
        b.Button->setText(t[b.Caption]);
        b.Button->setToolTip(t[b.Hint]);
        b.Button->setAccessibleName(t[b.Caption]);
        b.Button->setAccessibleDescription(t[b.Hint]);
    }
    L_Filter->setText(t[1517]);                   // "Filter"
    E_Filter->setToolTip(t[1518]);                // "Show only the Variables whose Display Name, ..."
    E_Filter->setAccessibleName(t[1517]);
    E_Filter->setAccessibleDescription(t[1518]);
    ACG_OPC_UA_Scan_Var->setAccessibleName(t[1501]);
    // One caption per Column in order; the last caption is the same literal in every language.
    Model.Titles = QStringList{t[1510],   // "N"
                               t[1511],   // "Read"
                               t[1524],   // "Write"
                               t[1512],   // "Display Name"
                               t[1513],   // "Node Type"
                               t[1514],   // "Node Identifier"
                               t[1515],   // "Data Type"
                               t[1516],   // "Name Space Index"
                               QStringLiteral("Read/Write")};
    // Titles is a plain field that sends no signal, so the view is told here to fetch every
    // horizontal caption again.
    emit Model.headerDataChanged(Qt::Horizontal, 0, Scan_Table_Model::Column_Count - 1);
    // During a scan the progress texts are rebuilt in the new language; otherwise the shown count
    // or the empty reason is.
    if (Runner.Running())
        Timer_ScanTimer();
    else
        Update_Status();
}

// A fresh holder is built on each call, so a holder already handed to Runner.Start is never
// changed; the new server takes effect at the next FormShow or Start_Scan.
void TFOPC_UA_Scan_Server::Set_Server(const TOPC_UA_Server& server)
{
    Server = std::make_shared<const Server_To_Discover>(server);
}

void TFOPC_UA_Scan_Server::Erase_Table()
{
    Model.Erase_Table();
    Update_Status();
}

void TFOPC_UA_Scan_Server::Show_Variables_List()
{
    {
        // The filter starts empty with every new showing.
        const QSignalBlocker quiet(E_Filter);
        // Blocked so clearing the field does not run Set_Filter and Update_Status for a table that
        // Show_List is about to reset with no filter anyway.
        E_Filter->clear();
    }
    // The model keeps this pointer, so the rows show List_Var as it stands from now on.
    Model.Show_List(&List_Var);
    Update_Status();
}

void TFOPC_UA_Scan_Server::FormShow()
{
    // A scan of an earlier opening that was closed meanwhile has been waited for already; one
    // still running here would be a caller's slip, and it ends now.
    Runner.Cancel_And_Wait();
    {
        const QSignalBlocker quiet(E_Filter);
        E_Filter->clear();
    }
    // Otherwise the reason, and its red colour, left by the last opening's scan would appear in
    // this opening's status line.
    Empty_Reason.clear();
    Reason_Is_Error = false;
    Erase_Table();
    // With no server set, or one whose address is empty, the kept list of the last scan is shown
    // instead of scanning.
    const char* address = Server ? Server->Record().server_address : nullptr;
    if (address && *address)
        Start_Scan();
    else
        Show_Variables_List();
}

// Does nothing without a server or while a scan runs, so a second call never starts a scan on top
// of one.
void TFOPC_UA_Scan_Server::Start_Scan()
{
    if (!Server || Runner.Running())
        return;
    // The model is emptied before List_Var is cleared because it points at the list; otherwise the
    // view would hold rows the list no longer has.
    Model.Erase_Table();
    List_Var.clear();
    Empty_Reason.clear();
    Reason_Is_Error = false;
    // Every scan started here begins with no consent; consents given in Ask_Consent carry over
    // only to the rescans it starts.
    Consent = Scan_Consent();
    Runner.Start(Server);
    Set_Scanning(true);
    // Shows the first progress at once instead of after the first 100 ms tick.
    Timer_ScanTimer();
    Timer_Scan->start();
}

// Cancel stays enabled so a running scan can be stopped; the timer is only stopped here, and
// callers start it themselves.
void TFOPC_UA_Scan_Server::Set_Scanning(bool scanning)
{
    LWaiting->setVisible(scanning);
    Btn_OK->setEnabled(!scanning);
    for (QPushButton* b : {Btn_Select_All_R, Btn_Clear_All_R, Btn_Select_All_W, Btn_Clear_All_W})
        b->setEnabled(!scanning);
    E_Filter->setEnabled(!scanning);
    if (!scanning)
        Timer_Scan->stop();
}

// Polls the runner and does nothing once it has stopped, so a tick arriving after the end cannot
// overwrite the final status.
void TFOPC_UA_Scan_Server::Timer_ScanTimer()
{
    if (!Runner.Running())
        return;
    int32_t found = 0, browsed = 0;
    Runner.Progress(found, browsed);
    const Text_Table& t = Ctx.Texts;
    LWaiting->setText(t[1523] + QStringLiteral("  ") + QString::number(found));   // "WAITING FOR SCAN..."
    // Drops a red error style left over from a failed scan.
    L_Status->setStyleSheet(QString());
    L_Status->setText(Fill_Numbers(t[1525], {found, browsed}));   // "%d Variables found, %d Nodes browsed"
}

void TFOPC_UA_Scan_Server::Scan_Finished()
{
    // A reference into the runner's result, whose list is moved out below.
    Scan_Result& r = Runner.Result();
    const Text_Table& t = Ctx.Texts;
    // The busy state ends first, because Ask_Consent may switch it back on for a rescan.
    Set_Scanning(false);
    // Cancel is checked first, so a cancelled scan reports as cancelled whatever its count.
    if (r.Cancelled) {
        Empty_Reason = t[1521];                    // "Scan cancelled"
    } else if (r.Count < 0 && Ask_Consent(r)) {
        return;                                    // scanned again with the user's consent
    } else if (r.Count < 0) {
        Empty_Reason = t[1522] + r.Error;          // "Scan failed: "
        Reason_Is_Error = true;
    } else if (r.List.empty()) {
        Empty_Reason = t[1520];                    // "No Variables found on the OPC UA Server"
    }
    // Taken even after a failure or cancel, so the table always matches this scan; an empty list
    // shows one empty row and the reason in the status line.
    List_Var = std::move(r.List);
    Show_Variables_List();
}

bool TFOPC_UA_Scan_Server::Ask_Consent(const Scan_Result& r)
{
    Scan_Consent& consent = Consent;
    if (r.Untrusted) {
        // A certificate refused again after it was already accepted fails instead of being asked
        // about once more.
        if (r.Untrusted->Fingerprint == consent.Fingerprint)
            return false;
        const Prompter::Trust answer = Ctx.Ask.Ask_Trust(*r.Untrusted);
        if (answer == Prompter::Trust::Reject)
            return false;
        consent.Fingerprint = r.Untrusted->Fingerprint;
        // The answer Always becomes OPCUA_TRUST_ALWAYS; the other accepting answer becomes
        // OPCUA_TRUST_ONCE.
        consent.Trust = answer == Prompter::Trust::Always ? OPCUA_TRUST_ALWAYS : OPCUA_TRUST_ONCE;
    } else if (r.Plain_Password_Refused) {
        const QString question =
            QStringLiteral("The password would travel in clear text: neither the connection nor the server's "
                           "log-on policy encrypts it, so anyone on the network could read it.\n\n"
                           "Send the password anyway?");
        // A second refusal after consent was given, or any answer but Yes, leaves the failure
        // standing.
        if (consent.Allow_Plain_Password || Ctx.Ask.Ask_Yes_No(question) != Prompter::Answer::Yes)
            return false;
        consent.Allow_Plain_Password = true;
    } else {
        // Other failures have nothing the user could allow.
        return false;
    }
    // Same order as in Start_Scan: the model lets go of List_Var before the list is cleared.
    Model.Erase_Table();
    List_Var.clear();
    // Unlike Start_Scan, Consent is kept, so everything allowed earlier in this opening still
    // holds for the rescan.
    Runner.Start(Server, consent);
    Set_Scanning(true);
    Timer_ScanTimer();
    Timer_Scan->start();
    return true;
}

void TFOPC_UA_Scan_Server::Update_Status()
{
    // During a scan the status line belongs to Timer_ScanTimer.
    if (Runner.Running())
        return;
    const Text_Table& t = Ctx.Texts;
    // With variables the line reads, for example, 12 of 40 shown under a filter; with none it
    // shows the last scan's reason, in red for a failure.
    if (Model.Total_Count() > 0) {
        L_Status->setStyleSheet(QString());
        L_Status->setText(Fill_Numbers(t[1519], {Model.Shown_Count(), Model.Total_Count()}));   // "%d of %d shown"
    } else {
        L_Status->setStyleSheet(Reason_Is_Error ? QStringLiteral("color: #B00000;") : QString());
        L_Status->setText(Empty_Reason);
    }
}

void TFOPC_UA_Scan_Server::Btn_CancelClick()
{
    // During a scan Cancel stops the scan and the window stays; otherwise it closes the window.
    if (Runner.Running())
        Runner.Cancel();
    else
        reject();
}

void TFOPC_UA_Scan_Server::reject()
{
    // Closing during a scan (Esc, the close box) stops the scan first: the window never leaves
    // a scan behind it.
    Runner.Cancel_And_Wait();
    QDialog::reject();
}

std::vector<TOPC_UA_Variable> TFOPC_UA_Scan_Server::Ticked(int column) const
{
    std::vector<TOPC_UA_Variable> out;
    // With no variables the only row is the empty row, and no position refers into List_Var.
    if (Model.Total_Count() == 0)
        return out;
    // The model's list positions index List_Var directly, because Show_Variables_List handed the
    // model that list.
    for (std::size_t i : Model.Ticked_Indices(column))
        out.push_back(Variable_From_Scan(List_Var[i]));
    return out;
}

std::vector<TOPC_UA_Variable> TFOPC_UA_Scan_Server::Variables_In_Read() const
{
    return Ticked(Scan_Table_Model::Col_Read);
}

std::vector<TOPC_UA_Variable> TFOPC_UA_Scan_Server::Variables_In_Write() const
{
    return Ticked(Scan_Table_Model::Col_Write);
}

} // namespace swx
