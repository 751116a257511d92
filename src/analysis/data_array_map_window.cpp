/*
 * Shows one project's data-array analysis as two byte grids, one for bytes written and one for
 * bytes read, with two lists beside them: the entries using a chosen byte or named by a chosen
 * finding, and every finding. Data flows from Loaded_Project, which reads the project folder,
 * through Analyse_Data_Array into Result; Draw colours both grids from Result.Spans and
 * Result.Summary, and Fill_Findings builds the findings list. Byte_Grid reports a selection as
 * Chosen and a request to open as Opened; the dialog then lists the byte's entries or calls
 * Open_Entry. After opening an entry, Update re-reads the files once the click has been handled.
 * Result reads names from Project's records, so Project must stay loaded while Result lives.
 * Chosen_Byte and Chosen_Finding keep the selection across a new analysis and a change of
 * language.
 */
#include "analysis/data_array_map_window.h"

#include "shell/form_widgets.h"
#include "texts/text_table.h"
#include "project/workspace.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace swx {
namespace {

constexpr int Size = device::Data_Array_Size;
// The number of grid lines, rounded up so that a partly filled last line still counts: were
// Columns 40, (1500 + 39) / 40 gives 38 lines, and the last line holds 20 bytes.
constexpr int Lines = (Size + Byte_Grid::Columns - 1) / Byte_Grid::Columns;

// The colours of the map, by the file of the entries that use a byte.
const QColor Unused(255, 255, 255);
const QColor Opc_Ua(70, 130, 210);
const QColor Sdo_Server(60, 160, 90);
const QColor Sdo_Client(200, 60, 140);
const QColor Pdo(150, 90, 190);
const QColor Several(90, 90, 110);
const QColor Disabled_Only(205, 205, 205);
const QColor Conflict(215, 30, 30);
const QColor Unwritten(255, 140, 0);

// ParGen entries get no colour of their own and fall through to Several.
QColor File_Colour(Project_File file)
{
    switch (file) {
    case Project_File::OPC_UA_Client:
        return Opc_Ua;
    case Project_File::SDO_Server:
        return Sdo_Server;
    case Project_File::SDO_Client:
        return Sdo_Client;
    case Project_File::PDO:
        return Pdo;
    case Project_File::ParGen:
        break;
    }
    return Several;
}

// The entry index is stored on entry rows and the finding index on finding rows. Heading rows and
// "none" rows carry neither, so every handler checks isValid first.
constexpr int Entry_Role = Qt::UserRole;
constexpr int Finding_Role = Qt::UserRole + 1;

// A row of the findings list that makes its text when the list first asks for it: a full project
// has thousands of findings naming many entries each, and the list asks only for the rows it shows.
class Finding_Item : public QListWidgetItem {
public:
    // The item holds a reference to the dialog's Result member, not a copy. Fill_Findings rebuilds
    // the list each time Result is replaced, and data() re-checks the index in case the findings
    // have shrunk in the meantime.
    Finding_Item(const Data_Array_Analysis& analysis, int finding, QString prefix, QListWidget* list)
        : QListWidgetItem(list, QListWidgetItem::UserType)
        , Analysis(analysis)
        , Index(finding)
        , Prefix(std::move(prefix))
    {
    }
    // Only the three text roles are built here. Finding_Role, the foreground colour and any other
    // role come from the base item's own store.
    QVariant data(int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
            return QListWidgetItem::data(role);
        // The text is built once, on first request, and cached in the mutable members; isNull
        // separates "not built yet" from an empty text. The index check covers Refresh, which
        // empties Result while the old rows still exist; those rows then return null strings.
        if (Text.isNull() && Index < int(Analysis.Findings.size())) {
            Text = Prefix + Analysis.Message(Analysis.Findings[std::size_t(Index)]);
            // The row shows the start (a finding can name hundreds of entries); the hint all of it.
            Shown = Text.size() > 240 ? Text.left(240) + QStringLiteral("...") : Text;
        }
        // The row shows the shortened text, while the tooltip and the accessible text get all of
        // it. For example, a 300-character message shows 240 characters followed by "...".
        return role == Qt::DisplayRole ? Shown : Text;
    }

private:
    const Data_Array_Analysis& Analysis;
    int Index;
    QString Prefix;
    mutable QString Text;
    mutable QString Shown;
};

} // namespace

