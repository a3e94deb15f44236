#pragma once

#include <QString>

// What the register keeps of an invoice's original files, as the list reads
// it with each row: one computed column (KEPT_FILES) of the list's query, a
// code of two characters that the list turns into its mark. A fully digital
// invoice (type 31 or 32) is only complete with its XML, the one file that
// carries its data as issued; the filter of such invoices without one is the
// same test.
class KeptOriginals {
public:
    // The name the query gives the computed column.
    static constexpr const char* kColumn = "KEPT_FILES";

    // "<expression> AS KEPT_FILES" for a select over INVOICE: one look-up
    // along the vault's index of numbers per row.
    static QString SelectExpression();
    // The same column telling only a fully digital invoice from another, as
    // if no file were kept, for a result whose marks are put in afterwards
    // (KeptFileMarks): no look-up a row.
    static QString KindExpression();
    // The links of kept files as code, number and file type, each a row,
    // with `numbers` markers (?): only those of these numbers.
    static QString LinksStatement(int numbers);
    // Every link of the vault as code, number and the file's SHA-256, and
    // the SHA-256 of every XML kept: the whole vault read in two passes
    // along its tables, rather than a search of the files' index a link.
    static QString AllLinksStatement();
    static QString XmlFilesStatement();
    // " and <the invoice is fully digital and has no kept XML>".
    static QString MissingXmlCondition();

    // The list's mark for the column's code: 有, 有（缺少XML）, 缺少XML or
    // nothing.
    static QString Shown(const QString& code);
    // The mark of an invoice shown `shownWithout` (the mark of its kind
    // without files) once it has files, an XML among them or not.
    static QString ShownWithFiles(const QString& shownWithout, bool xml);
};
