/*
 * Decides whether a text is an HTML page and collects the feed links from such a page's head.
 * ChannelsNamedByPage walks from "<" to "<", steps over comments, declarations and end tags, and
 * hands each start tag to ReadTag, whose End says where the walk resumes. Links that pass the rel,
 * type and href checks are gathered with their addresses as written; a second pass resolves these
 * against the base and drops repeats. The scan works on string views and indexes into the page, so
 * an index must not pass the page's size.
 */
#include "text/PageChannels.h"

#include <algorithm>

#include "text/Ascii.h"
#include "text/HtmlText.h"
#include "text/WebAddress.h"

namespace {

// `at` must not exceed s.size(): the subtraction is unsigned and would wrap, and substr would
// throw.
bool StartsNoCase(std::string_view s, size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && SameAsciiNoCase(s.substr(at, prefix.size()), prefix);
}

// Where `what` next starts at or after `from`, letters in any case; npos when
// it does not. Each call moves forward only, so the scan stays linear.
size_t FindNoCase(std::string_view s, size_t from, std::string_view what) {
    if (what.empty()) return from;
    const char first = AsciiLower(what[0]);
    for (size_t i = from; i + what.size() <= s.size(); ++i)
        if (AsciiLower(s[i]) == first && SameAsciiNoCase(s.substr(i, what.size()), what)) return i;
    return std::string_view::npos;
}

// Ends tag names and attribute names alike, so "<link/>" gives the name "link" and "rel=x" gives
// "rel".
bool IsNameChar(char c) { return !IsAsciiWhitespace(c) && c != '>' && c != '/' && c != '=' && c != '<'; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

struct TAttribute {
    std::string Name;  // lower case
    std::string Value; // references decoded
};

// One tag from just past its name to just past its ">"; at most the page's end.
struct TTag {
    std::string Name;  // lower case
    std::vector<TAttribute> Attributes;
    size_t End = 0;
    bool Closed = false;  // its ">" came: a tag the page's end cuts short is dropped, as browsers drop it
};

// `i` is the index of the name's first character. Each pass of the loop either moves `i` forward
// or leaves, so broken markup cannot stall it.
TTag ReadTag(std::string_view s, size_t i) {
    TTag tag;
    const size_t nameStart = i;
    while (i < s.size() && IsNameChar(s[i])) ++i;
    tag.Name = Lower(s.substr(nameStart, i - nameStart));
    for (;;) {
        while (i < s.size() && (IsAsciiWhitespace(s[i]) || s[i] == '/')) ++i;
        if (i >= s.size()) break;
        if (s[i] == '>') {
            ++i;
            tag.Closed = true;
            break;
        }
        const size_t a = i;
        while (i < s.size() && IsNameChar(s[i])) ++i;
        if (i == a) {  // a stray "=" or "<": browsers read it as part of a name
            // Without this step `i` would stay on a character no branch consumes, and the loop
            // would never end.
            ++i;
            continue;
        }
        TAttribute attribute{Lower(s.substr(a, i - a)), {}};
        // A separate index looks ahead for "=", so an attribute without a value leaves `i` right
        // after its name.
        size_t k = i;
        while (k < s.size() && IsAsciiWhitespace(s[k])) ++k;
        if (k < s.size() && s[k] == '=') {
            ++k;
            while (k < s.size() && IsAsciiWhitespace(s[k])) ++k;
            size_t v = k, e;
            if (k < s.size() && (s[k] == '"' || s[k] == '\'')) {
                e = s.find(s[k], k + 1);
                // An unclosed quote takes the rest of the page as its value; the loop then ends
                // with Closed still false.
                if (e == std::string_view::npos) e = s.size();
                v = k + 1;
                i = std::min(s.size(), e + 1);
            } else {
                // A "/" belongs to an unquoted value: href=/feed/> gives "/feed/".
                e = k;
                while (e < s.size() && !IsAsciiWhitespace(s[e]) && s[e] != '>') ++e;
                i = e;
            }
            attribute.Value = DecodeReferences(s.substr(v, e - v));
        }
        // Attributes past the 64th are still read, which keeps End right, but not stored.
        if (tag.Attributes.size() < 64) tag.Attributes.push_back(std::move(attribute));
    }
    tag.End = i;
    return tag;
}

// The pointer is into `tag` and lasts no longer than it. `name` must be lower case; of repeated
// attributes the first counts, and an empty value differs from a missing attribute, which gives
// null.
const std::string* AttributeOf(const TTag& tag, std::string_view name) {
    for (const TAttribute& a : tag.Attributes)
        if (a.Name == name) return &a.Value;
    return nullptr;
}

// Compares whole words: "Alternate stylesheet" holds "alternate", "alternates" does not.
bool HasToken(std::string_view list, std::string_view token) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && IsAsciiWhitespace(list[i])) ++i;
        const size_t start = i;
        while (i < list.size() && !IsAsciiWhitespace(list[i])) ++i;
        if (i > start && SameAsciiNoCase(list.substr(start, i - start), token)) return true;
    }
    return false;
}

