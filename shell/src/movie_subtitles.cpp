/*
 * Reads a movie's timing file into subtitle entries and picks the entry due at each frame. The
 * file is a run of words taken in threes: id, start and end. The cursor then walks the entries in
 * file order and never goes back, so they have to be listed in playing order.
 */
#include "shell/movie.h"

#include "foundation/token_reader.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

// A word's value as a number: empty reads as 0, digits as their value up to the int limit.
bool WordNumber(const CString& word, int& value) {
    int64_t number = 0;
    for (const char c : std::string_view(word.c_str())) {
        if (c < '0' || c > '9') return false;
        // Clamping at every digit keeps the 64-bit product from overflowing however long the word
        // is: 2147483648 becomes 2147483647.
        number = std::min<int64_t>(number * 10 + (c - '0'), INT32_MAX);
    }
    value = static_cast<int>(number);
    return true;
}

} // namespace

bool ReadMovieTiming(std::string_view bytes, std::vector<CMovieSubtitle>& entries) {
    entries.clear();
    CTokenReader reader;
    reader.SetContent(bytes);
    for (;;) {
        int numbers[3];
        for (int& number : numbers) {
            const CString word = reader.NextWord();
            if (reader.IsEOF()) return true; // a short last entry is dropped
            if (!WordNumber(word, number)) {
                // One bad word discards the entries already read, so the caller never gets a
                // partial list.
                entries.clear();
                return false;
            }
        }
        CMovieSubtitle entry;
        entry.m_Id = numbers[0];
        entry.m_Start = numbers[1];
        entry.m_End = numbers[2];
        entries.push_back(std::move(entry));
    }
}

void CSubtitleCursor::Reset(std::vector<CMovieSubtitle> entries) {
    m_Entries = std::move(entries);
    m_Current = m_Entries.empty() ? -1 : 0;
}

// Moves on by at most one entry per call. With an entry from 100 to 200, time 150 returns it,
// while time 201 steps past it and returns null, so the next entry can appear on the following
// call at the earliest. The pointer refers into m_Entries and is valid until Reset.
const CMovieSubtitle* CSubtitleCursor::OnFrame(int frameNumber) {
    if (m_Current < 0 || m_Current >= static_cast<int>(m_Entries.size())) return nullptr;
    const CMovieSubtitle& entry = m_Entries[static_cast<size_t>(m_Current)];
    const int64_t t = MovieTime(frameNumber);
    if (t >= entry.m_Start) {
        if (t > entry.m_End) {
            ++m_Current;
            return nullptr;
        }
        return &entry;
    }
    // Reached only before the start, so it skips entries that end before they start: with start
    // 300 and end 100, time 150 drops the entry instead of holding up those behind it until 300.
    if (entry.m_End < t) ++m_Current;
    return nullptr;
}
