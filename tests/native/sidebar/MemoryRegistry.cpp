/*
 * Keeps two trees of nodes in memory, one per root, and hands out keys that read and change them.
 * Open walks a path from a root and returns a key sharing ownership of the node it reached.
 * Changes made through keys, Open and DeleteTree first pass through Change, which numbers them,
 * runs the test's hook and decides whether they fail. The set-up methods edit the same nodes
 * directly and take no numbers. Clone and Dump give a copy or a text of the state to compare.
 */
#include "MemoryRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, so a byte above 0x7F must become unsigned first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Empty parts are dropped, so "a\\b\" gives a and b, and an empty path gives no parts, which
// callers take as the root itself.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

}  // namespace

// The payload is kept raw: text without a terminator, or an integer as four bytes in the machine's
// own order.
struct TMemValue {
    std::string name;
    TRegValueType type = TRegValueType::None;
    std::string bytes;
};

// A node owns its children, while parent is a plain pointer back. A root is recognised by having
// no parent.
struct TMemNode {
    std::string name;
    TMemNode* parent = nullptr;
    bool deleted = false;
    std::vector<TMemValue> values;
    std::vector<std::shared_ptr<TMemNode>> children;  // in creation order

    TMemNode* Child(std::string_view n) const {
        const std::string l = Lower(n);
        for (const auto& c : children)
            if (Lower(c->name) == l) return c.get();
        return nullptr;
    }
    TMemValue* Value(std::string_view n) {
        const std::string l = Lower(n);
        for (auto& v : values)
            if (Lower(v.name) == l) return &v;
        return nullptr;
    }
    // An existing value keeps its place and the spelling of its name; its type and bytes are
    // replaced.
    void Set(std::string_view n, TRegValueType type, std::string bytes) {
        if (TMemValue* v = Value(n)) {
            v->type = type;
            v->bytes = std::move(bytes);
        } else {
            values.push_back({std::string(n), type, std::move(bytes)});
        }
    }
    // Does not look for a duplicate, so callers try Child first. The reference stays valid when
    // the vector grows, because the node is allocated apart.
    TMemNode& AddChild(std::string_view n) {
        auto c = std::make_shared<TMemNode>();
        c->name = std::string(n);
        c->parent = this;
        children.push_back(c);
        return *c;
    }
    // Goes down the whole subtree, so that keys open on descendants also see the deletion.
    void MarkDeleted() {
        deleted = true;
        for (auto& c : children) c->MarkDeleted();
    }
    // Each copied child points to its new parent, not the old one. The deleted mark is not carried
    // over, since DeleteTree takes marked nodes out of the tree.
    std::unique_ptr<TMemNode> Copy(TMemNode* newParent) const {
        auto n = std::make_unique<TMemNode>();
        n->name = name;
        n->parent = newParent;
        n->values = values;
        for (const auto& c : children) n->children.push_back(std::shared_ptr<TMemNode>(c->Copy(n.get())));
        return n;
    }
};

// On a deleted node reads act as if no value existed, writes throw and Rename returns false. The
// key refers to its registry, which must outlive it.
class TMemKey : public IRegistryKey {
public:
    TMemKey(TMemoryRegistry& reg, std::shared_ptr<TMemNode> node) : reg_(reg), node_(std::move(node)) {}

