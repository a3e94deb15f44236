#pragma once

#include "app/ScanSoundPlayer.h"

#include <QPointer>
#include <QSoundEffect>
#include <QString>

#include <map>

// The program's scan sounds: the WAV files in skin/sounds, loaded once and
// played through Qt Multimedia. A desk without a sound device stays silent.
class MultimediaSoundPlayer : public ScanSoundPlayer {
public:
    MultimediaSoundPlayer();
    ~MultimediaSoundPlayer() override;
    void Play(ScanFeedback::Tone tone) override;

    // The file of a tone's sound.
    static QString SoundFile(ScanFeedback::Tone tone);

private:
    // Owned by the application object, so none outlives it (this player may
    // be a static's, destroyed after it): gone with it, the pointers are null.
    std::map<ScanFeedback::Tone, QPointer<QSoundEffect>> m_effects;
};
