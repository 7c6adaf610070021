#include "text/HtmlText.h"

#include <algorithm>
#include <iterator>

#include "text/Ascii.h"
#include "text/Utf8.h"

namespace {

// ---------------------------------------------------------------------------
// Characters

// Characters that separate words on screen or draw as a box in a list cell:
// the controls, every space of Unicode, and the line and paragraph separators.
bool IsBlank(char32_t c) {
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters with no width that only get in the way of reading: a byte order
// mark inside the text, a zero-width space.
bool IsInvisible(char32_t c) { return c == 0xFEFF || c == 0x200B; }

// ---------------------------------------------------------------------------
// Character references

// Names are string views: the tables are searched often, and a view knows
// its length without counting it.
struct TEntity {
    std::string_view name;
    char32_t code;
};

// The names of U+00A0 to U+00FF, in order.
constexpr std::string_view kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// HTML 4's other references, and &apos;.
constexpr TEntity kEntities[] = {
    {"quot", 34},       {"amp", 38},        {"apos", 39},      {"lt", 60},         {"gt", 62},
    {"QUOT", 34},       {"AMP", 38},        {"LT", 60},        {"GT", 62},         {"OElig", 338},
    {"oelig", 339},     {"Scaron", 352},    {"scaron", 353},   {"Yuml", 376},      {"fnof", 402},
    {"circ", 710},      {"tilde", 732},     {"Alpha", 913},    {"Beta", 914},      {"Gamma", 915},
    {"Delta", 916},     {"Epsilon", 917},   {"Zeta", 918},     {"Eta", 919},       {"Theta", 920},
    {"Iota", 921},      {"Kappa", 922},     {"Lambda", 923},   {"Mu", 924},        {"Nu", 925},
    {"Xi", 926},        {"Omicron", 927},   {"Pi", 928},       {"Rho", 929},       {"Sigma", 931},
    {"Tau", 932},       {"Upsilon", 933},   {"Phi", 934},      {"Chi", 935},       {"Psi", 936},
    {"Omega", 937},     {"alpha", 945},     {"beta", 946},     {"gamma", 947},     {"delta", 948},
    {"epsilon", 949},   {"zeta", 950},      {"eta", 951},      {"theta", 952},     {"iota", 953},
    {"kappa", 954},     {"lambda", 955},    {"mu", 956},       {"nu", 957},        {"xi", 958},
    {"omicron", 959},   {"pi", 960},        {"rho", 961},      {"sigmaf", 962},    {"sigma", 963},
    {"tau", 964},       {"upsilon", 965},   {"phi", 966},      {"chi", 967},       {"psi", 968},
    {"omega", 969},     {"thetasym", 977},  {"upsih", 978},    {"piv", 982},       {"ensp", 8194},
    {"emsp", 8195},     {"thinsp", 8201},   {"zwnj", 8204},    {"zwj", 8205},      {"lrm", 8206},
    {"rlm", 8207},      {"ndash", 8211},    {"mdash", 8212},   {"lsquo", 8216},    {"rsquo", 8217},
    {"sbquo", 8218},    {"ldquo", 8220},    {"rdquo", 8221},   {"bdquo", 8222},    {"dagger", 8224},
    {"Dagger", 8225},   {"bull", 8226},     {"hellip", 8230},  {"permil", 8240},   {"prime", 8242},
    {"Prime", 8243},    {"lsaquo", 8249},   {"rsaquo", 8250},  {"oline", 8254},    {"frasl", 8260},
    {"euro", 8364},     {"image", 8465},    {"weierp", 8472},  {"real", 8476},     {"trade", 8482},
    {"alefsym", 8501},  {"larr", 8592},     {"uarr", 8593},    {"rarr", 8594},     {"darr", 8595},
    {"harr", 8596},     {"crarr", 8629},    {"lArr", 8656},    {"uArr", 8657},     {"rArr", 8658},
    {"dArr", 8659},     {"hArr", 8660},     {"forall", 8704},  {"part", 8706},     {"exist", 8707},
    {"empty", 8709},    {"nabla", 8711},    {"isin", 8712},    {"notin", 8713},    {"ni", 8715},
    {"prod", 8719},     {"sum", 8721},      {"minus", 8722},   {"lowast", 8727},   {"radic", 8730},
    {"prop", 8733},     {"infin", 8734},    {"ang", 8736},     {"and", 8743},      {"or", 8744},
    {"cap", 8745},      {"cup", 8746},      {"int", 8747},     {"there4", 8756},   {"sim", 8764},
    {"cong", 8773},     {"asymp", 8776},    {"ne", 8800},      {"equiv", 8801},    {"le", 8804},
    {"ge", 8805},       {"sub", 8834},      {"sup", 8835},     {"nsub", 8836},     {"sube", 8838},
    {"supe", 8839},     {"oplus", 8853},    {"otimes", 8855},  {"perp", 8869},     {"sdot", 8901},
    {"lceil", 8968},    {"rceil", 8969},    {"lfloor", 8970},  {"rfloor", 8971},   {"lang", 9001},
    {"rang", 9002},     {"loz", 9674},      {"spades", 9824},  {"clubs", 9827},    {"hearts", 9829},
    {"diams", 9830},
};

// What HTML makes of the numeric references 128 to 159: the windows-1252
// characters that old feeds meant by them (0: none).
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t NamedEntity(std::string_view name) {
    for (size_t i = 0; i < std::size(kLatin1Names); ++i)
        if (name == kLatin1Names[i]) return static_cast<char32_t>(0xA0 + i);
    for (const TEntity& e : kEntities)
        if (name == e.name) return e.code;
    return 0;
}

char32_t NumericCharacter(uint32_t n) {
    if (n >= 0x80 && n <= 0x9F) {
        const char32_t c = kWindows1252High[n - 0x80];
        return c ? c : kReplacementCharacter;
    }
    if (n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return kReplacementCharacter;
    return n;
}

// One reference without its "&", at the start of `s`: its length and
// character, or 0 when `s` does not start one.
size_t ReadOneReference(std::string_view s, char32_t& out) {
    if (s.empty()) return 0;
    if (s[0] == '#') {
        size_t i = 1;
        const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex) ++i;
        const size_t digitsStart = i;
        uint32_t n = 0;
        bool tooBig = false;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            int d;
            if (IsDigit(c)) d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            if (n > 0x10FFFF) tooBig = true;
            else n = n * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        if (i == digitsStart) return 0;
        if (i < s.size() && s[i] == ';') ++i;  // HTML lets a number end without it
        out = tooBig ? kReplacementCharacter : NumericCharacter(n);
        return i;
    }
    size_t i = 0;
    while (i < s.size() && i < 10 && (IsAsciiLetter(s[i]) || (i > 0 && IsDigit(s[i])))) ++i;
    if (i == 0 || i >= s.size() || s[i] != ';') return 0;
    const char32_t c = NamedEntity(s.substr(0, i));
    if (c == 0) return 0;
    out = c;
    return i + 1;
}

// A reference without its "&", at the start of `s`, as ReadOneReference
// reads it; but a reference to "&" followed by another one ("amp;#8217;",
// escaped twice, or more often) stands for that one. A loop, not a
// recursion: the chain is as long as the document makes it.
size_t ReadReference(std::string_view s, char32_t& out) {
    size_t used = ReadOneReference(s, out);
    if (used == 0) return 0;
    char32_t next = 0;
    while (out == '&') {
        const size_t more = ReadOneReference(s.substr(used), next);
        if (more == 0) break;
        out = next;
        used += more;
    }
    return used;
}

// `text` with its references decoded, appended to `out`.
void AppendDecoded(std::string& out, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        char32_t c = 0;
        const size_t n = ReadReference(text.substr(amp + 1), c);
        if (n == 0) {
            out += '&';
            i = amp + 1;
        } else {
            AppendUtf8(out, c);
            i = amp + 1 + n;
        }
    }
}

// ---------------------------------------------------------------------------
// HTML to text

// Builds the text a line at a time: blanks collapse, a line never starts or
// ends with one, breaks before the first word and after the last are dropped.
class TTextBuilder {
public:
    void Text(std::string_view decoded) {
        size_t i = 0;
        while (i < decoded.size()) {
            const size_t start = i;
            const char32_t c = NextCodePoint(decoded, i);
            if (IsBlank(c)) {
                space_ = true;
                continue;
            }
            if (IsInvisible(c)) continue;
            Flush();
            // A byte that is no UTF-8 goes in as U+FFFD, like the real one.
            if (c == kReplacementCharacter) AppendUtf8(out_, c);
            else out_.append(decoded.substr(start, i - start));
        }
    }
    // 1: a new line; 2: a new paragraph, after an empty line.
    void Break(int level) {
        breaks_ = std::max(breaks_, level);
        space_ = false;
    }
    void Bullet() {
        Break(1);
        bullet_ = true;
    }
    // An item that ends before any text of its own gets no bullet.
    void EndItem() {
        Break(1);
        bullet_ = false;
    }
    void Space() { space_ = true; }
    std::string Take() { return std::move(out_); }

private:
    void Flush() {
        if (out_.empty()) {
            breaks_ = 0;
            space_ = false;
        }
        if (breaks_ > 0) {
            out_.append(static_cast<size_t>(breaks_), '\n');
            breaks_ = 0;
            space_ = false;
        }
        if (space_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
        space_ = false;
        if (bullet_) {
            out_ += "\xE2\x80\xA2 ";  // U+2022
            bullet_ = false;
        }
    }

    std::string out_;
    int breaks_ = 0;
    bool space_ = false;
    bool bullet_ = false;
};

enum class TTagRole { Inline, Line, Paragraph, Item, Cell, Skip };

TTagRole RoleOf(std::string_view name) {
    struct TRole {
        std::string_view name;
        TTagRole role;
    };
    static constexpr TRole kRoles[] = {
        {"br", TTagRole::Line},          {"div", TTagRole::Line},         {"tr", TTagRole::Line},
        {"dt", TTagRole::Line},          {"dd", TTagRole::Line},          {"section", TTagRole::Line},
        {"article", TTagRole::Line},     {"header", TTagRole::Line},      {"footer", TTagRole::Line},
        {"nav", TTagRole::Line},         {"aside", TTagRole::Line},       {"main", TTagRole::Line},
        {"caption", TTagRole::Line},     {"figcaption", TTagRole::Line},  {"details", TTagRole::Line},
        {"summary", TTagRole::Line},     {"p", TTagRole::Paragraph},      {"h1", TTagRole::Paragraph},
        {"h2", TTagRole::Paragraph},     {"h3", TTagRole::Paragraph},     {"h4", TTagRole::Paragraph},
        {"h5", TTagRole::Paragraph},     {"h6", TTagRole::Paragraph},     {"blockquote", TTagRole::Paragraph},
        {"pre", TTagRole::Paragraph},    {"ul", TTagRole::Paragraph},     {"ol", TTagRole::Paragraph},
        {"dl", TTagRole::Paragraph},     {"table", TTagRole::Paragraph},  {"hr", TTagRole::Paragraph},
        {"figure", TTagRole::Paragraph}, {"address", TTagRole::Paragraph}, {"center", TTagRole::Paragraph},
        {"li", TTagRole::Item},          {"td", TTagRole::Cell},          {"th", TTagRole::Cell},
        {"script", TTagRole::Skip},      {"style", TTagRole::Skip},
    };
    for (const TRole& r : kRoles)
        if (SameAsciiNoCase(name, r.name)) return r.role;
    return TTagRole::Inline;
}

// The next place of one character in a text, for questions asked mostly
// forward: the last answer serves every question between the place it was
// asked from and the place found, so a document with a great many tags (or
// none of the character at all) is still read in one pass per character.
class TNextChar {
public:
    TNextChar(std::string_view text, char c) : text_(text), c_(c) {}
    size_t From(size_t from) {
        if (asked_ != std::string_view::npos && from >= asked_ && from <= found_) return found_;
        asked_ = from;
        found_ = text_.find(c_, from);
        return found_;
    }

private:
    std::string_view text_;
    char c_;
    size_t asked_ = std::string_view::npos;
    size_t found_ = std::string_view::npos;  // npos: none from asked_ on
};

// The ends of tags in one HTML text.
class TTagEnds {
public:
    explicit TTagEnds(std::string_view html) : gt_(html, '>'), quote_(html, '"'), apostrophe_(html, '\'') {}
    // Past the ">" that ends the tag whose name ends at `from`, with quoted
    // attribute values skipped whole; npos when it never ends. A quote that
    // is never closed is taken as none: the first ">" ends the tag.
    size_t After(size_t from) {
        size_t i = from;
        for (;;) {
            const size_t gt = gt_.From(i);
            if (gt == std::string_view::npos) return gt;
            const size_t q = std::min(quote_.From(i), apostrophe_.From(i));
            if (q == std::string_view::npos || q > gt) return gt + 1;
            const size_t close = (q == quote_.From(i) ? quote_ : apostrophe_).From(q + 1);
            if (close == std::string_view::npos) {
                const size_t plain = gt_.From(from);
                return plain == std::string_view::npos ? plain : plain + 1;
            }
            i = close + 1;
        }
    }

private:
    TNextChar gt_, quote_, apostrophe_;
};

// Past the end tag of a skipped element named `name`, from `i`; the end of
// the text when it has none.
size_t SkipElement(std::string_view html, size_t i, std::string_view name) {
    while ((i = html.find("</", i)) != std::string_view::npos) {
        const size_t nameEnd = i + 2 + name.size();
        if (nameEnd <= html.size() && SameAsciiNoCase(html.substr(i + 2, name.size()), name) &&
            (nameEnd == html.size() || !IsAsciiLetter(html[nameEnd]))) {
            const size_t end = html.find('>', nameEnd);
            return end == std::string_view::npos ? html.size() : end + 1;
        }
        i += 2;
    }
    return html.size();
}

}  // namespace

std::string DecodeReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendDecoded(out, text);
    return out;
}

