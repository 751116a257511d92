/*
 * Supplies the building blocks that the windows share: a font helper, a title panel and a button
 * panel, a clickable label, a painted image button, accessibility naming, a replaceable opener for
 * web addresses, and a Prompter that shows modal Qt dialogs. Start_Window_Column puts a title
 * panel at the top of a column without margins, which the caller then fills. Label_For stores a
 * caption label as a dynamic property that Name_Controls reads later, so it must be called first
 * for that caption to count. Every Message_Box_Prompter call parents its dialog on the active
 * modal widget, else on the active window, and blocks until the user answers.
 */
#include "shell/form_widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QDesktopServices>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocumentFragment>
#include <QUrl>

namespace swx {

QFont Window_Font(int pixels, bool bold)
{
    // The family list is built once per process, on the first call. That first call needs the
    // application object, because it reads QApplication::font(); later changes to the application
    // font are not seen. The desktop family is added as a fallback only when it differs from the
    // first entry.
    static const QStringList families = [] {
        QStringList f{QStringLiteral("Verdana")};
        const QString desktop = QApplication::font().family();
        if (!desktop.isEmpty() && desktop != f.front())
            f.append(desktop);
        return f;
    }();
    QFont font;
    // setFamilies gives an ordered list of families, and Qt uses the first one that is installed.
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The pale background of the title panel.
const QColor Panel_Colour(248, 247, 237);

Title_Panel::Title_Panel(const QString& code, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("P_Title"));
    // The children are placed with move() rather than with a layout: the code label at y 8 and the
    // description at y 42 both fit inside the 69 pixels.
    setFixedHeight(69);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Panel_Colour);
    setPalette(pal);
    // The caller fills L_SW_Desc through the public member, since the constructor leaves it empty.
    L_SW_Code = new QLabel(code, this);
    L_SW_Code->setTextFormat(Qt::PlainText);
    L_SW_Code->setObjectName(QStringLiteral("L_SW_Code"));
    L_SW_Code->setFont(Window_Font(32));
    QPalette grey = L_SW_Code->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    L_SW_Code->setPalette(grey);
    L_SW_Code->move(16, 8);
    L_SW_Desc = new QLabel(this);
    L_SW_Desc->setTextFormat(Qt::PlainText);
    L_SW_Desc->setObjectName(QStringLiteral("L_SW_Desc"));
    L_SW_Desc->setFont(Window_Font(11, true));
    L_SW_Desc->move(16, 42);
    // No layout sizes this label, so the minimum width keeps room for a description that is set
    // later.
    L_SW_Desc->setMinimumWidth(400);
}

QVBoxLayout* Start_Window_Column(QWidget* window, const QString& code, Title_Panel** title)
{
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* panel = new Title_Panel(code, window);
    column->addWidget(panel);
    // title may be null when the caller does not need the panel.
    if (title)
        *title = panel;
    return column;
}

Button_Panel::Button_Panel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("P_Buttons"));
    setFixedHeight(40);
}

