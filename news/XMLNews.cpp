#include "news/XMLNews.h"

#include <algorithm>

#include "news/ChannelFormats.h"
#include "news/DirectoryFormats.h"
#include "news/NewsDom.h"
#include "text/Ascii.h"

std::unique_ptr<TXMLDocumentParsers> DirectoryParsers;
std::unique_ptr<TXMLDocumentParsers> ChannelParsers;

// ---------------------------------------------------------------------------
// Records

std::unique_ptr<TChannelRec> NewChannelRec() { return std::make_unique<TChannelRec>(); }
std::unique_ptr<TChannelLink> NewChannelLink() { return std::make_unique<TChannelLink>(); }
std::unique_ptr<TChannelItem> NewChannelItem() { return std::make_unique<TChannelItem>(); }

void DisposeChannelRec(TChannelRec* rec) noexcept { delete rec; }
void DisposeChannelLink(TChannelLink* link) noexcept { delete link; }

void DisposeChannelItem(TChannelItem* item) noexcept {
    if (!item) return;
    item->Links.Clear();  // the links go first, then the item
    delete item;
}

// ---------------------------------------------------------------------------
// Parser bases and registries

bool TFeedsParser::Parse(TXmlDDocument&) {
    Folders.Clear();
    Channels.Clear();
    return true;
}

void TFeedsParser::DiscardResults() noexcept {
    Folders.Clear();
    Channels.Clear();
}

bool TChannelParser::Parse(TXmlDDocument&) {
    Items.Clear();
    return true;
}

bool TChannelParser::ParseWith(TXmlDDocument& doc, const TChannelItemHook& onItem) {
    struct TReset {
        const TChannelItemHook*& hook;
        ~TReset() { hook = nullptr; }
    } reset{onItem_};
    onItem_ = &onItem;
    return Parse(doc);
}

void TChannelParser::AddItem(std::unique_ptr<TChannelItem> item, const TChannelItemSource& source) {
    Items.Add(std::move(item));
    if (onItem_ && *onItem_) (*onItem_)(source);
}

void TChannelParser::DiscardResults() noexcept {
    Title.clear();
    Link.clear();
    Description.clear();
    Items.Clear();
}

TXMLDocumentParser& TXMLDocumentParsers::Parsers(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("list index out of bounds (" + std::to_string(index) + ")");
    return *parsers_[static_cast<std::size_t>(index)];
}

void TXMLDocumentParsers::Add(std::unique_ptr<TXMLDocumentParser> parser) {
    parsers_.push_back(std::move(parser));
}

void XMLNewsInitialize() {
    // Built in locals first so that a failure half-way leaves no registry
    // behind: the start-up object finalises only modules that started.
    auto directories = std::make_unique<TXMLDocumentParsers>();
    auto channels = std::make_unique<TXMLDocumentParsers>();
    directories->Add(std::make_unique<TRSSFFeedsParser>());
    directories->Add(std::make_unique<TRSSFeedsParser>());
    directories->Add(std::make_unique<TOPMLFeedsParser>());
    directories->Add(std::make_unique<TOCSFeedsParser>());
    AddChannelFormats(*channels);
    DirectoryParsers = std::move(directories);
    ChannelParsers = std::move(channels);
}

void XMLNewsFinalize() noexcept {
    DirectoryParsers.reset();
    ChannelParsers.reset();
}

namespace {

// The first member of the registry that accepts the document, as the base
// class of its registry.
template <class TBase>
TBase* FindParser(const TXMLDocumentParsers* registry, TXmlDDocument& doc) {
    if (!registry) return nullptr;
    for (int i = 0; i < registry->Count(); ++i) {
        TXMLDocumentParser& p = registry->Parsers(i);
        if (p.CanParse(doc)) return dynamic_cast<TBase*>(&p);
    }
    return nullptr;
}

}  // namespace

TFeedsParser* FindDirectoryParser(TXmlDDocument& doc) { return FindParser<TFeedsParser>(DirectoryParsers.get(), doc); }

TChannelParser* FindChannelParser(TXmlDDocument& doc) { return FindParser<TChannelParser>(ChannelParsers.get(), doc); }

