// Runs the tests inside an offscreen QApplication, so window tests drive real widgets. A Qt
// warning (or worse) while the tests run is a failure of the test that caused it: it usually
// means a widget was misused in a way the user does not see.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

QtMessageHandler Default_Handler = nullptr;

// The offscreen platform cannot pass a window's size limits on (it has no window manager); it
// says so each time a shown window's minimum or maximum size changes. That is a limit of the test
// platform, not a fault of the window.
bool Platform_Limit(const QString& message)
{
    return message == QLatin1String("This plugin does not support propagateSizeHints()");
}

void Fail_On_Warning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && Platform_Limit(message))
        return;
    if (Default_Handler)
        Default_Handler(type, context, message);
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    const char* kind = type == QtWarningMsg ? "warning" : type == QtCriticalMsg ? "critical message" : "fatal message";
    ADD_FAILURE() << "Qt " << kind << (context.category ? " (" : "") << (context.category ? context.category : "")
                  << (context.category ? ")" : "") << ": " << message.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    Default_Handler = qInstallMessageHandler(Fail_On_Warning);
    const int result = RUN_ALL_TESTS();
    qInstallMessageHandler(Default_Handler);
    return result;
}
