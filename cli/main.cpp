/*
 * Reports oversize writes as errors, sets up the Qt application and its name, then exits with what
 * the invoice command line returns.
 */
#include "cli/InvoiceCommandLine.h"
#include "store/OversizeWrites.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    OversizeWrites::ReportAsErrors();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1"));
    InvoiceCommandLine commandLine;
    return commandLine.Run(QCoreApplication::arguments());
}
