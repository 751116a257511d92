/*
 * Builds and runs the communication parameters dialog: a scroll area holding four Category_Panel
 * widgets whose bodies carry controls at fixed pixel positions. FormShow loads the file into a
 * Communication_Parameters record, copies it into the controls with Record_To_Controls and keeps
 * the record read back from the controls in Shown, which Changed and reject compare against later.
 * Move_GroupBoxs sets which controls are enabled from the DHCP choices and sizes each panel body
 * from its lowest control; it runs in the constructor, on each DHCP toggle and on each show.
 * Btn_OKClick reads the controls back, validates, leads the user to a failing box through
 * Fault_Control and Control_Name, and saves only when every check passes. An event filter turns
 * "." in the twenty address boxes into a jump to the next box, and sends the wheel over the
 * bit-rate list to the column's scroll bar.
 */
#include "params/par_gen_window.h"

#include "common/prompter.h"
#include "shell/form_widgets.h"
#include "texts/text_table.h"
#include "project/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace swx {

namespace {

// Pixel sizes of the fixed layout. Labels start at Label_X and fields at Field_X, and every
// full-width field ends at Field_X + Field_Width = 429.
constexpr int Window_Width = 460;
constexpr int Window_Height = 700;
constexpr int Box_Height = 22;
constexpr int Label_X = 14;
constexpr int Field_X = 191;
constexpr int Field_Width = 238;
// The whole NTP panel, header included; Move_GroupBoxs subtracts the header's fixed 26 pixels,
// leaving a body 68 pixels high.
constexpr int Ntp_Panel_Height = 94;

// A label always ends 4 pixels left of the field column, whatever its x: at Label_X it is 191 - 14
// - 4 = 173 pixels wide and 16 high.
QLabel* Make_Label(QWidget* body, const char* name, int x, int y)
{
    auto* l = new QLabel(body);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    l->resize(Field_X - x - 4, 16);
    return l;
}

// Every edit box is Box_Height (22) pixels high; the build functions place it 3 pixels above its
// label's row (label at 12, box at 9).
QLineEdit* Make_Edit(QWidget* body, const QString& name, int x, int y, int width)
{
    auto* e = new QLineEdit(body);
    e->setObjectName(name);
    e->setGeometry(x, y, width, Box_Height);
    return e;
}

// Check boxes are 20 pixels high; the caller's width covers the caption, 415 for a full row (14 +
// 415 = 429, the field column's right edge).
QCheckBox* Make_Check(QWidget* body, const char* name, int x, int y, int width)
{
    auto* c = new QCheckBox(body);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(x, y, width, 20);
    return c;
}

// Four boxes 55 pixels wide with a "." between neighbours: a dotted address at row `y`.
std::array<QLineEdit*, 4> Make_Address(QWidget* body, const char* prefix, int y)
{
    // Boxes are 61 pixels apart: the first box covers 191..245, a 1-pixel gap, the 4-pixel dot at
    // 247, another gap, the next box at 252. The last ends at 374 + 55 = 429, the same right edge
    // as a full-width field.
    static constexpr int Xs[] = {191, 252, 313, 374};
    static constexpr int Dot_Xs[] = {247, 308, 369};
    std::array<QLineEdit*, 4> boxes{};
    // Boxes are named after the prefix with 1..4 appended, so each of the four has its own object
    // name.
    for (int i = 0; i < 4; ++i)
        boxes[std::size_t(i)] = Make_Edit(body, QLatin1String(prefix) + QString::number(i + 1), Xs[i], y, 55);
    for (int x : Dot_Xs) {
        // The dots are kept in no member; the body, as their Qt parent, owns and deletes them.
        auto* dot = new QLabel(QStringLiteral("."), body);
        dot->setGeometry(x, y + 4, 4, 16);
    }
    return boxes;
}

int Bottom(const QWidget* w)
{
    // QRect::bottom() is top + height - 1, so adding 1 gives the first row below the widget: a box
    // at y 149 and 22 high gives 171.
    return w->geometry().bottom() + 1;
}

} // namespace

// ---- Category_Panel --------------------------------------------------------------------------