// ---- Byte_Grid ----------------------------------------------------------------------------------

Byte_Grid::Byte_Grid(QWidget* parent)
    : QWidget(parent)
{
    // Every cell stays white until Draw assigns its colour.
    Colour.fill(Unused);
    setMouseTracking(true);
    // Strong focus lets the arrow keys and Enter reach keyPressEvent after a click or a tab.
    setFocusPolicy(Qt::StrongFocus);
    // The grid never stretches, so Byte_At can divide pixel positions by the fixed Cell size.
    setFixedSize(sizeHint());
}

QSize Byte_Grid::sizeHint() const
{
    // Width is the label margin plus the cells, plus one pixel for the border drawRect paints past
    // the last cell; height likewise.
    return {Margin + Columns * Cell + 1, Lines * Cell + 1};
}

int Byte_Grid::Byte_At(QPoint p) const
{
    // Returns -1 for the label margin, for points beyond the last column or line, and for the
    // empty cells past byte 1499 on a partial last line.
    if (p.x() < Margin || p.y() < 0)
        return -1;
    const int column = (p.x() - Margin) / Cell;
    const int line = p.y() / Cell;
    if (column >= Columns || line >= Lines)
        return -1;
    const int b = line * Columns + column;
    return b < Size ? b : -1;
}

QPoint Byte_Grid::Byte_Centre(int b) const
{
    // The reverse of Byte_At. It gives the centre pixel of byte b's cell, which event() uses to
    // build the tooltip's cell rectangle.
    return {Margin + (b % Columns) * Cell + Cell / 2, (b / Columns) * Cell + Cell / 2};
}

void Byte_Grid::Set_Current(int b)
{
    // Any value outside 0..Size-1 removes the highlight; Show_Byte passes -1 to the grid that is
    // not chosen.
    Current = b >= 0 && b < Size ? b : -1;
    update();
}

void Byte_Grid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    QFont small = font();
    small.setPixelSize(8);
    p.setFont(small);
    p.setPen(QColor(90, 90, 90));
    // Every fifth line is labelled, in the margin, with the index of its first byte.
    for (int line = 0; line < Lines; line += 5)
        p.drawText(QRect(0, line * Cell - 1, Margin - 4, Cell + 2), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(line * Columns));
    for (int b = 0; b < Size; ++b) {
        const QRect cell(Margin + (b % Columns) * Cell, (b / Columns) * Cell, Cell, Cell);
        p.fillRect(cell, Colour[b]);
        p.setPen(QColor(200, 200, 200));
        p.drawRect(cell);
        // A conflict cell gets a white cross over its red fill. An unwritten read gets an orange
        // inner frame and keeps its file colour.
        if (Marks[b] == Mark::Conflict) {
            p.setPen(QPen(Qt::white, 1.5));
            p.drawLine(cell.topLeft() + QPoint(2, 2), cell.bottomRight() - QPoint(2, 2));
            p.drawLine(cell.topRight() + QPoint(-2, 2), cell.bottomLeft() + QPoint(2, -2));
        } else if (Marks[b] == Mark::Unwritten) {
            p.setPen(QPen(Unwritten, 2));
            p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
    }
    // The current-byte frame is drawn last so it lies over its neighbours' borders. It is black
    // while the grid has focus and grey otherwise.
    if (Current >= 0) {
        const QRect cell(Margin + (Current % Columns) * Cell, (Current / Columns) * Cell, Cell, Cell);
        p.setPen(QPen(hasFocus() ? Qt::black : QColor(60, 60, 60), 2));
        p.drawRect(cell.adjusted(-1, -1, 1, 1));
    }
}

bool Byte_Grid::event(QEvent* event)
{
    // The tooltip text is asked for on each hover through Describe. The cell rectangle passed to
    // showText hides the tip once the pointer leaves that cell. Returning true stops QWidget from
    // showing its own tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int b = Byte_At(help->pos());
        if (b >= 0 && Describe)
            QToolTip::showText(help->globalPos(), Describe(b), this, QRect(Byte_Centre(b) - QPoint(Cell / 2, Cell / 2),
                                                                            QSize(Cell, Cell)));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void Byte_Grid::mousePressEvent(QMouseEvent* event)
{
    const int b = Byte_At(event->position().toPoint());
    // Other buttons and clicks outside any cell are ignored. A left click takes focus so the keys
    // carry on from the chosen byte.
    if (event->button() != Qt::LeftButton || b < 0)
        return;
    setFocus(Qt::MouseFocusReason);
    Set_Current(b);
    emit Chosen(b);
}

void Byte_Grid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first press of a double click has already chosen the byte in mousePressEvent; this
    // handler only adds Opened.
    const int b = Byte_At(event->position().toPoint());
    if (event->button() == Qt::LeftButton && b >= 0)
        emit Opened(b);
}

