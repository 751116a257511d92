/*
 * A Qt table model that shows a Scan_List and lets the user tick each record for reading and
 * writing. Shown maps rows to list positions, kept in ascending list order and narrowed by a text
 * filter. Ticks holds one byte of read and write bits per list position, not per row, so ticks
 * survive any change of filter. The model keeps only a pointer to the list, so the list must
 * outlive its showing. Ticked_Indices reports the chosen list positions per column.
 */
#include "opcua/opcua_scan_table.h"

#include "opcua/opcua_domains.h"

#include <algorithm>

namespace swx {

namespace {

// These bits also serve as the read and write bits of a record's access level when Show_List sets
// the initial ticks.
constexpr std::uint8_t Read_Bit = 1;
constexpr std::uint8_t Write_Bit = 2;

std::uint8_t Bit_Of(int column)
{
    // Any column other than the two tick columns gives 0, which the tick setters treat as nothing
    // to do.
    return column == Scan_Table_Model::Col_Read ? Read_Bit : column == Scan_Table_Model::Col_Write ? Write_Bit : 0;
}

} // namespace

Scan_Table_Model::Scan_Table_Model(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QString Scan_Table_Model::Access_Text(std::uint8_t accessLevel)
{
    if (accessLevel == 1)
        return QStringLiteral("Read");
    if (accessLevel == 2)
        return QStringLiteral("Write");
    // Any value other than 1 or 2, including 0 and 3, shows as "Read/Write".
    return QStringLiteral("Read/Write");
}

void Scan_Table_Model::Show_List(const Scan_List* list)
{
    beginResetModel();
    // An empty list is treated like no list, so the view shows one blank row.
    List = list && !list->empty() ? list : nullptr;
    Filter_Text.clear();
    const std::size_t n = List ? List->size() : 0;
    Ticks.assign(n, 0);
    Shown.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Access level 0 says nothing about the variable: both ticks, for the user to choose.
        const std::uint8_t access = (*List)[i].accessLevel;
        // For example, access 3 ticks both, 1 ticks read only, and 4 gives 4 & 3 = 0, so nothing
        // is ticked.
        Ticks[i] = access == 0 ? (Read_Bit | Write_Bit) : std::uint8_t(access & (Read_Bit | Write_Bit));
        Shown[i] = int(i);
    }
    endResetModel();
}

bool Scan_Table_Model::Matches(std::size_t index, const QString& needle) const
{
    const opcua_structure& s = (*List)[index];
    return Display_Name_Text(s).contains(needle, Qt::CaseInsensitive)
           || Node_ID_To_Text(s).contains(needle, Qt::CaseInsensitive)
           || Var_Type_To_Text(s.dataType).contains(needle, Qt::CaseInsensitive);
}

void Scan_Table_Model::Set_Filter(const QString& text)
{
    if (text == Filter_Text)
        return;
    beginResetModel();
    // A filter that only grows need look at the rows it showed already.
    const bool narrowing = List && !Filter_Text.isEmpty() && text.contains(Filter_Text, Qt::CaseInsensitive);
    Filter_Text = text;
    if (!List) {
        Shown.clear();
    } else if (narrowing) {
        // erase_if keeps the order, so Shown stays ascending as Set_Ticked's binary search needs.
        std::erase_if(Shown, [&](int i) { return !Matches(std::size_t(i), text); });
    } else {
        // Rebuilt in list order; an empty filter shows every record.
        Shown.clear();
        for (std::size_t i = 0; i < List->size(); ++i)
            if (text.isEmpty() || Matches(i, text))
                Shown.push_back(int(i));
    }
    endResetModel();
}

int Scan_Table_Model::List_Index(int row) const
{
    // Returns -1 for rows past Shown and for the placeholder row shown without a list.
    return List && row >= 0 && row < int(Shown.size()) ? Shown[std::size_t(row)] : -1;
}

QString Scan_Table_Model::Text_Of(std::size_t index, int column) const
{
    const opcua_structure& s = (*List)[index];
    switch (column) {
    // The number is the 1-based list position, so a record keeps its number under any filter.
    case Col_N: return QString::number(index + 1);
    case Col_Read:
    case Col_Write: return Ticked(index, column) ? QStringLiteral("Y") : QStringLiteral("N");
    case Col_Display_Name: return Display_Name_Text(s);
    case Col_Node_Type: return Node_Type_To_Text(s.identifierType);
    case Col_Node_Identifier: return Node_ID_To_Text(s);
    case Col_Data_Type: return Var_Type_To_Text(s.dataType);
    case Col_Name_Space_Index: return QString::number(s.nameSpaceIndex);
    case Col_Access: return Access_Text(s.accessLevel);
    default: return {};
    }
}

QString Scan_Table_Model::Cell(int row, int column) const
{
    const int index = List_Index(row);
    return index < 0 ? QString() : Text_Of(std::size_t(index), column);
}

bool Scan_Table_Model::Ticked(std::size_t index, int column) const
{
    // The bounds check makes an index past Ticks read as unticked.
    return index < Ticks.size() && (Ticks[index] & Bit_Of(column)) != 0;
}

void Scan_Table_Model::Set_Ticked(std::size_t index, int column, bool ticked)
{
    const std::uint8_t bit = Bit_Of(column);
    if (index >= Ticks.size() || bit == 0)
        return;
    if (ticked)
        Ticks[index] |= bit;
    else
        Ticks[index] &= std::uint8_t(~bit);
    // Shown is ascending, so a binary search finds the row. A record hidden by the filter is
    // updated without a signal.
    const auto row = std::lower_bound(Shown.begin(), Shown.end(), int(index));
    if (row != Shown.end() && *row == int(index)) {
        const QModelIndex cell = this->index(int(row - Shown.begin()), column);
        emit dataChanged(cell, cell, {Qt::CheckStateRole, Qt::DisplayRole});
    }
}

void Scan_Table_Model::Set_All_Shown(int column, bool ticked)
{
    const std::uint8_t bit = Bit_Of(column);
    if (!List || bit == 0)
        return;
    // Only shown records change; the ticks of hidden ones are kept.
    for (int i : Shown) {
        if (ticked)
            Ticks[std::size_t(i)] |= bit;
        else
            Ticks[std::size_t(i)] &= std::uint8_t(~bit);
    }
    if (!Shown.empty())
        emit dataChanged(index(0, column), index(int(Shown.size()) - 1, column), {Qt::CheckStateRole, Qt::DisplayRole});
}

std::vector<std::size_t> Scan_Table_Model::Ticked_Indices(int column) const
{
    std::vector<std::size_t> out;
    const std::uint8_t bit = Bit_Of(column);
    // A non-tick column gives bit 0 and an empty result. The results are list positions, not rows.
    for (std::size_t i = 0; i < Ticks.size(); ++i)
        if (Ticks[i] & bit)
            out.push_back(i);
    return out;
}

int Scan_Table_Model::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Without a list there is one row, for which data returns nothing because List_Index gives -1.
    return List ? int(Shown.size()) : 1;
}

