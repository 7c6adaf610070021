#include "sidebar/Configuration.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

constexpr TRegRoot kUser = TRegRoot::CurrentUser;

std::string TallyrailPath(const char* child) {
    return std::string(kTallyrailKey) + "\\" + child;
}

const std::string& TabsPath() {
    static const std::string path = TallyrailPath(kTabsKeyName);
    return path;
}

// A tab key holds a tab only with both a title (the default value) and a URL.
bool HoldsTab(const IRegistryKey& key) {
    return key.ValueType("") != TRegValueType::None &&
           key.ValueType("URL") != TRegValueType::None;
}

// True when root\path exists and at least one of its subkeys holds a tab.
bool HoldsAnyTab(IRegistry& registry, const std::string& path) {
    auto key = registry.Open(kUser, path, false);
    if (!key) return false;
    for (const std::string& name : key->SubkeyNames()) {
        auto tab = registry.Open(kUser, path + "\\" + name, false);
        if (tab && HoldsTab(*tab)) return true;
    }
    return false;
}

// True for a name "Tab<digits>"; `digits` then holds the number's digits
// without leading zeros ("" for Tab0).
bool TabNumber(std::string_view name, std::string_view& digits) {
    constexpr std::string_view kPrefix = "tab";
    if (name.size() <= kPrefix.size()) return false;
    for (std::size_t i = 0; i < kPrefix.size(); ++i)
        if ((name[i] | 0x20) != kPrefix[i]) return false;
    digits = name.substr(kPrefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    return true;
}

}  // namespace

std::vector<std::string> OrderTabKeyNames(std::vector<std::string> names) {
    // Only the numbered names move, among the places they hold; numbers of any
    // length compare as digit strings: a shorter one (without leading zeros)
    // is smaller, and equal lengths compare digit by digit.
    std::vector<std::size_t> places;
    std::vector<std::string> numbered;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string_view digits;
        if (!TabNumber(names[i], digits)) continue;
        places.push_back(i);
        numbered.push_back(std::move(names[i]));
    }
    std::stable_sort(numbered.begin(), numbered.end(), [](const std::string& a, const std::string& b) {
        std::string_view da, db;
        TabNumber(a, da);
        TabNumber(b, db);
        if (da.size() != db.size()) return da.size() < db.size();
        return da < db;
    });
    for (std::size_t k = 0; k < places.size(); ++k) names[places[k]] = std::move(numbered[k]);
    return names;
}

std::string TabKeyPath(const char* tabsKey, std::size_t index) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s\\%s\\%s%d", kTallyrailKey, tabsKey, "Tab",
                  static_cast<int>(index));
    return buf;
}

TSidebarTab& TPointerList::Add(std::unique_ptr<TSidebarTab> tab) {
    if (!tab) throw std::invalid_argument("TPointerList::Add: no tab");
    items_.push_back(std::move(tab));
    return *items_.back();
}

void TPointerList::Clear() noexcept {
    for (auto& item : items_) item.reset();
    items_.clear();
}

std::vector<TSidebarTab> TPointerList::Snapshot() const {
    std::vector<TSidebarTab> out;
    out.reserve(items_.size());
    for (const auto& item : items_) out.push_back(*item);
    return out;
}

TConfiguration::TConfiguration(IRegistry& registry) : registry_(registry) {
    SetCurrentTabId(-1);
    LookUpSidebarPath();
}

void TConfiguration::LookUpSidebarPath() {
    sidebarPath_.clear();
    const std::string path = std::string("\\CLSID\\") + SidebarCLSID + "\\InprocServer32";
    auto key = registry_.Open(TRegRoot::ClassesRoot, path, false);
    if (!key) return;
    const TRegValueType type = key->ValueType("");
    if (type == TRegValueType::String || type == TRegValueType::ExpandString)
        sidebarPath_ = key->ReadAnsiString("");
}

void TConfiguration::SetCurrentTabId(int32_t index) noexcept {
    const auto count = static_cast<int64_t>(Tabs.Count());
    if (count == 0 || index < 0)
        currentTabId_ = -1;
    else if (index > count - 1)
        currentTabId_ = static_cast<int32_t>(count - 1);
    else
        currentTabId_ = index;
}

// Save replaces Tabs by two renames with a moment between them in which only
// Tabs.old holds the list. A process that ended in that moment, or a reader
// that created an empty Tabs key then, leaves the last complete list in
// Tabs.old: put it back before anyone reads Tabs.
void TConfiguration::RecoverInterruptedSave() const {
    const std::string old = TallyrailPath(kTabsOldKeyName);
    auto oldKey = registry_.Open(kUser, old, false);
    if (!oldKey || HoldsAnyTab(registry_, TabsPath())) return;
    registry_.DeleteTree(kUser, TabsPath());
    oldKey->Rename(kTabsKeyName);
}

