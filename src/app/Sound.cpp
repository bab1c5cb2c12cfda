// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Sound.h"
#include "store/Paths.h"

#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace valkoran::app {

CWave::CWave() = default;

CWave::~CWave() { Close(); }

bool CWave::Load(const QString& path)
{
    Close();
    WaveData wave;
    if (!LoadWaveFile(path.toStdString(), wave)) return false;

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(wave.format.sampleRate));
    format.setChannelCount(wave.format.channels);
    format.setSampleFormat(wave.format.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return false;

    samples_ = QByteArray(reinterpret_cast<const char*>(wave.samples.data()), static_cast<qsizetype>(wave.samples.size()));
    buffer_.setData(samples_);
    sink_ = std::make_unique<QAudioSink>(device, format);
    m_bPaused = false;
    m_bStopped = true;
    return true;
}

bool CWave::Play()
{
    if (!sink_ || IsPlaying()) return true;
    if (m_bPaused) {
        sink_->resume();
    } else {
        buffer_.close();
        buffer_.open(QIODevice::ReadOnly);
        sink_->start(&buffer_);
    }
    m_bPaused = m_bStopped = false;
    return true;
}

bool CWave::Stop()
{
    if (!sink_ || m_bStopped) return true;
    m_bStopped = true;
    m_bPaused = false;
    sink_->stop();
    return true;
}

bool CWave::Pause()
{
    if (!IsPlaying()) return true;
    m_bPaused = true;
    sink_->suspend();
    return true;
}

void CWave::Close()
{
    Stop();
    sink_.reset();
    buffer_.close();
    samples_.clear();
}

SoundCues::SoundCues() = default;

SoundCues::~SoundCues() { Close(); }

QString SoundCues::CueFile(const QString& relative)
{
    if (QFileInfo::exists(relative)) return relative;
    return DataFolder() + "/" + relative;
}

void SoundCues::Cue(CWave& player, bool& tried, const char* file)
{
    // The file is read once; a cue that cannot sound stays silent without a word.
    if (!tried) {
        tried = true;
        player.Load(CueFile(file));
    }
    if (!player.loaded()) return;
    player.Stop();
    player.Play();
}

void SoundCues::PlayClick() { Cue(click_, clickTried_, "wav/sound32.wav"); }

void SoundCues::PlayTick() { Cue(tick_, tickTried_, "wav/sound13.wav"); }

void SoundCues::StartDrift(QObject* owner)
{
    if (!drift_) {
        drift_ = new QMediaPlayer(owner);
        driftOutput_ = new QAudioOutput(owner);
        drift_->setAudioOutput(driftOutput_);
        drift_->setLoops(QMediaPlayer::Infinite);
        drift_->setSource(QUrl::fromLocalFile(DataFolder() + "/wav/aggressive_drifting_sounds.mp3"));
    }
    drift_->play();
}

void SoundCues::StopDrift()
{
    if (drift_) drift_->stop();
}

void SoundCues::Close()
{
    click_.Close();
    tick_.Close();
    StopDrift();
}

} // namespace valkoran::app
