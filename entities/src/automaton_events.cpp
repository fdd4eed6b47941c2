/*
 * Reads an event table, a text with one quoted name per line, into a list of named objects
 * numbered from 0 in file order. Load brings the whole file into memory and hands it to Parse,
 * which demands the #EVENT header first and then gathers names until #TAG or the end of the text.
 * Bad input leaves through ThrowError before the caller's table is touched.
 */
#include "entities/automaton_events.h"

#include <cstdint>
#include <string>

#include "automaton_text.h"
#include "foundation/errors.h"
#include "foundation/object_list.h"
#include "foundation/virtual_file.h"

namespace {

[[noreturn]] void SyntaxError() {
    ThrowError("Script événements automate:\nerreur de syntaxe...");
}

} // namespace

void CAutoEventScript::Parse(std::string_view text, CObjectList& table) {
    // Built aside, so a broken table leaves the previous one whole.
    CObjectList events;
    bool first = true;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trim(text.substr(position, end - position));
        position = end + 1;
        if (line.empty()) continue;
        // The length test matters for a line holding a single quote: that character is both first
        // and last, so the line would otherwise pass as an empty name.
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') SyntaxError();
        const std::string name(line.substr(1, line.size() - 2));
        if (first) {
            if (name != "#EVENT") SyntaxError();
            first = false;
            continue;
        }
        if (name == "#TAG") break;
        events.Insert(new CNamedObject(name.c_str(), events.GetCount(), 0));
    }
    if (first) SyntaxError();
    table.DeleteAll();
    table.Splice(events);
}

void CAutoEventScript::Load(const char* fileName, CObjectList& table) {
    CVirtualFile file;
    if (!fileName || !file.Open(fileName, kVfRead | kVfShareRead))
        ThrowError("Script événements automate:\nfichier introuvable...");
    const int64_t size = file.GetSize();
    std::string text;
    if (size < 0) ThrowError("Script événements automate:\nerreur de lecture...");
    text.resize(static_cast<size_t>(size));
    if (size > 0 && !file.ReadAll(text.data()))
        ThrowError("Script événements automate:\nerreur de lecture...");
    Parse(text, table);
}
