/*
 * Runs the installed program on a private Xvfb display with openbox and drives it as a clerk
 * would, through xdotool and xmodmap run as child processes on that display. XDisplay picks a free
 * display number, waits until the server answers, then starts the window manager. XDesk installs
 * the build into its folder, starts the program with an empty home and its logging routed to
 * standard error, and finds its window. Keyboard and mouse input goes through Xdotool, which waits
 * for each xdotool run to end. Results come back as desk log lines that ReadLog collects into
 * m_log and that WaitFor and Settle wait on.
 */
#include "tests/x11/XDesk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace {

// Pause between characters when typing at a scanner's pace, passed to xdotool type --delay.
constexpr int kScannerDelayMs = 2;
// Start sets QT_MESSAGE_PATTERN to the category, a tab, then the message, so every desk log line
// on standard error begins with this; ReadLog keeps only such lines and strips it.
const QString kLogPrefix = QStringLiteral("kestrin.desk\t");

// Runs a program to its end. On timeout it kills the process, waits for it and returns false
// without reading output. Otherwise `output`, when given, gets standard output trimmed, and the
// result is true only for a normal exit with code 0.
bool Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
         QString* output = nullptr, int timeoutMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output != nullptr)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The caller's environment aimed at `display`; WAYLAND_DISPLAY is removed so that clients started
// with it do not pick a Wayland session instead.
QProcessEnvironment DisplayEnvironment(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Asks a running process to end, gives it 5 s, then kills it; a process that is not running is
// left alone.
void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

// The window manager goes first, while the X server it is connected to still runs.
XDisplay::~XDisplay()
{
    Stop(m_windowManager);
    Stop(m_server);
}

bool XDisplay::Start(QString* error)
{
    // A free display number: tests of several programs run at once.
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Numbers fall from 200 to 899 and depend on the process id, so concurrent test processes
        // start at different places, and each attempt steps by 7. Example: pid 1234 gives 200 +
        // 1234 % 700 = 734 (":734"), then 741 on the next attempt.
        const int number = 200 + (getpid() + attempt * 7) % 700;
        // An existing lock file means the number is in use; it is skipped, and the attempt still
        // counts toward the 40.
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        m_name = QStringLiteral(":%1").arg(number);
        // Xvfb's diagnostics go straight to the test's own standard error.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("Xvfb"), {m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        // If Xvfb cannot be launched at all, the search ends at once and Start fails.
        if (!m_server.waitForStarted(5000))
            break;
        const QProcessEnvironment environment = DisplayEnvironment(m_name);
        QDeadlineTimer deadline(15000);
        // The server accepts clients some time after launch: getdisplaygeometry is retried every
        // 100 ms until it succeeds, for up to 15 s and only while Xvfb still runs.
        while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
            if (Run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}, environment)) {
                m_windowManager.setProcessEnvironment(environment);
                // openbox manages windows so that focus and activation behave as on a desktop;
                // --sm-disable keeps it from looking for a session manager.
                m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
                // A short pause lets openbox take over the display before the program's windows
                // appear.
                QThread::msleep(300);
                return m_windowManager.waitForStarted(5000);
            }
            QThread::msleep(100);
        }
        // The server never answered or has exited: stop it and try the next number.
        Stop(m_server);
    }
    *error = QStringLiteral("no X display could be started (Xvfb)");
    return false;
}

XDesk::XDesk(const QString& folder) : m_folder(folder)
{
}

XDesk::~XDesk()
{
    // Only the program is stopped here; members are destroyed after this body, so m_display's
    // destructor then stops openbox and Xvfb.
    Stop(m_program);
}

bool XDesk::Start(QString* error)
{
    const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    // Installs the build into m_folder with the build's own cmake, allowing up to 2 minutes; the
    // display is only started after this succeeds.
    if (!Run(QStringLiteral(KESTRIN_CMAKE),
             {QStringLiteral("--install"), QStringLiteral(KESTRIN_BUILD_DIR), QStringLiteral("--prefix"), m_folder},
             plain, nullptr, 120000)) {
        *error = QStringLiteral("cmake --install failed");
        return false;
    }
    if (!m_display.Start(error))
        return false;
    QProcessEnvironment environment = DisplayEnvironment(m_display.Name());
    // HOME, the XDG folders and the runtime folder all point into m_home, a temporary folder, so
    // each desk starts from an empty home of its own.
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No echo request leaves the machine: the start page is the local one.
    environment.insert(QStringLiteral("KESTRIN_ECHO_TARGET"), QStringLiteral("none"));
    // Turns on info messages of the desk log category; the pattern below puts the category and a
    // tab before each message, the form ReadLog looks for.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrin.desk.info=true"));
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}\t%{message}"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // QtWebEngine will not run its sandbox as root, so tests run as root turn it off.
    if (getuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    m_program.setProcessEnvironment(environment);
    m_program.setWorkingDirectory(m_folder);
    // The installed binary in m_folder, with no arguments; its standard error is read later
    // through ReadLog.
    m_program.start(QDir(m_folder).filePath(QStringLiteral("kestrin")), {});
    if (!m_program.waitForStarted(10000)) {
        *error = QStringLiteral("kestrin did not start");
        return false;
    }
    // The window is up once it shows the day's count; the X window it is
    // shown in is looked for only then (an early one may be replaced).
    if (WaitFor(0, QStringLiteral("text\ttextToday\t"), 60000).isEmpty()) {
        *error = QStringLiteral("the desk showed no count of the day: ") + QString::fromUtf8(m_pending);
        return false;
    }
    // Waits until the log has been quiet for 800 ms, so the search below finds the window the
    // program settled on.
    Settle(800);
    // search --sync blocks until a visible window of this process titled exactly Kestrin exists,
    // up to 60 s; xdotool prints one id per line and the last is kept. Empty output means none was
    // found.
    m_window = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--pid"), QString::number(m_program.processId()), QStringLiteral("--name"),
                        QStringLiteral("^Kestrin$")},
                       60000)
                   .section(u'\n', -1);
    if (m_window.isEmpty()) {
        *error = QStringLiteral("no Kestrin window appeared");
        return false;
    }
    // Activates the window and waits until it is active, so typed keys reach it.
    Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
    return true;
}