Click_Label::Click_Label(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void Click_Label::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The base handler runs first. A click is emitted only when the left button is released inside
    // the label, so dragging off the label before releasing cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

Image_Button::Image_Button(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

QSize Image_Button::sizeHint() const
{
    return {170, 36};
}

void Image_Button::enterEvent(QEnterEvent* event)
{
    // Hot selects the hover colours in paintEvent, and update() schedules the repaint.
    Hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Image_Button::leaveEvent(QEvent* event)
{
    Hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Image_Button::focusInEvent(QFocusEvent* event)
{
    // The focus frame is drawn only for focus reached by the keyboard.
    Keyboard_Focus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void Image_Button::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Return or Enter clicks the button; with a modifier held, the key goes to the
    // base class. Accepting the event keeps the key from reaching the parent, for example a
    // dialog's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Image_Button::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Shrinking by one pixel keeps the right and bottom edges of the one-pixel outline inside the
    // widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const bool down = isDown();
    // Pressed wins over hover, and hover wins over normal. A disabled button overrides all three
    // just below.
    QColor fill = down ? QColor(201, 220, 242) : Hot ? QColor(232, 240, 250) : QColor(255, 255, 255);
    QColor border = (down || Hot) ? QColor(110, 150, 200) : QColor(200, 200, 196);
    if (!isEnabled()) {
        fill = QColor(240, 240, 240);
        border = QColor(210, 210, 210);
    }
    p.setPen(border);
    p.setBrush(fill);
    p.drawRoundedRect(r, 3, 3);
    const QSize is = iconSize();
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    if (text().isEmpty()) {
        // With no caption the icon is centred. For example, a 50 x 50 button with a 34-pixel icon
        // puts the icon's top-left corner at (8, 8).
        const QRect ir(QPoint((width() - is.width()) / 2, (height() - is.height()) / 2), is);
        icon().paint(&p, ir, Qt::AlignCenter, mode);
    } else {
        // The caption starts 8 pixels right of the icon and ends 4 pixels before the right edge.
        // For a 170-wide button with a 26-pixel icon, ir.right() is 31, so the text box starts at
        // x 39 and is 127 wide; longer text is cut with an ellipsis.
        const QRect ir(QPoint(6, (height() - is.height()) / 2), is);
        icon().paint(&p, ir, Qt::AlignCenter, mode);
        p.setPen(isEnabled() ? QColor(64, 64, 64) : QColor(160, 160, 160));
        p.setFont(font());
        const QRect tr(ir.right() + 8, 0, width() - ir.right() - 12, height());
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, tr.width()));
    }
    // The dotted focus frame sits 2 pixels inside the border.
    if (hasFocus() && Keyboard_Focus) {
        p.setPen(QPen(QColor(110, 150, 200), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 2, 2);
    }
}

namespace {
// Name of the dynamic property under which Label_For stores a control's caption label.
const char* const Caption_Label_Property = "swx_caption_label";

QString Plain(const QString& text)
{
    // mightBeRichText is a guess. Text that looks like HTML is converted to plain text, so tags
    // and entities stay out of accessible names.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}
} // namespace

void Label_For(QWidget* control, QLabel* label)
{
    // The label is stored as a QObject pointer in a QVariant, which does not change who owns it.
    control->setProperty(Caption_Label_Property, QVariant::fromValue<QObject*>(label));
}

void Name_Controls(QWidget* root)
{
    // findChildren searches recursively, so nested widgets are included, but root itself is not.
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        QString caption;
        // QAbstractButton comes first, so Image_Button and check boxes take their own text.
        // Click_Label is tested before plain QLabel because it derives from QLabel. A plain label
        // counts only when its text holds a link. Edit boxes, combo boxes and item views other
        // than headers start with an empty caption and rely on Label_For or their tooltip. All
        // other widgets are skipped.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            caption = b->text();
        else if (qobject_cast<Click_Label*>(w))
            caption = static_cast<QLabel*>(w)->text();
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->text().contains(QLatin1String("<a ")))
            caption = l->text();
        else if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w)
                 && !(qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QHeaderView*>(w)))
            continue; // not a control
        // Mnemonic markers are dropped, so "&Open" becomes "Open".
        caption = Plain(caption).remove(QLatin1Char('&')).trimmed();
        if (caption.isEmpty())
            if (auto* label = qobject_cast<QLabel*>(w->property(Caption_Label_Property).value<QObject*>()))
                caption = label->text().trimmed();
        const QString hint = Plain(w->toolTip()).trimmed();
        // For example, a button "Open" with the tooltip "Open a configuration" gets the name Open
        // and that tooltip as its description. An edit box with only a tooltip gets the tooltip as
        // both.
        const QString name = caption.isEmpty() ? hint : caption;
        // A control with no text at all is left untouched and keeps any name given earlier.
        if (name.isEmpty())
            continue;
        w->setAccessibleName(name);
        w->setAccessibleDescription(hint.isEmpty() ? name : hint);
    }
}

