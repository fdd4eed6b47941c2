/*
 * Implements an owning, growable UTF-16 string and a printf-style formatter for wide text. Narrow
 * text enters through AnsiToWide, which calls a replaceable hook with Windows-1252 as the default.
 * Most changes to a string go through the counted Assign and Append, which keep m_pData allocated,
 * m_Capacity at least m_Length + 1 and a terminator at m_pData[m_Length]. Format runs FormatWide
 * into a separate string and assigns the result. Lengths and positions count 16-bit units, not
 * characters.
 */
#include "foundation/wstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Windows-1252 code points of the bytes 0x80..0x9F; the other bytes are their own code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives one unit per byte: 0x80 becomes 0x20AC through the table, while 0xE9 stays 0x00E9.
std::u16string Cp1252ToWide(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (char c : text) {
        // char may be signed; without the cast 0xE9 would be negative, miss the table test and
        // widen to 0xFFE9.
        const unsigned char byte = static_cast<unsigned char>(c);
        result.push_back(byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte);
    }
    return result;
}

// Never null, because SetAnsiToWideHook replaces null with the default; AnsiToWide therefore calls
// it unchecked.
CAnsiToWideHook g_AnsiToWide = Cp1252ToWide;

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

int Clamp(int value, int low, int high) {
    return std::min(std::max(value, low), high);
}

// Counts units up to the terminator; null counts as empty.
size_t Length(const char16_t* text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// Pads with spaces only, so a '0' flag has no effect on text. Width 5 with "abc" adds two spaces,
// before the text or after it when left is set. Longer text is not cut, and a width of -1 means no
// padding.
void AppendPadded(std::u16string& out, std::u16string_view text, int width, bool left) {
    const int pad =
        width > static_cast<int>(text.size()) ? width - static_cast<int>(text.size()) : 0;
    if (!left) out.append(pad, u' ');
    out.append(text);
    if (left) out.append(pad, u' ');
}

} // namespace

void SetAnsiToWideHook(CAnsiToWideHook hook) {
    g_AnsiToWide = hook ? hook : Cp1252ToWide;
}

std::u16string AnsiToWide(std::string_view text) {
    return g_AnsiToWide(text);
}

