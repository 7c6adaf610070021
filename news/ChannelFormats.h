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
    // Rows that no field's values back are empty items, and a few bytes of
    // rowCount must not be able to ask for millions of them: a larger rowCount
    // makes Parse fail unless some field of the recordset holds that many
    // values (the document has then paid for its rows). One empty row costs
    // about 200 bytes in the 32-bit release (its four strings in the row
    // table, the item with three strings and a link list, its slot in Items),
    // so the limit keeps Parse near 20 MB, a small part of a 32-bit process.
    static constexpr long MaxEmptyRows = 100000;

    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TWDDXChannelParser"; }
};
