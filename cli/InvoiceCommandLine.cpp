#include "cli/InvoiceCommandLine.h"

#include "backup/BackupFileName.h"
#include "backup/BackupMessage.h"
#include "backup/InvoiceExporter.h"
#include "backup/InvoiceImporter.h"
#include "cli/CliDatabase.h"
#include "cli/CliRekey.h"
#include "cli/ExitCode.h"
#include "cli/JournalFormatter.h"
#include "cli/ListFormatter.h"
#include "cli/SecretInput.h"
#include "einvoice/InvoiceFileBatch.h"
#include "einvoice/InvoiceFileReport.h"
#include "query/InvoiceChanges.h"
#include "query/InvoiceQuery.h"
#include "registration/InvoiceRegistrar.h"
#include "registration/InvoiceRules.h"
#include "registration/RegistrationMessage.h"
#include "registration/ScanPayload.h"
#include "store/InvoiceDatabaseKey.h"
#include "store/InvoiceSchema.h"
#include "store/Journal.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"
#include "text/DateText.h"
#include "text/VisibleText.h"
#include "vault/InvoiceVault.h"
#include "vault/VaultFileWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QFileInfo>

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// A scanner payload is some hundred characters; a longer line is no invoice,
// and reading it whole would let a hostile input take any amount of memory.
constexpr qint64 kMaxPayloadLine = 4096;

const char* const kDescription =
    "发票报销登记的命令行：与窗口使用同一数据库、同一规则。\n"
    "\n"
    "命令:\n"
    "  export DIR              把全部发票导出为 DIR 中的备份文件（与窗口导出的文件相同）\n"
    "  import FILE             导入备份文件（与窗口导入的规则相同）\n"
    "  register PAYLOAD...     登记二维码内容；- 表示从标准输入逐行读取\n"
    "  register-files PATH...  登记电子发票文件（PDF、OFD、XML、图片），文件夹逐层查找；\n"
    "                          --remark 为每张发票加备注（如报销人）\n"
    "  list                    按开票日期列出已登记的发票；--voided 连同已作废的发票；\n"
    "                          --missing-xml 只列出未保存 XML 原件的数电发票\n"
    "  void CODE,NUMBER... --reason TEXT\n"
    "                          作废发票（保留在登记簿中，不再列出、不计入合计）\n"
    "  restore CODE,NUMBER... --reason TEXT\n"
    "                          恢复已作废的发票\n"
    "  remark CODE,NUMBER TEXT 修改发票的备注\n"
    "                          全电发票没有代码：写 ,NUMBER，或在号码唯一时只写 NUMBER\n"
    "  file list INVOICE       列出发票保存的原件：文件名、字节数、SHA-256、类型、登记时间\n"
    "  file get INVOICE DIR    把发票的原件原样写入文件夹 DIR，用原文件名；同名文件已存在时\n"
    "                          改用“名-2”等，从不覆盖；写出的文件只有本人可读\n"
    "                          INVOICE 写作 代码,号码，全电发票写 ,号码，号码唯一时可只写号码\n"
    "  file retention [YEARS --reason TEXT]\n"
    "                          显示原件的保管期限（年，默认 30）；给出 YEARS 时改为该期限（记入日志）\n"
    "  file purge --before yyyy-mm-dd --reason TEXT\n"
    "                          清除该日之前登记、且已超过保管期限的原件（每个文件记入日志）；\n"
    "                          只要有一个文件未满期限，就一个也不清除，并指出该文件\n"
    "  archive export --from yyyy-mm-dd --to yyyy-mm-dd DIR\n"
    "                          把这段登记日期内登记的发票（含已作废的）导出为电子档案：\n"
    "                          DIR 中每月一个文件夹（如 2026-12），含原件、每张发票的元数据\n"
    "                          XML、索引 index.csv 和可用 sha256sum -c 核对的清单 SHA256SUMS；\n"
    "                          已有的月份文件夹不会被覆盖\n"
    "  archive verify DIR      按清单核对电子档案包（或含多个月份包的文件夹），列出改动、\n"
    "                          缺少和多出的文件\n"
    "  journal verify [--head FILE]\n"
    "                          核对日志链、每张发票和原件库中每个文件的 SHA-256；\n"
    "                          --head 为导出时写在备份旁的 .journal 文件\n"
    "  journal list [--operator U] [--from T] [--to T] [--invoice NUMBER] [--kind K]\n"
    "                          列出日志（T 为 yyyy-mm-dd 或 \"yyyy-mm-dd hh:mm:ss\"）\n"
    "  rekey                   为加密的数据库文件设置本单位自己的密钥（在终端输入两次，\n"
    "                          不显示；无终端时从标准输入读一行），并写入数据链接文件\n"
    "\n"
    "退出码:\n"
    "  0  全部完成\n"
    "  1  部分被拒绝（发票已存在、二维码格式有误、未找到发票二维码、数据无法导出或没有数据），\n"
    "     或日志核对发现问题（第一处问题写在标准错误上），或电子档案核对发现问题，\n"
    "     或原件未满保管期限而未清除\n"
    "  2  输入有误（参数、日期、文件，含无法读取的发票文件）\n"
    "  3  数据库错误（无法打开或操作失败）\n"
    "  4  无法写入标准输出（磁盘已满、超过文件大小限制等），输出不完整\n"
    "\n"
    "数据库：默认使用程序旁的 invoice.udl 或 invoice.ss；--database 可指定\n"
    "数据库文件、数据链接文件（*.udl）或连接字符串。";

