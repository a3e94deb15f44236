#pragma once

#include <QString>

#include <functional>

// The program's standard message box: modal, one OK button, the program's
// name as caption. The window kit installs the on-screen implementation at
// start-up; tests install one that records what would have been shown.
// ShowMessageBox may be called from any thread.
namespace kit {

using MessageBoxHandler = std::function<void(const QString& text)>;

void ShowMessageBox(const QString& text);

// Installs `handler` and returns the one it replaces. An empty handler
// restores the default, which writes the text to standard error.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// A question with the buttons 是 and 否, answered true for 是. Installed and
// replaced like the message box; without a handler nobody can agree, so the
// answer is false (the text goes to standard error).
using QuestionHandler = std::function<bool(const QString& text)>;

bool AskYesNo(const QString& text);
QuestionHandler SetQuestionHandler(QuestionHandler handler);

} // namespace kit
