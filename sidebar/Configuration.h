#pragma once
// The sidebar's tab list as it is kept in the current user's registry, and the
// file of the sidebar's band DLL as registered for COM. The sidebar in other
// processes reads and writes the same keys.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sidebar/RegistryStore.h"

// The sidebar's band object, as its COM class is registered.
inline constexpr char SidebarCLSID[] = "{FC079985-9EF9-433B-A16D-19934BCAEF9A}";

inline constexpr char kTallyrailKey[] = "\\Software\\Vellomark\\Tallyrail";
inline constexpr char kTabsKeyName[] = "Tabs";
// Siblings of Tabs used only while Save replaces it; readers never look there.
inline constexpr char kTabsNewKeyName[] = "Tabs.new";
inline constexpr char kTabsOldKeyName[] = "Tabs.old";
inline constexpr char kTabsDelKeyName[] = "Tabs.del";

// Text is UTF-8, as the registry's wide-character functions store it.
struct TSidebarTab {
    std::string Title;
    std::string URL;
    std::string CustomizeURL;  // empty when the tab has no customisation page
    bool XML = false;          // the tab shows an XML news channel

    bool operator==(const TSidebarTab&) const = default;
};

// An ordered list that owns its tabs.
class TPointerList {
public:
    TPointerList() = default;
    TPointerList(const TPointerList&) = delete;
    TPointerList& operator=(const TPointerList&) = delete;
    ~TPointerList() { Clear(); }

    std::size_t Count() const noexcept { return items_.size(); }
    bool Empty() const noexcept { return items_.empty(); }
    TSidebarTab& operator[](std::size_t index) { return *items_.at(index); }
    const TSidebarTab& operator[](std::size_t index) const { return *items_.at(index); }

    // Appends a tab; the list owns it from now on.
    TSidebarTab& Add(std::unique_ptr<TSidebarTab> tab);
    TSidebarTab& Add(TSidebarTab tab) { return Add(std::make_unique<TSidebarTab>(std::move(tab))); }
    // Frees every tab in index order and empties the list.
    void Clear() noexcept;

    // A copy of the tabs, for comparing.
    std::vector<TSidebarTab> Snapshot() const;

private:
    std::vector<std::unique_ptr<TSidebarTab>> items_;
};

class TConfiguration {
public:
    // Looks up SidebarPath; the tabs stay empty until Load.
    explicit TConfiguration(IRegistry& registry);
#ifdef _WIN32
    // On the process's own registry.
    TConfiguration();
#endif
    TConfiguration(const TConfiguration&) = delete;
    TConfiguration& operator=(const TConfiguration&) = delete;

    // Index into Tabs of the sidebar's current tab; -1 for none.
    int32_t CurrentTabId() const noexcept { return currentTabId_; }
    // Full file name of the band DLL as registered (not expanded), in the
    // ANSI code page for the 8-bit help functions; "" when not found.
    const std::string& SidebarPath() const noexcept { return sidebarPath_; }

    // Callers append tabs here; a later Save persists them.
    TPointerList Tabs;

    // Replaces Tabs with the tabs in the registry (creating the Tabs key when
    // it is missing), in the order of OrderTabKeyNames; with readCurrentTab
    // also takes CurrentTabId from there.
    // A value of the wrong type raises ERegistryValue; the tabs read before it stay.
    void Load(bool readCurrentTab);
    // With writeTabs replaces the stored tab list by Tabs, as Tab0, Tab1, ...;
    // with writeCurrentTab writes CurrentTabId. A failed write raises
    // ERegistryValue, and the stored tab list is then still either the old one
    // or the new one, complete.
    void Save(bool writeTabs, bool writeCurrentTab) const;
    // Stores index clamped to -1 .. Tabs.Count() - 1.
    void SetCurrentTabId(int32_t index) noexcept;

private:
    void LookUpSidebarPath();
    void SaveTabs() const;
    void RecoverInterruptedSave() const;

    IRegistry& registry_;
    int32_t currentTabId_ = -1;
    std::string sidebarPath_;
};

// The order in which Load takes the tab keys: the registry's enumeration
// order, except that names "Tab" followed by a decimal number (the names Save
// gives) come in the order of that number among the places they hold. The
// real registry enumerates alphabetically (Tab10 before Tab2); Save numbers
// the tabs in the order Load read them, so without this every subscription
// would move the user's tabs. Names of any other form keep their places.
// Names compare without regard to case, as the registry's do; equal numbers
// (Tab7, Tab007) keep enumeration order.
std::vector<std::string> OrderTabKeyNames(std::vector<std::string> names);

// "\Software\Vellomark\Tallyrail\<tabsKey>\Tab<index>".
std::string TabKeyPath(const char* tabsKey, std::size_t index);
