#pragma once

#include "store/DataLocation.h"
#include "store/CAdoConnection.h"
#include "ui/kit/MessageBox.h"

#include <QString>

class CKestrinWnd;

// The program version, shown in the About box and sent with the start page address.
extern const QString g_strVersion;

// The application object: holds the process's one database connection,
// opens it at start-up and runs the main window until it is closed. The
// connection is closed when the object goes.
class CKestrinApp {
public:
    CKestrinApp();
    ~CKestrinApp();
    CKestrinApp(const CKestrinApp&) = delete;
    CKestrinApp& operator=(const CKestrinApp&) = delete;

    // Opens the database, shows the main window and returns when it was
    // closed. Always false: there is nothing left to run afterwards. When
    // another program has the same register open, its window is brought to
    // the front instead and nothing is opened here.
    bool StartUp();
    // Opens the register of the data location (the one of this process
    // unless another was set); a missing encrypted file is first made new,
    // if the clerk agrees. True when the database is open; false also when
    // the program must quit: the clerk declined, the new file could not be
    // made, or an existing file cannot be read as a register (it is then
    // left untouched).
    bool OpenDatabase();
    // The two steps of OpenDatabase: the look at the file and the questions
    // (false: quit), then the connection, on a worker (true: open).
    bool PrepareDatabase();
    bool ConnectDatabase();
    void SetDataLocation(const DataLocation& location) { m_location = location; }

    CAdoConnection& Connection() { return m_connection; }

private:
    // The program's prompt, over the main window once there is one.
    void ShowPrompt(const QString& first, const QString& second) const;
    // The engine's own text is English and names no consequence: the clerk
    // reads first what failed, in Chinese, and the engine's text below it.
    void ShowDatabaseError(const QString& detail) const;
    // The start-up question about a missing register, in the program's own
    // styled prompt: make a new one there, or quit.
    bool AskAtStart(const QString& question) const;

    // The window prompts and database errors are shown over, once there is one.
    CKestrinWnd* m_pWindow = nullptr;
    // The desktop's own message box and question, replaced by the program's
    // styled prompts while it runs; the question is still asked there when
    // the program's layouts are missing.
    kit::MessageBoxHandler m_screenMessageBox;
    kit::QuestionHandler m_screenQuestion;
    bool m_promptsInstalled = false;
    CAdoConnection m_connection;
    DataLocation m_location;
};
