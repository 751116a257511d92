#pragma once
// The grid of a rule table: header hints, cell tints by column role, the Enter key that moves to
// the next field, the double-click on a header that sizes a column, and the click on a row number
// that selects the row.
#include "canopen/rule_sets.h"

#include <QTableView>

namespace swx {

class Workspace;

class Rule_Grid : public QTableView {
    Q_OBJECT
public:
    Rule_Grid(Rule_Table& table, const Rule_Table_Def& def, const Workspace& ws, QWidget* parent = nullptr);

    Rule_Table& Table;
    // The row of the focused cell, 1..R (1 when no cell has the focus yet).
    int Current_Row() const;
    // Moves to the next field as the Enter key does: the next column, or column 1 of the next row.
    void Jump_Next_Field();
    // The number column, drawn over the grid so that it stays in place when the grid scrolls
    // sideways.
    QTableView* Number_Column;
    // Scrolls data cells into view; the number column is always in view.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void Size_Column_To_Contents(int column);
    void Place_Number_Column();
    const Workspace& Ws;
};

} // namespace swx
