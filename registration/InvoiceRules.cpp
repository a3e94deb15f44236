/*
 * Holds the text rules an invoice must meet before it is stored: digit-only codes and numbers of
 * fixed lengths, a decimal amount, fields a backup line can carry, remarks without control
 * characters, and an invoice date range.
 */
#include "registration/InvoiceRules.h"

#include <QStringView>

namespace InvoiceRules {

bool IsDigits(const QString& text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool IsValidCode(const QString& code)
{
    // An empty code passes, for an invoice without one; otherwise it is 10 or 12 ASCII digits.
    return code.isEmpty() || IsDigits(code, 10) || IsDigits(code, 12);
}

bool IsValidNumber(const QString& number)
{
    return IsDigits(number, 8) || IsDigits(number, 20);
}

namespace {

char16_t UnitAt(QStringView text, qsizetype at)
{
    return text.at(at).unicode();
}

char16_t UnitAt(QByteArrayView text, qsizetype at)
{
    // Through unsigned char, so a byte maps to the code unit of the same value, as a Latin-1 text
    // would.
    return static_cast<unsigned char>(text.at(at));
}

// -?[0-9]{1,15}(\.[0-9]{1,2})?, written out: the import checks every
// amount of a backup of a million lines.
template <typename Text>
bool FollowsAmountRule(Text text)
{
    const auto isDigit = [&text](qsizetype at) { return UnitAt(text, at) >= u'0' && UnitAt(text, at) <= u'9'; };
    // For "-12.5": the sign is skipped, two digits pass the 1 to 15 count, the dot is met and one
    // decimal passes; "12." fails with no decimals, and "-" alone fails with no digits.
    qsizetype at = !text.isEmpty() && UnitAt(text, 0) == u'-' ? 1 : 0;
    const qsizetype digitsFrom = at;
    while (at < text.size() && isDigit(at))
        ++at;
    if (at - digitsFrom < 1 || at - digitsFrom > 15)
        return false;
    if (at == text.size())
        return true;
    if (UnitAt(text, at) != u'.')
        return false;
    const qsizetype decimalsFrom = ++at;
    while (at < text.size() && isDigit(at))
        ++at;
    return at == text.size() && at - decimalsFrom >= 1 && at - decimalsFrom <= 2;
}

} // namespace

bool IsValidAmount(const QString& amount)
{
    return FollowsAmountRule(QStringView(amount));
}

bool IsValidAmount(QByteArrayView amount)
{
    return FollowsAmountRule(amount);
}

bool IsLatin1Alphanumeric(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

QString StoredFieldProblem(const QString& text)
{
    if (text.size() > kMaxStoredFieldLength)
        return QStringLiteral("超过 %1 个字符").arg(kMaxStoredFieldLength);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Both C0 and C1 control ranges are refused; the length is checked before any character.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return QStringLiteral("含有控制字符");
        if (u == u',')
            return QStringLiteral("含有逗号");
        if (u > 0xFF)
            return QStringLiteral("含有汉字等无法写入备份文件的字符");
    }
    return QString();
}

QString RemarkProblem(const QString& remark)
{
    if (remark.size() > kMaxRemarkLength)
        return QStringLiteral("备注超过 %1 个字").arg(kMaxRemarkLength);
    // By code point: characters beyond the BMP come as surrogate pairs.
    for (const char32_t c : remark.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // Format characters such as direction marks count as control characters here too.
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return QStringLiteral("备注含有控制字符（如换行、制表符、终端转义或文字方向控制符）");
    }
    return QString();
}

QDate EarliestInvoiceDate()
{
    return QDate(1994, 1, 1);
}

bool IsValidInvoiceDate(const QDate& date, const QDate& today)
{
    // The range runs to tomorrow, so a day ahead of this machine's clock still passes; an invalid
    // date fails.
    return date.isValid() && date >= EarliestInvoiceDate() && date <= today.addDays(1);
}

} // namespace InvoiceRules
