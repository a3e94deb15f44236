#include "query/InvoiceTypeName.h"

const std::vector<std::pair<QString, QString>>& InvoiceTypeName::Known()
{
    static const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("01"), QStringLiteral("增值税专用发票")},
        {QStringLiteral("02"), QStringLiteral("货物运输业增值税专用发票")},
        {QStringLiteral("03"), QStringLiteral("机动车销售统一发票")},
        {QStringLiteral("04"), QStringLiteral("增值税普通发票")},
        {QStringLiteral("08"), QStringLiteral("增值税电子专用发票")},
        {QStringLiteral("10"), QStringLiteral("增值税电子普通发票")},
        {QStringLiteral("11"), QStringLiteral("增值税普通发票（卷式）")},
        {QStringLiteral("14"), QStringLiteral("增值税电子普通发票（通行费）")},
        {QStringLiteral("15"), QStringLiteral("二手车销售统一发票")},
        {QStringLiteral("31"), QStringLiteral("电子发票（增值税专用发票）")},
        {QStringLiteral("32"), QStringLiteral("电子发票（普通发票）")},
    };
    return names;
}

QString InvoiceTypeName::HandTyped()
{
    return QStringLiteral("手工录入");
}

QString InvoiceTypeName::ForSubType(const QString& subType)
{
    const QString code = subType.trimmed();
    if (code.isEmpty())
        return HandTyped();
    for (const auto& [known, name] : Known()) {
        if (known == code)
            return name;
    }
    // Whatever a stored row holds is shown, but never a whole payload: a
    // code is short, and a long text is cut so the column stays readable.
    constexpr qsizetype kShownCodeLength = 8;
    return QStringLiteral("其他（%1）").arg(code.left(kShownCodeLength));
}
