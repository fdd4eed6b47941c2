#include "shell/movie.h"

#include "foundation/token_reader.h"

#include <cstdint>
#include <utility>

std::vector<CMovieSubtitle> ReadMovieTiming(std::string_view bytes) {
    CTokenReader reader;
    reader.SetContent(bytes);
    std::vector<CMovieSubtitle> entries;
    for (;;) {
        CMovieSubtitle entry;
        entry.m_Id = reader.ReadInt();
        entry.m_Start = reader.ReadInt();
        entry.m_End = reader.ReadInt();
        if (reader.IsEOF()) return entries;
        entries.push_back(std::move(entry));
    }
}

void CSubtitleCursor::Reset(std::vector<CMovieSubtitle> entries) {
    m_Entries = std::move(entries);
    m_Current = m_Entries.empty() ? -1 : 0;
}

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
    if (entry.m_End < t) ++m_Current;
    return nullptr;
}