// Numbers are delegated to snprintf through a rebuilt narrow specification; characters and strings
// are handled here, since snprintf does not take UTF-16. Arguments must match the format in type
// and order, as va_arg cannot check them.
std::u16string FormatWide(const char16_t* format, va_list arguments) {
    std::u16string out;
    if (!format) return out;
    va_list args;
    // Reading from a copy leaves the caller's list where it was.
    va_copy(args, arguments);
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        // %[flags][width][.precision][length]conversion, built into a narrow format for numbers.
        std::string narrow = "%";
        ++p;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            narrow.push_back(static_cast<char>(*p++));
        const bool left = narrow.find('-') != std::string::npos;
        int width = -1;
        if (*p == u'*') {
            width = va_arg(args, int);
            narrow += std::to_string(width);
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') {
                // -1 means no width given, so the max starts the sum from 0: "12" gives 1, then 1
                // * 10 + 2 = 12.
                width = std::max(width, 0) * 10 + (*p - u'0');
                narrow.push_back(static_cast<char>(*p++));
            }
        }
        int precision = -1;
        if (*p == u'.') {
            narrow.push_back('.');
            ++p;
            // A dot without digits means precision 0, so "%.s" yields no text.
            precision = 0;
            if (*p == u'*') {
                precision = va_arg(args, int);
                narrow += std::to_string(precision);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    precision = precision * 10 + (*p - u'0');
                    narrow.push_back(static_cast<char>(*p++));
                }
            }
        }
        // The length is kept apart from the narrow format and put back in standard form: "%-5I64d"
        // becomes "%-5" plus "ll" plus "d".
        enum { kNone, kShort, kLong, kLongLong, kSize, kLongDouble } length = kNone;
        if (*p == u'h') {
            length = kShort;
            ++p;
            if (*p == u'h') ++p;
        } else if (*p == u'l') {
            length = kLong;
            ++p;
            if (*p == u'l') {
                length = kLongLong;
                ++p;
            }
        } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
            length = kLongLong;
            p += 3;
        } else if (*p == u'z') {
            length = kSize;
            ++p;
        } else if (*p == u'L') {
            length = kLongDouble;
            ++p;
        }
        const char16_t conversion = *p;
        // The format ended inside a specification. Leaving the loop drops the unfinished part and
        // keeps the loop's ++p from stepping over the terminator.
        if (!conversion) break;
        char buffer[512];
        switch (conversion) {
        case u'%':
            out.push_back(u'%');
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            const char c = static_cast<char>(conversion);
            int n;
            if (length == kLongLong)
                n = std::snprintf(buffer, sizeof buffer, (narrow + "ll" + c).c_str(),
                                  va_arg(args, long long));
            else if (length == kLong)
                n = std::snprintf(buffer, sizeof buffer, (narrow + "l" + c).c_str(),
                                  va_arg(args, long));
            else if (length == kSize)
                n = std::snprintf(buffer, sizeof buffer, (narrow + "z" + c).c_str(),
                                  va_arg(args, size_t));
            else
                n = std::snprintf(buffer, sizeof buffer, (narrow + c).c_str(), va_arg(args, int));
            // snprintf returns the length it needed, not what it stored, so the copy stops at 511
            // characters: "%600d" gives 511. A negative result on error copies nothing.
            for (int i = 0; i < n && i < static_cast<int>(sizeof buffer) - 1; ++i)
                out.push_back(static_cast<unsigned char>(buffer[i]));
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G': {
            const char c = static_cast<char>(conversion);
            const double value = length == kLongDouble
                                     ? static_cast<double>(va_arg(args, long double))
                                     : va_arg(args, double);
            const int n = std::snprintf(buffer, sizeof buffer, (narrow + c).c_str(), value);
            for (int i = 0; i < n && i < static_cast<int>(sizeof buffer) - 1; ++i)
                out.push_back(static_cast<unsigned char>(buffer[i]));
            break;
        }
        case u'p': {
            // Flags, width and precision are ignored for pointers.
            const int n = std::snprintf(buffer, sizeof buffer, "%p", va_arg(args, void*));
            for (int i = 0; i < n && i < static_cast<int>(sizeof buffer) - 1; ++i)
                out.push_back(static_cast<unsigned char>(buffer[i]));
            break;
        }
        case u'c':
        case u'C': {
            // Characters are promoted to int when passed through "...", so int is what must be
            // read back.
            const int value = va_arg(args, int);
            std::u16string text;
            if (length == kShort || conversion == u'C')
                text = AnsiToWide(std::string(1, static_cast<char>(value)));
            else
                text.assign(1, static_cast<char16_t>(value));
            AppendPadded(out, text, width, left);
            break;
        }
        case u's':
        case u'S': {
            std::u16string text;
            // Plain %s and %ls take UTF-16 text; %hs and %S take narrow text and run it through
            // the hook.
            if (length == kShort || conversion == u'S') {
                const char* bytes = va_arg(args, const char*);
                text = AnsiToWide(bytes ? bytes : "(null)");
            } else {
                const char16_t* wide = va_arg(args, const char16_t*);
                text = wide ? std::u16string(wide, Length(wide)) : u"(null)";
            }
            // Precision cuts before the width pads: "%5.3s" with "abcdef" gives two spaces and
            // "abc". The source must still be terminated, because its full length is measured
            // first.
            if (precision >= 0 && precision < static_cast<int>(text.size())) text.resize(precision);
            AppendPadded(out, text, width, left);
            break;
        }
        default: // unknown conversions are copied as they stand
            out.push_back(u'%');
            out.push_back(conversion);
            break;
        }
    }
    va_end(args);
    return out;
}

// Even an empty string owns a one-unit buffer, so other methods need no null check. The cast
// selects the char16_t overload; a bare nullptr would also fit const char*.
CWString::CWString() : CWString(static_cast<const char16_t*>(nullptr), -1) {}

