#include "news/DirectoryFormats.h"

#include "news/NewsDom.h"

using news_dom::Children;
using news_dom::Named;

bool TRSSFFeedsParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "rssfeeds"); }

bool TRSSFFeedsParser::Parse(TXmlDDocument& doc) {
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        TXmlDElement* root = doc.documentElement();
        if (!root) return;
        for (TXmlDNode* c : Children(*root)) {
            if (!Named(*c, "channel") || !c->hasChildNodes()) continue;
            auto rec = NewChannelRec();
            for (TXmlDNode* d : Children(*c)) {
                if (Named(*d, "title"))
                    rec->Title = d->GetText();
                else if (Named(*d, "description"))
                    rec->Description = d->GetText();
                else if (Named(*d, "link"))
                    rec->URL = d->GetText();
            }
            Channels.Add(std::move(rec));
        }
    });
}

bool TRSSFeedsParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "rss"); }

bool TRSSFeedsParser::Parse(TXmlDDocument& doc) {
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        TXmlDElement* root = doc.documentElement();
        if (!root) return;
        TXmlDNode* channel = root->FindChild("channel");
        if (!channel) return;
        for (TXmlDNode* c : Children(*channel)) {
            if (!Named(*c, "item") || !c->hasChildNodes()) continue;
            auto rec = NewChannelRec();
            for (TXmlDNode* d : Children(*c)) {
                if (Named(*d, "title"))
                    rec->Title = d->GetText();
                else if (Named(*d, "link"))
                    rec->URL = d->GetText();
                else if (Named(*d, "description"))
                    rec->Description = d->GetText();
            }
            Channels.Add(std::move(rec));
        }
    });
}

bool TOPMLFeedsParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "opml"); }

bool TOPMLFeedsParser::Parse(TXmlDDocument& doc) {
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        TXmlDElement* root = doc.documentElement();
        if (!root) return;
        TXmlDNode* body = root->FindChild("body");
        if (!body) return;
        for (TXmlDNode* c : Children(*body)) {
            if (!Named(*c, "outline")) continue;
            auto rec = NewChannelRec();
            // An element holds at most one attribute of a name, so three hits
            // mean all three attributes are there.
            int found = 0;
            const TXmlDNamedNodeMap* attrs = c->hasAttributes() ? c->attributes() : nullptr;
            for (int i = 0; attrs && i < attrs->length(); ++i) {
                TXmlDNode* a = attrs->item(i);
                if (Named(*a, "text")) {
                    rec->Title = a->GetNodeValue();
                    ++found;
                } else if (Named(*a, "description")) {
                    rec->Description = a->GetNodeValue();
                    ++found;
                } else if (Named(*a, "xmlUrl")) {
                    rec->URL = a->GetNodeValue();
                    ++found;
                }
            }
            if (found == 3) Channels.Add(std::move(rec));
        }
    });
}

bool TOCSFeedsParser::CanParse(TXmlDDocument& doc) { return RootNameIs(doc, "rdf"); }

bool TOCSFeedsParser::Parse(TXmlDDocument& doc) {
    TFeedsParser::Parse(doc);
    return Guarded([&] {
        TXmlDElement* root = doc.documentElement();
        if (!root) return;
        TXmlDNode* directory = root->FindChild("rdf:description");
        if (!directory) return;
        for (TXmlDNode* c : Children(*directory)) {
            if (!Named(*c, "rdf:description") || !c->hasChildNodes()) continue;
            auto rec = NewChannelRec();
            for (TXmlDNode* d : Children(*c)) {
                if (Named(*d, "dc:title")) {
                    rec->Title = d->GetText();
                } else if (Named(*d, "dc:description")) {
                    rec->Description = d->GetText();
                } else if (Named(*d, "rdf:description")) {
                    // One format of the channel; the last one with an address wins.
                    if (TXmlDNode* about = news_dom::Attribute(*d, "about")) rec->URL = about->GetNodeValue();
                }
            }
            Channels.Add(std::move(rec));
        }
    });
}
