/*
 * Turns text with links written as @fiche,page[words] into display text and a list of links. For
 * "see @12,3[old oak]" the display text is "see old#oak" and the link has fiche 12, page 3 and
 * occurrence 0.
 */
#include "frontend/link_markup.h"

#include <climits>
#include <string_view>

namespace {

// A decimal value with an optional sign, read up to the first other character; 0 without
// digits, held within the int range.
int ParseDecimal(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Pinning the value just above INT_MAX keeps further digits from overflowing the long
        // long.
        if (value > INT_MAX) value = INT_MAX + 1LL;
    }
    if (negative) return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int CountOccurrences(std::u16string_view text, std::u16string_view word) {
    // An empty word matches everywhere without advancing, so the loop would never end.
    if (word.empty()) return 0;
    int count = 0;
    for (std::size_t at = text.find(word); at != std::u16string_view::npos;
         at = text.find(word, at + word.size()))
        ++count;
    return count;
}

} // namespace

void ParseLinkMarkup(const CWString& text, CWString& displayed, std::vector<CBDLink>& links) {
    const std::u16string_view source = text.View();
    std::u16string out;
    std::size_t position = 0;
    while (position < source.size()) {
        const std::size_t at = source.find(u'@', position);
        if (at == std::u16string_view::npos) break;
        const std::size_t open = source.find(u'[', at + 1);
        const std::size_t close =
            open == std::u16string_view::npos ? open : source.find(u']', open + 1);
        if (close == std::u16string_view::npos) {
            // Without a complete bracket pair the @ is ordinary text and is copied too.
            out.append(source.substr(position, at + 1 - position));
            position = at + 1;
            continue;
        }
        out.append(source.substr(position, at - position));
        CBDLink link;
        const std::u16string_view target = source.substr(at + 1, open - at - 1);
        const std::size_t comma = target.find(u',');
        if (!target.empty()) link.fiche = ParseDecimal(target.substr(0, comma));
        // The page keeps its default unless something follows the comma; a negative one becomes 1,
        // while 0 stays.
        if (comma != std::u16string_view::npos && comma + 1 < target.size()) {
            const int page = ParseDecimal(target.substr(comma + 1));
            link.page = page < 0 ? 1 : page;
        }
        const std::u16string_view shown = source.substr(open + 1, close - open - 1);
        std::u16string joined(shown);
        for (char16_t& c : joined)
            if (c == u' ') c = u'#';
        link.shown = CWString(shown);
        // Counted before the words are appended, so it is a zero-based index that includes plain
        // text: in "cat @1[cat]" the link has occurrence 1.
        link.occurrence = CountOccurrences(out, joined);
        out.append(joined);
        links.push_back(std::move(link));
        position = close + 1;
    }
    if (position < source.size()) out.append(source.substr(position));
    displayed = CWString(std::u16string_view(out));
}