bool RootNameIs(TXmlDDocument& doc, std::string_view name) {
    const TXmlDElement* root = news_dom::DocumentElement(doc);
    if (!root) return false;
    // Letter case does not touch ':', so the prefix can go before the
    // comparison folds the letters.
    std::string_view local = news_dom::TagName(*root);
    if (const auto colon = local.find(':'); colon != std::string_view::npos) local.remove_prefix(colon + 1);
    return news_dom::SameAsciiText(local, name);
}

// ---------------------------------------------------------------------------
// Sort

namespace {

int CompareFolded(std::string_view a, std::string_view b) noexcept { return CompareAsciiNoCase(a, b); }

// Past this many levels of partitions a range is sorted by the heap sort:
// twice the depth a balanced quicksort reaches, so an ordinary order never
// gets there, and an order built to make every middle pivot a bad one still
// sorts in n log n.
std::ptrdiff_t DepthLimit(std::ptrdiff_t n) {
    std::ptrdiff_t depth = 0;
    for (; n > 1; n >>= 1) depth += 2;
    return depth;
}

template <class TCompare>
void HeapSort(std::span<TChannelRec*> a, std::ptrdiff_t lo, std::ptrdiff_t hi, const TCompare& cmp) {
    const auto first = a.begin() + lo;
    const auto last = a.begin() + hi + 1;
    const auto less = [&cmp](const TChannelRec* x, const TChannelRec* y) { return cmp(*x, *y) < 0; };
    std::make_heap(first, last, less);
    std::sort_heap(first, last, less);
}

// Quicksort with the middle element as pivot (Hoare partition). The smaller
// part is sorted by recursion and the larger one by the loop, so the stack
// stays logarithmic whatever the input; the parts are disjoint, so the order
// in which they are sorted does not change the result. A range still
// unsorted after `depth` partitions goes to the heap sort; keys that compare
// equal may then come in another order, which the sort never promised.
template <class TCompare>
void QuickSort(std::span<TChannelRec*> a, std::ptrdiff_t lo, std::ptrdiff_t hi, const TCompare& cmp,
               std::ptrdiff_t depth) {
    while (lo < hi) {
        if (depth-- == 0) return HeapSort(a, lo, hi, cmp);
        std::ptrdiff_t i = lo;
        std::ptrdiff_t j = hi;
        const TChannelRec* pivot = a[static_cast<std::size_t>(lo + (hi - lo) / 2)];
        do {
            while (cmp(*a[static_cast<std::size_t>(i)], *pivot) < 0) ++i;
            while (cmp(*a[static_cast<std::size_t>(j)], *pivot) > 0) --j;
            if (i <= j) {
                std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Now lo..j and i..hi remain, each possibly empty.
        if (j - lo < hi - i) {
            if (lo < j) QuickSort(a, lo, j, cmp, depth);
            lo = i;
        } else {
            if (i < hi) QuickSort(a, i, hi, cmp, depth);
            hi = j;
        }
    }
}

}  // namespace

int CompareTitleAsc(const TChannelRec& a, const TChannelRec& b) noexcept { return CompareFolded(a.Title, b.Title); }
int CompareTitleDesc(const TChannelRec& a, const TChannelRec& b) noexcept { return CompareFolded(b.Title, a.Title); }
int CompareDescriptionAsc(const TChannelRec& a, const TChannelRec& b) noexcept {
    return CompareFolded(a.Description, b.Description);
}
int CompareDescriptionDesc(const TChannelRec& a, const TChannelRec& b) noexcept {
    return CompareFolded(b.Description, a.Description);
}

void SortChannelRecList(TChannelRecList& list, const TChannelOrder& order) {
    if (list.Count() > 1) QuickSort(list.Slots(), 0, list.Count() - 1, order, DepthLimit(list.Count()));
}

void SortChannelRecList(TChannelRecList& list, std::uint8_t column, bool descending) {
    int (*cmp)(const TChannelRec&, const TChannelRec&) noexcept;
    if (column == 0)
        cmp = descending ? CompareTitleDesc : CompareTitleAsc;
    else
        cmp = descending ? CompareDescriptionDesc : CompareDescriptionAsc;
    if (list.Count() > 1) QuickSort(list.Slots(), 0, list.Count() - 1, cmp, DepthLimit(list.Count()));
}
