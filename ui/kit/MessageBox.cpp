/*
 * Keeps one process-wide message-box handler and one yes/no handler behind a single mutex. Each
 * call copies the current handler under the lock and runs the copy unlocked, so a modal or slow
 * handler never holds the lock. Without a handler the text goes to qWarning, and a question is
 * answered false.
 */
#include "ui/kit/MessageBox.h"

#include <QtGlobal>

#include <mutex>

namespace kit {
namespace {

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;
QuestionHandler g_questionHandler;

} // namespace

void ShowMessageBox(const QString& text)
{
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        // Because the copy is taken and the lock released before the call, a handler may itself
        // call SetMessageBoxHandler without deadlock.
        handler = g_handler;
    }
    if (handler)
        handler(text);
    else
        qWarning("Kestrin: %s", qUtf8Printable(text));
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    MessageBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

bool AskYesNo(const QString& text)
{
    QuestionHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_questionHandler;
    }
    if (handler)
        return handler(text);
    qWarning("Kestrin: %s", qUtf8Printable(text));
    return false;
}

QuestionHandler SetQuestionHandler(QuestionHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    QuestionHandler previous = std::move(g_questionHandler);
    g_questionHandler = std::move(handler);
    return previous;
}

} // namespace kit
