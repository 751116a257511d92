#pragma once
// The data-array map: the converter's 1500 bytes drawn twice, the side written into the array and
// the side read from it, each byte coloured by the file of the entries that use it, with the
// conflicts marked; beside them the entries of the chosen byte and every finding of the project.
// Hovering a byte shows its entries as a hint; clicking an entry or a finding opens its editor at
// that row through Open_Entry, and the map reads the project again when the editor closes.
#include "analysis/loaded_project.h"
#include "shell/app_context.h"

#include <QColor>
#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace swx {

class Title_Panel;

// One side of the map: 50 bytes a line, 30 lines. The window gives it a colour and a mark per byte.
class Byte_Grid : public QWidget {
    Q_OBJECT
public:
    static constexpr int Columns = 50;
    static constexpr int Cell = 10;
    static constexpr int Margin = 34; // room for the byte number of each line

    enum class Mark : std::uint8_t { None, Conflict, Unwritten };

    explicit Byte_Grid(QWidget* parent = nullptr);

    std::array<QColor, device::Data_Array_Size> Colour;
    std::array<Mark, device::Data_Array_Size> Marks{};
    // The hint shown over byte b (the window lists the byte's entries there).
    std::function<QString(int)> Describe;
    // The byte chosen with a click or the arrow keys (-1: none).
    int Current = -1;

    // The byte at point p of the grid, or -1.
    int Byte_At(QPoint p) const;
    // The centre of byte b, for tests and for the hint of the keyboard.
    QPoint Byte_Centre(int b) const;
    void Set_Current(int b);
    QSize sizeHint() const override;

signals:
    // A byte was chosen (a click, or the keyboard).
    void Chosen(int byte);
    // A byte was double-clicked, or Enter was pressed on the current byte.
    void Opened(int byte);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TFData_Array_Map : public QDialog {
    Q_OBJECT
public:
    explicit TFData_Array_Map(App_Context& ctx, QWidget* parent = nullptr);

    // Opens the editor of an entry at its row; the application routes each file to its window.
    std::function<void(const Entry_Ref&)> Open_Entry;

    Title_Panel* Title;
    QLabel* L_Write;
    QLabel* L_Read;
    Byte_Grid* Map_Write;
    Byte_Grid* Map_Read;
    QLabel* L_Legend;
    QLabel* L_Entries;
    QListWidget* LB_Entries;
    QLabel* L_Findings;
    QListWidget* LB_Findings;
    QPushButton* Btn_Refresh;
    QPushButton* Btn_Close;

    void Set_Lang();
    // Reads the project's files changed since the last show and draws the map; the byte or
    // finding chosen before stays chosen.
    void FormShow();
    void Update();
    // Reads every file again (the Refresh button).
    void Refresh();
    // Starts reading the active project's big file in the background, so that the map opens at
    // once when it is asked for (called when a project is opened or created).
    void Preload();

    // The lines of the hint over byte b of one side: a heading and one line per entry.
    QString Byte_Text(bool writes, int b) const;
    // Lists the entries of byte b of one side in LB_Entries.
    void Show_Byte(bool writes, int b);
    // Lists the entries a finding names in LB_Entries.
    void Show_Finding(int finding);
    // Opens the editor of entry `entry` of the analysis, then reads the project again.
    void Open_Entry_At(int entry);

    const Data_Array_Analysis& Analysis() const { return Result; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Analyse();
    void Draw();
    void Fill_Findings();
    void Fill_Entries(const std::vector<int>& entries, const QString& heading);
    QString Entry_Line(int entry, bool enabled) const;

    App_Context& Ctx;
    // The records the analysis reads; replaced as a whole at each refresh.
    std::unique_ptr<Loaded_Project> Project;
    Data_Array_Analysis Result;
    // What LB_Entries shows, to show it again after a refresh: a byte (side, byte) or a finding.
    bool Analysed = false;
    bool Chosen_Writes = true;
    int Chosen_Byte = -1;
    int Chosen_Finding = -1;
};

} // namespace swx
