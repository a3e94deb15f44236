/*
 * Records what a desk shows, and answers its requests from the script: each request is appended to
 * its list, and answers come from the front of their deques. When none are left, Ask falls back to
 * defaultAnswer and AskText to a cancel. Progress windows are RecordedProgress objects, whose Hold
 * spins a local event loop until Finish.
 */
#include "tests/desk/ScriptedScreen.h"

#include <QEventLoop>

namespace {

// Keeps the GUI thread's events going while it is held, as a modal dialog
// does, so that the work's reports and result arrive.
class RecordedProgress : public DeskScreen::Progress {
public:
    RecordedProgress(ScriptedScreen& screen, DeskScreen::ProgressRequest request)
        : m_screen(screen), m_request(std::move(request))
    {
    }
    void Move(int percent) override
    {
        // Reports that come after Finish or after Hold has returned are not recorded.
        if (m_open)
            m_screen.bar.push_back(percent);
    }
    void Describe(qsizetype index, qsizetype total, const QString& name) override
    {
        if (m_open)
            m_screen.steps << QStringLiteral("%1/%2 %3").arg(index).arg(total).arg(name);
    }
    void Hold() override
    {
        // whileProgress runs before the loop starts, so a test can act while the work is still
        // running.
        if (m_screen.whileProgress)
            m_screen.whileProgress(m_request);
        // If Finish already came, m_open is false and Hold returns without waiting on the loop.
        if (m_open)
            m_loop.exec();
        m_open = false;
    }
    void Finish() override
    {
        // Records 100 before closing, so the bar always ends full.
        Move(100);
        m_open = false;
        m_loop.quit();
    }

private:
    ScriptedScreen& m_screen;
    DeskScreen::ProgressRequest m_request;
    QEventLoop m_loop;
    bool m_open = true;
};

} // namespace

void ScriptedScreen::Prompt(const QString& message, const QString& detail)
{
    // Any detail is joined to the message on a new line.
    prompts << (detail.isEmpty() ? message : message + QLatin1Char('\n') + detail);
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

bool ScriptedScreen::AskBatchRemark(const QString&, QString& remark)
{
    // The remark is changed only when the batch is accepted and a script for editing it is set.
    if (batchAnswer && editRemark)
        editRemark(remark);
    return batchAnswer;
}

std::optional<DeskScreen::TextAnswer> ScriptedScreen::AskText(const TextRequest& request)
{
    textRequests.push_back(request);
    if (textAnswers.empty())
        return std::nullopt;
    TextAnswer answer = textAnswers.front();
    textAnswers.pop_front();
    return answer;
}

QString ScriptedScreen::PickSaveFile(const QString&, const QString& suggested, const QString&)
{
    suggestedSaves << suggested;
    return saveFile;
}

std::unique_ptr<DeskScreen::Progress> ScriptedScreen::OpenProgress(const ProgressRequest& request)
{
    return std::make_unique<RecordedProgress>(*this, request);
}
