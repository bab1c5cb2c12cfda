// SPDX-License-Identifier: GPL-3.0-or-later
// Sound cues of the window: the click of a command, the tick of a dial step, and
// the drift engine sound of a drift ESC. Without an audio device every cue is silent.
#pragma once

#include "settings/Wave.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <memory>

class QAudioSink;
class QObject;

namespace valkoran::app {

// A player for one PCM wave file.
class CWave {
public:
    CWave();
    ~CWave();
    CWave(const CWave&) = delete;
    CWave& operator=(const CWave&) = delete;

    // Reads the file and opens the default output for its format; false when the
    // file is no PCM wave or there is no device for it (the player stays silent).
    bool Load(const QString& path);
    bool Play();
    bool Stop();
    bool Pause();
    bool IsPlaying() const { return !m_bStopped && !m_bPaused; }
    void Close();
    bool loaded() const { return sink_ != nullptr; }

private:
    QByteArray samples_;
    QBuffer buffer_;
    std::unique_ptr<QAudioSink> sink_;
    bool m_bPaused = false;
    bool m_bStopped = true;
};

// Decoded sound: 16-bit signed PCM, interleaved.
struct Pcm {
    QByteArray samples;
    int sampleRate = 0;
    int channels = 0;
};
// Decodes an MP3 file (with libmpg123); false when the file is missing or not MP3
// audio, leaving `out` empty.
bool DecodeMp3File(const QString& path, Pcm& out);

// The drift engine sound: the MP3 loop decoded once into memory and played round and
// round through the default audio output, like the cues. No decoder result or no
// output device leaves it silent; nothing else happens.
class DriftLoop {
public:
    DriftLoop();
    ~DriftLoop();
    DriftLoop(const DriftLoop&) = delete;
    DriftLoop& operator=(const DriftLoop&) = delete;

    // Starts the loop (the first time from `file`), or resumes it where it stopped.
    void Start(const QString& file);
    void Stop();
    bool playing() const { return playing_; }
    // The loop could be decoded and an output opened for it.
    bool audible() const { return sink_ != nullptr; }

private:
    class Loop;
    bool tried_ = false;
    bool playing_ = false;
    std::unique_ptr<Loop> loop_;
    std::unique_ptr<QAudioSink> sink_;
};

class SoundCues {
public:
    SoundCues();
    ~SoundCues();

    // A cue starts again from its beginning when it is still sounding; the click and
    // the tick have players of their own and can sound together.
    void PlayClick();
    void PlayTick();
    // The drift sound: decoded the first time, resumed later.
    void StartDrift();
    void StopDrift();
    const DriftLoop& drift() const { return drift_; }
    void Close();

    // A cue file: by its path from the current directory, else beside the executable.
    static QString CueFile(const QString& relative);

private:
    void Cue(CWave& player, bool& tried, const char* file);

    CWave click_, tick_;
    bool clickTried_ = false, tickTried_ = false;
    DriftLoop drift_;
};

} // namespace valkoran::app
