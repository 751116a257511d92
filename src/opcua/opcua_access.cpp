/*
 * Converts OPC UA server variables between their struct form and rows of text cells for a table
 * editor, and exposes the server list read-only as a Qt table model. Cells are a flat, row-major
 * vector of Var_Table_Columns strings per row, with Var_Col_* numbers counted from 1. Flags travel
 * as Y or N. A list ends at the first row with an empty display name: Stop_Row finds that row,
 * Cells_To_Variables reads the rows before it, and Rows_Not_Stored reports filled rows after it.
 * Start_Position and Auto_Position lay out variable positions, continuing after the end of the
 * previous server's variables.
 */
#include "opcua/opcua_access.h"

#include "common/int_text.h"

#include <algorithm>

namespace swx {

namespace {

const QString Yes = QStringLiteral("Y");
const QString No = QStringLiteral("N");

QString Flag(bool on)
{
    return on ? Yes : No;
}

} // namespace

// Columns shown as check boxes; the three trigger columns count only in write tables.
bool Var_Column_Is_Check(int c, bool write)
{
    switch (c) {
    case Var_Col_Enable:
    case Var_Col_Swap:
    case Var_Col_Swap_Word:
    case Var_Col_Swap_All:
        return true;
    case Var_Col_On_Change:
    case Var_Col_On_CMD:
    case Var_Col_On_Timer:
        return write;
    default:
        return false;
    }
}

QStringList Var_Column_Choices(int c, bool write)
{
    switch (c) {
    case Var_Col_Node_Type:
        return Node_Type_Texts();
    case Var_Col_Var_Type:
        return Var_Type_Texts();
    case Var_Col_Var_Array:
        // Only read tables choose between variable and array; write tables get no choice list.
        return write ? QStringList() : QStringList{QStringLiteral("Variable"), QStringLiteral("Array")};
    case Var_Col_Start_Bit:
        return {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")};
    default:
        return {};
    }
}

Var_Row Variable_To_Row(const TOPC_UA_Variable& v, bool write)
{
    Var_Row row;
    // Column numbers start at 1, so column c lives at index c − 1.
    auto at = [&row](int c) -> QString& { return row[std::size_t(c - 1)]; };
    at(Var_Col_Enable) = Flag(v.Enable);
    at(Var_Col_Display_Name) = v.DispalyName;
    at(Var_Col_Node_Type) = v.NodeType();
    at(Var_Col_Node_ID) = v.NodeID();
    at(Var_Col_Var_Type) = v.VarType();
    at(Var_Col_Name_Space) = QString::number(v.nameSpaceIndex);
    // Write rows fill the trigger columns and read rows fill array, start and length; the columns
    // of the other side stay empty.
    if (write) {
        at(Var_Col_On_Change) = v.OnChange;
        at(Var_Col_On_CMD) = v.OnCMD;
        at(Var_Col_On_Timer) = v.OnTimer;
    } else {
        at(Var_Col_Var_Array) = v.VarArray;
        at(Var_Col_Start) = v.Start;
        at(Var_Col_Length) = v.Len;
    }
    at(Var_Col_Time) = v.Time;
    at(Var_Col_Position) = v.Position;
    at(Var_Col_Start_Bit) = v.StartBit;
    at(Var_Col_Swap) = Flag(v.Swap);
    at(Var_Col_Swap_Word) = Flag(v.Swap_Word);
    at(Var_Col_Swap_All) = Flag(v.Swap_All);
    at(Var_Col_Mnemonic) = v.Mnemonic;
    return row;
}

TOPC_UA_Variable Row_To_Variable(const Var_Row& row, bool write)
{
    auto at = [&row](int c) -> const QString& { return row[std::size_t(c - 1)]; };
    TOPC_UA_Variable v;
    v.Enable = at(Var_Col_Enable) == Yes;
    v.DispalyName = at(Var_Col_Display_Name);
    // The node type first: the identifier is read by it.
    v.Set_NodeType(at(Var_Col_Node_Type));
    v.Set_NodeID(at(Var_Col_Node_ID));
    v.Set_VarType(at(Var_Col_Var_Type));
    // Text that is not a number gives 0, and the value is cut to 16 bits, so 65537 becomes 1.
    v.nameSpaceIndex = std::uint16_t(Str_To_Int_Def(at(Var_Col_Name_Space), 0));
    if (write) {
        v.OnChange = at(Var_Col_On_Change);
        v.OnCMD = at(Var_Col_On_CMD);
        v.OnTimer = at(Var_Col_On_Timer);
    } else {
        // Read variables always store N for the three triggers, whatever the cells hold.
        v.OnChange = No;
        v.OnCMD = No;
        v.OnTimer = No;
        v.VarArray = at(Var_Col_Var_Array);
        v.Start = at(Var_Col_Start);
        v.Len = at(Var_Col_Length);
    }
    v.Time = at(Var_Col_Time);
    v.Position = at(Var_Col_Position);
    v.StartBit = at(Var_Col_Start_Bit);
    v.Swap = at(Var_Col_Swap) == Yes;
    v.Swap_Word = at(Var_Col_Swap_Word) == Yes;
    v.Swap_All = at(Var_Col_Swap_All) == Yes;
    v.Mnemonic = at(Var_Col_Mnemonic);
    return v;
}

std::vector<QString> Variables_To_Cells(const std::vector<TOPC_UA_Variable>& list, bool write, int rows)
{
    std::vector<QString> cells(std::size_t(rows) * Var_Table_Columns);
    // Every row, also one past the list, starts with Y in its first cell.
    for (int r = 0; r < rows; ++r)
        cells[std::size_t(r) * Var_Table_Columns] = Yes;
    // List entries beyond `rows` are not shown.
    const std::size_t shown = std::min(list.size(), std::size_t(rows));
    for (std::size_t r = 0; r < shown; ++r) {
        Var_Row row = Variable_To_Row(list[r], write);
        std::move(row.begin(), row.end(), cells.begin() + std::ptrdiff_t(r * Var_Table_Columns));
    }
    return cells;
}

int Stop_Row(const std::vector<QString>& cells)
{
    // Returns the 1-based number of the first row with an empty display name, or rows + 1 when
    // none is empty. For example, three filled rows followed by an empty one give 4.
    const int rows = int(cells.size() / Var_Table_Columns);
    for (int r = 1; r <= rows; ++r)
        if (cells[std::size_t(r - 1) * Var_Table_Columns + (Var_Col_Display_Name - 1)].isEmpty())
            return r;
    return rows + 1;
}

std::vector<TOPC_UA_Variable> Cells_To_Variables(const std::vector<QString>& cells, bool write)
{
    std::vector<TOPC_UA_Variable> list;
    const int stop = Stop_Row(cells);
    // The rows before the stop row become the variables, in order.
    list.reserve(std::size_t(stop - 1));
    for (int r = 1; r < stop; ++r) {
        Var_Row row;
        const auto first = cells.begin() + std::ptrdiff_t(std::size_t(r - 1) * Var_Table_Columns);
        std::copy(first, first + Var_Table_Columns, row.begin());
        list.push_back(Row_To_Variable(row, write));
    }
    return list;
}

std::vector<int> Rows_Not_Stored(const std::vector<QString>& cells, bool write)
{
    std::vector<int> rows;
    const int count = int(cells.size() / Var_Table_Columns);
    // Starts after the stop row, which is itself empty. A later row counts when any non-check
    // column has text other than whitespace; check columns are ignored because they are prefilled.
    for (int r = Stop_Row(cells) + 1; r <= count; ++r)
        for (int c = 1; c <= Var_Table_Columns; ++c)
            if (!Var_Column_Is_Check(c, write)
                && !cells[std::size_t(r - 1) * Var_Table_Columns + std::size_t(c - 1)].trimmed().isEmpty()) {
                rows.push_back(r);
                break;
            }
    return rows;
}

namespace {

int End_Of(const std::vector<TOPC_UA_Variable>& list)
{
    int end = 0;
    for (const TOPC_UA_Variable& v : list)
        end = std::max(end, std::max(0, Str_To_Int_Def(v.Position, 0)) + GetLenVarType(v.VarType()));
    return end;
}

} // namespace

void Start_Position(const OPC_UA_Server_List& list, int index, int& SP_Read, int& SP_Write)
{
    SP_Read = 0;
    SP_Write = 0;
    // Server 0, or an index out of range, starts at position 0 for both lists.
    if (index <= 0 || index > int(list.size()))
        return;
    const TOPC_UA_Server& before = list[std::size_t(index - 1)];
    // Only the directly previous server's end is used, not a maximum over every earlier server.
    SP_Read = End_Of(before.Var_List_R);
    SP_Write = End_Of(before.Var_List_W);
}

// Variables are placed back to back from the start position. For example, a start of 12 and
// lengths 4 and 2 give positions 12 and 16. Returns false only for an index out of range.
bool Auto_Position(OPC_UA_Server_List& list, int index)
{
    if (index < 0 || index >= int(list.size()))
        return false;
    int SP_Read = 0;
    int SP_Write = 0;
    Start_Position(list, index, SP_Read, SP_Write);
    TOPC_UA_Server& server = list[std::size_t(index)];
    for (TOPC_UA_Variable& v : server.Var_List_R) {
        v.Position = QString::number(SP_Read);
        SP_Read += GetLenVarType(v.VarType());
    }
    for (TOPC_UA_Variable& v : server.Var_List_W) {
        v.Position = QString::number(SP_Write);
        SP_Write += GetLenVarType(v.VarType());
    }
    return true;
}

int Append_Variables(std::vector<TOPC_UA_Variable>& list, const std::vector<TOPC_UA_Variable>& add, int capacity)
{
    // A list already at or over capacity has no room.
    const std::size_t room = list.size() < std::size_t(capacity) ? std::size_t(capacity) - list.size() : 0;
    const std::size_t taken = std::min(room, add.size());
    list.insert(list.end(), add.begin(), add.begin() + std::ptrdiff_t(taken));
    // Returns how many were left out; for example, capacity 10, a list of 8 and 5 to add take 2
    // and return 3.
    return int(add.size() - taken);
}

OPC_UA_Server_Table::OPC_UA_Server_Table(const OPC_UA_Server_List& list, QObject* parent)
    : QAbstractTableModel(parent)
    , List(list)
{
}

void OPC_UA_Server_Table::Refresh()
{
    // An empty reset makes attached views re-read every row and cell after the list has changed.
    beginResetModel();
    endResetModel();
}

QString OPC_UA_Server_Table::Cell_Text(int row, int column) const
{
    if (row < 0 || row >= int(List.size()))
        return {};
    const TOPC_UA_Server& s = List[std::size_t(row)];
    switch (column) {
    // Column 0 shows the 1-based server number.
    case 0: return QString::number(row + 1);
    case 1: return Flag(s.Enable);
    case 2: return s.ServerAddress;
    case 3: return s.Authorization;
    case 4: return s.UserName;
    case 5: return s.Password;
    case 6: return s.Certificate;
    case 7: return s.PrivateKey;
    case 8: return s.SecurityType;
    case 9: return s.SecurityPolicy;
    case 10: return s.Mnemonic;
    default: return {};
    }
}

int OPC_UA_Server_Table::rowCount(const QModelIndex& parent) const
{
    // At least one row is always shown; with an empty list that row has no data.
    return parent.isValid() ? 0 : std::max(1, int(List.size()));
}

int OPC_UA_Server_Table::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Column_Count;
}

QVariant OPC_UA_Server_Table::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(List.size()))
        return {};
    // Column 1 shows only a check state and no text.
    if (index.column() == 1) {
        if (role == Qt::CheckStateRole)
            return List[std::size_t(index.row())].Enable ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return Cell_Text(index.row(), index.column());
    return {};
}

QVariant OPC_UA_Server_Table::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section < Titles.size() ? Titles[section] : QString();
    // Hints start at column 1, so column 0 has no tooltip.
    if (role == Qt::ToolTipRole && section >= 1 && section - 1 < Hints.size())
        return Hints[section - 1];
    return {};
}

Qt::ItemFlags OPC_UA_Server_Table::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Neither editable nor user-checkable, so views can only display and select.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace swx
