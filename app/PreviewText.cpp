/*
 * Turns the UTF-8 text of feeds into plain text for display, and their dates into seconds since
 * 1970 UTC. HtmlToText walks the markup from left to right: the text between tags has its
 * references decoded and goes into TTextBuilder, which holds spaces and breaks back until the next
 * visible character, while RoleOf says what each tag does to that builder. DecodeReferences and
 * SingleLine do the decoding and the collapsing of blanks on their own. ParseFeedDate picks one of
 * two parsers by the first five characters; both fill a TDateParts, which Make checks and
 * converts. Nothing is kept between calls.
 */
#include "app/PreviewText.h"

#include <algorithm>
#include <iterator>

#include "app/Utf8.h"

namespace {

// Stands both for a byte that cannot be decoded and for a real U+FFFD in the text. Callers cannot
// tell the two apart, so they write the character anew instead of copying the source bytes.
constexpr char32_t kReplacement = 0xFFFD;

// ---------------------------------------------------------------------------
// UTF-8

// The code point at `i`, and `i` past it. A byte that starts no well-formed
// sequence is one U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and miss
    // every range below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int more = 0;
    char32_t cp = 0, min = 0;
    // C0 and C1 could only begin overlong forms of ASCII, and F5 upwards would pass U+10FFFF, so
    // these leave `more` at 0, as stray continuation bytes do. `min` is the smallest code point
    // that needs a sequence of this length.
    if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07, min = 0x10000;
    // The remaining size counts the lead byte too: with `more` = 2, three bytes must be left. This
    // also keeps the loop below inside the text.
    if (more == 0 || s.size() - i <= static_cast<size_t>(more)) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= more; ++k) {
        // Only the lead byte is given up, so the byte that broke the sequence is read again as a
        // possible start: E2 41 42 gives U+FFFD, "A", "B".
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms and surrogates, which have the right shape but are not UTF-8: E0 80
    // AF would come to 0x2F, below its `min` of 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<size_t>(more) + 1;
    return cp;
}

