#pragma once
// The few ways the parsers walk a loaded document: the children of a node are
// its firstChild and then each nextSibling in turn.
#include "xml/XXmlDom.h"

#include <string>
#include <string_view>

namespace news_dom {

class TChildRange {
public:
    class iterator {
    public:
        explicit iterator(TXmlDNode* n) noexcept : n_(n) {}
        TXmlDNode* operator*() const noexcept { return n_; }
        iterator& operator++() noexcept { n_ = n_->nextSibling(); return *this; }
        bool operator!=(const iterator& o) const noexcept { return n_ != o.n_; }
    private:
        TXmlDNode* n_;
    };
    explicit TChildRange(const TXmlDNode& parent) noexcept : first_(parent.firstChild()) {}
    iterator begin() const noexcept { return iterator(first_); }
    iterator end() const noexcept { return iterator(nullptr); }
private:
    TXmlDNode* first_;
};

inline TChildRange Children(const TXmlDNode& parent) noexcept { return TChildRange(parent); }

inline bool Named(const TXmlDNode& n, const char* name) { return n.nodeName() == name; }

// The attribute of that exact name, or nullptr. Asks hasAttributes first so
// that a look-up on a node without attributes makes no empty map.
inline TXmlDNode* Attribute(const TXmlDNode& n, std::string_view name) {
    return n.hasAttributes() ? n.attributes()->getNamedItem(name) : nullptr;
}

// The number of child nodes of any kind.
inline int ChildCount(const TXmlDNode& n) { return n.hasChildNodes() ? n.childNodes()->length() : 0; }

inline TXmlDElement* DocumentElement(TXmlDDocument& doc) { return doc.documentElement(); }
inline const std::string& TagName(const TXmlDElement& e) { return e.tagName(); }

}  // namespace news_dom
