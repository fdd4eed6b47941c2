// Play by sight: what a person finds in the frames the game draws, by colour, and the arrow keys
// steered by it. The steering reads nothing of the game but the picture.
#pragma once

#include "game_player.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace game_play {

struct CRgb {
    int r, g, b;
};

// A kind of colour the eye looks for.
using CKind = bool (*)(const CRgb&);

// The hero's blue clothes, the keeper's red robe, the cross's gold, the subtitles' light green
// and cyan, the narrator's white, and the ink of an item's picture on the panel.
inline bool IsHero(const CRgb& c) {
    return c.b >= 70 && c.b > c.r + 30 && c.b > c.g + 15;
}
inline bool IsKeeper(const CRgb& c) {
    return c.r >= 100 && c.g < 70 && c.b < 80 && c.r > c.g + 50;
}
inline bool IsCross(const CRgb& c) {
    return c.r > 140 && c.b < 80 && c.r > c.b + 90 && c.g * 2 > c.r;
}
inline bool IsSubtitle(const CRgb& c) {
    return c.g > 185 && c.r < 180;
}
// The narrator's white, greyed where the font smooths it on the dark box behind the line: a grey
// with no tint, lighter than any of the places' walls and grounds.
inline bool IsNarration(const CRgb& c) {
    const int low = std::min({c.r, c.g, c.b}), high = std::max({c.r, c.g, c.b});
    return low > 165 && high - low <= 10;
}
inline bool IsItemInk(const CRgb& c) {
    return c.r > 200 && c.g > 180 && c.b > 110 && c.b < 170;
}

// What the frame shows of one kind of colour inside a band of rows: how many pixels, and the box
// around them.
struct CBlob {
    int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    float X() const { return float(left + right) / 2; }
};

class CSight {
public:
    explicit CSight(CPlayHost*& host) : m_pHost(host) {}

    CBlob Find(CKind kind, int top = 120, int bottom = 480, int left = 0, int right = 640) const {
        CBlob blob;
        const CHeadlessHost& frames = m_pHost->GetFrames();
        const std::vector<uint16_t>& pixels = frames.GetFrame();
        const int width = frames.GetFrameWidth(), height = frames.GetFrameHeight();
        const bool rgb565 = frames.IsFrameRgb565();
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
                const uint16_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                const CRgb c = rgb565 ? CRgb{(p >> 11 & 31) * 255 / 31, (p >> 5 & 63) * 255 / 63,
                                             (p & 31) * 255 / 31}
                                      : CRgb{(p >> 10 & 31) * 255 / 31, (p >> 5 & 31) * 255 / 31,
                                             (p & 31) * 255 / 31};
                if (!kind(c)) continue;
                ++blob.count;
                blob.left = std::min(blob.left, x);
                blob.right = std::max(blob.right, x);
                blob.top = std::min(blob.top, y);
                blob.bottom = std::max(blob.bottom, y);
            }
        return blob;
    }
    // The lines show above the panel's height, and lower while the panel is up: the people's
    // in their colours, the narrator's in white.
    bool Subtitled(bool panelUp = false) const {
        const int bottom = panelUp ? 475 : 390;
        return Find(IsSubtitle, 320, bottom, 200, 640).count > 20 ||
               Find(IsNarration, 320, bottom, 200, 640).count > 40;
    }

private:
    CPlayHost*& m_pHost;
};

// The arrow keys steered by what the picture shows: a step forward, the hero's move against the
// aim seen, a turn toward the aim by the angle between the two, and so on until the hero's feet are
// near the aim's foot (within `near` of the hero's height on the screen).
class CSightSteering {
public:
    CSightSteering(CPlayer& player, CPlayHost*& host, const CSight& sight)
        : m_Player(player), m_pHost(host), m_Sight(sight) {}

