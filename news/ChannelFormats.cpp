#include "news/ChannelFormats.h"

#include "news/NewsDom.h"
#include "text/Ascii.h"
#include "text/HtmlText.h"
#include "text/WebAddress.h"
#include "xml/XUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

using news_dom::Children;
using news_dom::Named;
using news_dom::ReadTextField;
using news_dom::ReadTextFields;
using news_dom::RootChild;
using news_dom::SameAsciiText;
using news_dom::TTextField;

namespace {

// RDF and RSS name the channel's own fields and an item's fields alike.
constexpr TTextField<TChannelParser> kChannelFields[] = {
    {"title", &TChannelParser::Title},
    {"link", &TChannelParser::Link},
    {"description", &TChannelParser::Description},
};
constexpr TTextField<TChannelItem> kItemFields[] = {
    {"title", &TChannelItem::Title},
    {"link", &TChannelItem::Link},
    {"description", &TChannelItem::Description},
};

std::unique_ptr<TChannelItem> TitleLinkDescriptionItem(const TXmlDNode& c) {
    auto item = NewChannelItem();
    ReadTextFields(c, *item, kItemFields);
    return item;
}

// An RSS or RDF item element: its pubDate, or else its dc:date (the last
// of each name).
class TItemElementSource final : public TChannelItemSource {
public:
    explicit TItemElementSource(const TXmlDNode& item) : item_(item) {}
    TItemDate Date() const override {
        std::string pubDate, dcDate;
        for (TXmlDNode* c : Children(item_)) {
            if (Named(*c, "pubDate")) pubDate = c->GetText();
            else if (Named(*c, "dc:date")) dcDate = c->GetText();
        }
        const TItemDate d = ParseFeedDate(pubDate);
        return d.Known ? d : ParseFeedDate(dcDate);
    }

private:
    const TXmlDNode& item_;
};

}  // namespace

void AddChannelFormats(TXMLDocumentParsers& registry) {
    registry.Add(std::make_unique<TRDFChannelParser>());
    registry.Add(std::make_unique<TRSSChannelParser>());
    registry.Add(std::make_unique<TCDFChannelParser>());
    registry.Add(std::make_unique<TScriptingNewsChannelParser>());
    registry.Add(std::make_unique<TWDDXChannelParser>());
}

// ---------------------------------------------------------------------------
// RDF

bool TRDFChannelParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "rdf"); }

bool TRDFChannelParser::Parse(TXmlDDocument& doc) {
    TChannelParser::Parse(doc);
    return Guarded([&] {
        TXmlDNode* channel = RootChild(doc, "channel");
        if (!channel) return;
        ReadTextFields(*channel, *this, kChannelFields);
        // The items are the root's own children, beside the channel.
        for (TXmlDNode* c : Children(*channel->parentNode()))
            if (Named(*c, "item") && c->hasChildNodes()) AddItem(TitleLinkDescriptionItem(*c), TItemElementSource(*c));
    });
}

// ---------------------------------------------------------------------------
// RSS

bool TRSSChannelParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "rss"); }

bool TRSSChannelParser::Parse(TXmlDDocument& doc) {
    TChannelParser::Parse(doc);
    return Guarded([&] {
        TXmlDNode* channel = RootChild(doc, "channel");
        if (!channel) return;
        for (TXmlDNode* c : Children(*channel)) {
            if (!Named(*c, "item"))
                ReadTextField(*c, *this, kChannelFields);
            else if (c->hasChildNodes())
                AddItem(TitleLinkDescriptionItem(*c), TItemElementSource(*c));
        }
    });
}

// ---------------------------------------------------------------------------
// CDF

namespace {

// A CDF ITEM: its LASTMOD attribute, whatever the letter case of its name.
class TCdfItemSource final : public TChannelItemSource {
public:
    explicit TCdfItemSource(const TXmlDNode& item) : item_(item) {}
    TItemDate Date() const override {
        for (TXmlDAttributeReader a(item_); a.Next();)
            if (SameAsciiText(a.Name(), "LASTMOD")) return ParseFeedDate(a.Value());
        return {};
    }

private:
    const TXmlDNode& item_;
};

}  // namespace

bool TCDFChannelParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "channel"); }

