/*
 * Builds and drives the main window: a window of fixed size whose labels and image buttons sit at
 * absolute positions, one row per step. The constructor creates every widget, connects each button
 * to Btn_Click, sets up the update timer, and finally calls Set_Lang to fill in every text from
 * the text table. Btn_Click sends new, open, close, about and options to built-in handlers. Other
 * buttons need an active project and go to the callbacks Map_Action and Step_Action. Those
 * callbacks and the dialog pointers may be empty and are checked before each use. Settings are
 * saved after the options dialog is accepted and again when the window closes.
 */
#include "shell/main_window.h"

#include "shell/about_dialog.h"
#include "shell/form_widgets.h"
#include "shell/images_widgets.h"
#include "shell/new_project_dialog.h"
#include "shell/open_conf_dialog.h"
#include "texts/text_ids.h"
#include "texts/text_table.h"
#include "project/version_check.h"
#include "project/workspace.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace swx {
namespace {

const QColor Grey(112, 112, 112);

QFont Verdana(int pixels, bool bold = false)
{
    return Window_Font(pixels, bold);
}

QLabel* Make_Label(QWidget* parent, const char* name, int left, int top, const QFont& font, const QColor& color)
{
    auto* l = new QLabel(parent);
    // Texts from language files and project names are shown as typed, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// The icon is drawn at exactly the icon size, so it is never scaled again when painted.
Image_Button* Make_Button(QWidget* parent, const char* name, QRect geometry, Picture picture, int iconSize)
{
    auto* b = new Image_Button(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setIcon(Draw_Icon(picture, iconSize));
    return b;
}

} // namespace

TFOrvaloFirmWare::TFOrvaloFirmWare(App_Context& ctx, QWidget* parent)
    : QWidget(parent)
    , Ctx(ctx)
{
    setObjectName(QStringLiteral("TFOrvaloFirmWare"));
    // Single border, system menu and close box only.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The absolute positions below assume this 694 x 572 size; the link placement further down
    // uses the width directly.
    setFixedSize(694, 572);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(248, 247, 237));
    setPalette(pal);
    setFont(Verdana(11));

    L_SW_Code = Make_Label(this, "L_SW_Code", 16, 8, Verdana(32), Grey);
    L_SW_Desc = Make_Label(this, "L_SW_Desc", 16, 42, Verdana(11, true), Grey);

    LL_Update = new QLabel(this);
    LL_Update->setObjectName(QStringLiteral("LL_Update"));
    // The label stays hidden until an update check succeeds. It uses rich text because it shows a
    // link, and activating the link passes the address to Open_Web_Address, where a test opener
    // can catch it.
    LL_Update->setGeometry(208, 19, 294, 17);
    LL_Update->setTextFormat(Qt::RichText);
    LL_Update->setCursor(Qt::PointingHandCursor);
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this, [](const QString& link) { Open_Web_Address(link); });

    Btn_Info = Make_Button(this, "Btn_Info", {516, 8, 50, 50}, Picture::Info, 34);
    Btn_Opz = Make_Button(this, "Btn_Opz", {574, 8, 50, 50}, Picture::Options, 34);
    Btn_Close = Make_Button(this, "Btn_Close", {632, 8, 50, 50}, Picture::Close, 34);

    L_Begin = Make_Label(this, "L_Begin", 16, 84, Verdana(11, true), Grey);
    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(80, 70, 348, 36);
    Shape2->setFrameShape(QFrame::Box);
    Shape2->setLineWidth(1);
    QPalette silver = Shape2->palette();
    silver.setColor(QPalette::WindowText, QColor(192, 192, 192));
    Shape2->setPalette(silver);
    L_Name_Conf = Make_Label(this, "L_Name_Conf", 87, 75, Verdana(11), QColor(40, 40, 40));
    L_Name_Conf_L2 = Make_Label(this, "L_Name_Conf_L2", 87, 88, Verdana(11, true), QColor(40, 40, 40));

