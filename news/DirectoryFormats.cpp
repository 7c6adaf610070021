#include "news/DirectoryFormats.h"

#include "news/NewsDom.h"

#include <cstdint>
#include <string>
#include <vector>

using news_dom::Children;
using news_dom::Named;
using news_dom::RootChild;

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

// Sets the fields of the records of one list: each text is read into one
// buffer, reused from field to field, and kept in the list's store, so that a
// field costs no heap block of its own.
class TFieldWriter {
public:
    explicit TFieldWriter(TChannelRecList& list) : store_(list.Texts()) {}

    void Set(TRecText& field, std::string_view text) { field = store_.Keep(text); }
    // The text of N (GetText's).
    void SetText(TRecText& field, const TXmlDNode& n) {
        buffer_.clear();
        n.AppendText(buffer_);
        Set(field, buffer_);
    }
    // The text of N without the blanks around it.
    void SetAddress(TRecText& field, const TXmlDNode& n) {
        buffer_.clear();
        n.AppendText(buffer_);
        SetBufferAddress(field);
    }
    // The buffer, written by the caller, as an address.
    std::string& Buffer() noexcept { return buffer_; }
    void SetBufferAddress(TRecText& field) {
        TrimAddress(buffer_);
        Set(field, buffer_);
    }

private:
    TTextStore& store_;
    std::string buffer_;
};

// A channel's field that a child element of this name gives its text.
struct TChannelField {
    std::string_view name;
    TRecText TChannelRec::*field;
    bool address;
};

// rssfeeds and the RSS directory name a channel's fields alike.
constexpr TChannelField kChannelFields[] = {
    {"title", &TChannelRec::Title, false},
    {"description", &TChannelRec::Description, false},
    {"link", &TChannelRec::URL, true},
};

// When Child's name is one of the table's, sets that field of Rec to Child's
// text and answers true; the last of several children of one name wins.
template <std::size_t N>
bool ReadChannelField(const TXmlDNode& child, TChannelRec& rec, const TChannelField (&table)[N], TFieldWriter& out) {
    for (const TChannelField& f : table) {
        if (Named(child, f.name)) {
            if (f.address)
                out.SetAddress(rec.*f.field, child);
            else
                out.SetText(rec.*f.field, child);
            return true;
        }
    }
    return false;
}

// One channel for each child of Container named Name that has children, its
// fields read from that child's children.
void ReadChannels(const TXmlDNode& container, std::string_view name, TChannelRecList& channels) {
    TFieldWriter out(channels);
    for (TXmlDNode* c : Children(container)) {
        if (!Named(*c, name) || !c->hasChildNodes()) continue;
        auto rec = NewChannelRec();
        for (TXmlDNode* d : Children(*c)) ReadChannelField(*d, *rec, kChannelFields, out);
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

// Reads N into O, whose strings keep their buffers from outline to outline.
void ReadOutline(const TXmlDNode& n, TOutline& o) {
    o.text.clear();
    o.title.clear();
    o.description.clear();
    o.xmlUrl.clear();
    o.hasText = o.hasDescription = o.hasXmlUrl = false;
    // The reader leaves a loaded outline's attributes packed.
    for (TXmlDAttributeReader a(n); a.Next();) {
        const std::string_view name = a.Name();
        if (name == "text") {
            o.text.assign(a.ValueView());
            o.hasText = true;
        } else if (name == "title") {
            o.title.assign(a.ValueView());
        } else if (name == "description") {
            o.description.assign(a.ValueView());
            o.hasDescription = true;
        } else if (name == "xmlUrl") {
            o.xmlUrl.assign(a.ValueView());
            o.hasXmlUrl = true;
        }
    }
    TrimAddress(o.xmlUrl);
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
    TFieldWriter out(channels);
    TOutline o;
    TXmlDNode* n = body.firstChild();
    while (n) {
        if (Named(*n, "outline")) {
            ReadOutline(*n, o);
            if (o.IsChannel()) {
                auto rec = NewChannelRec();
                out.Set(rec->Title, o.Name());
                out.Set(rec->Description, o.description);
                out.Set(rec->URL, o.xmlUrl);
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
    static constexpr TChannelField kFields[] = {
        {"dc:title", &TChannelRec::Title, false},
        {"dc:description", &TChannelRec::Description, false},
    };
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        TXmlDNode* directory = RootChild(doc, "rdf:description");
        if (!directory) return;
        TFieldWriter out(Channels);
        for (TXmlDNode* c : Children(*directory)) {
            if (!Named(*c, "rdf:description") || !c->hasChildNodes()) continue;
            auto rec = NewChannelRec();
            for (TXmlDNode* d : Children(*c)) {
                if (ReadChannelField(*d, *rec, kFields, out)) continue;
                // One format of the channel; the last one with an address wins.
                if (Named(*d, "rdf:description") && news_dom::AttributeValue(*d, "about", out.Buffer()))
                    out.SetBufferAddress(rec->URL);
            }
            Channels.Add(std::move(rec));
        }
    });
}