// Runs xdotool on the test display and returns its trimmed standard output; the exit status is
// ignored, so a failed or timed-out run reads as empty text.
QString XDesk::Xdotool(const QStringList& arguments, int timeoutMs)
{
    QString output;
    Run(QStringLiteral("xdotool"), arguments, DisplayEnvironment(m_display.Name()), &output, timeoutMs);
    return output;
}

void XDesk::Scan(const QString& payload)
{
    // xdotool types "\r" as Return, the key a scanner ends a payload with.
    TypeScannerText(payload + u'\r');
}

void XDesk::TypeScannerText(const QString& text)
{
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(kScannerDelayMs), text});
}

void XDesk::Type(const QString& text, int delayMs)
{
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

void XDesk::Key(const QString& keys)
{
    // Each space-separated name becomes its own argument, pressed in order 150 ms apart: "ctrl+a
    // Delete" gives key --delay 150 ctrl+a Delete. Runs of spaces yield no empty names.
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")};
    arguments += keys.split(u' ', Qt::SkipEmptyParts);
    Xdotool(arguments);
}

void XDesk::AddKey(int keycode, const QString& keysym)
{
    // The keysym is named twice, for the unshifted and the shifted column: keycode 200 with keysym
    // x gives "keycode 200 = x x". The result of xmodmap is not checked.
    Run(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode %1 = %2 %2").arg(keycode).arg(keysym)},
        DisplayEnvironment(m_display.Name()));
}

void XDesk::Click(int x, int y)
{
    // Coordinates are relative to the main window found by Start; --sync waits for the pointer to
    // arrive before the chained click 1, the left button.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), m_window,
             QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

void XDesk::DoubleClick(int x, int y)
{
    // The same move, then two left clicks with 60 ms between them.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), m_window,
             QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("--repeat"),
             QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
}

void XDesk::ClickActive(int x, int y)
{
    // The active window is looked up on each call, so a dialog that has just opened takes the
    // click.
    const QString active = ActiveWindow();
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), active,
             QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

QString XDesk::ActiveWindow()
{
    return Xdotool({QStringLiteral("getactivewindow")});
}

void XDesk::ReadLog()
{
    // Output is gathered in m_pending and only complete lines are taken out; a partial last line
    // waits there for the next call. Lines are split on the byte '\n', which never occurs inside a
    // multi-byte UTF-8 character, so decoding each line alone keeps characters whole. Lines
    // without kLogPrefix are dropped, and kept lines lose it: "kestrin.desk", a tab, then "state",
    // a tab and "ready" becomes "state", a tab and "ready".
    m_pending += m_program.readAllStandardError();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        if (line.startsWith(kLogPrefix))
            m_log.append(line.mid(kLogPrefix.size()));
    }
}

QStringList XDesk::Log()
{
    // Gives the program up to 10 ms to deliver output before reading what has arrived.
    m_program.waitForReadyRead(10);
    ReadLog();
    return m_log;
}

QString XDesk::WaitFor(int from, const std::function<bool(const QString&)>& match, int timeoutMs)
{
    // Each round reads new output and scans m_log from `from` again, so a line that arrived before
    // the call also counts. The deadline and the program's state are checked only after a read and
    // a scan, so a last line written just before exit is still found. Callers pass Log().size()
    // taken before an action to see only that action's lines.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        ReadLog();
        for (qsizetype i = from; i < m_log.size(); ++i)
            if (match(m_log[i]))
                return m_log[i];
        if (deadline.hasExpired() || m_program.state() != QProcess::Running)
            return QString();
        m_program.waitForReadyRead(50);
    }
}

QString XDesk::WaitFor(int from, const QString& prefix, int timeoutMs)
{
    // Capturing the prefix by reference holds because the lambda is used only during this call.
    return WaitFor(from, [&prefix](const QString& line) { return line.startsWith(prefix); }, timeoutMs);
}

// Returns once no new log line has arrived for `quietMs`, or after 20 s regardless. Each new line
// restarts the quiet timer: with 400 ms and one line at 300 ms, it returns no sooner than 700 ms.
void XDesk::Settle(int quietMs)
{
    QElapsedTimer quiet;
    quiet.start();
    qsizetype seen = Log().size();
    QDeadlineTimer deadline(20000);
    while (quiet.elapsed() < quietMs && !deadline.hasExpired()) {
        m_program.waitForReadyRead(50);
        ReadLog();
        if (m_log.size() != seen) {
            seen = m_log.size();
            quiet.restart();
        }
    }
}
