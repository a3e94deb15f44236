#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Checks archive packages (ArchiveExporter) against their manifests: a
// package folder, or a folder of several. Names every file that changed, is
// missing, or is there without being in the manifest; a manifest line that
// is malformed or leads out of its package is a problem named, never
// followed. Links are never followed either. Files are hashed as they are
// read; memory grows with the manifest's lines, which are bounded.
class ArchiveVerifier {
public:
    struct Result {
        bool ok = false;      // every package checked and whole
        QString error;        // the folder could not be checked at all
        QStringList problems; // one line each, the path from the folder given; the first thousand
        qint64 problemCount = 0;
        int packages = 0;
        qint64 files = 0;     // files found matching their sums
    };
    static Result Verify(const QString& folder);

    // The manifest's name in every package.
    static QString ManifestName();
    // Lower-case hex SHA-256 of a file, read a piece at a time; nothing,
    // with `error` set, when it cannot be read.
    static std::optional<QString> Sha256OfFile(const QString& path, QString& error);
};