namespace {
std::function<void(const QString&)>& Web_Opener()
{
    // A function-local static is built on first use, which avoids any order problem between static
    // objects. It stays empty until Set_Web_Opener is called.
    static std::function<void(const QString&)> opener;
    return opener;
}
} // namespace

void Open_Web_Address(const QString& url)
{
    // An empty std::function tests false, so the desktop's default handler is used.
    if (Web_Opener())
        Web_Opener()(url);
    else
        QDesktopServices::openUrl(QUrl(url));
}

void Set_Web_Opener(std::function<void(const QString&)> opener)
{
    // Passing an empty function brings back the desktop behaviour.
    Web_Opener() = std::move(opener);
}

namespace {
QWidget* Parent_Window()
{
    // The modal widget comes first so that a message stacks over an open dialog. Both may be null,
    // and the box is then top-level.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}
} // namespace

void Message_Box_Prompter::Error(const QString& text)
{
    QMessageBox::critical(Parent_Window(), Title, text);
}

void Message_Box_Prompter::Warning(const QString& text)
{
    QMessageBox::warning(Parent_Window(), Title, text);
}

void Message_Box_Prompter::Information(const QString& text)
{
    QMessageBox::information(Parent_Window(), Title, text);
}

Prompter::Answer Message_Box_Prompter::Ask_Yes_No(const QString& text)
{
    // Any result but Yes, including closing the box, gives No.
    return QMessageBox::question(Parent_Window(), Title, text,
                                 QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

Prompter::Answer Message_Box_Prompter::Ask_Yes_No_Cancel(const QString& text)
{
    // The default branch covers both Cancel and closing the box with Escape or the title bar.
    switch (QMessageBox::question(Parent_Window(), Title, text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

Prompter::Answer Message_Box_Prompter::Ask_Ok_Cancel(const QString& text)
{
    // Closing the box counts as Cancel.
    return QMessageBox::question(Parent_Window(), Title, text,
                                 QMessageBox::Ok | QMessageBox::Cancel)
                   == QMessageBox::Ok
               ? Answer::Ok
               : Answer::Cancel;
}

Prompter::Trust Message_Box_Prompter::Ask_Trust(const Certificate_Question& q)
{
    // The dialog lives on the stack, and the widgets created below are its children, so they are
    // destroyed with it when the function returns.
    QDialog dialog(Parent_Window());
    dialog.setWindowTitle(q.Replaces_Pinned ? QStringLiteral("Server certificate changed")
                                            : QStringLiteral("Unknown server certificate"));
    auto* layout = new QVBoxLayout(&dialog);
    // Labels can be selected with the mouse so that fingerprints can be copied. Each gets an
    // explicit accessible name, and an optional style sheet marks warnings in red.
    auto add_label = [&](QLayout* to, const QString& text, const QString& name, const QString& style = QString()) {
        auto* label = new QLabel(text, &dialog);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAccessibleName(name);
        if (!style.isEmpty())
            label->setStyleSheet(style);
        to->addWidget(label);
        return label;
    };
    if (q.Replaces_Pinned)
        add_label(layout,
                  QStringLiteral("Warning: the server at %1 shows another certificate than the one trusted "
                                 "before. Someone may be impersonating it.\nTrusted so far (SHA-256): %2\n"
                                 "Shown now (SHA-256): %3")
                      .arg(q.Server_Address, q.Pinned_Fingerprint, q.Fingerprint),
                  QStringLiteral("Changed certificate warning"), QStringLiteral("color: #B00000; font-weight: bold;"));
    else
        add_label(layout, QStringLiteral("The server at %1 shows a certificate that is not trusted yet.").arg(q.Server_Address),
                  QStringLiteral("Question"));
    auto* form = new QFormLayout;
    // The captions are Latin-1 literals and are not translated.
    const std::pair<const char*, QString> rows[] = {
        {"Subject", q.Subject},         {"Issuer", q.Issuer},           {"Valid from", q.Valid_From},
        {"Valid to", q.Valid_To},       {"SHA-256", q.Fingerprint},     {"Application URI", q.Application_Uri},
        {"Host names", q.Host_Names},
    };
    for (const auto& [caption, value] : rows) {
        auto* label = new QLabel(value, &dialog);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        label->setAccessibleName(QLatin1String(caption));
        auto* name = new QLabel(QLatin1String(caption) + QLatin1Char(':'), &dialog);
        name->setAccessibleName(QLatin1String(caption));
        // The buddy links each caption to its value for keyboard and accessibility tools.
        name->setBuddy(label);
        form->addRow(name, label);
    }
    layout->addLayout(form);
    // Problems are shown as a bullet list. For example, {"expired", "host mismatch"} becomes
    // "Problems:\n- expired\n- host mismatch".
    if (q.Problems.isEmpty())
        add_label(layout, QStringLiteral("No problem found."), QStringLiteral("Problems"));
    else
        add_label(layout, QStringLiteral("Problems:\n- ") + q.Problems.join(QStringLiteral("\n- ")),
                  QStringLiteral("Problems"), QStringLiteral("color: #B00000;"));
    auto* buttons = new QHBoxLayout;
    // answer is captured by reference by the button lambdas and starts as Reject.
    Trust answer = Trust::Reject;
    const std::pair<const char*, Trust> choices[] = {
        {"Reject", Trust::Reject}, {"Trust once", Trust::Once}, {"Trust always", Trust::Always}};
    for (const auto& [caption, value] : choices) {
        auto* button = new QPushButton(QLatin1String(caption), &dialog);
        button->setAccessibleName(QLatin1String(caption));
        // Reject is both the default and the auto-default button, so pressing Enter chooses
        // Reject.
        button->setAutoDefault(value == Trust::Reject);
        button->setDefault(value == Trust::Reject);
        // Each button records its own value and accepts the dialog. Escape or the close box
        // rejects the dialog, and the return line then gives Reject whatever answer holds.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &answer, v = value] {
            answer = v;
            dialog.accept();
        });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    return dialog.exec() == QDialog::Accepted ? answer : Trust::Reject;
}

Prompter::Answer Message_Box_Prompter::Ask_About_List(const QString& title, const QString& intro,
                                                      const QStringList& lines, const QString& yesText,
                                                      const QString& noText)
{
    QDialog box(Parent_Window());
    box.setObjectName(QStringLiteral("List_Question"));
    box.setWindowTitle(title);
    box.resize(620, 320);
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QLabel(intro, &box);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QListWidget(&box);
    list->setObjectName(QStringLiteral("LB_Lines"));
    list->addItems(lines);
    list->setWordWrap(true);
    list->setAccessibleName(title);
    list->setAccessibleDescription(intro);
    // The stretch factor 1 gives the list all the spare height.
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(&box);
    // The roles decide which button emits accepted and which emits rejected.
    QPushButton* yes = buttons->addButton(yesText, QDialogButtonBox::AcceptRole);
    QPushButton* no = buttons->addButton(noText, QDialogButtonBox::RejectRole);
    yes->setObjectName(QStringLiteral("Btn_Yes"));
    no->setObjectName(QStringLiteral("Btn_No"));
    // The safe choice is the default one: Enter goes back.
    no->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    // This runs after the buttons exist, so they get names from their texts. The list has no
    // caption, Label_For or tooltip, so it keeps the name set above.
    Name_Controls(&box);
    // Escape or the close box counts as No.
    return box.exec() == QDialog::Accepted ? Answer::Yes : Answer::No;
}

} // namespace swx
