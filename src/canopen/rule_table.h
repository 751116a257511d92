#pragma once
// The rule table: a grid of R numbered rows and C data columns of text, edited in place, with the
// row operations (insert, delete, copy, paste) shared by every rule window, the used-rows rule and
// the reading of a cell as a number. Model column 0 is the row-number column; model column c
// (1..C) is data column c; model row r-1 is data row r.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>
#include <vector>

namespace swx {

class Prompter;
class Text_Table;

enum class Column_Kind { Text, Check_Box };

struct Column_Def {
    const char* Attribute; // attribute name of the column in the rule file
    Column_Kind Kind = Column_Kind::Text;
};

// The one process-wide row clipboard: the texts of the data cells of the row last copied.
QStringList& Row_Clipboard();

class Rule_Table : public QAbstractTableModel {
    Q_OBJECT
public:
    Rule_Table(int rows, std::vector<Column_Def> columns, QObject* parent = nullptr);

    int Rows() const { return R; }
    int Data_Columns() const { return int(Columns.size()); }
    const Column_Def& Column(int c) const { return Columns[std::size_t(c - 1)]; }

    // Data cell (r in 1..R, c in 1..C); anything outside reads as empty and is not written.
    QString Cell(int r, int c) const;
    void Set_Cell(int r, int c, const QString& text);
    // Clears every data cell.
    void Clear();
    // Every data cell, row by row.
    const std::vector<QString>& All_Cells() const { return Cells; }
    // Replaces every data cell at once (row by row, R x C texts; a shorter vector leaves the
    // remaining cells empty): one model reset instead of a signal per cell.
    void Set_All_Cells(std::vector<QString> cells);

    // Rows 1..k before the first row whose key cell (column 1) is empty after trimming blanks.
    int Used_Rows() const;
    // A row is in use when a data cell that is not a check box holds non-blank text.
    bool Row_In_Use(int r) const;
    // Rows in use from the first row with an empty key cell down: they are neither checked nor
    // saved.
    std::vector<int> Rows_Not_Saved() const;
    // A cell's text read as an integer; -1 when it is empty or does not match the syntax.
    static int Read_Number(const QString& text);

    // Row operations at row r (1..R). Messages and questions go through `ask`.
    // Insert refuses (returns false, changes nothing) while the last row is in use, as inserting
    // would push it out of the table.
    bool Insert_Row(int r, bool enableColumn = false);
    // Asks `confirm` + r; returns true when the row was deleted.
    bool Delete_Row(int r, Prompter& ask, const QString& confirm);
    void Copy_Row(int r);
    // Returns true when the row was written.
    bool Paste_Row(int r, Prompter& ask, const Text_Table& texts);

    // The copied flag: true while the row clipboard holds a row copied from this table since the
    // window was last shown. Copying here clears the flag of the other table of the same window.
    bool Do_Copy = false;
    Rule_Table* Sibling = nullptr;

    // Row k of the table from the k-th child of `table` (attributes by name, a missing one leaves
    // the cell empty); children beyond R are left out. The table is cleared first. Returns the
    // number of children left out.
    int Load_Rows(pugi::xml_node table);
    // One "row" element per used row, attributes in column order, values as typed.
    void Save_Rows(pugi::xml_node table) const;

    // Header titles (index 0 is the number column) and one hint per data column.
    QStringList Titles;
    QStringList Hints;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString& At(int r, int c) { return Cells[std::size_t((r - 1) * int(Columns.size()) + (c - 1))]; }
    const QString& At(int r, int c) const { return Cells[std::size_t((r - 1) * int(Columns.size()) + (c - 1))]; }
    void Rows_Changed(int first, int last);

    int R;
    std::vector<Column_Def> Columns;
    std::vector<QString> Cells;
};

} // namespace swx
