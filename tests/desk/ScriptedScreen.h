#pragma once

#include "desk/DeskScreen.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A screen that answers a desk from a script and records what it was
// shown: prompts, errors, questions, waiting notes and progress.
class ScriptedScreen : public DeskScreen {
public:
    // Answers, set by the test before the desk asks.
    bool answerYes = true;
    QString folder;
    QString openFile;
    QStringList openFiles;
    QString saveFile;
    // Changes the batch remark as a clerk would, when set.
    std::function<void(QString& remark)> editRemark;
    // Runs once the progress is on the screen (e.g. to press 停止).
    std::function<void(const ProgressRequest&)> whileProgress;

    // What the desk showed.
    QStringList prompts;
    QStringList errors;
    std::vector<Question> questions;
    QStringList waiting;
    std::vector<int> bar;
    QStringList steps;

    void Prompt(const QString& message, const QString& detail = QString()) override;
    void ShowError(const QString& description) override { errors << description; }
    bool Ask(const Question& question) override;
    bool AskBatchRemark(const QString& chosen, QString& remark) override;
    void ShowWaiting(const QString& text) override { waiting << text; }
    QString PickFolder(const QString&, const QString&) override { return folder; }
    QString PickOpenFile(const QString&, const QString&) override { return openFile; }
    QStringList PickOpenFiles(const QString&, const QString&, const QString&) override { return openFiles; }
    QString PickSaveFile(const QString&, const QString&, const QString&) override { return saveFile; }
    std::unique_ptr<Progress> OpenProgress(const ProgressRequest& request) override;
};
