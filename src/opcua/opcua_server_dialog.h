#pragma once
// The OPC UA server dialog: enable flag, address, authorization with the credentials it needs,
// security type and policy, mnemonic. It shows only the credential fields of the chosen
// authorization and sizes itself to them; it refuses OK while a required field is empty. It does
// not touch the server list: the caller fills it from a server for a change and reads it back
// after OK.
#include "opcua/opcua_model.h"
#include "shell/app_context.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace swx {

class Title_Panel;

class TFOPC_UA_Add_Server : public QDialog {
    Q_OBJECT
public:
    static constexpr int Add_Mode = 1;
    static constexpr int Modify_Mode = 2;

    explicit TFOPC_UA_Add_Server(App_Context& ctx, QWidget* parent = nullptr);

    // 1: add a server (the fields start empty); 2: modify one (the fields keep what the caller
    // put in them). Set before FormShow.
    int FormType = Add_Mode;

    // The caller's side: fill the controls from a server (list positions from its display
    // texts), and write them back into one as typed; its variables are left alone.
    void Server_To_Controls(const TOPC_UA_Server& server);
    void Controls_To_Server(TOPC_UA_Server& server) const;

    // Opens in add mode; on OK fills `server` and returns true.
    bool Add_Server(TOPC_UA_Server& server);
    // Opens in modify mode on `server`; on OK writes the fields back into it and returns true.
    bool Modify_Server(TOPC_UA_Server& server);

    // Every opening: the mode's texts and, in add mode, empty fields; then the field layout and
    // the policy lock.
    void FormShow();
    // Shows the fields of the chosen authorization, moves the rows below them, sets the height.
    void Change_Fields();
    // Security type "None" sets the policy to "None" and locks it; any other unlocks it.
    void Check_Authorization();
    // The required fields, in order; the first that is empty is reported and false returned.
    bool Controlla_Dati();
    void Btn_OKClick();
    void Set_Lang();

    Title_Panel* Title;
    QCheckBox* CB_OPC_UA_Server_Enable;
    QLabel* L_Server_Add;
    QLineEdit* E_Server_Add;
    QLabel* L_Auth;
    QComboBox* CB_Auth;
    QLabel* L_User;
    QLineEdit* E_User;
    QLabel* L_Pass;
    QLineEdit* E_Pass;
    QLabel* L_Certificate;
    QPlainTextEdit* RE_Certificate;
    QLabel* L_Priv_Key;
    QPlainTextEdit* RE_Priv_Key;
    QLabel* L_Sec_Type;
    QComboBox* CB_Sec_Type;
    QLabel* L_Sec_Policy;
    QComboBox* CB_Sec_Policy;
    QLabel* L_Mnemonic;
    QLineEdit* E_Mnemonic;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

private:
    void Place_Row(QLabel* label, QWidget* field, int labelTop, int fieldTop);
    void Apply_Mode_Texts();

    App_Context& Ctx;
    QWidget* Body;
};

} // namespace swx
