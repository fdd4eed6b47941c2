#pragma once

#include "foundation/wstring.h"

#include <vector>

// Links inside a database block's text: '@', a target ("fiche" or "fiche,page"), '[', the shown
// text, ']'. The displayed text carries the shown text with its blanks turned into '#' (drawn as
// blanks, never broken); each link keeps its shown text with blanks and how many times the same
// '#' text occurs earlier in the displayed text, which tells the hypertext widget which
// occurrence is the link.
struct CBDLink {
    bool seen = false;        // the target page has been seen
    bool targetActive = true; // only links to active fiches are clickable
    int fiche = -1;           // -1: an empty target, a link that leads nowhere
    int page = 1;
    CWString shown;
    int occurrence = 0;
};

// An at sign without a '[' and then a ']' after it is copied as text.
void ParseLinkMarkup(const CWString& text, CWString& displayed, std::vector<CBDLink>& links);
