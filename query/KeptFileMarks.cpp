#include "query/KeptFileMarks.h"

#include "query/KeptOriginals.h"
#include "store/CAdoConnection.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"

#include <QSet>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Numbers asked for in one statement when only a result's own are read.
constexpr int kNumbersAStatement = 500;

std::u16string_view CodeUnits(QStringView text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// The links read, by number: each number's codes, and whether an XML is
// among the files linked under that code.
class Links {
public:
    void Add(const QString& code, const QString& number, bool xml)
    {
        auto found = m_byNumber.find(CodeUnits(number));
        if (found == m_byNumber.end()) {
            // The key views the number's characters, which the kept string
            // holds for as long as the links are.
            m_numbers.push_back(number);
            found = m_byNumber.emplace(CodeUnits(m_numbers.back()), std::vector<Coded>()).first;
        }
        for (Coded& coded : found->second) {
            if (coded.code == code) {
                coded.xml = coded.xml || xml;
                return;
            }
        }
        found->second.push_back({code, xml});
    }

    // Whether files are linked to the invoice, and whether an XML.
    struct Kept {
        bool any = false;
        bool xml = false;
    };
    Kept Of(QStringView code, QStringView number) const
    {
        const auto found = m_byNumber.find(CodeUnits(number));
        if (found == m_byNumber.end())
            return {};
        for (const Coded& coded : found->second) {
            if (coded.code == code)
                return {true, coded.xml};
        }
        return {};
    }

private:
    struct Coded {
        QString code;
        bool xml;
    };
    std::vector<QString> m_numbers;
    std::unordered_map<std::u16string_view, std::vector<Coded>> m_byNumber;
};

// Reads the links `statement` gives into `links`; false with `error` when
// it cannot.
bool ReadLinks(CAdoConnection& connection, const QString& statement, const StatementValues& values, Links& links,
               QString& error)
{
    if (!connection.OpenForwardRecordset(statement, values)) {
        error = connection.LastError();
        return false;
    }
    const std::shared_ptr<engine::Recordset> recordset = connection.GetRecordset();
    if (!recordset)
        return true; // the statement gave no rows
    try {
        for (; !recordset->IsEOF(); recordset->MoveNext()) {
            links.Add(recordset->Collect(0).ToText(), recordset->Collect(1).ToText(),
                      recordset->Collect(2).ToText() == QLatin1String("xml"));
        }
        recordset->Close();
        return true;
    } catch (const engine::EngineError& failure) {
        recordset->Close();
        error = failure.Description();
        return false;
    }
}

} // namespace

KeptFileMarks::KeptFileMarks(CAdoConnection& connection, size_t readWholeFrom)
    : m_connection(connection), m_readWholeFrom(readWholeFrom)
{
}

bool KeptFileMarks::Fill(QueryResultMap& rows, QString& error)
{
    if (rows.empty())
        return true;
    Links links;
    if (rows.size() >= m_readWholeFrom) {
        if (!ReadLinks(m_connection, KeptOriginals::LinksStatement(), {}, links, error))
            return false;
    } else {
        QSet<QString> asked;
        StatementValues numbers;
        const auto ask = [&] {
            const bool read = ReadLinks(m_connection, KeptOriginals::LinksStatement(static_cast<int>(numbers.size())),
                                        numbers, links, error);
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
        if (!numbers.isEmpty() && !ask())
            return false;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringView number = rows.View(i, QueryResultMap::Number);
        if (number.isEmpty())
            continue;
        const Links::Kept kept = links.Of(rows.View(i, QueryResultMap::Code), number);
        if (kept.any)
            rows.SetText(i, QueryResultMap::Originals,
                         KeptOriginals::ShownWithFiles(rows.Text(i, QueryResultMap::Originals), kept.xml));
    }
    return true;
}
