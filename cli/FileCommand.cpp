/*
 * Runs the file command, whose first word picks one of four subcommands: list and get show or
 * write out an invoice's stored originals, retention shows or sets the keeping period in years,
 * and purge removes originals registered before a day. Parse stores the words, --reason and
 * --before, and ParseWords checks the word count and the options each subcommand needs. Run then
 * goes by the first word, relying on Parse having accepted it. list and get share KeptFiles, which
 * resolves the invoice and refuses one with no stored files; originals are read through
 * InvoiceVault, while retention and purge go through VaultRetention.
 */
#include "cli/FileCommand.h"

#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/CommandDates.h"
#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "cli/InvoiceArgument.h"
#include "query/InvoiceChanges.h"
#include "query/InvoiceQuery.h"
#include "text/VisibleText.h"
#include "vault/InvoiceVault.h"
#include "vault/VaultFileWriter.h"
#include "vault/VaultRetention.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

QString FileCommand::Name() const
{
    return QStringLiteral("file");
}

QString FileCommand::Usage() const
{
    return QStringLiteral(
        "  file list INVOICE       列出发票保存的原件：文件名、字节数、SHA-256、类型、登记时间\n"
        "  file get INVOICE DIR    把发票的原件原样写入文件夹 DIR，用原文件名；同名文件已存在时\n"
        "                          改用“名-2”等，从不覆盖；写出的文件只有本人可读\n"
        "                          INVOICE 写作 代码,号码，全电发票写 ,号码，号码唯一时可只写号码\n"
        "  file retention [YEARS --reason TEXT]\n"
        "                          显示原件的保管期限（年，默认 30）；给出 YEARS 时改为该期限（记入日志）\n"
        "  file purge --before yyyy-mm-dd --reason TEXT\n"
        "                          清除该日之前登记、且已超过保管期限的原件（每个文件记入日志）；\n"
        "                          只要有一个文件未满期限，就一个也不清除，并指出该文件\n");
}

QStringList FileCommand::Options() const
{
    return {CommandOptions::kReason, CommandOptions::kBefore};
}

QString FileCommand::Parse(const CommandArguments& arguments)
{
    // The fields are set before ParseWords, which reads m_words; Value gives an empty text for an
    // option that was not given.
    m_words = arguments.Words();
    m_reason = arguments.Value(CommandOptions::kReason);
    m_before = arguments.Value(CommandOptions::kBefore);
    if (const QString problem = ParseWords(arguments); !problem.isEmpty())
        return problem;
    const QString what = m_words.value(0);
    // A given --reason is checked only for retention and purge, including a retention without
    // YEARS; list and get ignore it.
    if (arguments.IsSet(CommandOptions::kReason)
        && (what == QLatin1String("retention") || what == QLatin1String("purge"))) {
        if (const QString problem = InvoiceChanges::ReasonRefusal(m_reason); !problem.isEmpty())
            return QStringLiteral("--reason 有误：%1").arg(problem);
    }
    return QString();
}

QString FileCommand::ParseWords(const CommandArguments& arguments) const
{
    // value(0) is empty when no words were given, which falls through to the closing message.
    const QString what = m_words.value(0);
    if (what == QLatin1String("list"))
        return m_words.size() != 2 ? QStringLiteral("file list 需要一张发票：代码,号码") : QString();
    if (what == QLatin1String("get"))
        return m_words.size() != 3 ? QStringLiteral("file get 需要一张发票和一个文件夹") : QString();
    if (what == QLatin1String("retention")) {
        if (m_words.size() > 2)
            return QStringLiteral("file retention 最多需要一个参数：年数");
        // Showing the period needs no reason; changing it does.
        if (m_words.size() == 2 && !arguments.IsSet(CommandOptions::kReason))
            return QStringLiteral("file retention 需要 --reason 原因");
        return QString();
    }
    if (what == QLatin1String("purge")) {
        if (m_words.size() != 1)
            return QStringLiteral("file purge 不接受其他参数，日期用 --before 指定");
        if (!arguments.IsSet(CommandOptions::kBefore))
            return QStringLiteral("file purge 需要 --before yyyy-mm-dd");
        if (!arguments.IsSet(CommandOptions::kReason))
            return QStringLiteral("file purge 需要 --reason 原因");
        // --before must name a real yyyy-mm-dd day, which is what lets Purge read it with
        // CommandDates::Day.
        return CommandDates::ListDateProblem(m_before);
    }
    return QStringLiteral("file 需要 list、get、retention 或 purge");
}

