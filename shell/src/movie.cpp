#include "shell/movie.h"

#include "foundation/application.h"
#include "foundation/catalog.h"
#include "foundation/errors.h"
#include "gfx2d/image.h"
#include "gfx2d/image_convert.h"
#include "platform/window.h"
#include "shell/audio_link.h"
#include "shell/input_dispatch.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

constexpr const char* kDefaultFont = "Times";
// The keys that stop a movie: Escape, Enter, Space and the keypad's Enter.
constexpr int kStopKeys[] = {1, 28, 57, 156};

CString Joined(const char* folder, const char* name, const char* extension) {
    CString path = folder ? folder : "";
    path += name ? name : "";
    path += extension;
    return path;
}

// The subtitles of a movie when its catalog and timing file both exist and read.
bool LoadSubtitles(const CString& catalogPath, const CString& timingPath,
                   std::vector<CMovieSubtitle>& entries) {
    CShellSystem& system = GetShellSystem();
    if (!system.ExistsOnDataRoots(catalogPath.c_str(), false) ||
        !system.ExistsOnDataRoots(timingPath.c_str(), false))
        return false;
    std::string bytes;
    CCatalog catalog;
    if (!system.ReadDataFile(catalogPath.c_str(), bytes) || !catalog.LoadContent(bytes))
        return false;
    if (!system.ReadDataFile(timingPath.c_str(), bytes)) return false;
    if (!ReadMovieTiming(bytes, entries)) {
        // The movie still plays, without the subtitles it cannot time.
        WarningMessage("%s: a word of the timing file is not a number; no subtitles",
                       timingPath.c_str());
        return false;
    }
    for (CMovieSubtitle& entry : entries) catalog.GetText(entry.m_Id, entry.m_Text);
    return true;
}

// Where the movie is: an own file on an archive member in BigFile mode, else a root's file.
struct CMovieSource {
    std::FILE* file = nullptr;
    CString path;
    ~CMovieSource() {
        if (file) std::fclose(file);
    }
};

bool LocateMovie(const CString& moviePath, CMovieSource& source) {
    CShellSystem& system = GetShellSystem();
    const int roots = system.GetDataRootCount();
    if (system.IsBigFileMode()) {
        const CMovieHooks& hooks = GetMovieHooks();
        for (int root = 0; root < 2 && root < roots && hooks.OpenArchiveMember; ++root)
            if ((source.file = hooks.OpenArchiveMember(root, moviePath.c_str()))) return true;
        return false;
    }
    for (int root = 0; root < roots; ++root) {
        CString path = system.GetDataRootText(root) + moviePath;
        if (system.FileExists(path.c_str())) {
            source.path = path;
            return true;
        }
    }
    return false;
}

// What the player's threads share with the main thread for one movie.
struct CMovieState {
    std::mutex lock;
    std::atomic<bool> ended{false};
    CSubtitleCursor subtitles;
    CString fontName;
    int fontSize = 0;
};

void PresentFrame(CMovieState& state, CImage& frame, int frameNumber) {
    CShellSystem& system = GetShellSystem();
    CImage* screen = system.GetScreenImage();
    if (!screen) return;
    {
        CImageLock screenLock(*screen, kImageLockWrite);
        CImageLock frameLock(frame, kImageLockRead);
        if (screenLock.IsReady() && frameLock.IsReady()) CopyImage(*screen, frame);
    }
    if (const CMovieSubtitle* subtitle = state.subtitles.OnFrame(frameNumber)) {
        const CMovieHooks& hooks = GetMovieHooks();
        // A font that cannot be made must not end the player's thread.
        try {
            if (hooks.DrawSubtitle)
                hooks.DrawSubtitle(*screen, subtitle->m_Text, state.fontName.c_str(),
                                   state.fontSize);
        } catch (const std::exception& error) {
            DebugStream() << "PlayMovie: subtitle not drawn: " << error.what() << '\n';
        }
    }
    system.Flip();
}

void ClearSurface(CImage& surface) {
    CImageLock lock(surface, kImageLockWrite);
    if (!lock.IsReady()) return;
    const size_t rowBytes = static_cast<size_t>(surface.BytesPerPixel()) * surface.m_Width;
    for (uint32_t y = 0; y < surface.m_Height; ++y)
        std::memset(surface.Row(static_cast<int32_t>(y)), 0, rowBytes);
}

// The window's quit while a movie plays (a closed window, or the headless host's frame limit):
// it is held until the movie has stopped and been released, then posted again for the program
// to end on, so that its shutdown never meets the player's threads. One movie plays at a time.
bool g_bQuitDuringMovie = false;
CWindowProc g_OuterWindowProc = nullptr;

