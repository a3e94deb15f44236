#include "app/ScanSoundPlayer.h"

#include "app/MultimediaSoundPlayer.h"

#include <QSettings>

namespace {

const QString kSoundKey = QStringLiteral("feedback/sounds");

std::unique_ptr<ScanSoundPlayer>& Slot()
{
    static std::unique_ptr<ScanSoundPlayer> player;
    return player;
}

QSettings Settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kestrin"),
                     QStringLiteral("kestrin"));
}

} // namespace

void ScanSoundPlayer::PlayIfEnabled(ScanFeedback::Tone tone)
{
    if (tone == ScanFeedback::Tone::None || !IsEnabled())
        return;
    std::unique_ptr<ScanSoundPlayer>& player = Slot();
    if (!player)
        player = std::make_unique<MultimediaSoundPlayer>();
    player->Play(tone);
}

std::unique_ptr<ScanSoundPlayer> ScanSoundPlayer::Replace(std::unique_ptr<ScanSoundPlayer> player)
{
    std::unique_ptr<ScanSoundPlayer> previous = std::move(Slot());
    Slot() = std::move(player);
    return previous;
}

bool ScanSoundPlayer::IsEnabled()
{
    return Settings().value(kSoundKey, true).toBool();
}

void ScanSoundPlayer::SetEnabled(bool enabled)
{
    QSettings settings = Settings();
    settings.setValue(kSoundKey, enabled);
}
