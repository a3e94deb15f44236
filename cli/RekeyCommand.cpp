/*
 * Changes the encryption key of the invoice database. Run resolves the target database and its
 * data link file, and lets PrepareRekey check the present key or finish an interrupted change. It
 * then reads the new key twice, re-keys and writes the data link file, and finally records the
 * change in the journal. JournalRekey opens the register anew through the data link file and
 * journals inside a transaction. Each step that fails stops the command with its own message and
 * exit code.
 */
#include "cli/RekeyCommand.h"

#include "cli/CliRekey.h"
#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "cli/SecretInput.h"
#include "store/CAdoConnection.h"
#include "store/DeskIdentity.h"
#include "store/InvoiceDatabaseKey.h"
#include "store/InvoiceSchema.h"
#include "store/Journal.h"
#include "store/JournalledTransaction.h"

#include <optional>

namespace {

// The new key, typed twice; nothing, with the reason told, when the clerk
// gave none that will do.
std::optional<QString> ReadNewKey(CliConsole& console)
{
    QString key;
    // Every outcome other than Read explains itself on standard error and yields no key, so Run
    // leaves the database as it is.
    switch (SecretInput::ReadNewKey("新密钥：", "再输入一次：", key)) {
    case SecretInput::Outcome::Read:
        return key;
    case SecretInput::Outcome::NoKey:
        console.Err(QStringLiteral("没有输入密钥，数据库未改动"));
        break;
    case SecretInput::Outcome::KeysDiffer:
        console.Err(QStringLiteral("两次输入的密钥不同，数据库未改动"));
        break;
    case SecretInput::Outcome::TooShort:
        console.Err(QStringLiteral("密钥至少要有 %1 个字符，数据库未改动").arg(SecretInput::kMinimumLength));
        break;
    case SecretInput::Outcome::ControlCharacter:
        console.Err(QStringLiteral("密钥不能含控制字符，数据库未改动"));
        break;
    }
    return std::nullopt;
}

// The new key opens the register: the change goes into its journal. The
// error, or empty when it is journalled.
QString JournalRekey(const QString& dataLinkFile)
{
    CAdoConnection rekeyedRegister;
    // The connection is opened from the data link file, which RekeyWithDataLink has by now written
    // with the new key.
    if (!rekeyedRegister.Open(QString(), QString(), dataLinkFile, -1, QString()))
        return rekeyedRegister.LastError();
    QString upgradeError;
    // The schema is upgraded before anything is written to the journal.
    if (!UpgradeInvoiceSchema(rekeyedRegister, &upgradeError))
        return upgradeError;
    // A failure must never read as success (an empty text): an engine that
    // gave no words gets these.
    const auto described = [&rekeyedRegister](const QString& error) {
        if (!error.isEmpty())
            return error;
        return rekeyedRegister.LastError().isEmpty() ? QStringLiteral("无法写入日志") : rekeyedRegister.LastError();
    };
    JournalledTransaction change(rekeyedRegister, DeskIdentity::Current(rekeyedRegister));
    // Begin, Append and Commit run in that order; a failure at any step returns its text before
    // Commit is reached.
    if (const std::optional<QString> failed = change.Begin())
        return described(*failed);
    QString journalError;
    // The entry carries its kind and its words; the other four texts are left empty.
    if (!change.Journal().Append(Journal::Kind::Rekeyed, QString(), QString(), QString(), QString(),
                                 QStringLiteral("更换数据库密钥"), &journalError))
        return described(journalError);
    if (const std::optional<QString> failed = change.Commit())
        return described(*failed);
    return QString();
}

} // namespace

QString RekeyCommand::Name() const
{
    return QStringLiteral("rekey");
}

QString RekeyCommand::Usage() const
{
    return QStringLiteral("  rekey                   为加密的数据库文件设置本单位自己的密钥（在终端输入两次，\n"
                          "                          不显示；无终端时从标准输入读一行），并写入数据链接文件\n");
}

QString RekeyCommand::Parse(const CommandArguments& arguments)
{
    if (!arguments.Words().isEmpty())
        return QStringLiteral("rekey 不接受其他参数，数据库用 --database 指定");
    m_databaseChoice = arguments.Value(CommandOptions::kDatabase);
    return QString();
}

int RekeyCommand::Run(CommandContext& context)
{
    CliConsole& console = context.Console();
    CliRekey::Target target;
    QString error;
    if (!CliRekey::Resolve(m_databaseChoice, target, error)) {
        console.Err(error);
        return kExitBadInput;
    }
    // Before the key is asked for: the register must open with its present
    // key, or an interrupted re-key is finished first.
    QString message;
    // PrepareRekey runs before the key is asked for. Finished means an earlier interrupted change
    // has now been completed, so the command ends without asking for a key.
    switch (InvoiceDatabaseKey::PrepareRekey(target.databaseFile, target.currentKey, target.dataLinkFile, message)) {
    case InvoiceDatabaseKey::Readiness::Ready:
        break;
    case InvoiceDatabaseKey::Readiness::Finished:
        console.Out(message);
        return kExitDone;
    case InvoiceDatabaseKey::Readiness::Refused:
        console.Err(message);
        return kExitDatabaseError;
    }
    const std::optional<QString> key = ReadNewKey(console);
    if (!key)
        return kExitBadInput;
    const InvoiceDatabaseKey::RekeyResult rekeyed
        = InvoiceDatabaseKey::RekeyWithDataLink(target.databaseFile, target.currentKey, *key, target.dataLinkFile);
    if (rekeyed.outcome != InvoiceDatabaseKey::RekeyOutcome::Done) {
        console.Err(QStringLiteral("无法更换密钥：%1").arg(rekeyed.message));
        return kExitDatabaseError;
    }
    console.Out(QStringLiteral("已更换 %1 的密钥，并写入 %2；只有可以使用发票库的人才应能读取这个文件")
                    .arg(target.databaseFile, target.dataLinkFile));
    // By this point the key is already changed and written, so a journal failure leaves the
    // database on its new key while still exiting with a database error.
    if (const QString journalError = JournalRekey(target.dataLinkFile); !journalError.isEmpty()) {
        console.Err(QStringLiteral("密钥已更换，但未能记入日志：%1").arg(journalError));
        return kExitDatabaseError;
    }
    return kExitDone;
}
