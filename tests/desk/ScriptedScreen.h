#pragma once

#include "desk/DeskScreen.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

// A screen for desk tests: it records what a desk shows and asks, and
// answers from a script. Questions are answered from `answers` in turn,
// then with `defaultAnswer`; file pickers return the paths set here.
class ScriptedScreen : public DeskScreen {
public:
    void Prompt(const QString& message, const QString& detail = QString()) override;
    void ShowError(const QString& description) override;
    bool Ask(const Question& question) override;
    bool AskBatchRemark(const QString& chosen, QString& remark) override;
    void ShowWaiting(const QString& text) override;
    QString PickFolder(const QString& title, const QString& startFolder) override;
    QString PickOpenFile(const QString& startFolder, const QString& filter) override;
    QStringList PickOpenFiles(const QString& title, const QString& filter, const QString& startFolder) override;
    QString PickSaveFile(const QString& title, const QString& suggested, const QString& filter) override;
    std::unique_ptr<Progress> OpenProgress(const ProgressRequest& request) override;

    // What was shown, in order.
    QStringList prompts;
    QStringList errors;
    QStringList waiting;
    std::vector<Question> questions;
    // Suggested names the save picker was offered.
    QStringList suggestedSaves;

    // The script.
    std::deque<bool> answers;
    bool defaultAnswer = true;
    bool batchAnswer = true;
    QString folder;
    QString openFile;
    QStringList openFiles;
    QString saveFile;
};
