#pragma once
// The three CANopen rule sets (SDO server, SDO client, PDO): their columns, row counts, checks,
// texts and file elements, and what all three share: validating the two tables, loading and
// saving the rule file.
#include <QString>
#include <vector>

#include "canopen/rule_table.h"
#include "device/layout.h"

namespace swx {

class Text_Table;

// One validation check of a row. The cell of `Column` is read as a number and must lie within
// [Low, High]; with `Max_Is_Array` the upper bound is the data array size minus 1, and that value
// follows the message. With `One_Two_Four` the value must be 1, 2 or 4. When `Size_Column` is
// set, the check applies only when that column's number is at least `Size_At_Least`.
struct Field_Check {
    int Column;
    long long Low = 0;
    long long High = 0;
    int Text; // text-table entry of the fault
    bool Max_Is_Array = false;
    bool One_Two_Four = false;
    int Size_Column = 0;
    int Size_At_Least = 0;
};

struct Rule_Table_Def {
    const char* Element;          // table element in the rule file
    int Rows;                     // R
    std::vector<Column_Def> Columns;
    std::vector<int> Widths;      // pixel widths, number column first
    std::vector<int> Tints;       // 0xRRGGBB per column, number column first (-1: window colour)
    int Tab_Text;                 // tab caption
    int First_Header_Text;        // header of column 0; the others follow in order
    int First_Hint_Text;          // hint of column 1; the others follow in order
    std::vector<Field_Check> Checks;
};

struct Rule_Set_Def {
    const char* Root;             // root element of the rule file
    const char* File_Name;        // one of project_files
    const char* Tab_Names[2];     // object names of the two tabs
    int Width, Height;            // client area
    int Caption_Text, Desc_Text;  // window caption and description
    int First_Button_Text;        // OK caption; the six captions then the six hints follow
    int Error_Row_Text;           // "Error row "
    int Delete_Text;              // "Are you sure to delete the Row number "
    Rule_Table_Def Tables[2];
};

const Rule_Set_Def& Sdo_Server_Rules();
const Rule_Set_Def& Sdo_Client_Rules();
const Rule_Set_Def& Pdo_Rules();

// A pair of tables made for a rule set, each the other's sibling for the copied flags.
struct Rule_Tables {
    explicit Rule_Tables(const Rule_Set_Def& def);
    const Rule_Set_Def& Def;
    Rule_Table A;
    Rule_Table B;
    Rule_Table& Table(int i) { return i == 0 ? A : B; }
    const Rule_Table& Table(int i) const { return i == 0 ? A : B; }
    // Titles and hints of both tables from the text table.
    void Set_Lang(const Text_Table& texts);
};

// The first fault of the two tables (used rows, in tab order, checks in order): the full message
// and the cell it names.
struct Rule_Fault {
    QString Message; // empty when both tables are valid
    int Table = -1;  // 0 or 1
    int Row = 0;     // 1..R
    int Column = 0;  // 1..C
};
Rule_Fault Controllo_Dati_Fault(const Rule_Tables& tables, const Text_Table& texts,
                                int arraySizeA = device::Data_Array_Size, int arraySizeB = device::Data_Array_Size);
// The message of Controllo_Dati_Fault, or an empty text when both tables are valid.
QString Controllo_Dati_Message(const Rule_Tables& tables, const Text_Table& texts,
                               int arraySizeA = device::Data_Array_Size, int arraySizeB = device::Data_Array_Size);

enum class Rule_File_Status { Ok, Missing, Malformed };
struct Rule_File_Result {
    Rule_File_Status Status = Rule_File_Status::Missing;
    QString Error; // readable reason for Malformed
    // Rows of the file that did not fit into each table (more rows than the table has).
    int Left_Out[2] = {0, 0};
};

// Clears both tables, then fills them from the rule file at `path`. A missing file leaves them
// empty; a file that is not well-formed, has another root or lacks a table element also leaves
// them empty and is reported as Malformed.
Rule_File_Result Load_Rule_File(const QString& path, Rule_Tables& tables);
// The file's bytes: the root, the comment "SW_VERSION = 1.000" after it, the two table elements
// with one "row" per used row.
QByteArray Rule_File_Bytes(const Rule_Tables& tables);
// Writes the rule file atomically; false with a reason when it cannot.
bool Save_Rule_File(const QString& path, const Rule_Tables& tables, QString* error = nullptr);

} // namespace swx
