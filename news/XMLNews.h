#pragma once
// Channel records, the lists that own them, the parser bases, the two parser
// registries and the sort of a channel list. The concrete formats live in
// news/DirectoryFormats.h and news/ChannelFormats.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "news/ChannelFolders.h"
#include "news/RecordText.h"
#include "text/FeedDates.h"

class TXmlDDocument;

// ---------------------------------------------------------------------------
// Records

// One channel of a directory. The directory parsers keep its texts in their
// list's store (TRecordList::Texts).
struct TChannelRec {
    TRecText Title;
    TRecText Description;
    TRecText URL;  // the channel's feed, what a subscription stores
};

// One link of a channel item.
struct TChannelLink {
    std::string Text;
    std::string URL;
};

std::unique_ptr<TChannelRec> NewChannelRec();
std::unique_ptr<TChannelLink> NewChannelLink();
void DisposeChannelRec(TChannelRec* rec) noexcept;
void DisposeChannelLink(TChannelLink* link) noexcept;

// An ordered list of heap records that owns them. Clear disposes the records
// in index order, then the texts kept for them; destroying the list clears
// it. Records enter only through Add, which takes ownership, and leave only
// through Clear.
template <class T, void (*Dispose)(T*) noexcept>
class TRecordList {
public:
    TRecordList() = default;
    TRecordList(const TRecordList&) = delete;
    TRecordList& operator=(const TRecordList&) = delete;
    ~TRecordList() { Clear(); }

    int Count() const noexcept { return static_cast<int>(items_.size()); }

    // Typed access by position; a position outside 0..Count-1 throws.
    T& Items(int index) const {
        if (index < 0 || index >= Count())
            throw std::out_of_range("list index out of bounds (" + std::to_string(index) + ")");
        return *items_[static_cast<std::size_t>(index)];
    }
    T& operator[](int index) const { return Items(index); }

    void Add(std::unique_ptr<T> rec) {
        items_.push_back(nullptr);  // may throw; the record is still rec's then
        items_.back() = rec.release();
    }

    void Clear() noexcept {
        for (T* p : items_) Dispose(p);
        items_.clear();
        texts_.Clear();
    }

    // Where the records' texts may be kept (TTextStore::Keep) rather than
    // owned one by one: they live as long as the records, until Clear.
    TTextStore& Texts() noexcept { return texts_; }

    // The record slots, for reordering in place (the sort); no record can be
    // added or removed through them.
    std::span<T*> Slots() noexcept { return items_; }

private:
    std::vector<T*> items_;
    TTextStore texts_;
};

using TChannelRecList = TRecordList<TChannelRec, DisposeChannelRec>;
using TChannelLinkList = TRecordList<TChannelLink, DisposeChannelLink>;

// One item of a channel feed; it owns its links.
struct TChannelItem {
    std::string Title;
    std::string Description;
    std::string Link;
    TChannelLinkList Links;
};

std::unique_ptr<TChannelItem> NewChannelItem();
void DisposeChannelItem(TChannelItem* item) noexcept;

using TChannelItemList = TRecordList<TChannelItem, DisposeChannelItem>;

// ---------------------------------------------------------------------------
// Parsers

// A parser of one XML format: whether it accepts a loaded document, and the
// walk that turns the document into the parser's own results.
class TXMLDocumentParser {
public:
    TXMLDocumentParser() = default;
    TXMLDocumentParser(const TXMLDocumentParser&) = delete;
    TXMLDocumentParser& operator=(const TXMLDocumentParser&) = delete;
    virtual ~TXMLDocumentParser() = default;

    virtual bool CanParse(TXmlDDocument& doc) = 0;
    virtual bool Parse(TXmlDDocument& doc) = 0;
    // The concrete class's name, for diagnostics and the command-line tool.
    virtual const char* ClassName() const noexcept = 0;

protected:
    // Runs a format's walk. Any error of the walk empties the results
    // (DiscardResults) and gives false; the error goes no further. A record
    // under construction is owned by the walk and goes with it.
    template <class Walk>
    bool Guarded(Walk&& walk) noexcept {
        try {
            walk();
            return true;
        } catch (...) {
            DiscardResults();
            return false;
        }
    }

    // Empties everything a Parse fills.
    virtual void DiscardResults() noexcept = 0;
};

// Base of the directory parsers: the result is a list of channels.
class TFeedsParser : public TXMLDocumentParser {
public:
    TChannelRecList Channels;
    // The folder of each channel of Channels, for the formats that have
    // folders; emptied with Channels (the records it names go with them).
    TChannelFolders Folders;

    // Empties Channels and Folders; every concrete Parse starts here.
    bool Parse(TXmlDDocument& doc) override;

protected:
    void DiscardResults() noexcept override;
};