intptr_t MovieWindowProc(CMSWindowBase* window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) {
    if (message == WM_DESTROY) {
        g_bQuitDuringMovie = true;
        return 0;
    }
    return (g_OuterWindowProc ? g_OuterWindowProc : WindowProc)(window, message, wParam, lParam);
}

class CQuitHold {
public:
    CQuitHold() : m_pWindow(MainWindow) {
        g_bQuitDuringMovie = false;
        if (!m_pWindow) return;
        g_OuterWindowProc = m_pWindow->m_pWindowProc;
        m_pWindow->m_pWindowProc = &MovieWindowProc;
    }
    ~CQuitHold() {
        if (m_pWindow) m_pWindow->m_pWindowProc = g_OuterWindowProc;
        g_OuterWindowProc = nullptr;
        if (std::exchange(g_bQuitDuringMovie, false)) PostWindowMessage(WM_DESTROY);
    }
    CQuitHold(const CQuitHold&) = delete;
    CQuitHold& operator=(const CQuitHold&) = delete;

    bool Seen() const { return g_bQuitDuringMovie; }

private:
    CMSWindowBase* m_pWindow;
};

// Pumps the window until the movie ends; a press of a stop key or the window's quit stops the
// player, and every key press is still passed on to the processes. A key already held when the
// movie starts is no press.
void WaitForMovie(CMovieState& state, CMoviePlayer& player) {
    struct CWatchScope {
        explicit CWatchScope(CKeyPressWatch watch) { SetKeyPressWatch(std::move(watch)); }
        ~CWatchScope() { SetKeyPressWatch(nullptr); }
    } watch([&state, &player](int keyIndex) {
        if (state.ended ||
            std::find(std::begin(kStopKeys), std::end(kStopKeys), keyIndex) == std::end(kStopKeys))
            return;
        player.Stop();
        state.ended = true;
    });
    CQuitHold quit;
    CShellSystem& system = GetShellSystem();
    while (!state.ended) {
        system.PumpInput();
        if (quit.Seen() && !state.ended) {
            player.Stop();
            state.ended = true;
        }
        system.Sleep(0);
    }
    player.WaitEnd();
}

} // namespace

bool PlayMovie(const char* movieFolder, const char* name, const char* subtitleFolder,
               const char* timingFolder, const char* fontName, int fontSize) {
    const CString moviePath = Joined(movieFolder, name, ".zqv");
    const CString catalogPath = Joined(subtitleFolder, name, ".cat");
    const CString timingPath = Joined(timingFolder, name, ".tmc");

    auto state = std::make_unique<CMovieState>();
    std::vector<CMovieSubtitle> entries;
    if (LoadSubtitles(catalogPath, timingPath, entries)) {
        state->subtitles.Reset(std::move(entries));
        state->fontName = fontName ? fontName : kDefaultFont;
        state->fontSize = fontSize;
    }

    CMovieSource source;
    if (!LocateMovie(moviePath, source)) return false;

    CAudioLink& audio = GetAudioLink();
    CMovieParams params;
    params.m_pInstance = GetInstanceHandle();
    params.m_pWindow = MainWindow;
    params.m_pScreen = GetShellSystem().GetScreenImage();
    CMovieOptions options;
    options.m_bSound = audio.IsSoundOn();
    options.m_bFullScreen = true;

    std::unique_ptr<CMoviePlayer> player = audio.CreateMoviePlayer();
    if (!player) return false;
    player->SetOptions(options);
    CMovieState& shared = *state;
    CMovieCallbacks callbacks;
    callbacks.m_End = [&shared] {
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.ended = true;
    };
    callbacks.m_Flip = [&shared] {
        std::lock_guard<std::mutex> guard(shared.lock);
        GetShellSystem().Flip();
    };
    callbacks.m_FrameDrawn = [&shared](CImage& frame, int frameNumber) {
        std::lock_guard<std::mutex> guard(shared.lock);
        PresentFrame(shared, frame, frameNumber);
    };
    callbacks.m_Clear = [&shared](CImage& surface) {
        std::lock_guard<std::mutex> guard(shared.lock);
        ClearSurface(surface);
    };
    player->SetCallbacks(callbacks);
    shared.ended = false;
    const int started = source.file ? player->PlayStream(source.file, params)
                                    : player->PlayFile(source.path.c_str(), params);
    if (started != 0) return false;
    WaitForMovie(shared, *player);
    return true;
}

void InstallMovieServices() {
    GetShellServices().PlayMovie = [](const char* folder, const char* name, const char* fontName,
                                      int fontSize) {
        return PlayMovie(folder, name, nullptr, nullptr, fontName, fontSize);
    };
}
