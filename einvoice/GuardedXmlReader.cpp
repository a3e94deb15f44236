#include "einvoice/GuardedXmlReader.h"

namespace {

// Invoices nest a few levels deep; far deeper is a file made to exhaust the reader.
constexpr qsizetype kMaxDepth = 64;

} // namespace

GuardedXmlReader::GuardedXmlReader(const QByteArray& document)
    : m_reader(document)
{
    // Only the predefined entities are ever expanded, and those need no DTD.
    m_reader.setNamespaceProcessing(true);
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
