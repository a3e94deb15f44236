#pragma once

#include "app/ScanSoundPlayer.h"

#include <QString>

#include <map>

class QSoundEffect;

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
    std::map<ScanFeedback::Tone, QSoundEffect*> m_effects;
};
