#pragma once
// Where the channels of a directory sit among its folders (in OPML, the
// outlines that hold others): a tree of folder names, and for each channel
// inside a folder the folder it sits in. A folder's path, "Tech / Security",
// is its names from the top down.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TChannelRec;

class TChannelFolders {
public:
    // The top of the tree: where a channel outside every folder sits.
    static constexpr std::uint32_t kTop = 0;
    // A path longer than this is cut there and ends in "...": a path is a
    // cell of a list, and a document may nest names of any length a
    // thousand deep.
    static constexpr std::size_t kMaxPath = 1024;

    TChannelFolders();

    // Whether any channel sits in a folder.
    bool Empty() const noexcept { return byRecord_.empty(); }
    // How many folders hold channels or folders that do.
    std::size_t FolderCount() const noexcept { return nodes_.size() - 1; }

    // The folder of that name inside Parent, made when it is not there yet:
    // two folders of one name in one parent are one folder.
    std::uint32_t Folder(std::uint32_t parent, std::string_view name);
    // Puts a record in a folder (kTop: in none). A record is found by its
    // address, which it keeps when the list is sorted.
    void Place(const TChannelRec& rec, std::uint32_t folder);
    // The folder of a record; kTop for one outside every folder.
    std::uint32_t FolderOf(const TChannelRec& rec) const;
    // The path of a folder ("" for kTop), at most kMaxPath bytes and "...".
    std::string Path(std::uint32_t folder) const;
    std::string Of(const TChannelRec& rec) const { return Path(FolderOf(rec)); }

    // Each folder's place (indexed by folder, kTop first at 0) in the order
    // of their paths: sibling names compared by Compare (negative: first),
    // bytes where it finds them equal; a folder before the folders inside it.
    std::vector<std::uint32_t> Ranks(const std::function<int(std::string_view, std::string_view)>& compare) const;

    void Clear() noexcept;

private:
    struct TNode {
        std::uint32_t parent;
        std::string name;
    };
    struct TKey {
        std::uint32_t parent;
        std::string_view name;  // the node's own name
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        std::size_t operator()(const TKey& k) const noexcept {
            return std::hash<std::string_view>()(k.name) ^ (static_cast<std::size_t>(k.parent) * 0x9E3779B97F4A7C15ull);
        }
    };
    // A deque: a node never moves, so the keys may point at its name.
    std::deque<TNode> nodes_;
    std::unordered_map<TKey, std::uint32_t, THash> byName_;
    std::unordered_map<const TChannelRec*, std::uint32_t> byRecord_;
};
