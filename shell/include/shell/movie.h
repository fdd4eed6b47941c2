#pragma once

#include "foundation/wstring.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

class CImage;

// One subtitle of a movie: the catalog's text for the timing entry's id (empty when the catalog
// has none) shown from start to end, in milliseconds of movie time.
struct CMovieSubtitle {
    int m_Id = 0;
    CWString m_Text;
    int m_Start = 0;
    int m_End = 0;
};

// Reads a ".tmc" timing file to its end with the token reader: words across lines (empty lines and
// "//" comments skipped), three an entry (text id, start, end), each word counted by its leading
// run of letters, digits and '_' ("-1" reads as 0, a number past the int range as its limit). A
// last entry short of three words is dropped; a word whose value holds a letter or '_' is no
// number and makes the whole file unusable (false).
bool ReadMovieTiming(std::string_view bytes, std::vector<CMovieSubtitle>& entries);

// Which subtitle a presented frame shows. Entries are in time order; a frame past the current
// entry's end moves on to the next one and shows nothing itself.
class CSubtitleCursor {
public:
    static constexpr int kFramesPerSecond = 15;

    // Without entries there is no current entry (-1).
    void Reset(std::vector<CMovieSubtitle> entries);
    // The subtitle to draw over the frame, or null.
    const CMovieSubtitle* OnFrame(int frameNumber);
    int GetCurrent() const { return m_Current; }

    static int64_t MovieTime(int frameNumber) {
        return static_cast<int64_t>(frameNumber) * 1000 / kFramesPerSecond;
    }

private:
    std::vector<CMovieSubtitle> m_Entries;
    int m_Current = -1;
};

// Plays folder + name + ".zqv" full screen with the subtitles of subtitle folder + name + ".cat"
// and timing folder + name + ".tmc" when both exist, until it ends or the player presses Enter,
// Escape or Space. False when the movie is not found or does not open. A null font name gives
// "Times".
bool PlayMovie(const char* movieFolder, const char* name, const char* subtitleFolder,
               const char* timingFolder, const char* fontName, int fontSize);

// How PlayMovie reaches what lies outside the shell; the game's are built on the data roots'
// archives and the platform's text drawing, tests install their own.
struct CMovieHooks {
    // A file of its own on the root's archive, positioned at the member's data; null when the
    // root has no archive or the archive no such member.
    std::FILE* (*OpenArchiveMember)(int root, const char* path) = nullptr;
    // Draws a subtitle into the screen with the movie's font.
    void (*DrawSubtitle)(CImage& screen, const CWString& text, const char* fontName,
                         int fontSize) = nullptr;
};
CMovieHooks& GetMovieHooks();

// Fills the shell's services with PlayMovie for the logo movies.
void InstallMovieServices();
