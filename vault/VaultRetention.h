#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class CAdoConnection;

// How long the register keeps its original files, and their purge once that
// time is over. The period lives in the journal itself (the last
// retention-set entry; 30 years before any): changing it is as traceable as
// any change, and needs no column of its own. A purge is the one way a kept
// file leaves the vault: all files registered before a day, each old enough,
// go with their links and one file-purged entry each, in one transaction,
// or none goes.
class VaultRetention {
public:
    static constexpr int kDefaultYears = 30;
    static constexpr int kMinYears = 1;
    static constexpr int kMaxYears = 100;

    explicit VaultRetention(CAdoConnection& connection);

    // The period in years; nothing, with `error` set, when the journal
    // cannot be read.
    std::optional<int> Years(QString& error);
    // Why `years` cannot be the period; empty when it can.
    static QString YearsProblem(int years);
    struct SetResult {
        bool done = false;
        // Why not, when not done: a bad period or a database failure
        // (nothing changed).
        QString error;
    };
    // Journals and sets the period.
    SetResult SetYears(int years, const QString& reason);
    // As above, for callers of the earlier form: false, with `error` set,
    // when not done.
    bool SetYears(int years, const QString& reason, QString& error);

    // Whether a file registered at `registered` (yyyy-MM-dd HH:mm:ss) has been
    // kept for `years` full years on `today`.
    static bool OldEnough(const QString& registered, int years, const QDate& today);

    struct PurgedFile {
        QString sha256;
        QString name;
        QString time;
    };
    struct PurgeResult {
        enum class Outcome {
            Purged,   // files holds what went
            Nothing,  // no file was registered before that day
            TooYoung, // nothing purged: tooYoung is the first file still to be kept
            Failed    // nothing purged: error says why
        };
        Outcome outcome = Outcome::Failed;
        QList<PurgedFile> files;
        PurgedFile tooYoung;
        int years = kDefaultYears;
        QString error;
    };
    // Purges the files registered before `before` (a day), all or none.
    PurgeResult Purge(const QDate& before, const QString& reason);

private:
    CAdoConnection& m_connection;
};