// Why a --from or --to text is no date of the yyyy-mm-dd form; empty when it is one.
QString ListDateProblem(const QString& text)
{
    static const QRegularExpression isoForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}\\z"));
    QDate date;
    if (!isoForm.match(text).hasMatch() || DateText::Read(text, date) == DateText::Reading::NotADate)
        return QStringLiteral("日期格式有误，应为 yyyy-mm-dd：%1").arg(text);
    if (date.isNull())
        return QStringLiteral("日期有误，%1 这一天不存在").arg(text);
    return QString();
}

// A --from or --to of the journal: a day (from its start, or to its end)
// or a day and a time of day.
std::optional<QDateTime> JournalTime(const QString& text, bool end)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    if (match.captured(4).isEmpty())
        return QDateTime(day, end ? QTime(23, 59, 59) : QTime(0, 0));
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).isEmpty() ? (end ? 59 : 0) : match.captured(6).toInt());
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(day, time);
}

// One line of `input` without its line feed; false at the end of the input.
// A line longer than kMaxPayloadLine is read to its end but kept only in
// part, with `tooLong` set, so that no input can take much memory.
bool ReadInputLine(std::FILE* input, QByteArray& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    bool readAnything = false;
    for (int c = std::getc(input); c != EOF; c = std::getc(input)) {
        readAnything = true;
        if (c == '\n')
            return true;
        if (line.size() < kMaxPayloadLine + 1)
            line.append(static_cast<char>(c));
        else
            tooLong = true;
    }
    return readAnything;
}

} // namespace

InvoiceCommandLine::InvoiceCommandLine() = default;

InvoiceCommandLine::~InvoiceCommandLine()
{
    m_connection.Close();
}

void InvoiceCommandLine::ReportDatabaseError(const QString& description)
{
    // Engine errors go to standard error, one line each, and decide the exit code.
    m_bDatabaseError = true;
    m_console.Err(description.isEmpty() ? QStringLiteral("数据库错误：操作失败")
                                         : QStringLiteral("数据库错误：%1").arg(description));
}

int InvoiceCommandLine::Run(const QStringList& arguments)
{
    const int code = RunCommand(arguments);
    if (m_console.FinishOutput())
        return code;
    m_console.Err(QStringLiteral("无法写入标准输出：%1，输出不完整").arg(m_console.OutputError()));
    return std::max<int>(code, kExitOutputFailed);
}