    TRegValueType ValueType(std::string_view name) const override {
        if (node_->deleted) return TRegValueType::None;
        const TMemValue* v = node_->Value(name);
        return v ? v->type : TRegValueType::None;
    }
    std::string ReadString(std::string_view name) const override {
        const TMemValue* v = node_->deleted ? nullptr : node_->Value(name);
        // Empty bytes return before the type is checked, so a mismatch throws only when there is
        // data.
        if (!v || v->bytes.empty()) return {};
        if (v->type != TRegValueType::String && v->type != TRegValueType::ExpandString)
            throw ERegistryValue("Invalid data type for \"" + std::string(name) + "\"");
        return v->bytes;
    }
    int32_t ReadInteger(std::string_view name) const override {
        const TMemValue* v = node_->deleted ? nullptr : node_->Value(name);
        // Unlike ReadString, a missing value is an error here, as no integer could stand for it.
        if (!v) throw ERegistryValue("Value \"" + std::string(name) + "\" not found");
        if (v->type != TRegValueType::Integer || v->bytes.size() != 4)
            throw ERegistryValue("Invalid data type for \"" + std::string(name) + "\"");
        uint32_t u = 0;
        std::memcpy(&u, v->bytes.data(), 4);
        return static_cast<int32_t>(u);
    }
    void WriteString(std::string_view name, std::string_view value) override {
        Write(name, TRegValueType::String, std::string(value));
    }
    void WriteInteger(std::string_view name, int32_t value) override {
        std::string bytes(4, '\0');
        const auto u = static_cast<uint32_t>(value);
        std::memcpy(bytes.data(), &u, 4);
        Write(name, TRegValueType::Integer, std::move(bytes));
    }
    std::vector<std::string> SubkeyNames() const override {
        std::vector<std::string> names;
        if (node_->deleted) return names;
        for (const auto& c : node_->children) names.push_back(c->name);
        switch (reg_.order_) {
        case TMemoryRegistry::Order::Creation: break;
        case TMemoryRegistry::Order::Alphabetical:
            std::sort(names.begin(), names.end(),
                      [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
            break;
        }
        return names;
    }
    // Change comes before the checks, so a refused rename still takes a number, and the checks see
    // whatever the hook has done.
    bool Rename(std::string_view newName) override {
        if (!reg_.Change("rename " + node_->name + " -> " + std::string(newName))) return false;
        // The deleted test must come first: a deleted node keeps its parent pointer, and that
        // parent may already be freed when a key holds just the child.
        if (node_->deleted || !node_->parent) return false;
        // Finding the node itself is no clash, which allows a change of case alone, such as "tabs"
        // to "Tabs".
        if (TMemNode* other = node_->parent->Child(newName); other && other != node_.get()) return false;
        node_->name = std::string(newName);
        return true;
    }

private:
    void Write(std::string_view name, TRegValueType type, std::string bytes) {
        // Change runs first, so a write to a deleted key is also numbered, and a hook that deletes
        // the key makes this very write fail.
        if (!reg_.Change("write " + node_->name + " | " + std::string(name)) || node_->deleted)
            throw ERegistryValue("Failed to set data for \"" + std::string(name) + "\"");
        node_->Set(name, type, std::move(bytes));
    }

    TMemoryRegistry& reg_;
    std::shared_ptr<TMemNode> node_;
};

TMemoryRegistry::TMemoryRegistry(Order order)
    : order_(order), classesRoot_(std::make_unique<TMemNode>()), currentUser_(std::make_unique<TMemNode>()) {}

// Defined here because unique_ptr needs the complete TMemNode to destroy it, and the header only
// declares that type.
TMemoryRegistry::~TMemoryRegistry() = default;

// The copy counts its own changes from 0.
std::unique_ptr<TMemoryRegistry> TMemoryRegistry::Clone() const {
    auto r = std::make_unique<TMemoryRegistry>(order_);
    r->classesRoot_ = classesRoot_->Copy(nullptr);
    r->currentUser_ = currentUser_->Copy(nullptr);
    return r;
}

TMemNode& TMemoryRegistry::Root(TRegRoot root) const {
    return root == TRegRoot::ClassesRoot ? *classesRoot_ : *currentUser_;
}

TMemNode* TMemoryRegistry::Find(TRegRoot root, std::string_view path) const {
    TMemNode* n = &Root(root);
    for (const std::string& part : SplitPath(path)) {
        n = n->Child(part);
        if (!n) return nullptr;
    }
    return n;
}

// The number is taken before the hook runs, so a change the hook makes gets the next one and calls
// the hook again. With CrashAt(2), changes 0 and 1 pass and 2, 3 and later fail; FailAt(2, false)
// fails number 2 alone.
bool TMemoryRegistry::Change(const std::string& what) {
    const std::size_t n = changes_++;
    // Taken before the hook, so the image holds nothing the hook does for this change.
    if (crashAt_ && n == *crashAt_) crashImage_ = Clone();
    if (BeforeChange) BeforeChange(n, what);
    if (crashAt_ && n >= *crashAt_) return false;
    if (failAt_ && (n == *failAt_ || (failPersistent_ && n > *failAt_))) return false;
    return true;
}

// The number counts from the registry's first change, not from this call; passing Changes()
// selects the next one.
void TMemoryRegistry::FailAt(std::size_t n, bool persistent) {
    failAt_ = n;
    failPersistent_ = persistent;
}

// If number n has already passed, no image is taken, yet all later changes fail.
void TMemoryRegistry::CrashAt(std::size_t n) { crashAt_ = n; }

// Each missing part costs one change. Creating a\b\c when only a exists asks for two; if the
// second fails, the result is null and a\b remains.
std::unique_ptr<IRegistryKey> TMemoryRegistry::Open(TRegRoot root, std::string_view path, bool create) {
    TMemNode* n = &Root(root);
    // Shared ownership: a key stays usable (and marked deleted) after its
    // tree is deleted, as an open handle does.
    std::shared_ptr<TMemNode> held;
    for (const std::string& part : SplitPath(path)) {
        TMemNode* next = n->Child(part);
        if (!next) {
            if (!create || !Change("create " + part)) return nullptr;
            next = &n->AddChild(part);
        }
        n = next;
    }
    // The walk used plain pointers, so the owning pointer is looked up in the parent's list.
    if (n->parent) {
        for (const auto& c : n->parent->children)
            if (c.get() == n) held = c;
    } else {
        held = std::shared_ptr<TMemNode>(std::shared_ptr<TMemNode>{}, n);  // a root: not owned
    }
    return std::make_unique<TMemKey>(*this, held);
}

bool TMemoryRegistry::DeleteTree(TRegRoot root, std::string_view path) {
    const auto parts = SplitPath(path);
    // Asked before the lookup, so deleting a missing path also takes a number. The empty check
    // guards back(), which needs at least one part.
    if (!Change("delete " + (parts.empty() ? std::string() : parts.back()))) return false;
    TMemNode* n = Find(root, path);
    // A root has no parent and cannot be deleted.
    if (!n || !n->parent) return false;
    auto& siblings = n->parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == n) {
            // Marking comes before erase, which may free the node if no key holds it.
            n->MarkDeleted();
            siblings.erase(it);
            return true;
        }
    }
    return false;
}

