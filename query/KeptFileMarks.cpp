#include "query/KeptFileMarks.h"

#include "query/KeptOriginals.h"
#include "query/WorkBeside.h"
#include "store/CAdoConnection.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <vector>

namespace {

// Numbers asked for in one statement when only a result's own are read.
constexpr int kNumbersAStatement = 500;

} // namespace

// The links read, by number: each number's codes, and whether an XML is
// among the files linked under that code.
class KeptFileMarks::Links {
public:
    void Add(const QString& code, const QString& number, bool xml)
    {
        auto found = m_firstByNumber.find(QStringView(number));
        if (found == m_firstByNumber.end()) {
            // The key views the number's characters, which the kept string
            // holds for as long as the links are.
            m_numbers.push_back(number);
            found = m_firstByNumber.emplace(QStringView(m_numbers.back()), kNone);
        }
        for (size_t at = found.value(); at != kNone; at = m_coded[at].next) {
            if (m_coded[at].code == code) {
                m_coded[at].xml = m_coded[at].xml || xml;
                return;
            }
        }
        m_coded.push_back({code, xml, found.value()});
        found.value() = m_coded.size() - 1;
    }

    // Whether files are linked to the invoice, and whether an XML.
    struct Kept {
        bool any = false;
        bool xml = false;
    };
    // The rows from `from` to `to` with files kept, and whether an XML is
    // among those files.
    std::vector<std::pair<size_t, bool>> RowsWithFiles(const QueryResultMap& rows, size_t from, size_t to) const
    {
        std::vector<std::pair<size_t, bool>> found;
        for (size_t i = from; i < to; ++i) {
            const QStringView number = rows.View(i, QueryResultMap::Number);
            if (number.isEmpty())
                continue;
            if (const Kept kept = Of(rows.View(i, QueryResultMap::Code), number); kept.any)
                found.emplace_back(i, kept.xml);
        }
        return found;
    }

