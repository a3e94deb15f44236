#include "tests/desk/ScriptedScreen.h"

namespace {

// Takes the moves a desk makes and keeps nothing on any screen.
class SilentProgress : public DeskScreen::Progress {
public:
    void Move(int) override {}
    void Describe(qsizetype, qsizetype, const QString&) override {}
    void Hold() override {}
    void Finish() override {}
};

} // namespace

void ScriptedScreen::Prompt(const QString& message, const QString& detail)
{
    prompts << (detail.isEmpty() ? message : message + QLatin1Char('\n') + detail);
}

void ScriptedScreen::ShowError(const QString& description)
{
    errors << description;
}

bool ScriptedScreen::Ask(const Question& question)
{
    questions.push_back(question);
    if (answers.empty())
        return defaultAnswer;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedScreen::AskBatchRemark(const QString&, QString&)
{
    return batchAnswer;
}

void ScriptedScreen::ShowWaiting(const QString& text)
{
    waiting << text;
}

QString ScriptedScreen::PickFolder(const QString&, const QString&)
{
    return folder;
}

QString ScriptedScreen::PickOpenFile(const QString&, const QString&)
{
    return openFile;
}

QStringList ScriptedScreen::PickOpenFiles(const QString&, const QString&, const QString&)
{
    return openFiles;
}

QString ScriptedScreen::PickSaveFile(const QString&, const QString& suggested, const QString&)
{
    suggestedSaves << suggested;
    return saveFile;
}

std::unique_ptr<DeskScreen::Progress> ScriptedScreen::OpenProgress(const ProgressRequest&)
{
    return std::make_unique<SilentProgress>();
}
