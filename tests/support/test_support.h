#pragma once
// Test support: a Prompter that records every message and answers from a prepared list, the
// context a window under test is given, the answer to a modal window, the command-line tool run
// as a process, and file helpers.
#include "common/prompter.h"
#include "project/workspace.h"
#include "shell/app_context.h"
#include "texts/text_table.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>

class QWidget;

namespace swx::test {

class Scripted_Prompter : public Prompter {
public:
    struct Message {
        // "error", "warning", "information", "yesno", "yesnocancel", "okcancel", "list"; a list
        // question's text is its title, intro, lines and button texts, one a line.
        QString Kind;
        QString Text;
    };
    std::vector<Message> Messages;
    // Answers given to questions, in order; when empty, questions are answered No (or Cancel).
    std::deque<Answer> Answers;
    // Answers to certificate questions (kind "trust"), in order; when empty, Reject.
    std::deque<Trust> Trust_Answers;
    std::vector<Certificate_Question> Trust_Questions;

    void Error(const QString& text) override { Messages.push_back({QStringLiteral("error"), text}); }
    void Warning(const QString& text) override { Messages.push_back({QStringLiteral("warning"), text}); }
    void Information(const QString& text) override { Messages.push_back({QStringLiteral("information"), text}); }
    Answer Ask_Yes_No(const QString& text) override { return Take(QStringLiteral("yesno"), text, Answer::No); }
    Answer Ask_Yes_No_Cancel(const QString& text) override
    {
        return Take(QStringLiteral("yesnocancel"), text, Answer::Cancel);
    }
    Answer Ask_Ok_Cancel(const QString& text) override { return Take(QStringLiteral("okcancel"), text, Answer::Cancel); }
    Trust Ask_Trust(const Certificate_Question& question) override
    {
        Messages.push_back({QStringLiteral("trust"), question.Fingerprint});
        Trust_Questions.push_back(question);
        if (Trust_Answers.empty())
            return Trust::Reject;
        const Trust a = Trust_Answers.front();
        Trust_Answers.pop_front();
        return a;
    }

    // Answered No (the second button) when no answer is prepared.
    Answer Ask_About_List(const QString& title, const QString& intro, const QStringList& lines,
                          const QString& yesText, const QString& noText) override
    {
        QStringList all{title, intro};
        all << lines << yesText << noText;
        return Take(QStringLiteral("list"), all.join(QLatin1Char('\n')), Answer::No);
    }

    QStringList Texts() const;
    QString Last() const { return Messages.empty() ? QString() : Messages.back().Text; }
    void Clear() { Messages.clear(); }

private:
    Answer Take(const QString& kind, const QString& text, Answer fallback);
};

// Makes the folder "PROJECTS/P" below `root`, empty, the active project of `ws`.
void Open_Empty_Project(Workspace& ws, const QString& root);

// What a window under test is given: a workspace in a temporary folder whose active project is
// the empty folder "PROJECTS/P", the default texts and a scripted Prompter.
struct Project_Context {
    QTemporaryDir Dir;
    Workspace Ws{Dir.path()};
    Text_Table Texts;
    Scripted_Prompter Ask;
    App_Context Ctx{Ws, Texts, Ask};

    Project_Context();
};

// Runs `open`, an action that shows a modal window, and `body` on that window once it shows. A
// window still open after `body` is rejected, so a failing test never hangs in exec(). The window
// is looked for from the event loop its exec() runs, as long as `open` lasts: there is no time
// limit that a slow machine could miss. When `open` returns without a modal window having shown,
// the test fails.
void Handle_Modal(const std::function<void()>& open, const std::function<void(QWidget*)>& body);

// One run of swx9k41-cli: its exit code (-1 when it crashed or hung), standard output and error.
struct Cli_Run {
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
    // Standard output split into its non-empty lines.
    QStringList Lines() const;
    QString Errors() const { return QString::fromUtf8(Err); }
};
// Runs the command-line tool built beside the tests with `args`, waiting at most a minute.
Cli_Run Run_Cli(const QStringList& args);

// Reads a whole file (empty when missing).
QByteArray Read_File(const QString& path);
// Writes a file, creating its folder.
void Write_File(const QString& path, const QByteArray& data);
// The folder of the test fixtures.
QString Fixtures_Dir();
// Copies a folder tree.
void Copy_Tree(const QString& from, const QString& to);

// The controls shown in `window` (buttons, check boxes, edit boxes, lists and grids, clickable
// labels and links) that lack an accessible name or description, as "class name" entries.
QStringList Controls_Without_Accessible_Name(const QWidget* window);

} // namespace swx::test