void Byte_Grid::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -Columns;
        break;
    case Qt::Key_Down:
        step = Columns;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Current >= 0)
            emit Opened(Current);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // With no current byte, any arrow key starts at byte 0. Otherwise the step is clamped to the
    // array: Left at byte 0 stays at 0, and Down near the end stops at 1499. Right at the end of a
    // line moves to the next line's first byte, because bytes are numbered line by line.
    const int b = Current < 0 ? 0 : std::clamp(Current + step, 0, Size - 1);
    Set_Current(b);
    emit Chosen(b);
}

// ---- TFData_Array_Map ---------------------------------------------------------------------------

TFData_Array_Map::TFData_Array_Map(App_Context& ctx, QWidget* parent)
    : QDialog(parent)
    , Ctx(ctx)
    , Project(std::make_unique<Loaded_Project>())
{
    setObjectName(QStringLiteral("TFData_Array_Map"));
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(248, 247, 237));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(Window_Font(11));

    auto* column = Start_Window_Column(this, Ctx.Ws.SW_Code, &Title);
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(16);

    auto make_label = [body](const char* name) {
        auto* l = new QLabel(body);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    L_Write = make_label("L_Write");
    L_Read = make_label("L_Read");
    L_Legend = new QLabel(body);
    L_Legend->setObjectName(QStringLiteral("L_Legend"));
    L_Legend->setTextFormat(Qt::RichText);
    L_Entries = make_label("L_Entries");
    L_Findings = make_label("L_Findings");
    Map_Write = new Byte_Grid(body);
    Map_Write->setObjectName(QStringLiteral("Map_Write"));
    Map_Read = new Byte_Grid(body);
    Map_Read->setObjectName(QStringLiteral("Map_Read"));
    LB_Entries = new QListWidget(body);
    LB_Entries->setObjectName(QStringLiteral("LB_Entries"));
    LB_Findings = new QListWidget(body);
    LB_Findings->setObjectName(QStringLiteral("LB_Findings"));
    // The event filter lets eventFilter catch Enter in both lists.
    for (QListWidget* list : {LB_Entries, LB_Findings}) {
        // One line per row (the whole text is the row's hint): a full project has thousands of
        // findings, and rows of one height lay out at once.
        list->setUniformItemSizes(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setMinimumWidth(360);
        list->installEventFilter(this);
    }
    Label_For(LB_Entries, L_Entries);
    Label_For(LB_Findings, L_Findings);

    auto* maps = new QVBoxLayout;
    maps->addWidget(L_Write);
    maps->addWidget(Map_Write);
    maps->addSpacing(6);
    maps->addWidget(L_Read);
    maps->addWidget(Map_Read);
    maps->addSpacing(6);
    maps->addWidget(L_Legend);
    maps->addStretch(1);
    grid->addLayout(maps, 0, 0, 4, 1);
    grid->addWidget(L_Entries, 0, 1);
    grid->addWidget(LB_Entries, 1, 1);
    grid->addWidget(L_Findings, 2, 1);
    grid->addWidget(LB_Findings, 3, 1);
    grid->setRowStretch(1, 2);
    grid->setRowStretch(3, 3);
    grid->setColumnStretch(1, 1);
    column->addWidget(body, 1);

    auto* buttons = new Button_Panel(this);
    Btn_Refresh = new QPushButton(buttons);
    Btn_Refresh->setObjectName(QStringLiteral("Btn_Refresh"));
    Btn_Refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    Btn_Close = new QPushButton(buttons);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    Btn_Refresh->setGeometry(16, 6, 110, 28);
    Btn_Close->setGeometry(134, 6, 110, 28);
    // With auto-default off, the dialog does not turn Enter into a press of a focused button.
    for (QPushButton* b : {Btn_Refresh, Btn_Close})
        b->setAutoDefault(false);
    column->addWidget(buttons);

    connect(Btn_Refresh, &QPushButton::clicked, this, &TFData_Array_Map::Refresh);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::accept);
    // Both grids share these handlers and are told apart by writes. Describe supplies each grid's
    // tooltip text.
    for (Byte_Grid* map : {Map_Write, Map_Read}) {
        const bool writes = map == Map_Write;
        map->Describe = [this, writes](int b) { return Byte_Text(writes, b); };
        connect(map, &Byte_Grid::Chosen, this, [this, writes](int b) { Show_Byte(writes, b); });
        connect(map, &Byte_Grid::Opened, this, [this, writes](int b) {
            Show_Byte(writes, b);
            if (LB_Entries->count() > 0 && LB_Entries->item(0)->data(Entry_Role).isValid())
                Open_Entry_At(LB_Entries->item(0)->data(Entry_Role).toInt());
        });
    }
    connect(LB_Entries, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item->data(Entry_Role).isValid())
            Open_Entry_At(item->data(Entry_Role).toInt());
    });
    // A finding row lists the finding's entries and opens the first one, which has the lowest
    // index because Entries is ascending.
    connect(LB_Findings, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!item->data(Finding_Role).isValid())
            return;
        const int f = item->data(Finding_Role).toInt();
        Show_Finding(f);
        if (!Result.Findings[std::size_t(f)].Entries.empty())
            Open_Entry_At(Result.Findings[std::size_t(f)].Entries.front());
    });
    // The width fits the byte grid plus about 420 pixels for the lists.
    resize(Byte_Grid::Margin + Byte_Grid::Columns * Byte_Grid::Cell + 420, 640);
    Set_Lang();
}

