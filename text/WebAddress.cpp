/*
 * Resolves a reference against a base address by cutting both into parts, choosing each part from
 * one or the other, and joining the result. Split yields views into the text it is given, so
 * nothing is copied until RemoveDotSegments and Join build strings. ResolveWebAddress tests the
 * reference's parts from the left: the first one present decides how much of the base is still
 * used.
 */
#include "text/WebAddress.h"

#include "text/Ascii.h"

namespace {

// The flags tell an absent part from an empty one: "a?" has a query of no characters, and Join
// must write its "?" again.
struct TParts {
    std::string_view scheme, authority, path, query, fragment;
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

TParts Split(std::string_view s) {
    TParts p;
    // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    size_t i = 0;
    if (!s.empty() && IsAsciiLetter(s[0])) {
        i = 1;
        while (i < s.size() && (IsAsciiLetter(s[i]) || IsDigit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
        if (i < s.size() && s[i] == ':') {
            p.scheme = s.substr(0, i);
            p.hasScheme = true;
            s.remove_prefix(i + 1);
        }
    }
    // The fragment is cut off before the query is looked for, since a "?" after the "#" belongs to
    // the fragment. Both go before the slashes are examined, so that a "/" in a query does not end
    // the authority.
    if (const size_t hash = s.find('#'); hash != std::string_view::npos) {
        p.fragment = s.substr(hash + 1);
        p.hasFragment = true;
        s = s.substr(0, hash);
    }
    if (const size_t q = s.find('?'); q != std::string_view::npos) {
        p.query = s.substr(q + 1);
        p.hasQuery = true;
        s = s.substr(0, q);
    }
    if (s.substr(0, 2) == "//") {
        s.remove_prefix(2);
        const size_t slash = s.find('/');
        // Without a slash the count is npos, and the authority takes all that is left.
        p.authority = s.substr(0, slash);
        p.hasAuthority = true;
        s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
    }
    p.path = s;
    return p;
}

// The path without its "." and ".." segments, in one pass: each segment is
// appended, and ".." takes back the last one.
std::string RemoveDotSegments(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    while (!in.empty()) {
        // Each branch shortens the input or replaces it by "/", which the last branch then
        // consumes, so the loop ends.
        if (in.substr(0, 3) == "../") in.remove_prefix(3);
        else if (in.substr(0, 2) == "./") in.remove_prefix(2);
        else if (in.substr(0, 3) == "/./") in.remove_prefix(2);
        else if (in == "/.") in = "/";
        else if (in.substr(0, 4) == "/../" || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            // For "/a/b/../c", out is "/a/b" when "/../c" is reached; it is cut to "/a" and "/c"
            // follows, giving "/a/c". With nothing left to take back, out stays empty, so ".."
            // cannot climb above the root.
            const size_t last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // The search skips a leading slash, which is kept with the segment after it; ".." can
            // then remove both together.
            const size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            out.append(in.substr(0, next));
            in = next == std::string_view::npos ? std::string_view() : in.substr(next);
        }
    }
    return out;
}

std::string Join(const TParts& p, const std::string& path) {
    std::string out;
    if (p.hasScheme) out.append(p.scheme).append(":");
    if (p.hasAuthority) out.append("//").append(p.authority);
    out += path;
    if (p.hasQuery) out.append("?").append(p.query);
    if (p.hasFragment) out.append("#").append(p.fragment);
    return out;
}

}  // namespace

std::string ResolveWebAddress(std::string_view base, std::string_view reference) {
    reference = TrimAsciiWhitespace(reference);
    TParts r = Split(reference);
    if (r.hasScheme) return Join(r, RemoveDotSegments(r.path));
    const TParts b = Split(TrimAsciiWhitespace(base));
    if (!b.hasScheme) return std::string(reference);
    // The copy keeps the reference's query and fragment; the base's fragment is not used in any
    // case.
    TParts t = r;
    t.scheme = b.scheme;
    t.hasScheme = true;
    if (r.hasAuthority) return Join(t, RemoveDotSegments(r.path));
    t.authority = b.authority;
    t.hasAuthority = b.hasAuthority;
    // A reference such as "#top" or "?x=1" keeps the base's path unchanged, and the base's query
    // too unless it brings its own.
    if (r.path.empty()) {
        t.query = r.hasQuery ? r.query : b.query;
        t.hasQuery = r.hasQuery || b.hasQuery;
        return Join(t, std::string(b.path));
    }
    if (r.path[0] == '/') return Join(t, RemoveDotSegments(r.path));
    // Merged with the base's path up to its last "/"; "/" when the base has
    // an authority and no path.
    std::string merged;
    if (b.hasAuthority && b.path.empty()) merged = "/";
    else if (const size_t slash = b.path.rfind('/'); slash != std::string_view::npos)
        merged = b.path.substr(0, slash + 1);
    // Base path "/a/b" and reference "../c" merge to "/a/../c", which reduces to "/c".
    merged.append(r.path);
    return Join(t, RemoveDotSegments(merged));
}