// Characters that separate words on screen or draw as a box in a list cell:
// the controls, every space of Unicode, and the line and paragraph separators.
bool IsBlank(char32_t c) {
    // The second range takes in the no-break space U+00A0, so a run of nbsp references collapses
    // like ordinary spaces.
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters with no width that only get in the way of reading: a byte order
// mark inside the text, a zero-width space.
bool IsInvisible(char32_t c) { return c == 0xFEFF || c == 0x200B; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Touches ASCII only and asks no locale, so the bytes of longer UTF-8 sequences compare unchanged.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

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

// Case matters here, since "Auml" and "auml" are different characters. In the first table the
// index gives the code: "copy" is at 9, hence U+00A9. 0 can mean "unknown" because no entry has
// that code.
char32_t NamedEntity(std::string_view name) {
    for (size_t i = 0; i < std::size(kLatin1Names); ++i)
        if (name == kLatin1Names[i]) return static_cast<char32_t>(0xA0 + i);
    for (const TEntity& e : kEntities)
        if (name == e.name) return e.code;
    return 0;
}

// The result is a code point that UTF-8 can encode, whatever number the document holds. 150 is
// 0x96, index 22 of the table, and becomes U+2013, an en dash; 0, surrogates and numbers past
// U+10FFFF become U+FFFD.
char32_t NumericCharacter(uint32_t n) {
    if (n >= 0x80 && n <= 0x9F) {
        const char32_t c = kWindows1252High[n - 0x80];
        return c ? c : kReplacement;
    }
    if (n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return kReplacement;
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
            // n is at most 0x10FFFF when it is multiplied, so 32 bits cannot overflow. Once it is
            // larger, the other digits are still read past, so that the whole reference becomes
            // one U+FFFD and leaves no digits in the text.
            if (n > 0x10FFFF) tooBig = true;
            else n = n * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        // Without a digit, as in "#;" or "#x", this is no reference, and the caller keeps the "&"
        // as text.
        if (i == digitsStart) return 0;
        if (i < s.size() && s[i] == ';') ++i;  // HTML lets a number end without it
        out = tooBig ? kReplacement : NumericCharacter(n);
        return i;
    }
    // Ten characters are enough for the longest name in the tables, "thetasym", and bound the scan
    // after each "&". Digits count from the second character on, for names such as "frac14" and
    // "there4".
    size_t i = 0;
    while (i < s.size() && i < 10 && (IsAsciiLetter(s[i]) || (i > 0 && IsDigit(s[i])))) ++i;
    // A name, unlike a number, needs its ";", so the "&copy=1" of a link's query stays as it is.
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
    // In "amp;#8217;" the first reference uses 4 characters and gives "&", the next uses 6 and
    // gives U+2019: 10 in all. `next` is copied only after a successful read, so in "amp; x" the
    // result stays "&".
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
        // Where no reference starts, only the "&" is passed, and what follows it is copied as
        // ordinary text by the next round.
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
    // Blanks are only noted here and Flush writes at most one of them before the next visible
    // character, so they collapse across calls too: "a " followed by " b" gives "a b".
    void Text(std::string_view decoded) {
        size_t i = 0;
        while (i < decoded.size()) {
            const size_t start = i;
            const char32_t c = NextCodePoint(decoded, i);
            if (IsBlank(c)) {
                space_ = true;
                continue;
            }
            // Skipped before Flush, so that an invisible character alone neither starts a line nor
            // uses up a pending space or bullet.
            if (IsInvisible(c)) continue;
            Flush();
            // A byte that is no UTF-8 goes in as U+FFFD, like the real one.
            if (c == kReplacement) AppendUtf8(out_, c);
            else out_.append(decoded.substr(start, i - start));
        }
    }
    // 1: a new line; 2: a new paragraph, after an empty line.
    void Break(int level) {
        // The larger break wins and they do not add up: the end of one paragraph and the start of
        // the next ask for 2 each and still leave a single empty line. A pending space is dropped
        // because it would end the line.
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
    // Breaks, spaces and a bullet still pending are never written, which is how trailing ones
    // disappear. The text is moved out, so the builder is not meant to be used afterwards.
    std::string Take() { return std::move(out_); }

private:
    // Called before each visible character to write what is pending. The order counts: breaks come
    // first and cancel the space, and the bullet comes last, so that it opens the new line right
    // before its text.
    void Flush() {
        // Before the first text, breaks and spaces are dropped but a bullet is kept, so a text
        // that begins with a list still shows its first one.
        if (out_.empty()) {
            breaks_ = 0;
            space_ = false;
        }
        if (breaks_ > 0) {
            // One line feed ends the line; two also leave an empty line.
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

// What a tag does to the text around it. Line, Paragraph and Cell act on the opening and the
// closing tag alike; Item tells the two apart, and Skip drops an element's content from its
// opening tag on.
enum class TTagRole { Inline, Line, Paragraph, Item, Cell, Skip };

// A name that is not in the table is Inline: the tag vanishes and its content stays, so unknown
// elements lose no text.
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
        // Asked from 10 with the answer 50, it knows that nothing lies between them, so From(30)
        // is 50 without a search and From(51) searches again. npos is the largest size_t, so "none
        // from here on" also serves every later place.
        if (asked_ != std::string_view::npos && from >= asked_ && from <= found_) return found_;
        asked_ = from;
        found_ = text_.find(c_, from);
        return found_;
    }

private:
    std::string_view text_;
    char c_;
    // npos here means that nothing has been asked yet, which forces the first search.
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
            // The nearer quote of either kind opens the value, and the other kind inside it is
            // plain content, like the apostrophe in "it's".
            const size_t q = std::min(quote_.From(i), apostrophe_.From(i));
            // With no quote before the ">", that ">" is outside any value and ends the tag.
            // Otherwise the loop goes on behind the closing quote, so a ">" inside a value such as
            // title="a>b" does not count.
            if (q == std::string_view::npos || q > gt) return gt + 1;
            const size_t close = (q == quote_.From(i) ? quote_ : apostrophe_).From(q + 1);
            if (close == std::string_view::npos) {
                // Back to `from`, because i may already be past several quoted values and the
                // first ">" of the whole tag is wanted.
                const size_t plain = gt_.From(from);
                return plain == std::string_view::npos ? plain : plain + 1;
            }
            i = close + 1;
        }
    }

private:
    // One finder for each character: a shared one would forget its answer whenever another
    // character was asked for.
    TNextChar gt_, quote_, apostrophe_;
};

// Past the end tag of a skipped element named `name`, from `i`; the end of
// the text when it has none.
size_t SkipElement(std::string_view html, size_t i, std::string_view name) {
    // The content is not read as HTML, so tags, quotes and comment marks in a script mean nothing;
    // only an end tag of the same name, in any case, counts.
    while ((i = html.find("</", i)) != std::string_view::npos) {
        const size_t nameEnd = i + 2 + name.size();
        // The size test comes before the name is compared, and a letter right after the name means
        // a longer name: "scripts" does not end a "script".
        if (nameEnd <= html.size() && SameAsciiNoCase(html.substr(i + 2, name.size()), name) &&
            (nameEnd == html.size() || !IsAsciiLetter(html[nameEnd]))) {
            const size_t end = html.find('>', nameEnd);
            return end == std::string_view::npos ? html.size() : end + 1;
        }
        i += 2;
    }
    return html.size();
}

// ---------------------------------------------------------------------------
// Dates

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so that a leap day is its last day and shifts no month;
    // January and February belong to the year before.
    y -= m <= 2;
    // An era is 400 years, always 146097 days. Taking 399 off a negative year makes the division
    // round down instead of towards zero, which keeps yoe between 0 and 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // 153 days is the length of five months counted from March, so this gives 0 days before March,
    // 31 before April and 61 before May. The -3 wraps in unsigned arithmetic and still comes out
    // right.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 in this count: era 4 gives 584388 and day 135080 of
    // the era brings it to 719468, so the result is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; Make tests the month before it calls this.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// What a parser has read so far. Fields the text does not give stay 0, so a date without a time
// counts as midnight UTC.
struct TDateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offsetMinutes = 0;  // east of UTC
    bool hasTime = false;
};

// The one place where both formats have their calendar ranges checked. A date out of range, such
// as 30 February, comes back as a default TItemDate with nothing set.
TItemDate Make(const TDateParts& p) {
    TItemDate d;
    // The years Windows can show (from 1601) and four digits hold.
    if (p.year < 1601 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour > 23 || p.minute > 59 || p.second > 60)
        return d;
    const int second = std::min(p.second, 59);  // a leap second is shown as the one before
    d.Known = true;
    d.DayOnly = !p.hasTime;
    // The offset is subtracted because local time east of Greenwich is ahead: 12:00 at +05:30 is
    // 330 minutes ahead, so 06:30 UTC.
    d.Instant = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) * 86400 +
                p.hour * 3600 + p.minute * 60 + second - static_cast<int64_t>(p.offsetMinutes) * 60;
    return d;
}