    // The step rows are 44 pixels apart from y 128, so step 8 sits at 128 + 7 x 44 = 436.
    for (int k = 1; k <= 8; ++k) {
        const QByteArray name = "L_Step_" + QByteArray::number(k);
        L_Step[k] = Make_Label(this, name.constData(), 16, 128 + 44 * (k - 1), Verdana(11, true), Grey);
    }
    const int icon = 26;
    Btn_New = Make_Button(this, "Btn_New", {80, 112, 170, 36}, Picture::New_Configuration, icon);
    Btn_Open = Make_Button(this, "Btn_Open", {258, 112, 170, 36}, Picture::Open_Configuration, icon);
    Btn_Prm_Gen = Make_Button(this, "Btn_Prm_Gen", {80, 156, 170, 36}, Picture::Communication, icon);
    Btn_OPC_UA_Client_Access =
        Make_Button(this, "Btn_OPC_UA_Client_Access", {80, 200, 170, 36}, Picture::Opc_Ua, icon);
    Btn_SDO_Server_CANopen =
        Make_Button(this, "Btn_SDO_Server_CANopen", {80, 244, 170, 36}, Picture::Sdo_Server, icon);
    Btn_SDO_Client_CANopen =
        Make_Button(this, "Btn_SDO_Client_CANopen", {80, 288, 170, 36}, Picture::Sdo_Client, icon);
    Btn_PDO_CANopen = Make_Button(this, "Btn_PDO_CANopen", {80, 332, 170, 36}, Picture::Pdo, icon);
    Btn_CANopen_EDS = Make_Button(this, "Btn_CANopen_EDS", {80, 376, 170, 36}, Picture::Eds_File, icon);
    Btn_CreateBin = Make_Button(this, "Btn_CreateBin", {80, 420, 170, 36}, Picture::Update_Device, icon);
    Btn_Data_Map = Make_Button(this, "Btn_Data_Map", {258, 244, 170, 36}, Picture::Data_Map, icon);
    // Step_Button is indexed like L_Step. Entries 0 and 1 are null because step 1 uses Btn_New and
    // Btn_Open, which Btn_Click handles on its own, and Btn_Click looks up only steps 2 to 8 here.
    Step_Button = {nullptr,          nullptr, Btn_Prm_Gen, Btn_OPC_UA_Client_Access, Btn_SDO_Server_CANopen,
                   Btn_SDO_Client_CANopen, Btn_PDO_CANopen, Btn_CANopen_EDS, Btn_CreateBin};

    L_Brontel = new Click_Label(this);
    L_Brontel->setTextFormat(Qt::PlainText);
    L_Brontel->setObjectName(QStringLiteral("L_Brontel"));
    L_Brontel->setFont(Verdana(11, true));
    QPalette grey = L_Brontel->palette();
    grey.setColor(QPalette::WindowText, Grey);
    L_Brontel->setPalette(grey);
    L_Brontel->setText(Maker_Web_Address());
    L_Brontel->adjustSize();
    // The address keeps inside the window when it is longer than the designed space.
    L_Brontel->move(std::min(565, 694 - 10 - L_Brontel->width()), L_Step[8]->y());
    connect(L_Brontel, &Click_Label::clicked, this, [] { Open_Web_Address(Home_Page_Url()); });

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // A line at y 471, 51 pixels below the top of the last button row.
    Shape1->setGeometry(10, 420 + 51, 674, 1);
    Shape1->setFrameShape(QFrame::HLine);
    Shape1->setFrameShadow(QFrame::Plain);
    Shape1->setPalette(silver);

    for (Image_Button* b : {Btn_Info, Btn_Opz, Btn_Close, Btn_New, Btn_Open, Btn_Prm_Gen, Btn_OPC_UA_Client_Access,
                            Btn_SDO_Server_CANopen, Btn_SDO_Client_CANopen, Btn_PDO_CANopen, Btn_CANopen_EDS,
                            Btn_CreateBin, Btn_Data_Map})
        connect(b, &QAbstractButton::clicked, this, [this, b] { Btn_Click(b); });

    // The update check: the first query a minute after start, then every two hours.
    Timer_Update = new QTimer(this);
    Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
    Timer_Update->setInterval(60000);
    connect(Timer_Update, &QTimer::timeout, this, [this] { Timer_UpdateTimer(); });
    // The timer starts only when both internet access and update checks are enabled.
    Apply_Update_Timer();

    setWindowTitle(Ctx.Ws.SW_Title);
    L_SW_Code->setText(Ctx.Ws.SW_Code);
    L_SW_Code->adjustSize();
    L_SW_Desc->setText(Ctx.Ws.SW_Desc);
    L_SW_Desc->adjustSize();
    // Set_Lang comes last because it sets text on every widget created above.
    Set_Lang();
}

TFOrvaloFirmWare::~TFOrvaloFirmWare() = default;

void TFOrvaloFirmWare::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    L_Begin->setText(t[0]);
    L_Begin->adjustSize();
    for (int k = 1; k <= 8; ++k) {
        L_Step[k]->setText(t[k]);
        L_Step[k]->adjustSize();
    }
    Btn_Info->setToolTip(t[12]);
    Btn_Opz->setToolTip(t[13]);
    Btn_Close->setToolTip(t[14]);
    // Each entry pairs a button with the text-table indexes of its caption and its tooltip.
    struct Step_Text {
        Image_Button* Button;
        int Caption;
        int Hint;
    };
    const Step_Text steps[] = {
        {Btn_New, 15, 22},         {Btn_Open, 16, 23},         {Btn_Prm_Gen, 20, 24},
        {Btn_OPC_UA_Client_Access, 21, 25}, {Btn_SDO_Server_CANopen, 38, 39}, {Btn_SDO_Client_CANopen, 40, 41},
        {Btn_PDO_CANopen, 42, 43}, {Btn_CANopen_EDS, 44, 45}, {Btn_CreateBin, 17, 26},
        {Btn_Data_Map, 3520, 3521},
    };
    for (const Step_Text& s : steps) {
        s.Button->setText(t[s.Caption]);
        s.Button->setToolTip(t[s.Hint]);
    }
    // The link is refreshed in the new language only while an update is being shown.
    if (LL_Update->isVisibleTo(this))
        LL_Update->setText(Link_Html(Checker.Download_Url(), t[19]));
    Set_Name_Conf();
    // This runs after all texts are set, so accessible names follow the language.
    Name_Controls(this);
}

