#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

// The options of kestrin-cli's commands. Several commands share one option
// (--from and --to, --format, --reason), so each is described once, here,
// and --help lists them in this order.
class CommandOptions {
public:
    static inline const QString kDatabase = QStringLiteral("database");
    static inline const QString kFrom = QStringLiteral("from");
    static inline const QString kTo = QStringLiteral("to");
    static inline const QString kFormat = QStringLiteral("format");
    static inline const QString kRemark = QStringLiteral("remark");
    static inline const QString kReason = QStringLiteral("reason");
    static inline const QString kVoided = QStringLiteral("voided");
    static inline const QString kMissingXml = QStringLiteral("missing-xml");
    static inline const QString kOperator = QStringLiteral("operator");
    static inline const QString kInvoice = QStringLiteral("invoice");
    static inline const QString kKind = QStringLiteral("kind");
    static inline const QString kHead = QStringLiteral("head");
    static inline const QString kBefore = QStringLiteral("before");

    // The global --database option.
    static QCommandLineOption Database();
    // Every command option, in the order of --help.
    static QList<QCommandLineOption> OfCommands();
};
