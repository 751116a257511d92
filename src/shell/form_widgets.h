#pragma once
// Pieces shared by the windows: the title panel (SW_Code over the window's description), the
// button panel at the bottom, and the Prompter that shows real message boxes.
#include "common/prompter.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QWidget>

class QVBoxLayout;
#include <functional>

namespace swx {

// The panel 69 pixels high across the top of every window but the main window.
class Title_Panel : public QWidget {
    Q_OBJECT
public:
    explicit Title_Panel(const QString& code, QWidget* parent = nullptr);
    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
};

// Lays `window` out as one column without margins or spacing, headed by a title panel showing
// `code`; returns the column for the window's body and button panel.
QVBoxLayout* Start_Window_Column(QWidget* window, const QString& code, Title_Panel** title);

// The panel 40 pixels high across the bottom that holds a window's buttons.
class Button_Panel : public QWidget {
    Q_OBJECT
public:
    explicit Button_Panel(QWidget* parent = nullptr);
};

// A label (text or picture) that reacts to a click, like a link.
class Click_Label : public QLabel {
    Q_OBJECT
public:
    explicit Click_Label(QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// An image button: a picture at the left and a left-aligned caption (empty for a pure picture
// button, whose picture is then centred), with hot-track and pressed colours.
class Image_Button : public QAbstractButton {
    Q_OBJECT
public:
    explicit Image_Button(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Enter presses the button like the space bar does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Hot = false;
    bool Keyboard_Focus = false;
};

// Accessibility: gives every control under `root` (buttons, check boxes, edit boxes, lists,
// clickable labels) an accessible name and description from the texts the user sees. The name is
// the control's caption, else the caption of the label set with Label_For, else its hint; the
// description is its hint, else its name. A control with none of these keeps the name it was
// given. Windows call it at the end of Set_Lang, so that the names follow the language.
void Name_Controls(QWidget* root);
// Records `label` as the caption of `control` for Name_Controls.
void Label_For(QWidget* control, QLabel* label);

// The windows' font: Verdana at `pixels` pixels, or the desktop's own family where Verdana is
// not installed (named directly, which spares the font system a slow search for a substitute).
QFont Window_Font(int pixels, bool bold = false);

// Opens an address in the platform's web browser. Tests replace the opener to see the address.
void Open_Web_Address(const QString& url);
void Set_Web_Opener(std::function<void(const QString&)> opener);

// Message boxes over the active modal window, titled `Title`.
class Message_Box_Prompter : public Prompter {
public:
    QString Title;
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    void Information(const QString& text) override;
    Answer Ask_Yes_No(const QString& text) override;
    Answer Ask_Yes_No_Cancel(const QString& text) override;
    Answer Ask_Ok_Cancel(const QString& text) override;
    Trust Ask_Trust(const Certificate_Question& question) override;
    Answer Ask_About_List(const QString& title, const QString& intro, const QStringList& lines,
                          const QString& yesText, const QString& noText) override;
};

} // namespace swx
