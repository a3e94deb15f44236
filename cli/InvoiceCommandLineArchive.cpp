// kestrin-cli's archive commands: packages for the archive, their check,
// and the retention and purge of kept files.
#include "cli/InvoiceCommandLine.h"

#include "archive/ArchiveExporter.h"
#include "archive/ArchiveVerifier.h"
#include "cli/ExitCode.h"
#include "text/VisibleText.h"
#include "vault/VaultRetention.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The arguments were checked as yyyy-mm-dd days before.
QDate Day(const QString& text)
{
    // The format takes a four-digit year and zero-padded month and day; text that does not fit
    // yields a null QDate.
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

int InvoiceCommandLine::ExportArchive(const QString& from, const QString& to, const QString& folder)
{
    // The folder is checked before the export starts, so a missing folder costs no database work.
    if (!QFileInfo(folder).isDir()) {
        m_console.Err(QStringLiteral("文件夹“%1”不存在").arg(folder));
        return kExitBadInput;
    }
    const QString label = QStringLiteral("电子档案导出进行中");
    const ArchiveExporter::Result result = ArchiveExporter::Export(
        m_connection, Day(from), Day(to), folder, [this, &label](int percent) { m_console.Progress(label, percent); });
    // Every outcome other than Done returns before any package name is printed.
    switch (result.outcome) {
    case ArchiveExporter::Outcome::Done:
        break;
    case ArchiveExporter::Outcome::NothingFound:
        m_console.Err(result.error);
        return kExitRefused;
    // A bad range, an existing package and a file failure are all bad input and say no package was
    // written; only a database failure goes through ReportDatabaseError.
    case ArchiveExporter::Outcome::BadRange:
    case ArchiveExporter::Outcome::PackageExists:
    case ArchiveExporter::Outcome::FileFailed:
        m_console.Err(result.error + QStringLiteral("；未写出任何电子档案"));
        return kExitBadInput;
    case ArchiveExporter::Outcome::DatabaseFailed:
        ReportDatabaseError(result.error + QStringLiteral("；未写出任何电子档案"));
        return kExitDatabaseError;
    }
    // Each package name passes through VisibleText and goes on its own line to standard output.
    for (const QString& package : result.packages)
        m_console.Out(VisibleText(package));
    QString summary = QStringLiteral("已导出电子档案：%1 张发票，%2 个原件").arg(result.invoices).arg(result.files);
    // The count of e-invoices without their XML is added only when non-zero, followed by the
    // exporter's own mark.
    if (result.missingXml > 0)
        summary += QStringLiteral("；其中 %1 张数电发票%2").arg(result.missingXml).arg(ArchiveExporter::MissingXmlMark());
    m_console.Out(summary);
    // A journal failure after the export still gives a database-error exit, though packages and
    // summary are already printed.
    if (!result.journalError.isEmpty()) {
        ReportDatabaseError(result.journalError);
        return kExitDatabaseError;
    }
    return kExitDone;
}

int InvoiceCommandLine::VerifyArchive(const QString& folder)
{
    // A non-empty error means the check could not be carried out; it counts as bad input, not as
    // problems found.
    const ArchiveVerifier::Result result = ArchiveVerifier::Verify(folder);
    if (!result.error.isEmpty()) {
        m_console.Err(result.error);
        return kExitBadInput;
    }
    // Every problem is printed before the summary, so standard error shows each one and then the
    // count.
    for (const QString& problem : result.problems)
        m_console.Err(problem);
    if (!result.ok) {
        m_console.Err(QStringLiteral("电子档案核对发现 %1 处问题（%2 个档案包）").arg(result.problemCount).arg(result.packages));
        return kExitRefused;
    }
    m_console.Out(QStringLiteral("电子档案完好：%1 个档案包，%2 个文件与清单相符").arg(result.packages).arg(result.files));
    return kExitDone;
}

int InvoiceCommandLine::Retention(const QString& yearsText, const QString& reason)
{
    VaultRetention retention(m_connection);
    QString error;
    // With no years given the period is only read and printed; nothing is written.
    if (yearsText.isEmpty()) {
        const std::optional<int> years = retention.Years(error);
        if (!years) {
            ReportDatabaseError(error);
            return kExitDatabaseError;
        }
        m_console.Out(QStringLiteral("原件保管期限：%1 年").arg(*years));
        return kExitDone;
    }
    // One to four ASCII digits up to the true end of the text: "7" gives 7, while "-3", "7.5" or
    // "12345" give -1 and the whole-number message.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}\\z"));
    const int years = digits.match(yearsText.trimmed()).hasMatch() ? yearsText.trimmed().toInt() : -1;
    // YearsProblem also runs on -1, but the whole-number message is chosen then; a parsed value it
    // rejects shows its own reason instead.
    if (const QString problem = VaultRetention::YearsProblem(years); years < 0 || !problem.isEmpty()) {
        m_console.Err(years < 0 ? QStringLiteral("保管期限应为整数年：%1").arg(yearsText) : problem);
        return kExitBadInput;
    }
    // The reason is passed along with the new period; a failure here is a database error.
    if (!retention.SetYears(years, reason, error)) {
        ReportDatabaseError(error);
        return kExitDatabaseError;
    }
    m_console.Out(QStringLiteral("原件保管期限已改为 %1 年").arg(years));
    return kExitDone;
}

int InvoiceCommandLine::Purge(const QString& before, const QString& reason)
{
    const VaultRetention::PurgeResult result = VaultRetention(m_connection).Purge(Day(before), reason);
    switch (result.outcome) {
    case VaultRetention::PurgeResult::Outcome::Purged:
        break;
    case VaultRetention::PurgeResult::Outcome::Nothing:
        m_console.Err(QStringLiteral("%1 之前没有登记的原件，未清除任何文件").arg(before));
        return kExitRefused;
    // One file still within the period stops the whole purge: the message names that file and
    // nothing is removed.
    case VaultRetention::PurgeResult::Outcome::TooYoung:
        m_console.Err(QStringLiteral("原件“%1”（SHA-256 %2，%3 登记）未满 %4 年保管期限，未清除任何文件")
                          .arg(VisibleText(result.tooYoung.name), result.tooYoung.sha256,
                               result.tooYoung.time.left(10))
                          .arg(result.years));
        return kExitRefused;
    case VaultRetention::PurgeResult::Outcome::Failed:
        ReportDatabaseError(result.error);
        return kExitDatabaseError;
    }
    // Each purged file is printed as a tab-separated line of name, SHA-256 and time, then one
    // count line.
    for (const VaultRetention::PurgedFile& file : result.files)
        m_console.Out(QStringList{VisibleText(file.name), file.sha256, file.time}.join(QLatin1Char('\t')));
    m_console.Out(QStringLiteral("已清除 %1 个超过 %2 年保管期限的原件").arg(result.files.size()).arg(result.years));
    return kExitDone;
}
