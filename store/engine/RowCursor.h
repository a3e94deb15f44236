#pragma once

#include "store/engine/StatementResult.h"
#include "store/engine/Variant.h"

#include <QByteArrayView>
#include <QStringList>

#include <string>
#include <vector>

namespace engine {

// The rows of one query handed over one at a time, front to back: a reader
// of a long result holds one row, not the whole result. A provider that
// cannot stream gives a cursor over its whole result (WholeResultCursor).
class RowCursor {
public:
    virtual ~RowCursor();

    virtual const QStringList& Columns() const = 0;
    // Puts the next row's values into `row` (one per column) and returns
    // true; false once every row has been handed over. A failure of the
    // database while reading is an EngineError.
    virtual bool Next(std::vector<Variant>& row) = 0;

    // A row whose texts are handed over as the database stores them, not
    // yet decoded: a reader of a long result that writes bytes anyway (an
    // export) then spends nothing on texts it only copies.
    struct StoredRow {
        struct Value {
            bool isText = false;     // the stored UTF-8 bytes are Text(), neither checked nor read as a date
            bool dateColumn = false; // a text of a date column (which Next reads as a date when it is one)
            qsizetype from = 0;
            qsizetype size = 0;
            Variant value; // any other value (null included), as Next gives it
        };
        // The bytes of every text of the row, one after another: a buffer
        // kept from row to row, appended to at small cost.
        std::string texts;
        std::vector<Value> values;

        QByteArrayView Text(const Value& value) const { return QByteArrayView(texts.data() + value.from, value.size); }
        // The value as Next gives it: a text decoded, a date column's text
        // read as a date when it is one.
        Variant Decoded(const Value& value) const;
        // What Next makes of a stored UTF-8 text.
        static Variant TextValue(QByteArrayView utf8, bool dateColumn);
        // The value's text, as Decoded(value).ToText() gives it (a NULL's
        // is empty), a plain text decoded straight from its bytes.
        QString TextOf(const Value& value) const;
    };
    // As Next, into a StoredRow. A provider that cannot hand over its texts
    // undecoded gives every value as Next does (isText false).
    virtual bool NextStored(StoredRow& row);
    // Whether NextStored hands the texts over undecoded, the database's own
    // work done in this process: such a cursor is worth reading ahead
    // (ReadAheadCursor). A server's rows come as values, the server working
    // in its own process already.
    virtual bool HandsOverStoredTexts() const { return false; }
};

// A cursor over a result already read whole; each row is let go as it is
// handed over.
class WholeResultCursor : public RowCursor {
public:
    explicit WholeResultCursor(StatementResult result);

    const QStringList& Columns() const override { return m_result.Columns; }
    bool Next(std::vector<Variant>& row) override;

private:
    StatementResult m_result;
    size_t m_next = 0;
};

} // namespace engine