bool TCDFChannelParser::Parse(TXmlDDocument& doc) {
    static constexpr TTextField<TChannelParser> kFields[] = {
        {"TITLE", &TChannelParser::Title},
        {"ABSTRACT", &TChannelParser::Description},
    };
    static constexpr TTextField<TChannelItem> kItemFields[] = {
        {"TITLE", &TChannelItem::Title},
        {"ABSTRACT", &TChannelItem::Description},
    };
    TChannelParser::Parse(doc);
    return Guarded([&] {
        TXmlDElement* root = doc.documentElement();
        if (!root) return;
        Link = root->getAttribute("HREF");
        std::string base = root->getAttribute("BASE");
        if (!base.empty() && base.back() != '/') base += '/';
        for (TXmlDNode* c : Children(*root)) {
            if (!Named(*c, "ITEM")) {
                ReadTextField(*c, *this, kFields);
                continue;
            }
            if (!c->hasChildNodes()) continue;
            auto item = NewChannelItem();
            ReadTextFields(*c, *item, kItemFields);
            TXmlDNode* href = news_dom::Attribute(*c, "HREF");
            if (!href) continue;  // an item nobody can open is not listed
            item->Link = href->GetNodeValue();
            if (item->Link.find("://") == std::string::npos) item->Link.insert(0, base);
            AddItem(std::move(item), TCdfItemSource(*c));
        }
    });
}

// ---------------------------------------------------------------------------
// scriptingNews

namespace {

// An item's title is markup: after each child of the item, "</a>" is appended
// when the title has a "<a " and no "</a>" before it. The first positions of
// both change only when the title is set (appending "</a>" cannot make an
// earlier "<a " or "</a>"), so they are found once per title, not once per
// child: an item with many children stays linear.
class TAnchorRepair {
public:
    void Reset(const std::string& title) {
        open_ = title.find("<a ");
        close_ = title.find("</a>");
    }
    void Apply(std::string& title) {
        if (open_ == std::string::npos) return;
        if (close_ == std::string::npos) {
            close_ = title.size();  // the appended one is now the first
            title += "</a>";
        } else if (open_ > close_) {
            title += "</a>";
        }
    }

private:
    std::size_t open_ = std::string::npos;
    std::size_t close_ = std::string::npos;
};

}  // namespace

bool TScriptingNewsChannelParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "scriptingNews"); }

bool TScriptingNewsChannelParser::Parse(TXmlDDocument& doc) {
    static constexpr TTextField<TChannelParser> kHeaderFields[] = {
        {"channelTitle", &TChannelParser::Title},
        {"channelLink", &TChannelParser::Link},
        {"channelDescription", &TChannelParser::Description},
    };
    static constexpr TTextField<TChannelLink> kLinkFields[] = {
        {"linetext", &TChannelLink::Text},
        {"url", &TChannelLink::URL},
    };
    TChannelParser::Parse(doc);
    return Guarded([&] {
        TXmlDNode* header = RootChild(doc, "header");
        if (!header) return;
        ReadTextFields(*header, *this, kHeaderFields);
        // The items are the root's own children, beside the header.
        for (TXmlDNode* c : Children(*header->parentNode())) {
            if (!Named(*c, "item") || !c->hasChildNodes()) continue;
            auto item = NewChannelItem();
            TAnchorRepair repair;
            for (TXmlDNode* d : Children(*c)) {
                if (Named(*d, "text")) {
                    item->Title = d->GetText();
                    repair.Reset(item->Title);
                } else if (Named(*d, "link") && d->hasChildNodes()) {
                    auto link = NewChannelLink();
                    ReadTextFields(*d, *link, kLinkFields);
                    item->Links.Add(std::move(link));
                }
                repair.Apply(item->Title);
            }
            if (item->Links.Count() > 0) AddItem(std::move(item), TChannelItemSource());
        }
    });
}

// ---------------------------------------------------------------------------
// WDDX

namespace {

struct TWDDXRecord {
    std::string URL;
    std::string Headline;
    std::string Source;
    std::string HarvestTime;
};

class EWDDXBrokenFile : public std::runtime_error {
public:
    EWDDXBrokenFile() : std::runtime_error("broken file") {}
};

class ERowCountTooLarge : public std::length_error {
public:
    ERowCountTooLarge() : std::length_error("rowCount beyond the rows a recordset may declare empty") {}
};

// A decimal integer, optionally signed; 0 for anything else, overflow included.
long ReadRowCount(const std::string& s) {
    if (s.empty()) return 0;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size()) return 0;
    for (std::size_t k = i; k < s.size(); ++k)
        if (!IsDigit(s[k])) return 0;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return 0;
    return static_cast<long>(v);
}

// The column a field fills, or nullptr for a field that is not read. The
// field's name counts in any letter case.
// A WDDX row: the value of its harvest_time field, a "string" or a WDDX
// "dateTime"; none when it has neither.
class TWddxRowSource final : public TChannelItemSource {
public:
    explicit TWddxRowSource(const TXmlDNode* harvestTime) : harvestTime_(harvestTime) {}
    TItemDate Date() const override { return harvestTime_ ? ParseFeedDate(harvestTime_->GetText()) : TItemDate(); }

private:
    const TXmlDNode* harvestTime_;
};

