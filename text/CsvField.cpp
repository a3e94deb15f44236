/*
 * Turns one text into one CSV field: a text of digits alone becomes the formula ="…", one that
 * starts like a formula gets an apostrophe in front, and the result is quoted when it holds a
 * comma, quote, CR or LF, with inner quotes doubled. Example: "0123" becomes ="0123", which holds
 * quotes, so the field written is "=""0123""".
 */
#include "text/CsvField.h"

namespace {

bool StartsLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=': case u'+': case u'-': case u'@': case u'\t': case u'\r':
    case u'＝': case u'＋': case u'－': case u'＠':
        return true;
    default:
        return false;
    }
}

bool DigitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString Quoted(const QString& field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    return QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QString CsvTextField(const QString& text)
{
    if (DigitsOnly(text))
        return Quoted(QStringLiteral("=\"%1\"").arg(text));
    if (StartsLikeFormula(text))
        return Quoted(QLatin1Char('\'') + text);
    return Quoted(text);
}
