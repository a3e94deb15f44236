#include "cli/InvoiceCommandLine.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrin-cli"));
    InvoiceCommandLine commandLine;
    return commandLine.Run(QCoreApplication::arguments());
}
