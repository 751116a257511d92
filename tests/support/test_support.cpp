/*
 * Implements the test helpers. Handle_Modal finds a modal window by polling from the event loop
 * that the window's exec() runs. Scripted_Prompter records each message and hands out prepared
 * answers in order. Run_Cli runs the command-line tool as a child process with a one-minute limit.
 * Project_Context gives its workspace the empty project "PROJECTS/P", and
 * Controls_Without_Accessible_Name lists visible controls lacking accessibility texts.
 */
#include "support/test_support.h"

#include "shell/form_widgets.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace swx::test {

void Handle_Modal(const std::function<void()>& open, const std::function<void(QWidget*)>& body)
{
    // Records whether the poll found a window; it is checked after open returns.
    bool answered = false;
    QTimer poll;
    poll.setInterval(5);
    // While open() blocks in exec(), the nested event loop still fires this timer. Capturing by
    // reference is valid because poll and answered outlive open().
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // The timer is stopped before body runs, so a modal that body itself opens is not taken
        // over by this poll.
        poll.stop();
        answered = true;
        // The QPointer turns null if body's actions delete the dialog, so reject is only invoked
        // on a live window.
        QPointer<QWidget> guard(dialog);
        body(dialog);
        if (guard && guard->isVisible())
            QMetaObject::invokeMethod(guard, "reject");
    });
    poll.start();
    open();
    // Stopping here keeps a later modal, opened after open returned, from being handled.
    poll.stop();
    if (!answered)
        ADD_FAILURE() << "the modal window the test waited for never showed";
}

QStringList Scripted_Prompter::Texts() const
{
    QStringList out;
    for (const Message& m : Messages)
        out.append(m.Text);
    return out;
}

Prompter::Answer Scripted_Prompter::Take(const QString& kind, const QString& text, Answer fallback)
{
    Messages.push_back({kind, text});
    // The message is recorded either way; the fallback is used once the prepared answers run out.
    if (Answers.empty())
        return fallback;
    const Answer a = Answers.front();
    Answers.pop_front();
    return a;
}

QStringList Cli_Run::Lines() const
{
    return QString::fromUtf8(Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Cli_Run Run_Cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(SWX_BIN_DIR) + QStringLiteral("/swx9k41-cli"), args);
    Cli_Run r;
    // On timeout the process is killed and reaped, so no child outlives the test, and Exit stays
    // -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "swx9k41-cli did not finish";
        return r;
    }
    // A crash reports -1 instead of whatever exit code the process left.
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

QByteArray Read_File(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void Write_File(const QString& path, const QByteArray& data)
{
    // The file's folder is created first, so nested paths can be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

void Open_Empty_Project(Workspace& ws, const QString& root)
{
    ws.Project_Dir = QDir(root).filePath(QStringLiteral("PROJECTS/P"));
    QDir().mkpath(ws.Project_Dir);
    ws.Set_Files();
}

Project_Context::Project_Context()
{
    Texts.Load_Default_Texts();
    Open_Empty_Project(Ws, Dir.path());
}

QString Fixtures_Dir()
{
    return QStringLiteral(SWX_FIXTURES_DIR);
}

void Copy_Tree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Hidden entries are included, so dot files are copied too. Folders are created as they are
    // met, which keeps empty ones.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir())
            QDir().mkpath(to + QLatin1Char('/') + rel);
        else
            QFile::copy(it.filePath(), to + QLatin1Char('/') + rel);
    }
}

QStringList Controls_Without_Accessible_Name(const QWidget* window)
{
    QStringList missing;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(w);
        // A plain label counts as a control only when its text holds a link ("<a "). Header views
        // are excluded from the item views.
        const bool control = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
                             || qobject_cast<const QComboBox*>(w)
                             || (qobject_cast<const QAbstractItemView*>(w) && !qobject_cast<const QHeaderView*>(w))
                             || qobject_cast<const Click_Label*>(w)
                             || (label && label->text().contains(QLatin1String("<a ")));
        // Controls not visible within the window are skipped.
        if (!control || !w->isVisibleTo(window))
            continue;
        // A missing name or a missing description is enough to list the control. Trimming makes a
        // text of blanks count as missing.
        if (w->accessibleName().trimmed().isEmpty() || w->accessibleDescription().trimmed().isEmpty())
            missing.append(QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName());
    }
    return missing;
}

} // namespace swx::test
