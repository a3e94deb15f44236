#pragma once

#include <QTemporaryDir>

// A copy of the program's layouts whose start page pane is a plain control,
// made the resource path of new windows: a main window built from it starts
// no browser engine, and none of the engine's threads, which the thread
// sanitizer cannot see into. The copy goes with the object.
class SkinWithoutBrowser {
public:
    bool Install();

private:
    QTemporaryDir m_folder;
};
