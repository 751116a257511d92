// The OPC UA server dialog: the fields of each authorization with their rows and the dialog's
// height, the locked policy, the required fields, and the add and modify modes.
#include "opcua/opcua_server_dialog.h"
#include "project/workspace.h"
#include "shell/form_widgets.h"
#include "support/test_support.h"
#include "texts/text_table.h"
#include "window_test_util.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace swx;
using swx::test::Scripted_Prompter;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

class Server_Dialog : public ::testing::Test {
protected:
    Server_Dialog()
        : Ws(Dir.path())
        , Ctx{Ws, Texts, Ask}
    {
        Texts.Load_Default_Texts();
        Dialog = std::make_unique<TFOPC_UA_Add_Server>(Ctx);
    }

    void Open(int formType)
    {
        Dialog->FormType = formType;
        Dialog->FormShow();
        Dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialog.get()));
    }
    // Picks a list entry with the keyboard, as a user does.
    void Choose(QComboBox* list, int index)
    {
        list->setFocus();
        for (int guard = 0; guard < 10 && list->currentIndex() != index; ++guard)
            QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(list->currentIndex(), index);
    }
    void Type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void Type(QPlainTextEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        for (QChar c : text) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(e, Qt::Key_Return);
            else
                QTest::keyClicks(e, QString(c));
        }
    }
    // Top of a widget in the dialog's coordinates.
    int Top(QWidget* w) const { return w->mapTo(Dialog.get(), QPoint(0, 0)).y(); }
    int Left(QWidget* w) const { return w->mapTo(Dialog.get(), QPoint(0, 0)).x(); }

    swx::test::Qt_Warning_Guard Warnings;
    QTemporaryDir Dir;
    Text_Table Texts;
    Workspace Ws;
    Scripted_Prompter Ask;
    App_Context Ctx;
    std::unique_ptr<TFOPC_UA_Add_Server> Dialog;
};

