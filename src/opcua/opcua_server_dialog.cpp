/*
 * Builds the add/modify dialog for one OPC UA server from fixed coordinates and moves its rows to
 * suit the chosen authorization. Add_Server and Modify_Server set the mode, load or clear the
 * controls through FormShow, and run the dialog modally. On OK they copy every control back into
 * the record; on Cancel the record is left unchanged. CB_Auth drives Change_Fields, which shows,
 * places and sizes; CB_Sec_Type drives Check_Authorization, which locks the policy list. OK closes
 * only when Controlla_Dati finds the required fields of the current authorization filled.
 */
#include "opcua/opcua_server_dialog.h"

#include "opcua/opcua_domains.h"
#include "project/workspace.h"
#include "shell/form_widgets.h"
#include "texts/text_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace swx {

namespace {

constexpr int Dialog_Width = 407;
// Coordinates are given from the top of the whole dialog; Place_Row subtracts Title_Height to turn
// them into body coordinates.
constexpr int Title_Height = 69;
constexpr int Button_Panel_Height = 40;
constexpr int Label_X = 16;
constexpr int Field_X = 134;
constexpr int Field_Width = 251;
constexpr int Field_Height = 21;
constexpr int Multi_Line_Height = 89;
constexpr int Bottom_Margin = 15;

// Tops of the label and of the field of the rows that move, from the top of the dialog, by
// authorization: Anonymous, Username and Password, Certificate.
struct Row_Tops {
    int Label, Field;
};
struct Layout_For_Authorization {
    Row_Tops User, Pass, Certificate, Priv_Key, Sec_Type, Sec_Policy, Mnemonic;
};
// Indexed by CB_Auth's index. Rows a layout hides hold {0, 0} and are never placed, since
// Change_Fields places only visible rows. With Username and Password, for example, the Mnemonic
// field sits at 296, which is 64 pixels lower than in the Anonymous layout.
constexpr Layout_For_Authorization Layouts[] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {171, 168}, {203, 200}, {235, 232}},
    {{171, 168}, {203, 200}, {0, 0}, {0, 0}, {235, 232}, {267, 264}, {299, 296}},
    {{0, 0}, {0, 0}, {171, 168}, {271, 268}, {371, 368}, {403, 400}, {435, 432}},
};

QLabel* Make_Label(QWidget* body, const char* name)
{
    auto* l = new QLabel(body);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    // Width 114 = Field_X - Label_X - 4, so each label ends 4 pixels before its field.
    l->resize(Field_X - Label_X - 4, 17);
    return l;
}

QLineEdit* Make_Line(QWidget* body, const char* name)
{
    auto* e = new QLineEdit(body);
    e->setObjectName(QLatin1String(name));
    // Entries are kept as typed, however long (a file may hold long texts too).
    e->setMaxLength(std::numeric_limits<int>::max());
    e->resize(Field_Width, Field_Height);
    return e;
}

QPlainTextEdit* Make_Multi_Line(QWidget* body, const char* name)
{
    auto* e = new QPlainTextEdit(body);
    e->setObjectName(QLatin1String(name));
    // Tab leaves the field instead of typing a tab, so the tab order set in the constructor holds.
    e->setTabChangesFocus(true);
    e->resize(Field_Width, Multi_Line_Height);
    return e;
}

QComboBox* Make_List(QWidget* body, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(body);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->resize(Field_Width, Field_Height);
    return c;
}

// "Empty" for the required fields: nothing left once blanks are trimmed.
bool Blank(const QString& text)
{
    // So an entry of only spaces counts as missing.
    return text.trimmed().isEmpty();
}

} // namespace

