// Play by sight: what a person finds in the frames the game draws, by colour, and the arrow keys
// steered by it. The steering reads nothing of the game but the picture.
#pragma once

#include "game_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game_play {

struct CRgb {
    int r, g, b;
};

// A kind of colour the eye looks for.
using CKind = bool (*)(const CRgb&);

// The hero's blue clothes, the keeper's red robe (the chapter's sage wears it), the ford's guard
// in his leather jerkin, the cross's gold, the subtitles' light green and cyan, the narrator's
// white, the ink of an item's picture on the panel and the light ink of the display's signs.
inline bool IsHero(const CRgb& c) {
    return c.b >= 70 && c.b > c.r + 30 && c.b > c.g + 15;
}
inline bool IsKeeper(const CRgb& c) {
    return c.r >= 100 && c.g < 70 && c.b < 80 && c.r > c.g + 50;
}
inline bool IsGuard(const CRgb& c) {
    return c.r >= 130 && c.r - c.g >= 35 && c.g - c.b >= 35 && c.b < 100 && c.r - c.b < 140;
}
inline bool IsCross(const CRgb& c) {
    return c.r > 140 && c.b < 80 && c.r > c.b + 90 && c.g * 2 > c.r;
}
// The cross's gold in the ford's grass, told from the guard's leather, which the village's
// kind takes too.
inline bool IsGold(const CRgb& c) {
    return c.r > 200 && c.g > 130 && c.b < 100 && c.r - c.b > 140;
}
inline bool IsSubtitle(const CRgb& c) {
    return c.g > 185 && c.r < 180;
}
// The hero's lines are light green, the others' answers light cyan.
inline bool IsHeroLine(const CRgb& c) {
    return IsSubtitle(c) && c.g - c.b > 50;
}
inline bool IsAnswerLine(const CRgb& c) {
    return IsSubtitle(c) && c.g - c.b < 30;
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
inline bool IsSignInk(const CRgb& c) {
    return c.r > 215 && c.g > 205 && c.b > 160 && c.b < 215;
}
// The gold frames of the panel's tabs and of the display's main button.
inline bool IsFrameGold(const CRgb& c) {
    return c.r >= 185 && c.r <= 212 && c.g >= 155 && c.g <= 182 && c.b >= 75 && c.b <= 102;
}

// The display's second choice, the crossed swords, between x 125 and 165 on its bottom row.
constexpr int kChoiceLeft = 125, kChoiceRight = 165, kButtonsTop = 430;
// The panel's tabs at its left, above the row of its buttons, and its items' row to their right.
constexpr int kTabsLeft = 10, kTabsRight = 48, kTabsTop = 355, kTabsBottom = 436;
constexpr int kItemsLeft = 48, kItemsRight = 220;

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
    // The frame's pixels as the last look read them.
    const std::vector<uint16_t>& Pixels() const { return m_pHost->GetFrames().GetFrame(); }
    // The lines show above the panel's height, and lower while the panel is up: the people's
    // in their colours, the narrator's in white.
    bool Subtitled(bool panelUp = false) const {
        const int bottom = panelUp ? 475 : 390;
        return Spoken(panelUp) || Find(IsNarration, 320, bottom, 200, 640).count > 40;
    }
    // A line of the people's, not the narrator's.
    bool Spoken(bool panelUp = false) const {
        return Find(IsSubtitle, 320, panelUp ? 475 : 390, 200, 640).count > 20;
    }
    // A line of the hero's own, and one of the character he talks to.
    bool HeroSpeaks() const { return Find(IsHeroLine, 320, 390, 200, 640).count > 20; }
    bool Answered() const { return Find(IsAnswerLine, 320, 390, 200, 640).count > 20; }
    // The display's two choices of a fight offered: its second, the crossed swords.
    bool Offered() const {
        return Find(IsSignInk, kButtonsTop, 480, kChoiceLeft, kChoiceRight).count > 30;
    }
    // The panel up: its gold frame at the bottom left of the screen, with the display beside it.
    bool PanelShown() const { return Find(IsFrameGold, 350, 480, 0, 210).count > 300; }
    // The items on the panel's row, left to right, each the box of its picture's ink.
    std::vector<CBlob> PanelItems() const {
        std::vector<CBlob> items;
        for (int x = kItemsLeft; x < kItemsRight; ++x) {
            const CBlob column = Find(IsItemInk, 350, 480, x, x + 1);
            if (column.count == 0) continue;
            if (items.empty() || x > items.back().right + 10) items.push_back(CBlob{});
            CBlob& item = items.back();
            item.count += column.count;
            item.left = std::min(item.left, x);
            item.right = x;
            item.top = std::min(item.top, column.top);
            item.bottom = std::max(item.bottom, column.bottom);
        }
        return items;
    }
    // What the picture shows, in words, for a play that fails: the hero, a line, the display's
    // choices, the panel.
    std::string Describe() const {
        char text[96];
        const CBlob hero = Find(IsHero);
        if (hero.count >= 20)
            std::snprintf(text, sizeof text, "the hero at x %.0f, his feet at y %d, %d high",
                          double(hero.X()), hero.bottom, hero.bottom - hero.top);
        else
            std::snprintf(text, sizeof text, "no hero");
        std::string seen = text;
        seen += HeroSpeaks()       ? ", the hero's line"
                : Answered()       ? ", an answer's line"
                : Subtitled(false) ? ", the narrator's line"
                : Subtitled(true)  ? ", a line above the panel"
                                   : ", no line";
        if (Offered()) seen += ", the display's two choices";
        if (PanelShown()) seen += ", the panel up";
        return seen;
    }

private:
    CPlayHost*& m_pHost;
};

