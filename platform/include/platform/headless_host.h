#pragma once

#include "platform/host.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The host of the tests: frames stay in memory, events come from a queue the test fills. Its audio
// sink is pulled at the real-time rate by a clock of its own, as a sound card would (so that sound
// that waits to be played, a movie's, ends), or only on request once the clock is turned off.
// OATHVALE_FRAMES=N posts a quit after N frames; OATHVALE_SNAPSHOT=file.tga writes the last frame
// there (at that quit and when the host goes away).
class CHeadlessHost final : public CHost {
public:
    CHeadlessHost();
    ~CHeadlessHost() override;
    const char* GetName() const override { return "headless"; }

    bool OpenDisplay(const char* caption, int width, int height, bool fullScreen) override;
    void CloseDisplay() override;
    bool IsDisplayOpen() const override { return m_bOpen; }
    bool Present(const uint16_t* pixels, int width, int height, int pitch, bool rgb565) override;
    bool PollEvent(CHostEvent& event) override;
    bool HasKeyboard() const override { return m_bHasKeyboard; }
    bool HasMouse() const override { return m_bHasMouse; }
    void SetCursorVisible(bool visible) override { m_bCursorVisible = visible; }
    int ShowMessageBox(const char* caption, const char* text, bool error, bool okCancel) override;
    bool OpenAudio(int rate, int channels, CAudioPull pull, void* user) override;
    void CloseAudio() override;

    // What a test drives and reads.
    void PushEvent(const CHostEvent& event);
    void PushKey(uint32_t scanCode, bool down, uint8_t character = 0);
    void PushMotion(int dx, int dy);
    void PushWheel(int wheel);
    void PushButton(int button, bool down);
    void PushWindowEvent(CHostEventKind kind);
    size_t GetPendingEventCount() const;
    // Whether the sink, once opened, is pulled by the host's clock (the default); a test that
    // reads the mix itself turns it off before the sink opens.
    void SetAudioClock(bool on) { m_bAudioClock = on; }
    // Fills frameCount frames from the open audio source; false when none is open.
    bool PullAudio(int16_t* samples, int frameCount);
    // Writes the last frame as an uncompressed 24-bit TGA; false without a frame or on failure.
    bool WriteSnapshot(const char* path) const;

    const std::vector<uint16_t>& GetFrame() const { return m_Frame; } // width * height pixels
    int GetFrameWidth() const { return m_FrameWidth; }
    int GetFrameHeight() const { return m_FrameHeight; }
    bool IsFrameRgb565() const { return m_bFrameRgb565; }
    long GetFrameCount() const { return m_FrameCount; }
    int GetDisplayWidth() const { return m_Width; }
    int GetDisplayHeight() const { return m_Height; }
    bool IsFullScreen() const { return m_bFullScreen; }
    bool IsCursorVisible() const { return m_bCursorVisible; }
    const std::string& GetCaption() const { return m_Caption; }
    int GetOpenCount() const { return m_OpenCount; }

    struct CMessage {
        std::string caption;
        std::string text;
        bool error;
        bool okCancel;
    };
    const std::vector<CMessage>& GetMessages() const { return m_Messages; }
    void SetMessageBoxAnswer(int answer) { m_Answer = answer; }
    void SetDevices(bool keyboard, bool mouse) {
        m_bHasKeyboard = keyboard;
        m_bHasMouse = mouse;
    }
    void SetFrameLimit(long frames) { m_FrameLimit = frames; }

private:
    // Frames may come from a movie's thread, whose quit at the frame limit meets the window's
    // thread reading its events.
    mutable std::mutex m_EventMutex;
    std::deque<CHostEvent> m_Events;
    std::vector<uint16_t> m_Frame;
    int m_FrameWidth = 0;
    int m_FrameHeight = 0;
    bool m_bFrameRgb565 = false;
    long m_FrameCount = 0;
    long m_FrameLimit = 0;
    std::string m_SnapshotPath;
    bool m_bSnapshotDue = false;
    bool m_bOpen = false;
    int m_Width = 0;
    int m_Height = 0;
    bool m_bFullScreen = false;
    bool m_bCursorVisible = true;
    std::string m_Caption;
    int m_OpenCount = 0;
    bool m_bHasKeyboard = true;
    bool m_bHasMouse = true;
    std::vector<CMessage> m_Messages;
    int m_Answer = 1;
    // Pulls the source at the real-time rate until the sink closes.
    void AudioClock();
    // The source is pulled under this lock, so that closing the sink waits for a pull under way.
    std::mutex m_AudioMutex;
    std::condition_variable m_AudioWake;
    std::thread m_AudioThread;
    bool m_bAudioClock = true;
    bool m_bAudioStop = false;
    CAudioPull m_pAudioPull = nullptr;
    void* m_pAudioUser = nullptr;
    int m_AudioRate = 0;
    int m_AudioChannels = 0;
};

// The host in use when it is the headless one, else null.
CHeadlessHost* GetHeadlessHost();
