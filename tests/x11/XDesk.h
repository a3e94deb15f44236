#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// An X display of its own for one test: Xvfb with a window manager
// (openbox), so that focus moves as on a clerk's desktop.
class XDisplay {
public:
    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // False with a reason when no display could be started.
    bool Start(QString* error);
    QString Name() const { return m_name; }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
};

// The installed kestrin program on a display of its own, driven through the
// X server by xdotool as a clerk's keyboard, scanner and mouse drive it.
// What the desk shows (results, prompts, the day's count) is read from its
// desk log on standard error.
class XDesk {
public:
    // Lays the program folder out in `folder` (which holds the register
    // already) and starts the program there.
    explicit XDesk(const QString& folder);
    ~XDesk();
    XDesk(const XDesk&) = delete;
    XDesk& operator=(const XDesk&) = delete;

    bool Start(QString* error);

    // A keyboard-wedge scanner: the payload at 2 ms a character, then Enter.
    void Scan(const QString& payload);
    // Text typed at a scanner's pace, as it is (a line feed stays one).
    void TypeScannerText(const QString& text);
    // Typing by hand: `delayMs` between keys (xdotool type).
    void Type(const QString& text, int delayMs = 120);
    // Keys by name, as xdotool spells them ("Return", "ctrl+2", "Tab").
    void Key(const QString& keys);
    // Gives the keyboard a key that types `keysym` (xmodmap's spelling), as
    // a keyboard layout or an input method in Chinese mode does for "，".
    // xdotool would otherwise bind a spare key for each such character as
    // it types it, which the program cannot follow at a scanner's pace.
    void AddKey(int keycode, const QString& keysym);
    // A left click at a point of the main window (window coordinates).
    void Click(int x, int y);
    // Two clicks within the double-click interval.
    void DoubleClick(int x, int y);
    // A left click at a point of the active window (a dialog).
    void ClickActive(int x, int y);

    // The desk log's lines so far ("state\t…", "prompt\t…", "today\t…").
    QStringList Log();
    // Waits up to `timeoutMs` for a log line after the first `from` lines
    // that satisfies `match`; returns it, or an empty text.
    QString WaitFor(int from, const std::function<bool(const QString&)>& match, int timeoutMs = 15000);
    QString WaitFor(int from, const QString& prefix, int timeoutMs = 15000);
    // Lets the program handle what it has been sent: waits until its log
    // stays quiet for `quietMs`.
    void Settle(int quietMs = 400);

    QString WindowId() const { return m_window; }
    QString ActiveWindow();

private:
    QString Xdotool(const QStringList& arguments, int timeoutMs = 30000);
    void ReadLog();

    QString m_folder;
    QTemporaryDir m_home;
    XDisplay m_display;
    QProcess m_program;
    QString m_window;
    QStringList m_log;
    QByteArray m_pending;
};