// The floor as a person sees it: flat, in perspective, seen from three units above it by a view
// 76 degrees across the picture's 640 pixels, which tilts down to follow the hero. The tilt is read
// off the hero's figure, whose blue shows from his feet to his shoulders, 1.42 units up: the two
// ends of a figure of known height standing on the floor tell how far he stands and how much the
// view looks down. Spots on the floor are then in units, across (right) and ahead of the view.
// A figure is a body with depth: the lowest blue is the near edge of his feet, some kFeetBefore
// short of where he stands, and the highest the far edge of his shoulders' top, some
// kShouldersBeyond past it (half the depth of his legs and of his chest seen from the front,
// a little more seen from aside). Read as if both ends stood at his middle, the tilt comes out
// more than half a degree steep, and every spot some 10 % near.
class CFloorSight {
public:
    struct CSpot {
        float x = 0.0f, z = 0.0f;
        CSpot operator-(const CSpot& o) const { return {x - o.x, z - o.z}; }
        float Length() const { return std::hypot(x, z); }
        // Its bearing in degrees, clockwise from straight ahead seen from above.
        float Bearing() const { return std::atan2(x, z) * 57.29578f; }
        // The spot turned about the view's foot by `degrees` of bearing.
        CSpot Turned(float degrees) const {
            const float a = degrees / 57.29578f, c = std::cos(a), s = std::sin(a);
            return {x * c + z * s, z * c - x * s};
        }
        // The spot moved `units` farther from the view's foot.
        CSpot Farther(float units) const {
            const float r = Length();
            return r > 1e-3f ? CSpot{x * (r + units) / r, z * (r + units) / r} : *this;
        }
    };
    static constexpr float kEye = 3.0f, kShoulders = 1.42f;
    static constexpr float kFeetBefore = 0.12f, kShouldersBeyond = 0.15f;

