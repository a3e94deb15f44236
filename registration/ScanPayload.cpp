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
// A check bit has a few characters; the register keeps at most this many of
// any field a backup carries.
constexpr qsizetype kMaximumCheckBitField = InvoiceRules::kMaxStoredFieldLength;
constexpr qsizetype kDigitalInvoiceNumberLength = 20;
// Far more than any invoice's code holds; a longer text is no payload.
constexpr qsizetype kMaximumPayloadLength = 512;

} // namespace

QString NormalizeScanPayload(const QString& payload)
{
    constexpr char16_t kFirstFullWidth = 0xFF01; // "！", the full-width "!"
    constexpr char16_t kLastFullWidth = 0xFF5E;  // "～", the full-width "~"
    constexpr char16_t kFullWidthOffset = 0xFF01 - 0x21;
    constexpr char16_t kIdeographicFullStop = 0x3002;
    QString normalized = payload;
    for (QChar& c : normalized) {
        const char16_t u = c.unicode();
        if (u >= kFirstFullWidth && u <= kLastFullWidth)
            c = QChar(char16_t(u - kFullWidthOffset));
        else if (u == kIdeographicFullStop)
            c = QChar(u'.');
    }
    return normalized;
}

bool IsDigitalInvoiceNumber(const QString& number)
{
    return InvoiceRules::IsDigits(number, kDigitalInvoiceNumberLength);
}

namespace {

// yyyymmdd becomes the date it names; anything else is no date.
QDate DateFromPayload(const QString& text)
{
    if (!InvoiceRules::IsDigits(text, 8))
        return {};
    return QDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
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

bool ParseScanPayload(const QString& typed, InvoiceRecord& invoice, const QDate& today)
{
    const QString payload = NormalizeScanPayload(typed);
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
    if (!InvoiceRules::IsDigits(fields[0], 2) || !InvoiceRules::IsDigits(fields[1], 2))
        return false;
    if (!InvoiceRules::IsValidCode(fields[2]) || !InvoiceRules::IsValidNumber(fields[3])
        || !InvoiceRules::IsValidAmount(fields[4]))
        return false;
    // Both are letters and digits on every invoice; anything else (Chinese
    // text, say) would be stored and then be left out of every backup.
    if (fields[6].size() > kMaximumCheckCodeField || !InvoiceRules::IsLatin1Alphanumeric(fields[6]))
        return false;
    if (fields.size() == kFieldsWithCheckBit
        && (fields[7].size() > kMaximumCheckBitField || !InvoiceRules::IsLatin1Alphanumeric(fields[7])))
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
