#pragma once
// The main window's EDS step: a save dialog for the target file, then the EDS writer.
#include "shell/app_context.h"

#include <QDateTime>
#include <QString>

class QWidget;

namespace swx {

// Asks for the EDS file with a save dialog that starts in the project folder and proposes the
// project's name; a name typed without an extension gets ".eds". Empty when cancelled.
QString Ask_EDS_Path(App_Context& ctx, QWidget* parent);
// Writes the EDS file of the active project to `path`; a failure is shown as an error box.
// Returns whether the file was written.
bool Build_EDS_File(App_Context& ctx, const QString& path, const QDateTime& now = QDateTime::currentDateTime());
// Step 7 as a whole: asks for the path, writes the file and confirms with the path written.
// Returns the path written, empty when the user cancelled or the file could not be written.
QString Run_EDS_Step(App_Context& ctx, QWidget* parent, const QDateTime& now = QDateTime::currentDateTime());

} // namespace swx
