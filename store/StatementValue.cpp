#include "store/StatementValue.h"

#include "store/engine/Dialect.h"

std::optional<engine::Variant> StatementValue::Date(const QString& text)
{
    // The stored form first: backups and forms write dates that way, and
    // it is read without a regular expression.
    std::optional<QDateTime> date = engine::Dialect::ParseStorageText(text);
    if (!date)
        date = engine::Dialect::ParseDateLiteral(text);
    // The engine has never taken a year before 100 for a date.
    if (!date || date->date().year() < 100)
        return std::nullopt;
    return engine::Variant::FromDateTime(*date);
}

QString StatementValue::NotADate(const QString& text)
{
    return QStringLiteral("“%1”不是有效的日期，数据库没有执行这项操作。").arg(text);
}
