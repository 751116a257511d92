#pragma once
// Pieces shared by the windows: the title panel (SW_Code over the window's description), the
// button panel at the bottom, and the Prompter that shows real message boxes.
#include "common/prompter.h"

#include <QLabel>
#include <QWidget>

namespace swx {

// The panel 69 pixels high across the top of every window but the main window.
class Title_Panel : public QWidget {
    Q_OBJECT
public:
    explicit Title_Panel(const QString& code, QWidget* parent = nullptr);
    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
};

// The panel 40 pixels high across the bottom that holds a window's buttons.
class Button_Panel : public QWidget {
    Q_OBJECT
public:
    explicit Button_Panel(QWidget* parent = nullptr);
};

// Message boxes over the active modal window.
class Message_Box_Prompter : public Prompter {
public:
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    void Information(const QString& text) override;
    Answer Ask_Yes_No(const QString& text) override;
    Answer Ask_Yes_No_Cancel(const QString& text) override;
    Answer Ask_Ok_Cancel(const QString& text) override;
};

} // namespace swx