    Kept Of(QStringView code, QStringView number) const
    {
        const auto found = m_firstByNumber.constFind(number);
        if (found == m_firstByNumber.constEnd())
            return {};
        for (size_t at = found.value(); at != kNone; at = m_coded[at].next) {
            if (m_coded[at].code == code)
                return {true, m_coded[at].xml};
        }
        return {};
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    // One code of a number; the number's other codes follow along `next`.
    struct Coded {
        QString code;
        bool xml;
        size_t next;
    };
    // A result of a million rows looks each up: Qt's open table finds a
    // number with fewer reads of memory than a table of chained nodes.
    std::vector<QString> m_numbers;
    QHash<QStringView, size_t> m_firstByNumber;
    std::vector<Coded> m_coded;
};

namespace {

// Hands each row of `statement`, as stored, to `take`; false with `error`
// when it cannot be read.
bool ReadStoredRows(CAdoConnection& connection, const QString& statement, const StatementValues& values,
                    const std::function<void(const engine::RowCursor::StoredRow&)>& take, QString& error)
{
    if (!connection.OpenStoredRecordset(statement, values)) {
        error = connection.LastError();
        return false;
    }
    const std::shared_ptr<engine::Recordset> recordset = connection.GetRecordset();
    if (!recordset)
        return true; // the statement gave no rows
    try {
        for (; !recordset->IsEOF(); recordset->MoveNext())
            take(recordset->CollectStored());
        recordset->Close();
        return true;
    } catch (const engine::EngineError& failure) {
        recordset->Close();
        error = failure.Description();
        return false;
    }
}

// A value as text, decoded from its stored bytes.
QString TextOf(const engine::RowCursor::StoredRow& row, size_t column)
{
    return row.TextOf(row.values.at(column));
}

// A value's UTF-8 bytes; with `view`, the row's own, valid until it moves on.
QByteArray Utf8Of(const engine::RowCursor::StoredRow& row, size_t column, bool view)
{
    const engine::RowCursor::StoredRow::Value& value = row.values.at(column);
    if (!value.isText)
        return row.Decoded(value).ToText().toUtf8();
    const QByteArrayView bytes = row.Text(value);
    return view ? QByteArray::fromRawData(bytes.data(), bytes.size()) : bytes.toByteArray();
}

// Reads the links of code, number and file type that `statement` gives.
bool ReadLinks(CAdoConnection& connection, const QString& statement, const StatementValues& values,
               KeptFileMarks::Links& links,
               QString& error)
{
    return ReadStoredRows(
        connection, statement, values,
        [&links](const engine::RowCursor::StoredRow& link) {
            links.Add(TextOf(link, 0), TextOf(link, 1), TextOf(link, 2) == QLatin1String("xml"));
        },
        error);
}

// Reads every link of the vault: the XML files first, then the links, each
// told by its file's SHA-256 whether it names an XML.
bool ReadAllLinks(CAdoConnection& connection, KeptFileMarks::Links& links, QString& error)
{
    QSet<QByteArray> xmlFiles;
    const bool xmlRead = ReadStoredRows(
        connection, KeptOriginals::XmlFilesStatement(), {},
        [&xmlFiles](const engine::RowCursor::StoredRow& file) { xmlFiles.insert(Utf8Of(file, 0, false)); }, error);
    return xmlRead
        && ReadStoredRows(
               connection, KeptOriginals::AllLinksStatement(), {},
               [&](const engine::RowCursor::StoredRow& link) {
                   links.Add(TextOf(link, 0), TextOf(link, 1), xmlFiles.contains(Utf8Of(link, 2, true)));
               },
               error);
}

} // namespace

KeptFileMarks::KeptFileMarks(CAdoConnection& connection, size_t readWholeFrom)
    : m_connection(connection), m_readWholeFrom(readWholeFrom)
{
}

KeptFileMarks::~KeptFileMarks() = default;

bool KeptFileMarks::Fill(QueryResultMap& rows, QString& error)
{
    if (!Read(rows, error))
        return false;
    Mark(rows);
    return true;
}

bool KeptFileMarks::Read(const QueryResultMap& rows, QString& error)
{
    m_links = std::make_unique<Links>();
    if (rows.empty())
        return true;
    if (ReadsWhole(rows.size()))
        return ReadAllLinks(m_connection, *m_links, error);
    QSet<QString> asked;
    StatementValues numbers;
    const auto ask = [&] {
        const bool read = ReadLinks(m_connection, KeptOriginals::LinksStatement(static_cast<int>(numbers.size())),
                                    numbers, *m_links, error);
        numbers.clear();
        return read;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString number = rows.Text(i, QueryResultMap::Number);
        if (number.isEmpty() || asked.contains(number))
            continue;
        asked.insert(number);
        numbers << StatementValue::Text(number);
        if (numbers.size() == kNumbersAStatement && !ask())
            return false;
    }
    return numbers.isEmpty() || ask();
}

void KeptFileMarks::Mark(QueryResultMap& rows) const
{
    if (!m_links)
        return;
    // Looking every row up is most of the work, and only reads the rows and
    // the links: a long result's first half is looked up on another core.
    const Links& links = *m_links;
    const size_t half = ReadsWhole(rows.size()) ? rows.size() / 2 : 0;
    std::future<std::vector<std::pair<size_t, bool>>> firstHalf;
    if (half > 0)
        firstHalf = StartBeside([&links, &rows, half] { return links.RowsWithFiles(rows, 0, half); });
    std::vector<std::pair<size_t, bool>> found = links.RowsWithFiles(rows, firstHalf.valid() ? half : 0, rows.size());
    if (firstHalf.valid()) {
        const std::vector<std::pair<size_t, bool>> first = firstHalf.get();
        found.insert(found.end(), first.begin(), first.end());
    }
    // A row's mark follows from the mark it came with and whether an XML is
    // kept: the few marks shown are kept once, not made again for each row.
    QHash<std::pair<QueryResultMap::Kept, bool>, QueryResultMap::Kept> shown;
    for (const auto& [i, xml] : found) {
        const std::pair<QueryResultMap::Kept, bool> from(rows.KeptAt(i, QueryResultMap::Originals), xml);
        auto mark = shown.find(from);
        if (mark == shown.end())
            mark = shown.insert(from, rows.KeepText(QueryResultMap::Originals,
                                                    KeptOriginals::ShownWithFiles(
                                                        rows.Text(i, QueryResultMap::Originals), xml)));
        rows.SetKept(i, QueryResultMap::Originals, mark.value());
    }
}
