/*
 * Shows a Rule_Table in a table view with per-column background tints, 21-pixel rows and a second
 * view laid over the left edge that shows only the number column, so row numbers stay in place
 * while data scrolls sideways. Both views share the model, the selection model and the delegate;
 * their vertical scroll bars follow each other, and the overlay is re-placed whenever the grid
 * resizes or column 0 changes width. Two Workspace options change behaviour: a header double-click
 * fits a column to its texts, and Enter moves the current cell to the next field, wrapping to the
 * next row and from the last row back to the first.
 */
#include "canopen/rule_widgets.h"

#include "project/workspace.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace swx {

namespace {

// Used for columns whose tint is -1.
const QColor Window_Colour(248, 247, 237);

// Paints each cell's background in the tint of its column.
class Tint_Delegate : public QStyledItemDelegate {
public:
    Tint_Delegate(std::vector<int> tints, QObject* parent)
        : QStyledItemDelegate(parent)
        , Tints(std::move(tints))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const std::size_t c = std::size_t(index.column());
        // Columns beyond the tint list are painted white.
        const int tint = c < Tints.size() ? Tints[c] : 0xFFFFFF;
        // QColor(QRgb) ignores the top byte and makes the colour opaque, so 0xFFE0E0 gives red
        // 255, green 224, blue 224.
        option->backgroundBrush = tint < 0 ? Window_Colour : QColor(QRgb(tint));
    }

private:
    std::vector<int> Tints;
};

} // namespace

Rule_Grid::Rule_Grid(Rule_Table& table, const Rule_Table_Def& def, const Workspace& ws, QWidget* parent)
    : QTableView(parent)
    , Table(table)
    , Ws(ws)
{
    setModel(&table);
    // Parented to the grid, so it is deleted with it; the overlay reuses the same delegate.
    setItemDelegate(new Tint_Delegate(def.Tints, this));
    verticalHeader()->hide();
    // The overlay sets the same row height below, so each number stays level with its row.
    verticalHeader()->setDefaultSectionSize(21);
    verticalHeader()->setMinimumSectionSize(21);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // Widths index 0 is the number column, matching model column 0.
    for (std::size_t c = 0; c < def.Widths.size(); ++c)
        setColumnWidth(int(c), def.Widths[c]);

    // A double-click on a header cell sizes its column to its widest text, when the option is on.
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, &Rule_Grid::Size_Column_To_Contents);
    // A click on a row number selects that row and makes it the current row.
    const auto select = [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == 0)
            selectRow(index.row());
    };
    connect(this, &QTableView::clicked, this, select);

    // Per-pixel scrolling lets moveCursor scroll by exactly the width hidden under the overlay.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Number_Column = new QTableView(this);
    Number_Column->setObjectName(QStringLiteral("Number_Column"));
    Number_Column->setModel(&table);
    // A shared selection model makes a row selected through the overlay highlight in the grid too.
    Number_Column->setSelectionModel(selectionModel());
    Number_Column->setItemDelegate(itemDelegate());
    Number_Column->setFocusPolicy(Qt::NoFocus);
    Number_Column->verticalHeader()->hide();
    Number_Column->verticalHeader()->setDefaultSectionSize(21);
    Number_Column->verticalHeader()->setMinimumSectionSize(21);
    Number_Column->horizontalHeader()->setFont(bold);
    Number_Column->horizontalHeader()->setHighlightSections(false);
    Number_Column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Number_Column->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Number_Column->setFrameShape(QFrame::NoFrame);
    Number_Column->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 1; c < table.columnCount(); ++c)
        Number_Column->setColumnHidden(c, true);
    Number_Column->setColumnWidth(0, columnWidth(0));
    // The overlay is drawn above the grid's viewport and hides the grid's own column 0.
    viewport()->stackUnder(Number_Column);
    connect(Number_Column, &QTableView::clicked, this, select);
    connect(Number_Column->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &Rule_Grid::Size_Column_To_Contents);
    // Keeps the overlay as wide as the grid's column 0 when that column is resized.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column == 0) {
            Number_Column->setColumnWidth(0, size);
            Place_Number_Column();
        }
    });
    // The two links would loop, but QAbstractSlider::setValue emits nothing when the value is
    // unchanged, so each change stops after one round.
    connect(Number_Column->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, Number_Column->verticalScrollBar(),
            &QAbstractSlider::setValue);
    Place_Number_Column();
}