    // Reads the tilt off the hero's figure; false while he does not show (or shows cut).
    bool Read(const CSight& sight) {
        const CBlob hero = sight.Find(IsHero);
        if (hero.count < 20 || hero.bottom - hero.top < 12) return false;
        const float feet = std::atan((float(hero.bottom) + 1.0f - kCentreY) / kFocal);
        const float top = std::atan((float(hero.top) - kCentreY) / kFocal);
        // Both ends at his middle: kEye tan(tilt + top) = (kEye - kShoulders) tan(tilt + feet),
        // from the small angles' answer on by Newton's steps.
        float tilt = ((kEye - kShoulders) * feet - kEye * top) / kShoulders;
        for (int i = 0; i < 8; ++i) {
            const float a = tilt + top, b = tilt + feet;
            const float g = kEye * std::tan(a) - (kEye - kShoulders) * std::tan(b);
            const float slope = kEye / (std::cos(a) * std::cos(a)) -
                                (kEye - kShoulders) / (std::cos(b) * std::cos(b));
            if (std::fabs(slope) < 1e-6f) break;
            tilt -= g / slope;
        }
        if (!(tilt > -0.5f && tilt < 1.2f) || !(tilt + top > 1e-3f)) return false;
        // Then each end where it lies: the tilt at which the distance the feet tell, less
        // kFeetBefore, is the one the shoulders tell, plus kShouldersBeyond. That gap is their
        // sum at the tilt above and falls without bound as the shoulders' ray nears the level:
        // halved down to it between the two.
        const auto gap = [&](float t) {
            return kEye / std::tan(t + feet) + kFeetBefore -
                   (kEye - kShoulders) / std::tan(t + top) + kShouldersBeyond;
        };
        float level = -top + 1e-3f, steep = tilt;
        for (int i = 0; i < 30; ++i) {
            const float t = (level + steep) / 2;
            (gap(t) > 0.0f ? steep : level) = t;
        }
        m_Tilt = (level + steep) / 2;
        m_Hero = Under(hero.X(), float(hero.bottom) + 1.0f, 0.0f).Farther(kFeetBefore);
        return true;
    }
    // The hero's feet.
    CSpot Hero() const { return m_Hero; }
    // The floor under a point `height` units up that shows at (x, y).
    CSpot Under(float x, float y, float height) const {
        const float v = y - kCentreY;
        const float down = v * std::cos(m_Tilt) + kFocal * std::sin(m_Tilt);
        const float ahead = kFocal * std::cos(m_Tilt) - v * std::sin(m_Tilt);
        if (down <= 1e-3f) return {0.0f, 1e4f}; // at or above the horizon
        const float t = (kEye - height) / down;
        return {(x - kCentreX) * t, ahead * t};
    }
    // Where a figure stands whose shoulders' top shows at `top` (the keeper's and the sage's robe,
    // the guard's jerkin: the same body as the hero's), and a thing whose foot shows at `bottom`
    // on the floor.
    CSpot Figure(const CBlob& blob) const {
        return Under(blob.X(), float(blob.top), kShoulders).Farther(-kShouldersBeyond);
    }
    CSpot Thing(const CBlob& blob) const { return Under(blob.X(), float(blob.bottom) + 1.0f, 0); }

private:
    static constexpr float kCentreX = 320.0f, kCentreY = 240.0f;
    // 320 / tan(38 degrees).
    static constexpr float kFocal = 409.6f;
    float m_Tilt = 0.0f;
    CSpot m_Hero;
};

// A person's hands on the keys, timed by the clock however seldom he looks: a key held for a
// time goes down with the next frame the program shows and up at the frame nearest that time
// after; a key held until let go goes up with the next frame after its release. The frames pass
// what is due to `send`, the window's hands.
class CTimedKeys {
public:
    using Clock = std::chrono::steady_clock;

    void Hold(uint32_t key, int ms) { m_Queued.push_back({key, ms, {}}); }
    void Press(uint32_t key) { m_Queued.push_back({key, -1, {}}); }
    void Release(uint32_t key) { m_Released.push_back(key); }
    // No key down or asked for, and the last let go at least `ms` ago.
    bool Still(int ms) const {
        return m_Queued.empty() && m_Held.empty() && m_Released.empty() &&
               Clock::now() - m_LetGo >= std::chrono::milliseconds(ms);
    }
    // The lengths of the timed holds as sent, in ms, key by key in turn.
    const std::vector<std::pair<uint32_t, int>>& GetHeld() const { return m_Lengths; }

    // Once a frame the program shows.
    void Frame(const std::function<void(uint32_t key, bool down)>& send) {
        const Clock::time_point now = Clock::now();
        if (m_LastFrame != Clock::time_point{}) m_Gap = now - m_LastFrame;
        m_LastFrame = now;
        for (const uint32_t key : m_Released)
            for (size_t i = 0; i < m_Held.size(); ++i)
                if (m_Held[i].key == key && m_Held[i].ms < 0) Up(i--, now, send);
        m_Released.clear();
        for (size_t i = 0; i < m_Held.size(); ++i)
            if (m_Held[i].ms >= 0 &&
                now + m_Gap / 2 >= m_Held[i].down + std::chrono::milliseconds(m_Held[i].ms))
                Up(i--, now, send);
        for (CHeld& held : m_Queued) {
            held.down = now;
            send(held.key, true);
            m_Held.push_back(held);
        }
        m_Queued.clear();
    }

private:
    struct CHeld {
        uint32_t key;
        int ms;
        Clock::time_point down;
    };
    static int Ms(Clock::duration d) {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }
    void Up(size_t i, Clock::time_point now, const std::function<void(uint32_t, bool)>& send) {
        send(m_Held[i].key, false);
        if (m_Held[i].ms >= 0) m_Lengths.emplace_back(m_Held[i].key, Ms(now - m_Held[i].down));
        m_Held.erase(m_Held.begin() + std::ptrdiff_t(i));
        m_LetGo = now;
    }

    std::vector<CHeld> m_Queued, m_Held;
    std::vector<uint32_t> m_Released;
    std::vector<std::pair<uint32_t, int>> m_Lengths;
    Clock::time_point m_LastFrame{}, m_LetGo{};
    Clock::duration m_Gap{};
};