// One item as its format's walk meets it, for a reader that wants more of
// it than the record keeps: the walk knows where each format writes it.
// Valid only during the call of the item hook.
class TChannelItemSource {
public:
    virtual ~TChannelItemSource() = default;
    // The item's date, read where its format writes one; not Known when the
    // item has none or its format no such field.
    virtual TItemDate Date() const { return {}; }
};

// Called as each item is added to Items, with where it came from; the item
// is Items' last.
using TChannelItemHook = std::function<void(const TChannelItemSource& source)>;

// Base of the channel-feed parsers: the channel's own fields and its items.
// Each format (news/ChannelFormats.h) says its facts once: its name, whether
// its titles are markup, and its item walk, which adds each item through
// AddItem and so tells the item hook of it.
class TChannelParser : public TXMLDocumentParser {
public:
    std::string Title;
    std::string Description;
    std::string Link;
    TChannelItemList Items;

    // Empties Items (the three strings are left alone); every concrete Parse
    // starts here.
    bool Parse(TXmlDDocument& doc) override;
    // Parse, calling `onItem` for each item as the walk adds it.
    bool ParseWith(TXmlDDocument& doc, const TChannelItemHook& onItem);

    // The format's name as a reader names it: "RSS", "RDF", ...
    virtual const char* FormatName() const noexcept = 0;
    // Whether its item titles are markup (HTML) rather than text.
    virtual bool TitlesAreMarkup() const noexcept { return false; }

protected:
    // The three strings as well as Items.
    void DiscardResults() noexcept override;
    // Adds an item and tells the hook where it came from.
    void AddItem(std::unique_ptr<TChannelItem> item, const TChannelItemSource& source);

private:
    const TChannelItemHook* onItem_ = nullptr;  // during ParseWith only
};

// An ordered list of parsers that owns them.
class TXMLDocumentParsers {
public:
    TXMLDocumentParsers() = default;
    TXMLDocumentParsers(const TXMLDocumentParsers&) = delete;
    TXMLDocumentParsers& operator=(const TXMLDocumentParsers&) = delete;

    int Count() const noexcept { return static_cast<int>(parsers_.size()); }
    TXMLDocumentParser& Parsers(int index) const;  // throws out of range
    void Add(std::unique_ptr<TXMLDocumentParser> parser);

private:
    std::vector<std::unique_ptr<TXMLDocumentParser>> parsers_;
};

// The two registries. Empty until XMLNewsInitialize has run and again after
// XMLNewsFinalize; the start-up object of the program calls both.
extern std::unique_ptr<TXMLDocumentParsers> DirectoryParsers;
extern std::unique_ptr<TXMLDocumentParsers> ChannelParsers;

// Creates DirectoryParsers, then ChannelParsers, then their members in
// registry order. On failure nothing is left behind.
void XMLNewsInitialize();
// Destroys DirectoryParsers, then ChannelParsers, with their parsers.
void XMLNewsFinalize() noexcept;

// The first member of DirectoryParsers, from position 0, whose CanParse
// accepts the document; nullptr when none does (or before initialisation).
TFeedsParser* FindDirectoryParser(TXmlDDocument& doc);

// The first member of ChannelParsers, from position 0, whose CanParse accepts
// the document; nullptr when none does (or before initialisation).
TChannelParser* FindChannelParser(TXmlDDocument& doc);

// Whether the root element's local name (the part after the first ':') equals
// the name, with the ASCII letters compared without regard to case.
bool RootNameIs(TXmlDDocument& doc, std::string_view name);

// ---------------------------------------------------------------------------
// Sorting a channel list

// The four comparators: negative when the first record comes first. Strings
// compare byte by byte as unsigned values after folding a-z to upper case
// (nothing else is folded); a prefix comes before the longer string.
int CompareTitleAsc(const TChannelRec& a, const TChannelRec& b) noexcept;
int CompareTitleDesc(const TChannelRec& a, const TChannelRec& b) noexcept;
int CompareDescriptionAsc(const TChannelRec& a, const TChannelRec& b) noexcept;
int CompareDescriptionDesc(const TChannelRec& a, const TChannelRec& b) noexcept;

// Reorders the list: column 0 by Title, any other column by Description.
// Not stable: records with equal keys may come in any order.
void SortChannelRecList(TChannelRecList& list, std::uint8_t column, bool descending);

// The same sort by another order (negative when the first record comes
// first), for orders that need more than the records, such as the text a
// window shows of them: the same steps, so an order that agrees with one of
// the four comparators gives the very same list. Not stable either.
using TChannelOrder = std::function<int(const TChannelRec&, const TChannelRec&)>;
void SortChannelRecList(TChannelRecList& list, const TChannelOrder& order);
