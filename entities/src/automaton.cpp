/*
 * Reads an automaton script into named animation states and answers which state follows an event.
 * Load reads the ".aut" text whole, and Parse then walks it line by line, having its loader
 * callback fetch a state's animation before the state is added. The callback goes to the animation
 * cache of the owning CAutomateRes, whose use counts Clear later lowers, so the owner must still
 * exist then. Transition targets stay names until FindTransition looks them up, so a script may
 * name a state it defines further down.
 */
#include "entities/automaton.h"

#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "automaton_text.h"
#include "entities/anim_cache.h"
#include "foundation/errors.h"
#include "foundation/object_list.h"
#include "foundation/random.h"
#include "foundation/virtual_file.h"

// One generator for all callers, built at the first call, so a draw made anywhere moves the
// sequence for everyone.
CRandom& EntityRandom() {
    static CRandom generator;
    return generator;
}

// Scales r from 0..32767 to 0..n and cuts to an index: r = 16384 with n = 3 gives about 1.5, so 1.
// A draw at the top of the range can reach n itself, hence the clamp to n - 1.
int RandomPick(int r, int n) {
    const float scaled = static_cast<float>(r) * 0.000030518509f * static_cast<float>(n);
    const int k = static_cast<int>(scaled);
    return k >= n ? n - 1 : (k < 0 ? 0 : k);
}

// The event table is kept by pointer and must still exist when Parse runs. CAutomateRes passes its
// own id as cacheId, which becomes the key of the cache entries.
CAutomate::CAutomate(const char* name, const char* folder, const CObjectList* eventTable,
                     int cacheId)
    : m_Name(name ? name : ""), m_Folder(folder ? folder : ""), m_pEventTable(eventTable),
      m_CacheId(cacheId) {}

CAutomate::~CAutomate() = default;

CAutomateState* CAutomate::FindState(const char* name) {
    if (!name) return nullptr;
    auto it = m_States.find(name);
    return it == m_States.end() ? nullptr : &it->second;
}

// Returns the existing state when the name is already there. m_pDefault may point straight at the
// map's element, since inserting others does not move it.
CAutomateState& CAutomate::AddState(const char* name) {
    auto [it, added] = m_States.try_emplace(name);
    if (added) {
        it->second.m_Name = name;
        if (it->first == "pause") m_pDefault = &it->second;
    }
    return it->second;
}

// Null when the state is null, has no transition for the event, or names an undefined target. It
// does not fall back to the "default" transitions, which are stored under event 0.
CAutomateState* CAutomate::FindTransition(const CAutomateState* state, int event, bool random) {
    if (!state) return nullptr;
    auto [first, last] = state->m_Transitions.equal_range(event);
    if (first == last) return nullptr;
    auto chosen = first;
    if (random) {
        const auto n = std::distance(first, last);
        // Draws only when there is a real choice, so a single target leaves the shared random
        // sequence untouched.
        if (n > 1) std::advance(chosen, RandomPick(EntityRandom().Next(), static_cast<int>(n)));
    }
    return FindState(chosen->second.GetText());
}

