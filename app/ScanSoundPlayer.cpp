/*
 * Keeps one process-wide player in a function-local static slot and builds the Qt Multimedia
 * player the first time a sound is due. The on/off switch is read from and written to
 * DeskSettings.
 */
#include "app/ScanSoundPlayer.h"

#include "desk/DeskSettings.h"
#include "app/MultimediaSoundPlayer.h"

namespace {

std::unique_ptr<ScanSoundPlayer>& Slot()
{
    static std::unique_ptr<ScanSoundPlayer> player;
    return player;
}

} // namespace

void ScanSoundPlayer::PlayIfEnabled(ScanFeedback::Tone tone)
{
    // With a None tone or the switch off, this returns before any player is made, so a silent desk
    // never creates one.
    if (tone == ScanFeedback::Tone::None || !IsEnabled())
        return;
    std::unique_ptr<ScanSoundPlayer>& player = Slot();
    if (!player)
        player = std::make_unique<MultimediaSoundPlayer>();
    player->Play(tone);
}

std::unique_ptr<ScanSoundPlayer> ScanSoundPlayer::Replace(std::unique_ptr<ScanSoundPlayer> player)
{
    // Moving out of the slot leaves it null. If null is passed in, the next PlayIfEnabled builds
    // the program's own player again.
    std::unique_ptr<ScanSoundPlayer> previous = std::move(Slot());
    Slot() = std::move(player);
    return previous;
}

bool ScanSoundPlayer::IsEnabled()
{
    return DeskSettings::SoundsEnabled();
}

void ScanSoundPlayer::SetEnabled(bool enabled)
{
    DeskSettings::SetSoundsEnabled(enabled);
}
