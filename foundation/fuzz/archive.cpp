/*
 * Feeds arbitrary bytes to the saved-game reader as a file's content, then goes through the
 * header, two direct lookups and the sections, object by object and key by key.
 */
#include "foundation/archive.h"
#include "foundation/errors.h"

#include <cstdint>
#include <string_view>

namespace {
void Quiet(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetWarningBoxHook(Quiet);
    CArchiveReader reader("fuzz.sav");
    reader.SetContent(std::string_view(reinterpret_cast<const char*>(data), size));
    reader.CheckHeader();
    // One slot per type letter, sized for the longest list used, the seven u's.
    CKeywordArg values[7];
    int count = 0;
    if (reader.ReadValues("HEAD", "UTC", "uuuuuuu", values, count)) {
        CArchiveReader::FreeValues(values, "uuuuuuu");
    }
    if (reader.FindKeyValues("VERSION", "udbs", values, count)) {
        CArchiveReader::FreeValues(values, "udbs");
    }
    const char* sections[] = {"Adv", "Int", "HEAD"};
    for (const char* section : sections) {
        if (!reader.FindSection(section, false)) continue;
        CString className;
        unsigned id = 0;
        CString key;
        CString value;
        bool end = false;
        // The cap of 64 objects per section bounds the run; alternating the flag covers both
        // object forms.
        for (int objects = 0; objects < 64 && reader.NextObject(objects % 2 == 0, className, id);
             ++objects) {
            while (reader.NextKey(key, value, end) && !end) {
                if (CArchiveReader::ParseValues(value.c_str(), "sdub", values, count)) {
                    // Freeing takes the same letters as the parse, since an s slot holds a heap
                    // copy.
                    CArchiveReader::FreeValues(values, "sdub");
                }
            }
            reader.SkipBlock();
        }
    }
    return 0;
}
