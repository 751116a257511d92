#pragma once
// The logic behind the OPC UA client access window: how a server's read and write variables are
// laid out as rows of the variable tables and read back from them, the automatic data-array
// positions, appending scanned variables within the tables' capacity, and the server table model.
#include "opcua/opcua_model.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <array>
#include <vector>

namespace swx {

// Rows of each variable table, and its data columns (column 0 is the row number).
constexpr int Var_Table_Rows = 1024;
constexpr int Var_Table_Columns = 16;

// Data columns of the variable tables. Columns 7 to 9 are Var/Array, Start and Length in the read
// table and On Change, On CMD and On Timer in the write table.
enum Var_Column : int {
    Var_Col_Enable = 1,
    Var_Col_Display_Name,
    Var_Col_Node_Type,
    Var_Col_Node_ID,
    Var_Col_Var_Type,
    Var_Col_Name_Space,
    Var_Col_Var_Array,
    Var_Col_Start,
    Var_Col_Length,
    Var_Col_Time,
    Var_Col_Position,
    Var_Col_Start_Bit,
    Var_Col_Swap,
    Var_Col_Swap_Word,
    Var_Col_Swap_All,
    Var_Col_Mnemonic,
    Var_Col_On_Change = Var_Col_Var_Array,
    Var_Col_On_CMD = Var_Col_Start,
    Var_Col_On_Timer = Var_Col_Length,
};

// Whether data column c (1..16) of the read or write table is a check box ("Y" / "N").
bool Var_Column_Is_Check(int c, bool write);
// The pick list of data column c, empty for columns edited as free text or check boxes.
QStringList Var_Column_Choices(int c, bool write);

// One table row: entry c - 1 is data column c.
using Var_Row = std::array<QString, Var_Table_Columns>;

// The row that shows a variable, and the variable a row stands for. A read row leaves On Change,
// On CMD and On Timer "N"; a write row leaves Var/Array, Start and Length empty.
Var_Row Variable_To_Row(const TOPC_UA_Variable& v, bool write);
TOPC_UA_Variable Row_To_Variable(const Var_Row& row, bool write);

// The cells of a whole table (`rows` x 16, row by row): every row enabled and otherwise empty,
// then the variables from the top. Variables beyond `rows` are not shown.
std::vector<QString> Variables_To_Cells(const std::vector<TOPC_UA_Variable>& list, bool write,
                                        int rows = Var_Table_Rows);
// The row before which storing a table stops: the first whose Display Name holds no character at
// all (blanks count as a name), or rows + 1.
int Stop_Row(const std::vector<QString>& cells);
// The variables of the rows above the stop row, in order.
std::vector<TOPC_UA_Variable> Cells_To_Variables(const std::vector<QString>& cells, bool write);
// Rows below the stop row that still hold data (a text or pick-list cell with more than blanks):
// storing the table leaves them out.
std::vector<int> Rows_Not_Stored(const std::vector<QString>& cells, bool write);

// Where the automatic positions of server `index` start: 0 and 0 for the first server; otherwise,
// over the server just before it only, the largest end (Position read as a number, 0 when it is
// none, plus the byte length of its type) of its read variables and of its write variables.
void Start_Position(const OPC_UA_Server_List& list, int index, int& SP_Read, int& SP_Write);
// Lays the read and the write variables of server `index` out one after the other from their
// start positions, enabled or not. False when there is no such server.
bool Auto_Position(OPC_UA_Server_List& list, int index);

// Appends `add` to `list` as far as the list stays within `capacity`; returns how many were left
// out.
int Append_Variables(std::vector<TOPC_UA_Variable>& list, const std::vector<TOPC_UA_Variable>& add,
                     int capacity = Var_Table_Rows);

// The server table: one row per server (one empty row when there is none), 11 columns: number,
// enable (a check mark), address, authorization, user, password in clear, certificate, private
// key, security type, security policy, mnemonic.
class OPC_UA_Server_Table : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Column_Count = 11;
    explicit OPC_UA_Server_Table(const OPC_UA_Server_List& list, QObject* parent = nullptr);

    // Header titles (11) and hints of columns 1..10 (10).
    QStringList Titles;
    QStringList Hints;
    // Call after the list changed.
    void Refresh();
    // The text of a cell as shown ("Y" / "N" for the enable column).
    QString Cell_Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const OPC_UA_Server_List& List;
};

} // namespace swx
