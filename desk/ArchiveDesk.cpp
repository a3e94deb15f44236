/*
 * Drives an archive export from the menu. Export waits for earlier background work, asks for a
 * range of registration days until ReadRange accepts it, then asks for a folder, which is
 * remembered for next time. ExportTo runs the exporter on the worker behind a progress. An outcome
 * other than Done ends in a message and false. A written archive whose journal entry failed still
 * returns true, with the failure shown after the summary.
 */
#include "desk/ArchiveDesk.h"

#include "archive/ArchiveExporter.h"
#include "desk/DeskScreen.h"
#include "desk/DeskSettings.h"
#include "desk/DeskWorker.h"
#include "text/Clock.h"
#include "text/DateText.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

ArchiveDesk::ArchiveDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen)
    : m_connection(connection), m_worker(worker), m_screen(screen)
{
}

std::optional<std::pair<QDate, QDate>> ArchiveDesk::ReadRange(const QString& text, QString& problem)
{
    // Two days of ten characters each around the word or sign between them;
    // DateText tells a day from a text that is none.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\S{10})\\s*(?:至|到|~|～|\\s)\\s*(\\S{10})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    const QStringView written[] = {match.capturedView(1), match.capturedView(2)};
    QDate days[2];
    // Both readings start as NotADate, so a text the pattern does not match is reported by the
    // loop below as a badly written range.
    DateText::Reading readings[2] = {DateText::Reading::NotADate, DateText::Reading::NotADate};
    if (match.hasMatch()) {
        for (int i = 0; i < 2; ++i)
            readings[i] = DateText::ReadIsoDate(written[i], days[i]);
    }
    // Every NotADate is checked before any NoSuchDay, so a range with one unreadable day and one
    // impossible day gets the form message, not the impossible day's.
    for (const DateText::Reading reading : readings) {
        if (reading == DateText::Reading::NotADate) {
            problem = QStringLiteral("请按“yyyy-mm-dd 至 yyyy-mm-dd”写出登记日期范围");
            return std::nullopt;
        }
    }
    for (int i = 0; i < 2; ++i) {
        // Names the first impossible day exactly as the clerk typed it.
        if (readings[i] == DateText::Reading::NoSuchDay) {
            problem = QStringLiteral("日期有误，%1 这一天不存在").arg(written[i]);
            return std::nullopt;
        }
    }
    const QDate from = days[0];
    const QDate to = days[1];
    // Equal days pass, so a range of a single day is accepted.
    if (to < from) {
        problem = QStringLiteral("日期有误，截止日期不能早于起始日期");
        return std::nullopt;
    }
    // Cleared on success because Export passes its request's own problem field in here.
    problem.clear();
    return std::pair{from, to};
}

QString ArchiveDesk::LastMonthRange(const QDate& today)
{
    // For any day in March this is February's first day, and the end is the day before March 1, so
    // a leap year's February ends on the 29th. In January, the range is the previous year's
    // December.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    return QStringLiteral("%1 至 %2").arg(first.toString(QStringLiteral("yyyy-MM-dd")),
                                         first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
}

bool ArchiveDesk::Export()
{
    // The worker runs one piece of work at a time on the one connection, so earlier work is
    // finished before the dialogs open.
    m_worker.Wait();
    DeskScreen::TextRequest request;
    request.title = QStringLiteral("导出电子档案");
    request.text = QStringLiteral("导出这段登记日期内登记的发票（含已作废的）及其原件，每月一个文件夹。");
    request.label = QStringLiteral("登记日期（yyyy-mm-dd 至 yyyy-mm-dd）：");
    request.initial = LastMonthRange(Clock::Today());
    request.maxLength = 40;
    request.confirm = QStringLiteral("下一步");
    std::optional<std::pair<QDate, QDate>> range;
    // A cancelled dialog ends the export. Otherwise the dialog asks again with the problem set.
    while (!range) {
        const std::optional<DeskScreen::TextAnswer> answer = m_screen.AskText(request);
        if (!answer)
            return false;
        range = ReadRange(answer->text, request.problem);
        // Keeps the clerk's own text, so a rejected range is corrected rather than typed again.
        request.initial = answer->text;
    }
    const QString folder = m_screen.PickFolder(QStringLiteral("请选择电子档案的存放文件夹:"),
                                               DeskSettings::LastFolder(DeskSettings::Folder::Archive));
    if (folder.isEmpty())
        return false;
    DeskSettings::RememberFolderOf(DeskSettings::Folder::Archive, folder);
    return ExportTo(range->first, range->second, folder);
}

bool ArchiveDesk::ExportTo(const QDate& from, const QDate& to, const QString& folder)
{
    // The work captures the connection by reference and the days and folder by value. RunBehind
    // waits for the result before returning, so the reference outlives the work.
    CAdoConnection& connection = m_connection;
    DeskScreen::ProgressRequest request;
    request.text = QStringLiteral("电子档案导出进行中，请稍后……");
    const ArchiveExporter::Result result = m_worker.RunBehind<ArchiveExporter::Result>(
        m_screen, request, [&connection, from, to, folder](const DeskWorker::Task& task) {
            return ArchiveExporter::Export(connection, from, to, folder, [&task](int percent) { task.Report(percent); });
        });
    switch (result.outcome) {
    case ArchiveExporter::Outcome::Done:
        break;
    // A database failure shows the engine's own description. The other failures are prompts that
    // say nothing was written.
    case ArchiveExporter::Outcome::DatabaseFailed:
        m_screen.ShowError(result.error);
        return false;
    case ArchiveExporter::Outcome::NothingFound:
    case ArchiveExporter::Outcome::BadRange:
    case ArchiveExporter::Outcome::PackageExists:
    case ArchiveExporter::Outcome::FileFailed:
        m_screen.Prompt(result.error, QStringLiteral("未写出任何电子档案"));
        return false;
    }
    QString message = QStringLiteral("已导出电子档案：%1 张发票，%2 个原件").arg(result.invoices).arg(result.files);
    // The summary adds the count of invoices flagged with the exporter's missing-XML mark.
    if (result.missingXml > 0)
        message += QStringLiteral("；其中 %1 张数电发票%2").arg(result.missingXml).arg(ArchiveExporter::MissingXmlMark());
    QStringList written;
    for (const QString& package : result.packages)
        written << QDir::toNativeSeparators(package);
    m_screen.Prompt(message, QStringLiteral("电子档案：") + written.join(QStringLiteral("、")));
    // Shown after the summary; the packages are written, so the export still counts as done.
    if (!result.journalError.isEmpty())
        m_screen.ShowError(QStringLiteral("电子档案已写好，但操作日志未能记下本次导出：") + result.journalError);
    return true;
}