void TFOrvaloFirmWare::Set_Name_Conf()
{
    const Text_Table& t = Ctx.Texts;
    // With a project open, the second line shows its name; otherwise both lines come from the text
    // table.
    if (Ctx.Ws.Project_Active()) {
        L_Name_Conf->setText(t[11]);
        L_Name_Conf_L2->setText(Ctx.Ws.Project_Name);
    } else {
        L_Name_Conf->setText(t[9]);
        L_Name_Conf_L2->setText(t[10]);
    }
    // Both lines stay inside the frame around them.
    for (QLabel* l : {L_Name_Conf, L_Name_Conf_L2}) {
        l->adjustSize();
        // Capping at 336 keeps text that starts at x 87 within x 423, inside the frame that runs
        // from x 80 to 428.
        l->resize(std::min(l->width(), 336), l->height());
    }
}

void TFOrvaloFirmWare::Change_Language()
{
    Set_Lang();
    // Empty callbacks are skipped.
    for (auto& f : Language_Windows)
        if (f)
            f();
}

void TFOrvaloFirmWare::Btn_Click(QAbstractButton* sender)
{
    if (sender == Btn_New) {
        Create_New_Project();
        return;
    }
    if (sender == Btn_Open) {
        Open_Project();
        return;
    }
    if (sender == Btn_Close) {
        close();
        return;
    }
    if (sender == Btn_Info) {
        if (About) {
            About->FormShow();
            About->exec();
        }
        return;
    }
    if (sender == Btn_Opz) {
        if (Soft_Options) {
            Soft_Options->FormShow();
            // Settings are saved only on acceptance; a failed save is reported. The timer is
            // applied again either way, since the options may have switched internet or update
            // checks on or off.
            if (Soft_Options->exec() == QDialog::Accepted) {
                QString error;
                if (!Ctx.Ws.Save_Setting(&error))
                    Ctx.Ask.Error(error);
                Apply_Update_Timer();
            }
        }
        return;
    }
    // Every button past this point needs an active project; without one the user sees an error and
    // nothing else happens.
    if (!Ctx.Ws.Project_Active()) {
        Ctx.Ask.Error(Ctx.Texts[Txt::Project_Not_Valid]);
        return;
    }
    if (sender == Btn_Data_Map) {
        if (Map_Action)
            Map_Action();
        return;
    }
    // If no step matches or its callback is empty, the click does nothing.
    for (int k = 2; k <= 8; ++k)
        if (sender == Step_Button[k] && Step_Action[k])
            Step_Action[k]();
}

void TFOrvaloFirmWare::Create_New_Project()
{
    if (!New_Project)
        return;
    New_Project->FormShow();
    if (New_Project->exec() == QDialog::Accepted) {
        // After acceptance the name lines are refreshed first, so the window is current before the
        // owner is told.
        Set_Name_Conf();
        if (Project_Changed)
            Project_Changed();
    }
}

void TFOrvaloFirmWare::Open_Project()
{
    if (!Open_Conf)
        return;
    Open_Conf->FormShow();
    if (Open_Conf->exec() != QDialog::Accepted)
        return;
    // The dialog supplies the configuration name, and the window shows it and notifies the owner.
    Ctx.Ws.Open_Project(Open_Conf->Name_Conf);
    Set_Name_Conf();
    if (Project_Changed)
        Project_Changed();
}

void TFOrvaloFirmWare::Apply_Update_Timer()
{
    if (Ctx.Ws.Enable_Internet && Ctx.Ws.Enable_Update) {
        // A running timer keeps its countdown.
        if (!Timer_Update->isActive())
            Timer_Update->start();
    } else {
        // Stopping also drops any countdown in progress, so turning checks on again waits a full
        // interval.
        Timer_Update->stop();
    }
}

void TFOrvaloFirmWare::Timer_UpdateTimer()
{
    // Stopping and then restarting at the end means the next query comes one full interval after
    // this check finishes.
    Timer_Update->stop();
    if (Checker.Check_Version(Ctx.Ws.SW_Code)) {
        LL_Update->setText(Link_Html(Checker.Download_Url(), Ctx.Texts[19]));
        LL_Update->show();
        // The label that has just been shown is named as well, when its text holds a link.
        Name_Controls(this);
    } else {
        // The link is hidden whenever the check returns false.
        LL_Update->hide();
    }
    Timer_Update->setInterval(7200000);
    Timer_Update->start();
}

void TFOrvaloFirmWare::closeEvent(QCloseEvent* event)
{
    QString error;
    if (!Ctx.Ws.Save_Setting(&error))
        Ctx.Ask.Error(error);
    event->accept();
}

} // namespace swx
