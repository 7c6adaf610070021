#include "news/DirectoryFormats.h"

#include "news/NewsDom.h"

using news_dom::Children;
using news_dom::Named;
using news_dom::ReadTextField;
using news_dom::ReadTextFields;
using news_dom::RootChild;
using news_dom::TTextField;

namespace {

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

bool TOPMLFeedsParser::Parse(TXmlDDocument& doc) {
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        TXmlDNode* body = RootChild(doc, "body");
        if (!body) return;
        for (TXmlDNode* c : Children(*body)) {
            if (!Named(*c, "outline")) continue;
            auto rec = NewChannelRec();
            // An element holds at most one attribute of a name, so three hits
            // mean all three attributes are there, and none of the rest is
            // read. The reader leaves a loaded outline's attributes packed.
            int found = 0;
            for (TXmlDAttributeReader a(*c); found < 3 && a.Next();) {
                if (a.Name() == "text") {
                    rec->Title = a.Value();
                    ++found;
                } else if (a.Name() == "description") {
                    rec->Description = a.Value();
                    ++found;
                } else if (a.Name() == "xmlUrl") {
                    rec->URL = a.Value();
                    ++found;
                }
            }
            if (found == 3) Channels.Add(std::move(rec));
        }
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
            Channels.Add(std::move(rec));
        }
    });
}
