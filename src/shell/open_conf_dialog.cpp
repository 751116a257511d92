#include "shell/open_conf_dialog.h"

#include "shell/form_widgets.h"
#include "texts/text_table.h"
#include "project/workspace.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace swx {

TFOpenConf::TFOpenConf(App_Context& ctx, QWidget* parent)
    : QDialog(parent)
    , Ctx(ctx)
{
    setObjectName(QStringLiteral("TFOpenConf"));
    resize(377, 351);

    Title_Panel* title = nullptr;
    auto* column = Start_Window_Column(this, Ctx.Ws.SW_Code, &title);
    L_SW_Code = title->L_SW_Code;
    L_SW_Desc = title->L_SW_Desc;

    // The list follows the window's size: 16 from the left and right edges, 6 above the buttons.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 1, 16, 6);
    body->setSpacing(7);
    Label1 = new QLabel(this);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setObjectName(QStringLiteral("Label1"));
    body->addWidget(Label1);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    body->addWidget(ListBox1, 1);
    column->addLayout(body, 1);

    // The buttons keep to the right edge.
    auto* buttons = new Button_Panel(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 6, 16, 6);
    row->setSpacing(8);
    row->addStretch(1);
    Btn_OK = new QPushButton(buttons);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setFixedSize(110, 28);
    Btn_Cancel = new QPushButton(buttons);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setFixedSize(110, 28);
    // Enter presses the focused button, and OK while the list has the focus.
    Btn_OK->setAutoDefault(true);
    Btn_Cancel->setAutoDefault(true);
    row->addWidget(Btn_OK);
    row->addWidget(Btn_Cancel);
    column->addWidget(buttons);

    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // A double-click on a project opens it, as does Enter (OK is the default button).
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        ListBox1->setCurrentItem(item);
        ListBox1Click();
        accept();
    });
    Btn_OK->setDefault(true);
    Label_For(ListBox1, Label1);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Set_Lang();
}

void TFOpenConf::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    setWindowTitle(t[200]);
    L_SW_Desc->setText(t[201]);
    Label1->setText(t[202]);
    Btn_OK->setText(t[203]);
    Btn_Cancel->setText(t[204]);
    ListBox1->setToolTip(t[205]);
    Btn_OK->setToolTip(t[206]);
    Btn_Cancel->setToolTip(t[207]);
    Name_Controls(this);
}

void TFOpenConf::FormShow()
{
    const Workspace& ws = Ctx.Ws;
    // Listed in alphabetical order, whatever order the file system gives.
    QStringList projects = ws.Load_Existing_Configuration();
    std::stable_sort(projects.begin(), projects.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->clear();
        ListBox1->addItems(projects);
    }
    // The active project's name is the part of Project_Dir after the projects folder.
    QString active;
    if (!ws.Project_Dir.isEmpty() && ws.Project_Dir.size() > ws.Dir_Projects.size())
        active = ws.Project_Dir.mid(ws.Dir_Projects.size() + 1);
    int row = Workspace::Search_Open_Conf(active, projects);
    if (row < 0 && !projects.isEmpty())
        row = 0;
    ListBox1->setCurrentRow(row);
    ListBox1Click();
    ListBox1->setFocus(Qt::OtherFocusReason);
}

void TFOpenConf::ListBox1Click()
{
    const QListWidgetItem* item = ListBox1->currentItem();
    Name_Conf = item ? item->text() : QString();
}

} // namespace swx
