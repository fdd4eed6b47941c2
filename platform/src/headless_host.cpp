#include "platform/headless_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// How often the clock looks at the time, and the most it pulls at once: a sink that fell further
// behind (a stalled process) skips the rest, as a sound card's underrun does.
constexpr auto kAudioPeriod = std::chrono::milliseconds(10);
constexpr double kAudioMostSeconds = 0.25;

} // namespace

CHeadlessHost::CHeadlessHost() {
    if (const char* frames = std::getenv("OATHVALE_FRAMES")) m_FrameLimit = std::atol(frames);
    if (const char* snapshot = std::getenv("OATHVALE_SNAPSHOT")) m_SnapshotPath = snapshot;
}

CHeadlessHost::~CHeadlessHost() {
    CloseAudio();
    if (m_bSnapshotDue && !m_SnapshotPath.empty()) WriteSnapshot(m_SnapshotPath.c_str());
}

bool CHeadlessHost::OpenDisplay(const char* caption, int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) return false;
    m_Caption = caption ? caption : "";
    m_Width = width;
    m_Height = height;
    m_bFullScreen = fullScreen;
    m_bOpen = true;
    ++m_OpenCount;
    // The shown window is the active one, as it is after the first focus on the original system.
    PushWindowEvent(CHostEventKind::Activate);
    return true;
}

void CHeadlessHost::CloseDisplay() {
    m_bOpen = false;
}

bool CHeadlessHost::Present(const uint16_t* pixels, int width, int height, int pitch, bool rgb565) {
    if (!m_bOpen || !pixels || width <= 0 || height <= 0 || pitch < width) return false;
    m_Frame.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&m_Frame[static_cast<size_t>(y) * width],
                    pixels + static_cast<ptrdiff_t>(y) * pitch,
                    static_cast<size_t>(width) * sizeof(uint16_t));
    m_FrameWidth = width;
    m_FrameHeight = height;
    m_bFrameRgb565 = rgb565;
    m_bSnapshotDue = true;
    if (++m_FrameCount == m_FrameLimit) {
        if (!m_SnapshotPath.empty() && WriteSnapshot(m_SnapshotPath.c_str()))
            m_bSnapshotDue = false;
        PushWindowEvent(CHostEventKind::Quit);
    }
    return true;
}

bool CHeadlessHost::PollEvent(CHostEvent& event) {
    std::lock_guard lock(m_EventMutex);
    if (m_Events.empty()) return false;
    event = m_Events.front();
    m_Events.pop_front();
    return true;
}

int CHeadlessHost::ShowMessageBox(const char* caption, const char* text, bool error,
                                  bool okCancel) {
    m_Messages.push_back({caption ? caption : "", text ? text : "", error, okCancel});
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return okCancel ? m_Answer : 1;
}

bool CHeadlessHost::OpenAudio(int rate, int channels, CAudioPull pull, void* user) {
    if (rate <= 0 || channels <= 0 || !pull) return false;
    CloseAudio();
    std::lock_guard lock(m_AudioMutex);
    m_pAudioPull = pull;
    m_pAudioUser = user;
    m_AudioRate = rate;
    m_AudioChannels = channels;
    m_bAudioStop = false;
    if (m_bAudioClock) m_AudioThread = std::thread(&CHeadlessHost::AudioClock, this);
    return true;
}

void CHeadlessHost::CloseAudio() {
    std::thread clock;
    {
        std::lock_guard lock(m_AudioMutex);
        m_bAudioStop = true;
        clock = std::move(m_AudioThread);
    }
    m_AudioWake.notify_all();
    if (clock.joinable()) clock.join();
    std::lock_guard lock(m_AudioMutex);
    m_pAudioPull = nullptr;
    m_pAudioUser = nullptr;
}

