/*
 * One class serves three commands, chosen by the Change given at construction: void and restore
 * take any number of invoice arguments and a --reason, while remark takes one invoice and the new
 * text. Parse hands off to ParseVoiding or ParseRemark. These keep the raw invoice words in
 * m_invoices and the reason or remark in m_text, and refuse text that InvoiceChanges rejects. Run
 * resolves every argument to a key before it changes anything, then calls the matching
 * InvoiceChanges method and tells how many invoices were changed and how many were skipped.
 */
#include "cli/ChangeCommand.h"

#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "cli/InvoiceArgument.h"
#include "query/InvoiceChanges.h"
#include "query/InvoiceQuery.h"

#include <vector>

ChangeCommand::ChangeCommand(Change change)
    : m_change(change)
{
}

QString ChangeCommand::Name() const
{
    // Remark leaves the switch and uses the return after it, which also gives the function a
    // result when m_change holds no listed value.
    switch (m_change) {
    case Change::Void:
        return QStringLiteral("void");
    case Change::Restore:
        return QStringLiteral("restore");
    case Change::Remark:
        break;
    }
    return QStringLiteral("remark");
}

QString ChangeCommand::Usage() const
{
    switch (m_change) {
    case Change::Void:
        return QStringLiteral("  void CODE,NUMBER... --reason TEXT\n"
                              "                          作废发票（保留在登记簿中，不再列出、不计入合计）\n");
    case Change::Restore:
        return QStringLiteral("  restore CODE,NUMBER... --reason TEXT\n"
                              "                          恢复已作废的发票\n");
    case Change::Remark:
        break;
    }
    // The note on invoices without a code stands after the last of the three.
    return QStringLiteral("  remark CODE,NUMBER TEXT 修改发票的备注\n"
                          "                          全电发票没有代码：写 ,NUMBER，或在号码唯一时只写 NUMBER\n");
}

QStringList ChangeCommand::Options() const
{
    // Remark reads no options; void and restore read only --reason.
    if (m_change == Change::Remark)
        return {};
    return {CommandOptions::kReason};
}

QString ChangeCommand::Parse(const CommandArguments& arguments)
{
    return m_change == Change::Remark ? ParseRemark(arguments) : ParseVoiding(arguments);
}

QString ChangeCommand::ParseVoiding(const CommandArguments& arguments)
{
    // Missing invoices are reported before a missing reason, so a bare "void" names the invoices
    // first.
    if (arguments.Words().isEmpty())
        return QStringLiteral("%1 需要发票：代码,号码").arg(Name());
    if (!arguments.IsSet(CommandOptions::kReason))
        return QStringLiteral("%1 需要 --reason 原因").arg(Name());
    // The words stay as typed here; they become keys only in Run, once the register is open.
    m_invoices = arguments.Words();
    m_text = arguments.Value(CommandOptions::kReason);
    // IsSet only shows that --reason was given; whether its text, even an empty one, is acceptable
    // is left to ReasonRefusal.
    if (const QString problem = InvoiceChanges::ReasonRefusal(m_text); !problem.isEmpty())
        return QStringLiteral("--reason 有误：%1").arg(problem);
    return QString();
}

QString ChangeCommand::ParseRemark(const CommandArguments& arguments)
{
    // Exactly two words: the invoice, then the remark, so a remark with spaces must reach the
    // program as one quoted word.
    if (arguments.Words().size() != 2)
        return QStringLiteral("remark 需要两个参数：代码,号码 和新的备注");
    m_invoices = {arguments.Words().at(0)};
    m_text = arguments.Words().at(1);
    // An empty refusal means the remark is accepted.
    return InvoiceChanges::RemarkRefusal(m_text);
}

int ChangeCommand::Run(CommandContext& context)
{
    std::vector<InvoiceQuery::InvoiceKey> keys;
    // All arguments are resolved first, so an unknown or ambiguous invoice stops the run before
    // any invoice is changed; Resolve sets exitCode, and WithDatabaseErrors raises it if a
    // database error was reported meanwhile.
    for (const QString& argument : m_invoices) {
        InvoiceQuery::InvoiceKey key;
        int exitCode = kExitDone;
        if (!InvoiceArgument::Resolve(context, argument, key, exitCode))
            return context.WithDatabaseErrors(exitCode);
        keys.push_back(key);
    }
    InvoiceChanges changes(context.Connection());
    InvoiceChanges::Result result;
    switch (m_change) {
    case Change::Void:
        result = changes.Void(keys, m_text);
        break;
    case Change::Restore:
        result = changes.Restore(keys, m_text);
        break;
    case Change::Remark:
        // front() always exists here: ParseRemark kept exactly one invoice word.
        result = changes.ChangeRemark(keys.front(), m_text);
        break;
    }
    // notFound gives kExitRefused with InvoiceChanges' own message; any other failure goes through
    // ReportDatabaseError and gives kExitDatabaseError.
    if (!result.done) {
        // An invoice not in the register is the caller's mistake; anything
        // else is the database's.
        if (result.notFound) {
            context.Console().Err(result.error);
            return kExitRefused;
        }
        context.ReportDatabaseError(result.error);
        return kExitDatabaseError;
    }
    // Skipped is the number of arguments minus the number changed: voiding three invoices of which
    // one was void already gives changed 2 and skipped 1.
    context.Console().Out(DoneMessage(result.changed, static_cast<int>(keys.size()) - result.changed));
    return context.WithDatabaseErrors(kExitDone);
}

QString ChangeCommand::DoneMessage(int changed, int skipped) const
{
    // The skipped clause is added only when skipped is above zero; for remark, changed 0 means the
    // new text left the remark as it was.
    switch (m_change) {
    case Change::Void:
        return QStringLiteral("已作废 %1 张发票").arg(changed)
               + (skipped > 0 ? QStringLiteral("，%1 张原已作废").arg(skipped) : QString());
    case Change::Restore:
        return QStringLiteral("已恢复 %1 张发票").arg(changed)
               + (skipped > 0 ? QStringLiteral("，%1 张未作废，无需恢复").arg(skipped) : QString());
    case Change::Remark:
        break;
    }
    return changed > 0 ? QStringLiteral("备注已修改") : QStringLiteral("备注未变");
}
