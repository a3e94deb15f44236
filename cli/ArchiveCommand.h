#pragma once

#include "cli/Command.h"

// archive export|verify: the archive packages of the invoices registered in
// a range of days, and the check of packages against their manifests.
class ArchiveCommand : public Command {
public:
    QString Name() const override;
    QString Usage() const override;
    QStringList Options() const override;
    QString Parse(const CommandArguments& arguments) override;
    // A package is checked against its own manifest: no register needed.
    bool UsesOpenRegister() const override;
    int Run(CommandContext& context) override;

private:
    int Export(CommandContext& context) const;
    int Verify(CommandContext& context) const;

    bool m_bVerify = false;
    QString m_folder;
    QString m_from; // yyyy-mm-dd, checked
    QString m_to;
};