void CHeadlessHost::AudioClock() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int64_t pulled = 0;
    std::vector<int16_t> samples;
    std::unique_lock lock(m_AudioMutex);
    while (!m_bAudioStop) {
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const auto due = static_cast<int64_t>(elapsed * m_AudioRate);
        const auto most = static_cast<int64_t>(m_AudioRate * kAudioMostSeconds);
        const auto frames = static_cast<int>(std::min(due - pulled, most));
        if (frames > 0) {
            samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_AudioChannels));
            m_pAudioPull(m_pAudioUser, samples.data(), frames);
        }
        pulled = std::max(pulled, due);
        m_AudioWake.wait_for(lock, kAudioPeriod, [this] { return m_bAudioStop; });
    }
}

bool CHeadlessHost::PullAudio(int16_t* samples, int frameCount) {
    std::lock_guard lock(m_AudioMutex);
    if (!m_pAudioPull || !samples || frameCount < 0) return false;
    m_pAudioPull(m_pAudioUser, samples, frameCount);
    return true;
}

void CHeadlessHost::PushEvent(const CHostEvent& event) {
    std::lock_guard lock(m_EventMutex);
    m_Events.push_back(event);
}

size_t CHeadlessHost::GetPendingEventCount() const {
    std::lock_guard lock(m_EventMutex);
    return m_Events.size();
}

void CHeadlessHost::PushKey(uint32_t scanCode, bool down, uint8_t character) {
    CHostEvent event;
    event.kind = CHostEventKind::Key;
    event.scanCode = scanCode;
    event.down = down;
    event.character = character;
    PushEvent(event);
}

void CHeadlessHost::PushMotion(int dx, int dy) {
    CHostEvent event;
    event.kind = CHostEventKind::MouseMotion;
    event.dx = dx;
    event.dy = dy;
    PushEvent(event);
}

void CHeadlessHost::PushWheel(int wheel) {
    CHostEvent event;
    event.kind = CHostEventKind::MouseWheel;
    event.wheel = wheel;
    PushEvent(event);
}

void CHeadlessHost::PushButton(int button, bool down) {
    CHostEvent event;
    event.kind = CHostEventKind::MouseButton;
    event.button = button;
    event.down = down;
    PushEvent(event);
}

void CHeadlessHost::PushWindowEvent(CHostEventKind kind) {
    CHostEvent event;
    event.kind = kind;
    PushEvent(event);
}

bool CHeadlessHost::WriteSnapshot(const char* path) const {
    if (m_Frame.empty() || !path) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    unsigned char header[18] = {};
    header[2] = 2; // uncompressed true colour
    header[12] = static_cast<unsigned char>(m_FrameWidth & 0xFF);
    header[13] = static_cast<unsigned char>(m_FrameWidth >> 8);
    header[14] = static_cast<unsigned char>(m_FrameHeight & 0xFF);
    header[15] = static_cast<unsigned char>(m_FrameHeight >> 8);
    header[16] = 24;
    header[17] = 0x20; // first row at the top
    bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
    std::vector<unsigned char> row(static_cast<size_t>(m_FrameWidth) * 3);
    const int greenBits = m_bFrameRgb565 ? 6 : 5;
    for (int y = 0; ok && y < m_FrameHeight; ++y) {
        for (int x = 0; x < m_FrameWidth; ++x) {
            const unsigned pixel = m_Frame[static_cast<size_t>(y) * m_FrameWidth + x];
            const unsigned blue = pixel & 31;
            const unsigned green = (pixel >> 5) & ((1u << greenBits) - 1);
            const unsigned red = (pixel >> (5 + greenBits)) & 31;
            unsigned char* out = &row[static_cast<size_t>(x) * 3];
            out[0] = static_cast<unsigned char>(blue << 3 | blue >> 2);
            out[1] = static_cast<unsigned char>(greenBits == 6 ? (green << 2 | green >> 4)
                                                               : (green << 3 | green >> 2));
            out[2] = static_cast<unsigned char>(red << 3 | red >> 2);
        }
        ok = std::fwrite(row.data(), row.size(), 1, file) == 1;
    }
    return std::fclose(file) == 0 && ok;
}