// The arrow keys steered by what the picture shows: a step forward, the hero's move against the
// aim seen, a turn toward the aim by the angle between the two, and so on until the hero's feet are
// near the aim's foot (within `near` of the hero's height on the screen). The aim's foot is
// `below` the hero's height under the foot of what the aim shows, and `beside` it to the right
// (to the left when negative).
class CSightSteering {
public:
    // The player, failing, tells what the picture shows and where the hero was last seen.
    CSightSteering(CPlayer& player, const CSight& sight) : m_Player(player), m_Sight(sight) {
        m_Player.SetSight([this] {
            std::string seen = m_Sight.Describe();
            if (m_SeenAt >= 0) {
                char text[96];
                std::snprintf(text, sizeof text, "; the hero last seen at x %.0f, y %.0f, look %ld",
                              double(m_SeenX), double(m_SeenY), m_SeenAt);
                seen += text;
            }
            return seen;
        });
    }

    // How else than by coming within `near` of it an approach reaches its aim: the hero stands
    // against what he walks to (two steps move him nothing); the hero hides the aim once he
    // stands within half his height of it (he stands before it, between it and the camera).
    enum EArrival : unsigned { kAgainst = 1, kHiding = 2 };

    // Keys held by the clock from now on (a look then waits until the hero has stood a moment
    // after the last key), in place of the play's queued input.
    void UseKeys(CTimedKeys* keys) { m_pKeys = keys; }