// The type without its parameters and blanks, in lower case; empty for a
// type that names no channel.
std::string ChannelType(std::string_view type) {
    // "Application/RSS+XML; charset=utf-8" is cut to "Application/RSS+XML"; without a ";" find
    // gives npos and the whole type stays.
    type = TrimAsciiWhitespace(type.substr(0, type.find(';')));
    for (const std::string_view known : {"application/rss+xml", "application/atom+xml", "application/rdf+xml"})
        if (SameAsciiNoCase(type, known)) return std::string(known);
    return {};
}

// Past "<!--" to just past the comment's end (the page's end when it has none).
size_t SkipComment(std::string_view s, size_t i) {
    const size_t end = s.find("-->", i + 4);
    return end == std::string_view::npos ? s.size() : end + 3;
}

}  // namespace

bool LooksLikeHtmlPage(std::string_view text) {
    // Narrows the view, so a comment still open at this limit counts as running to the end, and
    // the answer is false.
    text = text.substr(0, 64 * 1024);
    size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    for (;;) {
        while (i < text.size() && IsAsciiWhitespace(text[i])) ++i;
        if (text.substr(i, 4) == "<!--") i = SkipComment(text, i);
        else if (text.substr(i, 2) == "<?") {
            const size_t end = text.find("?>", i);
            if (end == std::string_view::npos) return false;
            i = end + 2;
        } else break;
    }
    if (StartsNoCase(text, i, "<!doctype")) {
        size_t k = i + 9;
        while (k < text.size() && IsAsciiWhitespace(text[k])) ++k;
        // Another doctype, such as svg, is refused here without trying the tags below.
        return StartsNoCase(text, k, "html");
    }
    for (const std::string_view start : {"<html", "<head", "<meta", "<title", "<link", "<body", "<script"}) {
        if (!StartsNoCase(text, i, start)) continue;
        const size_t after = i + start.size();
        // The name must end here: "<head>" counts, "<header>" does not.
        if (after == text.size() || !IsNameChar(text[after])) return true;
    }
    return false;
}

std::vector<TNamedChannel> ChannelsNamedByPage(std::string_view s, std::string_view pageAddress) {
    std::vector<TNamedChannel> named;
    std::string base(pageAddress);
    bool baseSeen = false;
    size_t i = 0;
    // The limit counts links before repeats are dropped, so the result can be shorter even when
    // more links follow.
    while (named.size() < kMaxNamedChannels) {
        i = s.find('<', i);
        if (i == std::string_view::npos) break;
        if (s.substr(i, 4) == "<!--") {
            i = SkipComment(s, i);
            continue;
        }
        if (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?')) {
            const size_t end = s.find('>', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '/') {
            // "</head" is six characters long; the check after it keeps "</header>" from ending
            // the scan.
            if (StartsNoCase(s, i + 2, "head") && (i + 6 == s.size() || !IsNameChar(s[i + 6]))) break;
            const size_t end = s.find('>', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        if (i + 1 >= s.size() || !IsAsciiLetter(s[i + 1])) {
            ++i;  // a "<" that starts no tag is text
            continue;
        }
        const TTag tag = ReadTag(s, i + 1);
        i = tag.End;
        if (!tag.Closed || tag.Name == "body") break;
        if (tag.Name == "script" || tag.Name == "style" || tag.Name == "title" || tag.Name == "textarea") {
            // What they hold is not markup: on to their end tag.
            const size_t end = FindNoCase(s, i, "</" + tag.Name);
            if (end == std::string_view::npos) break;
            // Stops on the "</" itself, so the end tag branch above reads it in the next round.
            i = end;
            continue;
        }
        // A base without an href is passed over, and a later one can still count; after the first
        // with an href the rest are ignored.
        if (tag.Name == "base" && !baseSeen) {
            if (const std::string* href = AttributeOf(tag, "href")) {
                base = ResolveWebAddress(pageAddress, *href);
                baseSeen = true;
            }
            continue;
        }
        if (tag.Name != "link") continue;
        const std::string* rel = AttributeOf(tag, "rel");
        const std::string* href = AttributeOf(tag, "href");
        const std::string* type = AttributeOf(tag, "type");
        if (!rel || !href || !type || !HasToken(*rel, "alternate")) continue;
        std::string channelType = ChannelType(*type);
        if (channelType.empty() || TrimAsciiWhitespace(*href).empty()) continue;
        const std::string* title = AttributeOf(tag, "title");
        // Kept as written until the <base> is known: it counts for every link.
        named.push_back({*href, title ? *title : std::string(), std::move(channelType)});
    }
    std::vector<TNamedChannel> unique;
    for (TNamedChannel& c : named) {
        // Resolving comes before comparing, so "/feed" and the same address written in full count
        // as one. The first link keeps its place and title.
        c.Address = ResolveWebAddress(base, c.Address);
        const bool seen = std::any_of(unique.begin(), unique.end(),
                                      [&](const TNamedChannel& u) { return u.Address == c.Address; });
        if (!seen) unique.push_back(std::move(c));
    }
    return unique;
}
