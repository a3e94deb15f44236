/*
 * Keeps the window's geometry and the query list's column widths in window.ini in the user's
 * application config folder. Restoring always applies the geometry, but applies widths only when
 * their count matches the list's columns. Saving writes both, but only while the window exists.
 */
#include "app/CKestrinWnd.h"
#include "app/SkinControls.h"

#include "ui/kit/CListUI.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

// The clerk's own arrangement of the window, per user: not part of the
// register, so it lives in the user's configuration, not beside the data.
QSettings WindowSettings()
{
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/window.ini"),
                     QSettings::IniFormat);
}

const QString kGeometry = QStringLiteral("main/geometry");
const QString kColumnWidths = QStringLiteral("query/columnWidths");
// A width that no drag gives: a damaged setting is ignored.
constexpr int kMaxColumnWidth = 2000;

} // namespace

void CKestrinWnd::RestorePlacement()
{
    const QSettings settings = WindowSettings();
    RestoreGeometry(settings.value(kGeometry).toByteArray());
    auto* list = dynamic_cast<CListUI*>(FindControl(skin::kList));
    const QStringList widths = settings.value(kColumnWidths).toStringList();
    // A stored list of another length is ignored whole.
    if (list == nullptr || widths.size() != list->GetColumnCount())
        return;
    for (int column = 0; column < widths.size(); ++column) {
        bool ok = false;
        const int width = widths.at(column).toInt(&ok);
        // Each width is checked alone. A non-number, 0 or 2500 keeps that column's current width,
        // and the rest still apply.
        if (ok && width > 0 && width <= kMaxColumnWidth)
            list->SetColumnWidth(column, width);
    }
}

void CKestrinWnd::SavePlacement()
{
    // Without a window nothing is written, and the earlier settings stay.
    if (GetHWND() == nullptr)
        return;
    QSettings settings = WindowSettings();
    settings.setValue(kGeometry, SaveGeometry());
    if (const auto* list = dynamic_cast<const CListUI*>(FindControl(skin::kList))) {
        QStringList widths;
        for (int column = 0; column < list->GetColumnCount(); ++column)
            widths << QString::number(list->GetColumnWidth(column));
        settings.setValue(kColumnWidths, widths);
    }
}

void CKestrinWnd::ToggleMaximized()
{
    const bool maximized = IsMaximized();
    // The state is read before the command, so afterwards the button offers the opposite. After
    // maximizing, it shows ❐ and 还原.
    SendMessage(WM_SYSCOMMAND, maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
    if (CControlUI* button = FindControl(skin::kMaximize)) {
        button->SetText(maximized ? QStringLiteral("☐") : QStringLiteral("❐"));
        button->SetToolTip(maximized ? QStringLiteral("最大化") : QStringLiteral("还原"));
    }
}
