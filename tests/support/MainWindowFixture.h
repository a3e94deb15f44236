#pragma once

#include "registration/ScanFeedback.h"
#include "tests/support/TestKestrinWnd.h"
#include "tests/support/SkinWithoutBrowser.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "tests/support/KitTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class CControlUI;
class CListUI;

// The real main window on a fresh database (an encrypted file unless the
// test chooses the server), shown on the offscreen platform with the
// program's own layout. Addresses that the window would open with the
// desktop are recorded instead; message boxes are captured.
class MainWindowFixture : public ::testing::Test {
public:
    // Writes a data link file as the system's editor of such files does:
    // UTF-16 with a byte-order mark, the "[oledb]" header and a comment line
    // before the connection string.
    static bool WriteDataLinkFile(const QString& path, const QString& connectionString);

protected:
    void SetUp() override;
    void TearDown() override;

    TestKestrinWnd& Window() { return *m_window; }
    HWND Hwnd() const { return m_window->GetHWND(); }
    TempInvoiceDatabase& Database() { return *m_database; }
    CControlUI* Control(const QString& name) const;
    QString Text(const QString& name) const;

    // Types `payload` as a scanner does (its characters, then Enter) into
    // the window, which has the keyboard focus as it would after a click.
    void Scan(const QString& payload);
    bool Click(const QString& controlName);
    // Types into an edit box or date field by clicking it first.
    bool TypeInto(const QString& controlName, const QString& text);
    // The colour of the state label, 0xAARRGGBB.
    DWORD StateColor() const;
    // Clicks the control, answers a prompt shown meanwhile and returns its
    // text (empty when none was shown).
    QString ClickAnsweringPrompt(const QString& controlName);

    // The query page: a query over the optional dates (yyyy-mm-dd) that
    // returns its prompt, the result list, one column of it row by row, and
    // the voiding of a row that returns its prompt.
    QString Query(const QString& start = {}, const QString& end = {});
    CListUI& List() const;
    QStringList Column(int column) const;
    // Voiding asks why first: the dialog is answered as `answer` (confirmed
    // with the first reason of its list) and its text kept in
    // m_confirmQuestion (empty when none was asked).
    enum class Answer { Confirm, Cancel };
    QString VoidRow(int row, Answer answer = Answer::Confirm);
    // Voids the selected rows, with the button or the Del key.
    QString VoidSelection(Answer answer = Answer::Confirm, bool byKey = false);
    QString m_confirmQuestion;

    // Creates the window; tests that need to prepare the database first
    // call it themselves (SetUp does unless `m_createWindowInSetUp` is false).
    void CreateWindow();
    // Sets a window's seams before it is created; the fixture's own window
    // and the others a test makes.
    virtual void ConfigureWindow(TestKestrinWnd& window) { (void)window; }

    bool m_createWindowInSetUp = true;
    // False: the start page pane is a plain control, so no browser engine
    // (and none of its threads) starts: for tests of the window's own
    // threads under the thread sanitizer, which cannot see into the engine.
    bool m_withStartPage = true;
    // Chosen before SetUp: the binding of the fresh database, and whether
    // the window's connection is opened as start-up opens it when an
    // "invoice.udl" lies beside the program (the data link file names the
    // database; the encrypted file's string given with it is not used).
    engine::ProviderKind m_provider = engine::ProviderKind::SqlCipher;
    bool m_openThroughDataLinkFile = false;
    QStringList m_openedUrls;
    // The sounds the window asked for, in order: a recording player stands
    // in for the speakers.
    std::shared_ptr<std::vector<ScanFeedback::Tone>> m_sounds = std::make_shared<std::vector<ScanFeedback::Tone>>();

private:
    std::unique_ptr<SkinWithoutBrowser> m_skinWithoutBrowser;
    std::unique_ptr<TempInvoiceDatabase> m_database;
    std::unique_ptr<TestKestrinWnd> m_window;
};
