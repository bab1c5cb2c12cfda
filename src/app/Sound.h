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
class QAudioOutput;
class QMediaPlayer;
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

class SoundCues {
public:
    SoundCues();
    ~SoundCues();

    // A cue starts again from its beginning when it is still sounding; the click and
    // the tick have players of their own and can sound together.
    void PlayClick();
    void PlayTick();
    // The drift sound: started the first time on a player made then, resumed later.
    void StartDrift(QObject* owner);
    void StopDrift();
    void Close();

    // A cue file: by its path from the current directory, else beside the executable.
    static QString CueFile(const QString& relative);

private:
    void Cue(CWave& player, bool& tried, const char* file);

    CWave click_, tick_;
    bool clickTried_ = false, tickTried_ = false;
    QMediaPlayer* drift_ = nullptr;
    QAudioOutput* driftOutput_ = nullptr;
};

} // namespace valkoran::app