int InvoiceCommandLine::RunCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("使用的数据库：文件、数据链接文件或连接字符串"),
                                      QStringLiteral("PATH"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("起始开票日期 (list)"),
                                  QStringLiteral("yyyy-mm-dd"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("截止开票日期 (list)"),
                                QStringLiteral("yyyy-mm-dd"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("输出格式 (list)：table、csv 或 json"),
                                    QStringLiteral("table|csv|json"), QStringLiteral("table"));
    const QCommandLineOption remark(QStringLiteral("remark"), QStringLiteral("每张发票的备注 (register-files)"),
                                    QStringLiteral("TEXT"));
    const QCommandLineOption reason(QStringLiteral("reason"), QStringLiteral("作废或恢复的原因 (void, restore)"),
                                    QStringLiteral("TEXT"));
    const QCommandLineOption voided(QStringLiteral("voided"), QStringLiteral("连同已作废的发票 (list)"));
    const QCommandLineOption missingXml(QStringLiteral("missing-xml"),
                                        QStringLiteral("只列出未保存 XML 原件的数电发票 (list)"));
    const QCommandLineOption operatorName(QStringLiteral("operator"), QStringLiteral("操作系统用户 (journal list)"),
                                          QStringLiteral("USER"));
    const QCommandLineOption invoiceNumber(QStringLiteral("invoice"),
                                           QStringLiteral("发票号码，或 代码,号码 (journal list)"),
                                           QStringLiteral("NUMBER"));
    const QCommandLineOption kind(QStringLiteral("kind"),
                                  QStringLiteral("日志类别 (journal list)：registered、imported、file-registered、"
                                                 "voided、restored、remark-changed、exported、rekeyed、"
                                                 "schema-upgraded、existing、file-attached、archive-exported、"
                                                 "retention-set、file-purged，或其中文名"),
                                  QStringLiteral("KIND"));
    const QCommandLineOption head(QStringLiteral("head"), QStringLiteral("导出时写下的日志头文件 (journal verify)"),
                                  QStringLiteral("FILE"));
    const QCommandLineOption before(QStringLiteral("before"), QStringLiteral("清除该日之前登记的原件 (file purge)"),
                                    QStringLiteral("yyyy-mm-dd"));
    parser.addOptions({database, from, to, format, remark, reason, voided, missingXml, operatorName, invoiceNumber, kind,
                       head, before});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("export、import、register、register-files、list、void、restore、remark、file、archive、journal 或 rekey"),
                                 QStringLiteral("command [arguments]"));

    if (!parser.parse(arguments)) {
        m_console.Err(parser.errorText());
        return kExitBadInput;
    }
    if (parser.isSet(help)) {
        m_console.Out(parser.helpText());
        return kExitDone;
    }
    if (parser.isSet(version)) {
        m_console.Out(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion());
        return kExitDone;
    }

    QStringList positional = parser.positionalArguments();
    const QString command = positional.isEmpty() ? QString() : positional.takeFirst();
    const bool oneArgument = positional.size() == 1;
    ListFormatter::Format listFormat = ListFormatter::Format::Table;
    QString usageError;
    if (command == QLatin1String("export") || command == QLatin1String("import")) {
        if (!oneArgument)
            usageError = QStringLiteral("%1 需要一个参数").arg(command);
    } else if (command == QLatin1String("register")) {
        if (positional.isEmpty())
            usageError = QStringLiteral("register 需要二维码内容或 -");
    } else if (command == QLatin1String("register-files")) {
        if (positional.isEmpty())
            usageError = QStringLiteral("register-files 需要文件或文件夹");
        else if (const QString problem = InvoiceRules::RemarkProblem(parser.value(remark).trimmed());
                 !problem.isEmpty())
            usageError = QStringLiteral("--remark 有误：%1").arg(problem);
    } else if (command == QLatin1String("rekey")) {
        if (!positional.isEmpty())
            usageError = QStringLiteral("rekey 不接受其他参数，数据库用 --database 指定");
    } else if (command == QLatin1String("void") || command == QLatin1String("restore")) {
        if (positional.isEmpty())
            usageError = QStringLiteral("%1 需要发票：代码,号码").arg(command);
        else if (!parser.isSet(reason))
            usageError = QStringLiteral("%1 需要 --reason 原因").arg(command);
        else if (const QString problem = InvoiceChanges::ReasonRefusal(parser.value(reason)); !problem.isEmpty())
            usageError = QStringLiteral("--reason 有误：%1").arg(problem);
    } else if (command == QLatin1String("remark")) {
        if (positional.size() != 2)
            usageError = QStringLiteral("remark 需要两个参数：代码,号码 和新的备注");
        else if (const QString problem = InvoiceChanges::RemarkRefusal(positional.at(1)); !problem.isEmpty())
            usageError = problem;
    } else if (command == QLatin1String("file")) {
        const QString what = positional.value(0);
        if (what == QLatin1String("list")) {
            if (positional.size() != 2)
                usageError = QStringLiteral("file list 需要一张发票：代码,号码");
        } else if (what == QLatin1String("get")) {
            if (positional.size() != 3)
                usageError = QStringLiteral("file get 需要一张发票和一个文件夹");
        } else if (what == QLatin1String("retention")) {
            if (positional.size() > 2)
                usageError = QStringLiteral("file retention 最多需要一个参数：年数");
            else if (positional.size() == 2 && !parser.isSet(reason))
                usageError = QStringLiteral("file retention 需要 --reason 原因");
        } else if (what == QLatin1String("purge")) {
            if (positional.size() != 1)
                usageError = QStringLiteral("file purge 不接受其他参数，日期用 --before 指定");
            else if (!parser.isSet(before))
                usageError = QStringLiteral("file purge 需要 --before yyyy-mm-dd");
            else if (!parser.isSet(reason))
                usageError = QStringLiteral("file purge 需要 --reason 原因");
            else
                usageError = ListDateProblem(parser.value(before));
        } else {
            usageError = QStringLiteral("file 需要 list、get、retention 或 purge");
        }
        if (usageError.isEmpty() && parser.isSet(reason)
            && (what == QLatin1String("retention") || what == QLatin1String("purge"))) {
            if (const QString problem = InvoiceChanges::ReasonRefusal(parser.value(reason)); !problem.isEmpty())
                usageError = QStringLiteral("--reason 有误：%1").arg(problem);
        }
    } else if (command == QLatin1String("archive")) {
        const QString what = positional.value(0);
        if (what == QLatin1String("export")) {
            if (positional.size() != 2)
                usageError = QStringLiteral("archive export 需要一个文件夹");
            else if (!parser.isSet(from) || !parser.isSet(to))
                usageError = QStringLiteral("archive export 需要 --from 和 --to 登记日期");
            for (const QCommandLineOption* date : {&from, &to}) {
                if (usageError.isEmpty())
                    usageError = ListDateProblem(parser.value(*date));
            }
        } else if (what == QLatin1String("verify")) {
            if (positional.size() != 2)
                usageError = QStringLiteral("archive verify 需要一个文件夹");
        } else {
            usageError = QStringLiteral("archive 需要 export 或 verify");
        }
    } else if (command == QLatin1String("journal")) {
        const QString what = positional.value(0);
        if (positional.size() != 1 || (what != QLatin1String("verify") && what != QLatin1String("list")))
            usageError = QStringLiteral("journal 需要 verify 或 list");
        for (const QCommandLineOption* time : {&from, &to}) {
            if (parser.isSet(*time) && usageError.isEmpty() && !JournalTime(parser.value(*time), false))
                usageError = QStringLiteral("时间格式有误，应为 yyyy-mm-dd 或 \"yyyy-mm-dd hh:mm:ss\"：%1")
                                 .arg(parser.value(*time));
        }
        if (parser.isSet(kind) && usageError.isEmpty() && !Journal::KindFromText(parser.value(kind)))
            usageError = QStringLiteral("未知的日志类别：%1").arg(parser.value(kind));
        if (!ListFormatter::ParseFormat(parser.value(format), listFormat))
            usageError = QStringLiteral("未知的输出格式：%1").arg(parser.value(format));
    } else if (command == QLatin1String("list")) {
        if (!positional.isEmpty())
            usageError = QStringLiteral("list 不接受其他参数");
        for (const QCommandLineOption* date : {&from, &to}) {
            if (parser.isSet(*date) && usageError.isEmpty())
                usageError = ListDateProblem(parser.value(*date));
        }
        if (!ListFormatter::ParseFormat(parser.value(format), listFormat))
            usageError = QStringLiteral("未知的输出格式：%1").arg(parser.value(format));
    } else {
        usageError = command.isEmpty() ? QStringLiteral("缺少命令") : QStringLiteral("未知的命令：%1").arg(command);
    }
    if (!usageError.isEmpty()) {
        m_console.Err(usageError + QStringLiteral("（见 --help）"));
        return kExitBadInput;
    }

    // Re-keying works on the file itself, which must not be open meanwhile.
    if (command == QLatin1String("rekey"))
        return Rekey(parser.value(database));
    // A package is checked against its own manifest: no register needed.
    if (command == QLatin1String("archive") && positional.first() == QLatin1String("verify"))
        return VerifyArchive(positional.at(1));

    QString openError;
    if (!CliDatabase::Open(m_connection, parser.value(database), openError)) {
        // The engine's reason when there is one, then what it means here.
        if (!m_connection.LastError().isEmpty() || openError.isEmpty())
            ReportDatabaseError(m_connection.LastError());
        if (!openError.isEmpty())
            m_console.Err(openError);
        return kExitDatabaseError;
    }
    // A register of an earlier version is brought up to date first; one
    // that cannot be is not worked on.
    QString upgradeError;
    if (!UpgradeInvoiceSchema(m_connection, &upgradeError)) {
        ReportDatabaseError(upgradeError);
        return kExitDatabaseError;
    }

    if (command == QLatin1String("export"))
        return Export(positional.first());
    if (command == QLatin1String("import"))
        return Import(positional.first());
    if (command == QLatin1String("register"))
        return Register(positional);
    if (command == QLatin1String("register-files"))
        return RegisterFiles(positional, parser.value(remark).trimmed());
    if (command == QLatin1String("void") || command == QLatin1String("restore"))
        return Change(command, positional, parser.value(reason));
    if (command == QLatin1String("remark"))
        return Change(command, {positional.at(0)}, positional.at(1));
    if (command == QLatin1String("archive"))
        return ExportArchive(parser.value(from), parser.value(to), positional.at(1));
    if (command == QLatin1String("file")) {
        if (positional.first() == QLatin1String("retention"))
            return Retention(positional.value(1), parser.value(reason));
        if (positional.first() == QLatin1String("purge"))
            return Purge(parser.value(before), parser.value(reason));
        return positional.first() == QLatin1String("list") ? ListFiles(positional.at(1))
                                                           : GetFiles(positional.at(1), positional.at(2));
    }
    if (command == QLatin1String("journal")) {
        if (positional.first() == QLatin1String("verify"))
            return VerifyJournal(parser.value(head));
        Journal::Filter filter;
        filter.osUser = parser.value(operatorName);
        if (parser.isSet(from))
            filter.from = *JournalTime(parser.value(from), false);
        if (parser.isSet(to))
            filter.to = *JournalTime(parser.value(to), true);
        // NUMBER, or CODE,NUMBER (",NUMBER" for an invoice without a code).
        const QString invoice = parser.value(invoiceNumber).trimmed();
        if (const qsizetype comma = invoice.indexOf(QLatin1Char(',')); comma >= 0) {
            filter.code = invoice.left(comma).trimmed();
            filter.number = invoice.mid(comma + 1).trimmed();
        } else {
            filter.number = invoice;
        }
        if (parser.isSet(kind))
            filter.kind = Journal::KindFromText(parser.value(kind));
        return ListJournal(filter, listFormat);
    }
    return List(parser.value(from), parser.value(to), parser.value(format), parser.isSet(voided),
                parser.isSet(missingXml));
}

