#pragma once
// The five channel-feed formats, the members of ChannelParsers in this order.
#include "news/XMLNews.h"

// rdf: channel fields from the first "channel", items from the root's "item"s.
class TRDFChannelParser : public TChannelParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TRDFChannelParser"; }
};

// rss: channel fields and items both from the first "channel".
class TRSSChannelParser : public TChannelParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TRSSChannelParser"; }
};

// CDF: the root "channel" with HREF, TITLE, ABSTRACT and ITEMs whose HREF is
// made absolute with the root's BASE.
class TCDFChannelParser : public TChannelParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TCDFChannelParser"; }
};

// scriptingNews: channel fields from "header", items with their links.
class TScriptingNewsChannelParser : public TChannelParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TScriptingNewsChannelParser"; }
};

// WDDX: one item per row of the first recordset; no channel fields.
class TWDDXChannelParser : public TChannelParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TWDDXChannelParser"; }
};
