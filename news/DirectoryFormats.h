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

// opml / first body / outline at every depth, depth first: an outline with
// an address (xmlUrl) is a channel, named by its text or else its title,
// described by its description; one that holds outlines is their folder
// (Folders), and may be a channel itself.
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
