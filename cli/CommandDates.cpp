#include "cli/CommandDates.h"

#include "text/DateText.h"

#include <QRegularExpression>
#include <QTime>

QString CommandDates::ListDateProblem(const QString& text)
{
    static const QRegularExpression isoForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}\\z"));
    QDate date;
    if (!isoForm.match(text).hasMatch() || DateText::Read(text, date) == DateText::Reading::NotADate)
        return QStringLiteral("日期格式有误，应为 yyyy-mm-dd：%1").arg(text);
    if (date.isNull())
        return QStringLiteral("日期有误，%1 这一天不存在").arg(text);
    return QString();
}

std::optional<QDateTime> CommandDates::JournalTime(const QString& text, bool end)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    if (match.captured(4).isEmpty())
        return QDateTime(day, end ? QTime(23, 59, 59) : QTime(0, 0));
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).isEmpty() ? (end ? 59 : 0) : match.captured(6).toInt());
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(day, time);
}

QDate CommandDates::Day(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}