Category_Panel::Category_Panel(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    // No margins or spacing, so the header and body stack directly and a folded panel is just its
    // header.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Header = new QWidget(this);
    Header->setObjectName(name + QStringLiteral("_Header"));
    // Header_Height returns this fixed 26, which Move_GroupBoxs uses to size the NTP body.
    Header->setFixedHeight(26);
    Header->setAutoFillBackground(true);
    QPalette pal = Header->palette();
    pal.setColor(QPalette::Window, QColor(231, 216, 216));
    Header->setPalette(pal);
    auto* headerLayout = new QHBoxLayout(Header);
    headerLayout->setContentsMargins(8, 0, 4, 0);
    Caption = new QLabel(Header);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(15);
    font.setBold(true);
    Caption->setFont(font);
    Caption->setStyleSheet(QStringLiteral("color: grey;"));
    Chevron = new QToolButton(Header);
    Chevron->setObjectName(name + QStringLiteral("_Chevron"));
    Chevron->setAutoRaise(true);
    Chevron->setArrowType(Qt::UpArrow);
    Chevron->setFocusPolicy(Qt::NoFocus);
    headerLayout->addWidget(Caption, 1);
    headerLayout->addWidget(Chevron);
    // The chevron only toggles the body; Set_Collapsed keeps the arrow in step.
    connect(Chevron, &QToolButton::clicked, this, [this] { Set_Collapsed(!Collapsed()); });

    // Body gets no layout: its controls sit at fixed positions, so its height comes only from
    // Set_Body_Height.
    Body = new QWidget(this);
    Body->setObjectName(name + QStringLiteral("_Body"));
    layout->addWidget(Header);
    layout->addWidget(Body);
}

void Category_Panel::Set_Caption(const QString& caption)
{
    Caption->setText(caption);
}

void Category_Panel::Set_Body_Height(int height)
{
    Body->setFixedHeight(height);
}

bool Category_Panel::Collapsed() const
{
    // isHidden reflects the body's own setHidden, so the answer holds even while the dialog itself
    // is not shown.
    return Body->isHidden();
}

void Category_Panel::Set_Collapsed(bool collapsed)
{
    // Hiding the body lets the column's vertical layout close the gap; the arrow points down while
    // folded, up while open.
    Body->setHidden(collapsed);
    Chevron->setArrowType(collapsed ? Qt::DownArrow : Qt::UpArrow);
}

int Category_Panel::Header_Height() const
{
    return Header->height();
}

// ---- TFParGen --------------------------------------------------------------------------------

