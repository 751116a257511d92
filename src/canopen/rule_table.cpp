/*
 * Keeps a rule grid's data cells in one flat row-major vector and offers them to Qt views as a
 * table model with an extra leading row-number column. Edits from a view go through setData into
 * Set_Cell, which signals only that cell; bulk writes (Clear, Set_All_Cells, Load_Rows) are
 * wrapped in a model reset, while row moves write cells directly and then signal the whole changed
 * range through Rows_Changed. Copy and paste share one static clipboard across all tables, and the
 * Do_Copy flag, cleared in the sibling on each copy, decides which table may paste. Loading and
 * saving map each column to an attribute of one element per row.
 */
#include "canopen/rule_table.h"

#include "common/int_text.h"
#include "common/prompter.h"
#include "common/xml_util.h"
#include "texts/text_ids.h"
#include "texts/text_table.h"

namespace swx {

QStringList& Row_Clipboard()
{
    // Created on first call and shared by every Rule_Table, so a copy in any table replaces what
    // another copied.
    static QStringList clipboard;
    return clipboard;
}

Rule_Table::Rule_Table(int rows, std::vector<Column_Def> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , R(rows)
    , Columns(std::move(columns))
    , Cells(std::size_t(rows) * Columns.size())
{
}

QString Rule_Table::Cell(int r, int c) const
{
    if (r < 1 || r > R || c < 1 || c > Data_Columns())
        return {};
    return At(r, c);
}

void Rule_Table::Set_Cell(int r, int c, const QString& text)
{
    if (r < 1 || r > R || c < 1 || c > Data_Columns())
        return;
    At(r, c) = text;
    // The model row is r-1, while the model column equals the data column because model column 0
    // is the number column.
    const QModelIndex i = index(r - 1, c);
    emit dataChanged(i, i);
}

void Rule_Table::Rows_Changed(int first, int last)
{
    if (first > last)
        return;
    // Only data columns 1..C are signalled; e.g. Rows_Changed(3, 16) covers model rows 2..15.
    emit dataChanged(index(first - 1, 1), index(last - 1, Data_Columns()));
}

void Rule_Table::Clear()
{
    beginResetModel();
    for (QString& s : Cells)
        s.clear();
    endResetModel();
}

void Rule_Table::Set_All_Cells(std::vector<QString> cells)
{
    beginResetModel();
    // Truncating or padding keeps Cells at exactly R x C entries, which At relies on.
    cells.resize(Cells.size());
    Cells = std::move(cells);
    endResetModel();
}

int Rule_Table::Used_Rows() const
{
    // A key cell holding only spaces counts as empty; with keys "Y", "  ", "Y" this returns 1.
    for (int r = 1; r <= R; ++r)
        if (At(r, 1).trimmed().isEmpty())
            return r - 1;
    return R;
}

bool Rule_Table::Row_In_Use(int r) const
{
    if (r < 1 || r > R)
        return false;
    for (int c = 1; c <= Data_Columns(); ++c)
        if (Columns[std::size_t(c - 1)].Kind != Column_Kind::Check_Box && !At(r, c).trimmed().isEmpty())
            return true;
    return false;
}

std::vector<int> Rule_Table::Rows_Not_Saved() const
{
    std::vector<int> rows;
    // Starts below the used block, so only rows stranded under the first empty key cell are
    // listed.
    for (int r = Used_Rows() + 1; r <= R; ++r)
        if (Row_In_Use(r))
            rows.push_back(r);
    return rows;
}

int Rule_Table::Read_Number(const QString& text)
{
    return Str_To_Int_Def(text, -1);
}

bool Rule_Table::Insert_Row(int r, bool enableColumn)
{
    if (r < 1 || r > R || Row_In_Use(R))
        return false;
    // Shifting from the bottom up copies each row into the one below before it is overwritten;
    // with R=16 and r=5, row 15 goes to 16 first and row 5 to 6 last.
    for (int i = R - 1; i >= r; --i)
        for (int c = 1; c <= Data_Columns(); ++c)
            At(i + 1, c) = At(i, c);
    for (int c = 1; c <= Data_Columns(); ++c)
        At(r, c).clear();
    if (enableColumn)
        At(r, 1) = QStringLiteral("Y");
    // Every row from r down has moved, so the whole range is signalled.
    Rows_Changed(r, R);
    return true;
}

bool Rule_Table::Delete_Row(int r, Prompter& ask, const QString& confirm)
{
    if (r < 1 || r > R)
        return false;
    // Any answer other than Yes leaves the table unchanged.
    if (ask.Ask_Yes_No(confirm + QString::number(r)) != Prompter::Answer::Yes)
        return false;
    // Shifting top-down, then clearing row R, keeps the table at R rows.
    for (int i = r; i < R; ++i)
        for (int c = 1; c <= Data_Columns(); ++c)
            At(i, c) = At(i + 1, c);
    for (int c = 1; c <= Data_Columns(); ++c)
        At(R, c).clear();
    Rows_Changed(r, R);
    return true;
}

void Rule_Table::Copy_Row(int r)
{
    if (r < 1 || r > R)
        return;
    QStringList& clip = Row_Clipboard();
    clip.clear();
    for (int c = 1; c <= Data_Columns(); ++c)
        clip.append(At(r, c));
    // The clipboard is shared, so this flag marks the table that may paste; only the sibling's
    // flag is cleared.
    Do_Copy = true;
    if (Sibling)
        Sibling->Do_Copy = false;
}

bool Rule_Table::Paste_Row(int r, Prompter& ask, const Text_Table& texts)
{
    if (r < 1 || r > R)
        return false;
    if (!Do_Copy) {
        ask.Error(texts.Text(Txt::Nothing_Copied));
        return false;
    }
    const QStringList& clip = Row_Clipboard();
    // The clipboard may have been refilled since from a table with another column count; such a
    // row is refused rather than pasted in part.
    if (clip.size() != Data_Columns()) {
        ask.Error(texts.Text(Txt::Copied_Row_Not_Valid));
        return false;
    }
    // Only a row in use asks before being overwritten; an empty row is written at once.
    if (Row_In_Use(r) && ask.Ask_Yes_No(texts.Text(Txt::Overwrite_Used_Row)) != Prompter::Answer::Yes)
        return false;
    for (int c = 1; c <= Data_Columns(); ++c)
        At(r, c) = clip[c - 1];
    Rows_Changed(r, r);
    return true;
}

int Rule_Table::Load_Rows(pugi::xml_node table)
{
    beginResetModel();
    for (QString& s : Cells)
        s.clear();
    int r = 0;
    int leftOut = 0;
    for (pugi::xml_node row = table.first_child(); row; row = row.next_sibling()) {
        // Comments and text nodes are skipped without taking a row.
        if (row.type() != pugi::node_element)
            continue;
        // Once R rows are filled, further rows are only counted: 20 row elements with R=16 return
        // 4.
        if (r == R) {
            ++leftOut;
            continue;
        }
        ++r;
        for (int c = 1; c <= Data_Columns(); ++c)
            At(r, c) = Attribute(row, Columns[std::size_t(c - 1)].Attribute);
    }
    endResetModel();
    return leftOut;
}

void Rule_Table::Save_Rows(pugi::xml_node table) const
{
    // Rows below the first empty key cell are not written, even when in use.
    const int used = Used_Rows();
    for (int r = 1; r <= used; ++r) {
        pugi::xml_node row = table.append_child("row");
        for (int c = 1; c <= Data_Columns(); ++c)
            Set_Attribute(row, Columns[std::size_t(c - 1)].Attribute, At(r, c));
    }
}

int Rule_Table::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : R;
}

int Rule_Table::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Data_Columns() + 1;
}

