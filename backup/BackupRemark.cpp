/*
 * Encodes a remark as the "u:" prefix plus percent-encoded UTF-8, and decodes such a field back.
 * Decoding refuses any character other than unreserved ones and well-formed %XX escapes, bytes
 * that are not UTF-8, and remarks InvoiceRules would not store. Fields without the prefix are
 * reported as Foreign without further checks.
 */
#include "backup/BackupRemark.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

namespace {

const QLatin1StringView kPrefix("u:");

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool IsUnreserved(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'
        || u == u'.' || u == u'_' || u == u'~';
}

} // namespace

QString BackupRemark::Encode(const QString& remark)
{
    return kPrefix + QString::fromLatin1(remark.toUtf8().toPercentEncoding());
}

BackupRemark::Outcome BackupRemark::Decode(const QString& field, QString& remark, QString& why)
{
    remark.clear();
    why.clear();
    if (!field.startsWith(kPrefix))
        return Outcome::Foreign;
    // Each character of the text gives at most one byte, each decoded
    // character needs at least one: a longer field cannot be a valid remark.
    const QStringView text = QStringView(field).mid(kPrefix.size());
    // The bound allows up to four UTF-8 bytes per character and three text characters ("%XX") per
    // byte, so only a field too long for any valid remark reaches it.
    if (text.size() > kMaxLength * 4 * 3) {
        why = QStringLiteral("备注过长");
        return Outcome::Invalid;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%') {
            // Both hex digits must lie inside the text; "%E4" gives 14 * 16 + 4 = 228, and the
            // loop then steps over the two digits.
            const int high = i + 2 < text.size() ? HexValue(text.at(i + 1)) : -1;
            const int low = i + 2 < text.size() ? HexValue(text.at(i + 2)) : -1;
            if (high < 0 || low < 0) {
                why = QStringLiteral("备注的编码有误");
                return Outcome::Invalid;
            }
            bytes.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (IsUnreserved(c)) {
            bytes.append(static_cast<char>(c.unicode()));
        } else {
            why = QStringLiteral("备注的编码有误");
            return Outcome::Invalid;
        }
    }
    // hasError is true after any invalid or truncated sequence, so such a remark is refused rather
    // than stored with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        why = QStringLiteral("备注不是有效的 UTF-8 文字");
        return Outcome::Invalid;
    }
    why = InvoiceRules::RemarkProblem(decoded);
    if (!why.isEmpty())
        return Outcome::Invalid;
    remark = decoded;
    return Outcome::Remark;
}