TFParGen::TFParGen(App_Context& ctx, QWidget* parent)
    : QDialog(parent)
    , Ctx(ctx)
{
    setObjectName(QStringLiteral("TFParGen"));
    // With CustomizeWindowHint only the listed hints apply: title, system menu and close box, no
    // minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(11);
    setFont(font);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(248, 247, 237));
    setPalette(pal);

    // Start_Window_Column returns the dialog's column layout and fills Title, whose description
    // label Set_Lang sets.
    auto* layout = Start_Window_Column(this, Ctx.Ws.SW_Code, &Title);

    CPG = new QScrollArea(this);
    CPG->setObjectName(QStringLiteral("CPG"));
    CPG->setWidgetResizable(true);
    CPG->setFrameShape(QFrame::NoFrame);
    // The width is fixed, so no horizontal scrolling; the vertical bar is always on, so the
    // viewport width does not change when panels fold or unfold.
    CPG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CPG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With tracking on, the column moves while the thumb is dragged, not only when it is released.
    CPG->verticalScrollBar()->setTracking(true);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("CPG_Column"));
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    CP_Ethernet_Connection = new Category_Panel(QStringLiteral("CP_Ethernet_Connection"), column);
    CP_OPC_UA_Client = new Category_Panel(QStringLiteral("CP_OPC_UA_Client"), column);
    CP_CANopen = new Category_Panel(QStringLiteral("CP_CANopen"), column);
    CP_NTP = new Category_Panel(QStringLiteral("CP_NTP"), column);
    for (Category_Panel* p : {CP_Ethernet_Connection, CP_OPC_UA_Client, CP_CANopen, CP_NTP})
        columnLayout->addWidget(p);
    // The stretch takes any spare height, keeping the panels at the top when some are folded or
    // the window is taller than the column.
    columnLayout->addStretch(1);
    CPG->setWidget(column);
    layout->addWidget(CPG, 1);

    auto* buttons = new Button_Panel(this);
    Btn_OK = new QPushButton(buttons);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    // Fixed positions inside the button panel: OK at 217..326, Cancel at 335..444, both within the
    // 460-pixel window.
    Btn_OK->setGeometry(217, 6, 110, 28);
    Btn_Cancel = new QPushButton(buttons);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(335, 6, 110, 28);
    // With auto-default off on both and no default button, Enter in a box presses neither OK nor
    // Cancel.
    Btn_OK->setAutoDefault(false);
    Btn_Cancel->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
    // Cancel goes through the reject override, so it asks before dropping changes.
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The panels must be filled before the tab order, the address chains and the label links
    // below, which all use these control pointers.
    Build_Ethernet_Panel();
    Build_OPC_UA_Panel();
    Build_CANopen_Panel();
    Build_NTP_Panel();

    // Captions are set once, here; Set_Lang sets the other texts.
    CP_Ethernet_Connection->Set_Caption(QStringLiteral("1. ") + Ctx.Texts.Text(3303));
    CP_OPC_UA_Client->Set_Caption(QStringLiteral("2. ") + Ctx.Texts.Text(406));
    CP_CANopen->Set_Caption(QStringLiteral("3. ") + Ctx.Texts.Text(511));
    CP_NTP->Set_Caption(QStringLiteral("4. ") + Ctx.Texts.Text(718));

    // Tab order: the panels top to bottom, each panel's controls in their order, then the buttons.
    std::vector<QWidget*> order = {E_EthConn_Device_Name, CB_EthConn_En_DHCP_Cable, CB_EthConn_En_DHCP_WiFi,
                                   CB_EthConn_Enable_DNS};
    order.insert(order.end(), E_EthConn_Pri_DNS_IP.begin(), E_EthConn_Pri_DNS_IP.end());
    order.insert(order.end(), E_EthConn_Sec_DNS_IP.begin(), E_EthConn_Sec_DNS_IP.end());
    order.insert(order.end(), E_OPC_UA_Client_IP.begin(), E_OPC_UA_Client_IP.end());
    order.insert(order.end(), E_OPC_UA_Client_SM.begin(), E_OPC_UA_Client_SM.end());
    order.push_back(CB_OPC_UA_Client_En_GAT);
    order.insert(order.end(), E_OPC_UA_Client_GAT.begin(), E_OPC_UA_Client_GAT.end());
    order.insert(order.end(), {E_CANopen_IDDevice, CB_CANopen_Baudrate, CB_CANopen_SetOpe, CB_CANopen_NetOpe,
                               E_CANopen_NetOpe_Delay, E_CANopen_SDO_Timeout, E_NTP_Server_URL, E_NTP_Poll_Time,
                               Btn_OK, Btn_Cancel});
    // Chains the 35 widgets pairwise, 34 calls in all; the hidden connection-type list is left out
    // of the order.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // The client's IP, mask and gateway boxes form one chain of 12, so "." in the fourth IP box
    // moves to the first mask box, and in the fourth mask box to the first gateway box, skipping
    // the gateway check box that the tab order visits.
    std::vector<QLineEdit*> opcua(E_OPC_UA_Client_IP.begin(), E_OPC_UA_Client_IP.end());
    opcua.insert(opcua.end(), E_OPC_UA_Client_SM.begin(), E_OPC_UA_Client_SM.end());
    opcua.insert(opcua.end(), E_OPC_UA_Client_GAT.begin(), E_OPC_UA_Client_GAT.end());
    Chain_Address_Boxes(opcua);
    // The two DNS addresses form a separate chain of 8; "." in the last secondary DNS box has no
    // next box and is dropped.
    std::vector<QLineEdit*> dns(E_EthConn_Pri_DNS_IP.begin(), E_EthConn_Pri_DNS_IP.end());
    dns.insert(dns.end(), E_EthConn_Sec_DNS_IP.begin(), E_EthConn_Sec_DNS_IP.end());
    Chain_Address_Boxes(dns);

    // Boxes of their own row are named after the label beside them; the four boxes of a dotted
    // address are named by their hints.
    Label_For(E_EthConn_Device_Name, L_EthConn_Device_Name);
    Label_For(E_CANopen_IDDevice, L_CANopen_IDDevice);
    Label_For(CB_CANopen_Baudrate, L_CANopen_Baudrate);
    Label_For(E_CANopen_SDO_Timeout, L_CANopen_SDO_Timeout);
    Label_For(E_NTP_Server_URL, L_NTP_Server_URL);
    Label_For(E_NTP_Poll_Time, L_NTP_Poll_Time);

    // The wheel over the bit-rate list scrolls the column instead of changing the choice.
    CB_CANopen_Baudrate->installEventFilter(this);

    // Only the DHCP choices change what is enabled, so only these two check boxes rerun
    // Move_GroupBoxs; toggling the DNS or gateway check box enables nothing.
    connect(CB_EthConn_En_DHCP_Cable, &QCheckBox::toggled, this, &TFParGen::Move_GroupBoxs);
    connect(CB_EthConn_En_DHCP_WiFi, &QCheckBox::toggled, this, &TFParGen::Move_GroupBoxs);

    resize(Window_Width, Window_Height);
    // The height follows the user; the width stays.
    setMinimumWidth(Window_Width);
    setMaximumWidth(Window_Width);
    // Sizes the panel bodies before the first show; FormShow runs it again after loading.
    Move_GroupBoxs();
    Set_Lang();
}