// A cursor over a date's text.
class TScanner {
public:
    explicit TScanner(std::string_view s) : s_(s) {}
    bool AtEnd() const { return i_ >= s_.size(); }
    // The NUL given at the end matches no character that the parsers look for, so they can peek
    // without testing AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++i_;
        return true;
    }
    void SkipBlanks() {
        while (!AtEnd() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    }
    // Between minDigits and maxDigits decimal digits; false (and nothing
    // taken) otherwise.
    bool Number(int minDigits, int maxDigits, int& value, int* digits = nullptr) {
        size_t k = i_;
        int v = 0;
        while (k < s_.size() && IsDigit(s_[k]) && static_cast<int>(k - i_) < maxDigits) v = v * 10 + (s_[k++] - '0');
        const int n = static_cast<int>(k - i_);
        // A further digit after the longest allowed number is a failure and no cut: Number(1, 2)
        // refuses "123" and does not take 12. The cursor and `value` change only on success.
        // Callers ask for nine digits at most, which an int holds.
        if (n < minDigits || (k < s_.size() && IsDigit(s_[k]))) return false;
        i_ = k;
        value = v;
        if (digits) *digits = n;
        return true;
    }
    std::string_view Word() {
        const size_t start = i_;
        while (!AtEnd() && IsAsciiLetter(s_[i_])) ++i_;
        return s_.substr(start, i_ - start);
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

// "Z", "+05:30", "-0800", "+5:0": minutes east of UTC. Nothing at all is UTC.
bool ReadNumericZone(TScanner& sc, int& minutes) {
    const char sign = sc.Peek();
    if (sign != '+' && sign != '-') return false;
    sc.Take(sign);
    int hours = 0, mins = 0, digits = 0;
    // All the digits are read as one number, and their count tells the form: "0530" reads as 530
    // and splits into 5 and 30, while "5" or "05" is hours with optional minutes after a colon.
    // Three digits could be split two ways and are refused.
    if (!sc.Number(1, 4, hours, &digits)) return false;
    if (digits == 4) {
        mins = hours % 100;
        hours /= 100;
    } else if (digits == 3) {
        return false;
    } else if (sc.Take(':') && !sc.Number(1, 2, mins)) {
        return false;
    }
    if (hours > 23 || mins > 59) return false;
    // The sign applies to hours and minutes together: "-03:30" is -210.
    minutes = (hours * 60 + mins) * (sign == '-' ? -1 : 1);
    return true;
}

TItemDate ParseIsoDate(std::string_view text) {
    TScanner sc(text);
    TDateParts p;
    // Some feeds write the date with slashes: 2020/1/10 14:33:00.
    const char separator = text.size() > 4 ? text[4] : '-';
    // Both separators must be the same character, so "2020/1-10" is refused. Month and day may
    // have one digit.
    if (!sc.Number(4, 4, p.year) || !sc.Take(separator) || !sc.Number(1, 2, p.month) || !sc.Take(separator) ||
        !sc.Number(1, 2, p.day))
        return {};
    // A blank starts a time only when a digit follows it. The comma expression moves the cursor
    // past the blanks while testing, which does no harm, since blanks at this place are skipped
    // further down anyway.
    if (sc.Take('T') || sc.Take('t') || (sc.Peek() == ' ' && (sc.SkipBlanks(), IsDigit(sc.Peek())))) {
        if (!sc.Number(1, 2, p.hour) || !sc.Take(':') || !sc.Number(1, 2, p.minute)) return {};
        if (sc.Take(':')) {
            if (!sc.Number(1, 2, p.second)) return {};
            if (sc.Take('.') || sc.Take(',')) {
                // Read only to move the cursor to the zone; instants are whole seconds, so the
                // fraction is dropped.
                int fraction = 0;
                if (!sc.Number(1, 9, fraction)) return {};
            }
        }
        p.hasTime = true;
        sc.SkipBlanks();
        // Nothing is left to do in this branch: Take has passed the letter and the offset is
        // already 0.
        if (sc.Take('Z') || sc.Take('z')) {
        } else if (sc.Peek() == '+' || sc.Peek() == '-') {
            if (!ReadNumericZone(sc, p.offsetMinutes)) return {};
        } else {
            // No zone at all counts as UTC. Another word refuses the date, where ParseRfc822Date
            // would look it up with ZoneMinutes.
            const std::string_view zone = sc.Word();
            if (!zone.empty() && !SameAsciiNoCase(zone, "UTC") && !SameAsciiNoCase(zone, "GMT")) return {};
        }
    }
    sc.SkipBlanks();
    // Anything left over refuses the whole date, more strictly than in ParseRfc822Date, which
    // ignores what follows the zone.
    if (!sc.AtEnd()) return {};
    return Make(p);
}

// The month from 1 to 12; 0 is free to mean that the word names none. m counts from 0, so 8 is
// September, the one month with a second short form.
int MonthOf(std::string_view word) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    static constexpr std::string_view kFull[] = {"january", "february", "march",     "april",   "may",      "june",
                                                 "july",    "august",   "september", "october", "november", "december"};
    for (int m = 0; m < 12; ++m)
        if (SameAsciiNoCase(word, kMonths[m]) || SameAsciiNoCase(word, kFull[m]) ||
            (m == 8 && SameAsciiNoCase(word, "sept")))
            return m + 1;
    return 0;
}

// A zone by its name: minutes east of UTC. Single letters are the military
// zones, which RFC 2822 says to take as UTC for their history of misuse; an
// unknown name is taken as UTC too, rather than losing the date.
int ZoneMinutes(std::string_view name) {
    struct TZone {
        std::string_view name;
        int minutes;
    };
    static constexpr TZone kZones[] = {
        {"EST", -300},  {"EDT", -240},  {"CST", -360},  {"CDT", -300},  {"MST", -420},  {"MDT", -360},
        {"PST", -480},  {"PDT", -420},  {"AKST", -540}, {"AKDT", -480}, {"HST", -600},  {"WET", 0},
        {"WEST", 60},   {"BST", 60},    {"CET", 60},    {"CEST", 120},  {"MET", 60},    {"MEST", 120},
        {"EET", 120},   {"EEST", 180},  {"MSK", 180},   {"HKT", 480},   {"SGT", 480},   {"AWST", 480},
        {"JST", 540},   {"KST", 540},   {"ACST", 570},  {"AEST", 600},  {"AEDT", 660},  {"NZST", 720},
        {"NZDT", 780},
    };
    // The length test covers single letters, the empty word and two-letter names such as "UT" in
    // one go.
    if (name.size() < 3 || SameAsciiNoCase(name, "GMT") || SameAsciiNoCase(name, "UTC")) return 0;  // most feeds
    for (const TZone& z : kZones)
        if (SameAsciiNoCase(name, z.name)) return z.minutes;
    return 0;
}

TItemDate ParseRfc822Date(std::string_view text) {
    TScanner sc(text);
    TDateParts p;
    sc.SkipBlanks();
    if (IsAsciiLetter(sc.Peek())) {  // the day of the week, which nobody checks
        sc.Word();
        sc.SkipBlanks();
        // The comma is optional, so "Fri 10 Jan 2020" is read too, as is a date without a weekday.
        sc.Take(',');
        sc.SkipBlanks();
    }
    if (!sc.Number(1, 2, p.day)) return {};
    sc.SkipBlanks();
    // Hyphens may stand in place of blanks around the month, or between them: "10-Jan-2020" reads
    // like "10 Jan 2020".
    sc.Take('-');
    sc.SkipBlanks();
    p.month = MonthOf(sc.Word());
    if (p.month == 0) return {};
    sc.SkipBlanks();
    sc.Take('-');
    sc.SkipBlanks();
    int digits = 0;
    if (!sc.Number(2, 4, p.year, &digits)) return {};
    // The number of digits decides the century, not the value: "20" is 2020, "99" is 1999, and
    // "103" counts from 1900 and gives 2003. "0020" has four digits and stays 20, which Make
    // refuses.
    if (digits == 2) p.year += p.year < 50 ? 2000 : 1900;
    else if (digits == 3) p.year += 1900;
    sc.SkipBlanks();
    if (IsDigit(sc.Peek())) {
        if (!sc.Number(1, 2, p.hour) || !sc.Take(':') || !sc.Number(2, 2, p.minute)) return {};
        if (sc.Take(':') && !sc.Number(2, 2, p.second)) return {};
        p.hasTime = true;
        sc.SkipBlanks();
        if (sc.Peek() == '+' || sc.Peek() == '-') {
            if (!ReadNumericZone(sc, p.offsetMinutes)) return {};
        } else if (IsAsciiLetter(sc.Peek())) {
            p.offsetMinutes = ZoneMinutes(sc.Word());
        }
        // What follows the zone (a comment such as "(EST)") says nothing more.
    } else if (!sc.AtEnd()) {
        // After a date without a time nothing else may follow; text that is not a time here means
        // that the date was misread.
        return {};
    }
    return Make(p);
}

std::string Count(int64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

}  // namespace

std::string DecodeReferences(std::string_view text) {
    std::string out;
    // One allocation is enough, because no reference is shorter than its character in UTF-8: even
    // "&#0" has three bytes, as many as the U+FFFD it becomes.
    out.reserve(text.size());
    AppendDecoded(out, text);
    return out;
}

std::string HtmlToText(std::string_view html) {
    TTextBuilder b;
    TTagEnds tagEnds(html);
    std::string decoded;
    size_t i = 0;
    // References are decoded only after the tags have been split off, so an escaped "<" is shown
    // as text and cannot open a tag. The buffer is shared by all the calls to save allocations.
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
        // Tested before the other "<!" forms, since a comment may contain ">" and ends only at its
        // own mark. One that never ends takes the rest of the text with it.
        if (html.compare(i, 4, "<!--") == 0) {
            const size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const bool closing = i + 1 < html.size() && html[i + 1] == '/';
        const size_t nameStart = i + (closing ? 2 : 1);
        // Declarations and processing instructions end at the first ">" and show nothing.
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
        // Colons and hyphens belong to the name, so that an element called "pre-x" is not taken
        // for "pre".
        while (nameEnd < html.size() && (IsAsciiLetter(html[nameEnd]) || IsDigit(html[nameEnd]) ||
                                         html[nameEnd] == ':' || html[nameEnd] == '-'))
            ++nameEnd;
        const size_t end = tagEnds.After(nameEnd);
        // A tag that never ends is no tag: its "<" is shown and reading goes on right behind it,
        // so the rest of the text is not lost. tagEnds remembers that no ">" follows, so many such
        // tags cost no new searches.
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
                // `end` is past the ">", so end - 2 is the character before it; a "/" there means
                // an element without content, with nothing to skip. A stray closing tag has
                // nothing to skip either.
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
            // Blanks are noted only once there is text before them and written only when more text
            // follows, so "  a \n b " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (IsInvisible(c)) continue;
        if (space) out += ' ';
        space = false;
        if (c == kReplacement) AppendUtf8(out, c);
        else out.append(text.substr(start, i - start));
    }
    return out;
}

TItemDate ParseFeedDate(std::string_view text) {
    // The blanks have to go first, because the choice of parser below looks at fixed places in the
    // text.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    // Four digits and a separator can only be a year in front. "10 Jan 2020" and "Fri, 10 Jan
    // 2020" fail this test and go to the other parser.
    if (text.size() >= 5 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) && IsDigit(text[3]) &&
        (text[4] == '-' || text[4] == '/'))
        return ParseIsoDate(text);
    return ParseRfc822Date(text);
}

