#include "app/MultimediaSoundPlayer.h"

#include "ui/kit/CPaintManagerUI.h"

#include <QCoreApplication>
#include <QUrl>

MultimediaSoundPlayer::MultimediaSoundPlayer() = default;

MultimediaSoundPlayer::~MultimediaSoundPlayer()
{
    for (auto& [tone, effect] : m_effects)
        delete effect;
}

QString MultimediaSoundPlayer::SoundFile(ScanFeedback::Tone tone)
{
    const char* name = tone == ScanFeedback::Tone::Stored          ? "stored.wav"
                       : tone == ScanFeedback::Tone::AlreadyStored ? "duplicate.wav"
                                                                   : "refused.wav";
    QString folder = CPaintManagerUI::GetResourcePath();
    if (folder.isEmpty())
        folder = CPaintManagerUI::GetInstancePath() + QStringLiteral("skin");
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("sounds/") + QLatin1String(name);
}

void MultimediaSoundPlayer::Play(ScanFeedback::Tone tone)
{
    QPointer<QSoundEffect>& effect = m_effects[tone];
    if (effect == nullptr) {
        // Loaded on first use: the file is decoded once, later plays are instant.
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(QUrl::fromLocalFile(SoundFile(tone)));
        effect->setVolume(0.8f);
    }
    // A new scan's sound cuts the previous one short rather than queueing.
    effect->stop();
    effect->play();
}
