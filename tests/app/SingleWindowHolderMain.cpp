// A program that claims a register as kestrin does, for the one-window tests:
//   single_window_holder REGISTER_KEY RUNTIME_FOLDER
// prints "owner", "activated-other" or "busy" after the claim; an owner then
// prints "activated" each time a later start asks for its window, and runs
// until it is killed.
#include "app/SingleWindowGuard.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    SingleWindowGuard guard(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    guard.SetActivationHandler([] {
        std::puts("activated");
        std::fflush(stdout);
    });
    switch (guard.ClaimRegister()) {
    case SingleWindowGuard::Claim::Owner:
        std::puts("owner");
        std::fflush(stdout);
        return QCoreApplication::exec();
    case SingleWindowGuard::Claim::OtherActivated:
        std::puts("activated-other");
        return 0;
    case SingleWindowGuard::Claim::OtherBusy:
        std::puts("busy");
        return 1;
    }
    return 2;
}
