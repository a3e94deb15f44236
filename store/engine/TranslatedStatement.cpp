/*
 * Holds SQL either as text pieces with a lifted parameter between each pair, or as SQL already
 * written with "?" markers, and renders either form with markers chosen by the caller.
 */
#include "store/engine/TranslatedStatement.h"

namespace engine {

TranslatedStatement::TranslatedStatement()
    : m_pieces{QString()}
{
}

TranslatedStatement TranslatedStatement::Marked(const QString& sql, const QList<Variant>& values)
{
    TranslatedStatement statement;
    statement.m_pieces.clear();
    statement.m_marked = sql;
    statement.m_isMarked = true;
    statement.m_parameters = values;
    return statement;
}

QString TranslatedStatement::LeadingSql() const
{
    // For a marked statement with no "?", indexOf gives -1 and left(-1) returns the whole text.
    return m_isMarked ? m_marked.left(m_marked.indexOf(QLatin1Char('?'))) : m_pieces.first();
}

void TranslatedStatement::AppendSql(const QString& sql)
{
    m_pieces.last() += sql;
}

void TranslatedStatement::AppendParameter(const Variant& value)
{
    m_parameters.append(value);
    m_pieces.append(QString());
}

void TranslatedStatement::SetLeadingSql(const QString& sql)
{
    m_pieces.first() = sql;
}

QString TranslatedStatement::Sql(const std::function<QString(int index)>& marker) const
{
    if (m_isMarked) {
        QString sql;
        sql.reserve(m_marked.size() + 4 * m_parameters.size());
        int index = 0;
        for (const QChar c : m_marked) {
            if (c == QLatin1Char('?'))
                sql += marker(++index);
            else
                sql += c;
        }
        return sql;
    }
    QString sql = m_pieces.first();
    // Piece i follows parameter i: pieces {"a=", " and b=", ""} with marker "$n" give "a=$1 and
    // b=$2".
    for (qsizetype i = 1; i < m_pieces.size(); ++i)
        sql += marker(static_cast<int>(i)) + m_pieces.at(i);
    return sql;
}

QString TranslatedStatement::Sql() const
{
    if (m_isMarked)
        return m_marked;
    return Sql([](int) { return QStringLiteral("?"); });
}

} // namespace engine
