#pragma once

#include "registration/ScanFeedback.h"

#include <functional>
#include <memory>

// Plays the short sound of a scan's outcome, so a clerk who looks at the
// invoices hears what happened. The program plays through Qt Multimedia;
// tests put a recording player in its place. The clerk's switch (on unless
// turned off) is remembered in the user's settings.
class ScanSoundPlayer {
public:
    virtual ~ScanSoundPlayer() = default;
    virtual void Play(ScanFeedback::Tone tone) = 0;

    // Plays `tone` through the player in use when the switch is on.
    static void PlayIfEnabled(ScanFeedback::Tone tone);
    // Puts `player` in use and returns the one it replaces (null for the
    // program's own, made on first use); null restores the program's own.
    static std::unique_ptr<ScanSoundPlayer> Replace(std::unique_ptr<ScanSoundPlayer> player);

    static bool IsEnabled();
    static void SetEnabled(bool enabled);
};