bool InvoiceCommandLine::ResolveInvoice(const QString& argument, InvoiceQuery::InvoiceKey& key, int& exitCode)
{
    const QString text = argument.trimmed();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        key.code = text.left(comma).trimmed();
        key.number = text.mid(comma + 1).trimmed();
        if (key.number.isEmpty()) {
            m_console.Err(QStringLiteral("发票有误，应为 代码,号码：%1").arg(argument));
            exitCode = kExitBadInput;
            return false;
        }
        return true;
    }
    // A number alone: the invoice's code is looked up, when only one has it.
    if (text.isEmpty()) {
        m_console.Err(QStringLiteral("发票有误，应为 代码,号码"));
        exitCode = kExitBadInput;
        return false;
    }
    if (!m_connection.OpenRecordset(QStringLiteral("SELECT INV_CODE FROM INVOICE WHERE INV_NUMBER = ?"),
                                    {StatementValue::Text(text)})) {
        ReportDatabaseError(m_connection.LastError());
        exitCode = kExitDatabaseError;
        return false;
    }
    const auto recordset = m_connection.GetRecordset();
    QStringList codes;
    try {
        for (; !recordset->IsEOF() && codes.size() < 2; recordset->MoveNext()) {
            const engine::Variant code = recordset->Collect(0);
            codes << (code.IsNull() ? QString() : code.ToText());
        }
    } catch (const engine::EngineError& error) {
        recordset->Close();
        ReportDatabaseError(error.Description());
        exitCode = kExitDatabaseError;
        return false;
    }
    recordset->Close();
    if (codes.size() != 1) {
        m_console.Err(codes.isEmpty() ? QStringLiteral("登记簿中没有号码为 %1 的发票").arg(text)
                                      : QStringLiteral("号码 %1 有多张发票，请写 代码,号码").arg(text));
        exitCode = codes.isEmpty() ? kExitRefused : kExitBadInput;
        return false;
    }
    key.code = codes.first();
    key.number = text;
    return true;
}

