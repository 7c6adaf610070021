#include "news/ChannelFolders.h"

#include <algorithm>
#include <numeric>

TChannelFolders::TChannelFolders() { nodes_.push_back({kTop, std::string()}); }

std::uint32_t TChannelFolders::Folder(std::uint32_t parent, std::string_view name) {
    if (const auto it = byName_.find(TKey{parent, name}); it != byName_.end()) return it->second;
    nodes_.push_back({parent, std::string(name)});
    const auto folder = static_cast<std::uint32_t>(nodes_.size() - 1);
    try {
        byName_.emplace(TKey{parent, nodes_.back().name}, folder);
    } catch (...) {
        nodes_.pop_back();
        throw;
    }
    return folder;
}

void TChannelFolders::Place(const TChannelRec& rec, std::uint32_t folder) {
    if (folder == kTop) byRecord_.erase(&rec);
    else byRecord_[&rec] = folder;
}

std::uint32_t TChannelFolders::FolderOf(const TChannelRec& rec) const {
    const auto it = byRecord_.find(&rec);
    return it == byRecord_.end() ? kTop : it->second;
}

std::string TChannelFolders::Path(std::uint32_t folder) const {
    // The names from the folder up, then written from the top down as far
    // as the limit lets them.
    std::vector<std::uint32_t> chain;
    for (std::uint32_t f = folder; f != kTop && f < nodes_.size(); f = nodes_[f].parent) chain.push_back(f);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += " / ";
        path += nodes_[*it].name;
        if (path.size() > kMaxPath) {
            path.resize(kMaxPath);
            return path + "...";
        }
    }
    return path;
}

std::vector<std::uint32_t> TChannelFolders::Ranks(
    const std::function<int(std::string_view, std::string_view)>& compare) const {
    const std::size_t n = nodes_.size();
    // Each folder's children, each list sorted by name, then walked depth
    // first from the top without recursion: the order of the visits is the
    // order of the paths.
    std::vector<std::vector<std::uint32_t>> children(n);
    for (std::uint32_t f = 1; f < n; ++f) children[nodes_[f].parent].push_back(f);
    for (auto& list : children) {
        std::sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = compare(nodes_[a].name, nodes_[b].name);
            if (c != 0) return c < 0;
            return nodes_[a].name < nodes_[b].name;  // one parent never holds a name twice
        });
    }
    std::vector<std::uint32_t> ranks(n, 0);
    std::uint32_t next = 0;
    std::vector<std::pair<std::uint32_t, std::size_t>> stack{{kTop, 0}};  // folder, next child
    ranks[kTop] = next++;
    while (!stack.empty()) {
        auto& [folder, child] = stack.back();
        if (child == children[folder].size()) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t c = children[folder][child++];
        ranks[c] = next++;
        stack.push_back({c, 0});
    }
    return ranks;
}

void TChannelFolders::Clear() noexcept {
    byRecord_.clear();
    byName_.clear();
    nodes_.resize(1);
}