TEST_F(Server_Dialog, EachAuthorizationShowsItsFieldsAndSizesTheDialog)
{
    Open(TFOPC_UA_Add_Server::Add_Mode);
    TFOPC_UA_Add_Server& d = *Dialog;
    struct Row {
        QLabel* Label;
        QWidget* Field;
        int Label_Top, Field_Top;   // 0: hidden
    };
    struct Case {
        int Authorization;
        std::vector<Row> Rows;
        int Height;
    };
    const Case cases[] = {
        {0,
         {{d.L_User, d.E_User, 0, 0}, {d.L_Pass, d.E_Pass, 0, 0}, {d.L_Certificate, d.RE_Certificate, 0, 0},
          {d.L_Priv_Key, d.RE_Priv_Key, 0, 0}, {d.L_Sec_Type, d.CB_Sec_Type, 171, 168},
          {d.L_Sec_Policy, d.CB_Sec_Policy, 203, 200}, {d.L_Mnemonic, d.E_Mnemonic, 235, 232}},
         308},
        {1,
         {{d.L_User, d.E_User, 171, 168}, {d.L_Pass, d.E_Pass, 203, 200}, {d.L_Certificate, d.RE_Certificate, 0, 0},
          {d.L_Priv_Key, d.RE_Priv_Key, 0, 0}, {d.L_Sec_Type, d.CB_Sec_Type, 235, 232},
          {d.L_Sec_Policy, d.CB_Sec_Policy, 267, 264}, {d.L_Mnemonic, d.E_Mnemonic, 299, 296}},
         372},
        {2,
         {{d.L_User, d.E_User, 0, 0}, {d.L_Pass, d.E_Pass, 0, 0}, {d.L_Certificate, d.RE_Certificate, 171, 168},
          {d.L_Priv_Key, d.RE_Priv_Key, 271, 268}, {d.L_Sec_Type, d.CB_Sec_Type, 371, 368},
          {d.L_Sec_Policy, d.CB_Sec_Policy, 403, 400}, {d.L_Mnemonic, d.E_Mnemonic, 435, 432}},
         508},
    };
    // The rows that never move.
    EXPECT_EQ(Top(d.CB_OPC_UA_Server_Enable), 75);
    EXPECT_EQ(Top(d.E_Server_Add), 104);
    EXPECT_EQ(Top(d.CB_Auth), 136);
    EXPECT_EQ(Left(d.E_Server_Add), 134);
    EXPECT_EQ(d.E_Server_Add->width(), 251);
    EXPECT_EQ(d.RE_Certificate->height(), 89);
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            Choose(d.CB_Auth, c.Authorization);
            for (const Row& r : c.Rows) {
                const std::string what = S(r.Field->objectName()) + " with authorization " + std::to_string(c.Authorization);
                EXPECT_EQ(r.Field->isVisible(), r.Field_Top != 0) << what;
                EXPECT_EQ(r.Label->isVisible(), r.Label_Top != 0) << what;
                if (r.Field_Top == 0) continue;
                EXPECT_EQ(Top(r.Field), r.Field_Top) << what;
                EXPECT_EQ(Top(r.Label), r.Label_Top) << what;
                EXPECT_EQ(Left(r.Label), 16) << what;
                EXPECT_EQ(Left(r.Field), 134) << what;
            }
            EXPECT_EQ(d.height(), c.Height) << c.Authorization;
            EXPECT_EQ(d.width(), 407);
        }
        // Texts typed into fields that get hidden are still there when they come back.
        if (round == 0) {
            Choose(d.CB_Auth, 1);
            Type(d.E_User, QStringLiteral("operator"));
            Type(d.E_Pass, QStringLiteral("secret"));
            Choose(d.CB_Auth, 2);
            Type(d.RE_Certificate, QStringLiteral("-----BEGIN CERTIFICATE-----"));
            Type(d.RE_Priv_Key, QStringLiteral("-----BEGIN PRIVATE KEY-----"));
        }
    }
    EXPECT_EQ(S(d.E_User->text()), "operator");
    EXPECT_EQ(S(d.E_Pass->text()), "secret");
    EXPECT_EQ(S(d.RE_Certificate->toPlainText()), "-----BEGIN CERTIFICATE-----");
    EXPECT_EQ(S(d.RE_Priv_Key->toPlainText()), "-----BEGIN PRIVATE KEY-----");
    // And they reach the server record, whatever the authorization.
    TOPC_UA_Server s;
    d.Controls_To_Server(s);
    EXPECT_EQ(S(s.Authorization), "Certificate");
    EXPECT_EQ(S(s.UserName), "operator");
    EXPECT_EQ(S(s.Password), "secret");
}

TEST_F(Server_Dialog, PolicyIsNoneAndLockedWhileTheSecurityTypeIsNone)
{
    Open(TFOPC_UA_Add_Server::Add_Mode);
    TFOPC_UA_Add_Server& d = *Dialog;
    EXPECT_EQ(S(d.CB_Sec_Type->currentText()), "None");
    EXPECT_EQ(S(d.CB_Sec_Policy->currentText()), "None");
    EXPECT_FALSE(d.CB_Sec_Policy->isEnabled());

    Choose(d.CB_Sec_Type, 1);
    EXPECT_TRUE(d.CB_Sec_Policy->isEnabled());
    Choose(d.CB_Sec_Policy, 2);
    EXPECT_EQ(S(d.CB_Sec_Policy->currentText()), "Basic 256");
    // Another secured type keeps the chosen policy.
    Choose(d.CB_Sec_Type, 2);
    EXPECT_EQ(S(d.CB_Sec_Policy->currentText()), "Basic 256");
    Choose(d.CB_Sec_Type, 0);
    EXPECT_EQ(S(d.CB_Sec_Policy->currentText()), "None");
    EXPECT_FALSE(d.CB_Sec_Policy->isEnabled());
}