int FileCommand::Run(CommandContext& context)
{
    // first() always exists: with no words, ParseWords refused the command.
    const QString what = m_words.first();
    if (what == QLatin1String("retention"))
        return Retention(context, m_words.value(1));
    if (what == QLatin1String("purge"))
        return Purge(context);
    // Any other first word is list or get, and ParseWords has made sure that at(1), and for get
    // at(2), exist.
    return what == QLatin1String("list") ? ListFiles(context, m_words.at(1))
                                         : GetFiles(context, m_words.at(1), m_words.at(2));
}

std::optional<QList<VaultFile>> FileCommand::KeptFiles(CommandContext& context, const QString& invoice,
                                                       int& exitCode) const
{
    InvoiceQuery::InvoiceKey key;
    if (!InvoiceArgument::Resolve(context, invoice, key, exitCode))
        return std::nullopt;
    QString error;
    // No list at all means the query failed; an empty list means the invoice has no stored
    // originals.
    std::optional<QList<VaultFile>> files = InvoiceVault(context.Connection()).FilesOf(key.code, key.number, error);
    if (!files) {
        context.ReportDatabaseError(error);
        exitCode = kExitDatabaseError;
        return std::nullopt;
    }
    if (files->isEmpty()) {
        // The invoice is shown as typed, trimmed of surrounding spaces.
        context.Console().Err(QStringLiteral("发票 %1 没有保存原件").arg(invoice.trimmed()));
        exitCode = kExitRefused;
        return std::nullopt;
    }
    return files;
}

int FileCommand::ListFiles(CommandContext& context, const QString& invoice) const
{
    int exitCode = kExitDone;
    const std::optional<QList<VaultFile>> files = KeptFiles(context, invoice, exitCode);
    if (!files)
        return context.WithDatabaseErrors(exitCode);
    // One tab-separated line per file, holding name, size in bytes, SHA-256, type and registration
    // time; only the name passes through VisibleText.
    for (const VaultFile& file : *files)
        context.Console().Out(QStringList{VisibleText(file.name), QString::number(file.size), file.sha256, file.type,
                                          file.time}
                                  .join(QLatin1Char('\t')));
    return kExitDone;
}

int FileCommand::GetFiles(CommandContext& context, const QString& invoice, const QString& folder) const
{
    CliConsole& console = context.Console();
    if (!QFileInfo(folder).isDir()) {
        console.Err(QStringLiteral("文件夹“%1”不存在").arg(folder));
        return kExitBadInput;
    }
    int exitCode = kExitDone;
    const std::optional<QList<VaultFile>> files = KeptFiles(context, invoice, exitCode);
    if (!files)
        return context.WithDatabaseErrors(exitCode);
    InvoiceVault vault(context.Connection());
    // Each file is handled on its own and a failure moves on to the next, keeping the highest
    // code: one tampered file (kExitDatabaseError) and one unwritable file (kExitBadInput) end in
    // kExitDatabaseError.
    for (const VaultFile& file : *files) {
        // One file in memory at a time, checked before it is written: a
        // changed file is named, never handed out as the original.
        QString error;
        const std::optional<QByteArray> content = vault.Content(file.sha256, error);
        if (!content) {
            context.ReportDatabaseError(error);
            exitCode = std::max<int>(exitCode, kExitDatabaseError);
            continue;
        }
        // The hash is computed again over the content read and compared with the one recorded when
        // the file was stored.
        if (InvoiceVault::Sha256Of(*content) != file.sha256) {
            console.Err(QStringLiteral("原件“%1”（SHA-256 %2）的内容被改动过，没有写出").arg(VisibleText(file.name), file.sha256));
            exitCode = std::max<int>(exitCode, kExitDatabaseError);
            continue;
        }
        // Write gives the path it wrote to, or an empty text with error set; the usage text
        // promises a "-2" style name in place of overwriting.
        const QString written = VaultFileWriter::Write(folder, file.name, *content, error);
        if (written.isEmpty()) {
            console.Err(error);
            exitCode = std::max<int>(exitCode, kExitBadInput);
            continue;
        }
        // The written path is printed, since it can differ from the stored name when a file of
        // that name was already in the folder.
        console.Out(
            QStringList{VisibleText(written), QString::number(content->size()), file.sha256}.join(QLatin1Char('\t')));
    }
    return context.WithDatabaseErrors(exitCode);
}

