#include "store/engine/PostgreSqlResult.h"

#include "store/engine/Dialect.h"
#include "store/engine/PostgreSqlTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>

#include <optional>

namespace engine {
namespace {

const char* const kUniqueViolation = "23505";
const char* const kBusyStates[] = {"40001", "40P01", "55P03"}; // serialization, deadlock, lock not available
const char* const kQueryCanceled = "57014"; // the statement timeout, among others

EngineError::Kind KindOf(const char* sqlState)
{
    if (!sqlState)
        return EngineError::Kind::Other;
    if (qstrcmp(sqlState, kUniqueViolation) == 0)
        return EngineError::Kind::UniqueViolation;
    for (const char* busy : kBusyStates) {
        if (qstrcmp(sqlState, busy) == 0)
            return EngineError::Kind::Busy;
    }
    return EngineError::Kind::Other;
}

// A date as the server writes it in the ISO style: "yyyy-mm-dd", for
// timestamps followed by " hh:mm:ss", a fraction and, with a time zone, the
// offset. The fraction is dropped (dates carry whole seconds) and so is the
// offset (the time is the session's wall clock time).
std::optional<QDateTime> ParseServerDate(const QString& text)
{
    // The two forms a date and a timestamp without fraction take: read
    // without the pattern, as a long result holds two per row.
    if (const auto plain = Dialect::ParseStorageText(text))
        return plain;
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4}-[0-9]{2}-[0-9]{2})(?: ([0-9]{2}:[0-9]{2}:[0-9]{2})(?:\\.[0-9]+)?)?"
        "(?:[+-][0-9]{2}(?::[0-9]{2}){0,2})?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString storage = match.captured(1);
    if (match.hasCaptured(2))
        storage += QLatin1Char(' ') + match.captured(2);
    return Dialect::ParseStorageText(storage);
}

// A bytea column in the server's hex output ("\\x" and two digits a byte),
// decoded straight from the result: a file of some megabytes is never
// widened to a text first.
Variant BytesValue(const char* text, int length)
{
    if (length < 2 || text[0] != '\\' || text[1] != 'x')
        return Variant::FromText(QString::fromUtf8(text, length));
    return Variant::FromBytes(QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2)));
}

} // namespace

Variant PostgreSqlResult::Value(const PGresult* result, int row, int column, Oid type)
{
    if (PQgetisnull(result, row, column))
        return Variant();
    if (type == PostgreSqlType::kBytea)
        return BytesValue(PQgetvalue(result, row, column), PQgetlength(result, row, column));
    const QString text = QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
    bool ok = false;
    switch (type) {
    case PostgreSqlType::kInt2:
    case PostgreSqlType::kInt4:
    case PostgreSqlType::kInt8:
    case PostgreSqlType::kOid:
        if (const qint64 value = text.toLongLong(&ok); ok)
            return Variant::FromInteger(value);
        break;
    case PostgreSqlType::kFloat4:
    case PostgreSqlType::kFloat8:
        if (const double value = text.toDouble(&ok); ok)
            return Variant::FromReal(value);
        break;
    case PostgreSqlType::kDate:
    case PostgreSqlType::kTimestamp:
    case PostgreSqlType::kTimestampTz:
        if (const auto date = ParseServerDate(text))
            return Variant::FromDateTime(*date);
        break; // infinity and dates before the common era stay text
    default:
        break;
    }
    return Variant::FromText(text);
}

QString PostgreSqlResult::ConnectionMessage(const PGconn* connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

EngineError PostgreSqlResult::Error(const PGconn* connection, const PGresult* result)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString description = primary && *primary ? QString::fromUtf8(primary) : ConnectionMessage(connection);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state && qstrcmp(state, kQueryCanceled) == 0)
        description = QStringLiteral("数据库服务器没有在规定时间内完成这项操作，已取消，没有保存任何修改（%1）")
                          .arg(description);
    return EngineError(description, KindOf(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr));
}

void PostgreSqlResult::FinishCopy(PGconn* connection, ExecStatusType status)
{
    if (status == PGRES_COPY_IN)
        PQputCopyEnd(connection, "COPY is not supported");
    if (status == PGRES_COPY_OUT) {
        char* buffer = nullptr;
        while (PQgetCopyData(connection, &buffer, 0) > 0)
            PQfreemem(buffer);
    }
    while (PGresult* rest = PQgetResult(connection))
        PQclear(rest);
}

} // namespace engine
