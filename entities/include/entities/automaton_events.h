#pragma once

#include <string_view>

class CObjectList;

// The automaton event table: a first line "#EVENT" in double quotes, then one quoted event name
// a line until a quoted "#TAG" line or the end of the text. Each name becomes a named object
// whose id is its number, counted from 0 in file order.
class CAutoEventScript {
public:
    // Reads the file from the data roots into the table (emptied first). Throws the domain
    // error "Script événements automate:\n..." when the file is missing, unreadable or broken.
    static void Load(const char* fileName, CObjectList& table);
    // The same over a text already read.
    static void Parse(std::string_view text, CObjectList& table);
};
