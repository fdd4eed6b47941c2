/*
 * Replaces the movie player's clock and display so that a test runs without real time or a screen.
 * A wait for a due time moves the clock there at once, and pictures given to the DirectDraw are
 * counted and copied into a log that the test owns. The test sets the log's switches beforehand to
 * refuse calls or change the pixel format.
 */
#pragma once

#include "gfx2d/memory_image.h"
#include "media/movie_player.h"
#include "testing/zqv_movie_writer.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A movie clock that only moves when told: a wait for a picture's time jumps to it, or, while
// held, lasts until the wait is ended.
class CFakeMovieTime final : public Tarrok::CMovieTimeSource {
public:
    explicit CFakeMovieTime(double start = 0) : m_Now(start) {}
    double NowMs() override { return m_Now.load(); }
    void WaitUntil(Tarrok::CMovieSync& sync, const Tarrok::CMovieEvent& abort,
                   double due) override {
        // A held wait returns once the abort event ends it and leaves the clock where it was.
        if (m_bHold) {
            Tarrok::WaitAny(sync, {&abort});
            return;
        }
        double now = m_Now.load();
        // A wait only raises the clock: from 0 a due time of 40 sets 40, and a later 20 changes
        // nothing. A failed exchange reloads now, so an Advance from another thread that has
        // passed the due time ends the loop.
        while (now < due && !m_Now.compare_exchange_weak(now, due)) {
        }
    }
    void Advance(double ms) { m_Now.fetch_add(ms); }
    std::atomic<double> m_Now;
    std::atomic<bool> m_bHold{false};
};

// A DirectDraw that records what it is asked.
class CFakeMovieDirectDraw final : public Tarrok::CMovieDirectDraw {
public:
    // The DirectDraw holds only a reference to this, so the log must outlive it.
    struct CLog {
        std::mutex mutex;
        std::vector<std::pair<uint32_t, uint32_t>> modesTried;
        std::vector<std::pair<uint32_t, uint32_t>> refusedModes;
        int shows = 0;
        int verticalBlankWaits = 0;
        std::vector<uint16_t> lastShown;
        uint32_t bitsPerPixel = 16;
        bool alpha32 = false;
        bool refuseLevel = false;
    };
    explicit CFakeMovieDirectDraw(CLog& log) : m_Log(log) {}
    bool SetCooperativeLevel(bool) override { return !m_Log.refuseLevel; }
    bool SetDisplayMode(uint32_t width, uint32_t height, uint32_t) override {
        std::lock_guard lock(m_Log.mutex);
        m_Log.modesTried.emplace_back(width, height);
        // The try is logged before the refusal, so modesTried lists refused modes too. A refusal
        // keeps the last accepted size, 640 by 480 at first.
        for (const auto& mode : m_Log.refusedModes)
            if (mode.first == width && mode.second == height) return false;
        m_Width = width;
        m_Height = height;
        return true;
    }
    void GetScreenSize(uint32_t& width, uint32_t& height) override {
        width = m_Width;
        height = m_Height;
    }
    bool CreatePrimary(bool flipping, std::unique_ptr<CImage>& primary,
                       std::unique_ptr<CImage>& back) override {
        const CPixelFormat format = CPixelFormat::FromCode(
            m_Log.alpha32 ? CPixelFormat::CodeA8R8G8B8 : CPixelFormat::CodeR5G6B5);
        auto make = [&] {
            auto image = std::make_unique<CMemoryImage>();
            image->Create(m_Width, m_Height, format, 0, 1);
            return image;
        };
        primary = make();
        if (flipping) back = make();
        return true;
    }
    bool Show(CImage& image) override {
        std::lock_guard lock(m_Log.mutex);
        ++m_Log.shows;
        CImageLock locked(image, kImageLockRead);
        // With alpha32 set the count of shows still rises, but lastShown stays as it was.
        if (image.m_Format.m_Bpp == 16) {
            const auto* pixels = reinterpret_cast<const uint16_t*>(image.m_pPixels);
            m_Log.lastShown.assign(pixels, pixels + size_t(image.m_Width) * image.m_Height);
        }
        return true;
    }
    bool WaitForVerticalBlank() override {
        std::lock_guard lock(m_Log.mutex);
        ++m_Log.verticalBlankWaits;
        return true;
    }

private:
    CLog& m_Log;
    uint32_t m_Width = 640;
    uint32_t m_Height = 480;
};

inline std::string WriteTempMovie(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("oathvale_" + name + "_" + std::to_string(::getpid()) + ".zqv");
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned. Removing the file is left to the caller.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path.string();
}
