#include "update/boot_window.h"

#include "common/prompter.h"
#include "image/image_builder.h"
#include "project/workspace.h"
#include "shell/form_widgets.h"
#include "texts/text_table.h"
#include "update/boot_job.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace swx {
namespace {

constexpr int Window_Width = 449;
constexpr int Wait_Lines_Shown = 3;

QLabel* Make_Label(QWidget* parent, const char* name, int left, int top)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    return l;
}

QWidget* Make_Panel(QWidget* parent, const char* name, int height)
{
    auto* p = new QWidget(parent);
    p->setObjectName(QLatin1String(name));
    p->setFixedHeight(height);
    return p;
}

void Set_Hint(QWidget* w, const QString& name, const QString& hint)
{
    w->setToolTip(hint);
    w->setAccessibleName(name);
    w->setAccessibleDescription(hint);
}

} // namespace

TFBoot::TFBoot(App_Context& ctx, QWidget* parent)
    : QDialog(parent)
    , Echo(Icmp_Echo)
    , Launch([](const QString& program, const QStringList& parameters, bool hidden, int limitMs,
                const Progress_Function& progress) {
        return Start_Program(program, parameters, hidden, limitMs, progress, Overrun::Leave_Running);
    })
    , Ctx(ctx)
{
    setObjectName(QStringLiteral("TFBoot"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(Window_Font(11));

    Title_Panel* title = nullptr;
    QVBoxLayout* column = Start_Window_Column(this, Ctx.Ws.SW_Code, &title);
    L_SW_Code = title->L_SW_Code;
    L_SW_Desc = title->L_SW_Desc;

    P_IP_Address = Make_Panel(this, "P_IP_Address", 49);
    L_IP_Address = Make_Label(P_IP_Address, "L_IP_Address", 16, 4);
    const char* boxNames[4] = {"E_IP1", "E_IP2", "E_IP3", "E_IP4"};
    for (int k = 0; k < 4; ++k) {
        auto* e = new QLineEdit(QStringLiteral("0"), P_IP_Address);
        e->setObjectName(QLatin1String(boxNames[k]));
        e->setGeometry(35 + 56 * k, 23, 41, 21);
        e->installEventFilter(this);
        E_IP[size_t(k)] = e;
        if (k < 3) {
            QLabel* dot = Make_Label(P_IP_Address, "L_Dot", 35 + 56 * k + 45, 25);
            dot->setObjectName(QStringLiteral("L_Dot%1").arg(k + 1));
            dot->setText(QStringLiteral("."));
        }
    }
    E_IP1 = E_IP[0];
    E_IP2 = E_IP[1];
    E_IP3 = E_IP[2];
    E_IP4 = E_IP[3];
    column->addWidget(P_IP_Address);

    P_Options = Make_Panel(this, "P_Options", 72);
    L_Update_Option = Make_Label(P_Options, "L_Update_Option", 16, 4);
    CB_Update_Options = new QComboBox(P_Options);
    CB_Update_Options->setObjectName(QStringLiteral("CB_Update_Options"));
    CB_Update_Options->setEditable(false);
    CB_Update_Options->setGeometry(35, 23, 382, 22);
    CB_Update_Option_Read_Back = new QCheckBox(P_Options);
    CB_Update_Option_Read_Back->setObjectName(QStringLiteral("CB_Update_Option_Read_Back"));
    CB_Update_Option_Read_Back->setGeometry(16, 50, 400, 19);
    column->addWidget(P_Options);

    // The wait takes the place of the options while the updater runs, so the window keeps its size.
    P_Wait = Make_Panel(this, "P_Wait", 72);
    L_Wait = Make_Label(P_Wait, "L_Wait", 16, 4);
    L_Wait->resize(Window_Width - 32, 17);
    L_Wait_Output = Make_Label(P_Wait, "L_Wait_Output", 16, 24);
    L_Wait_Output->resize(Window_Width - 32, 44);
    L_Wait_Output->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    P_Wait->hide();
    column->addWidget(P_Wait);

    auto* buttons = new Button_Panel(this);
    buttons->setObjectName(QStringLiteral("P_Button"));
    P_Button = buttons;
    Btn_Cancel = new QPushButton(P_Button);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(16, 6, 110, 28);
    Btn_Update = new QPushButton(P_Button);
    Btn_Update->setObjectName(QStringLiteral("Btn_Update"));
    Btn_Update->setGeometry(132, 6, 228, 28);
    for (QPushButton* b : {Btn_Cancel, Btn_Update})
        b->setAutoDefault(false);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFBoot::reject);
    connect(Btn_Update, &QPushButton::clicked, this, [this] { Btn_UpdateClick(); });
    column->addWidget(P_Button);
    column->addStretch(1);

    // Tab order: the address, the options, the buttons.
    QWidget* order[] = {E_IP1, E_IP2, E_IP3, E_IP4, CB_Update_Options, CB_Update_Option_Read_Back, Btn_Cancel,
                        Btn_Update};
    for (size_t k = 1; k < std::size(order); ++k)
        setTabOrder(order[k - 1], order[k]);

    setFixedSize(Window_Width, 69 + 49 + 72 + 40);
    Set_Lang();
}

void TFBoot::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    if (Form_Type == 0) {
        setWindowTitle(t[1000]); // "Update Device by Serial"
        L_SW_Desc->setText(t[1001]); // "Update Device Using the Serial Port"
    } else {
        setWindowTitle(t[1002]); // "Update Device by Ethernet (UDP)"
        L_SW_Desc->setText(t[1003]); // "Update Device Using the Ethernet Port"
    }
    L_SW_Desc->adjustSize();
    L_IP_Address->setText(t[1006]); // "Insert the IP Address of Device"
    L_IP_Address->adjustSize();
    for (int k = 0; k < 4; ++k) {
        // 1021..1024 "Insert first (second, third, fourth) byte of IP Address"
        Set_Hint(E_IP[size_t(k)], t[1021 + k], t[1021 + k]);
    }
    L_Update_Option->setText(t[1014]); // "Select Update Options"
    L_Update_Option->adjustSize();
    // "Firmware + Configuration", "Firmware", "Configuration"; a language change keeps the choice.
    const int chosen = std::max(0, CB_Update_Options->currentIndex());
    CB_Update_Options->clear();
    CB_Update_Options->addItems({t[1015], t[1016], t[1017]});
    CB_Update_Options->setCurrentIndex(chosen);
    Set_Hint(CB_Update_Options, t[1014], t[1032]); // "Select the operation to do in update"
    CB_Update_Option_Read_Back->setText(t[1018]); // "Read Back"
    // "Enable or disable the possibility to read back the Firmware/Configuration"
    Set_Hint(CB_Update_Option_Read_Back, t[1018], t[1033]);
    Btn_Cancel->setText(t[1019]); // "Cancel"
    Set_Hint(Btn_Cancel, t[1019], t[1034]); // "Exit without to do the Update"
    Btn_Update->setText(t[1020]); // "Execute Update Firmware"
    Set_Hint(Btn_Update, t[1020], t[1035]); // "Start the update of Device"
}

