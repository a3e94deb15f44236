#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

class CAdoConnection;
class DeskScreen;
class DeskWorker;

// Archive packages from the menu: the clerk gives the days of registration
// and a folder, the export runs on the worker behind a progress, and what
// it wrote (or why nothing) is shown.
class ArchiveDesk {
public:
    ArchiveDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen);

    // Asks for the range and the folder; true when packages were written.
    bool Export();
    bool ExportTo(const QDate& from, const QDate& to, const QString& folder);

    // "yyyy-mm-dd 至 yyyy-mm-dd" (至, 到, ~ or spaces between); nothing, with
    // `problem` set, when the text is no range of days.
    static std::optional<std::pair<QDate, QDate>> ReadRange(const QString& text, QString& problem);
    // The month before `today`'s, as the range is first offered.
    static QString LastMonthRange(const QDate& today);

private:
    CAdoConnection& m_connection;
    DeskWorker& m_worker;
    DeskScreen& m_screen;
};
