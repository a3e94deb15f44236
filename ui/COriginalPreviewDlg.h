#pragma once

#include "ui/kit/WindowImplBase.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The kept originals of one invoice (layout OriginalPreview.xml): the list
// of its files when there are several, the chosen file's pages one at a
// time or its invoice data, why it cannot be shown, and 另存为. What is
// shown comes made from the program's callbacks; the dialog only shows it.
// The object deletes itself when its window is gone.
class COriginalPreviewDlg : public WindowImplBase {
public:
    // One file, as shown.
    struct Shown {
        QList<QImage> pages;
        QStringList facts;
        QString problem;
    };
    struct Content {
        QString title;
        // Each file's name, type, size and registration time.
        QList<QStringList> files;
        // Loads the file at an index of `files`.
        std::function<Shown(int file)> load;
        // Saves it; the note to show (empty: the clerk cancelled).
        std::function<QString(int file)> save;
    };

    explicit COriginalPreviewDlg(Content content);

    QString WindowClassName() const override;
    QString SkinFile() override;
    void OnLayoutReady() override;
    void Notify(TNotifyUI& msg) override;
    void OnFinalMessage(HWND hWnd) override;

    // Shows the files modally over `owner`, the first one chosen.
    static void Show(HWND owner, Content content);

    // For tests: the file and page shown.
    int CurrentFile() const { return m_nFile; }
    int CurrentPage() const { return m_nPage; }
    void ShowFile(int file);

private:
    void ShowPage(int page);
    void ShowNote(const QString& text);

    Content m_content;
    // Each file's loading, kept while the dialog is open: paging back and
    // forth loads nothing again.
    std::vector<std::optional<Shown>> m_loaded;
    int m_nFile = -1;
    int m_nPage = 0;
};