void TFData_Array_Map::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    setWindowTitle(t.Text(3522));
    Title->L_SW_Desc->setText(t.Text(3522));
    L_Write->setText(t.Text(3523));
    L_Read->setText(t.Text(3524));
    L_Entries->setText(t.Text(3525));
    L_Findings->setText(t.Text(3526));
    Btn_Refresh->setText(t.Text(3527));
    Btn_Refresh->setToolTip(t.Text(3528));
    Btn_Close->setText(t.Text(3529));
    Btn_Close->setToolTip(t.Text(3530));
    Map_Write->setAccessibleName(t.Text(3523));
    Map_Write->setAccessibleDescription(t.Text(3531));
    Map_Read->setAccessibleName(t.Text(3524));
    Map_Read->setAccessibleDescription(t.Text(3532));
    LB_Entries->setToolTip(t.Text(3533));
    LB_Findings->setToolTip(t.Text(3534));
    // The legend: a coloured square before each name.
    const std::pair<QColor, int> legend[] = {{Opc_Ua, 3539},   {Sdo_Server, 3540},    {Sdo_Client, 3541},
                                             {Pdo, 3542},      {Several, 3543},       {Disabled_Only, 3544},
                                             {Conflict, 3545},  {Unwritten, 3555}};
    QString html;
    for (const auto& [colour, text] : legend)
        html += QStringLiteral("<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;</span>&nbsp;%2&nbsp;&nbsp; ")
                    .arg(colour.name(), t.Text(text).toHtmlEscaped());
    L_Legend->setText(html);
    Name_Controls(this);
    // While shown, the findings list is rebuilt in the new language and the selection is shown
    // again. A hidden dialog gets its lists on the next FormShow.
    if (isVisible()) {
        Fill_Findings();
        if (Chosen_Finding >= 0)
            Show_Finding(Chosen_Finding);
        else if (Chosen_Byte >= 0)
            Show_Byte(Chosen_Writes, Chosen_Byte);
    }
}

void TFData_Array_Map::FormShow()
{
    // The first show always analyses, because Analysed is still false; later shows re-read only
    // the changed files.
    Update();
    Map_Write->setFocus(Qt::OtherFocusReason);
}

void TFData_Array_Map::Refresh()
{
    // The analysis points into the records; it is dropped before they are read again.
    Result = Data_Array_Analysis{};
    // A fresh Loaded_Project reads every file again, unlike Update, which reads only the changed
    // ones.
    Project = std::make_unique<Loaded_Project>();
    Project->Load(Ctx.Ws.Project_Dir);
    Analyse();
}

void TFData_Array_Map::Preload()
{
    if (Ctx.Ws.Project_Active())
        Project->Preload(Ctx.Ws.Project_Dir);
}

