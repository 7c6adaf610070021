#include "text/TextDecoding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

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

namespace {

constexpr unsigned kCodePageHz = 52936;
constexpr unsigned kCodePageGbk = 936;

// HZ as the GB2312 bytes it stands for, in their 8-bit form: "~{" starts
// pairs of 7-bit bytes, each made 8-bit, until "~}" or the end of the line;
// "~~" is "~", "~" before a line break joins the lines. Anything else is
// kept as written. A system that lacks HZ (Wine's) converts the result as
// code page 936.
std::string HzToGb2312(std::string_view hz) {
    std::string out;
    out.reserve(hz.size());
    bool gb = false;
    for (size_t i = 0; i < hz.size(); ++i) {
        const char c = hz[i];
        const char next = i + 1 < hz.size() ? hz[i + 1] : '\0';
        if (c == '~' && !gb && (next == '{' || next == '~' || next == '\n')) {
            if (next == '~') out += '~';
            gb = next == '{';
            ++i;
        } else if (c == '~' && gb && next == '}') {
            gb = false;
            ++i;
        } else if (gb && c > 0x20 && c < 0x7F && next > 0x20 && next < 0x7F) {
            out += static_cast<char>(c | 0x80);
            out += static_cast<char>(next | 0x80);
            ++i;
        } else {
            if (c == '\n') gb = false;
            out += c;
        }
    }
    return out;
}

// Latin-1, byte for character.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

class TPortableCharsets final : public TCharsetTable {
public:
    unsigned CodePageOf(std::string_view name) const override { return CodePageOfName(name); }
    // Every code page is taken as convertible, so the choice is what the
    // names say; the text of one it cannot convert gives way to the ANSI
    // code page's.
    bool CanConvert(unsigned) const override { return true; }
    std::string ToUtf8(std::string_view bytes, unsigned codePage) const override {
        if (codePage == kCodePageUtf8) return std::string(bytes);
        if (codePage == kCodePageAnsi || codePage == kCodePageLatin1) return Latin1ToUtf8(bytes);
        return {};
    }
};

// `bytes` in `codePage` as UTF-8 by `table`, or by the ANSI code page where
// that fails, or as Latin-1 where even that does; `from` says which. HZ
// the table lacks is read through GB2312.
std::string Converted(std::string_view bytes, unsigned codePage, const TCharsetTable& table, unsigned& from) {
    from = codePage;
    if (bytes.empty()) return {};
    std::string text = table.ToUtf8(bytes, codePage);
    if (text.empty() && codePage == kCodePageHz) text = table.ToUtf8(HzToGb2312(bytes), kCodePageGbk);
    if (text.empty() && codePage != kCodePageAnsi) {
        from = kCodePageAnsi;
        text = table.ToUtf8(bytes, kCodePageAnsi);
    }
    if (text.empty()) {
        from = kCodePageLatin1;
        text = Latin1ToUtf8(bytes);
    }
    return text;
}

}  // namespace

const TCharsetTable& PortableCharsets() {
    static const TPortableCharsets table;
    return table;
}

unsigned ConvertibleCodePageOf(const TCharsetTable& table, std::string_view name) {
    unsigned cp = table.CodePageOf(name);
    if (cp == 0) cp = CodePageOfName(name);
    if (cp == 0 || cp == kCodePageUtf8 || cp == kCodePageUtf16 || cp == kCodePageUtf16BigEndian ||
        table.CanConvert(cp))
        return cp;
    if (cp == kCodePageHz && table.CanConvert(kCodePageGbk)) return cp;  // through its 8-bit form
    static constexpr std::pair<unsigned, unsigned> kNearest[] = {{54936, 936}, {51932, 20932}, {51949, 949}};
    for (const auto& [wanted, nearest] : kNearest)
        if (cp == wanted && table.CanConvert(nearest)) return nearest;
    return 0;
}

TDecodedText DecodeText(std::string_view body, const TCharsetTable& table) {
    TDecodedText d;
    d.Decoding = ChooseDecoding(body, [&table](std::string_view name) { return ConvertibleCodePageOf(table, name); });
    d.Name = DecodingName(d.Decoding);
    if (d.Decoding.Utf16) {
        d.Converted = true;
        d.Text = Utf16ToUtf8(body, d.Decoding.BigEndian);
    } else if (d.Decoding.CodePage != kCodePageUtf8) {
        // A byte order mark is no text in any code page.
        if (body.substr(0, kUtf8Bom.size()) == kUtf8Bom) d.Skipped = kUtf8Bom.size();
        d.Converted = true;
        d.Text = Converted(body.substr(d.Skipped), d.Decoding.CodePage, table, d.ConvertedFrom);
    }
    return d;
}

int64_t BodyOffsetOf(const TDecodedText& decoded, std::string_view body, const TCharsetTable& table,
                     int64_t offset) {
    if (offset < 0 || !decoded.Converted) return offset;
    if (decoded.Decoding.Utf16) return -1;
    const size_t skipped = std::min(decoded.Skipped, body.size());
    body.remove_prefix(skipped);
    const auto textLength = [&](size_t from, size_t to) {
        unsigned used = 0;
        return static_cast<int64_t>(Converted(body.substr(from, to - from), decoded.ConvertedFrom, table, used).size());
    };
    // The body is taken in pieces that end at a "<", ">" or line break: in
    // a code page without shifts no character's bytes hold one of those, so
    // each piece converts on its own, and the piece that reaches the offset
    // is found in about one conversion of the body. The code pages whose
    // bytes mean what earlier escapes say (ISO-2022, HZ, UTF-7), and Johab,
    // whose second bytes may be "<" or ">", are searched from the start.
    static constexpr unsigned kFromTheStart[] = {50220, 50221, 50222, 50225, 50227, 50229, 52936, 65000, 1361};
    const bool pieces = std::find(std::begin(kFromTheStart), std::end(kFromTheStart), decoded.ConvertedFrom) ==
                        std::end(kFromTheStart);
    constexpr size_t kPiece = 64 * 1024;
    size_t start = 0, end = body.size();
    int64_t before = 0;  // the text of body[0, start)
    while (pieces && start < body.size()) {
        const size_t cut = body.find_first_of("<>\n", std::min(body.size(), start + kPiece));
        const size_t next = cut == std::string_view::npos ? body.size() : cut + 1;
        const int64_t length = textLength(start, next);
        if (before + length > offset) {
            end = next;
            break;
        }
        before += length;
        start = next;
    }
    // The longest start of the body whose text does not pass the offset
    // (the text of a longer start is never shorter): it ends right before
    // the byte that the offset's character comes from, escapes included.
    size_t lo = start, hi = end;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (before + textLength(start, mid) <= offset) lo = mid;
        else hi = mid - 1;
    }
    return static_cast<int64_t>(skipped + lo);
}