TEST_F(Server_Dialog, OkRefusesTheFirstEmptyRequiredField)
{
    struct Case {
        int Authorization;
        const char *Address, *User, *Password, *Certificate, *Key;
        const char* Message;   // empty: accepted
    };
    const Case cases[] = {
        {0, "", "", "", "", "", "Error!! The Server Address cannot be empty"},
        {0, "   ", "", "", "", "", "Error!! The Server Address cannot be empty"},
        {0, "opc.tcp://plant:4840", "", "", "", "", ""},                  // no credentials needed
        {1, "", "   ", "", "", "", "Error!! The Server Address cannot be empty"},   // address first
        {1, "opc.tcp://plant:4840", "   ", "pw", "", "", "Error!! The Username cannot be empty"},
        {1, "opc.tcp://plant:4840", "op", " ", "", "", "Error!! The Password cannot be empty"},
        {1, "opc.tcp://plant:4840", "op", "pw", "", "", ""},              // hidden fields are not looked at
        {2, "opc.tcp://plant:4840", "", "", "", "KEY", "Error!! The Certificate cannot be empty"},
        {2, "opc.tcp://plant:4840", "", "", "CERT", "\n  \n", "Error!! The Private Key cannot be empty"},
        {2, "x", "", "", "CERT", "KEY", ""},                              // the address is not parsed
    };
    for (const Case& c : cases) {
        Ask.Clear();
        Open(TFOPC_UA_Add_Server::Add_Mode);
        TFOPC_UA_Add_Server& d = *Dialog;
        Choose(d.CB_Auth, 1);
        Type(d.E_User, QString::fromUtf8(c.User));
        Type(d.E_Pass, QString::fromUtf8(c.Password));
        Choose(d.CB_Auth, 2);
        Type(d.RE_Certificate, QString::fromUtf8(c.Certificate));
        Type(d.RE_Priv_Key, QString::fromUtf8(c.Key));
        Choose(d.CB_Auth, c.Authorization);
        Type(d.E_Server_Add, QString::fromUtf8(c.Address));
        QTest::mouseClick(d.Btn_OK, Qt::LeftButton);
        const std::string what = std::string(c.Address) + "/" + c.User + "/" + c.Password + "/" + c.Certificate + "/" + c.Key;
        if (*c.Message) {
            ASSERT_EQ(Ask.Messages.size(), 1u) << what;
            EXPECT_EQ(S(Ask.Messages[0].Kind), "error") << what;
            EXPECT_EQ(S(Ask.Messages[0].Text), c.Message) << what;
            // The dialog stays open with everything as typed.
            EXPECT_TRUE(d.isVisible()) << what;
            EXPECT_EQ(S(d.E_Server_Add->text()), c.Address) << what;
            d.reject();
        } else {
            EXPECT_TRUE(Ask.Messages.empty()) << what;
            EXPECT_FALSE(d.isVisible()) << what;
            EXPECT_EQ(d.result(), QDialog::Accepted) << what;
        }
    }
}