void TFData_Array_Map::Update()
{
    // Only the files changed since the last reading are read again (a full project's OPC UA file
    // takes far longer to read than everything else the map does).
    if (Project->Update(Ctx.Ws.Project_Dir) || !Analysed)
        Analyse();
}

void TFData_Array_Map::Analyse()
{
    Result = Analyse_Data_Array(Project->View());
    Analysed = true;
    Draw();
    Fill_Findings();
    // A finding index beyond the new list is dropped. A kept index may now name a different
    // finding. A chosen byte always stays valid, because the array's size is fixed.
    if (Chosen_Finding >= int(Result.Findings.size()))
        Chosen_Finding = -1;
    if (Chosen_Finding >= 0)
        Show_Finding(Chosen_Finding);
    else if (Chosen_Byte >= 0)
        Show_Byte(Chosen_Writes, Chosen_Byte);
    else
        LB_Entries->clear();
}

void TFData_Array_Map::Draw()
{
    // Per side and byte: the files of the enabled entries (one bit each) and whether a disabled one is there.
    std::array<std::array<std::uint8_t, Size>, 2> files{};
    std::array<std::array<bool, Size>, 2> disabled{};
    // Each span marks its bytes on its own side with the bit 1 << File. For example, an enabled
    // SDO_Client row (File 2) and a PDO row (File 4) on one byte give 0b10100.
    for (const Byte_Span& s : Result.Spans) {
        const int side = s.Writes ? 0 : 1;
        const auto bit = std::uint8_t(1u << int(Result.Entries[std::size_t(s.Entry)].File));
        // The b < Size bound keeps a span's loop inside the arrays.
        for (int b = s.First; b < s.First + s.Count && b < Size; ++b) {
            // Disabled entries set no file bit. A byte used only by disabled entries turns grey,
            // and any enabled use takes precedence over the grey.
            if (s.Enabled)
                files[std::size_t(side)][std::size_t(b)] |= bit;
            else
                disabled[std::size_t(side)][std::size_t(b)] = true;
        }
    }
    Byte_Grid* maps[2] = {Map_Write, Map_Read};
    for (int side = 0; side < 2; ++side) {
        Byte_Grid* map = maps[side];
        for (int b = 0; b < Size; ++b) {
            const std::uint8_t f = files[std::size_t(side)][std::size_t(b)];
            QColor c = Unused;
            if (f != 0) {
                // The loop finds the lowest set bit, which names the file. f & (f - 1) clears that
                // bit, so a nonzero result means more than one file: 0b10100 gives Several, while
                // 0b00100 gives the SDO_Client colour. Two entries from one file keep that file's
                // colour.
                int file = 0;
                while (!(f & (1u << file)))
                    ++file;
                c = (f & (f - 1)) ? Several : File_Colour(Project_File(file));
            } else if (disabled[std::size_t(side)][std::size_t(b)]) {
                c = Disabled_Only;
            }
            const Byte_Summary& sum = Result.Summary[std::size_t(b)];
            Byte_Grid::Mark mark = Byte_Grid::Mark::None;
            // On the write grid, any bit written more than once turns the cell red, whatever the
            // files. On the read grid, a byte with enabled readers and no enabled writer gets the
            // orange frame.
            if (side == 0 && sum.Shared != 0) {
                c = Conflict;
                mark = Byte_Grid::Mark::Conflict;
            } else if (side == 1 && sum.Readers > 0 && sum.Writers == 0) {
                mark = Byte_Grid::Mark::Unwritten;
            }
            map->Colour[std::size_t(b)] = c;
            map->Marks[std::size_t(b)] = mark;
        }
        map->update();
    }
}

QString TFData_Array_Map::Entry_Line(int entry, bool enabled) const
{
    // Disabled entries get the text table's entry 3538 appended after their description.
    return Result.Entry_Text(entry) + (enabled ? QString() : Ctx.Texts.Text(3538));
}

QString TFData_Array_Map::Byte_Text(bool writes, int b) const
{
    if (b < 0 || b >= Size)
        return {};
    // "Byte %1, written by:" / "Byte %1, read by:"
    QStringList lines{Ctx.Texts.Text(writes ? 3535 : 3536).arg(b)};
    for (const Byte_Use& u : Result.Uses(b))
        if (u.Writes == writes)
            lines.append(Entry_Line(u.Entry, u.Enabled));
    // When only the heading is left, no entry on this side uses the byte.
    if (lines.size() == 1)
        lines.append(Ctx.Texts.Text(3537)); // "No entry uses this byte."
    return lines.join(QLatin1Char('\n'));
}

