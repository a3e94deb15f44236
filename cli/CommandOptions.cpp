/*
 * Builds the command line's QCommandLineOption objects from the name constants in CommandOptions.
 * Each option carries its help text and, where it takes a value, the value name that --help shows
 * beside it.
 */
#include "cli/CommandOptions.h"

QCommandLineOption CommandOptions::Database()
{
    // Kept apart from OfCommands because it is the global option that picks the register; it takes
    // a PATH value.
    return QCommandLineOption(kDatabase, QStringLiteral("使用的数据库：文件、数据链接文件或连接字符串"),
                              QStringLiteral("PATH"));
}

QList<QCommandLineOption> CommandOptions::OfCommands()
{
    // The list order is the --help order. --format defaults to "table" when not given. --voided
    // and --missing-xml take no value, so commands can only ask IsSet of them. Each option is
    // described once here even when several commands read it, so --from and --to serve list, among
    // others, and --reason serves void, restore, file retention and file purge.
    return {
        QCommandLineOption(kFrom, QStringLiteral("起始开票日期 (list)"), QStringLiteral("yyyy-mm-dd")),
        QCommandLineOption(kTo, QStringLiteral("截止开票日期 (list)"), QStringLiteral("yyyy-mm-dd")),
        QCommandLineOption(kFormat, QStringLiteral("输出格式 (list)：table、csv 或 json"),
                           QStringLiteral("table|csv|json"), QStringLiteral("table")),
        QCommandLineOption(kRemark, QStringLiteral("每张发票的备注 (register-files)"), QStringLiteral("TEXT")),
        QCommandLineOption(kReason, QStringLiteral("作废或恢复的原因 (void, restore)"), QStringLiteral("TEXT")),
        QCommandLineOption(kVoided, QStringLiteral("连同已作废的发票 (list)")),
        QCommandLineOption(kMissingXml, QStringLiteral("只列出未保存 XML 原件的数电发票 (list)")),
        QCommandLineOption(kOperator, QStringLiteral("操作系统用户 (journal list)"), QStringLiteral("USER")),
        QCommandLineOption(kInvoice, QStringLiteral("发票号码，或 代码,号码 (journal list)"), QStringLiteral("NUMBER")),
        QCommandLineOption(kKind,
                           QStringLiteral("日志类别 (journal list)：registered、imported、file-registered、"
                                          "voided、restored、remark-changed、exported、rekeyed、"
                                          "schema-upgraded、existing、file-attached、archive-exported、"
                                          "retention-set、file-purged，或其中文名"),
                           QStringLiteral("KIND")),
        QCommandLineOption(kHead, QStringLiteral("导出时写下的日志头文件 (journal verify)"), QStringLiteral("FILE")),
        QCommandLineOption(kBefore, QStringLiteral("清除该日之前登记的原件 (file purge)"),
                           QStringLiteral("yyyy-mm-dd")),
    };
}
