#pragma once

#include "cli/Command.h"

// void and restore (of invoices, with the reason) and remark (of one
// invoice, with the new remark): the changes of the register's invoices,
// journalled by InvoiceChanges.
class ChangeCommand : public Command {
public:
    enum class Change { Void, Restore, Remark };

    explicit ChangeCommand(Change change);

    QString Name() const override;
    QString Usage() const override;
    QStringList Options() const override;
    QString Parse(const CommandArguments& arguments) override;
    int Run(CommandContext& context) override;

private:
    QString ParseVoiding(const CommandArguments& arguments);
    QString ParseRemark(const CommandArguments& arguments);
    // What was done, told on standard output.
    QString DoneMessage(int changed, int skipped) const;

    Change m_change;
    QStringList m_invoices;
    QString m_text; // the reason of a voiding, or the new remark
};