    // Called once a frame while no input is queued; true once there.
    bool Approach(CKind aim, float below, float near) {
        const CBlob hero = m_Sight.Find(IsHero), target = m_Sight.Find(aim);
        if (hero.count < 20 || target.count < 4) {
            // Out of the picture: the camera, which turns to follow the hero, has turned away
            // from the aim, or another camera has taken over. The hero turns round toward the
            // side where the aim was last seen and walks on, then by smaller turns, until the
            // aim shows again.
            m_Measuring = false;
            if (m_Lost++ % 2 == 0)
                Hold(m_LastSide > 0 ? kRightKey : kLeftKey, m_Lost == 1 ? 15 : 6);
            else
                Hold(kUpKey, 10);
            return false;
        }
        m_Lost = 0;
        const float height = float(hero.bottom - hero.top);
        const float fx = hero.X(), fy = float(hero.bottom);
        const float tx = target.X(), ty = float(target.bottom) + below * height;
        const float dx = tx - fx, dy = ty - fy;
        m_LastSide = dx > 0.0f ? 1 : -1;
        if (m_Measuring) {
            m_Measuring = false;
            // The hero's move seen against the aim: the camera turns to follow him, which moves
            // the whole picture but not the way between the two.
            const float mx = m_FromX - dx, my = m_FromY - dy;
            // A step that moved nothing: the hero stands against what he walks to.
            if (std::hypot(mx, my) < 2.0f && std::hypot(dx, dy) < 2.0f * height) return true;
            if (std::hypot(mx, my) >= 2.0f) {
                // The angle from the hero's move to the aim, clockwise on the screen.
                const float angle = std::atan2(mx * dy - my * dx, mx * dx + my * dy) * 57.29578f;
                if (std::fabs(angle) > 20.0f) {
                    const int frames = std::clamp(int(std::fabs(angle) / 12.0f), 1, 6);
                    Hold(angle > 0 ? kRightKey : kLeftKey, frames);
                    return false;
                }
            }
        }
        if (std::hypot(dx, dy) < near * height) return true;
        m_FromX = dx;
        m_FromY = dy;
        m_Measuring = true;
        Hold(kUpKey, 2);
        return false;
    }
    // One step forward, toward what it aims at; or the up key held that many frames.
    void Step(int frames = 1) { Hold(kUpKey, frames); }

private:
    void Hold(uint32_t key, int frames) {
        m_Player.Later([this, key] { Push(key, true); });
        m_Player.Wait(frames);
        m_Player.Later([this, key] { Push(key, false); });
        m_Player.Wait(3);
    }
    void Push(uint32_t key, bool down) {
        CHostEvent event = CPlayHost::Event(CHostEventKind::Key);
        event.scanCode = key;
        event.down = down;
        m_pHost->Push(event);
    }

    CPlayer& m_Player;
    CPlayHost*& m_pHost;
    const CSight& m_Sight;
    bool m_Measuring = false;
    int m_Lost = 0, m_LastSide = 1;
    float m_FromX = 0.0f, m_FromY = 0.0f;
};

// The lines gone through: Enter while a subtitle shows, until none has shown for a while.
inline void HearTheLines(CPlayer& player, const CSight& sight, const std::string& name,
                         bool panelUp = false) {
    auto quiet = std::make_shared<int>(0);
    auto heard = std::make_shared<int>(0);
    player.Add(
        name,
        [&player, &sight, quiet, heard, panelUp] {
            if (sight.Subtitled(panelUp)) {
                *quiet = 0;
                if (++*heard % 4 == 0) player.Key(kEnterKey);
                return false;
            }
            return *heard > 0 && ++*quiet > 30;
        },
        [] {});
}

// Greets the character of that colour where the hero stands: the action key, and again a step
// nearer when no line comes.
inline void Greet(CPlayer& player, CSightSteering& steering, const CSight& sight, CKind who,
                  const std::string& name) {
    auto tries = std::make_shared<int>(0);
    auto waited = std::make_shared<int>(0);
    player.Add(
        name,
        [&player, &steering, &sight, who, tries, waited] {
            if (sight.Subtitled()) return true;
            if (++*waited < 10) return false;
            *waited = 0;
            if (++*tries > 60) player.Fail("no one answers");
            // By turns a few steps to the character's front, nearer the camera, and a few toward
            // his feet, which turns the hero to face him.
            if (*tries > 1) steering.Approach(who, (*tries / 4) % 2 ? 1.0f : 0.3f, 0.1f);
            player.Key(kSpaceKey);
            return false;
        },
        [] {});
}

} // namespace game_play
