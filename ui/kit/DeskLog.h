#pragma once

#include <QLoggingCategory>
#include <QString>

// What the desk shows a clerk, a line each: a result in the panel, a prompt,
// the day's count, whether deletion is offered. Off unless asked for
// (QT_LOGGING_RULES="kestrin.desk.info=true"); support reads it to learn
// what a clerk saw, and the tests that drive the program from outside read
// it to check the shown texts.
Q_DECLARE_LOGGING_CATEGORY(lcDesk)

namespace kit {

// `what` names the place ("state", "prompt", "today", "deletable"); the
// text's line breaks become blanks so that one event stays one line.
void LogShown(const char* what, const QString& text);

} // namespace kit