TFOPC_UA_Add_Server::TFOPC_UA_Add_Server(App_Context& ctx, QWidget* parent)
    : QDialog(parent)
    , Ctx(ctx)
{
    setObjectName(QStringLiteral("TFOPC_UA_Add_Server"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(Window_Font(11));

    auto* column = Start_Window_Column(this, Ctx.Ws.SW_Code, &Title);
    // The body's coordinates are the dialog's less the title panel.
    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("P_Body"));
    column->addWidget(Body, 1);

    CB_OPC_UA_Server_Enable = new QCheckBox(Body);
    CB_OPC_UA_Server_Enable->setObjectName(QStringLiteral("CB_OPC_UA_Server_Enable"));
    // 75 from the dialog's top, which is 6 in the body.
    CB_OPC_UA_Server_Enable->setGeometry(16, 75 - Title_Height, 369, 17);

    L_Server_Add = Make_Label(Body, "L_Server_Add");
    E_Server_Add = Make_Line(Body, "E_Server_Add");
    E_Server_Add->setPlaceholderText(QStringLiteral("opc.tcp://host:4840"));
    // The address and authorization rows stand still in every layout and are placed once here; the
    // rows below them are placed by Change_Fields.
    Place_Row(L_Server_Add, E_Server_Add, 107, 104);
    L_Auth = Make_Label(Body, "L_Auth");
    CB_Auth = Make_List(Body, "CB_Auth", Authorization_Texts());
    Place_Row(L_Auth, CB_Auth, 139, 136);
    L_User = Make_Label(Body, "L_User");
    E_User = Make_Line(Body, "E_User");
    L_Pass = Make_Label(Body, "L_Pass");
    E_Pass = Make_Line(Body, "E_Pass"); // shown in clear, as the server table shows it
    L_Certificate = Make_Label(Body, "L_Certificate");
    RE_Certificate = Make_Multi_Line(Body, "RE_Certificate");
    L_Priv_Key = Make_Label(Body, "L_Priv_Key");
    RE_Priv_Key = Make_Multi_Line(Body, "RE_Priv_Key");
    L_Sec_Type = Make_Label(Body, "L_Sec_Type");
    CB_Sec_Type = Make_List(Body, "CB_Sec_Type", Security_Type_Texts());
    L_Sec_Policy = Make_Label(Body, "L_Sec_Policy");
    CB_Sec_Policy = Make_List(Body, "CB_Sec_Policy", Security_Policy_Texts());
    L_Mnemonic = Make_Label(Body, "L_Mnemonic");
    E_Mnemonic = Make_Line(Body, "E_Mnemonic");

    auto* buttons = new Button_Panel(this);
    Btn_OK = new QPushButton(buttons);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(170, 6, 110, 28);
    Btn_Cancel = new QPushButton(buttons);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(288, 6, 110, 28);
    // Not auto-default, so Enter does not press whichever button has focus.
    Btn_OK->setAutoDefault(false);
    Btn_Cancel->setAutoDefault(false);
    column->addWidget(buttons);

    QWidget* const order[] = {CB_OPC_UA_Server_Enable, E_Server_Add, CB_Auth, E_User, E_Pass, RE_Certificate,
                              RE_Priv_Key, CB_Sec_Type, CB_Sec_Policy, E_Mnemonic, Btn_OK, Btn_Cancel};
    // Chains each widget to the next; rows hidden for the current authorization drop out because
    // hidden widgets take no focus.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(CB_Auth, &QComboBox::currentIndexChanged, this, [this] { Change_Fields(); });
    connect(CB_Sec_Type, &QComboBox::currentIndexChanged, this, [this] { Check_Authorization(); });
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Ends by applying the layout and the policy lock for the initial selections.
    Set_Lang();
    Change_Fields();
    Check_Authorization();
}

// For example, a label top of 107 lands at 38 in the body.
void TFOPC_UA_Add_Server::Place_Row(QLabel* label, QWidget* field, int labelTop, int fieldTop)
{
    label->move(Label_X, labelTop - Title_Height);
    field->move(Field_X, fieldTop - Title_Height);
}

void TFOPC_UA_Add_Server::Apply_Mode_Texts()
{
    const Text_Table& t = Ctx.Texts;
    // The description is the dialog's own text of its mode.
    if (FormType == Modify_Mode) {
        setWindowTitle(t[1402]);              // "Modify OPC UA Server"
        Title->L_SW_Desc->setText(t[1403]);   // "Modify OPC UA Server"
    } else {
        setWindowTitle(t[1400]);              // "Add OPC UA Server"
        Title->L_SW_Desc->setText(t[1401]);   // "Add OPC UA Server"
    }
}

void TFOPC_UA_Add_Server::Set_Lang()
{
    const Text_Table& t = Ctx.Texts;
    Apply_Mode_Texts();
    const auto caption = [](QWidget* w, const QString& text, const QString& hint) {
        w->setToolTip(hint);
        w->setAccessibleName(text);
        w->setAccessibleDescription(hint);
    };
    CB_OPC_UA_Server_Enable->setText(t[1404]);   // "Enable OPC UA Server"
    caption(CB_OPC_UA_Server_Enable, t[1404], t[1405]);
    const struct {
        QLabel* Label;
        QWidget* Field;
        int Text;
    } rows[] = {
        {L_Server_Add, E_Server_Add, 1406},   // "Server Address"
        {L_Auth, CB_Auth, 1408},              // "Authorization"
        {L_User, E_User, 1410},               // "Username"
        {L_Pass, E_Pass, 1412},               // "Password"
        {L_Certificate, RE_Certificate, 1414}, // "Certificate"
        {L_Priv_Key, RE_Priv_Key, 1416},      // "Private Key"
        {L_Sec_Type, CB_Sec_Type, 1418},      // "Security Type"
        {L_Sec_Policy, CB_Sec_Policy, 1420},  // "Security Policy"
        {L_Mnemonic, E_Mnemonic, 1422},       // "Mnemonic"
    };
    // Server Address takes text 1406 and hint 1407, and so on down the rows.
    for (const auto& r : rows) {
        r.Label->setText(t[r.Text]);
        caption(r.Field, t[r.Text], t[r.Text + 1]);   // each hint follows its caption
    }
    Btn_OK->setText(t[1424]);       // "OK"
    caption(Btn_OK, t[1424], t[1425]);
    Btn_Cancel->setText(t[1426]);   // "Cancel"
    caption(Btn_Cancel, t[1426], t[1427]);
}

void TFOPC_UA_Add_Server::FormShow()
{
    // Modify mode keeps what Server_To_Controls loaded; add mode starts from an enabled, empty
    // server with the first authorization and security type.
    if (FormType != Modify_Mode) {
        CB_OPC_UA_Server_Enable->setChecked(true);
        E_Server_Add->clear();
        E_User->clear();
        E_Pass->clear();
        RE_Certificate->clear();
        RE_Priv_Key->clear();
        E_Mnemonic->clear();
        // Signals stay blocked here; the layout and the lock follow below in any case.
        const QSignalBlocker a(CB_Auth), s(CB_Sec_Type);
        CB_Auth->setCurrentIndex(0);
        CB_Sec_Type->setCurrentIndex(0);
    }
    // The mode texts are applied again, since FormType may have changed since Set_Lang ran.
    Apply_Mode_Texts();
    Change_Fields();
    Check_Authorization();
    E_Server_Add->setFocus();
}

void TFOPC_UA_Add_Server::Change_Fields()
{
    const int auth = CB_Auth->currentIndex();
    // An index outside the three layouts, such as -1 for no selection, leaves the dialog as it
    // was.
    if (auth < 0 || auth > 2)
        return;
    const Layout_For_Authorization& l = Layouts[auth];
    const bool user = auth == 1;
    const bool cert = auth == 2;
    // Hidden fields keep their text.
    for (QWidget* w : {static_cast<QWidget*>(L_User), static_cast<QWidget*>(E_User), static_cast<QWidget*>(L_Pass),
                       static_cast<QWidget*>(E_Pass)})
        w->setVisible(user);
    for (QWidget* w : {static_cast<QWidget*>(L_Certificate), static_cast<QWidget*>(RE_Certificate),
                       static_cast<QWidget*>(L_Priv_Key), static_cast<QWidget*>(RE_Priv_Key)})
        w->setVisible(cert);
    if (user) {
        Place_Row(L_User, E_User, l.User.Label, l.User.Field);
        Place_Row(L_Pass, E_Pass, l.Pass.Label, l.Pass.Field);
    }
    if (cert) {
        Place_Row(L_Certificate, RE_Certificate, l.Certificate.Label, l.Certificate.Field);
        Place_Row(L_Priv_Key, RE_Priv_Key, l.Priv_Key.Label, l.Priv_Key.Field);
    }
    // The security and mnemonic rows appear in every layout and are always moved.
    Place_Row(L_Sec_Type, CB_Sec_Type, l.Sec_Type.Label, l.Sec_Type.Field);
    Place_Row(L_Sec_Policy, CB_Sec_Policy, l.Sec_Policy.Label, l.Sec_Policy.Field);
    Place_Row(L_Mnemonic, E_Mnemonic, l.Mnemonic.Label, l.Mnemonic.Field);
    // 308, 372 or 508 pixels.
    setFixedSize(Dialog_Width, Button_Panel_Height + l.Mnemonic.Field + Field_Height + Bottom_Margin);
}

void TFOPC_UA_Add_Server::Check_Authorization()
{
    // The first security type forces the first policy and locks the list; any other type unlocks
    // it without changing the chosen policy.
    if (CB_Sec_Type->currentIndex() == 0) {
        CB_Sec_Policy->setCurrentIndex(0);
        CB_Sec_Policy->setEnabled(false);
    } else {
        CB_Sec_Policy->setEnabled(true);
    }
}

// Checks in a fixed order and reports only the first missing field; fields of the other
// authorizations are hidden and are not checked.
bool TFOPC_UA_Add_Server::Controlla_Dati()
{
    const int auth = CB_Auth->currentIndex();
    int fault = 0;
    if (Blank(E_Server_Add->text()))
        fault = 1428;   // "Error!! The Server Address cannot be empty"
    else if (auth == 1 && Blank(E_User->text()))
        fault = 1429;   // "Error!! The Username cannot be empty"
    else if (auth == 1 && Blank(E_Pass->text()))
        fault = 1430;   // "Error!! The Password cannot be empty"
    else if (auth == 2 && Blank(RE_Certificate->toPlainText()))
        fault = 1431;   // "Error!! The Certificate cannot be empty"
    else if (auth == 2 && Blank(RE_Priv_Key->toPlainText()))
        fault = 1432;   // "Error!! The Private Key cannot be empty"
    if (fault == 0)
        return true;
    // Shows the error and leaves the dialog open.
    Ctx.Ask.Error(Ctx.Texts[fault]);
    return false;
}

void TFOPC_UA_Add_Server::Btn_OKClick()
{
    if (Controlla_Dati())
        accept();
}

// Changing CB_Auth and CB_Sec_Type here can already relayout and relock through their signals;
// FormShow does both again in any case.
void TFOPC_UA_Add_Server::Server_To_Controls(const TOPC_UA_Server& server)
{
    CB_OPC_UA_Server_Enable->setChecked(server.Enable);
    E_Server_Add->setText(server.ServerAddress);
    CB_Auth->setCurrentIndex(Text_To_Authorization(server.Authorization));
    E_User->setText(server.UserName);
    E_Pass->setText(server.Password);
    RE_Certificate->setPlainText(server.Certificate);
    RE_Priv_Key->setPlainText(server.PrivateKey);
    CB_Sec_Type->setCurrentIndex(Text_To_Security_Type(server.SecurityType));
    CB_Sec_Policy->setCurrentIndex(Text_To_Security_Policy(server.SecurityPolicy));
    E_Mnemonic->setText(server.Mnemonic);
}

// Hidden fields are copied too, so a server switched to another authorization keeps its username,
// password, certificate and key texts.
void TFOPC_UA_Add_Server::Controls_To_Server(TOPC_UA_Server& server) const
{
    server.Enable = CB_OPC_UA_Server_Enable->isChecked();
    server.ServerAddress = E_Server_Add->text();
    server.Authorization = Authorization_To_Text(CB_Auth->currentIndex());
    server.UserName = E_User->text();
    server.Password = E_Pass->text();
    server.Certificate = RE_Certificate->toPlainText();
    server.PrivateKey = RE_Priv_Key->toPlainText();
    server.SecurityType = Security_Type_To_Text(CB_Sec_Type->currentIndex());
    server.SecurityPolicy = Security_Policy_To_Text(CB_Sec_Policy->currentIndex());
    server.Mnemonic = E_Mnemonic->text();
}

// FormType is set before FormShow so that the controls are cleared; returns false on Cancel, with
// server unchanged.
bool TFOPC_UA_Add_Server::Add_Server(TOPC_UA_Server& server)
{
    FormType = Add_Mode;
    FormShow();
    if (exec() != QDialog::Accepted)
        return false;
    Controls_To_Server(server);
    return true;
}

// The controls are loaded before FormShow, which keeps them in modify mode.
bool TFOPC_UA_Add_Server::Modify_Server(TOPC_UA_Server& server)
{
    FormType = Modify_Mode;
    Server_To_Controls(server);
    FormShow();
    if (exec() != QDialog::Accepted)
        return false;
    Controls_To_Server(server);
    return true;
}

} // namespace swx