void Rule_Grid::Size_Column_To_Contents(int column)
{
    if (!Ws.Double_Click_Auto_Size)
        return;
    const QFontMetrics header(horizontalHeader()->font());
    const QFontMetrics cells(font());
    // The width is the widest of the header title and every row's displayed text; check box
    // columns display no text, so they fit their title.
    int width = header.horizontalAdvance(model()->headerData(column, Qt::Horizontal).toString());
    for (int r = 0; r < model()->rowCount(); ++r)
        width = std::max(width, cells.horizontalAdvance(model()->index(r, column).data().toString()));
    setColumnWidth(column, width);
}

void Rule_Grid::Place_Number_Column()
{
    // The height includes the header, so the overlay's own header covers the grid's header cell of
    // column 0.
    Number_Column->setGeometry(frameWidth(), frameWidth(), columnWidth(0),
                               viewport()->height() + horizontalHeader()->height());
}

void Rule_Grid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    Place_Number_Column();
}

QModelIndex Rule_Grid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Keep the focused cell out from under the number column.
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // When a leftward move lands partly under the overlay, the view scrolls back by the hidden
    // amount: a cell at x=10 with a 40-pixel number column scrolls left by 30.
    if (cursorAction == MoveLeft && current.column() > 0
        && visualRect(current).topLeft().x() < Number_Column->columnWidth(0)) {
        const int newValue = horizontalScrollBar()->value() + visualRect(current).topLeft().x()
                             - Number_Column->columnWidth(0);
        horizontalScrollBar()->setValue(newValue);
    }
    return current;
}

void Rule_Grid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Column 0 is always visible through the overlay, so requests to scroll to it are ignored.
    if (index.column() > 0)
        QTableView::scrollTo(index, hint);
}

int Rule_Grid::Current_Row() const
{
    const QModelIndex i = currentIndex();
    // Without a current cell, row 1 is taken.
    return i.isValid() ? i.row() + 1 : 1;
}

void Rule_Grid::Jump_Next_Field()
{
    const QModelIndex i = currentIndex();
    if (!i.isValid() || i.column() < 1)
        return;
    const int lastColumn = Table.Data_Columns();
    QModelIndex next;
    // With 5 data columns, column 3 moves to 4; column 5 moves to column 1 of the next row, or of
    // row 1 from the last row.
    if (i.column() < lastColumn)
        next = model()->index(i.row(), i.column() + 1);
    else
        next = model()->index(i.row() + 1 < Table.Rows() ? i.row() + 1 : 0, 1);
    setCurrentIndex(next);
}

void Rule_Grid::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Every other key, and Enter with the option off, keeps the default handling.
    if (!Ws.Enable_Jump_Field_Tables || !enter) {
        QTableView::keyPressEvent(event);
        return;
    }
    // An Enter that comes from an open editor moves on once the editor has committed its text
    // (closeEditor below).
    if (state() != QAbstractItemView::EditingState)
        Jump_Next_Field();
    // Accepting without calling the base handler keeps its own Enter handling from running.
    event->accept();
}

void Rule_Grid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter inside an open editor commits it; with the option on it also moves on.
    const bool editing = state() == QAbstractItemView::EditingState;
    QTableView::closeEditor(editor, hint);
    // Enter commits with SubmitModelCache, while Escape reverts with another hint, so a cancelled
    // edit does not move on.
    if (editing && hint == QAbstractItemDelegate::SubmitModelCache && Ws.Enable_Jump_Field_Tables)
        Jump_Next_Field();
}

bool Rule_Grid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Data cells show their full text as a hint only when it is clipped.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex i = indexAt(help->pos());
        const QString text = i.isValid() && i.column() > 0 ? i.data(Qt::DisplayRole).toString() : QString();
        // The text counts as clipped when it is wider than the cell less a 4-pixel margin.
        if (!text.isEmpty() && QFontMetrics(font()).horizontalAdvance(text) > visualRect(i).width() - 4)
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(i));
        else
            QToolTip::hideText();
        // The tooltip event is handled here in every case, so the base view does not process it.
        return true;
    }
    return QTableView::viewportEvent(event);
}

} // namespace swx