void TFParGen::Build_Ethernet_Panel()
{
    QWidget* body = CP_Ethernet_Connection->Body;
    L_EthConn_Device_Name = Make_Label(body, "L_EthConn_Device_Name", Label_X, 12);
    E_EthConn_Device_Name = Make_Edit(body, QStringLiteral("E_EthConn_Device_Name"), Field_X, 9, Field_Width);
    // QLineEdit cuts text to 31 characters on typing and on setText, so a longer name from the
    // file is shortened when shown; Shown is read back from the controls, so that shortening does
    // not count as a change.
    E_EthConn_Device_Name->setMaxLength(31);
    CB_EthConn_En_DHCP_Cable = Make_Check(body, "CB_EthConn_En_DHCP_Cable", Label_X, 40, 415);
    CB_EthConn_En_DHCP_WiFi = Make_Check(body, "CB_EthConn_En_DHCP_WiFi", Label_X, 68, 415);
    CB_EthConn_Enable_DNS = Make_Check(body, "CB_EthConn_Enable_DNS", Label_X, 96, 415);
    L_EthConn_Primary_DNS = Make_Label(body, "L_EthConn_Primary_DNS", Label_X, 124);
    // Address rows sit 3 pixels above their label rows (121 against 124), like single boxes.
    E_EthConn_Pri_DNS_IP = Make_Address(body, "E_EthConn_Pri_DNS_IP", 121);
    L_EthConn_Secondary_DNS = Make_Label(body, "L_EthConn_Secondary_DNS", Label_X, 152);
    E_EthConn_Sec_DNS_IP = Make_Address(body, "E_EthConn_Sec_DNS_IP", 149);

    // Move_GroupBoxs compares its current text with the second item, so the Wi-Fi DHCP box is
    // enabled only at index 1; this window only ever sets index 0 and keeps the list hidden.
    CB_Connection_Type = new QComboBox(body);
    CB_Connection_Type->setObjectName(QStringLiteral("CB_Connection_Type"));
    CB_Connection_Type->addItems({QStringLiteral("Only Ethernet Cable "), QStringLiteral("Ethernet Cable + Wi-Fi")});
    CB_Connection_Type->setCurrentIndex(0);
    CB_Connection_Type->hide();
}

void TFParGen::Build_OPC_UA_Panel()
{
    QWidget* body = CP_OPC_UA_Client->Body;
    L_OPC_UA_Client_IP = Make_Label(body, "L_OPC_UA_Client_IP", Label_X, 12);
    E_OPC_UA_Client_IP = Make_Address(body, "E_OPC_UA_Client_IP", 9);
    L_OPC_UA_Client_SM = Make_Label(body, "L_OPC_UA_Client_SM", Label_X, 40);
    E_OPC_UA_Client_SM = Make_Address(body, "E_OPC_UA_Client_SM", 37);
    // 14 + 175 = 189 ends before the field column, so the check box shares its row with the
    // gateway boxes and stands in for their label.
    CB_OPC_UA_Client_En_GAT = Make_Check(body, "CB_OPC_UA_Client_En_GAT", Label_X, 68, 175);
    E_OPC_UA_Client_GAT = Make_Address(body, "E_OPC_UA_Client_GAT", 66);
}

void TFParGen::Build_CANopen_Panel()
{
    QWidget* body = CP_CANopen->Body;
    L_CANopen_IDDevice = Make_Label(body, "L_CANopen_IDDevice", Label_X, 12);
    E_CANopen_IDDevice = Make_Edit(body, QStringLiteral("E_CANopen_IDDevice"), Field_X, 9, Field_Width);
    L_CANopen_Baudrate = Make_Label(body, "L_CANopen_Baudrate", Label_X, 40);
    CB_CANopen_Baudrate = new QComboBox(body);
    CB_CANopen_Baudrate->setObjectName(QStringLiteral("CB_CANopen_Baudrate"));
    CB_CANopen_Baudrate->setGeometry(Field_X, 37, Field_Width, Box_Height);
    for (const char* text : Bit_Rate_Texts)
        CB_CANopen_Baudrate->addItem(QLatin1String(text));
    // Nine bit rates plus this empty item make 10 entries, so Record_To_Controls accepts indexes
    // 0..9 and index 9 shows an empty choice.
    CB_CANopen_Baudrate->addItem(QString());
    CB_CANopen_SetOpe = Make_Check(body, "CB_CANopen_SetOpe", Label_X, 68, 415);
    // 14 + 293 = 307, leaving room for the delay box at 313..428 on the same row; that box has no
    // label and Control_Name names it by this check box.
    CB_CANopen_NetOpe = Make_Check(body, "CB_CANopen_NetOpe", Label_X, 96, 293);
    E_CANopen_NetOpe_Delay = Make_Edit(body, QStringLiteral("E_CANopen_NetOpe_Delay"), 313, 94, 116);
    L_CANopen_SDO_Timeout = Make_Label(body, "L_CANopen_SDO_Timeout", Label_X, 124);
    // Its box starts at 252 instead of Field_X, so the label is widened to 252 - 14 - 4 = 234.
    L_CANopen_SDO_Timeout->resize(252 - Label_X - 4, 16);
    E_CANopen_SDO_Timeout = Make_Edit(body, QStringLiteral("E_CANopen_SDO_Timeout"), 252, 121, 177);
}

