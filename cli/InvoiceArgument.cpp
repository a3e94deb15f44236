/*
 * Turns an invoice named on the command line into an invoice key. Text with a comma is split into
 * code and number without touching the database. A number alone is looked up in the INVOICE table
 * and accepted only when exactly one row has it. Each failure writes its reason to standard error
 * and sets exitCode for the caller to return.
 */
#include "cli/InvoiceArgument.h"

#include "cli/CommandContext.h"
#include "cli/ExitCode.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"

#include <QStringList>

bool InvoiceArgument::Resolve(CommandContext& context, const QString& argument, InvoiceQuery::InvoiceKey& key,
                              int& exitCode)
{
    CAdoConnection& connection = context.Connection();
    const QString text = argument.trimmed();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        // "  ,123 " gives an empty code and number 123, naming an invoice without a code; only an
        // empty number is refused.
        key.code = text.left(comma).trimmed();
        key.number = text.mid(comma + 1).trimmed();
        if (key.number.isEmpty()) {
            context.Console().Err(QStringLiteral("发票有误，应为 代码,号码：%1").arg(argument));
            exitCode = kExitBadInput;
            return false;
        }
        return true;
    }
    // A number alone: the invoice's code is looked up, when only one has it.
    if (text.isEmpty()) {
        context.Console().Err(QStringLiteral("发票有误，应为 代码,号码"));
        exitCode = kExitBadInput;
        return false;
    }
    if (!connection.OpenRecordset(QStringLiteral("SELECT INV_CODE FROM INVOICE WHERE INV_NUMBER = ?"),
                                  {StatementValue::Text(text)})) {
        context.ReportDatabaseError(connection.LastError());
        exitCode = kExitDatabaseError;
        return false;
    }
    const auto recordset = connection.GetRecordset();
    QStringList codes;
    try {
        // Reading stops at two rows, since two already show the number is ambiguous.
        for (; !recordset->IsEOF() && codes.size() < 2; recordset->MoveNext()) {
            const engine::Variant code = recordset->Collect(0);
            // A null code becomes an empty text, the same key that ",NUMBER" gives.
            codes << (code.IsNull() ? QString() : code.ToText());
        }
    } catch (const engine::EngineError& error) {
        recordset->Close();
        context.ReportDatabaseError(error.Description());
        exitCode = kExitDatabaseError;
        return false;
    }
    recordset->Close();
    if (codes.size() != 1) {
        context.Console().Err(codes.isEmpty() ? QStringLiteral("登记簿中没有号码为 %1 的发票").arg(text)
                                              : QStringLiteral("号码 %1 有多张发票，请写 代码,号码").arg(text));
        // No invoice with the number is a refusal; several is an input error, because the user
        // must add the code to choose one.
        exitCode = codes.isEmpty() ? kExitRefused : kExitBadInput;
        return false;
    }
    key.code = codes.first();
    key.number = text;
    return true;
}