int FileCommand::Retention(CommandContext& context, const QString& yearsText) const
{
    VaultRetention retention(context.Connection());
    QString error;
    // No YEARS word means the period is shown and nothing changes.
    if (yearsText.isEmpty()) {
        const std::optional<int> years = retention.Years(error);
        if (!years) {
            context.ReportDatabaseError(error);
            return kExitDatabaseError;
        }
        context.Console().Out(QStringLiteral("原件保管期限：%1 年").arg(*years));
        return kExitDone;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}\\z"));
    // Only one to four digits, after trimming, count as a number of years; anything else, such as
    // "-5", "3.5" or "12345", becomes -1, while "30" gives 30.
    const int years = digits.match(yearsText.trimmed()).hasMatch() ? yearsText.trimmed().toInt() : -1;
    // A negative value gets the whole-number message; otherwise YearsProblem decides whether the
    // number of years is allowed.
    if (const QString problem = VaultRetention::YearsProblem(years); years < 0 || !problem.isEmpty()) {
        context.Console().Err(years < 0 ? QStringLiteral("保管期限应为整数年：%1").arg(yearsText) : problem);
        return kExitBadInput;
    }
    // The new period is stored with the reason from --reason, which ParseWords made sure was
    // given.
    if (!retention.SetYears(years, m_reason, error)) {
        context.ReportDatabaseError(error);
        return kExitDatabaseError;
    }
    context.Console().Out(QStringLiteral("原件保管期限已改为 %1 年").arg(years));
    return kExitDone;
}

int FileCommand::Purge(CommandContext& context) const
{
    CliConsole& console = context.Console();
    // Day never returns a null date here, because ParseWords accepted m_before through
    // ListDateProblem.
    const VaultRetention::PurgeResult result
        = VaultRetention(context.Connection()).Purge(CommandDates::Day(m_before), m_reason);
    // Nothing and TooYoung are refusals with no file removed; the usage text says purge clears
    // none at all while any file is still within the period.
    switch (result.outcome) {
    case VaultRetention::PurgeResult::Outcome::Purged:
        break;
    case VaultRetention::PurgeResult::Outcome::Nothing:
        console.Err(QStringLiteral("%1 之前没有登记的原件，未清除任何文件").arg(m_before));
        return kExitRefused;
    case VaultRetention::PurgeResult::Outcome::TooYoung:
        // Only the first ten characters of the registration time are shown, meaning the day part
        // when the time begins as yyyy-mm-dd.
        console.Err(QStringLiteral("原件“%1”（SHA-256 %2，%3 登记）未满 %4 年保管期限，未清除任何文件")
                        .arg(VisibleText(result.tooYoung.name), result.tooYoung.sha256, result.tooYoung.time.left(10))
                        .arg(result.years));
        return kExitRefused;
    case VaultRetention::PurgeResult::Outcome::Failed:
        context.ReportDatabaseError(result.error);
        return kExitDatabaseError;
    }
    // Each removed file is listed as name, SHA-256 and registration time, followed by one line
    // with the count and the period.
    for (const VaultRetention::PurgedFile& file : result.files)
        console.Out(QStringList{VisibleText(file.name), file.sha256, file.time}.join(QLatin1Char('\t')));
    console.Out(QStringLiteral("已清除 %1 个超过 %2 年保管期限的原件").arg(result.files.size()).arg(result.years));
    return kExitDone;
}
