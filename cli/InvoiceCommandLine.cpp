/*
 * Builds the command line's catalogue of commands and runs one of them. The constructor fills
 * m_commands once, in the order the usage text shows. RunCommand parses the arguments with a
 * QCommandLineParser whose options and description come from that catalogue. It picks the command
 * by the first positional word, lets the command parse the rest, and opens the register only for
 * commands that use it. Run then finishes the console's standard output and raises the exit code
 * when that write failed.
 */
#include "cli/InvoiceCommandLine.h"

#include "cli/ArchiveCommand.h"
#include "cli/ChangeCommand.h"
#include "cli/CommandArguments.h"
#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "cli/ExportCommand.h"
#include "cli/FileCommand.h"
#include "cli/ImportCommand.h"
#include "cli/JournalCommand.h"
#include "cli/ListCommand.h"
#include "cli/RegisterCommand.h"
#include "cli/RegisterFilesCommand.h"
#include "cli/RekeyCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>

namespace {

// Text of --help before the commands' usage lines; kDescriptionTail follows them with the exit
// codes and the choice of database.
const char* const kDescriptionHead =
    "发票报销登记的命令行：与窗口使用同一数据库、同一规则。\n"
    "\n"
    "命令:\n";

const char* const kDescriptionTail =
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

} // namespace

InvoiceCommandLine::InvoiceCommandLine()
{
    m_commands.push_back(std::make_unique<ExportCommand>());
    m_commands.push_back(std::make_unique<ImportCommand>());
    m_commands.push_back(std::make_unique<RegisterCommand>());
    m_commands.push_back(std::make_unique<RegisterFilesCommand>());
    m_commands.push_back(std::make_unique<ListCommand>());
    // Three instances of ChangeCommand, one for each change kind, sit in the catalogue side by
    // side.
    m_commands.push_back(std::make_unique<ChangeCommand>(ChangeCommand::Change::Void));
    m_commands.push_back(std::make_unique<ChangeCommand>(ChangeCommand::Change::Restore));
    m_commands.push_back(std::make_unique<ChangeCommand>(ChangeCommand::Change::Remark));
    m_commands.push_back(std::make_unique<FileCommand>());
    m_commands.push_back(std::make_unique<ArchiveCommand>());
    m_commands.push_back(std::make_unique<JournalCommand>());
    m_commands.push_back(std::make_unique<RekeyCommand>());
}

InvoiceCommandLine::~InvoiceCommandLine() = default;

int InvoiceCommandLine::Run(const QStringList& arguments)
{
    const int code = RunCommand(arguments);
    CliConsole& console = m_context.Console();
    // Output is finished after the command has run, so a full disk or size limit is caught even
    // when the command itself succeeded.
    if (console.FinishOutput())
        return code;
    console.Err(QStringLiteral("无法写入标准输出：%1，输出不完整").arg(console.OutputError()));
    // The output failure replaces any lower code, so a finished command whose output was cut short
    // still ends non-zero.
    return std::max<int>(code, kExitOutputFailed);
}

int InvoiceCommandLine::RunCommand(const QStringList& arguments)
{
    CliConsole& console = m_context.Console();
    QCommandLineParser parser;
    parser.setApplicationDescription(Description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    AddOptions(parser);

    // An unknown option makes parse fail; the parser's own message goes to standard error.
    if (!parser.parse(arguments)) {
        console.Err(parser.errorText());
        return kExitBadInput;
    }
    // Help and version are answered before any command is looked up, so they work with no command
    // word.
    if (parser.isSet(help)) {
        console.Out(parser.helpText());
        return kExitDone;
    }
    if (parser.isSet(version)) {
        console.Out(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion());
        return kExitDone;
    }

    QStringList words = parser.positionalArguments();
    // The first positional word is the command and the rest go to its Parse; with no words the
    // name is empty and gives the missing-command error.
    const QString name = words.isEmpty() ? QString() : words.takeFirst();
    Command* const command = CommandNamed(name);
    QString usageError;
    if (command == nullptr)
        usageError = name.isEmpty() ? QStringLiteral("缺少命令") : QStringLiteral("未知的命令：%1").arg(name);
    else
        usageError = command->Parse(CommandArguments(parser, words));
    // A parse problem, or a missing or unknown command, ends here before the database is opened; a
    // null command always sets usageError, so command is non-null past this point.
    if (!usageError.isEmpty()) {
        console.Err(usageError + QStringLiteral("（见 --help）"));
        return kExitBadInput;
    }
    // The database option is read only here; a command that does not use the register runs without
    // a connection being opened.
    if (command->UsesOpenRegister() && !m_context.OpenRegister(parser.value(CommandOptions::kDatabase)))
        return kExitDatabaseError;
    return command->Run(m_context);
}

QString InvoiceCommandLine::Description() const
{
    // Each command adds its own usage lines between head and tail, in catalogue order.
    QString description = QString::fromUtf8(kDescriptionHead);
    for (const std::unique_ptr<Command>& command : m_commands)
        description += command->Usage();
    return description + QString::fromUtf8(kDescriptionTail);
}

void InvoiceCommandLine::AddOptions(QCommandLineParser& parser) const
{
    parser.addOption(CommandOptions::Database());
    // The commands' options in the catalogue's order, so that --help lists
    // each once, however many commands read it. The parser takes every
    // option with every command, as it always has; a command reads its own.
    QStringList used;
    for (const std::unique_ptr<Command>& command : m_commands)
        used += command->Options();
    // An option is matched by its first name; one that no command lists is never added, so the
    // parser rejects it.
    for (const QCommandLineOption& option : CommandOptions::OfCommands()) {
        if (used.contains(option.names().first()))
            parser.addOption(option);
    }
    QStringList names;
    for (const std::unique_ptr<Command>& command : m_commands)
        names << command->Name();
    // The last name is joined by its own word so the list reads "a、b 或 c"; this needs at least one
    // command, which the constructor always adds.
    const QString last = names.takeLast();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 names.join(QStringLiteral("、")) + QStringLiteral(" 或 ") + last,
                                 QStringLiteral("command [arguments]"));
}

Command* InvoiceCommandLine::CommandNamed(const QString& name) const
{
    // Names are compared exactly, case included, and the first match in catalogue order wins.
    const auto named = [&name](const std::unique_ptr<Command>& command) { return command->Name() == name; };
    const auto found = std::find_if(m_commands.begin(), m_commands.end(), named);
    return found == m_commands.end() ? nullptr : found->get();
}
