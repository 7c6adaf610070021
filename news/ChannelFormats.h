#pragma once
// The five channel-feed formats, the members of ChannelParsers in this order.
// A format is described here once: what it accepts, its walk (with the item
// hook's source), its name and whether its titles are markup.
#include "news/XMLNews.h"

// Adds one parser of each format to `registry`, in the order above.
void AddChannelFormats(TXMLDocumentParsers& registry);

// rdf: channel fields from the first "channel", items from the root's "item"s.
class TRDFChannelParser : public TChannelParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TRDFChannelParser"; }
    const char* FormatName() const noexcept override { return "RDF"; }
};

// rss: channel fields and items both from the first "channel".
class TRSSChannelParser : public TChannelParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TRSSChannelParser"; }
    const char* FormatName() const noexcept override { return "RSS"; }
};

// CDF: the root "channel" with HREF, TITLE, ABSTRACT and ITEMs whose HREF is
// made absolute with the root's BASE.
class TCDFChannelParser : public TChannelParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TCDFChannelParser"; }
    const char* FormatName() const noexcept override { return "CDF"; }
};

// scriptingNews: channel fields from "header", items with their links.
class TScriptingNewsChannelParser : public TChannelParser {
public:
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TScriptingNewsChannelParser"; }
    const char* FormatName() const noexcept override { return "scriptingNews"; }
    // Its items' titles carry the anchors of their links.
    bool TitlesAreMarkup() const noexcept override { return true; }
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
    const char* FormatName() const noexcept override { return "WDDX"; }
};

// Atom 1.0, and 0.3 where it differs only in names. Not a member of
// ChannelParsers: the registry keeps the five formats above and what it
// answers for them; a reader that knows Atom (the preview) asks this one when
// none of them accepts a document.
//
// Its results are markup, whatever the document's text types: the item
// titles and descriptions and the channel's description are HTML (a "text"
// construct escaped, "html" as it is, "xhtml" written out), so one rule makes
// them text; the channel's title is text already. Links are absolute where
// xml:base, or DocumentAddress, makes them so.
class TAtomChannelParser : public TChannelParser {
public:
    // Where the document came from: the base of its outermost relative links.
    std::string DocumentAddress;

    // A root "feed" (with any prefix) in Atom 1.0's or 0.3's namespace, or
    // in none.
    bool CanParse(TXmlDDocument& doc) override;
    bool Parse(TXmlDDocument& doc) override;
    const char* ClassName() const noexcept override { return "TAtomChannelParser"; }
    const char* FormatName() const noexcept override { return "Atom"; }
    bool TitlesAreMarkup() const noexcept override { return true; }
};
