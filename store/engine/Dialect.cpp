/*
 * Turns statements in the program's dialect into a TranslatedStatement of SQL pieces and
 * parameters, and converts dates to and from their fixed stored text. Translate takes a fast path
 * when the statement cannot open with "Delete" and holds no quote, hash or bracket: its ? markers
 * are only counted against the values. Otherwise it walks the text once, ending the current SQL
 * piece at each literal or marker and appending that literal's value, or the next given value, as
 * a parameter; quoted names are copied unchanged. The "Delete * from" rewrite runs last, on the
 * leading SQL piece. StorageText writes dates as text and ParseStorageText reads them back.
 */
#include "store/engine/Dialect.h"

#include "store/engine/EngineError.h"
#include "text/DateText.h"

#include <QRegularExpression>

namespace engine {
namespace {

EngineError SyntaxError(const char* what, const QString& expression)
{
    return EngineError(QStringLiteral("Syntax error in %1 in query expression '%2'.")
                           .arg(QLatin1String(what), expression));
}

// Reads the literal opened by `delimiter` at `start`; a doubled delimiter
// inside stands for one. Returns the position after the closing delimiter,
// or -1 when the literal is not closed.
qsizetype ReadDelimited(const QString& text, qsizetype start, QChar delimiter, QString* contents)
{
    // Copied a stretch at a time: statements carry long values.
    const qsizetype n = text.size();
    // The scan starts just after the opening delimiter. Example: "'it''s'" first finds the quote
    // at 3, which is doubled, so "it'" is kept and the scan resumes at 5; the quote at 6 closes
    // it, giving "it's" and returning 7.
    qsizetype from = start + 1;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0)
            return -1;
        contents->append(QStringView(text).mid(from, at - from));
        // A delimiter followed directly by another is the escaped form, not the end; a lone
        // delimiter at the very end of the text always closes.
        if (at + 1 < n && text.at(at + 1) == delimiter) {
            *contents += delimiter;
            from = at + 2;
            continue;
        }
        return at + 1;
    }
}

bool IsSpecial(QChar c)
{
    // '?' is special here but not in HasLiteralOrQuotedName, because the fast path deals with
    // markers by counting them.
    return c == QLatin1Char('\'') || c == QLatin1Char('#') || c == QLatin1Char('"') || c == QLatin1Char('[')
        || c == QLatin1Char('?');
}

// Whether `sql` may open with "Delete * from": its first word starts with D.
bool MayDeleteAll(const QString& sql)
{
    // Only the first non-space character is checked, so any statement whose first word starts with
    // D, such as DROP, also takes the full walk.
    for (const QChar c : sql) {
        if (!c.isSpace())
            return c == QLatin1Char('D') || c == QLatin1Char('d');
    }
    return false;
}

// Whether `sql` holds anything Translate would lift out or copy as a name.
bool HasLiteralOrQuotedName(const QString& sql)
{
    for (const QChar c : sql) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('#') || c == QLatin1Char('"') || c == QLatin1Char('['))
            return true;
    }
    return false;
}

// A quoted name: copied as written, closing at `close`.
qsizetype CopyQuotedName(const QString& text, qsizetype start, QChar close, QString* sql)
{
    // A name with no closing character is copied through to the end of the text, without an error.
    const qsizetype end = text.indexOf(close, start + 1);
    const qsizetype stop = end < 0 ? text.size() : end + 1;
    *sql += text.mid(start, stop - start);
    return stop;
}

int Number(const QRegularExpressionMatch& match, int group)
{
    return match.captured(group).toInt();
}

} // namespace

