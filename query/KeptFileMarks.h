#pragma once

#include "query/QueryResultMap.h"

#include <QString>

#include <cstddef>
#include <memory>

class CAdoConnection;

// The 原件 marks of a result read whole, put in after its rows rather than
// looked up by the select for every row: over a long list that look-up,
// one search of the vault's index a row, costs more than reading the rows.
// A long result reads every link of the vault once; a short one asks only
// for the links of its own numbers, so a search for one invoice stays as
// quick as before.
class KeptFileMarks {
public:
    // From this many rows on the vault's links are read whole.
    static constexpr size_t kReadWholeFrom = 20000;

    explicit KeptFileMarks(CAdoConnection& connection, size_t readWholeFrom = kReadWholeFrom);
    ~KeptFileMarks();
    KeptFileMarks(const KeptFileMarks&) = delete;
    KeptFileMarks& operator=(const KeptFileMarks&) = delete;

    // Gives every row of `rows` the mark of its kept files. The rows come
    // with the mark of an invoice of their kind that has none (the select's
    // KeptOriginals::KindExpression). False with `error` when the vault
    // cannot be read; the rows are then as they came.
    bool Fill(QueryResultMap& rows, QString& error);

    // The same in two steps, for a caller that does other work on the rows
    // while the links are read: Read, then Mark. Whether Read, for a result
    // of `rowCount` rows, reads the vault whole, leaving the rows unread
    // (they may then change meanwhile, as long as they stay as many).
    bool ReadsWhole(size_t rowCount) const { return rowCount >= m_readWholeFrom; }
    // Reads the links the rows need; false with `error` when it cannot.
    bool Read(const QueryResultMap& rows, QString& error);
    // Puts in the marks of the links read.
    void Mark(QueryResultMap& rows) const;

    // The links read, by invoice.
    class Links;

private:
    CAdoConnection& m_connection;
    size_t m_readWholeFrom;
    std::unique_ptr<Links> m_links;
};