void TConfiguration::Load(bool readCurrentTab) {
    Tabs.Clear();
    RecoverInterruptedSave();
    std::vector<std::string> names;
    if (auto tabs = registry_.Open(kUser, TabsPath(), true)) names = OrderTabKeyNames(tabs->SubkeyNames());
    for (const std::string& name : names) {
        // Opened without creating: a key deleted since the enumeration is
        // skipped, not brought back empty.
        auto key = registry_.Open(kUser, TabsPath() + "\\" + name, false);
        if (!key || !HoldsTab(*key)) continue;
        auto tab = std::make_unique<TSidebarTab>();
        tab->Title = key->ReadString("");
        tab->URL = key->ReadString("URL");
        if (key->ValueType("CustomizeURL") != TRegValueType::None)
            tab->CustomizeURL = key->ReadString("CustomizeURL");
        if (key->ValueType("XML") != TRegValueType::None)
            tab->XML = key->ReadInteger("XML") != 0;
        Tabs.Add(std::move(tab));
    }
    SetCurrentTabId(currentTabId_);
    if (readCurrentTab) {
        auto key = registry_.Open(kUser, kTallyrailKey, true);
        if (key && key->ValueType("CurrentTabId") != TRegValueType::None)
            SetCurrentTabId(key->ReadInteger("CurrentTabId"));
    }
}

void TConfiguration::Save(bool writeTabs, bool writeCurrentTab) const {
    if (writeTabs) SaveTabs();
    if (writeCurrentTab) {
        auto key = registry_.Open(kUser, kTallyrailKey, true);
        if (!key) throw ERegistryValue("Cannot open " + std::string(kTallyrailKey));
        key->WriteInteger("CurrentTabId", currentTabId_);
    }
}

// The stored list changes from old to new in one rename, so that a failure at
// any step, or a process that ends at any step, leaves either list complete:
//   1. the new list is written whole under Tabs.new, where no reader looks;
//   2. Tabs becomes Tabs.old;
//   3. Tabs.new becomes Tabs: from here on the new list is the stored one;
//   4. Tabs.old becomes Tabs.del and is deleted.
// An empty new list is stored as no Tabs key: Tabs becomes Tabs.del at once.
// No key that holds a list a reader may take is ever deleted or changed in
// place: the old list is only renamed away once the new one is complete.
void TConfiguration::SaveTabs() const {
    const std::string staged = TallyrailPath(kTabsNewKeyName);
    const std::string old = TallyrailPath(kTabsOldKeyName);
    const std::string discarded = TallyrailPath(kTabsDelKeyName);

    RecoverInterruptedSave();
    // Leftovers of a Save that did not finish; none of them holds the list now.
    registry_.DeleteTree(kUser, staged);
    registry_.DeleteTree(kUser, old);
    registry_.DeleteTree(kUser, discarded);

    if (Tabs.Empty()) {
        auto live = registry_.Open(kUser, TabsPath(), false);
        if (!live) return;
        if (!live->Rename(kTabsDelKeyName))
            throw ERegistryValue("Cannot replace " + TabsPath());
        live.reset();
        registry_.DeleteTree(kUser, discarded);
        return;
    }

    if (registry_.Open(kUser, staged, false))
        throw ERegistryValue("Cannot clear " + staged);
    auto stagedKey = registry_.Open(kUser, staged, true);
    if (!stagedKey) throw ERegistryValue("Cannot create " + staged);
    // Until step 3 has succeeded, a failure drops what was staged and the old
    // list stays where it is.
    auto abandon = [&] {
        stagedKey.reset();
        registry_.DeleteTree(kUser, staged);
    };
    try {
        for (std::size_t i = 0; i < Tabs.Count(); ++i) {
            const std::string path = TabKeyPath(kTabsNewKeyName, i);
            auto key = registry_.Open(kUser, path, true);
            // A tab that cannot be stored fails the whole Save: skipping it
            // would drop the user's tab and still report success.
            if (!key) throw ERegistryValue("Cannot create " + path);
            const TSidebarTab& tab = Tabs[i];
            key->WriteString("", tab.Title);
            key->WriteString("URL", tab.URL);
            key->WriteString("CustomizeURL", tab.CustomizeURL);
            key->WriteInteger("XML", tab.XML ? 1 : 0);
        }
    } catch (...) {
        abandon();
        throw;
    }

    if (auto live = registry_.Open(kUser, TabsPath(), false); live && !live->Rename(kTabsOldKeyName)) {
        abandon();
        throw ERegistryValue("Cannot replace " + TabsPath());
    }
    // Tabs is missing now. A reader's Load in this moment may create it empty
    // (or with empty tab keys): such a key holds no tab and gives way.
    bool committed = stagedKey->Rename(kTabsKeyName);
    for (int attempt = 0; !committed && attempt < 3; ++attempt) {
        if (HoldsAnyTab(registry_, TabsPath())) break;  // another writer's list: it stays
        registry_.DeleteTree(kUser, TabsPath());
        committed = stagedKey->Rename(kTabsKeyName);
    }
    if (!committed) {
        RecoverInterruptedSave();
        abandon();
        throw ERegistryValue("Cannot replace " + TabsPath());
    }
    stagedKey.reset();

    // The new list is stored; what follows only tidies up. Tabs.old is renamed
    // before it is deleted so that a half-deleted old list is never mistaken
    // for one to put back.
    if (auto oldKey = registry_.Open(kUser, old, false); oldKey && oldKey->Rename(kTabsDelKeyName)) {
        oldKey.reset();
        registry_.DeleteTree(kUser, discarded);
    }
}