std::string HtmlToText(std::string_view html) {
    TTextBuilder b;
    TTagEnds tagEnds(html);
    std::string decoded;
    size_t i = 0;
    const auto text = [&](std::string_view raw) {
        decoded.clear();
        AppendDecoded(decoded, raw);
        b.Text(decoded);
    };
    while (i < html.size()) {
        const size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) {
            text(html.substr(i));
            break;
        }
        text(html.substr(i, lt - i));
        i = lt;
        if (html.compare(i, 4, "<!--") == 0) {
            const size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const bool closing = i + 1 < html.size() && html[i + 1] == '/';
        const size_t nameStart = i + (closing ? 2 : 1);
        if (nameStart < html.size() && (html[nameStart] == '!' || html[nameStart] == '?') && !closing) {
            const size_t end = html.find('>', nameStart);
            i = end == std::string_view::npos ? html.size() : end + 1;
            continue;
        }
        if (nameStart >= html.size() || !IsAsciiLetter(html[nameStart])) {
            text("<");  // a "<" that opens no tag is text: "a < b"
            ++i;
            continue;
        }
        size_t nameEnd = nameStart;
        while (nameEnd < html.size() && (IsAsciiLetter(html[nameEnd]) || IsDigit(html[nameEnd]) ||
                                         html[nameEnd] == ':' || html[nameEnd] == '-'))
            ++nameEnd;
        const size_t end = tagEnds.After(nameEnd);
        if (end == std::string_view::npos) {
            text("<");
            ++i;
            continue;
        }
        const std::string_view name = html.substr(nameStart, nameEnd - nameStart);
        i = end;
        switch (RoleOf(name)) {
            case TTagRole::Inline: break;
            case TTagRole::Line: b.Break(1); break;
            case TTagRole::Paragraph: b.Break(2); break;
            case TTagRole::Item:
                if (closing) b.EndItem();
                else b.Bullet();
                break;
            case TTagRole::Cell: b.Space(); break;
            case TTagRole::Skip:
                if (!closing && html[end - 2] != '/') i = SkipElement(html, end, name);
                break;
        }
    }
    return b.Take();
}

std::string SingleLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool space = false;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const char32_t c = NextCodePoint(text, i);
        if (IsBlank(c)) {
            space = !out.empty();
            continue;
        }
        if (IsInvisible(c)) continue;
        if (space) out += ' ';
        space = false;
        if (c == kReplacementCharacter) AppendUtf8(out, c);
        else out.append(text.substr(start, i - start));
    }
    return out;
}