void TFParGen::Build_NTP_Panel()
{
    QWidget* body = CP_NTP->Body;
    L_NTP_Server_URL = Make_Label(body, "L_NTP_Server_URL", Label_X, 12);
    E_NTP_Server_URL = Make_Edit(body, QStringLiteral("E_NTP_Server_URL"), Field_X, 9, Field_Width);
    L_NTP_Poll_Time = Make_Label(body, "L_NTP_Poll_Time", Label_X, 40);
    E_NTP_Poll_Time = Make_Edit(body, QStringLiteral("E_NTP_Poll_Time"), Field_X, 37, Field_Width);
}

void TFParGen::Chain_Address_Boxes(const std::vector<QLineEdit*>& chain)
{
    // Each box is watched by this dialog, and Dot_Next gains one pair per box; eventFilter uses
    // the first pair whose box matches.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        chain[i]->installEventFilter(this);
        // The last box of a chain gets nullptr, e.g. the fourth gateway box of the 12-box client
        // chain.
        Dot_Next.emplace_back(chain[i], i + 1 < chain.size() ? chain[i + 1] : nullptr);
    }
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event)
{
    // text() is the typed character, so the "." on the keypad matches as well; a key that types
    // anything else passes on. The bit-rate list is not in Dot_Next, so its "." falls through.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String(".")) {
        for (const auto& [box, next] : Dot_Next) {
            if (box != watched)
                continue;
            // The "." never reaches an address box: it moves on to the next box when that one
            // can take the focus, and is dropped otherwise.
            if (next && next->isEnabled() && next->isVisible())
                next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (event->type() == QEvent::Wheel && watched == CB_CANopen_Baudrate) {
        // sendEvent delivers the wheel event synchronously to the scroll bar, and returning true
        // keeps the list from changing its choice.
        QCoreApplication::sendEvent(CPG->verticalScrollBar(), event);
        return true;
    }
    // Every other event on a watched box gets QDialog's default handling.
    return QDialog::eventFilter(watched, event);
}

void TFParGen::Move_GroupBoxs()
{
    // Ethernet connection. The Wi-Fi DHCP choice exists only for the cable + Wi-Fi connection type.
    CB_EthConn_En_DHCP_WiFi->setEnabled(CB_Connection_Type->currentText() == QLatin1String("Ethernet Cable + Wi-Fi"));
    // Ethernet body: the fourth secondary DNS box ends at 149 + 22 = 171, plus 12 pixels gives
    // 183.
    CP_Ethernet_Connection->Set_Body_Height(Bottom(E_EthConn_Sec_DNS_IP[3]) + 12);

    // OPC UA client: an address from DHCP makes address, mask and gateway meaningless here.
    const bool manual = !CB_EthConn_En_DHCP_Cable->isChecked();
    for (auto* group : {&E_OPC_UA_Client_IP, &E_OPC_UA_Client_SM, &E_OPC_UA_Client_GAT})
        for (QLineEdit* e : *group)
            e->setEnabled(manual);
    CB_OPC_UA_Client_En_GAT->setEnabled(manual);
    // The fourth gateway box ends at 66 + 22 = 88, so the body is 100 high.
    CP_OPC_UA_Client->Set_Body_Height(Bottom(E_OPC_UA_Client_GAT[3]) + 12);

    // The SDO timeout box ends at 121 + 22 = 143, so the CANopen body is 155 high.
    CP_CANopen->Set_Body_Height(Bottom(E_CANopen_SDO_Timeout) + 12);
    CP_NTP->Set_Body_Height(Ntp_Panel_Height - CP_NTP->Header_Height());
}

void TFParGen::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    setWindowTitle(t.Text(400));
    Title->L_SW_Desc->setText(t.Text(401));
    Btn_OK->setText(t.Text(402));
    Btn_OK->setToolTip(t.Text(404));
    Btn_Cancel->setText(t.Text(403));
    Btn_Cancel->setToolTip(t.Text(405));

    L_EthConn_Device_Name->setText(t.Text(3304));
    E_EthConn_Device_Name->setToolTip(t.Text(3305));
    CB_EthConn_En_DHCP_Cable->setText(t.Text(3306));
    CB_EthConn_En_DHCP_Cable->setToolTip(t.Text(3307));
    CB_EthConn_En_DHCP_WiFi->setText(t.Text(3308));
    CB_EthConn_En_DHCP_WiFi->setToolTip(t.Text(3309));
    CB_EthConn_Enable_DNS->setText(t.Text(3310));
    CB_EthConn_Enable_DNS->setToolTip(t.Text(3311));
    L_EthConn_Primary_DNS->setText(t.Text(3312));
    L_EthConn_Secondary_DNS->setText(t.Text(3317));
    // Tooltip texts run in steps of one per byte: 3313..3316 and 3318..3321 for the DNS boxes,
    // 408..411, 413..416 and 419..422 for the client boxes.
    for (int i = 0; i < 4; ++i) {
        const std::size_t k = std::size_t(i);
        E_EthConn_Pri_DNS_IP[k]->setToolTip(t.Text(3313 + i));
        E_EthConn_Sec_DNS_IP[k]->setToolTip(t.Text(3318 + i));
        E_OPC_UA_Client_IP[k]->setToolTip(t.Text(408 + i));
        E_OPC_UA_Client_SM[k]->setToolTip(t.Text(413 + i));
        E_OPC_UA_Client_GAT[k]->setToolTip(t.Text(419 + i));
    }

    L_OPC_UA_Client_IP->setText(t.Text(407));
    L_OPC_UA_Client_SM->setText(t.Text(412));
    CB_OPC_UA_Client_En_GAT->setText(t.Text(417));
    CB_OPC_UA_Client_En_GAT->setToolTip(t.Text(418));

    L_CANopen_IDDevice->setText(t.Text(512));
    E_CANopen_IDDevice->setToolTip(t.Text(513));
    L_CANopen_Baudrate->setText(t.Text(514));
    CB_CANopen_Baudrate->setToolTip(t.Text(515));
    CB_CANopen_SetOpe->setText(t.Text(516));
    CB_CANopen_SetOpe->setToolTip(t.Text(517));
    CB_CANopen_NetOpe->setText(t.Text(518));
    CB_CANopen_NetOpe->setToolTip(t.Text(519));
    E_CANopen_NetOpe_Delay->setToolTip(t.Text(520));
    L_CANopen_SDO_Timeout->setText(t.Text(521));
    E_CANopen_SDO_Timeout->setToolTip(t.Text(522));

    L_NTP_Server_URL->setText(t.Text(719));
    E_NTP_Server_URL->setToolTip(t.Text(720));
    L_NTP_Poll_Time->setText(t.Text(721));
    E_NTP_Poll_Time->setToolTip(t.Text(722));

    // The chevron that folds a panel is named after the panel.
    for (Category_Panel* p : {CP_Ethernet_Connection, CP_OPC_UA_Client, CP_CANopen, CP_NTP}) {
        // The constructor sets the captions before its first Set_Lang, so the caption text is
        // already there to copy.
        p->Chevron->setAccessibleName(p->Caption->text());
        p->Chevron->setAccessibleDescription(p->Caption->text());
    }
    Name_Controls(this);
}