std::string TWDDXRecord::* ColumnOf(std::string_view fieldName) {
    if (SameAsciiText(fieldName, "url")) return &TWDDXRecord::URL;
    if (SameAsciiText(fieldName, "headline_text")) return &TWDDXRecord::Headline;
    if (SameAsciiText(fieldName, "source")) return &TWDDXRecord::Source;
    if (SameAsciiText(fieldName, "harvest_time")) return &TWDDXRecord::HarvestTime;
    return nullptr;
}

}  // namespace

bool TWDDXChannelParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "wddxPacket"); }

bool TWDDXChannelParser::Parse(TXmlDDocument& doc) {
    TChannelParser::Parse(doc);
    Title.clear();
    Link.clear();
    Description.clear();
    return Guarded([&] {
        TXmlDNode* data = RootChild(doc, "data");
        if (!data) return;
        TXmlDNode* recordset = data->FindChild("recordset");
        if (!recordset) return;
        TXmlDNode* rowCount = news_dom::Attribute(*recordset, "rowCount");
        if (!rowCount) return;
        const long n = ReadRowCount(rowCount->GetNodeValue());
        if (n <= 0) return;

        // A field that is read must hold a value for every declared row; the
        // fields are checked before the table is made, so a broken file costs
        // no table.
        std::vector<std::pair<TXmlDNode*, std::string TWDDXRecord::*>> fields;
        long longest = 0;
        for (TXmlDNode* f : Children(*recordset)) {
            if (!Named(*f, "field")) continue;
            const long children = news_dom::ChildCount(*f);
            if (children > longest) longest = children;
            TXmlDNode* name = news_dom::Attribute(*f, "name");
            if (!name) continue;
            auto column = ColumnOf(name->GetNodeValue());
            if (!column) continue;
            if (children < n) throw EWDDXBrokenFile();
            fields.emplace_back(f, column);
        }
        if (n > MaxEmptyRows && n > longest) throw ERowCountTooLarge();

        std::vector<TWDDXRecord> rows(static_cast<std::size_t>(n));
        // Each row's date as its item's source gives it: a WDDX dateTime
        // counts too, which the record does not read.
        std::vector<const TXmlDNode*> harvestTimes(rows.size(), nullptr);
        for (const auto& [f, column] : fields) {
            long j = 0;
            for (TXmlDNode* v : Children(*f)) {
                if (j >= n) break;
                const auto row = static_cast<std::size_t>(j);
                const bool string = SameAsciiText(v->nodeName(), "string");
                if (string) rows[row].*column = v->GetText();
                if (column == &TWDDXRecord::HarvestTime && (string || SameAsciiText(v->nodeName(), "dateTime")))
                    harvestTimes[row] = v;
                ++j;
            }
        }
        for (std::size_t row = 0; row < rows.size(); ++row) {
            TWDDXRecord& r = rows[row];
            auto item = NewChannelItem();
            item->Title = std::move(r.Headline);
            item->Link = std::move(r.URL);
            item->Description = r.Source + ", " + r.HarvestTime;
            AddItem(std::move(item), TWddxRowSource(harvestTimes[row]));
        }
    });
}

// ---------------------------------------------------------------------------
// Atom

namespace {

constexpr std::string_view kAtom10 = "http://www.w3.org/2005/Atom";
constexpr std::string_view kAtom03 = "http://purl.org/atom/ns#";

// The element's name is `prefix` and then `local`: the names of one
// document's Atom elements share the root's prefix.
bool LocalIs(const TXmlDNode& n, std::string_view prefix, std::string_view local) noexcept {
    if (n.nodeType() != ntElement) return false;
    const std::string_view name = n.nodeName();
    return name.size() == prefix.size() + local.size() && name.substr(0, prefix.size()) == prefix &&
           name.substr(prefix.size()) == local;
}

// "atom:" of "atom:feed", "" of "feed".
std::string_view PrefixOf(const TXmlDNode& n) noexcept {
    const std::string_view name = n.nodeName();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1);
}

std::string AttributeOr(const TXmlDNode& n, std::string_view name) {
    std::string value;
    news_dom::AttributeValue(n, name, value);
    return value;
}

// The base of an element's links: its own xml:base resolved against the
// base it is inside.
std::string BaseOf(const TXmlDNode& n, const std::string& outer) {
    std::string base;
    if (!news_dom::AttributeValue(n, "xml:base", base)) return outer;
    return ResolveWebAddress(outer, base);
}

