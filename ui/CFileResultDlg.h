#pragma once

#include "ui/kit/WindowImplBase.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What became of each file of a batch (layout FileResult.xml): one row per
// file (name, invoice numbers, outcome), the summary above, and buttons to
// copy everything or save it as a CSV file. The texts come made; the dialog
// only shows and hands them on. The object deletes itself when its window
// is gone.
class CFileResultDlg : public WindowImplBase {
public:
    struct Content {
        QList<QStringList> rows; // file name, numbers, outcome
        QString summary;
        QString plainText;       // for the clipboard
        QByteArray csv;          // for 保存为 CSV
        QString suggestedCsvPath; // where 保存为 CSV's dialog starts
        std::function<void(const QString& path)> csvSaved; // told where the CSV went
    };

    explicit CFileResultDlg(Content content);

    QString WindowClassName() const override;
    QString SkinFile() override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnLayoutReady() override;
    void Notify(TNotifyUI& msg) override;
    void OnFinalMessage(HWND hWnd) override;

    // Shows the result modally over `owner`.
    static void Show(HWND owner, Content content);

private:
    void SaveCsv();
    void ShowNote(const QString& text, bool error);

    Content m_content;
};