void TFData_Array_Map::Fill_Entries(const std::vector<int>& entries, const QString& heading)
{
    LB_Entries->clear();
    // The heading row can be clicked but not selected. It carries no Entry_Role, so clicking it
    // opens nothing.
    auto* head = new QListWidgetItem(heading, LB_Entries);
    head->setFlags(Qt::ItemIsEnabled);
    QFont bold = LB_Entries->font();
    bold.setBold(true);
    head->setFont(bold);
    for (int e : entries) {
        auto* item = new QListWidgetItem(Entry_Line(e, Result.Entries[std::size_t(e)].Enabled), LB_Entries);
        item->setData(Entry_Role, e);
    }
    if (entries.empty())
        new QListWidgetItem(Ctx.Texts.Text(3537), LB_Entries);
}

void TFData_Array_Map::Show_Byte(bool writes, int b)
{
    if (b < 0 || b >= Size)
        return;
    Chosen_Writes = writes;
    Chosen_Byte = b;
    // Choosing a byte drops any chosen finding, so Set_Lang and Analyse show the byte again.
    Chosen_Finding = -1;
    (writes ? Map_Write : Map_Read)->Set_Current(b);
    (writes ? Map_Read : Map_Write)->Set_Current(-1);
    std::vector<int> entries;
    for (const Byte_Use& u : Result.Uses(b))
        if (u.Writes == writes)
            entries.push_back(u.Entry);
    Fill_Entries(entries, Ctx.Texts.Text(writes ? 3535 : 3536).arg(b));
}

void TFData_Array_Map::Show_Finding(int finding)
{
    if (finding < 0 || finding >= int(Result.Findings.size()))
        return;
    Chosen_Finding = finding;
    const Finding& f = Result.Findings[std::size_t(finding)];
    // Finding rows are added in finding order, so row number and finding index match. The heading
    // reuses the row's text, which carries the severity prefix and the shortening, and falls back
    // to the message when no row exists.
    Fill_Entries(f.Entries, LB_Findings->item(finding) ? LB_Findings->item(finding)->text() : Result.Message(f));
}

void TFData_Array_Map::Fill_Findings()
{
    LB_Findings->clear();
    const Text_Table& t = Ctx.Texts;
    for (std::size_t f = 0; f < Result.Findings.size(); ++f) {
        const Finding& finding = Result.Findings[f];
        // The severity text becomes the row's prefix; the message itself is built only when the
        // list asks for it.
        auto* item = new Finding_Item(Result, int(f), t.Text(finding.Level == Severity::Error ? 3547 : 3548), LB_Findings);
        item->setData(Finding_Role, int(f));
        item->setForeground(finding.Level == Severity::Error ? QColor(170, 0, 0) : QColor(150, 90, 0));
    }
    // The "none" row carries no Finding_Role, so the click handler ignores it.
    if (Result.Findings.empty())
        new QListWidgetItem(t.Text(3546), LB_Findings); // "No conflict found in the data array."
    // "errors: %1, warnings: %2"
    L_Findings->setText(t.Text(3526) + QStringLiteral(" (") + t.Text(3549).arg(Result.Errors()).arg(Result.Warnings())
                        + QLatin1Char(')'));
}

void TFData_Array_Map::Open_Entry_At(int entry)
{
    // Does nothing when no Open_Entry callback is set or the index is out of range.
    if (entry < 0 || entry >= int(Result.Entries.size()) || !Open_Entry)
        return;
    const Entry_Ref ref = Result.Entries[std::size_t(entry)];
    Open_Entry(ref);
    // The editor may have changed the files: read them again once the click that opened it is over
    // (the list that was clicked is rebuilt).
    QTimer::singleShot(0, this, &TFData_Array_Map::Update);
}

bool TFData_Array_Map::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on an entry or a finding opens it, as a click does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* list = qobject_cast<QListWidget*>(watched);
        // Enter on a current item emits itemClicked, so the click handlers serve keyboard users
        // too. Returning true keeps the list from handling the key as well.
        if (list && (key == Qt::Key_Return || key == Qt::Key_Enter) && list->currentItem()) {
            emit list->itemClicked(list->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace swx