int InvoiceCommandLine::Change(const QString& command, const QStringList& invoices, const QString& text)
{
    std::vector<InvoiceQuery::InvoiceKey> keys;
    for (const QString& argument : invoices) {
        InvoiceQuery::InvoiceKey key;
        int exitCode = kExitDone;
        if (!ResolveInvoice(argument, key, exitCode))
            return WithDatabaseErrors(exitCode);
        keys.push_back(key);
    }
    InvoiceChanges changes(m_connection);
    InvoiceChanges::Result result;
    if (command == QLatin1String("void"))
        result = changes.Void(keys, text);
    else if (command == QLatin1String("restore"))
        result = changes.Restore(keys, text);
    else
        result = changes.ChangeRemark(keys.front(), text);
    if (!result.done) {
        // An invoice not in the register is the caller's mistake; anything
        // else is the database's.
        if (result.notFound) {
            m_console.Err(result.error);
            return kExitRefused;
        }
        ReportDatabaseError(result.error);
        return kExitDatabaseError;
    }
    const int skipped = static_cast<int>(keys.size()) - result.changed;
    QString message;
    if (command == QLatin1String("void"))
        message = QStringLiteral("已作废 %1 张发票").arg(result.changed);
    else if (command == QLatin1String("restore"))
        message = QStringLiteral("已恢复 %1 张发票").arg(result.changed);
    else
        message = result.changed > 0 ? QStringLiteral("备注已修改") : QStringLiteral("备注未变");
    if (skipped > 0 && command != QLatin1String("remark"))
        message += command == QLatin1String("void") ? QStringLiteral("，%1 张原已作废").arg(skipped)
                                                    : QStringLiteral("，%1 张未作废，无需恢复").arg(skipped);
    m_console.Out(message);
    return WithDatabaseErrors(kExitDone);
}

int InvoiceCommandLine::VerifyJournal(const QString& headFile)
{
    std::optional<Journal::Head> expected;
    if (!headFile.isEmpty()) {
        QString error;
        expected = Journal::ReadHeadFile(headFile, &error);
        if (!expected) {
            m_console.Err(error);
            return kExitBadInput;
        }
    }
    const Journal::Verification verification = Journal::Verify(m_connection, expected);
    if (!verification.ok) {
        m_console.Err(QStringLiteral("日志核对未通过：%1").arg(verification.problem));
        return WithDatabaseErrors(kExitRefused);
    }
    m_console.Out(QStringLiteral("日志核对通过：%1 条日志，%2 张发票，%3 个原件")
                      .arg(verification.entries)
                      .arg(verification.rows)
                      .arg(verification.files));
    return WithDatabaseErrors(kExitDone);
}

int InvoiceCommandLine::ListJournal(const Journal::Filter& filter, ListFormatter::Format format)
{
    JournalFormatter formatter(format, [this](const QByteArray& piece) {
        m_console.OutRaw(piece);
        return true;
    });
    const QString error =
        Journal::List(m_connection, filter, [&formatter](const Journal::Entry& entry) { return formatter.Add(entry); });
    if (!error.isEmpty()) {
        ReportDatabaseError(error);
        return kExitDatabaseError;
    }
    formatter.Finish();
    return kExitDone;
}