void TFParGen::Record_To_Controls(const Communication_Parameters& p)
{
    // Copies the four parts in order, part i to box i.
    auto address = [](const std::array<QLineEdit*, 4>& boxes, const std::array<QString, 4>& values) {
        for (std::size_t i = 0; i < 4; ++i)
            boxes[i]->setText(values[i]);
    };
    E_EthConn_Device_Name->setText(p.Eth_Conn_Device_Name);
    // setChecked emits toggled only when the state changes, so a changed DHCP flag reruns
    // Move_GroupBoxs here.
    CB_EthConn_En_DHCP_Cable->setChecked(p.Eth_Conn_DHCP_Cable);
    CB_EthConn_En_DHCP_WiFi->setChecked(p.Eth_Conn_DHCP_WiFi);
    CB_EthConn_Enable_DNS->setChecked(p.Eth_Conn_Enable_DNS);
    address(E_EthConn_Pri_DNS_IP, p.Eth_Conn_Primary_DNS);
    address(E_EthConn_Sec_DNS_IP, p.Eth_Conn_Secondary_DNS);
    address(E_OPC_UA_Client_IP, p.OPC_UA_Client_IP);
    address(E_OPC_UA_Client_SM, p.OPC_UA_Client_SM);
    CB_OPC_UA_Client_En_GAT->setChecked(p.OPC_UA_Client_EN_GAT);
    address(E_OPC_UA_Client_GAT, p.OPC_UA_Client_GAT);
    E_CANopen_IDDevice->setText(p.CANopen_IDDev);
    // An index outside 0..9 selects nothing (-1), which Controls_To_Record then reads back as -1.
    CB_CANopen_Baudrate->setCurrentIndex(p.CANopen_BAUDRATE >= 0 && p.CANopen_BAUDRATE < CB_CANopen_Baudrate->count()
                                             ? p.CANopen_BAUDRATE
                                             : -1);
    CB_CANopen_SetOpe->setChecked(p.CANopen_Set_Operational);
    CB_CANopen_NetOpe->setChecked(p.CANopen_Network_Start);
    E_CANopen_NetOpe_Delay->setText(p.CANopen_Delay);
    E_CANopen_SDO_Timeout->setText(p.CANopen_SDO_TimeOut);
    E_NTP_Server_URL->setText(p.NTP_Server_URL);
    E_NTP_Poll_Time->setText(p.NTP_Poll_Time);
}

