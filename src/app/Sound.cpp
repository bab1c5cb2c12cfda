// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Sound.h"
#include "store/Paths.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>

#include <mpg123.h>

#include <algorithm>
#include <cstring>

namespace valkoran::app {

// Plays the window's short sound cues and its looping drift sound through Qt's default audio
// output. CWave keeps one WAV file's samples in memory and streams them to a QAudioSink; it tracks
// paused and stopped itself, so Play either resumes or restarts from the first sample. SoundCues
// loads the click and tick files on first use and restarts them on every cue. The drift sound is
// decoded from MP3 by mpg123 into 16-bit PCM and fed to a sink through a device that wraps round
// the samples without end; Stop only suspends it, so a later Start resumes where it left off.
CWave::CWave() = default;

CWave::~CWave() { Close(); }

bool CWave::Load(const QString& path)
{
    // Closing first means a failed load leaves no earlier sound behind: sink, buffer and samples
    // are all released.
    Close();
    WaveData wave;
    if (!LoadWaveFile(path.toStdString(), wave)) return false;

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(wave.format.sampleRate));
    format.setChannelCount(wave.format.channels);
    // Only 8-bit unsigned and 16-bit signed samples are told apart; any other width is declared as
    // Int16.
    format.setSampleFormat(wave.format.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return false;

    samples_ = QByteArray(reinterpret_cast<const char*>(wave.samples.data()), static_cast<qsizetype>(wave.samples.size()));
    buffer_.setData(samples_);
    sink_ = std::make_unique<QAudioSink>(device, format);
    m_bPaused = false;
    // Stopped and not paused, so the first Play takes the restart branch and begins at the first
    // byte.
    m_bStopped = true;
    return true;
}

bool CWave::Play()
{
    // Every path returns true; with no sink loaded, Play does nothing.
    if (!sink_ || IsPlaying()) return true;
    if (m_bPaused) {
        sink_->resume();
    } else {
        // Closing and reopening rewinds the buffer to its first byte before the sink reads from
        // it.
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
    // A file found relative to the working directory wins over the one in the data folder.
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
    // Play alone returns early on a sound still playing; stopping first makes each cue start over
    // from the beginning.
    player.Stop();
    player.Play();
}

void SoundCues::PlayClick() { Cue(click_, clickTried_, "wav/sound32.wav"); }

void SoundCues::PlayTick() { Cue(tick_, tickTried_, "wav/sound13.wav"); }

// --- the drift loop ------------------------------------------------------------------

bool DecodeMp3File(const QString& path, Pcm& out)
{
    out = Pcm{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return false;

    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return false;
    // Everything comes out as 16-bit signed samples, whatever the stream says.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    QByteArray pcm;
    long rate = 0;
    int channels = 0, encoding = 0;
    bool ok = mpg123_open_feed(mh) == MPG123_OK;
    if (ok) {
        size_t done = 0;
        std::vector<unsigned char> chunk(1 << 16);
        // The whole file goes in as one feed; the later calls pass no input and only drain decoded
        // output in 64 KiB chunks.
        int r = mpg123_decode(mh, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()),
                              chunk.data(), chunk.size(), &done);
        for (;;) {
            if (r == MPG123_NEW_FORMAT) mpg123_getformat(mh, &rate, &channels, &encoding);
            if (done > 0) pcm.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(done));
            // All input was fed up front, so NEED_MORE here means the stream has run out, not that
            // more bytes should follow.
            if (r == MPG123_ERR || r == MPG123_NEED_MORE || r == MPG123_DONE) break;
            // A decoded stream longer than ten minutes is no loop of ours.
            if (pcm.size() > 10 * 60 * 48000 * 2 * 2) {
                r = MPG123_ERR;
                break;
            }
            r = mpg123_decode(mh, nullptr, 0, chunk.data(), chunk.size(), &done);
        }
        // Success needs an announced format with a rate and channels, 16-bit signed encoding and
        // at least one decoded byte.
        ok = r != MPG123_ERR && rate > 0 && channels > 0 && encoding == MPG123_ENC_SIGNED_16 && !pcm.isEmpty();
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    if (!ok) return false;
    out.samples = pcm;
    out.sampleRate = static_cast<int>(rate);
    out.channels = channels;
    return true;
}

// The decoded samples read round and round: the sink never runs dry.
class DriftLoop::Loop final : public QIODevice {
public:
    explicit Loop(QByteArray samples) : samples_(std::move(samples)) {}
    bool isSequential() const override { return true; }
    // Reports the whole sample array as available, plus whatever QIODevice holds in its own
    // buffer.
    qint64 bytesAvailable() const override { return samples_.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (samples_.isEmpty()) return 0;
        // For example a request for 1023 bytes is cut to 1020.
        max -= max % 4; // whole frames of up to two 16-bit channels
        qint64 written = 0;
        while (written < max) {
            const qint64 n = std::min<qint64>(max - written, samples_.size() - pos_);
            std::memcpy(data + written, samples_.constData() + pos_, static_cast<size_t>(n));
            written += n;
            // With 1000 sample bytes and pos_ at 900, a 200-byte read copies 100 bytes, wraps,
            // copies 100 from the start and leaves pos_ at 100.
            pos_ = (pos_ + n) % samples_.size();
        }
        return written;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray samples_;
    qint64 pos_ = 0;
};

DriftLoop::DriftLoop() = default;

DriftLoop::~DriftLoop()
{
    // The sink stops pulling from the loop before the members are destroyed.
    if (sink_) sink_->stop();
}

void DriftLoop::Start(const QString& file)
{
    // The decode happens once; any failure leaves sink_ null, so every later Start returns at the
    // next check.
    if (!tried_) {
        tried_ = true;
        Pcm pcm;
        if (!DecodeMp3File(file, pcm)) return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return;
        QAudioFormat format;
        format.setSampleRate(pcm.sampleRate);
        format.setChannelCount(pcm.channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) return;
        loop_ = std::make_unique<Loop>(pcm.samples);
        loop_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
    }
    if (!sink_ || playing_) return;
    // A sink suspended by Stop resumes mid-loop; a fresh one starts reading from the loop device.
    if (sink_->state() == QAudio::SuspendedState)
        sink_->resume();
    else
        sink_->start(loop_.get());
    playing_ = true;
}

void DriftLoop::Stop()
{
    if (!sink_ || !playing_) return;
    sink_->suspend();
    playing_ = false;
}

void SoundCues::StartDrift() { drift_.Start(DataFolder() + "/wav/aggressive_drifting_sounds.mp3"); }

void SoundCues::StopDrift() { drift_.Stop(); }

void SoundCues::Close()
{
    click_.Close();
    tick_.Close();
    // The drift sink is only suspended here; it is released when the DriftLoop itself is
    // destroyed.
    StopDrift();
}

} // namespace valkoran::app
