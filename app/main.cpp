#include "app/CKestrinApp.h"
#include "app/KestrinCommandLine.h"
#include "platform/ProcessHeap.h"
#include "store/OversizeWrites.h"
#include "ui/kit/ChineseLocale.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <unistd.h>

namespace {

QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int Answer(KestrinCommandLine::Action action, const QString& unknown)
{
    const bool error = action == KestrinCommandLine::Action::Error;
    const QString text = action == KestrinCommandLine::Action::Help      ? KestrinCommandLine::HelpText()
                         : action == KestrinCommandLine::Action::Version ? KestrinCommandLine::VersionText()
                                                                         : KestrinCommandLine::ErrorText(unknown);
    std::fputs(text.toLocal8Bit().constData(), error ? stderr : stdout);
    return error ? 2 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    LimitHeaps();
    OversizeWrites::ReportAsErrors();
    // Help and version need no display: answered before the toolkit starts.
    const KestrinCommandLine::Action early = KestrinCommandLine::Parse(Arguments(argc, argv), false);
    if (early != KestrinCommandLine::Action::Run)
        return Answer(early, QString());

    // The browser's sandbox cannot run as root; only then is it turned off.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Named before the toolkit starts: the window's class (WM_CLASS), which
    // the taskbar shows, is made from it.
    QCoreApplication::setApplicationName(QStringLiteral("Kestrin"));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    // Qt's own dialogs and the calendar speak Chinese, whatever LANG says.
    if (!kit::InstallChineseLocale())
        qWarning("Kestrin: Qt's Chinese translation not found: %s", qUtf8Printable(kit::QtTranslationFile()));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kestrin.Kestrin"));
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));

    // What is left once the toolkit took its own options must be nothing.
    QString unknown;
    const KestrinCommandLine::Action late = KestrinCommandLine::Parse(QApplication::arguments(), true, &unknown);
    if (late != KestrinCommandLine::Action::Run)
        return Answer(late, unknown);

    CKestrinApp app;
    app.StartUp();
    return 0;
}