namespace {

// Tokens are runs without blanks or texts in double quotes (quotes removed); false on a quote
// that is never closed.
bool Tokenize(std::string_view line, std::vector<std::string>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
        } else if (line[i] == '"') {
            // A quote counts only at the start of a token: "a b"c gives the tokens a b and c,
            // while x"y stays one token.
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            tokens.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t end = i;
            while (end < line.size() && !IsBlank(line[end])) ++end;
            tokens.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool IsIgnoredLine(const std::vector<std::string>& tokens) {
    static constexpr const char* kIgnored[] = {"perso", "Perso", "PERSO",
                                               "paths", "PATHS", "Paths"};
    if (tokens.empty()) return false;
    for (const char* word : kIgnored)
        if (tokens[0] == word) return true;
    return false;
}

// The non-empty lines of a text, numbered from 1 as they stand in the file.
class CLineSource {
public:
    explicit CLineSource(std::string_view text) : m_Text(text) {}
    bool Next(std::string_view& line) {
        while (m_Position < m_Text.size()) {
            size_t end = m_Text.find('\n', m_Position);
            if (end == std::string_view::npos) end = m_Text.size();
            std::string_view raw = m_Text.substr(m_Position, end - m_Position);
            // May step one past the end when the last line has no newline; the loop test then ends
            // the walk.
            m_Position = end + 1;
            ++m_Number;
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            line = Trim(raw);
            if (!line.empty()) return true;
        }
        return false;
    }
    unsigned GetNumber() const { return m_Number; }

private:
    std::string_view m_Text;
    size_t m_Position = 0;
    unsigned m_Number = 0;
};

// Unknown words are ignored. For example, "rotation=2" has '2' at index 9 and sets m_Rotation to
// 2.
void ReadFlag(const std::string& token, CAutomateState& state) {
    if (token == "break")
        state.m_Break = 1;
    else if (token == "direct")
        state.m_Direct = 0;
    else if (token == "nocolli")
        state.m_NoColli = 1;
    else if (token == "static")
        state.m_Static = 1;
    else if (token == "standby")
        state.m_Standby = 1;
    else if (token == "volatile")
        state.m_Volatile = 1;
    else if (token.size() >= 10 && token.starts_with("rotation") &&
             (token[9] == '1' || token[9] == '2'))
        state.m_Rotation = token[9] - '0'; // the ninth character is not looked at
}

} // namespace

bool CAutomate::Parse(std::string_view text, const char* path, const AnimationLoader& loader) {
    CLineSource lines(text);
    std::vector<std::string> tokens;
    std::string_view line;
    auto syntaxError = [&] {
        WarningMessage("Script %s:\nErreur de syntaxe ligne #%u...", path, lines.GetNumber());
        return false;
    };
    while (true) {
        // Running out of lines before "end" is a syntax error, so a cut-off script is refused.
        if (!lines.Next(line) || !Tokenize(line, tokens)) return syntaxError();
        if (tokens.empty()) continue;
        if (tokens[0] == "end") return true;
        if (IsIgnoredLine(tokens)) continue;
        if (tokens.size() < 2) return syntaxError();

        // Refers into tokens, which the next Tokenize call clears, so it must not be used once the
        // transitions are being read.
        const std::string& name = tokens[0];
        const bool known = m_States.count(name) != 0;
        // Flags go to a scratch state first, because a name met before keeps its first flags and
        // last frame and only gains transitions.
        CAutomateState flags;
        for (size_t i = 2; i < tokens.size(); ++i) ReadFlag(tokens[i], flags);
        int32_t frameCount = 0;
        if (!loader(name.c_str(), tokens[1].c_str(), frameCount)) {
            WarningMessage("Automate \"%s\":\nproblème sur chargement anim \"%s\" ( état \"%s\" "
                           ")\nfichier DB inexistant ou invalide...",
                           m_Name.GetText(), tokens[1].c_str(), name.c_str());
            return false;
        }
        CAutomateState& state = AddState(name.c_str());
        if (!known) {
            // Last frame index: 30 frames give 29. INT32_MIN is kept as it is because subtracting
            // 1 would overflow.
            state.m_LastFrame =
                frameCount == INT32_MIN ? INT32_MIN : static_cast<int32_t>(frameCount - 1);
            state.m_Break = flags.m_Break;
            state.m_Direct = flags.m_Direct;
            state.m_Static = flags.m_Static;
            state.m_NoColli = flags.m_NoColli;
            state.m_Rotation = flags.m_Rotation;
            state.m_Volatile = flags.m_Volatile;
            state.m_Standby = flags.m_Standby;
        }

        // Its transitions, between "{" and "}".
        do {
            if (!lines.Next(line) || !Tokenize(line, tokens)) return syntaxError();
        } while (IsIgnoredLine(tokens));
        if (tokens.empty() || tokens[0] != "{") return syntaxError();
        while (true) {
            if (!lines.Next(line) || !Tokenize(line, tokens)) return syntaxError();
            if (tokens.empty() || IsIgnoredLine(tokens)) continue;
            if (tokens[0] == "}") break;
            if (tokens.size() < 2) return syntaxError();
            int32_t event = 0;
            if (tokens[0] != "default") {
                const CNamedObject* entry =
                    m_pEventTable ? m_pEventTable->FindByName(tokens[0].c_str()) : nullptr;
                if (!entry) {
                    // An unregistered event costs only its own line; the rest of the script is
                    // still read.
                    WarningMessage("Script %s:\névénement %s pas enregistré...", path,
                                   tokens[0].c_str());
                    continue;
                }
                event = entry->GetId();
            }
            state.m_Transitions.emplace(event, CString(tokens[1].c_str()));
        }
    }
}

bool CAutomate::Load(CAutomateRes* owner, uint8_t skeletonFlag) {
    m_pOwner = owner;
    m_SkeletonFlag = skeletonFlag;
    CString path(m_Folder);
    // No separator is added, so a non-empty m_Folder must end with one: "auto/" and "guard" give
    // "auto/guard.aut".
    path.Append(m_Name.GetText());
    path.Append(".aut");
    std::string text;
    CVirtualFile file;
    bool read = file.Open(path.GetText(), kVfRead | kVfShareRead);
    if (read) {
        const int64_t size = file.GetSize();
        // A negative size counts as a failed read and must be caught before the resize. An empty
        // file passes here and fails in Parse for want of "end".
        read = size >= 0;
        if (read) {
            text.resize(static_cast<size_t>(size));
            read = size == 0 || file.ReadAll(text.data());
        }
    }
    if (!read) {
        WarningMessage("%s:\nFile not found...", path.GetText());
        return false;
    }
    return Parse(text, path.GetText(),
                 [&](const char* state, const char* animation, int32_t& frameCount) {
                     // The state's name, not the animation's, names the cache entry, which is how
                     // Clear finds it again. Without an owner the load fails.
                     return owner && CAnimCache::Get(*owner, state, animation, m_CacheId,
                                                     frameCount, skeletonFlag != 0) != nullptr;
                 });
}

void CAutomate::Clear() {
    if (m_pOwner) {
        for (auto& [name, state] : m_States) {
            CAnimCacheEntry* entry = m_pOwner->FindAnimation(name.c_str(), m_CacheId);
            if (entry) --entry->m_UseCount;
        }
    }
    // Reset together with the map, since it points at one of its elements.
    m_pDefault = nullptr;
    m_States.clear();
}
