#include "news/DirectoryFormats.h"

#include "news/NewsDom.h"

#include <cstdint>
#include <string>
#include <vector>

using news_dom::Children;
using news_dom::Named;
using news_dom::ReadTextField;
using news_dom::ReadTextFields;
using news_dom::RootChild;
using news_dom::TTextField;

namespace {

// An address holds no whitespace: what surrounds one in a directory (the
// indentation of a link element, a "&#10;" after an xmlUrl) is not part of it.
void TrimAddress(std::string& url) {
    constexpr std::string_view kBlanks = " \t\n\r\f\v";
    const std::size_t last = url.find_last_not_of(kBlanks);
    if (last == std::string::npos) return url.clear();
    url.erase(last + 1);
    url.erase(0, url.find_first_not_of(kBlanks));
}

// rssfeeds and the RSS directory name a channel's fields alike.
constexpr TTextField<TChannelRec> kChannelFields[] = {
    {"title", &TChannelRec::Title},
    {"description", &TChannelRec::Description},
    {"link", &TChannelRec::URL},
};

// One channel for each child of Container named Name that has children, its
// fields read from that child's children.
void ReadChannels(const TXmlDNode& container, std::string_view name, TChannelRecList& channels) {
    for (TXmlDNode* c : Children(container)) {
        if (!Named(*c, name) || !c->hasChildNodes()) continue;
        auto rec = NewChannelRec();
        ReadTextFields(*c, *rec, kChannelFields);
        TrimAddress(rec->URL);
        channels.Add(std::move(rec));
    }
}

}  // namespace

bool TRSSFFeedsParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "rssfeeds"); }

bool TRSSFFeedsParser::Parse(TXmlDDocument& doc) {
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        if (TXmlDElement* root = doc.documentElement()) ReadChannels(*root, "channel", Channels);
    });
}

bool TRSSFeedsParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "rss"); }

bool TRSSFeedsParser::Parse(TXmlDDocument& doc) {
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        if (TXmlDNode* channel = RootChild(doc, "channel")) ReadChannels(*channel, "item", Channels);
    });
}

bool TOPMLFeedsParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "opml"); }

namespace {

// What an outline says of itself.
struct TOutline {
    std::string text, title, description, xmlUrl;
    bool hasText = false, hasDescription = false, hasXmlUrl = false;

    // What the outline is called: its text, or its title where the text is
    // missing or empty.
    const std::string& Name() const { return text.empty() ? title : text; }
    // A channel has an address. An outline with text, description and
    // xmlUrl all written is one too, with whatever address it gives.
    bool IsChannel() const { return !xmlUrl.empty() || (hasText && hasDescription && hasXmlUrl); }
};

TOutline ReadOutline(const TXmlDNode& n) {
    TOutline o;
    // The reader leaves a loaded outline's attributes packed.
    for (TXmlDAttributeReader a(n); a.Next();) {
        const std::string_view name = a.Name();
        if (name == "text") {
            o.text = a.Value();
            o.hasText = true;
        } else if (name == "title") {
            o.title = a.Value();
        } else if (name == "description") {
            o.description = a.Value();
            o.hasDescription = true;
        } else if (name == "xmlUrl") {
            o.xmlUrl = a.Value();
            o.hasXmlUrl = true;
        }
    }
    TrimAddress(o.xmlUrl);
    return o;
}

// The outlines below Body at every depth, in document order (depth first),
// without recursion: a directory may nest as deep as the loader allows. An
// outline that holds outlines is their folder, named in the path of every
// channel inside it; an outline may be a channel and a folder at once.
void ReadOutlines(const TXmlDNode& body, TChannelRecList& channels, TChannelFolders& folders) {
    // The open outlines around n, outermost first. A folder enters the tree
    // when a channel inside it does; an unnamed one is not a folder of its
    // own, its channels are its parent's.
    struct TLevel {
        std::string name;
        std::int64_t folder = -1;  // in folders, once made
    };
    std::vector<TLevel> levels;
    // The folder of the innermost level, made with those around it.
    const auto innermost = [&]() -> std::uint32_t {
        std::size_t made = levels.size();
        while (made > 0 && levels[made - 1].folder < 0) --made;
        std::uint32_t folder = made > 0 ? static_cast<std::uint32_t>(levels[made - 1].folder) : TChannelFolders::kTop;
        for (std::size_t i = made; i < levels.size(); ++i) {
            if (!levels[i].name.empty()) folder = folders.Folder(folder, levels[i].name);
            levels[i].folder = folder;
        }
        return folder;
    };
    TXmlDNode* n = body.firstChild();
    while (n) {
        if (Named(*n, "outline")) {
            TOutline o = ReadOutline(*n);
            if (o.IsChannel()) {
                auto rec = NewChannelRec();
                rec->Title = o.Name();
                rec->Description = std::move(o.description);
                rec->URL = std::move(o.xmlUrl);
                if (!levels.empty()) folders.Place(*rec, innermost());
                channels.Add(std::move(rec));
            }
            if (n->hasChildNodes()) {
                levels.push_back({o.Name()});
                n = n->firstChild();
                continue;
            }
        }
        // On to the next sibling, out of every folder that ends here.
        for (;;) {
            if (TXmlDNode* next = n->nextSibling()) {
                n = next;
                break;
            }
            n = n->parentNode();
            if (!n || n == &body || levels.empty()) {
                n = nullptr;
                break;
            }
            levels.pop_back();
        }
    }
}

}  // namespace

bool TOPMLFeedsParser::Parse(TXmlDDocument& doc) {
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        if (TXmlDNode* body = RootChild(doc, "body")) ReadOutlines(*body, Channels, Folders);
    });
}

bool TOCSFeedsParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "rdf"); }

bool TOCSFeedsParser::Parse(TXmlDDocument& doc) {
    static constexpr TTextField<TChannelRec> kFields[] = {
        {"dc:title", &TChannelRec::Title},
        {"dc:description", &TChannelRec::Description},
    };
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        TXmlDNode* directory = RootChild(doc, "rdf:description");
        if (!directory) return;
        for (TXmlDNode* c : Children(*directory)) {
            if (!Named(*c, "rdf:description") || !c->hasChildNodes()) continue;
            auto rec = NewChannelRec();
            for (TXmlDNode* d : Children(*c)) {
                if (ReadTextField(*d, *rec, kFields)) continue;
                // One format of the channel; the last one with an address wins.
                if (Named(*d, "rdf:description")) news_dom::AttributeValue(*d, "about", rec->URL);
            }
            TrimAddress(rec->URL);
            Channels.Add(std::move(rec));
        }
    });
}
