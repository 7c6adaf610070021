/*
 * Builds synthetic channel directories in four XML shapes, filled with random words, URLs and
 * escaped text, as input for benchmarks. The shape picks a header, a closing part and a lambda
 * that writes one entry, and a single loop then appends entries until the next would overrun the
 * requested size. One generator and one running channel number are shared by the entries of a
 * document. Because the size does not feed the generator, a larger document of a shape begins with
 * the same entries as a smaller one.
 */
#include "bench/Directories.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace benchdocs {

const char* const kShapeNames[4] = {"OPML", "RSS", "rssfeeds", "OCS"};

namespace {

// Xorshift generator with 32 bits of state. The seed must not be 0: the shifts and XORs would keep
// a zero state at zero, while a nonzero state never reaches it.
class TRandom {
public:
    explicit TRandom(uint32_t Seed) : s_(Seed) {}
    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // Gives 0 to N - 1. N must be above 0, since the remainder divides by it; Pick therefore needs
    // a list that isn't empty.
    int Below(int N) { return static_cast<int>(Next() % static_cast<uint32_t>(N)); }
    const char* Pick(const std::vector<const char*>& V) { return V[static_cast<size_t>(Below(static_cast<int>(V.size())))]; }

private:
    uint32_t s_;
};

// Words puts these into attributes, comments and CDATA unescaped, so an entry must hold no markup
// characters, quotes or hyphens.
const std::vector<const char*> kWords = {
    "news", "daily", "world", "technology", "science", "sport", "business", "culture", "music",
    "review", "weekly", "digest", "open", "source", "linux", "windows", "market", "travel",
    "health", "games", "\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8",  // UTF-8 Cyrillic
    "\xD0\xBC\xD0\xB8\xD1\x80", "photo", "blog", "radio", "podcast", "local", "weather"};
const std::vector<const char*> kHosts = {"example.com", "news.example.org", "feeds.example.net",
                                         "blog.example.ru", "www.example.co.uk"};

std::string Words(TRandom& R, int Min, int Max) {
    std::string s;
    // Both ends are included: for 4 and 14, Below(11) adds 0 to 10. Max must not be less than Min.
    const int n = Min + R.Below(Max - Min + 1);
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += R.Pick(kWords);
    }
    return s;
}

// Text with the occasional entity, as real directories escape "&" and "<".
std::string Text(TRandom& R, int Min, int Max) {
    std::string s = Words(R, Min, Max);
    // The three additions are drawn independently and come on top of Max: Text(r, 1, 4) can reach
    // 4 + 3 + 2 + 2 = 11 words.
    if (R.Below(4) == 0) s += " &amp; " + Words(R, 1, 3);
    if (R.Below(8) == 0) s += " &lt;b&gt;" + Words(R, 1, 2) + "&lt;/b&gt;";
    if (R.Below(10) == 0) s += " &quot;" + Words(R, 1, 2) + "&quot;";
    return s;
}

std::string Url(TRandom& R, int Id, const char* Path) {
    std::string s = "http://";
    s += R.Pick(kHosts);
    s += "/";
    s += R.Pick(kWords) + std::string("/") + std::to_string(Id) + Path;
    if (R.Below(3) == 0) s += "?format=rss&amp;lang=en";
    return s;
}

}  // namespace

