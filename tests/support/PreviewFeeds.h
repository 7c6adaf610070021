#pragma once
// Small channel documents in each of the five formats the preview reads, and
// the documents it must refuse, with what the preview shows of each. Used by
// the native tests of the reading and by the Windows tests that serve them
// from a loopback server.
#include <string>
#include <vector>

namespace preview_feeds {

struct TExpectedItem {
    std::string Title, Link, Description;
};

struct TFeed {
    const char* name;    // the format, as the preview's status line names it
    std::string body;
    std::string title, description;
    std::vector<TExpectedItem> items;
};

// The RDF channel's title and first item carry non-ASCII letters in UTF-8 (e
// with acute or grave, u with diaeresis, a Cyrillic word), which only a
// decoding as UTF-8 shows right.
inline const std::vector<TFeed>& Feeds() {
    static const std::vector<TFeed> feeds = {
        {"RDF",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://my.netscape.com/rdf/simple/0.9/\">\n"
         "<channel><title>Caf\xC3\xA9 M\xC3\xBCller \xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8</title>"
         "<link>http://rdf.example/</link><description>Roasts and recipes</description></channel>\n"
         "<item><title>Caf\xC3\xA9 cr\xC3\xA8me</title><link>http://rdf.example/1</link><description>Dark</description></item>\n"
         "<item><title>Second roast</title><link>http://rdf.example/2</link><description>Light</description></item>\n"
         "</rdf:RDF>\n",
         "Caf\xC3\xA9 M\xC3\xBCller \xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8",
         "Roasts and recipes",
         {{"Caf\xC3\xA9 cr\xC3\xA8me", "http://rdf.example/1", "Dark"}, {"Second roast", "http://rdf.example/2", "Light"}}},
        {"RSS",
         "<?xml version=\"1.0\"?>\n<rss version=\"0.91\"><channel>"
         "<title>Harbour Weather</title><link>http://rss.example/</link>"
         "<description>Tides &amp; winds</description>"
         "<item><title>Gale warning</title><link>http://rss.example/gale</link><description>Force 8</description></item>"
         "<item><title>Calm</title><link>https://rss.example/calm</link><description>Flat sea</description></item>"
         "<item><title>Odd link</title><link>javascript:alert(1)</link><description>Refused</description></item>"
         "</channel></rss>\n",
         "Harbour Weather",
         "Tides & winds",
         {{"Gale warning", "http://rss.example/gale", "Force 8"},
          {"Calm", "https://rss.example/calm", "Flat sea"},
          {"Odd link", "javascript:alert(1)", "Refused"}}},
        {"CDF",
         "<?xml version=\"1.0\"?>\n<CHANNEL HREF=\"http://cdf.example/c.cdf\" BASE=\"http://cdf.example/dir\">"
         "<TITLE>Garden Almanac</TITLE><ABSTRACT>What to sow</ABSTRACT>"
         "<ITEM HREF=\"peas.htm\"><TITLE>Peas</TITLE><ABSTRACT>Early</ABSTRACT></ITEM>"
         "<ITEM HREF=\"http://other.example/beans\"><TITLE>Beans</TITLE><ABSTRACT>Late</ABSTRACT></ITEM>"
         "</CHANNEL>\n",
         "Garden Almanac",
         "What to sow",
         {{"Peas", "http://cdf.example/dir/peas.htm", "Early"}, {"Beans", "http://other.example/beans", "Late"}}},
        {"scriptingNews",
         "<?xml version=\"1.0\"?>\n<scriptingNews><header><channelTitle>Script Notes</channelTitle>"
         "<channelLink>http://sn.example/</channelLink><channelDescription>Daily links</channelDescription></header>"
         "<item><text>Read this</text><link><linetext>this</linetext><url>http://sn.example/this</url></link></item>"
         "</scriptingNews>\n",
         "Script Notes",
         "Daily links",
         {{"Read this", "http://sn.example/this", ""}}},
        {"WDDX",
         "<?xml version=\"1.0\"?>\n<wddxPacket version=\"1.0\"><header/><data>"
         "<recordset rowCount=\"2\" fieldNames=\"url,headline_text,source,harvest_time\">"
         "<field name=\"url\"><string>http://wddx.example/a</string><string>http://wddx.example/b</string></field>"
         "<field name=\"headline_text\"><string>Alpha</string><string>Beta</string></field>"
         "<field name=\"source\"><string>Wire</string><string>Desk</string></field>"
         "<field name=\"harvest_time\"><string>9:00</string><string>10:00</string></field>"
         "</recordset></data></wddxPacket>\n",
         "",
         "",
         {{"Alpha", "http://wddx.example/a", "Wire, 9:00"}, {"Beta", "http://wddx.example/b", "Desk, 10:00"}}},
    };
    return feeds;
}

// Well-formed, but no channel format: an XHTML page.
inline const char kUnsupported[] = "<?xml version=\"1.0\"?>\n<html><body>Not a feed</body></html>\n";
// Malformed: the end tag does not match the open "channel"; the error is
// found at byte 36, the "</" of "</rss>".
inline const char kMalformed[] = "<?xml version=\"1.0\"?>\n<rss><channel></rss>\n";
inline constexpr long long kMalformedOffset = 36;

}  // namespace preview_feeds