QVariant Rule_Table::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row() + 1;
    const int c = index.column();
    // Row numbers are 1-based and display-only, with no edit text.
    if (c == 0)
        return role == Qt::DisplayRole ? QVariant(QString::number(r)) : QVariant();
    const bool check = Column(c).Kind == Column_Kind::Check_Box;
    switch (role) {
    case Qt::DisplayRole:
        // Check box columns show no text, only a state, though EditRole still returns the stored
        // "Y" or "N".
        return check ? QVariant() : QVariant(At(r, c));
    case Qt::EditRole:
        return At(r, c);
    case Qt::CheckStateRole:
        if (check)
            return At(r, c) == QLatin1String("Y") ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool Rule_Table::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() < 1)
        return false;
    const int r = index.row() + 1;
    const int c = index.column();
    if (role == Qt::CheckStateRole && Column(c).Kind == Column_Kind::Check_Box) {
        Set_Cell(r, c, value.toInt() == Qt::Checked ? QStringLiteral("Y") : QStringLiteral("N"));
        return true;
    }
    // EditRole on check box columns, and every other role, is refused.
    if (role == Qt::EditRole && Column(c).Kind == Column_Kind::Text) {
        Set_Cell(r, c, value.toString());
        return true;
    }
    return false;
}

Qt::ItemFlags Rule_Table::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    if (Column(index.column()).Kind == Column_Kind::Check_Box)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant Rule_Table::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section < Titles.size() ? Titles[section] : (section == 0 ? QStringLiteral("N") : QString());
    // Hints start at data column 1, one index behind Titles.
    if (role == Qt::ToolTipRole && section >= 1 && section - 1 < Hints.size())
        return Hints[section - 1];
    return {};
}

} // namespace swx