// A text construct as HTML: "html" is HTML already, "xhtml" is written out
// (the children of its div), any other type is text and escaped. Atom 0.3
// says the same with a MIME type and a mode.
std::string MarkupOf(const TXmlDNode& e) {
    const std::string type = AttributeOr(e, "type");
    const std::string mode = AttributeOr(e, "mode");
    if (SameAsciiText(mode, "base64")) return {};
    const bool xhtml = SameAsciiText(type, "xhtml") || SameAsciiText(mode, "xml") ||
                       SameAsciiText(type, "application/xhtml+xml");
    if (xhtml) {
        const TXmlDNode* holder = &e;
        for (TXmlDNode* c : Children(e))
            if (c->nodeType() == ntElement) {
                // The div the standard wraps the content in, whatever its prefix.
                const std::string_view name = c->nodeName();
                if (name == "div" || (name.size() > 4 && name.substr(name.size() - 4) == ":div")) holder = c;
                break;
            }
        std::string out;
        for (TXmlDNode* c : Children(*holder)) out += c->GetXml();
        return out;
    }
    if (SameAsciiText(type, "html") || SameAsciiText(type, "text/html")) return e.GetText();
    return XmlEscape(e.GetText());
}

// The link a reader follows: the first rel="alternate" or rel-less one,
// else the first of any kind; resolved against the element's base.
std::string AlternateLink(const TXmlDNode& owner, std::string_view prefix, const std::string& base) {
    const TXmlDNode* chosen = nullptr;
    const TXmlDNode* first = nullptr;
    for (TXmlDNode* c : Children(owner)) {
        if (!LocalIs(*c, prefix, "link")) continue;
        std::string href;
        if (!news_dom::AttributeValue(*c, "href", href)) continue;
        if (!first) first = c;
        std::string rel;
        if (!news_dom::AttributeValue(*c, "rel", rel) || SameAsciiText(rel, "alternate")) {
            chosen = c;
            break;
        }
    }
    if (!chosen) chosen = first;
    if (!chosen) return {};
    return ResolveWebAddress(BaseOf(*chosen, base), AttributeOr(*chosen, "href"));
}

// An entry's date: updated, else published; 0.3's modified, else issued.
class TAtomEntrySource final : public TChannelItemSource {
public:
    TAtomEntrySource(const TXmlDNode& entry, std::string_view prefix) : entry_(entry), prefix_(prefix) {}
    TItemDate Date() const override {
        static constexpr std::string_view kOrder[] = {"updated", "published", "modified", "issued"};
        for (const std::string_view name : kOrder)
            for (TXmlDNode* c : Children(entry_))
                if (LocalIs(*c, prefix_, name)) {
                    const TItemDate d = ParseFeedDate(c->GetText());
                    if (d.Known) return d;
                }
        return {};
    }

private:
    const TXmlDNode& entry_;
    std::string_view prefix_;
};

}  // namespace

bool TAtomChannelParser::CanParse(TXmlDDocument& doc) {
    const TXmlDElement* root = doc.documentElement();
    if (!root) return false;
    const std::string_view prefix = PrefixOf(*root);
    if (!LocalIs(*root, prefix, "feed")) return false;
    const std::string declaration =
        prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix.substr(0, prefix.size() - 1));
    std::string ns;
    if (!news_dom::AttributeValue(*root, declaration, ns)) return true;
    return ns == kAtom10 || ns == kAtom03;
}

bool TAtomChannelParser::Parse(TXmlDDocument& doc) {
    TChannelParser::Parse(doc);
    Title.clear();
    Description.clear();
    Link.clear();
    return Guarded([&] {
        TXmlDElement* root = doc.documentElement();
        if (!root) return;
        const std::string prefix(PrefixOf(*root));
        const std::string feedBase = BaseOf(*root, DocumentAddress);
        for (TXmlDNode* c : Children(*root)) {
            if (LocalIs(*c, prefix, "title")) {
                Title = HtmlToText(MarkupOf(*c));
            } else if (LocalIs(*c, prefix, "subtitle") || LocalIs(*c, prefix, "tagline")) {
                Description = MarkupOf(*c);
            } else if (LocalIs(*c, prefix, "entry")) {
                const std::string base = BaseOf(*c, feedBase);
                auto item = NewChannelItem();
                std::string summary, content;
                for (TXmlDNode* d : Children(*c)) {
                    if (LocalIs(*d, prefix, "title")) item->Title = MarkupOf(*d);
                    else if (LocalIs(*d, prefix, "summary")) summary = MarkupOf(*d);
                    else if (LocalIs(*d, prefix, "content")) content = MarkupOf(*d);
                }
                item->Description = summary.empty() ? std::move(content) : std::move(summary);
                item->Link = AlternateLink(*c, prefix, base);
                AddItem(std::move(item), TAtomEntrySource(*c, prefix));
            }
        }
        Link = AlternateLink(*root, prefix, feedBase);
    });
}
