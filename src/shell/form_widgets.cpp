#include "shell/form_widgets.h"

#include <QApplication>
#include <QMessageBox>

namespace swx {

Title_Panel::Title_Panel(const QString& code, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("P_Title"));
    setFixedHeight(69);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    L_SW_Code = new QLabel(code, this);
    L_SW_Code->setObjectName(QStringLiteral("L_SW_Code"));
    QFont big(QStringLiteral("Verdana"));
    big.setPixelSize(32);
    L_SW_Code->setFont(big);
    L_SW_Code->setStyleSheet(QStringLiteral("color: grey;"));
    L_SW_Code->move(16, 8);
    L_SW_Desc = new QLabel(this);
    L_SW_Desc->setObjectName(QStringLiteral("L_SW_Desc"));
    QFont bold(QStringLiteral("Verdana"));
    bold.setPixelSize(11);
    bold.setBold(true);
    L_SW_Desc->setFont(bold);
    L_SW_Desc->move(16, 42);
    L_SW_Desc->setMinimumWidth(400);
}

Button_Panel::Button_Panel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("P_Buttons"));
    setFixedHeight(40);
}

namespace {
QWidget* Parent_Window()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}
} // namespace

void Message_Box_Prompter::Error(const QString& text)
{
    QMessageBox::critical(Parent_Window(), QApplication::applicationDisplayName(), text);
}

void Message_Box_Prompter::Warning(const QString& text)
{
    QMessageBox::warning(Parent_Window(), QApplication::applicationDisplayName(), text);
}

void Message_Box_Prompter::Information(const QString& text)
{
    QMessageBox::information(Parent_Window(), QApplication::applicationDisplayName(), text);
}

Prompter::Answer Message_Box_Prompter::Ask_Yes_No(const QString& text)
{
    return QMessageBox::question(Parent_Window(), QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

Prompter::Answer Message_Box_Prompter::Ask_Yes_No_Cancel(const QString& text)
{
    switch (QMessageBox::question(Parent_Window(), QApplication::applicationDisplayName(), text,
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
    return QMessageBox::question(Parent_Window(), QApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok | QMessageBox::Cancel)
                   == QMessageBox::Ok
               ? Answer::Ok
               : Answer::Cancel;
}

} // namespace swx
