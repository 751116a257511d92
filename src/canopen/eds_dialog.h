#pragma once
// The main window's EDS step: a save dialog for the target file, then the EDS writer.
#include "shell/app_context.h"

#include <QDateTime>
#include <QString>

class QWidget;

namespace swx {

// Asks for the EDS file with a save dialog starting in the project folder; empty when cancelled.
QString Ask_EDS_Path(App_Context& ctx, QWidget* parent);
// Writes the EDS file of the active project to `path`; a failure is shown as an error box.
// Returns whether the file was written.
bool Build_EDS_File(App_Context& ctx, const QString& path, const QDateTime& now = QDateTime::currentDateTime());

} // namespace swx