int InvoiceCommandLine::Rekey(const QString& choice)
{
    CliRekey::Target target;
    QString error;
    if (!CliRekey::Resolve(choice, target, error)) {
        m_console.Err(error);
        return kExitBadInput;
    }
    // Before the key is asked for: the register must open with its present
    // key, or an interrupted re-key is finished first.
    QString message;
    switch (InvoiceDatabaseKey::PrepareRekey(target.databaseFile, target.currentKey, target.dataLinkFile, message)) {
    case InvoiceDatabaseKey::Readiness::Ready:
        break;
    case InvoiceDatabaseKey::Readiness::Finished:
        m_console.Out(message);
        return kExitDone;
    case InvoiceDatabaseKey::Readiness::Refused:
        m_console.Err(message);
        return kExitDatabaseError;
    }
    QString key;
    switch (SecretInput::ReadNewKey("新密钥：", "再输入一次：", key)) {
    case SecretInput::Outcome::Read:
        break;
    case SecretInput::Outcome::NoKey:
        m_console.Err(QStringLiteral("没有输入密钥，数据库未改动"));
        return kExitBadInput;
    case SecretInput::Outcome::KeysDiffer:
        m_console.Err(QStringLiteral("两次输入的密钥不同，数据库未改动"));
        return kExitBadInput;
    case SecretInput::Outcome::TooShort:
        m_console.Err(QStringLiteral("密钥至少要有 %1 个字符，数据库未改动").arg(SecretInput::kMinimumLength));
        return kExitBadInput;
    case SecretInput::Outcome::ControlCharacter:
        m_console.Err(QStringLiteral("密钥不能含控制字符，数据库未改动"));
        return kExitBadInput;
    }
    const InvoiceDatabaseKey::RekeyResult rekeyed
        = InvoiceDatabaseKey::RekeyWithDataLink(target.databaseFile, target.currentKey, key, target.dataLinkFile);
    if (rekeyed.outcome != InvoiceDatabaseKey::RekeyOutcome::Done) {
        m_console.Err(QStringLiteral("无法更换密钥：%1").arg(rekeyed.message));
        return kExitDatabaseError;
    }
    m_console.Out(QStringLiteral("已更换 %1 的密钥，并写入 %2；只有可以使用发票库的人才应能读取这个文件")
                      .arg(target.databaseFile, target.dataLinkFile));
    // The new key opens the register: the change goes into its journal.
    QString journalError;
    CAdoConnection rekeyedRegister;
    if (!rekeyedRegister.Open(QString(), QString(), target.dataLinkFile, -1, QString())) {
        journalError = rekeyedRegister.LastError();
    } else if (!UpgradeInvoiceSchema(rekeyedRegister, &journalError)) {
    } else if (!rekeyedRegister.BeginTrans()) {
        journalError = rekeyedRegister.LastError();
    } else {
        Journal::Appender journal(rekeyedRegister, DeskIdentity::Current(rekeyedRegister));
        if (journal.Start(&journalError)
            && journal.Append(Journal::Kind::Rekeyed, QString(), QString(), QString(), QString(),
                              QStringLiteral("更换数据库密钥"), &journalError)
            && journal.Flush(&journalError) && rekeyedRegister.CommitTrans())
            journalError.clear();
        else {
            if (journalError.isEmpty())
                journalError = rekeyedRegister.LastError();
            rekeyedRegister.RollbackTrans();
        }
    }
    if (!journalError.isEmpty()) {
        m_console.Err(QStringLiteral("密钥已更换，但未能记入日志：%1").arg(journalError));
        return kExitDatabaseError;
    }
    return kExitDone;
}

int InvoiceCommandLine::Export(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) {
        m_console.Err(QStringLiteral("备份路径不存在：%1").arg(folder));
        return kExitBadInput;
    }
    const QString path = BackupFileName::NewPathIn(folder);
    // The exporter writes a hidden file of its own and gives it a backup's
    // name only when the export is whole (a name of its own when one of the
    // same second exists): a failed export leaves nothing behind.
    const QString label = QStringLiteral("数据导出进行中");
    const InvoiceExporter::Result result = InvoiceExporter::Export(
        m_connection, path, [this, &label](int percent) { m_console.Progress(label, percent); });
    const bool complete = result.outcome == InvoiceExporter::Outcome::Done && result.rowsWritten > 0;

    const QString message = BackupMessage::ForExport(result);
    switch (result.outcome) {
    case InvoiceExporter::Outcome::QueryFailed:
        ReportDatabaseError(result.error);
        return kExitDatabaseError;
    case InvoiceExporter::Outcome::ReadFailed:
        m_console.Err(message);
        return kExitDatabaseError;
    case InvoiceExporter::Outcome::FileFailed:
        m_console.Err(message);
        return kExitBadInput;
    case InvoiceExporter::Outcome::Done:
        break;
    }
    // Invoices left out, or written without their remark: the backup is
    // not the whole register, and a nightly script must notice.
    if (!complete || result.rowsSkipped > 0 || result.remarksLeftOut > 0) {
        m_console.Err(message);
        return WithDatabaseErrors(kExitRefused);
    }
    m_console.Out(message);
    m_console.Out(result.path.isEmpty() ? path : result.path);
    return WithDatabaseErrors(kExitDone);
}

