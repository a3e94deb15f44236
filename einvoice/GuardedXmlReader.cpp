#include "einvoice/GuardedXmlReader.h"

#include <algorithm>
#include <string_view>

namespace {

// Invoices nest a few levels deep; far deeper is a file made to exhaust the reader.
constexpr qsizetype kMaxDepth = 64;

// The most attributes any one tag holds (a tag never quotes its own
// brackets outside its values). Comments, CDATA sections and processing
// instructions are passed over whole.
qsizetype MostAttributesOnOneTag(const QByteArray& document)
{
    const char* const end = document.constData() + document.size();
    qsizetype most = 0;
    for (const char* p = document.constData(); p < end; ++p) {
        if (*p != '<')
            continue;
        const std::string_view rest(p, static_cast<size_t>(end - p));
        const auto skipPast = [&](std::string_view closing) {
            const size_t at = rest.find(closing);
            p = at == std::string_view::npos ? end - 1 : p + at + closing.size() - 1;
        };
        if (rest.starts_with("<!--")) {
            skipPast("-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
            continue;
        }
        if (rest.starts_with("<?")) {
            skipPast("?>");
            continue;
        }
        // A tag: every '=' outside a quoted value starts an attribute's value.
        qsizetype attributes = 0;
        char quote = 0;
        for (++p; p < end; ++p) {
            if (quote != 0) {
                if (*p == quote)
                    quote = 0;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else if (*p == '=') {
                ++attributes;
            } else if (*p == '>') {
                break;
            }
        }
        most = std::max(most, attributes);
    }
    return most;
}

} // namespace

GuardedXmlReader::GuardedXmlReader(const QByteArray& document)
    : m_reader(document)
{
    // Only the predefined entities are ever expanded, and those need no DTD.
    m_reader.setNamespaceProcessing(true);
    // Qt's reader compares each attribute of a tag with all the others: a
    // tag with a hundred thousand of them would take it minutes. A linear
    // look before it reads anything keeps such a file to its line.
    if (MostAttributesOnOneTag(document) > kMaxAttributes)
        m_error = QStringLiteral("XML 元素的属性过多（超过 %1 个）").arg(kMaxAttributes);
}

bool GuardedXmlReader::Next()
{
    if (!m_error.isEmpty())
        return false;
    while (!m_reader.atEnd()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            m_error = QStringLiteral("含有文档类型定义或实体引用，不予读取");
            return false;
        case QXmlStreamReader::StartElement:
            if (m_path.size() >= kMaxDepth) {
                m_error = QStringLiteral("XML 嵌套过深");
                return false;
            }
            m_path.append(m_reader.name().toString());
            return true;
        case QXmlStreamReader::EndElement:
            if (!m_path.isEmpty())
                m_path.removeLast();
            return true;
        case QXmlStreamReader::Characters:
            return true;
        default:
            break;
        }
    }
    if (m_reader.hasError())
        m_error = QStringLiteral("XML 格式有误：%1").arg(m_reader.errorString());
    return false;
}

QString GuardedXmlReader::Error() const
{
    return m_error;
}
