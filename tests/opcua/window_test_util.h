#pragma once
// Helpers of the OPC UA window tests: a guard that turns every Qt warning into a test failure,
// and the check that every control of a window has an accessible name.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace swx::test {

class Qt_Warning_Guard {
public:
    Qt_Warning_Guard() { Previous = qInstallMessageHandler(&Qt_Warning_Guard::Handler); }
    ~Qt_Warning_Guard()
    {
        qInstallMessageHandler(Previous);
        std::lock_guard<std::mutex> guard(Lock());
        for (const std::string& w : Seen()) ADD_FAILURE() << "Qt warning: " << w;
        Seen().clear();
    }
    Qt_Warning_Guard(const Qt_Warning_Guard&) = delete;
    Qt_Warning_Guard& operator=(const Qt_Warning_Guard&) = delete;

private:
    static std::mutex& Lock()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& Seen()
    {
        static std::vector<std::string> s;
        return s;
    }
    static void Handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg || type == QtInfoMsg) return;
        // The offscreen platform has no window manager to tell a fixed size to; it says so on
        // every fixed-size window. Not a fault of the window.
        if (text == QLatin1String("This plugin does not support propagateSizeHints()")) return;
        if (type == QtFatalMsg) std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(text));   // Qt aborts next
        std::lock_guard<std::mutex> guard(Lock());
        Seen().push_back(text.toStdString());
    }
    QtMessageHandler Previous = nullptr;
};

// Every button, edit box, list and table of `window` names itself to assistive technology.
inline void Expect_Accessible_Names(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                             qobject_cast<QAbstractItemView*>(w);
        // The parts of a control (a combo box's edit, a table's headers, an edit's clear button)
        // and the views of popups speak through their owner.
        QWidget* owner = w->parentWidget();
        if (!control || qobject_cast<QComboBox*>(owner) || qobject_cast<QAbstractItemView*>(owner) ||
            qobject_cast<QLineEdit*>(owner) || w->window() != window)
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << w->objectName().toStdString();
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
            << "no accessible name: " << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

} // namespace swx::test