int InvoiceCommandLine::Import(const QString& path)
{
    const QString label = QStringLiteral("数据导入进行中");
    InvoiceImporter importer(m_connection);
    // The clerk is not there to watch the bar: no pause between reading and storing.
    const auto progress = [this, &label](int percent) { m_console.Progress(label, percent); };
    int code = importer.ReadFile(path, progress);
    if (code == 0)
        code = importer.Store({}, progress);
    m_console.Progress(label, 100);
    if (code == InvoiceImporter::kStoreFailed)
        ReportDatabaseError(importer.Error());

    const QString message = BackupMessage::ForImport(code, importer.NewInvoices(), importer.Duplicates(),
                                                     importer.Repeats(), importer.Problem());
    int exitCode = kExitDone;
    switch (code) {
    case InvoiceImporter::kStored:
        exitCode = importer.Duplicates() == 0 ? kExitDone : kExitRefused;
        break;
    case InvoiceImporter::kAllStored:
        exitCode = kExitRefused;
        break;
    case InvoiceImporter::kStoreFailed:
    case InvoiceImporter::kBusy:
        exitCode = kExitDatabaseError;
        break;
    default: // the file: unreadable, not a backup, empty
        exitCode = kExitBadInput;
        break;
    }
    exitCode = WithDatabaseErrors(exitCode);
    if (exitCode == kExitDone)
        m_console.Out(message);
    else
        m_console.Err(message);
    return exitCode;
}

int InvoiceCommandLine::Register(const QStringList& payloads)
{
    int exitCode = kExitDone;
    for (const QString& payload : payloads) {
        const int code = payload == QLatin1String("-") ? RegisterStandardInput() : RegisterOne(payload);
        exitCode = std::max(exitCode, code);
    }
    return exitCode;
}

int InvoiceCommandLine::RegisterOne(const QString& payload)
{
    InvoiceRecord invoice;
    if (!ParseScanPayload(payload, invoice)) {
        m_console.Out(RegistrationMessage::ScanRejected());
        return kExitRefused;
    }
    const RegistrationResult result = InvoiceRegistrar(m_connection).Register(invoice, 1);
    if (result.outcome == RegistrationResult::Outcome::Failed && result.refusal.isEmpty())
        ReportDatabaseError(result.error);
    m_console.Out(RegistrationMessage::For(result));
    switch (result.outcome) {
    case RegistrationResult::Outcome::Stored:
    case RegistrationResult::Outcome::StoredAgain:
        return kExitDone;
    case RegistrationResult::Outcome::AlreadyStored:
        return kExitRefused;
    case RegistrationResult::Outcome::Failed:
        break;
    }
    return kExitDatabaseError;
}

int InvoiceCommandLine::RegisterFiles(const QStringList& paths, const QString& remark)
{
    const QString label = QStringLiteral("正在读取发票文件");
    const InvoiceFileBatch::Result result = InvoiceFileBatch(m_connection).Run(
        paths, remark, nullptr, [this, &label](qsizetype index, qsizetype total, const QString&) {
            m_console.Progress(label, static_cast<int>(index * 100 / total));
        });
    int exitCode = kExitDone;
    for (const InvoiceFileBatch::FileResult& file : result.files) {
        m_console.Out(QStringList{file.path, InvoiceFileReport::Numbers(file), InvoiceFileReport::Status(file)}.join(
            QLatin1Char('\t')));
        if (file.kind == InvoiceFileBatch::FileResult::Kind::Unreadable) {
            exitCode = std::max<int>(exitCode, kExitBadInput);
            continue;
        }
        if (file.kind == InvoiceFileBatch::FileResult::Kind::NoQrCode)
            exitCode = std::max<int>(exitCode, kExitRefused);
        for (const InvoiceFileBatch::InvoiceOutcome& outcome : file.invoices) {
            if (outcome.kind == InvoiceFileBatch::InvoiceOutcome::Kind::Failed)
                exitCode = std::max<int>(exitCode, kExitDatabaseError);
            else if (outcome.kind != InvoiceFileBatch::InvoiceOutcome::Kind::Stored)
                exitCode = std::max<int>(exitCode, kExitRefused);
        }
    }
    if (result.truncated)
        exitCode = std::max<int>(exitCode, kExitRefused);
    // A folder that could not be listed may hold invoices: bad input, named.
    for (const QString& folder : result.unreadableFolders) {
        m_console.Out(QStringList{folder, QString(), InvoiceFileReport::UnreadableFolderStatus()}.join(QLatin1Char('\t')));
        exitCode = std::max<int>(exitCode, kExitBadInput);
    }
    m_console.Out(InvoiceFileReport::Summary(result));
    return WithDatabaseErrors(exitCode);
}

std::optional<QList<VaultFile>> InvoiceCommandLine::KeptFiles(const QString& invoice, int& exitCode)
{
    InvoiceQuery::InvoiceKey key;
    if (!ResolveInvoice(invoice, key, exitCode))
        return std::nullopt;
    QString error;
    std::optional<QList<VaultFile>> files = InvoiceVault(m_connection).FilesOf(key.code, key.number, error);
    if (!files) {
        ReportDatabaseError(error);
        exitCode = kExitDatabaseError;
        return std::nullopt;
    }
    if (files->isEmpty()) {
        m_console.Err(QStringLiteral("发票 %1 没有保存原件").arg(invoice.trimmed()));
        exitCode = kExitRefused;
        return std::nullopt;
    }
    return files;
}

int InvoiceCommandLine::ListFiles(const QString& invoice)
{
    int exitCode = kExitDone;
    const std::optional<QList<VaultFile>> files = KeptFiles(invoice, exitCode);
    if (!files)
        return WithDatabaseErrors(exitCode);
    for (const VaultFile& file : *files)
        m_console.Out(QStringList{VisibleText(file.name), QString::number(file.size), file.sha256, file.type,
                                  file.time}
                          .join(QLatin1Char('\t')));
    return kExitDone;
}