    // Called once a frame while no input is queued; true once there. The hero turns when his
    // move is more than `tolerance` degrees off the way to the aim.
    bool Approach(CKind aim, float below, float near, float beside = 0.0f,
                  unsigned arrivals = kAgainst, float tolerance = 20.0f, int stepFrames = 2) {
        if (m_pKeys && !m_pKeys->Still(kSettleMs)) return false;
        // A move measured toward another aim says nothing of this one.
        if (aim != m_Aim || below != m_Below || beside != m_Beside) {
            m_Aim = aim;
            m_Below = below;
            m_Beside = beside;
            m_Measuring = m_Backing = false;
            m_Blocked = 0;
        }
        const CBlob hero = m_Sight.Find(IsHero), target = m_Sight.Find(aim);
        if ((arrivals & kHiding) && hero.count >= 20 && target.count < 4 && m_Close) return true;
        if (hero.count < 20 || target.count < 4) {
            // Out of the picture: the camera, which turns to follow the hero, has turned away
            // from the aim, or another camera has taken over. The hero turns round toward the
            // side where the aim was last seen and walks on, then by smaller turns, until the
            // aim shows again.
            m_Measuring = m_Backing = false;
            if (m_Lost++ % 2 == 0)
                Hold(m_LastSide > 0 ? kRightKey : kLeftKey, m_Lost == 1 ? 15 : 6);
            else
                Hold(kUpKey, 10);
            return false;
        }
        m_Lost = 0;
        const float height = float(hero.bottom - hero.top);
        const float fx = hero.X(), fy = float(hero.bottom);
        m_SeenX = fx;
        m_SeenY = fy;
        m_SeenAt = m_Player.GetFrames();
        const float tx = target.X() + beside * height, ty = float(target.bottom) + below * height;
        const float dx = tx - fx, dy = ty - fy;
        m_LastSide = dx > 0.0f ? 1 : -1;
        m_Close = std::hypot(dx, dy) < 0.5f * height;
        if (m_Measuring) {
            m_Measuring = false;
            // The hero's move seen against the aim: the camera turns to follow him, which moves
            // the whole picture but not the way between the two.
            float mx = m_FromX - dx, my = m_FromY - dy;
            // A step back shows the way the hero faces, backwards.
            const bool backed = m_Backing;
            m_Backing = false;
            if (backed) {
                mx = -mx;
                my = -my;
            }
            // Two steps that moved nothing: the hero stands against what he walks to, or against
            // a wall or someone on the way.
            m_Blocked = std::hypot(mx, my) < 2.0f ? m_Blocked + 1 : 0;
            if ((arrivals & kAgainst) && m_Blocked >= 2 && std::hypot(dx, dy) < 2.0f * height) {
                m_Blocked = 0;
                return true;
            }
            // Stuck, not sliding along what stops him. Which way he faces is not seen while he
            // stands: a step back shows it, and when that moves nothing either, a quarter turn.
            if (backed && m_Blocked > 0) {
                m_Blocked = 0;
                Hold(kRightKey, 8);
                return false;
            }
            if (m_Blocked >= 6) {
                m_Blocked = 0;
                m_FromX = dx;
                m_FromY = dy;
                m_Measuring = m_Backing = true;
                Hold(kDownKey, 2);
                return false;
            }
            if (std::hypot(mx, my) >= 2.0f) {
                // The angle from the hero's move to the aim, clockwise on the screen.
                const float angle = std::atan2(mx * dy - my * dx, mx * dx + my * dy) * 57.29578f;
                if (std::fabs(angle) > tolerance) {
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
        Hold(kUpKey, stepFrames);
        return false;
    }
    // One step forward, toward what it aims at; or the up key held that many frames.
    void Step(int frames = 1) { Hold(kUpKey, frames); }
    // The hero turned where he stands, by holding the right arrow that many frames (the left
    // when negative).
    void Turn(int frames) {
        m_Measuring = m_Backing = false;
        Hold(frames > 0 ? kRightKey : kLeftKey, std::abs(frames));
    }
    // One step back, the hero still facing the way he faced.
    void StepBack() {
        m_Measuring = m_Backing = false;
        Hold(kDownKey, 2);
    }

private:
    // A key held for as long as `frames` of the play's steady pace, however long the frames
    // last: the hero turns and walks by the time a key is held.
    void Hold(uint32_t key, int frames) {
        if (m_pKeys) {
            m_pKeys->Hold(key, frames * kFrameMs);
            return;
        }
        m_Player.Later([this, key] { m_Player.Press(key, true); });
        m_Player.WaitFor(frames * kFrameMs);
        m_Player.Later([this, key] { m_Player.Press(key, false); });
        m_Player.Wait(3);
    }

    // After a key held by the clock, the wait before the next look: the three frames of the
    // queued play's.
    static constexpr int kSettleMs = 3 * kFrameMs;

    CPlayer& m_Player;
    const CSight& m_Sight;
    CTimedKeys* m_pKeys = nullptr;
    bool m_Measuring = false, m_Backing = false, m_Close = false;
    int m_Lost = 0, m_LastSide = 1, m_Blocked = 0;
    float m_FromX = 0.0f, m_FromY = 0.0f;
    float m_SeenX = 0.0f, m_SeenY = 0.0f;
    long m_SeenAt = -1;
    CKind m_Aim = nullptr;
    float m_Below = 0.0f, m_Beside = 0.0f;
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

// Two looks at the same thing that show it in the same place, within `slack` pixels: a figure
// standing still, but for the idle sway of his head.
inline bool Unmoved(const CBlob& a, const CBlob& b, int slack = 2) {
    return a.count > 0 && std::abs(a.left - b.left) <= slack &&
           std::abs(a.right - b.right) <= slack && std::abs(a.top - b.top) <= slack &&
           std::abs(a.bottom - b.bottom) <= slack;
}

// The status of a character's conversation (the dialog event of that id) once the hero is away
// from him, and closed if it closes before the next talk's answer, which ends the watch: the
// character's turn back to his aim and his pause end it a moment after the hero has left, in a
// window sometimes once the hero is on his way back.
inline void KeepTheStatus(CPlayer& player, unsigned& status, unsigned dialog) {
    player.Add(
        "away", [] { return true; },
        [&player, &status, dialog] {
            const auto now = [dialog] {
                const Event* event = FindGameEvent(dialog);
                return event ? event->m_Status : ~0u;
            };
            status = now();
            player.Watch([&status, now] {
                if (now() == kDialogClosed) status = kDialogClosed;
            });
        });
}

// Where a route's two answers of a character must have come from, in degrees round from his
// front: the first from beyond `first`, the second from between `secondLow` and `secondHigh`.
struct CAnswerSides {
    float first, secondLow, secondHigh;
};

// The sides of a character's two answers against those asked. A side is found only where the
// hero was (-1 where he could not be found, no number where he stood on the character's point):
// that is checked first, with the sides, whatever the bounds; found sides are held to the bounds.
inline void ExpectTheSides(const char* name, float first, float second, const CAnswerSides& sides) {
    EXPECT_GE(first, 0.0f) << "the hero was not found when the " << name << " first answered ("
                           << first << ")";
    EXPECT_GE(second, 0.0f) << "the hero was not found when the " << name << " answered again ("
                            << second << ")";
    if (!(first >= 0.0f && second >= 0.0f)) return;
    EXPECT_GT(first, sides.first) << name;
    EXPECT_GT(second, sides.secondLow) << name;
    EXPECT_LT(second, sides.secondHigh) << name;
}

// Where a person stands to talk to a character, in hero's heights on the screen from the foot of
// what the character shows: `farBelow`, `farBeside`, a place beyond his conversation's reach on
// the side chosen, from which the hero walks in toward the character's own foot, `footBelow`
// under the foot of what he shows, until within `reach` of it.
struct CTalkSide {
    float farBelow, farBeside, footBelow, reach;
};

// Talks to the character of that colour as the README tells a person to: from a place on the side
// chosen out of his reach, in to within a step of him, which turns the hero to face him; the hero
// stopped, he lets the character finish his greeting and his turn toward the hero (the picture of
// both stands still a while), then presses Space. While no line comes (a line in the people's
// colours: the narrator's white tells of something else), a turn or a step back and in to him
// again, or away and back, the picture still again, and Space again. `tries` counts the presses.
inline void TalkTo(CPlayer& player, CSightSteering& steering, const CSight& sight, CKind who,
                   const std::string& name, std::shared_ptr<int> tries, const CTalkSide& side) {
    player.Add(
        "out of reach of " + name,
        [&steering, who, side] {
            return steering.Approach(who, side.farBelow, 0.15f, side.farBeside, 0);
        },
        [] {});
    const auto walkIn = [&steering, who, side](float reach) {
        return steering.Approach(who, side.footBelow, reach, 0.0f,
                                 CSightSteering::kAgainst | CSightSteering::kHiding, 8.0f, 1);
    };
    player.Add(
        "within a step of " + name, [walkIn, side] { return walkIn(side.reach); }, [] {});
    struct CLook {
        CBlob hero, him;
        int still = 0, heroStill = 0, waited = 0, restless = 0;
        bool pressed = false, back = false, away = false;
    };
    auto look = std::make_shared<CLook>();
    player.Add(
        name + " answers",
        [&player, &steering, &sight, who, look, tries, walkIn, side, name] {
            if (sight.Spoken()) return true;
            if (look->away) {
                look->away = !steering.Approach(who, side.farBelow, 0.15f, side.farBeside, 0);
                look->back = !look->away;
                return false;
            }
            if (look->back) {
                look->back = !walkIn(*tries % 8 == 0 ? side.reach : side.reach / 2);
                return false;
            }
            const CBlob hero = sight.Find(IsHero), him = sight.Find(who);
            // The character hidden behind the hero stands as still as the hero; the edge of him
            // that shows beside the hero sways with his head.
            const bool himStill =
                Unmoved(him, look->him, 4) || (him.count == 0 && look->him.count == 0);
            // The hero hidden behind him stands as still as he does.
            const bool heroHidden = hero.count < 20 && look->hero.count < 20 && him.count > 0;
            look->heroStill = Unmoved(hero, look->hero) || heroHidden ? look->heroStill + 1 : 0;
            look->still = look->heroStill > 0 && himStill ? look->still + 1 : 0;
            look->hero = hero;
            look->him = him;
            if (look->pressed) {
                if (++look->waited < 15) return false;
                look->pressed = false;
                look->waited = 0;
                if (*tries >= 20) player.Fail("no answer after " + std::to_string(*tries));
                look->still = look->heroStill = 0;
                // The hero may not face him quite, or stand too far from him in depth, and the
                // picture shows little of either: a turn to one side where he stands, then
                // farther to the other, then farther to the first, and after those a step back
                // and in to him again, nearer than before. Where that fails too, he goes away
                // out of the character's reach and comes back to a step from him, as at first:
                // the conversation begins again, and the character turns to him anew.
                static constexpr int kSweep[] = {2, -4, 6};
                if (const int turn = (*tries - 1) % 4; turn < 3) {
                    steering.Turn(kSweep[turn]);
                    return false;
                }
                if (*tries % 8 == 0) {
                    look->away = true;
                    return false;
                }
                steering.StepBack();
                look->back = true;
                return false;
            }
            // A sliver of him beside the hero may never stand still: the hero, still a while,
            // is enough then. Where the two overlap, his sway may keep the hero's part in sight
            // from standing still: after a long wait the hero presses all the same.
            if (look->still < 8 && look->heroStill < 40 && ++look->restless < 100) return false;
            // Told with the route's steps, for a run that fails.
            std::fprintf(stderr,
                         "press %d for %s at look %ld: still %d, hero still %d, waited %d\n",
                         *tries + 1, name.c_str(), player.GetFrames(), look->still, look->heroStill,
                         look->restless);
            look->restless = 0;
            ++*tries;
            player.Key(kSpaceKey);
            look->pressed = true;
            return false;
        },
        [] {});
}

// A new game from the login screen to the village with the keeper in sight: a click anywhere
// ends the opening walk.
inline void NewGameToTheKeeper(CPlayer& player, const CSight& sight, const std::string& snapshot) {
    NewGameFromTheLogin(player);
    player.Add(
        "the village",
        [&sight] { return sight.Find(IsHero).count > 50 && sight.Find(IsKeeper, 0).count == 0; },
        [&player] {
            player.Wait(20);
            player.ClickAt(320, 240);
        });
    player.Add(
        "the keeper in sight", [&sight] { return sight.Find(IsKeeper).count > 8; },
        [&player, snapshot] { player.Snapshot(snapshot); });
}

// How the intro ended: the quest, the chapter and the side that the first chapter began with,
// read once in the frame the chapter shows: the game sets the side and opens the quest and its
// first chapter in the one turn that starts the play.
struct CIntroEnd {
    unsigned quest = 0, chapter = 0;
    int side = -1;
};
inline void KeepTheFirstChapter(CPlayer& player, CIntroEnd& end) {
    player.Add(
        "the first chapter",
        [] {
            return Game() && Game()->GetState() == CGame::kPlay &&
                   Game()->GetEngine()->GetChapter() == 1;
        },
        [&end] {
            end.quest = Game()->GetEngine()->GetQuest();
            end.chapter = Game()->GetEngine()->GetChapter();
            end.side = Game()->GetSide();
        });
}

// An item's picture on the panel, told by its shape.
using CPicture = bool (*)(const CSight&, const CBlob&);

// The cross's picture: an upright crossed above its middle by one unbroken bar of more than three
// fifths of its height. The lantern is as tall but narrower; the key's bar is as long but the key
// short; the mistletoe's berries stand apart from its sprig.
inline bool IsTheCrossPicture(const CSight& sight, const CBlob& item) {
    const int height = item.bottom - item.top + 1;
    if (height < 20) return false;
    for (int y = item.top; y < item.top + height / 2; ++y) {
        int run = 0, longest = 0;
        for (int x = item.left; x <= item.right; ++x) {
            run = sight.Find(IsItemInk, y, y + 1, x, x + 1).count > 0 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest * 5 > height * 3) return true;
    }
    return false;
}

// The mistletoe's picture: a sprig as tall as the cross, slanting down to the right, so that the
// ink of its lowest row lies well right of that of its top row (the berries stand apart beside
// it, above its foot). The cross, the lantern and the key stand upright.
inline bool IsTheMistletoePicture(const CSight& sight, const CBlob& item) {
    if (item.bottom - item.top + 1 < 20) return false;
    const CBlob top = sight.Find(IsItemInk, item.top, item.top + 2, item.left, item.right + 1);
    const CBlob foot =
        sight.Find(IsItemInk, item.bottom - 1, item.bottom + 1, item.left, item.right + 1);
    return top.count > 0 && foot.count > 0 && foot.X() - top.X() >= 4.0f;
}

// What the hero stands before picked up, as the README tells a person: the action key where he
// stands, and again a step nearer while the picture still shows it on the ground; after a few
// such tries, from a place beside it, left and right by turns, a walk in to a step from it, which
// turns him to face it (he may stand over it, or past it, facing away), and the action key again.
// Gone from the ground, it may only be hidden by the hero: it is taken once its picture shows on
// the panel, slid up by a right click, on the objects' page (its top tab), and down again. Not
// there, he tries again from beside it. The picture is kept under `snapshot` unless it is empty.
inline void PickUp(CPlayer& player, CSightSteering& steering, const CSight& sight, CKind item,
                   CPicture picture, const std::string& name, const std::string& snapshot) {
    enum class EPhase { kPress, kAside, kIn, kPanelUp, kTab, kLook, kPanelDown };
    struct CTries {
        EPhase phase = EPhase::kPress;
        int tries = 0, waited = 0, gone = 0, shown = 0;
        bool taken = false;
    };
    player.Add(
        name,
        [&player, &steering, &sight, item, picture, pick = std::make_shared<CTries>()] {
            const auto again = [&player, pick] {
                if (pick->tries > 12)
                    player.Fail("it is not taken after " + std::to_string(pick->tries) +
                                " presses");
                pick->phase = EPhase::kAside;
            };
            switch (pick->phase) {
            case EPhase::kAside:
                if (steering.Approach(item, 0.0f, 0.15f, pick->tries % 2 ? -1.2f : 1.2f, 0))
                    pick->phase = EPhase::kIn;
                return false;
            case EPhase::kIn:
                if (!steering.Approach(item, 0.0f, 0.45f, 0.0f,
                                       CSightSteering::kAgainst | CSightSteering::kHiding, 8.0f, 1))
                    return false;
                pick->phase = EPhase::kPress;
                pick->waited = pick->gone = 0;
                ++pick->tries;
                player.Key(kSpaceKey);
                return false;
            case EPhase::kPress:
                if (sight.Find(item).count == 0) {
                    // Gone a moment, not a frame that missed it.
                    if (++pick->gone >= 8) {
                        pick->gone = pick->waited = pick->shown = 0;
                        pick->phase = EPhase::kPanelUp;
                    }
                    return false;
                }
                pick->gone = 0;
                // The hero bends for a second or two before it leaves the ground.
                if (++pick->waited < 25) return false;
                pick->waited = 0;
                if (pick->tries >= 4) {
                    again();
                    return false;
                }
                if (pick->tries++ > 0) steering.Approach(item, 0.0f, 0.05f);
                player.Key(kSpaceKey);
                return false;
            case EPhase::kPanelUp:
                // A right click where nothing is, again every few seconds: the panel comes up
                // only once the hero has done bending.
                pick->shown = sight.PanelShown() ? pick->shown + 1 : 0;
                if (pick->shown >= 15) {
                    pick->phase = EPhase::kTab;
                    return false;
                }
                if (pick->waited++ % 60 == 0) player.ClickAt(320, 120, 1);
                if (pick->waited > 400) player.Fail("the panel does not come up");
                return false;
            case EPhase::kTab: {
                const CBlob tabs =
                    sight.Find(IsFrameGold, kTabsTop, kTabsBottom, kTabsLeft, kTabsRight);
                if (tabs.count > 0) player.ClickAt(int(tabs.X()), tabs.top + 14);
                pick->phase = EPhase::kLook;
                pick->waited = 0;
                return false;
            }
            case EPhase::kLook:
                for (const CBlob& shown : sight.PanelItems())
                    pick->taken = pick->taken || picture(sight, shown);
                if (pick->taken || ++pick->waited > 20) {
                    pick->phase = EPhase::kPanelDown;
                    pick->waited = pick->shown = 0;
                }
                return false;
            case EPhase::kPanelDown:
                pick->shown = sight.PanelShown() ? 0 : pick->shown + 1;
                if (pick->shown >= 10) {
                    if (pick->taken) return true;
                    // Hidden by the hero, not taken.
                    std::fprintf(stderr, "not on the panel after press %d\n", pick->tries);
                    again();
                    return false;
                }
                if (pick->waited++ % 60 == 0) player.ClickAt(320, 120, 1);
                if (pick->waited > 400) player.Fail("the panel does not go down");
                return false;
            }
            return false;
        },
        [&player, snapshot] {
            if (!snapshot.empty()) player.Snapshot(snapshot);
        });
}

// The lines of a character's topic gone through up to the fight he offers, which the display's
// two choices show; the offer left standing. Enter at the hero's own line only, the first time a
// look shows it: the character's answer comes after it, and the offer only after that, so that
// the key cannot reach the display, where it would take the first choice and withdraw the offer.
// The character's answer runs its time.
inline void HearUpToTheOffer(CPlayer& player, const CSight& sight, const std::string& name,
                             std::function<void()> then) {
    struct CHeard {
        int looks = 0;
        bool pressed = false;
    };
    player.Add(
        name,
        [&player, &sight, heard = std::make_shared<CHeard>()] {
            if (sight.Offered()) return true;
            const bool hers = sight.HeroSpeaks();
            if (hers && !heard->pressed) player.Key(kEnterKey);
            heard->pressed = hers;
            if (++heard->looks > 600) player.Fail("no fight offered");
            return false;
        },
        std::move(then));
}

// The panel slid up by a right click, and the first item's picture on it clicked. The items' row
// begins right of the tabs, whose chosen one is lit in about the items' ink.
inline void ClickTheItemOnThePanel(CPlayer& player, const CSight& sight,
                                   const std::string& snapshot) {
    constexpr int kItemsLeft = 48, kItemsRight = 220;
    player.Add(
        "the panel", [] { return true; }, [&player] { player.ClickAt(320, 240, 1); });
    player.Add(
        "the item on the panel",
        [&sight, steady = std::make_shared<int>(0), top = std::make_shared<int>(-1)] {
            // Clicked once the panel has stopped sliding: the picture in one place for a while.
            const CBlob ink = sight.Find(IsItemInk, 350, 480, kItemsLeft, kItemsRight);
            *steady = ink.count > 30 && ink.top == *top ? *steady + 1 : 0;
            *top = ink.top;
            return *steady >= 8;
        },
        [&player, &sight, snapshot] {
            const CBlob ink = sight.Find(IsItemInk, 350, 480, kItemsLeft, kItemsRight);
            player.Snapshot(snapshot);
            player.ClickAt(int(ink.X()), (ink.top + ink.bottom) / 2);
        });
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
