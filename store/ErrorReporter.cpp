/*
 * Keeps one process-wide reporter behind a mutex. ReportEngineError copies it under the lock and
 * calls the copy, so a reporter that SetErrorReporter replaces meanwhile still finishes its call.
 */
#include "store/ErrorReporter.h"

#include <QtGlobal>

#include <mutex>

namespace {

std::mutex g_reporterMutex;
ErrorReporter g_reporter;

} // namespace

void ReportEngineError(const QString& description)
{
    ErrorReporter reporter;
    {
        std::lock_guard lock(g_reporterMutex);
        reporter = g_reporter;
    }
    // Called outside the lock: a reporter may wait for the clerk.
    if (reporter)
        reporter(description);
    else
        qWarning("Kestrin: %s", qUtf8Printable(description));
}

ErrorReporter SetErrorReporter(ErrorReporter reporter)
{
    std::lock_guard lock(g_reporterMutex);
    ErrorReporter previous = std::move(g_reporter);
    g_reporter = std::move(reporter);
    return previous;
}
