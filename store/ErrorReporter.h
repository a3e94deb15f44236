#pragma once

#include <QString>

#include <functional>

// Where the database layer tells of an engine error, once per error. The
// layer itself shows nothing: the front end installs how errors reach the
// clerk (the window's message box, standard error of the command line).
// Until one is installed, errors go to the log. May be used from any thread.
using ErrorReporter = std::function<void(const QString& description)>;

void ReportEngineError(const QString& description);

// Installs `reporter` and returns the one it replaces; an empty one
// restores the log.
ErrorReporter SetErrorReporter(ErrorReporter reporter);
