#include "shell/movie.h"

#include "foundation/text_reader.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr int kLineSize = 1024;

// One decimal integer, an optional minus sign first; nothing else in the word.
bool ParseWord(const char* word, size_t length, int& value) {
    size_t i = word[0] == '-' ? 1 : 0;
    if (i == length) return false;
    int64_t number = 0;
    for (; i < length; ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
        number = number * 10 + (word[i] - '0');
        if (number > INT32_MAX) return false;
    }
    value = static_cast<int>(word[0] == '-' ? -number : number);
    return true;
}

} // namespace

bool ReadMovieTiming(std::string_view bytes, std::vector<CMovieSubtitle>& entries) {
    entries.clear();
    CTextReader reader;
    reader.SetContent(bytes);
    char line[kLineSize];
    int numbers[3] = {0, 0, 0};
    int count = 0;
    while (reader.ReadLine(line, sizeof line)) {
        for (const char* word = CTextReader::SkipBlanks(line); word;
             word = CTextReader::NextToken(word)) {
            const char* end = CTextReader::FindBlank(word);
            const size_t length = end ? static_cast<size_t>(end - word) : std::strlen(word);
            if (!ParseWord(word, length, numbers[count])) {
                entries.clear();
                return false;
            }
            if (++count == 3) {
                CMovieSubtitle entry;
                entry.m_Id = numbers[0];
                entry.m_Start = numbers[1];
                entry.m_End = numbers[2];
                entries.push_back(std::move(entry));
                count = 0;
            }
        }
    }
    return true;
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
