#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class CAdoConnection;

// Packages the register for the archive: the invoices registered in a range
// of days (live and voided), one folder per month of registration
// ("2026-12") holding
//   files/<first 16 hex of the SHA-256>-<name>  every original kept for them,
//   invoices/<code>-<number>.xml               one metadata file per invoice,
//   index.csv                                  one line per invoice (UTF-8, BOM),
//   SHA256SUMS                                 the sums of all of these, as
//                                              sha256sum writes them.
// A 数电 invoice (type 31 or 32) without a kept XML original is marked
// 缺少XML原件 in its metadata and its line. Everything is written into a
// hidden folder beside the packages and moved into place at the end, never
// over an existing folder: an export that fails leaves nothing behind. Files
// are read from the database one at a time. The export is journalled.
class ArchiveExporter {
public:
    enum class Outcome {
        Done,
        NothingFound,   // no invoice was registered in the range
        BadRange,       // the range is reversed or not made of days
        PackageExists,  // a month's folder is there already: nothing written
        FileFailed,     // the target folder could not be written
        DatabaseFailed, // the database failed, or a kept file is not what it was
    };
    struct Result {
        Outcome outcome = Outcome::FileFailed;
        QStringList packages; // the month folders written, full paths
        qint64 invoices = 0;
        qint64 files = 0;
        qint64 missingXml = 0;
        QString error;        // why, in the clerk's words, when not Done
        QString journalError; // Done, but the journal entry could not be written
    };
    // The percentage of the invoices written so far.
    using Progress = std::function<void(int percent)>;

    static Result Export(CAdoConnection& connection, const QDate& from, const QDate& to, const QString& folder,
                         const Progress& progress = {});

    // The mark of a 数电 invoice without its XML original.
    static QString MissingXmlMark();
    // The path inside a package that a kept file is written under: never
    // out of files/, never a hidden or over-long name, never a character
    // that sha256sum would have to escape.
    static QString KeptFilePath(const QString& sha256, const QString& name);
};