int InvoiceCommandLine::GetFiles(const QString& invoice, const QString& folder)
{
    if (!QFileInfo(folder).isDir()) {
        m_console.Err(QStringLiteral("文件夹“%1”不存在").arg(folder));
        return kExitBadInput;
    }
    int exitCode = kExitDone;
    const std::optional<QList<VaultFile>> files = KeptFiles(invoice, exitCode);
    if (!files)
        return WithDatabaseErrors(exitCode);
    InvoiceVault vault(m_connection);
    for (const VaultFile& file : *files) {
        // One file in memory at a time, checked before it is written: a
        // changed file is named, never handed out as the original.
        QString error;
        const std::optional<QByteArray> content = vault.Content(file.sha256, error);
        if (!content) {
            ReportDatabaseError(error);
            exitCode = std::max<int>(exitCode, kExitDatabaseError);
            continue;
        }
        if (InvoiceVault::Sha256Of(*content) != file.sha256) {
            m_console.Err(QStringLiteral("原件“%1”（SHA-256 %2）的内容被改动过，没有写出").arg(VisibleText(file.name), file.sha256));
            exitCode = std::max<int>(exitCode, kExitDatabaseError);
            continue;
        }
        const QString written = VaultFileWriter::Write(folder, file.name, *content, error);
        if (written.isEmpty()) {
            m_console.Err(error);
            exitCode = std::max<int>(exitCode, kExitBadInput);
            continue;
        }
        m_console.Out(
            QStringList{VisibleText(written), QString::number(content->size()), file.sha256}.join(QLatin1Char('\t')));
    }
    return WithDatabaseErrors(exitCode);
}

int InvoiceCommandLine::RegisterStandardInput()
{
    int exitCode = kExitDone;
    QByteArray line;
    bool tooLong = false;
    qint64 lineNumber = 0;
    while (ReadInputLine(stdin, line, tooLong)) {
        ++lineNumber;
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() && !tooLong)
            continue; // an empty line is no payload
        // A NUL or bytes that are no UTF-8 would reach the register cut
        // short or as U+FFFD: such a line is no payload as it was meant.
        QString why;
        QString payload;
        if (tooLong || line.size() > kMaxPayloadLine) {
            why = QStringLiteral("第%1行过长").arg(lineNumber);
        } else if (line.contains('\0')) {
            why = QStringLiteral("第%1行含有空字符（NUL）").arg(lineNumber);
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            payload = decoder.decode(line);
            if (decoder.hasError())
                why = QStringLiteral("第%1行不是有效的 UTF-8 文字").arg(lineNumber);
        }
        if (!why.isEmpty()) {
            m_console.Out(RegistrationMessage::ScanRejected());
            m_console.Err(why);
            exitCode = std::max<int>(exitCode, kExitRefused);
            continue;
        }
        exitCode = std::max(exitCode, RegisterOne(payload));
    }
    if (std::ferror(stdin) != 0) {
        m_console.Err(QStringLiteral("无法读取标准输入"));
        exitCode = std::max<int>(exitCode, kExitBadInput);
    }
    return exitCode;
}

int InvoiceCommandLine::List(const QString& from, const QString& to, const QString& formatName, bool withVoided,
                             bool missingXml)
{
    ListFormatter::Format format = ListFormatter::Format::Table;
    ListFormatter::ParseFormat(formatName, format);
    QueryCondition condition;
    condition.from = from;
    condition.to = to;
    condition.inInvoiceDayOrder = true;
    condition.includeVoided = withVoided;
    condition.missingXml = missingXml;
    // Each row goes out as it is read: the list of a whole register never
    // stands in memory.
    ListFormatter formatter(format, [this](const QByteArray& piece) {
        m_console.OutRaw(piece);
        return true;
    });
    formatter.ShowVoiding(withVoided);
    const InvoiceQuery::Result result = InvoiceQuery(m_connection).Stream(
        condition, [&formatter](int32_t rowNumber, const QueryRow& row) { return formatter.Add(rowNumber, row); });
    switch (result.outcome) {
    case InvoiceQuery::Outcome::ReversedRange:
        m_console.Err(QStringLiteral("日期有误，截止日期不能早于起始日期！"));
        return kExitBadInput;
    case InvoiceQuery::Outcome::QueryFailed:
        ReportDatabaseError(result.error);
        return kExitDatabaseError;
    case InvoiceQuery::Outcome::ReadFailed:
        // The rows before the failure are out already; the text is not
        // ended, so that nobody takes it for a whole list.
        m_console.Err(QStringLiteral("数据库错误：%1").arg(result.error));
        return kExitDatabaseError;
    case InvoiceQuery::Outcome::NothingFound:
        // Scripts still get a well-formed, empty result.
        formatter.Finish();
        m_console.Err(QStringLiteral("未查询到符合条件的发票信息！"));
        return kExitDone;
    case InvoiceQuery::Outcome::Found:
        break;
    }
    formatter.Finish();
    return kExitDone;
}

int InvoiceCommandLine::WithDatabaseErrors(int code) const
{
    return m_bDatabaseError ? std::max<int>(code, kExitDatabaseError) : code;
}
