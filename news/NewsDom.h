#pragma once
// The few ways the parsers walk a loaded document: the children of a node are
// its firstChild and then each nextSibling in turn. Nothing here allocates:
// the walk of a large directory is part of every download, so names are
// compared in place and the DOM's list objects are never asked for.
#include "text/Ascii.h"
#include "xml/XXmlDom.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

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
    explicit TChildRange(TXmlDNode* first) noexcept : first_(first) {}
    iterator begin() const noexcept { return iterator(first_); }
    iterator end() const noexcept { return iterator(nullptr); }
private:
    TXmlDNode* first_;
};

inline TChildRange Children(const TXmlDNode& parent) noexcept { return TChildRange(parent.firstChild()); }

// The attributes of a node in document order.
inline TChildRange Attributes(const TXmlDNode& n) noexcept { return TChildRange(n.firstAttribute()); }

inline bool Named(const TXmlDNode& n, std::string_view name) noexcept { return n.nodeName() == name; }

// The attribute of that exact name, or nullptr.
inline TXmlDNode* Attribute(const TXmlDNode& n, std::string_view name) noexcept {
    for (TXmlDNode* a : Attributes(n))
        if (Named(*a, name)) return a;
    return nullptr;
}

// The value of the attribute of that exact name (the first, as
// getNamedItem finds it) into Value; false when there is none. Reads a loaded
// element's attributes where they are, without making nodes of them.
inline bool AttributeValue(const TXmlDNode& n, std::string_view name, std::string& value) {
    for (TXmlDAttributeReader a(n); a.Next();) {
        if (a.Name() == name) {
            value.assign(a.ValueView());
            return true;
        }
    }
    return false;
}

// The number of child nodes of any kind.
inline long ChildCount(const TXmlDNode& n) noexcept {
    long count = 0;
    for (TXmlDNode* c = n.firstChild(); c; c = c->nextSibling()) ++count;
    return count;
}

inline TXmlDElement* DocumentElement(TXmlDDocument& doc) { return doc.documentElement(); }

// The first child of the root element named Name, the container most formats
// read from; nullptr when there is no root element or no such child.
inline TXmlDNode* RootChild(TXmlDDocument& doc, std::string_view name) {
    TXmlDElement* root = doc.documentElement();
    return root ? root->FindChild(name) : nullptr;
}
inline const std::string& TagName(const TXmlDElement& e) { return e.tagName(); }

// Whether a and b are equal when the ASCII letters A-Z are taken as a-z; no
// other byte is folded.
inline bool SameAsciiText(std::string_view a, std::string_view b) noexcept { return SameAsciiNoCase(a, b); }

// One row of a table that says which child element fills which string field
// of a record (or of the parser itself): a child of that exact name gives the
// field its text.
template <class T>
struct TTextField {
    std::string_view name;
    std::string T::*field;
};

// When Child's name is one of the table's, sets that field of Target to
// Child's text and answers true.
template <class T, std::size_t N>
bool ReadTextField(const TXmlDNode& child, std::type_identity_t<T>& target, const TTextField<T> (&table)[N]) {
    for (const TTextField<T>& f : table) {
        if (Named(child, f.name)) {
            target.*f.field = child.GetText();
            return true;
        }
    }
    return false;
}

// Reads every child of Parent that the table names into its field, in
// document order, so the last of several children of one name wins.
template <class T, std::size_t N>
void ReadTextFields(const TXmlDNode& parent, std::type_identity_t<T>& target, const TTextField<T> (&table)[N]) {
    for (TXmlDNode* c : Children(parent)) ReadTextField(*c, target, table);
}

}  // namespace news_dom