Communication_Parameters TFParGen::Controls_To_Record() const
{
    auto address = [](const std::array<QLineEdit*, 4>& boxes) {
        std::array<QString, 4> values;
        for (std::size_t i = 0; i < 4; ++i)
            values[i] = boxes[i]->text();
        return values;
    };
    // Every one of the record's 18 fields is overwritten below, so the defaults only start the
    // record.
    Communication_Parameters p;
    p.Eth_Conn_Device_Name = E_EthConn_Device_Name->text();
    p.Eth_Conn_DHCP_Cable = CB_EthConn_En_DHCP_Cable->isChecked();
    p.Eth_Conn_DHCP_WiFi = CB_EthConn_En_DHCP_WiFi->isChecked();
    p.Eth_Conn_Enable_DNS = CB_EthConn_Enable_DNS->isChecked();
    p.Eth_Conn_Primary_DNS = address(E_EthConn_Pri_DNS_IP);
    p.Eth_Conn_Secondary_DNS = address(E_EthConn_Sec_DNS_IP);
    p.OPC_UA_Client_IP = address(E_OPC_UA_Client_IP);
    p.OPC_UA_Client_SM = address(E_OPC_UA_Client_SM);
    p.OPC_UA_Client_EN_GAT = CB_OPC_UA_Client_En_GAT->isChecked();
    p.OPC_UA_Client_GAT = address(E_OPC_UA_Client_GAT);
    p.CANopen_IDDev = E_CANopen_IDDevice->text();
    // -1 when nothing is selected, 9 for the empty tenth item.
    p.CANopen_BAUDRATE = CB_CANopen_Baudrate->currentIndex();
    p.CANopen_Set_Operational = CB_CANopen_SetOpe->isChecked();
    p.CANopen_Network_Start = CB_CANopen_NetOpe->isChecked();
    p.CANopen_Delay = E_CANopen_NetOpe_Delay->text();
    p.CANopen_SDO_TimeOut = E_CANopen_SDO_Timeout->text();
    p.NTP_Server_URL = E_NTP_Server_URL->text();
    p.NTP_Poll_Time = E_NTP_Poll_Time->text();
    return p;
}

void TFParGen::FormShow()
{
    Communication_Parameters params;
    // A missing file silently gives defaults; only a file that is not well-formed is reported.
    const Xml_Load_Result loaded = Load_Communication_Parameters(Ctx.Ws.File_ParGen, params);
    if (loaded.Status == Xml_Load_Status::Malformed)
        Ctx.Ask.Error(loaded.Error + QStringLiteral(" The default values are shown instead; the file is replaced "
                                                    "only when you confirm them with OK."));
    Record_To_Controls(params);
    // Applies the enabling rules to the loaded state whether or not a toggled signal fired during
    // loading.
    Move_GroupBoxs();
    // Read back from the controls, not taken from params, so whatever the controls alter on
    // loading (a cut name, an out-of-range bit rate) does not count as a change.
    Shown = Controls_To_Record();
}

