/*
 * Connects the shell's audio and movie interfaces to the sound library. Movie options, parameters
 * and callbacks are translated into the library's records, while stream calls are forwarded to the
 * media audio services by slot number. The movie adapter keeps the translated options, window
 * record and callbacks as members, since playing refers back to them. Options have to be set
 * before a play call, because they decide whether a sound device is looked up.
 */
#include "shell/movie_player_link.h"

#include "media/movie_player.h"
#include "media/snd_stream.h"
#include "media/sound_manager.h"
#include "media/sound_setup.h"
#include "platform/window.h"
#include "shell/audio_link.h"
#include "shell/audio_services_media.h"

namespace {

// The shell's movie player on the sound library's: the shell's options and parameters become
// the player's records, its four callbacks the player's notifications.
class CLinkedMoviePlayer final : public CMoviePlayer {
public:
    void SetOptions(const CMovieOptions& options) override {
        // Starts from a fresh record, so nothing from an earlier call survives in fields not set
        // below.
        m_Options = Tarrok::CMovieOptions{};
        m_Options.sound = options.m_bSound ? 1 : 0;
        m_Options.fullScreen = options.m_bFullScreen ? 1 : 0;
        // The shell's fixed values: late frames shown, no pause, and the reserved words.
        m_Options.skipLateFrames = 0;
        m_Options.pause = 0;
        m_Options.reserved5 = options.m_Fixed[0];
        m_Options.reserved7 = options.m_Fixed[1];
        m_Options.reserved18 = options.m_Fixed[4];
        m_Player.SetOptions(&m_Options);
    }
    // The callbacks are copied first and the lambdas read that member through this, so the object
    // must stay in place while the player can still notify. The library takes them by position:
    // end, flip, frame drawn, clear. Each one tolerates a callback the shell left empty.
    void SetCallbacks(const CMovieCallbacks& callbacks) override {
        m_Callbacks = callbacks;
        m_Player.SetCallbacks(
            [this](Tarrok::CMovieWindow*, int, int, const void*) {
                if (m_Callbacks.m_End) m_Callbacks.m_End();
            },
            [this](Tarrok::CMovieWindow*, int, int, const void*) {
                if (m_Callbacks.m_Flip) m_Callbacks.m_Flip();
            },
            [this](Tarrok::CMovieWindow*, int, int, const void* record) {
                const auto* frame = static_cast<const Tarrok::CMovieFrameRecord*>(record);
                // A notification without a picture is dropped, so the callback can take the image
                // by reference. The frame number is the player's own counter, which the subtitles
                // are timed by.
                if (m_Callbacks.m_FrameDrawn && frame->picture)
                    m_Callbacks.m_FrameDrawn(*frame->picture, frame->player->GetFrameCounter());
            },
            [this](Tarrok::CMovieWindow*, int, int, const void* record) {
                const auto* start = static_cast<const Tarrok::CMovieStartRecord*>(record);
                // The back surface is preferred and the primary is the fallback; with neither
                // there is nothing to clear.
                CImage* surface = start->back ? start->back : start->primary;
                if (m_Callbacks.m_Clear && surface) m_Callbacks.m_Clear(*surface);
            });
    }
    int PlayFile(const char* path, const CMovieParams& params) override {
        // The environment record is a local that ends with this call; what it points to is held
        // elsewhere.
        Tarrok::CMovieEnv env = Environment(params);
        return m_Player.PlayFile(path, &env);
    }
    int PlayStream(std::FILE* file, const CMovieParams& params) override {
        Tarrok::CMovieEnv env = Environment(params);
        return m_Player.PlayStream(file, &env);
    }
    void Stop() override { m_Player.Stop(); }
    void WaitEnd() override { m_Player.WaitEnd(); }

private:
    // Fills the library's record from the shell's parameters, and points it at the m_Window member
    // when there is a main window.
    Tarrok::CMovieEnv Environment(const CMovieParams& params) {
        Tarrok::CMovieEnv env;
        env.instance = params.m_pInstance;
        env.windowLongIndex = params.m_Mode;
        // The main window is ours; without one the player makes a window of its own.
        env.window = nullptr;
        // The cast from an untyped pointer relies on the caller having stored a CMSWindowBase
        // there.
        if (const auto* window = static_cast<const CMSWindowBase*>(params.m_pWindow)) {
            m_Window.className = window->m_pClassName ? window->m_pClassName : "";
            // A member and not a local, so the address stays valid after this function and the
            // play call have returned.
            env.window = &m_Window;
        }
        env.message = params.m_Flags;
        env.primary = params.m_pScreen;
        auto* sound = static_cast<IDirectSound*>(params.m_pSoundDevice);
        // A device given by the caller wins. Otherwise the sound manager's is used, but only with
        // sound switched on and a manager present; in the remaining cases the player gets a null
        // device.
        if (!sound && m_Options.sound && GetSoundManager())
            sound = GetSoundManager()->GetDirectSound();
        env.directSound = sound;
        return env;
    }

    Tarrok::CMoviePlayer m_Player;
    Tarrok::CMovieOptions m_Options;
    Tarrok::CMovieWindow m_Window;
    CMovieCallbacks m_Callbacks;
};

// The shell's processes (the music task) on the sound library's two stream slots, the same the
// game's engine plays its lines and script stream in.
class CMediaAudioLink final : public CAudioLink {
public:
    bool IsStreaming() override { return IsStreamingEnabled(); }
    // The leading :: reaches the library's free function; without it the method would call itself.
    bool IsSoundOn() override { return ::IsSoundOn(); }
    bool HasStream(int slot) override { return GetSoundStream(slot) != nullptr; }
    bool OpenSoundStream(int slot, const char* path, int loops, int volume, int flags) override {
        return GetMediaAudioServices().OpenSoundStream(slot, path, loops, volume, flags);
    }
    bool PlayStream(int slot) override { return GetMediaAudioServices().PlayStream(slot); }
    // Only the playing state counts; every other stream state reads as not playing.
    bool IsStreamPlaying(int slot) override {
        return GetMediaAudioServices().StreamState(slot) == kStreamPlaying;
    }
    bool StopStream(int slot, bool fade) override {
        return GetMediaAudioServices().StopStream(slot, fade);
    }
    bool SetStreamVolume(int slot, int volume, bool fade) override {
        return GetMediaAudioServices().SetStreamVolume(slot, volume, fade);
    }
    void DeleteStream(int slot) override { GetMediaAudioServices().DeleteStream(slot); }
    void UpdateSoundStreams() override { ::UpdateSoundStreams(); }
    std::unique_ptr<CMoviePlayer> CreateMoviePlayer() override {
        return std::make_unique<CLinkedMoviePlayer>();
    }
};

} // namespace

CAudioLink& GetMediaAudioLink() {
    // One link serves the whole program, so the pointer handed to SetAudioLink does not dangle
    // after installation.
    static CMediaAudioLink link;
    return link;
}

void InstallMediaAudioLink() {
    SetAudioLink(&GetMediaAudioLink());
}
