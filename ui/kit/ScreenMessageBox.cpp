/*
 * Supplies the on-screen handlers for ShowMessageBox and AskYesNo. Each builds a modal QMessageBox
 * over the active window inside RunOnGuiThread, and the calling thread reads the outcome after
 * that returns.
 */
#include "ui/kit/ScreenMessageBox.h"

#include "ui/kit/GuiThread.h"
#include "ui/kit/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kit {
namespace {

void ShowOnScreen(const QString& text)
{
    // Capturing text by reference relies on RunOnGuiThread returning only after the box has
    // closed.
    RunOnGuiThread([&text] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Kestrin"), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setObjectName(QStringLiteral("KestrinMessageBox"));
        box.exec();
    });
}

bool AskOnScreen(const QString& text)
{
    bool yes = false;
    RunOnGuiThread([&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Kestrin"), text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.setObjectName(QStringLiteral("KestrinQuestionBox"));
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        // Enter alone must not agree: a scanner's Enter may still be on its way.
        box.setDefaultButton(QMessageBox::No);
        // Any result other than Yes counts as no, however the box was closed.
        yes = box.exec() == QMessageBox::Yes;
    });
    return yes;
}

} // namespace

void InstallScreenMessageBox()
{
    SetMessageBoxHandler(ShowOnScreen);
    SetQuestionHandler(AskOnScreen);
}

} // namespace kit
