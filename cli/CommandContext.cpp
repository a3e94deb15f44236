#include "cli/CommandContext.h"

#include "cli/CliDatabase.h"
#include "cli/ExitCode.h"
#include "store/InvoiceSchema.h"

#include <algorithm>

CommandContext::~CommandContext()
{
    m_connection.Close();
}

bool CommandContext::OpenRegister(const QString& choice)
{
    QString openError;
    if (!CliDatabase::Open(m_connection, choice, openError)) {
        // The engine's reason when there is one, then what it means here.
        if (!m_connection.LastError().isEmpty() || openError.isEmpty())
            ReportDatabaseError(m_connection.LastError());
        if (!openError.isEmpty())
            m_console.Err(openError);
        return false;
    }
    // A register of an earlier version is brought up to date first; one
    // that cannot be is not worked on.
    QString upgradeError;
    if (!UpgradeInvoiceSchema(m_connection, &upgradeError)) {
        ReportDatabaseError(upgradeError);
        return false;
    }
    return true;
}

void CommandContext::ReportDatabaseError(const QString& description)
{
    // Engine errors go to standard error, one line each, and decide the exit code.
    m_bDatabaseError = true;
    m_console.Err(description.isEmpty() ? QStringLiteral("数据库错误：操作失败")
                                         : QStringLiteral("数据库错误：%1").arg(description));
}

int CommandContext::WithDatabaseErrors(int code) const
{
    return m_bDatabaseError ? std::max<int>(code, kExitDatabaseError) : code;
}
