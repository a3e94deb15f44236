#pragma once

#include "text/TextPrompt.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What a desk asks of the screen in the middle of a clerk's action: a
// message to read, a question to answer, a file or folder to pick, a
// progress to show while background work runs. The main window answers
// with its dialogs, tests with a script. What an action ends in comes back
// from the desk as a value, for the window to show.
class DeskScreen {
public:
    struct Question {
        // The box's own title; empty for the plain question's.
        QString title;
        QString text;
        QString detail;
        // The buttons and their access keys; empty for the question's own,
        // 删除(D) and 取消(C). The keyboard starts on the cancelling button.
        QString confirm;
        QChar confirmKey;
        QString cancel;
        QChar cancelKey;
        bool destructive = true;
    };

    // A progress shown over the window while work runs. Move and Describe
    // come on the GUI thread from the work's reports; Finish from its
    // result, or from the clerk.
    class Progress {
    public:
        virtual ~Progress() = default;
        virtual void Move(int percent) = 0;
        // The step now under way, e.g. the file being read.
        virtual void Describe(qsizetype index, qsizetype total, const QString& name) = 0;
        // Keeps the progress on the screen until Finish: the screen's modal
        // loop. A screen without one returns at once.
        virtual void Hold() = 0;
        // Fills the bar and takes the progress off the screen.
        virtual void Finish() = 0;
    };
    struct ProgressRequest {
        QString title = QStringLiteral("提示");
        QString text;
        // Offers 停止, which calls this; empty for work that cannot stop.
        std::function<void()> stop;
        // Shows which file of how many, instead of a text and a bar alone.
        bool perFile = false;
    };

    // A short text to type: a reason chosen from a list and explained, or
    // a remark to correct. The desk checks what comes back and asks again
    // with `problem` set while it is not acceptable. The prompt window
    // takes the request as it is (TextPrompt).
    using TextRequest = TextPrompt::Request;
    using TextAnswer = TextPrompt::Answer;

    virtual ~DeskScreen() = default;

    virtual void Prompt(const QString& message, const QString& detail = QString()) = 0;
    // The engine's description of a failure, as the database gave it.
    virtual void ShowError(const QString& description) = 0;
    virtual bool Ask(const Question& question) = 0;
    // Asks before a batch of files, showing what was chosen; the clerk may
    // change the batch's remark. True to go on.
    virtual bool AskBatchRemark(const QString& chosen, QString& remark) = 0;
    // Nothing when the clerk cancelled.
    virtual std::optional<TextAnswer> AskText(const TextRequest& request) = 0;
    // Says what is taking its time while the window waits for the database.
    virtual void ShowWaiting(const QString& text) = 0;

    // Empty when the clerk cancelled.
    virtual QString PickFolder(const QString& title, const QString& startFolder) = 0;
    virtual QString PickOpenFile(const QString& startFolder, const QString& filter) = 0;
    virtual QStringList PickOpenFiles(const QString& title, const QString& filter, const QString& startFolder) = 0;
    virtual QString PickSaveFile(const QString& title, const QString& suggested, const QString& filter) = 0;

    virtual std::unique_ptr<Progress> OpenProgress(const ProgressRequest& request) = 0;
};