int CompareItemDates(const TItemDate& a, const TItemDate& b, bool newestFirst) {
    // Decided before newestFirst is looked at, so the direction cannot move undated items from the
    // end.
    if (a.Known != b.Known) return a.Known ? -1 : 1;
    // Two undated items are equal whatever their Instant holds, which leaves their order to the
    // stable sort of the caller.
    if (!a.Known || a.Instant == b.Instant) return 0;
    const bool aFirst = newestFirst ? a.Instant > b.Instant : a.Instant < b.Instant;
    return aFirst ? -1 : 1;
}

std::string NewestItemAgeText(int64_t newest, int64_t now) {
    const int64_t age = now - newest;
    constexpr int64_t kHour = 3600, kDay = 24 * kHour;
    // A date up to an hour ahead is put down to clocks that differ, and falls under "less than an
    // hour old" below.
    if (age < -kHour) return "newest item dated in the future";
    if (age < kHour) return "newest item less than an hour old";
    // The limits keep the counts from dropping to a vague 1 at each change of unit: hours run to
    // 47, days from 2 to 59, months from 60 / 30 = 2 to 729 / 30 = 24, and years start at 730 /
    // 365 = 2.
    if (age < 2 * kDay) return "newest item " + Count(age / kHour, "hour") + " old";
    const int64_t days = age / kDay;
    if (days < 60) return "newest item " + Count(days, "day") + " old";
    if (days < 730) return "newest item " + Count(days / 30, "month") + " old";
    return "newest item " + Count(days / 365, "year") + " old";
}

TCivilTime CivilTimeOf(int64_t instant) {
    int64_t days = instant / 86400;
    int64_t rest = instant % 86400;
    // Division rounds towards zero, so an instant before 1970 needs a step back: -1 gives day 0
    // and rest -1, corrected to day -1 and 86399, that is 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // The inverse of DaysFromCivil.
    const int64_t z = days + 719468;
    // Rounds down for negative days too, so that doe lies between 0 and 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term holds the final day of an era
    // in its year: for 146096 this is 146096 - 100 + 4 - 1 = 145999, and 145999 / 365 is 399, not
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For instant 0, doy is 306, so mp is 1532 / 153 = 10, the day
    // is 306 - 306 + 1 = 1 and the month 10 - 9 = 1: the first of January.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February were counted with the year before, so they get their own year back:
    // 1969 becomes 1970 for instant 0.
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(rest / 3600),
            static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)};
}
