#include "shell/rule_grid.h"

#include "common/prompter.h"
#include "project/workspace.h"
#include "texts/text_table.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace swx {

namespace {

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
        const int tint = c < Tints.size() ? Tints[c] : 0xFFFFFF;
        option->backgroundBrush = tint < 0 ? Window_Colour : QColor(QRgb(tint));
    }

private:
    std::vector<int> Tints;
};

// The number column never searches its rows by typed text either.
class Number_View : public QTableView {
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString&) override {}
};

} // namespace

Rule_Grid::Rule_Grid(Rule_Table& table, const Rule_Table_Def& def, App_Context& ctx, QWidget* parent)
    : QTableView(parent)
    , Table(table)
    , Ctx(ctx)
{
    setModel(&table);
    setItemDelegate(new Tint_Delegate(def.Tints, this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(21);
    verticalHeader()->setMinimumSectionSize(21);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    setShowGrid(true);
    // A text too long for its cell ends in "..." on its one line, so that the cut shows.
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    for (std::size_t c = 0; c < def.Widths.size(); ++c)
        setColumnWidth(int(c), def.Widths[c]);

    // A double-click on a header cell sizes its column to its widest text, when the option is on.
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, &Rule_Grid::Size_Column_To_Contents);
    // A click on a row number selects that row and makes it the current row; typing then goes
    // to its first data cell.
    const auto select = [this](const QModelIndex& index) {
        if (!index.isValid() || index.column() != 0)
            return;
        selectRow(index.row());
        selectionModel()->setCurrentIndex(model()->index(index.row(), 1), QItemSelectionModel::NoUpdate);
    };
    connect(this, &QTableView::clicked, this, select);

    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Number_Column = new Number_View(this);
    Number_Column->setObjectName(QStringLiteral("Number_Column"));
    Number_Column->setModel(&table);
    Number_Column->setSelectionModel(selectionModel());
    // A delegate of its own: a delegate tells every view it serves about each committed editor.
    Number_Column->setItemDelegate(new Tint_Delegate(def.Tints, Number_Column));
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
    viewport()->stackUnder(Number_Column);
    connect(Number_Column, &QTableView::clicked, this, select);
    connect(Number_Column->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &Rule_Grid::Size_Column_To_Contents);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column == 0) {
            Number_Column->setColumnWidth(0, size);
            Place_Number_Column();
        }
    });
    connect(Number_Column->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, Number_Column->verticalScrollBar(),
            &QAbstractSlider::setValue);
    Place_Number_Column();
}

void Rule_Grid::Size_Column_To_Contents(int column)
{
    if (!Ctx.Ws.Double_Click_Auto_Size)
        return;
    // The widest of the bold header title and the cell texts, each with the room the style
    // draws around a text; the grid line takes one pixel of every cell.
    int width = horizontalHeader()->sectionSizeHint(column);
    const int grid = showGrid() ? 1 : 0;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int r = 0; r < model()->rowCount(); ++r) {
        const QModelIndex index = model()->index(r, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) {
            if (index.data(Qt::CheckStateRole).isValid())
                width = std::max(width, itemDelegate()->sizeHint(option, index).width() + grid);
            continue;
        }
        // The narrowest cell whose text area, as the style lays it out, holds the whole text.
        QStyleOptionViewItem cell = option;
        cell.text = text;
        cell.features |= QStyleOptionViewItem::HasDisplay;
        const int needed = cell.fontMetrics.horizontalAdvance(text);
        int w = itemDelegate()->sizeHint(option, index).width();
        for (int extra = 0; extra < 8; ++extra, ++w) {
            cell.rect = QRect(0, 0, w, rowHeight(r));
            if (style()->subElementRect(QStyle::SE_ItemViewItemText, &cell, this).width() - 2 * margin >= needed)
                break;
        }
        width = std::max(width, w + grid);
    }
    setColumnWidth(column, width);
}

void Rule_Grid::Place_Number_Column()
{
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
    // The keyboard reaches data cells only: the number column is never current. Tab and
    // Shift+Tab go through the cells in reading order, from the last cell of a row to the first
    // of the next and from the last row back to the first.
    const QModelIndex current = currentIndex();
    const int lastColumn = Table.Data_Columns();
    const int rows = Table.Rows();
    if (cursorAction == MoveNext || cursorAction == MovePrevious) {
        if (!current.isValid())
            return model()->index(0, 1);
        int r = current.row();
        int c = current.column();
        if (cursorAction == MoveNext) {
            if (c < 1)
                c = 1;
            else if (c < lastColumn)
                ++c;
            else {
                c = 1;
                r = r + 1 < rows ? r + 1 : 0;
            }
        } else if (c > 1) {
            --c;
        } else {
            c = lastColumn;
            r = r > 0 ? r - 1 : rows - 1;
        }
        return model()->index(r, c);
    }
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    if (next.isValid() && next.column() < 1)
        return model()->index(next.row(), 1);
    return next;
}