std::string Generate(TShape Shape, size_t Size) {
    TRandom r(20261215u + static_cast<uint32_t>(Shape));
    std::string d = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- channel directory, generated -->\n";
    int id = 0;
    // The entries (a channel, a group of them, with now and then a comment)
    // come one by one while the next still fits with the closing tags: a
    // document "of 32 MB" stays within the program's 32 MiB body limit.
    std::string head, tail;
    // Each case must set this, as calling an empty std::function throws std::bad_function_call.
    std::function<std::string()> entry;
    switch (Shape) {
    case shOpml:
        head = "<opml version=\"1.1\">\n  <head>\n    <title>Channel directory</title>\n"
               "    <dateCreated>Tue, 15 Dec 2026 12:00:00 GMT</dateCreated>\n  </head>\n  <body>\n";
        tail = "  </body>\n</opml>\n";
        entry = [&] {
            std::string e;
            const bool group = r.Below(20) == 0;
            if (group) e += "    <outline text=\"" + Words(r, 1, 2) + "\">\n";
            // A group holds 3 to 7 channels and counts as one entry, so the size limit never cuts
            // it off before its closing tag.
            const int n = group ? 3 + r.Below(5) : 1;
            for (int i = 0; i < n; ++i, ++id) {
                e += group ? "      " : "    ";
                e += "<outline text=\"" + Text(r, 1, 4) + "\" description=\"" + Text(r, 4, 14) +
                     "\" xmlUrl=\"" + Url(r, id, "/rss.xml") + "\" htmlUrl=\"" + Url(r, id, "/") +
                     "\" type=\"rss\" language=\"" + (r.Below(2) ? "en" : "ru") + "\"/>\n";
            }
            if (group) e += "    </outline>\n";
            if (r.Below(50) == 0) e += "    <!-- " + Words(r, 2, 6) + " -->\n";
            return e;
        };
        break;
    case shRss:
        head = "<rss version=\"2.0\">\n<channel>\n  <title>Channels</title>\n  <link>http://example.com/</link>\n"
               "  <description>A directory of channels</description>\n";
        tail = "</channel>\n</rss>\n";
        entry = [&] {
            std::string e = "  <item>\n    <title>" + Text(r, 1, 4) + "</title>\n    <link>" +
                            Url(r, id++, "/rss.xml") + "</link>\n";
            // CDATA takes Words rather than Text, because entities inside it would not be decoded.
            if (r.Below(3) == 0)
                e += "    <description><![CDATA[<p>" + Words(r, 6, 20) + "</p>]]></description>\n";
            else
                e += "    <description>" + Text(r, 6, 20) + "</description>\n";
            e += "    <category>" + Words(r, 1, 1) + "</category>\n    <pubDate>Tue, 15 Dec 2026 " +
                 std::to_string(10 + r.Below(10)) + ":00:00 GMT</pubDate>\n  </item>\n";
            if (r.Below(50) == 0) e += "  <!-- " + Words(r, 2, 6) + " -->\n";
            return e;
        };
        break;
    case shRssFeeds:
        head = "<rssfeeds>\n";
        tail = "</rssfeeds>\n";
        entry = [&] {
            std::string e = "\t<channel>\n\t\t<title>" + Text(r, 1, 4) + "</title>\n\t\t<description>" +
                            Text(r, 4, 16) + "</description>\n\t\t<link>" + Url(r, id++, "/rss.xml") +
                            "</link>\n\t\t<language>" + (r.Below(2) ? "en" : "ru") + "</language>\n\t</channel>\n";
            if (r.Below(50) == 0) e += "\t<!-- " + Words(r, 2, 6) + " -->\n";
            return e;
        };
        break;
    case shOcs:
        head = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
               "xmlns:dc=\"http://purl.org/metadata/dublin_core#\" xmlns:ocs=\"http://alchemy.openjava.org/ocs/directory#\">\n"
               " <rdf:description about=\"http://example.com/ocs.xml\">\n  <dc:title>Directory</dc:title>\n"
               "  <dc:creator>Generator</dc:creator>\n";
        tail = " </rdf:description>\n</rdf:RDF>\n";
        entry = [&] {
            // Taken once, so that the channel's page and its feed carry the same number.
            const int i = id++;
            std::string e = "  <rdf:description about=\"" + Url(r, i, "/") + "\">\n   <dc:title>" + Text(r, 1, 4) +
                            "</dc:title>\n   <dc:description>" + Text(r, 4, 16) + "</dc:description>\n   <dc:subject>" +
                            Words(r, 1, 2) + "</dc:subject>\n   <rdf:description about=\"" + Url(r, i, "/rss.xml") +
                            "\">\n    <dc:language>en</dc:language>\n    <ocs:format>http://my.netscape.com/rdf/simple/0.9/</ocs:format>\n"
                            "    <ocs:updatePeriod>hourly</ocs:updatePeriod>\n   </rdf:description>\n  </rdf:description>\n";
            if (r.Below(50) == 0) e += "  <!-- " + Words(r, 2, 6) + " -->\n";
            return e;
        };
        break;
    }
    d += head;
    d.reserve(Size);
    for (;;) {
        const std::string e = entry();
        // With 900 bytes written and an 18-byte tail, a limit of 1000 admits an entry of 82 bytes
        // but stops at 83. If the head and tail alone exceed Size, they are still returned,
        // without entries.
        if (d.size() + e.size() + tail.size() > Size) break;
        d += e;
    }
    d += tail;
    return d;
}

}  // namespace benchdocs
