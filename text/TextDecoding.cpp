#include "text/TextDecoding.h"

#include <algorithm>
#include <cstdint>

#include "text/Ascii.h"
#include "text/Utf16.h"
#include "text/Utf8.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An encoding name as the alias table compares it: lower case, with "_"
// and blanks taken as "-".
std::string Normalised(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = c == '_' || c == ' ' ? '-' : AsciiLower(c);
    return out;
}

// The number at the end of `name` after `prefix`, 3 to 5 digits; 0 otherwise.
unsigned NumberAfter(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() < 3 || digits.size() > 5) return 0;
    unsigned n = 0;
    for (const char c : digits) {
        if (!IsDigit(c)) return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

// ISO-8859-N by its number: the ISO code pages of Windows (28591 to 28606);
// ISO-8859-11 is Thai, which Windows reads as its code page 874.
unsigned IsoCodePage(std::string_view name) {
    for (std::string_view prefix : {"iso-8859-", "iso8859-", "iso-8859", "iso8859"}) {
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view rest = name.substr(prefix.size());
        if (rest.size() > 2 || rest[0] == '0' || !IsDigit(rest[0])) return 0;
        unsigned n = 0;
        for (const char c : rest) {
            if (!IsDigit(c)) return 0;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        if (n == 11) return 874;
        return n >= 1 && n <= 16 && n != 12 ? 28590 + n : 0;
    }
    return 0;
}

}  // namespace

std::string DeclaredEncoding(std::string_view body) {
    if (body.substr(0, kUtf8Bom.size()) == kUtf8Bom) body.remove_prefix(kUtf8Bom.size());
    if (body.substr(0, 5) != "<?xml" || body.size() < 6 || !IsXmlBlank(body[5])) return {};
    const size_t end = body.find("?>");
    if (end == std::string_view::npos) return {};
    std::string_view decl = body.substr(5, end - 5);
    // Pseudo-attributes: name, blanks, "=", blanks, a quoted value.
    size_t i = 0;
    while (i < decl.size()) {
        while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
        const size_t nameStart = i;
        while (i < decl.size() && !IsXmlBlank(decl[i]) && decl[i] != '=') ++i;
        const std::string_view name = decl.substr(nameStart, i - nameStart);
        while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
        if (i >= decl.size() || decl[i] != '=') return {};
        ++i;
        while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
        if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
        const char quote = decl[i++];
        const size_t close = decl.find(quote, i);
        if (close == std::string_view::npos) return {};
        if (name == "encoding") return std::string(decl.substr(i, close - i));
        i = close + 1;
    }
    return {};
}

unsigned CodePageOfName(std::string_view declared) {
    struct TAlias {
        const char* name;
        unsigned codePage;
    };
    static constexpr TAlias kAliases[] = {
        {"utf-8", kCodePageUtf8},        {"utf8", kCodePageUtf8},          {"unicode-1-1-utf-8", kCodePageUtf8},
        {"utf-16", kCodePageUtf16},      {"utf-16le", kCodePageUtf16},     {"utf-16be", kCodePageUtf16BigEndian},
        {"utf16", kCodePageUtf16},       {"ucs-2", kCodePageUtf16},        {"unicode", kCodePageUtf16},
        {"iso-10646-ucs-2", kCodePageUtf16},
        {"us-ascii", kCodePageUsAscii},  {"ascii", kCodePageUsAscii},      {"ansi-x3.4-1968", kCodePageUsAscii},
        {"iso646-us", kCodePageUsAscii}, {"latin1", 28591},                {"l1", 28591},
        {"latin2", 28592},               {"l2", 28592},                    {"latin3", 28593},
        {"latin4", 28594},               {"cyrillic", 28595},              {"arabic", 28596},
        {"greek", 28597},                {"hebrew", 28598},                {"latin5", 28599},
        {"latin6", 28600},               {"latin7", 28603},                {"latin8", 28604},
        {"latin9", 28605},               {"latin10", 28606},               {"koi8-r", 20866},
        {"koi8r", 20866},                {"koi8", 20866},                  {"cskoi8r", 20866},
        {"koi8-u", 21866},               {"koi8u", 21866},                 {"koi8-ru", 21866},
        {"shift-jis", 932},              {"shiftjis", 932},                {"sjis", 932},
        {"x-sjis", 932},                 {"ms-kanji", 932},                {"csshiftjis", 932},
        {"windows-31j", 932},            {"euc-jp", 51932},                {"x-euc-jp", 51932},
        {"eucjp", 51932},                {"iso-2022-jp", 50220},           {"csiso2022jp", 50220},
        {"gb2312", 936},                 {"gbk", 936},                     {"euc-cn", 936},
        {"x-euc-cn", 936},               {"csgb2312", 936},                {"gb-2312-80", 936},
        {"x-gbk", 936},                  {"chinese", 936},                 {"gb18030", 54936},
        {"hz-gb-2312", 52936},           {"big5", 950},                    {"big-5", 950},
        {"cn-big5", 950},                {"csbig5", 950},                  {"x-x-big5", 950},
        {"big5-hkscs", 950},             {"euc-kr", 949},                  {"ks-c-5601-1987", 949},
        {"korean", 949},                 {"cseuckr", 949},                 {"uhc", 949},
        {"tis-620", 874},                {"macintosh", 10000},             {"mac", 10000},
        {"x-mac-roman", 10000},          {"x-mac-cyrillic", 10007},        {"mac-cyrillic", 10007},
        {"maccyrillic", 10007},          {"utf-7", 65000},
    };
    const std::string name = Normalised(declared);
    for (const TAlias& a : kAliases)
        if (name == a.name) return a.codePage;
    if (const unsigned iso = IsoCodePage(name)) return iso;
    for (std::string_view prefix : {"windows-", "cp", "x-cp", "cp-", "ibm", "ms", "win-"})
        if (const unsigned n = NumberAfter(name, prefix)) return n;
    return 0;
}

TTextDecoding ChooseDecoding(std::string_view body, const TCharsetLookup& lookup) {
    TTextDecoding d;
    const auto startsWith = [body](std::string_view bytes) { return body.substr(0, bytes.size()) == bytes; };
    // A byte order mark, or the first character "<" in 16 bits followed by
    // another character: XML in UTF-16 cannot start any other way.
    const bool littleEndian = startsWith("\xFF\xFE") ||
                              (body.size() >= 4 && body[0] == '<' && body[1] == '\0' && body[2] != '\0' && body[3] == '\0');
    const bool bigEndian = startsWith("\xFE\xFF") ||
                           (body.size() >= 4 && body[0] == '\0' && body[1] == '<' && body[2] == '\0' && body[3] != '\0');
    if (littleEndian || bigEndian) {
        d.Utf16 = true;
        d.BigEndian = bigEndian;
        // The declaration, read from the first characters in 16 bits.
        d.Declared = DeclaredEncoding(Utf16ToUtf8(body.substr(0, 512), bigEndian));
        return d;
    }
    d.Declared = DeclaredEncoding(body);
    const unsigned declared = d.Declared.empty() || !lookup ? 0 : lookup(d.Declared);
    const bool latin = declared == kCodePageLatin1 || declared == kCodePageWindows1252 || declared == kCodePageUsAscii;
    if (latin) {
        const bool multiByte = std::any_of(body.begin(), body.end(), [](char c) { return (c & 0x80) != 0; });
        d.Mislabelled = multiByte && IsValidUtf8(body);
        d.CodePage = d.Mislabelled ? kCodePageUtf8 : kCodePageWindows1252;
        return d;
    }
    // UTF-16 declared by a document of single bytes is not what it says.
    if (declared != 0 && declared != kCodePageUtf16 && declared != kCodePageUtf16BigEndian) {
        d.CodePage = declared;
        return d;
    }
    d.DeclaredUnknown = !d.Declared.empty();
    d.CodePage = IsValidUtf8(body) ? kCodePageUtf8 : kCodePageAnsi;
    return d;
}

std::string DecodingName(const TTextDecoding& d) {
    if (d.Utf16) return "UTF-16";
    if (d.Mislabelled) return "UTF-8 (declared \"" + d.Declared + "\", but the text is UTF-8)";
    const std::string base = d.CodePage == kCodePageUtf8   ? "UTF-8"
                             : d.CodePage == kCodePageAnsi ? "the system's code page"
                                                           : "code page " + std::to_string(d.CodePage);
    if (d.DeclaredUnknown) return "shown as " + base + " (the declared \"" + d.Declared + "\" is not read)";
    if (d.Declared.empty() || d.CodePage == kCodePageUtf8) return base;
    if (d.Declared.find(std::to_string(d.CodePage)) != std::string::npos) return d.Declared;
    if (d.CodePage == kCodePageWindows1252) return d.Declared + " (read as windows-1252)";
    return d.Declared + " (" + base + ")";
}