void Rule_Grid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.column() < 1)
        return;
    QTableView::scrollTo(index, hint);
    // Keep the cell out from under the number column.
    const int hidden = Number_Column->columnWidth(0) - visualRect(index).left();
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

void Rule_Grid::keyboardSearch(const QString&) {}

void Rule_Grid::Go_To_Cell(int r, int c)
{
    const QModelIndex index = model()->index(r - 1, c);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
    setFocus(Qt::OtherFocusReason);
}

void Rule_Grid::Copy_Cells()
{
    QModelIndexList cells;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        if (i.column() >= 1)
            cells.append(i);
    if (cells.isEmpty() && currentIndex().isValid() && currentIndex().column() >= 1)
        cells.append(currentIndex());
    if (cells.isEmpty())
        return;
    int top = Table.Rows(), bottom = 0, left = Table.Data_Columns(), right = 1;
    for (const QModelIndex& i : cells) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        QStringList fields;
        for (int c = left; c <= right; ++c)
            fields.append(selectionModel()->isSelected(model()->index(r, c)) || cells.size() == 1
                              ? Table.Cell(r + 1, c)
                              : QString());
        lines.append(fields.join(QLatin1Char('\t')));
    }
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void Rule_Grid::Paste_Cells()
{
    const QModelIndex at = currentIndex();
    if (!at.isValid() || at.column() < 1)
        return;
    QString text = QGuiApplication::clipboard()->text();
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    std::vector<QStringList> block;
    int width = 0;
    for (const QString& line : lines) {
        block.push_back(line.split(QLatin1Char('\t')));
        width = std::max(width, int(block.back().size()));
    }
    const int r0 = at.row() + 1;
    const int c0 = at.column();
    // Nothing is written unless all of it fits: a paste never loses part of what was copied.
    if (r0 + int(block.size()) - 1 > Table.Rows() || c0 + width - 1 > Table.Data_Columns()) {
        Ctx.Ask.Error(Ctx.Texts.Text(1118)); // "The copied cells do not fit into the table ..."
        return;
    }
    for (int i = 0; i < int(block.size()); ++i)
        for (int j = 0; j < int(block[std::size_t(i)].size()); ++j) {
            const int c = c0 + j;
            QString value = block[std::size_t(i)][j];
            if (Table.Column(c).Kind == Column_Kind::Check_Box && !value.isEmpty())
                value = value.trimmed() == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
            Table.Set_Cell(r0 + i, c, value);
        }
}

int Rule_Grid::Current_Row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

void Rule_Grid::Jump_Next_Field()
{
    const QModelIndex i = currentIndex();
    if (!i.isValid() || i.column() < 1)
        return;
    const int lastColumn = Table.Data_Columns();
    QModelIndex next;
    if (i.column() < lastColumn)
        next = model()->index(i.row(), i.column() + 1);
    else
        next = model()->index(i.row() + 1 < Table.Rows() ? i.row() + 1 : 0, 1);
    setCurrentIndex(next);
}

void Rule_Grid::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Tab belongs to the tabs around the grid.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        Copy_Cells();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        Paste_Cells();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!Ctx.Ws.Enable_Jump_Field_Tables || !enter) {
        QTableView::keyPressEvent(event);
        return;
    }
    // An Enter that comes from an open editor moves on once the editor has committed its text
    // (closeEditor below).
    if (state() != QAbstractItemView::EditingState)
        Jump_Next_Field();
    event->accept();
}

void Rule_Grid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter inside an open editor commits it; with the option on it also moves on.
    const bool editing = state() == QAbstractItemView::EditingState;
    QTableView::closeEditor(editor, hint);
    if (editing && hint == QAbstractItemDelegate::SubmitModelCache && Ctx.Ws.Enable_Jump_Field_Tables)
        Jump_Next_Field();
}

bool Rule_Grid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Data cells show their full text as a hint only when it is clipped.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex i = indexAt(help->pos());
        const QString text = i.isValid() && i.column() > 0 ? i.data(Qt::DisplayRole).toString() : QString();
        if (!text.isEmpty() && QFontMetrics(font()).horizontalAdvance(text) > visualRect(i).width() - 4)
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(i));
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(event);
}

} // namespace swx
