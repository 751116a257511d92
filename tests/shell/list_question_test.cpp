// The real Prompter's list question: the title, the intro, one list row per line, two buttons
// with the given texts; the first answers Yes, the second, Escape and the close box No.
#include "shell/form_widgets.h"
#include "support/test_support.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;
using Answer = Prompter::Answer;

namespace {

// The two rows every list question here shows; the check inside the first box compares the list's
// items with this list in order, so each string must become exactly one row with its text
// unchanged.
const QStringList Lines = {QStringLiteral("Error: bytes 10-11 are written by 2 entries"),
                           QStringLiteral("Warning: byte 300 is read but nothing writes it")};

// Runs one list question through the real prompter while test::Handle_Modal hands the shown box to
// body. answer starts as Cancel, so a body that closes the box in some other way returns Cancel,
// which none of the cases below expect.
Answer Ask_With(const std::function<void(QWidget*)>& body)
{
    Message_Box_Prompter prompter;
    Answer answer = Answer::Cancel;
    test::Handle_Modal(
        [&] {
            answer = prompter.Ask_About_List(QStringLiteral("Data array check"), QStringLiteral("Found:"), Lines,
                                             QStringLiteral("Save anyway"), QStringLiteral("Go back"));
        },
        body);
    return answer;
}

// ASSERT cannot be used here because gtest allows it only in functions returning void, so a
// missing button records a failure and null is returned to the caller.
QPushButton* Button(QWidget* box, const char* name)
{
    auto* b = box->findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

TEST(List_Question, ShowsTheLinesAndAnswersByButton)
{
    // The layout checks run inside body, while the box is still shown modally, and only then is
    // Yes clicked to end the question.
    EXPECT_EQ(Ask_With([](QWidget* box) {
                  EXPECT_EQ(box->windowTitle(), QStringLiteral("Data array check"));
                  auto* list = box->findChild<QListWidget*>(QStringLiteral("LB_Lines"));
                  ASSERT_NE(list, nullptr);
                  QStringList shown;
                  for (int i = 0; i < list->count(); ++i)
                      shown.append(list->item(i)->text());
                  EXPECT_EQ(shown, Lines);
                  EXPECT_EQ(Button(box, "Btn_Yes")->text(), QStringLiteral("Save anyway"));
                  EXPECT_EQ(Button(box, "Btn_No")->text(), QStringLiteral("Go back"));
                  // An empty list means every control in the box carries an accessible name.
                  EXPECT_EQ(test::Controls_Without_Accessible_Name(box), QStringList());
                  QTest::mouseClick(Button(box, "Btn_Yes"), Qt::LeftButton);
              }),
              Answer::Yes);
    EXPECT_EQ(Ask_With([](QWidget* box) { QTest::mouseClick(Button(box, "Btn_No"), Qt::LeftButton); }), Answer::No);
    // Enter takes the safe choice; Escape goes back too.
    EXPECT_EQ(Ask_With([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }), Answer::No);
    EXPECT_EQ(Ask_With([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }), Answer::No);
}

} // namespace
