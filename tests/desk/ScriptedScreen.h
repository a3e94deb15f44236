#pragma once

#include "desk/DeskScreen.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// A screen for desk tests: it records what a desk shows and asks, and
// answers from a script. Questions are answered from `answers` in turn,
// then with `defaultAnswer`; file pickers return the paths set here.
class ScriptedScreen : public DeskScreen {
public:
    void Prompt(const QString& message, const QString& detail = QString()) override;
    void ShowError(const QString& description) override { errors << description; }
    bool Ask(const Question& question) override;
    bool AskBatchRemark(const QString& chosen, QString& remark) override;
    std::optional<TextAnswer> AskText(const TextRequest& request) override;
    void ShowWaiting(const QString& text) override { waiting << text; }
    QString PickFolder(const QString&, const QString&) override { return folder; }
    QString PickOpenFile(const QString&, const QString&) override { return openFile; }
    QStringList PickOpenFiles(const QString&, const QString&, const QString&) override { return openFiles; }
    QString PickSaveFile(const QString& title, const QString& suggested, const QString& filter) override;
    std::unique_ptr<Progress> OpenProgress(const ProgressRequest& request) override;

    // What was shown, in order.
    QStringList prompts;
    QStringList errors;
    QStringList waiting;
    std::vector<Question> questions;
    // Suggested names the save picker was offered.
    QStringList suggestedSaves;
    // The bar's values and the steps a progress showed.
    std::vector<int> bar;
    QStringList steps;

    // The script.
    std::deque<bool> answers;
    bool defaultAnswer = true;
    bool batchAnswer = true;
    // Changes the batch remark as a clerk would, when set.
    std::function<void(QString& remark)> editRemark;
    // Runs once a progress is on the screen (e.g. to press 停止).
    std::function<void(const ProgressRequest&)> whileProgress;
    // Answers to AskText in turn; with none left, the clerk cancels.
    std::deque<TextAnswer> textAnswers;
    std::vector<TextRequest> textRequests;
    QString folder;
    QString openFile;
    QStringList openFiles;
    QString saveFile;
};
