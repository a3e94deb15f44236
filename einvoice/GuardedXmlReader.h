#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// Walks an XML document from a file someone sent, element by element.
// A document type declaration ends the walk as an error: invoices have none,
// and its entities are what external-entity and entity-expansion attacks
// are built from, so none is ever read or resolved. Deep nesting ends it
// too, and a tag with more than kMaxAttributes attributes. Path() gives the local names from the root to the current element.
class GuardedXmlReader {
public:
    // An invoice's tags carry a handful (namespaces, Name, ID ...).
    static constexpr qsizetype kMaxAttributes = 256;

    explicit GuardedXmlReader(const QByteArray& document);

    // The next start element, character data or end element; false at the
    // end of the document or on an error (see Error()).
    bool Next();

    bool IsStartElement() const { return m_reader.isStartElement(); }
    bool IsCharacters() const { return m_reader.isCharacters(); }
    QString Text() const { return m_reader.text().toString(); }
    QString Attribute(const QString& name) const { return m_reader.attributes().value(name).toString(); }
    // "EInvoice/TaxSupervisionInfo/InvoiceNumber" inside that element.
    QString Path() const { return m_path.join(u'/'); }

    // Empty when the document was read to its end without a problem.
    QString Error() const;

private:
    QXmlStreamReader m_reader;
    QStringList m_path;
    QString m_error;
};
