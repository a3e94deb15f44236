#pragma once

#include "query/QueryRow.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace engine {
class Recordset;
}

// Reads the rows of a query as the result list shows them. A register's
// columns hold few distinct values (the days, the codes of a batch, the
// usual amounts, the people reimbursed): the reader hands out one shared
// text for each, so a result of years keeps one copy of each value and
// formats each day once, not once per row.
class QueryRowReader {
public:
    QueryRow Read(const engine::Recordset& recordset);

private:
    QString DayText(const engine::Recordset& recordset, const QString& column, QDate& day);
    QString Shared(QString text);

    QHash<qint64, QString> m_dayTexts;
    QSet<QString> m_texts;
};