int Scan_Table_Model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Column_Count;
}

QVariant Scan_Table_Model::data(const QModelIndex& index, int role) const
{
    const int i = List_Index(index.row());
    if (i < 0)
        return {};
    const bool tick = index.column() == Col_Read || index.column() == Col_Write;
    // Tick columns answer only the check-state role, and the other columns answer only the display
    // role.
    if (role == Qt::CheckStateRole && tick)
        return Ticked(std::size_t(i), index.column()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole && !tick)
        return Text_Of(std::size_t(i), index.column());
    // Tooltips repeat the two columns whose texts can be long.
    if (role == Qt::ToolTipRole && (index.column() == Col_Display_Name || index.column() == Col_Node_Identifier))
        return Text_Of(std::size_t(i), index.column());
    return {};
}

bool Scan_Table_Model::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int i = List_Index(index.row());
    if (i < 0 || role != Qt::CheckStateRole || Bit_Of(index.column()) == 0)
        return false;
    // Only Qt::Checked ticks; Qt::PartiallyChecked counts as unticked.
    Set_Ticked(std::size_t(i), index.column(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags Scan_Table_Model::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the tick columns of real rows are checkable.
    if (List_Index(index.row()) >= 0 && Bit_Of(index.column()) != 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant Scan_Table_Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections outside Titles and vertical headers get no text.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Titles.size())
        return Titles[section];
    return {};
}

} // namespace swx
