#include "einvoice/InvoiceDataFields.h"

#include "registration/InvoiceRules.h"
#include "registration/ScanPayload.h"
#include "text/Clock.h"
#include "text/DateText.h"

#include <QDate>
#include <QRegularExpression>

#include <optional>

namespace {

constexpr qsizetype kCheckCodeLength = 6;

// Whether what follows a date's ten characters leaves it a date: nothing,
// or a time of day after a blank or a 'T', on one line.
bool IsTimeOrNothing(QStringView rest)
{
    if (rest.isEmpty())
        return true;
    return (rest.front() == u' ' || rest.front() == u'T') && !rest.contains(u'\n') && !rest.contains(u'\r');
}

QDate ParseDate(const QString& text)
{
    // "2024-12-05", alone or before a time of day: the one fixed form, DateText's.
    constexpr qsizetype kIsoLength = 10;
    QDate day;
    if (text.size() >= kIsoLength && IsTimeOrNothing(QStringView(text).mid(kIsoLength))
        && DateText::ReadIsoDate(QStringView(text).left(kIsoLength), day) != DateText::Reading::NotADate)
        return day;
    // The other forms invoice files write: "2024年12月05日", "20241205",
    // "2024/12/5", with blanks around.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4})(?:年|-|/)?(\\d{1,2})(?:月|-|/)?(\\d{1,2})日?(?:[ T].*)?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    // Without separators the month and day are two digits each.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

// An amount in fen, exact; nothing for text that is no amount.
std::optional<qint64> Fen(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!InvoiceRules::IsValidAmount(trimmed))
        return std::nullopt;
    const bool negative = trimmed.startsWith(u'-');
    const QString digits = negative ? trimmed.mid(1) : trimmed;
    const qsizetype point = digits.indexOf(u'.');
    const QString yuan = point < 0 ? digits : digits.left(point);
    QString fen = point < 0 ? QString() : digits.mid(point + 1);
    fen = fen.leftJustified(2, u'0');
    const qint64 value = (yuan.isEmpty() ? 0 : yuan.toLongLong()) * 100 + fen.toLongLong();
    return negative ? -value : value;
}

QString Yuan(qint64 fen)
{
    const bool negative = fen < 0;
    const qint64 magnitude = negative ? -fen : fen;
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

bool InvoiceDataFields::ToRecord(InvoiceRecord& invoice) const
{
    const QString trimmedCode = code.trimmed();
    const QString trimmedNumber = number.trimmed();
    if (!InvoiceRules::IsValidCode(trimmedCode) || !InvoiceRules::IsValidNumber(trimmedNumber))
        return false;
    const bool digital = trimmedCode.isEmpty();
    // Only the fully digital e-invoice goes without a code.
    if (digital != IsDigitalInvoiceNumber(trimmedNumber))
        return false;
    const QDate issued = ParseDate(date);
    if (!InvoiceRules::IsValidInvoiceDate(issued, Clock::Today()))
        return false;

    std::optional<qint64> value;
    if (digital) {
        value = Fen(total);
        if (!value) {
            const std::optional<qint64> net = Fen(amount);
            const std::optional<qint64> taxFen = Fen(tax);
            if (net && taxFen)
                value = *net + *taxFen;
        }
    } else {
        value = Fen(amount);
    }
    if (!value)
        return false;

    InvoiceRecord record;
    record.TopType = QStringLiteral("01");
    record.SubType = type.trimmed();
    record.Code = trimmedCode;
    record.Number = trimmedNumber;
    record.Value = Yuan(*value);
    record.Date = issued.toString(QStringLiteral("yyyy-MM-dd"));
    const QString check = checkCode.trimmed();
    record.CheckCode = check.size() >= kCheckCodeLength ? check.right(kCheckCodeLength) : check;
    invoice = record;
    return true;
}
