/*
 * Turns an interface template into widgets. Parse builds the path and opens the file; ParseWords
 * collects the words after a kind keyword and, when the next keyword arrives, has the maker
 * registered for that kind create the widget under the root. Makers sit in a table shared by the
 * whole program, filled with the standard kinds at the first lookup. The root gets its parameters
 * from the MAIN block and is created last, after its children.
 */
#include "foundation/errors.h"
#include "foundation/token_reader.h"
#include "widgets/toolkit.h"
#include "widgets/widget_interface.h"

#include <array>
#include <vector>

namespace {

constexpr int kMaxWords = 200;
constexpr int kKindCount = 12;

// Both arrays are indexed by kind. m_Warned outlives a single template, so an unavailable kind is
// reported once per run of the program.
struct CKindTable {
    std::array<CWidgetMaker, kKindCount> m_Makers{};
    std::array<bool, kKindCount> m_Warned{};
};

CKindTable& Kinds() {
    static CKindTable table;
    return table;
}

struct CKeyword {
    const char* m_Text;
    int m_Kind;
};

// Keywords other than the kinds.
constexpr int kRem = -2, kVirtual = -3, kEndKeyword = -4, kNone = -1;

constexpr CKeyword kKeywords[] = {
    {"REM", kRem},
    {"VIRTUAL", kVirtual},
    {"MAIN", kWidgetMain},
    {"BOUTON", kWidgetBouton},
    {"STATIQUE", kWidgetStatique},
    {"COMMUTATEUR", kWidgetCommutateur},
    {"EDIT", kWidgetEdit},
    {"SLIDER", kWidgetSlider},
    {"STATIQUEMULTI", kWidgetStatiqueMulti},
    {"GROUPECOMMUTATEURS", kWidgetGroupeCommutateurs},
    {"LISTBOX", kWidgetListBox},
    {"TAB", kWidgetTab},
    {"STATIQUEMULTIHYPER", kWidgetStatiqueMultiHyper},
    {"BITMAP", kWidgetBitmap},
    {"END", kEndKeyword},
};

// Whole words are compared without regard to case, so STATIQUE never matches STATIQUEMULTI. Any
// other word is a parameter.
int KeywordOf(const CString& word) {
    for (const CKeyword& keyword : kKeywords) {
        if (word.CompareNoCase(keyword.m_Text) == 0) return keyword.m_Kind;
    }
    return kNone;
}

const char* KindName(int kind) {
    for (const CKeyword& keyword : kKeywords) {
        if (keyword.m_Kind == kind) return keyword.m_Text;
    }
    return "?";
}

} // namespace

void RegisterStandardWidgetKinds();

void RegisterWidgetKind(int kind, CWidgetMaker maker) {
    if (kind > 0 && kind < kKindCount) Kinds().m_Makers[static_cast<size_t>(kind)] = maker;
}

CWidgetMaker GetWidgetMaker(int kind) {
    // The static initializer runs the registration once, before the first look into the table.
    static const bool registered = (RegisterStandardWidgetKinds(), true);
    (void)registered;
    if (kind <= 0 || kind >= kKindCount) return nullptr;
    return Kinds().m_Makers[static_cast<size_t>(kind)];
}

bool CWidgetInterface::Parse(const char* templateName) {
    const CWidgetToolkit& toolkit = GetWidgetToolkit();
    const CString path = toolkit.m_InterfaceDir + "Int" + (templateName ? templateName : "") +
                         toolkit.m_TemplateSuffix;
    CTokenReader reader;
    // A template that does not open only causes a warning: ParseWords still runs, and the result
    // is true either way.
    if (!reader.Open(path.c_str()))
        WarningMessage("CWidgetInterface::Parse - Template non trouvé (nom:%s) !", path.c_str());
    ParseWords(reader);
    return true;
}

void CWidgetInterface::ParseWords(CTokenReader& reader) {

    std::vector<CString> words(kMaxWords);
    int kind = kNone;
    int count = 0;
    bool comment = false;
    bool stop = false;
    bool cut = false;

    // Builds the block that has just ended, while its words are still in the buffer. A keyword
    // without parameters builds nothing, and neither do words that follow no kind.
    auto build = [&](int pendingKind, int pendingCount) {
        if (pendingCount == 0 || pendingKind == kNone) return;
        if (pendingKind == kWidgetMain) {
            m_pRoot->ParseParams(words.data(), pendingCount);
            return;
        }
        CWidgetMaker maker = GetWidgetMaker(pendingKind);
        if (!maker) {
            bool& warned = Kinds().m_Warned[static_cast<size_t>(pendingKind)];
            if (!warned) {
                warned = true;
                WarningMessage("CWidgetInterface::Parse - Type de widget non disponible (%s) !",
                               KindName(pendingKind));
            }
            return;
        }
        // The widget joins the tree before it reads its parameters, and Create comes after both,
        // once the parameters are known.
        CWidgetObjet* widget = maker(GetSoundBank());
        m_pRoot->AddChild(widget);
        widget->ParseParams(words.data(), pendingCount);
        widget->Create();
    };

    for (;;) {
        CString word = reader.NextWord();
        // The end of the file builds nothing, so the last block needs a keyword after it, such as
        // END.
        if (reader.IsEOF()) break;
        // The branches below overwrite kind and count, but build needs the values of the block
        // that is ending.
        const int pendingKind = kind;
        const int pendingCount = count;
        const int keyword = comment ? kNone : KeywordOf(word);
        if (comment) {
            if (word.CompareNoCase("REM") == 0) comment = false;
        } else if (keyword == kRem) {
            // A comment also ends the current block. In BOUTON 3 a REM x REM b END the button gets
            // the words 3 and a, while b belongs to no kind and is dropped.
            comment = true;
            kind = kNone;
            count = 0;
            build(pendingKind, pendingCount);
        } else if (keyword == kVirtual) {
            m_bVirtual = true;
            kind = kNone;
            count = 0;
            build(pendingKind, pendingCount);
        } else if (keyword >= 0) {
            kind = keyword;
            count = 0;
            build(pendingKind, pendingCount);
        } else if (keyword == kEndKeyword) {
            // Reading goes on to the end of END's line before the loop stops.
            stop = true;
            count = 0;
            build(pendingKind, pendingCount);
        } else if (count < kMaxWords) {
            // Spaces separate words in a template, so a parameter writes them as underscores:
            // Yes_please is stored as Yes please.
            for (int i = 0; i < word.GetLength(); ++i) {
                if (word[i] == '_') word[i] = ' ';
            }
            words[static_cast<size_t>(count++)] = word;
        } else if (!cut) {
            // Only the start of an over-long block is kept; one warning for it.
            cut = true;
            WarnLineError(reader.GetPath(), static_cast<unsigned>(reader.GetLineNumber()),
                          "Bloc de plus de 200 mots: les mots suivants sont ignorés.");
        }
        // A zero count means a new block, which may warn about its own length again.
        if (count == 0) cut = false;
        if (stop && reader.AtLineEnd()) break;
    }
    m_pRoot->Create();
}
