// The configurator: one main window with modal dialogs, its folders beside the program file.
#include "app/application.h"
#include "shell/form_widgets.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("SWX9K41"));
    swx::Message_Box_Prompter prompter;
    swx::Application configurator(QCoreApplication::applicationDirPath(), prompter);
    // The main window opens centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        configurator.Main->move(screen->availableGeometry().center() - configurator.Main->rect().center());
    configurator.Main->show();

    // Developer aid for machines without a display: `--screenshot FILE` saves the main window
    // once it is shown and ends the program.
    const QStringList args = QCoreApplication::arguments();
    const qsizetype shot = args.indexOf(QStringLiteral("--screenshot"));
    if (shot >= 0 && shot + 1 < args.size()) {
        const QString file = args[shot + 1];
        QTimer::singleShot(1500, [&configurator, file] {
            configurator.Main->grab().save(file);
            QApplication::quit();
        });
    }
    return app.exec();
}
