#pragma once
// The four directory formats, the members of DirectoryParsers in this order.
#include "news/XMLNews.h"

// rssfeeds / channel: title, description, link.
class TRSSFFeedsParser : public TFeedsParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TRSSFFeedsParser"; }
};

// rss / first channel / item: title, description, link.
class TRSSFeedsParser : public TFeedsParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TRSSFeedsParser"; }
};

// opml / first body / outline, from the attributes text, description and
// xmlUrl; an outline lacking any of the three is not a channel.
class TOPMLFeedsParser : public TFeedsParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TOPMLFeedsParser"; }
};

// rdf / first rdf:description / rdf:description: dc:title, dc:description,
// and the "about" of the last nested rdf:description that has one.
class TOCSFeedsParser : public TFeedsParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TOCSFeedsParser"; }
};
