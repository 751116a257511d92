#pragma once
// The scan table: one row per scanned variable, in the library's order, with the Read and Write
// ticks that say which variables go into the server's read and write lists. A filter hides the
// rows that do not match without reordering the others; with no variables the table shows one
// empty row.
#include "opcua/opcua_scan.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace swx {

class Scan_Table_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int {
        Col_N,
        Col_Read,
        Col_Write,
        Col_Display_Name,
        Col_Node_Type,
        Col_Node_Identifier,
        Col_Data_Type,
        Col_Name_Space_Index,
        Col_Access,
        Column_Count
    };

    explicit Scan_Table_Model(QObject* parent = nullptr);

    // Shows the variables of `list` (null or empty: one empty row), ticked by their access
    // levels, with no filter. The list must outlive its showing.
    void Show_List(const Scan_List* list);
    // One empty row.
    void Erase_Table() { Show_List(nullptr); }

    // Shows only the variables whose display name, node identifier or data type contains `text`
    // in any letter case; empty text shows all.
    void Set_Filter(const QString& text);
    const QString& Filter() const { return Filter_Text; }

    // Variables in the list, and rows shown for them.
    int Total_Count() const { return List ? int(List->size()) : 0; }
    int Shown_Count() const { return int(Shown.size()); }
    // The list position of a shown data row; -1 for the empty row.
    int List_Index(int row) const;

    // Cell text as the table holds it: "Y" or "N" in the tick columns (empty in the empty row).
    QString Cell(int row, int column) const;
    // Ticks by list position; column is Col_Read or Col_Write.
    bool Ticked(std::size_t index, int column) const;
    void Set_Ticked(std::size_t index, int column, bool ticked);
    // Select All / Clear All: every shown row of the list; nothing with an empty list.
    void Set_All_Shown(int column, bool ticked);
    // List positions ticked in the column, in list order (hidden rows included).
    std::vector<std::size_t> Ticked_Indices(int column) const;

    // The texts of a variable's columns, as shown.
    static QString Access_Text(std::uint8_t accessLevel);

    // Header captions, one per column (the window sets them from the text table).
    QStringList Titles;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool Matches(std::size_t index, const QString& needle) const;
    QString Text_Of(std::size_t index, int column) const;

    const Scan_List* List = nullptr;
    // Bit 0: Read ticked, bit 1: Write ticked; one per list position.
    std::vector<std::uint8_t> Ticks;
    // List positions of the rows shown, increasing.
    std::vector<int> Shown;
    QString Filter_Text;
};

} // namespace swx
