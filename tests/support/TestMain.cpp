#include "store/ErrorReporter.h"
#include "ui/kit/MessageBox.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Tests run on Qt's offscreen platform unless the caller chose another.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Settings the program remembers (sounds, folders) go to a test folder,
    // never to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // As the application object does: database errors become message boxes,
    // which the tests capture or show.
    SetErrorReporter([](const QString& text) { kit::ShowMessageBox(text); });
    return RUN_ALL_TESTS();
}
