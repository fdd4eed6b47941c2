#pragma once

#include "foundation/text_reader.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Maps the items of the three inventory kinds (0 objects, 1 clues, 2 destinations) to their icon
// numbers, read from the side's "SCRIPT_ICONS" text file.
class CIconsDatabase : public CTextReader {
public:
    static constexpr int kKinds = 3;
    // An entry never named in the file.
    static constexpr uint32_t kUnset = 0x88888888;
    // Tables are made for item numbers below this; a larger one is a bad line.
    static constexpr uint32_t kMaxItems = 1u << 20;

    CIconsDatabase() = default;
    ~CIconsDatabase() override;

    // False when the file cannot be read or its header is wrong; a bad line throws
    // "Icons Database,\n\n[ligne <n>]: Erreur de syntaxe.".
    bool Load(const char* fileName);
    bool LoadContent(std::string_view bytes);
    // The lower half of the item's entry; an unset entry's for an item the file does not cover.
    uint16_t GetIconNumber(int kind, uint32_t item) const;

    uint32_t GetCount(int kind) const;
    uint32_t GetEntry(int kind, uint32_t item) const;

private:
    bool ReadEntries();

    std::vector<uint32_t> m_Tables[kKinds];
};