TranslatedStatement Dialect::Translate(const QString& statement, const QList<Variant>& values)
{
    // The program's own statements mark every value with "?": nothing to
    // lift out or rewrite, and the text is taken as it is.
    if (!MayDeleteAll(statement) && !HasLiteralOrQuotedName(statement)) {
        // With no literal or quoted name present, every '?' in the text is a marker.
        const qsizetype markers = statement.count(QLatin1Char('?'));
        if (markers > values.size())
            throw EngineError(QStringLiteral("No value given for one or more required parameters."));
        if (markers < values.size())
            throw EngineError(QStringLiteral("%1 values given for %2 parameter markers.").arg(values.size()).arg(markers));
        return TranslatedStatement::Marked(statement, values);
    }
    // Full walk: `sql` gathers plain text until a literal or marker ends the piece.
    qsizetype nextValue = 0;
    TranslatedStatement result;
    QString sql;
    const qsizetype n = statement.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = statement.at(i);
        if (c == QLatin1Char('\'')) {
            QString text;
            const qsizetype next = ReadDelimited(statement, i, c, &text);
            if (next < 0)
                throw SyntaxError("string", statement.mid(i));
            // The pending text is stored before the parameter, so pieces and parameters stay in
            // statement order.
            result.AppendSql(sql);
            sql.clear();
            result.AppendParameter(Variant::FromText(text));
            i = next;
        } else if (c == QLatin1Char('#')) {
            QString text;
            const qsizetype next = ReadDelimited(statement, i, c, &text);
            if (next < 0)
                throw SyntaxError("date", statement.mid(i));
            // "##" unescapes to '#', which the date pattern never matches, so such a literal ends
            // up here as a syntax error.
            const auto date = ParseDateLiteral(text);
            if (!date)
                throw SyntaxError("date", statement.mid(i, next - i));
            result.AppendSql(sql);
            sql.clear();
            result.AppendParameter(Variant::FromDateTime(*date));
            i = next;
        } else if (c == QLatin1Char('?')) {
            if (nextValue >= values.size())
                throw EngineError(QStringLiteral("No value given for one or more required parameters."));
            result.AppendSql(sql);
            sql.clear();
            result.AppendParameter(values.at(nextValue++));
            ++i;
        } else if (c == QLatin1Char('"')) {
            i = CopyQuotedName(statement, i, c, &sql);
        } else if (c == QLatin1Char('[')) {
            i = CopyQuotedName(statement, i, QLatin1Char(']'), &sql);
        } else {
            // Ordinary text is copied as a run up to the next special character, not one character
            // at a time.
            qsizetype end = i + 1;
            while (end < n && !IsSpecial(statement.at(end)))
                ++end;
            sql.append(QStringView(statement).mid(i, end - i));
            i = end;
        }
    }
    result.AppendSql(sql);
    // Too few values fail at the marker itself; too many are only detected here, after the walk.
    if (nextValue != values.size())
        throw EngineError(QStringLiteral("%1 values given for %2 parameter markers.").arg(values.size()).arg(nextValue));

    // Applies only to the leading piece, where literals have already been lifted out: "Delete *
    // from T where x='a'" leads with "Delete * from T where x=", which becomes "DELETE FROM T
    // where x=". The cheap MayDeleteAll test spares most statements the regular expression.
    static const QRegularExpression deleteAll(QStringLiteral("^\\s*DELETE\\s+\\*\\s*FROM\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString leading = result.LeadingSql();
    if (MayDeleteAll(leading) && leading.contains(deleteAll)) {
        leading.replace(deleteAll, QStringLiteral("DELETE FROM"));
        result.SetLeadingSql(leading);
    }
    return result;
}

std::optional<QDateTime> Dialect::ParseDateLiteral(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(?:"
        "([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})"      // 1-3: yyyy-m-d
        "|([0-9]{4})/([0-9]{1,2})/([0-9]{1,2})"     // 4-6: yyyy/m/d
        "|([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})"     // 7-9: m/d/yyyy
        "|([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})" // 10-12: d.m.yyyy
        ")"
        "(?:\\s+([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?(?:\\s*([AaPp][Mm]))?)?" // 13-16
        "\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    // Groups of year, month and day for each accepted form.
    static constexpr int forms[4][3] = {{1, 2, 3}, {4, 5, 6}, {9, 7, 8}, {12, 11, 10}};
    // The first form whose year group is captured wins, defaulting to d.m.yyyy. Example:
    // "3/4/2024" fills groups 7 to 9, so the year is 2024, month 3 and day 4.
    const int* form = forms[3];
    for (const auto& candidate : forms) {
        if (match.hasCaptured(candidate[0])) {
            form = candidate;
            break;
        }
    }
    const int year = Number(match, form[0]);
    const int month = Number(match, form[1]);
    const int day = Number(match, form[2]);
    const QDate date(year, month, day);
    // The pattern already requires four year digits, so this refuses "0099"; QDate refuses days
    // such as 2023-2-30.
    if (year < 100 || !date.isValid())
        return std::nullopt;

    QTime time(0, 0);
    if (match.hasCaptured(13)) {
        int hour = Number(match, 13);
        const int minute = Number(match, 14);
        const int second = match.hasCaptured(15) ? Number(match, 15) : 0;
        if (match.hasCaptured(16)) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            const bool pm = match.captured(16).compare(QLatin1String("pm"), Qt::CaseInsensitive) == 0;
            // 12 AM gives 0, 12 PM gives 12, 1 PM gives 13; an hour of 0 or above 12 with AM/PM
            // was refused above.
            hour = hour % 12 + (pm ? 12 : 0);
        }
        // QTime refuses an hour above 23 or a minute or second above 59.
        time = QTime(hour, minute, second);
        if (!time.isValid())
            return std::nullopt;
    }
    // UTC, so no local time-zone rule shifts the value.
    return QDateTime(date, time, Qt::UTC);
}

namespace {

// Appends `value` with `digits` digits, zeros in front.
void AppendDigits(char*& out, int value, int digits)
{
    // Digits are filled from the right, so a value with more digits than `digits` keeps only its
    // last ones; the year check in IsoText keeps the year within four.
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out += digits;
}

// Exports write two dates per invoice: this avoids the general formatter.
QString IsoText(const QDate& date, const QTime* time)
{
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // Years outside 1 to 9999 do not fit four fixed digits and go to Qt's formatter instead.
    if (year < 1 || year > 9999)
        return time ? QDateTime(date, *time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    : date.toString(QStringLiteral("yyyy-MM-dd"));
    // The longest output, "yyyy-mm-dd hh:mm:ss", is 19 characters.
    char buffer[20];
    char* out = buffer;
    AppendDigits(out, year, 4);
    *out++ = '-';
    AppendDigits(out, month, 2);
    *out++ = '-';
    AppendDigits(out, day, 2);
    if (time) {
        *out++ = ' ';
        AppendDigits(out, time->hour(), 2);
        *out++ = ':';
        AppendDigits(out, time->minute(), 2);
        *out++ = ':';
        AppendDigits(out, time->second(), 2);
    }
    return QString::fromLatin1(buffer, out - buffer);
}

} // namespace

bool Dialect::HasTimeOfDay(const QTime& time)
{
    // Milliseconds are not looked at: 00:00:00.500 counts as midnight.
    return time.hour() != 0 || time.minute() != 0 || time.second() != 0;
}

QString Dialect::StorageText(const QDate& date)
{
    return date.isValid() ? IsoText(date, nullptr) : QString();
}

QString Dialect::StorageText(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    const QTime time = value.time();
    // A time that is midnight to the second yields the date alone.
    return IsoText(value.date(), HasTimeOfDay(time) ? &time : nullptr);
}

std::optional<QDateTime> Dialect::ParseStorageText(const QString& text)
{
    // Every date column of every row read comes here: DateText reads the
    // stored form by hand.
    QDate date;
    QTime time;
    // Any reading other than a full date counts as not stored text.
    if (DateText::ReadIso(text, DateText::TimeOfDay::Stored, date, time) != DateText::Reading::Date)
        return std::nullopt;
    // A stored date without a time becomes midnight.
    return QDateTime(date, time.isNull() ? QTime(0, 0) : time, Qt::UTC);
}

} // namespace engine