TEST_F(Server_Dialog, ModifyShowsTheServerAndAddStartsEmpty)
{
    TOPC_UA_Server server;
    server.Enable = false;
    server.ServerAddress = QStringLiteral(" opc.tcp://plant:4840/path ");
    server.Authorization = QStringLiteral("Certificate");
    server.UserName = QStringLiteral("kept");
    server.Password = QStringLiteral("also kept");
    server.Certificate = QStringLiteral("CERT\nLINE 2");
    server.PrivateKey = QStringLiteral("KEY");
    server.SecurityType = QStringLiteral("Sign and Encrypt");
    server.SecurityPolicy = QStringLiteral("AES 128 SHA 256 RSA OAEP");
    server.Mnemonic = QStringLiteral("Line 1  ");
    server.Var_List_R.resize(2);
    server.Var_List_W.resize(1);

    Dialog->Server_To_Controls(server);
    Open(TFOPC_UA_Add_Server::Modify_Mode);
    TFOPC_UA_Add_Server& d = *Dialog;
    EXPECT_EQ(S(d.windowTitle()), "Modify OPC UA Server");
    EXPECT_EQ(S(d.Title->L_SW_Desc->text()), "Modify OPC UA Server");
    EXPECT_FALSE(d.CB_OPC_UA_Server_Enable->isChecked());
    EXPECT_EQ(S(d.CB_Auth->currentText()), "Certificate");
    EXPECT_EQ(d.height(), 508);
    EXPECT_EQ(S(d.CB_Sec_Policy->currentText()), "AES 128 SHA 256 RSA OAEP");
    EXPECT_TRUE(d.CB_Sec_Policy->isEnabled());
    Type(d.E_Mnemonic, QStringLiteral("  Line 2 "));
    QTest::mouseClick(d.Btn_OK, Qt::LeftButton);
    ASSERT_EQ(d.result(), QDialog::Accepted);
    // Written back as typed; the server's variables are not the dialog's business.
    d.Controls_To_Server(server);
    EXPECT_EQ(S(server.ServerAddress), " opc.tcp://plant:4840/path ");
    EXPECT_EQ(S(server.Mnemonic), "  Line 2 ");
    EXPECT_EQ(S(server.Certificate), "CERT\nLINE 2");
    EXPECT_EQ(S(server.UserName), "kept");
    EXPECT_EQ(S(server.SecurityType), "Sign and Encrypt");
    EXPECT_EQ(server.Var_List_R.size(), 2u);
    EXPECT_EQ(server.Var_List_W.size(), 1u);

    // Add mode after a modify: every field empty, the first entries chosen, the policy locked.
    Open(TFOPC_UA_Add_Server::Add_Mode);
    EXPECT_EQ(S(d.windowTitle()), "Add OPC UA Server");
    EXPECT_EQ(S(d.Title->L_SW_Desc->text()), "Add OPC UA Server");
    EXPECT_TRUE(d.CB_OPC_UA_Server_Enable->isChecked());
    for (QLineEdit* e : {d.E_Server_Add, d.E_User, d.E_Pass, d.E_Mnemonic}) EXPECT_TRUE(e->text().isEmpty());
    EXPECT_TRUE(d.RE_Certificate->toPlainText().isEmpty());
    EXPECT_TRUE(d.RE_Priv_Key->toPlainText().isEmpty());
    EXPECT_EQ(S(d.CB_Auth->currentText()), "Anonymous");
    EXPECT_EQ(S(d.CB_Sec_Type->currentText()), "None");
    EXPECT_EQ(S(d.CB_Sec_Policy->currentText()), "None");
    EXPECT_FALSE(d.CB_Sec_Policy->isEnabled());
    EXPECT_EQ(d.height(), 308);
    EXPECT_EQ(S(d.E_Server_Add->placeholderText()), "opc.tcp://host:4840");
    EXPECT_EQ(d.E_Pass->echoMode(), QLineEdit::Normal);

    // Entries of any length are kept.
    const QString long_address = QStringLiteral("opc.tcp://") + QString(40000, QLatin1Char('h'));
    d.E_Server_Add->setText(long_address);
    Type(d.E_User, QStringLiteral(" a "));
    Choose(d.CB_Sec_Type, 1);
    Choose(d.CB_Sec_Policy, 5);
    QTest::mouseClick(d.Btn_OK, Qt::LeftButton);
    ASSERT_EQ(d.result(), QDialog::Accepted);
    TOPC_UA_Server added;
    d.Controls_To_Server(added);
    EXPECT_TRUE(added.Enable);
    EXPECT_EQ(added.ServerAddress, long_address);
    EXPECT_EQ(S(added.Authorization), "Anonymous");
    EXPECT_EQ(S(added.UserName), " a ");
    EXPECT_EQ(S(added.SecurityType), "Sign");
    EXPECT_EQ(S(added.SecurityPolicy), "AES 256 SHA 256 RSA PSS");
    swx::test::Expect_Accessible_Names(Dialog.get());

    // Cancel leaves the caller's server alone.
    Open(TFOPC_UA_Add_Server::Add_Mode);
    QTest::mouseClick(d.Btn_Cancel, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

} // namespace
