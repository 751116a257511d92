#pragma once
// What a benchmarked window is given: a workspace in a temporary folder, the default texts and a
// Prompter that shows nothing.
#include "common/prompter.h"
#include "project/workspace.h"
#include "shell/app_context.h"
#include "texts/text_table.h"

#include <QDir>
#include <QTemporaryDir>

namespace swx::bench {

// Shows no message; Yes/No and list questions get `Yes_No`, the others Cancel.
class Silent_Prompter : public Prompter {
public:
    explicit Silent_Prompter(Answer yesNo = Answer::No)
        : Yes_No(yesNo)
    {
    }
    void Error(const QString&) override {}
    void Warning(const QString&) override {}
    void Information(const QString&) override {}
    Answer Ask_Yes_No(const QString&) override { return Yes_No; }
    Answer Ask_Yes_No_Cancel(const QString&) override { return Answer::Cancel; }
    Answer Ask_Ok_Cancel(const QString&) override { return Answer::Cancel; }
    Answer Ask_About_List(const QString&, const QString&, const QStringList&, const QString&, const QString&) override
    {
        return Yes_No;
    }

private:
    Answer Yes_No;
};

struct Bench_Context {
    QTemporaryDir Dir;
    Workspace Ws{Dir.path()};
    Text_Table Texts;
    Silent_Prompter Ask;
    App_Context Ctx{Ws, Texts, Ask};

    explicit Bench_Context(Prompter::Answer yesNo = Prompter::Answer::No)
        : Ask(yesNo)
    {
        Texts.Load_Default_Texts();
    }

    // Makes the empty folder "P" the active project.
    void Open_Empty_Project()
    {
        Ws.Project_Dir = Dir.filePath(QStringLiteral("P"));
        QDir().mkpath(Ws.Project_Dir);
        Ws.Set_Files();
    }
};

} // namespace swx::bench