// A negative count means measure the text. Otherwise exactly count units are copied, without
// looking for a terminator, so the source must hold that many. Null text gives an empty string
// whatever the count.
CWString::CWString(const char16_t* text, int count) {
    if (!text)
        count = 0;
    else if (count < 0)
        count = static_cast<int>(Length(text));
    m_Capacity = count + 1;
    m_pData = new char16_t[m_Capacity];
    if (count) std::memcpy(m_pData, text, count * sizeof(char16_t));
    m_pData[count] = 0;
    m_Length = count;
}

// Starts from the empty string because Reserve copies the existing buffer. A negative count gives
// an empty string.
CWString::CWString(char16_t character, int count) : CWString() {
    count = std::max(count, 0);
    Reserve(count);
    std::fill(m_pData, m_pData + count, character);
    m_pData[count] = 0;
    m_Length = count;
}

CWString::CWString(const char* text, int count) : CWString() {
    // The whole text is converted first, then the count applies to the converted characters.
    const std::u16string wide = AnsiToWide(text ? std::string_view(text) : std::string_view());
    const int length = static_cast<int>(wide.size());
    // With "abc", a count of 2 keeps "ab", 9 keeps the whole text and any negative count does too.
    Assign(wide.data(), count < 0 ? length : std::min(count, length));
}

CWString::CWString(const CString& text) : CWString() {
    const std::u16string wide = AnsiToWide(text.View());
    Assign(wide.data(), static_cast<int>(wide.size()));
}

// A default-constructed view has null data, which the pointer constructor turns into an empty
// string.
CWString::CWString(std::u16string_view text)
    : CWString(text.data(), static_cast<int>(text.size())) {}

CWString::CWString(const CWString& other) : CWString(other.m_pData, other.m_Length) {}

CWString::~CWString() {
    delete[] m_pData;
    m_pData = nullptr;
}

// Length excludes the terminator. The buffer only grows and the text is kept; m_Length does not
// change.
void CWString::Reserve(int length) {
    if (m_Capacity >= length + 1) return;
    char16_t* data = new char16_t[length + 1];
    // The extra unit carries the terminator over.
    std::memcpy(data, m_pData, (m_Length + 1) * sizeof(char16_t));
    delete[] m_pData;
    m_pData = data;
    m_Capacity = length + 1;
}

CWString& CWString::operator=(const CWString& other) {
    Assign(other);
    return *this;
}

CWString& CWString::operator=(const char16_t* text) {
    Assign(text);
    return *this;
}

void CWString::Assign(const CWString& other) {
    if (&other != this) Assign(other.m_pData, other.m_Length);
}

void CWString::Assign(const char16_t* text) {
    Assign(text, static_cast<int>(Length(text)));
}

// The text may lie inside this string's own buffer, as in assigning its own tail. A buffer that is
// large enough is reused and never shrinks. Callers pass a count of 0 or more.
void CWString::Assign(const char16_t* text, int count) {
    if (!text) count = 0;
    if (m_Capacity >= count + 1) {
        // memmove, because source and destination may overlap when the text comes from this
        // buffer.
        if (count) std::memmove(m_pData, text, count * sizeof(char16_t));
    } else {
        char16_t* data = new char16_t[count + 1];
        std::memcpy(data, text, count * sizeof(char16_t));
        // Freed only after the copy, since text may point into the old buffer. Allocating first
        // also leaves the string intact if new throws.
        delete[] m_pData;
        m_pData = data;
        m_Capacity = count + 1;
    }
    m_pData[count] = 0;
    m_Length = count;
}