void TMemoryRegistry::CreateKey(TRegRoot root, std::string_view path) {
    TMemNode* n = &Root(root);
    for (const std::string& part : SplitPath(path)) {
        TMemNode* next = n->Child(part);
        n = next ? next : &n->AddChild(part);
    }
}

void TMemoryRegistry::SetValue(TRegRoot root, std::string_view path, std::string_view name,
                               TRegValueType type, std::string bytes) {
    CreateKey(root, path);
    // Find cannot return null here, as CreateKey has just made every part of the path.
    Find(root, path)->Set(name, type, std::move(bytes));
}

void TMemoryRegistry::SetString(TRegRoot root, std::string_view path, std::string_view name,
                                std::string_view text) {
    SetValue(root, path, name, TRegValueType::String, std::string(text));
}

void TMemoryRegistry::SetInteger(TRegRoot root, std::string_view path, std::string_view name,
                                 int32_t value) {
    std::string bytes(4, '\0');
    const auto u = static_cast<uint32_t>(value);
    std::memcpy(bytes.data(), &u, 4);
    SetValue(root, path, name, TRegValueType::Integer, std::move(bytes));
}

bool TMemoryRegistry::Exists(TRegRoot root, std::string_view path) const {
    return Find(root, path) != nullptr;
}

// A value that exists with no bytes gives an empty string, not nullopt.
std::optional<std::string> TMemoryRegistry::RawValue(TRegRoot root, std::string_view path,
                                                     std::string_view name) const {
    TMemNode* n = Find(root, path);
    if (!n) return std::nullopt;
    const TMemValue* v = n->Value(name);
    if (!v) return std::nullopt;
    return v->bytes;
}

namespace {

const char* TypeTag(TRegValueType t) {
    switch (t) {
    case TRegValueType::String: return "S";
    case TRegValueType::ExpandString: return "E";
    case TRegValueType::Integer: return "D";
    case TRegValueType::Other: return "B";
    case TRegValueType::None: break;
    }
    return "?";
}

// Names are relative to the dumped key, whose own prefix is empty, so its line is just " |" and a
// child's begins "Tab0 |".
void DumpNode(const TMemNode& n, const std::string& prefix, std::vector<std::string>& lines) {
    lines.push_back(prefix + " |");  // the key itself, also when it has no value
    for (const TMemValue& v : n.values) {
        std::string text;
        if (v.type == TRegValueType::Integer && v.bytes.size() == 4) {
            uint32_t u = 0;
            std::memcpy(&u, v.bytes.data(), 4);
            // Printed unsigned: a stored -1 shows as 4294967295.
            text = std::to_string(u);
        } else {
            text = "\"" + v.bytes + "\"";
        }
        lines.push_back(prefix + " | " + (v.name.empty() ? "(default)" : v.name) + " = " +
                        TypeTag(v.type) + " " + text);
    }
    for (const auto& c : n.children)
        DumpNode(*c, prefix.empty() ? c->name : prefix + "\\" + c->name, lines);
}

}  // namespace

std::string TMemoryRegistry::Dump(TRegRoot root, std::string_view path) const {
    const TMemNode* n = Find(root, path);
    if (!n) return {};
    std::vector<std::string> lines;
    DumpNode(*n, "", lines);
    // Sorting hides creation order, so trees with the same content built in different orders give
    // the same text.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}
