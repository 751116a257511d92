#pragma once
// The grid of a rule table, shared by the CANopen rule windows and the OPC UA variable tables:
// header hints, cell tints by column role, the Enter key that moves to the next field, the
// double-click on a header that sizes a column, the click on a row number that selects the row,
// Tab and Shift+Tab through the data cells in reading order, and copying and pasting cell text
// with Ctrl+C and Ctrl+V.
#include "canopen/rule_sets.h"
#include "shell/app_context.h"

#include <QTableView>

namespace swx {

class Rule_Grid : public QTableView {
    Q_OBJECT
public:
    Rule_Grid(Rule_Table& table, const Rule_Table_Def& def, App_Context& ctx, QWidget* parent = nullptr);

    Rule_Table& Table;
    // The row of the focused cell, 1..R (1 when no cell has the focus yet).
    int Current_Row() const;
    // Moves to the next field as the Enter key does: the next column, or column 1 of the next row.
    void Jump_Next_Field();
    // Makes cell (r, c) the current one, scrolled into view, and gives the grid the focus.
    void Go_To_Cell(int r, int c);
    // The number column, drawn over the grid so that it stays in place when the grid scrolls
    // sideways.
    QTableView* Number_Column;
    // Scrolls data cells into view, clear of the number column; the number column is always in
    // view.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Typing never searches the rows: a typed character either starts editing the current cell
    // or does nothing.
    void keyboardSearch(const QString& search) override;
    // Ctrl+C: the text of the selected cells (tab-separated columns, one line per row), or of the
    // current cell. Ctrl+V: that text written from the current cell on.
    void Copy_Cells();
    void Paste_Cells();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void Size_Column_To_Contents(int column);
    void Place_Number_Column();
    App_Context& Ctx;
};

} // namespace swx
