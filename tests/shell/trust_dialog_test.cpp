// The certificate question of the real Prompter: the details, the problems and, for a changed
// certificate, both fingerprints; each of the three buttons gives its answer.
#include "shell/form_widgets.h"
#include "support/test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;

namespace {

// Joins every label's text, one per line, so a single contains() check finds a field whichever
// label shows it.
QString All_Label_Texts(QWidget* dialog)
{
    QString all;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        all += l->text() + QLatin1Char('\n');
    return all;
}

TEST(Trust_Dialog, ShowsTheCertificateAndReturnsTheButtonClicked)
{
    Certificate_Question q;
    q.Server_Address = QStringLiteral("opc.tcp://10.0.0.7:4840");
    q.Subject = QStringLiteral("CN=Line 3 PLC");
    q.Fingerprint = QStringLiteral("AA:BB");
    q.Problems = {QStringLiteral("expired on 2021-01-01 00:00:00 UTC")};
    // Each case gives the button text to click, whether the certificate replaces a pinned one, and
    // the answer Ask_Trust must return for that click.
    const struct {
        const char* Button;
        bool Changed;
        Prompter::Trust Expected;
    } cases[] = {
        {"Reject", false, Prompter::Trust::Reject},
        {"Trust once", false, Prompter::Trust::Once},
        {"Trust always", true, Prompter::Trust::Always},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        // The question object is reused, so both pinned fields are reset on every pass. That way
        // the "CC:DD" check sees only this case's value.
        q.Replaces_Pinned = c.Changed;
        q.Pinned_Fingerprint = c.Changed ? QStringLiteral("CC:DD") : QString();
        Message_Box_Prompter prompter;
        // Starting at Reject means a dialog that never sets the answer still fails the Once and
        // Always cases.
        Prompter::Trust answer = Prompter::Trust::Reject;
        test::Handle_Modal([&] { answer = prompter.Ask_Trust(q); },
                           [&](QWidget* dialog) {
                               const QString text = All_Label_Texts(dialog);
                               EXPECT_TRUE(text.contains(QStringLiteral("CN=Line 3 PLC")));
                               EXPECT_TRUE(text.contains(QStringLiteral("AA:BB")));
                               EXPECT_TRUE(text.contains(QStringLiteral("expired on 2021-01-01")));
                               // The old fingerprint must appear exactly when the certificate
                               // replaces a pinned one.
                               EXPECT_EQ(text.contains(QStringLiteral("CC:DD")), c.Changed);
                               // Every label and push button in the dialog must carry an
                               // accessible name.
                               for (QWidget* w : dialog->findChildren<QWidget*>())
                                   if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)) {
                                       EXPECT_FALSE(w->accessibleName().isEmpty());
                                   }
                               QPushButton* button = nullptr;
                               for (QPushButton* b : dialog->findChildren<QPushButton*>())
                                   if (b->text() == QLatin1String(c.Button))
                                       button = b;
                               // A failed ASSERT returns from this lambda only. Handle_Modal then
                               // rejects the still-open dialog, so the test fails instead of
                               // hanging.
                               ASSERT_NE(button, nullptr);
                               QTest::mouseClick(button, Qt::LeftButton);
                           });
        EXPECT_EQ(answer, c.Expected);
    }
}

} // namespace