bool TFParGen::Changed() const
{
    // Compares every field as text, so typing "01" over "1" counts as a change even though the
    // number is the same.
    return Controls_To_Record() != Shown;
}

void TFParGen::reject()
{
    // "The changes made in this window are not saved. Do you want to discard them?"
    if (Changed() && Ctx.Ask.Ask_Yes_No(Ctx.Texts.Text(1110)) != Prompter::Answer::Yes)
        return;
    QDialog::reject();
}

QWidget* TFParGen::Fault_Control(int fault) const
{
    // Each address owns four consecutive fault texts, one per box: fault 808 falls in 806..809 and
    // gives the client IP's third box.
    const struct {
        int First;
        const std::array<QLineEdit*, 4>* Boxes;
    } addresses[] = {{3412, &E_EthConn_Pri_DNS_IP}, {3416, &E_EthConn_Sec_DNS_IP}, {806, &E_OPC_UA_Client_IP},
                     {810, &E_OPC_UA_Client_SM}, {814, &E_OPC_UA_Client_GAT}};
    for (const auto& a : addresses)
        if (fault >= a.First && fault < a.First + 4)
            return (*a.Boxes)[std::size_t(fault - a.First)];
    // Single boxes have one fault text each; any fault not listed gives nullptr, and Btn_OKClick
    // then shows only the message.
    switch (fault) {
    case 855: return E_CANopen_IDDevice;
    case 856: return E_CANopen_NetOpe_Delay;
    case 857: return E_CANopen_SDO_Timeout;
    case 925: return E_NTP_Poll_Time;
    default: return nullptr;
    }
}

QString TFParGen::Control_Name(const QWidget* control) const
{
    // A box of a dotted address: the address's label and the byte's number ("IP Address 2").
    const struct {
        QString Label;
        const std::array<QLineEdit*, 4>* Boxes;
    } addresses[] = {{L_EthConn_Primary_DNS->text(), &E_EthConn_Pri_DNS_IP},
                     {L_EthConn_Secondary_DNS->text(), &E_EthConn_Sec_DNS_IP},
                     {L_OPC_UA_Client_IP->text(), &E_OPC_UA_Client_IP},
                     {L_OPC_UA_Client_SM->text(), &E_OPC_UA_Client_SM},
                     {CB_OPC_UA_Client_En_GAT->text(), &E_OPC_UA_Client_GAT}};
    for (const auto& a : addresses)
        for (std::size_t i = 0; i < 4; ++i)
            if ((*a.Boxes)[i] == control)
                return a.Label + QLatin1Char(' ') + QString::number(i + 1);
    if (control == E_CANopen_NetOpe_Delay)
        return CB_CANopen_NetOpe->text();
    return control->accessibleName();
}

void TFParGen::Btn_OKClick()
{
    const Communication_Parameters params = Controls_To_Record();
    // Communication_Parameters_Fault returns 0 only when every check passes; otherwise the
    // text-table index of the first failure.
    if (const int fault = Communication_Parameters_Fault(params); fault != 0) {
        QString message = Ctx.Texts.Text(fault);
        if (QWidget* box = Fault_Control(fault)) {
            // Show the box: unfold its panel and scroll it into view; focus it when it can take
            // the focus, and otherwise say where the value is.
            for (Category_Panel* p : {CP_Ethernet_Connection, CP_OPC_UA_Client, CP_CANopen, CP_NTP})
                if (p->isAncestorOf(box))
                    p->Set_Collapsed(false);
            // Activates the layout so the unfolded panel's geometry is current before
            // ensureWidgetVisible computes where to scroll.
            CPG->widget()->layout()->activate();
            CPG->ensureWidgetVisible(box);
            // A disabled box, such as a client address box while cable DHCP is on, cannot take the
            // focus, so the message names where the value is.
            if (box->isEnabled()) {
                box->setFocus(Qt::OtherFocusReason);
                if (auto* edit = qobject_cast<QLineEdit*>(box))
                    edit->selectAll();
            } else {
                message += Ctx.Texts.Text(1117) + Control_Name(box); // " The value is in a box that is disabled now: "
            }
        }
        // The error box comes after the focus move, so the failing box is already in view behind
        // it.
        Ctx.Ask.Error(message);
        return;
    }
    QString error;
    // On a failed save the window stays open and Shown is unchanged, so Cancel still asks before
    // dropping the edits.
    if (!Save_Communication_Parameters(params, Ctx.Ws.File_ParGen, &error)) {
        Ctx.Ask.Error(error);
        return;
    }
    // The dialog closes with the OK result only after the file was written.
    accept();
}

} // namespace swx