// Appending a string to itself works: the count is fixed beforehand, and the old buffer is freed
// only after both copies.
void CWString::Append(const char16_t* text, int count) {
    if (!text || count <= 0) return;
    if (m_Capacity >= m_Length + count + 1) {
        std::memmove(m_pData + m_Length, text, count * sizeof(char16_t));
    } else {
        char16_t* data = new char16_t[m_Length + count + 1];
        std::memcpy(data, m_pData, m_Length * sizeof(char16_t));
        std::memcpy(data + m_Length, text, count * sizeof(char16_t));
        delete[] m_pData;
        m_pData = data;
        // Grows to the exact need: "ab" plus "cd" makes a capacity of 5. With no spare room left,
        // the next append allocates again, so call Reserve before a long series.
        m_Capacity = m_Length + count + 1;
    }
    m_Length += count;
    m_pData[m_Length] = 0;
}

void CWString::Append(const char16_t* text) {
    Append(text, static_cast<int>(Length(text)));
}

void CWString::Append(char16_t character) {
    // A zero character is ignored; stored, it would count in m_Length yet end the text for code
    // that looks for the terminator.
    if (character) Append(&character, 1);
}

void CWString::Append(const CWString& other) {
    Append(other.m_pData, other.m_Length);
}

CWString& CWString::operator+=(const CWString& other) {
    Append(other);
    return *this;
}

CWString& CWString::operator+=(const char16_t* text) {
    Append(text);
    return *this;
}

CWString& CWString::operator+=(char16_t character) {
    Append(character);
    return *this;
}

// Returns the new length. The text is built completely before Assign, so this string's own buffer
// may be among the arguments.
int CWString::Format(const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::u16string text = FormatWide(format, arguments);
    va_end(arguments);
    Assign(text.data(), static_cast<int>(text.size()));
    return m_Length;
}

int CWString::TrimLeft() {
    int first = 0;
    while (first < m_Length && IsBlank(m_pData[first])) ++first;
    // A string made only of blanks is left unchanged here, whereas TrimRight empties it.
    if (first > 0 && first < m_Length) {
        // The + 1 moves the terminator along: two blanks and "ab" have length 4, so 3 units move
        // and the length becomes 2.
        std::memmove(m_pData, m_pData + first, (m_Length - first + 1) * sizeof(char16_t));
        m_Length -= first;
    }
    return m_Length;
}

// Shortens in place and keeps the capacity.
int CWString::TrimRight() {
    while (m_Length > 0 && IsBlank(m_pData[m_Length - 1])) --m_Length;
    m_pData[m_Length] = 0;
    return m_Length;
}

CWString CWString::Mid(int position) const {
    // m_Length is simply large enough; the other overload clamps it to what remains after
    // position.
    return Mid(position, m_Length);
}

CWString CWString::Mid(int position, int count) const {
    // Position comes first because the limit for count depends on it. On "hello", Mid(3, 9) gives
    // "lo", and Mid(-2, 3) gives "hel", since a negative position becomes 0 without reducing the
    // count.
    position = Clamp(position, 0, m_Length);
    count = Clamp(count, 0, m_Length - position);
    return CWString(m_pData + position, count);
}

CWString CWString::Left(int count) const {
    return Mid(0, count);
}

CWString CWString::Right(int count) const {
    // Clamping keeps the start pointer inside the buffer; a count beyond the length returns the
    // whole string.
    count = Clamp(count, 0, m_Length);
    return CWString(m_pData + m_Length - count, count);
}

void CWString::Reverse(int position, int count) {
    position = Clamp(position, 0, m_Length);
    // A negative count means up to the end, whereas Mid treats it as 0. On "abcdef", Reverse(1, 3)
    // gives "adcbef" and Reverse(2, -1) gives "abfedc".
    if (count < 0 || count > m_Length - position) count = m_Length - position;
    std::reverse(m_pData + position, m_pData + position + count);
}

CWString operator+(const CWString& left, const CWString& right) {
    CWString result(left);
    result.Append(right);
    return result;
}

// A zero character adds nothing, as in Append, so the result is a copy of left.
CWString operator+(const CWString& left, char16_t right) {
    CWString result(left);
    result.Append(right);
    return result;
}

CWString operator+(const CString& left, const CWString& right) {
    // The narrow side is converted by the hook in force at the time of the call.
    CWString result(left);
    result.Append(right);
    return result;
}
