#pragma once
// Every message box and question of the configurator goes through a Prompter, so that the
// windows can be driven by tests that read the messages and give prepared answers.
#include <QString>
#include <QStringList>

namespace swx {

// A server certificate that is not trusted yet, as the user is asked about it.
struct Certificate_Question {
    QString Server_Address;
    QString Subject, Issuer;
    QString Valid_From, Valid_To;
    QString Fingerprint;         // SHA-256, "AB:CD:..."
    QString Application_Uri;
    QString Host_Names;
    QStringList Problems;        // empty: none found
    bool Replaces_Pinned = false;
    QString Pinned_Fingerprint;  // the certificate trusted so far for the address
};

class Prompter {
public:
    enum class Answer { Ok, Yes, No, Cancel };
    enum class Trust { Reject, Once, Always };

    virtual ~Prompter() = default;
    // Error box with an OK button.
    virtual void Error(const QString& text) = 0;
    // Warning box with an OK button (a device that does not answer).
    virtual void Warning(const QString& text) = 0;
    // Information box with an OK button.
    virtual void Information(const QString& text) = 0;
    // Confirmation box with Yes and No: returns Yes or No.
    virtual Answer Ask_Yes_No(const QString& text) = 0;
    // Confirmation box with Yes, No and Cancel.
    virtual Answer Ask_Yes_No_Cancel(const QString& text) = 0;
    // Confirmation box with OK and Cancel: returns Ok or Cancel.
    virtual Answer Ask_Ok_Cancel(const QString& text) = 0;
    // The certificate's details with its problems and Reject, Trust once and Trust always. A
    // prompter that cannot show it refuses.
    virtual Trust Ask_Trust(const Certificate_Question& question)
    {
        (void)question;
        return Trust::Reject;
    }
    // A window titled `title` with `intro` above a list of `lines` and two buttons: returns Yes
    // for the first button (`yesText`, e.g. "Save anyway") and No for the second (`noText`, e.g.
    // "Go back") or when the window is closed.
    virtual Answer Ask_About_List(const QString& title, const QString& intro, const QStringList& lines,
                                  const QString& yesText, const QString& noText) = 0;
};

} // namespace swx