void TFBoot::FormShow()
{
    Set_Lang();
    CB_Update_Options->setCurrentIndex(0);
    L_SW_Code->setText(Ctx.Ws.SW_Code);
    L_SW_Code->adjustSize();
    P_IP_Address->show();
    Show_Wait(false);
    if (!Ctx.Ws.Last_IP_Address.isEmpty()) {
        const IP_Parts ip = Split_IP_Address(Ctx.Ws.Last_IP_Address);
        if (ip.Ok)
            for (int k = 0; k < 4; ++k)
                E_IP[size_t(k)]->setText(ip.Parts[size_t(k)]);
    }
    CB_Update_Options->setCurrentIndex(std::clamp(Ctx.Ws.Update_Option, 0, 2));
    CB_Update_Option_Read_Back->setChecked(Ctx.Ws.Read_Back);
    E_IP1->setFocus(Qt::TabFocusReason);
    E_IP1->selectAll();
}

QString TFBoot::IP_Text() const
{
    QStringList parts;
    for (const QLineEdit* e : E_IP)
        parts.append(e->text());
    return parts.join(QLatin1Char('.'));
}

bool TFBoot::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QLatin1String(".")) {
            // A typed "." moves on to the next box; in the last box it is dropped.
            for (int k = 0; k < 3; ++k) {
                if (watched == E_IP[size_t(k)]) {
                    QLineEdit* next = E_IP[size_t(k) + 1];
                    next->setFocus(Qt::TabFocusReason);
                    next->selectAll();
                    return true;
                }
            }
            if (watched == E_IP4)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFBoot::Set_Busy(bool busy)
{
    Is_Busy = busy;
    P_IP_Address->setEnabled(!busy);
    P_Options->setEnabled(!busy);
    P_Button->setEnabled(!busy);
    if (!busy)
        Btn_Update->setFocus(Qt::OtherFocusReason);
}

void TFBoot::reject()
{
    if (Is_Busy)
        return;
    QDialog::reject();
}

void TFBoot::closeEvent(QCloseEvent* event)
{
    if (Is_Busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TFBoot::Send_Ping()
{
    Last_Ping = swx::Send_Ping(IP_Text(), Echo, [] { QCoreApplication::processEvents(); });
    ping_res = Last_Ping.Status;
    return Last_Ping.Answered;
}

bool TFBoot::Compile_XML_Parameter_New_Boot()
{
    Boot_Job job = Boot_Job::Of(Ctx.Ws.Dir_Master, Ctx.Ws.Project_Dir, IP_Text(), CB_Update_Options->currentIndex(),
                                CB_Update_Option_Read_Back->isChecked());
    job.Boot_Port = Job_Boot_Port;
    job.Boot_Port_Sec = Job_Boot_Port_Sec;
    QString error;
    if (swx::Compile_XML_Parameter_New_Boot(job, Ctx.Ws.Dir_Workspace, &error))
        return true;
    Ctx.Ask.Error(Ctx.Texts[1029] + error); // "Error!!! The update job file cannot be written: "
    return false;
}

void TFBoot::Btn_UpdateClick()
{
    // A click while a check or the updater runs is refused (the button is disabled then, and a
    // click already queued lands here).
    if (Is_Busy)
        return;
    Set_Busy(true);
    if (!Send_Ping()) {
        Set_Busy(false);
        if (Last_Ping.Not_Permitted)
            // "Error!!! This computer does not let the configurator send ICMP echo requests: "
            Ctx.Ask.Error(Ctx.Texts[1030] + Last_Ping.Error);
        else if (ping_res == 2)
            Ctx.Ask.Warning(Ctx.Texts[1036]); // "Device Not Found!"
        else
            Ctx.Ask.Error(Ctx.Texts[1037]); // "Error!!! Check the Ip Address"
        return;
    }
    Ctx.Ws.Last_IP_Address = IP_Text();
    Ctx.Ws.Update_Option = CB_Update_Options->currentIndex();
    Ctx.Ws.Read_Back = CB_Update_Option_Read_Back->isChecked();
    if (!Compile_XML_Parameter_New_Boot()) {
        Set_Busy(false);
        return;
    }
    Show_Wait(true);
    Show_Progress({});
    // The updater reads the job beside itself; a job written elsewhere is named to it.
    QStringList updaterArgs;
    if (Ctx.Ws.Dir_Workspace != Ctx.Ws.Dir_Program)
        updaterArgs.append(Job_File_Path(Ctx.Ws.Dir_Workspace));
    Last_Launch = Launch(Updater_Program_Path(Ctx.Ws.Dir_Program), updaterArgs, false, Wait_Limit_Ms,
                         [this](const Launch_Progress& p) { Show_Progress(p); });
    // Input that arrived during the wait reaches disabled controls and is dropped.
    QCoreApplication::processEvents();
    Show_Wait(false);
    Set_Busy(false);
    Report_Launch(Last_Launch);
}

void TFBoot::Show_Wait(bool shown)
{
    Wait_Lines.clear();
    L_Wait_Output->clear();
    P_Options->setVisible(!shown);
    P_Wait->setVisible(shown);
}

void TFBoot::Show_Progress(const Launch_Progress& p)
{
    // "Updating the device, please wait: %d s"
    L_Wait->setText(Ctx.Texts[1025].replace(QLatin1String("%d"), QString::number(p.Elapsed_Ms / 1000)));
    if (!p.New_Lines.isEmpty()) {
        Wait_Lines += p.New_Lines;
        while (Wait_Lines.size() > Wait_Lines_Shown)
            Wait_Lines.removeFirst();
        L_Wait_Output->setText(Wait_Lines.join(QLatin1Char('\n')));
    }
    QCoreApplication::processEvents();
}

void TFBoot::Report_Launch(const Launch_Result& r)
{
    const Text_Table& t = Ctx.Texts;
    switch (r.Outcome) {
    case Launch_Result::Kind::Finished:
        if (r.Exit_Code != 0)
            Ctx.Ask.Error(t[1027] + r.Failure_Reason()); // "Error!!! The update failed: "
        break;
    case Launch_Result::Kind::Crashed:
        Ctx.Ask.Error(t[1027] + r.Error); // "Error!!! The update failed: "
        break;
    case Launch_Result::Kind::Not_Started:
        Ctx.Ask.Error(t[1026] + r.Error); // "Error!!! The updater cannot be started: "
        break;
    case Launch_Result::Kind::Timed_Out:
        // "The updater did not end within 150 s: it goes on running, the configurator no longer waits for it"
        Ctx.Ask.Warning(t[1028]);
        break;
    }
}

void Update_Device(App_Context& ctx, TFBoot& boot)
{
    QString error;
    if (!Build_And_Write_Banks(Image_Files::Of(ctx.Ws), ctx.Ws.Project_Dir, &error)) {
        ctx.Ask.Error(error);
        return;
    }
    boot.Form_Type = 1;
    boot.FormShow();
    boot.exec();
}

} // namespace swx
