#include "registration/ScanPayload.h"

#include "registration/InvoiceRules.h"
#include "text/SplitFields.h"

namespace {

constexpr qsizetype kMinimumFields = 7;
constexpr qsizetype kFieldsWithCheckBit = 8;
constexpr qsizetype kCheckCodeLength = 6;
// An invoice's check code has 20 digits: a longer field is two payloads
// run together, not one invoice.
constexpr qsizetype kMaximumCheckCodeField = 20;
constexpr qsizetype kDigitalInvoiceNumberLength = 20;
// Far more than any invoice's code holds; a longer text is no payload.
constexpr qsizetype kMaximumPayloadLength = 512;

} // namespace

bool IsDigitalInvoiceNumber(const QString& number)
{
    if (number.size() != kDigitalInvoiceNumberLength)
        return false;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

namespace {

// yyyymmdd becomes the date it names; anything else is no date.
QDate DateFromPayload(const QString& text)
{
    if (text.size() != 8)
        return {};
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return {};
    }
    return QDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
}

bool IsTwoDigits(const QString& text)
{
    return text.size() == 2 && text[0] >= u'0' && text[0] <= u'9' && text[1] >= u'0' && text[1] <= u'9';
}

bool HasControlCharacter(const QStringList& fields)
{
    for (const QString& field : fields) {
        for (const QChar c : field) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return true;
        }
    }
    return false;
}

} // namespace

bool ParseScanPayload(const QString& payload, InvoiceRecord& invoice, const QDate& today)
{
    if (payload.isEmpty() || payload.size() > kMaximumPayloadLength || !payload.contains(u','))
        return false;

    QStringList fields;
    SplitFields(payload, QStringLiteral(","), fields, 1);
    if (fields.size() < kMinimumFields || HasControlCharacter(fields))
        return false;
    if (fields[2].isEmpty() && !IsDigitalInvoiceNumber(fields[3]))
        return false;
    // The version and the type are two digits each: text in front of them
    // is the rest of something else, not part of this invoice.
    if (!IsTwoDigits(fields[0]) || !IsTwoDigits(fields[1]))
        return false;
    if (!InvoiceRules::IsValidCode(fields[2]) || !InvoiceRules::IsValidNumber(fields[3])
        || !InvoiceRules::IsValidAmount(fields[4]))
        return false;
    if (fields[6].size() > kMaximumCheckCodeField)
        return false;
    const QDate date = DateFromPayload(fields[5]);
    if (!InvoiceRules::IsValidInvoiceDate(date, today))
        return false;

    InvoiceRecord scanned;
    scanned.TopType = fields[0];
    scanned.SubType = fields[1];
    scanned.Code = fields[2];
    scanned.Number = fields[3];
    scanned.Value = fields[4];
    scanned.CheckCode = fields[6].size() >= kCheckCodeLength ? fields[6].right(kCheckCodeLength) : fields[6];
    if (fields.size() == kFieldsWithCheckBit)
        scanned.CheckBit = fields[7];
    scanned.Date = date.toString(QStringLiteral("yyyy-MM-dd"));

    invoice = scanned;
    return true;
}
