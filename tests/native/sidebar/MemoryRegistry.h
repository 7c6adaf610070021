#pragma once
// A registry in memory for the configuration's tests. Names compare without
// regard to case, as in the real one. A test chooses the order in which
// subkeys are enumerated, makes chosen changes fail, stops the registry as if
// the process had ended at a chosen change, and runs code just before one.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sidebar/RegistryStore.h"

struct TMemNode;

class TMemoryRegistry : public IRegistry {
public:
    enum class Order { Creation, Alphabetical };

    explicit TMemoryRegistry(Order order = Order::Creation);
    ~TMemoryRegistry() override;
    // A copy of every key and value (not of faults and hooks).
    std::unique_ptr<TMemoryRegistry> Clone() const;

    std::unique_ptr<IRegistryKey> Open(TRegRoot root, std::string_view path, bool create) override;
    bool DeleteTree(TRegRoot root, std::string_view path) override;

    // Setting up and reading back, outside fault counting.
    void SetValue(TRegRoot root, std::string_view path, std::string_view name,
                  TRegValueType type, std::string bytes);
    void SetString(TRegRoot root, std::string_view path, std::string_view name,
                   std::string_view text);
    void SetInteger(TRegRoot root, std::string_view path, std::string_view name, int32_t value);
    void CreateKey(TRegRoot root, std::string_view path);
    bool Exists(TRegRoot root, std::string_view path) const;
    // Raw bytes of a value, nullopt when it is missing.
    std::optional<std::string> RawValue(TRegRoot root, std::string_view path,
                                        std::string_view name) const;
    // Every key and value below root\path, one line each, sorted, with types:
    //   Tab0 | (default) = S "News"
    // "" when the key does not exist.
    std::string Dump(TRegRoot root, std::string_view path) const;

    // Changes (creating a key, writing a value, renaming, deleting) are
    // numbered from 0 in the order they are asked for.
    std::size_t Changes() const noexcept { return changes_; }
    // Change number n fails; with persistent every later one fails too.
    void FailAt(std::size_t n, bool persistent);
    // As if the process ended just before change n: the state at that moment
    // is kept (CrashImage) and that change and all later ones fail.
    void CrashAt(std::size_t n);
    const TMemoryRegistry* CrashImage() const { return crashImage_.get(); }
    // Runs before every change, with its number and a short description
    // ("rename Tabs.new -> Tabs"); it may use the registry itself.
    std::function<void(std::size_t, const std::string&)> BeforeChange;

private:
    friend class TMemKey;
    bool Change(const std::string& what);  // false: this change fails
    TMemNode* Find(TRegRoot root, std::string_view path) const;
    TMemNode& Root(TRegRoot root) const;

    Order order_;
    std::unique_ptr<TMemNode> classesRoot_, currentUser_;
    std::size_t changes_ = 0;
    std::optional<std::size_t> failAt_;
    bool failPersistent_ = false;
    std::optional<std::size_t> crashAt_;
    std::unique_ptr<TMemoryRegistry> crashImage_;
};
