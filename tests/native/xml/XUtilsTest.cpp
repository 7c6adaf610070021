/*
 * Checks reference counting, the two object lists and XML escaping. The probe objects append their
 * id to one global log when destroyed, and the tests compare that log with the expected ids to
 * prove both the order and that nothing is freed twice. The fixture empties the log before each
 * test, since it is shared. The escaping tests use tables first, then compare the functions with a
 * slow reference over generated strings.
 */
#include "xml/XUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its own destruction, so that tests can check exactly-once teardown
// and its order.
std::vector<int> gDestroyed;

// Dispose counts its call before it may throw, so a failed attempt can still be seen in disposed.
class TProbe : public TRefObject {
public:
    explicit TProbe(int Id) : id(Id) {}
    ~TProbe() override { gDestroyed.push_back(id); }
    void Dispose() override {
        ++disposed;
        if (failDispose) throw EXmlError("dispose failed");
    }
    int id;
    int disposed = 0;
    bool failDispose = false;
};

// Has no reference count, so whoever owns it must delete it.
class TPlain : public TXObject {
public:
    explicit TPlain(int Id) : id(Id) {}
    ~TPlain() override { gDestroyed.push_back(id); }
    int id;
};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override { gDestroyed.clear(); }
};

// A new object counts zero references; the first RefSet makes it one, and dropping that one
// destroys it.
TEST_F(RefTest, NewObjectHasCountZeroAndRefSetClearDestroyIt) {
    auto* p = new TProbe(1);
    EXPECT_EQ(p->RefCount, 0);
    TProbe* var = nullptr;
    RefSet(var, p);
    EXPECT_EQ(var, p);
    EXPECT_EQ(p->RefCount, 1);
    RefClear(var);
    EXPECT_EQ(var, nullptr);
    EXPECT_EQ(gDestroyed, std::vector<int>{1});
}

TEST_F(RefTest, NilIsHarmless) {
    TProbe* var = nullptr;
    Release(nullptr);
    RefClear(var);
    RefDispose(var);
    RefSet(var, static_cast<TProbe*>(nullptr));
    EXPECT_EQ(var, nullptr);
    EXPECT_TRUE(gDestroyed.empty());
}

// Were the old reference released before the new one was counted, the count would fall from 1 to 0
// and destroy the object being assigned.
TEST_F(RefTest, RefAssignSameObjectChangesNothing) {
    TProbe* var = nullptr;
    RefSet(var, new TProbe(1));
    RefAssign(var, var);
    EXPECT_EQ(var->RefCount, 1);
    RefClear(var);
    EXPECT_EQ(gDestroyed, std::vector<int>{1});
}

TEST_F(RefTest, RefAssignReleasesOldAndCountsNew) {
    TProbe* var = nullptr;
    RefSet(var, new TProbe(1));
    auto* b = new TProbe(2);
    RefAssign(var, b);
    EXPECT_EQ(gDestroyed, std::vector<int>{1});
    EXPECT_EQ(var, b);
    EXPECT_EQ(b->RefCount, 1);
    RefClear(var);
    EXPECT_EQ(gDestroyed, (std::vector<int>{1, 2}));
}

TEST_F(RefTest, RefDisposeCallsDisposeThenDestroys) {
    TProbe* var = nullptr;
    auto* p = new TProbe(1);
    RefSet(var, p);
    RefDispose(var);
    // p is dangling from here on, so only the variable and the log are examined.
    EXPECT_EQ(var, nullptr);
    EXPECT_EQ(gDestroyed, std::vector<int>{1});
}

// When Dispose throws, the variable must keep both its pointer and its reference, so the caller
// can still release the object later.
TEST_F(RefTest, RefDisposeFailureKeepsVariableAndCount) {
    TProbe* var = nullptr;
    auto* p = new TProbe(1);
    RefSet(var, p);
    p->failDispose = true;
    EXPECT_THROW(RefDispose(var), EXmlError);
    EXPECT_EQ(var, p);
    EXPECT_EQ(p->RefCount, 1);
    EXPECT_EQ(p->disposed, 1);
    EXPECT_TRUE(gDestroyed.empty());
    p->failDispose = false;
    RefClear(var);
    EXPECT_EQ(gDestroyed, std::vector<int>{1});
}

// An AddRef/Release pair while the object is being destroyed must not destroy
// it a second time.
class TSelfRef : public TRefObject {
public:
    ~TSelfRef() override {
        AddRef(this);
        Release(this);
        gDestroyed.push_back(7);
    }
};

TEST_F(RefTest, RefPairDuringDestructionDoesNotDestroyTwice) {
    TSelfRef* var = nullptr;
    RefSet(var, new TSelfRef);
    RefClear(var);
    // A second destruction would log 7 twice.
    EXPECT_EQ(gDestroyed, std::vector<int>{7});
}

TEST_F(RefTest, HolderDropsItsReferenceOnEveryPath) {
    auto* p = new TProbe(1);
    {
        TRef<TProbe> a(p);
        TRef<TProbe> b = a;
        // One reference for each holder, a and b.
        EXPECT_EQ(p->RefCount, 2);
        // The move hands b's reference to a holder of the base type, so the count stays at 2 and b
        // is left empty.
        TRef<TRefObject> c = std::move(b);
        EXPECT_EQ(p->RefCount, 2);
        EXPECT_FALSE(b);
    }
    EXPECT_EQ(gDestroyed, std::vector<int>{1});

    try {
        // Leaving the block through the exception must release the object as a normal exit does.
        TRef<TProbe> held = MakeRef<TProbe>(2);
        throw EXmlError("boom");
    } catch (const EXmlError&) {
    }
    EXPECT_EQ(gDestroyed, (std::vector<int>{1, 2}));

    TRef<TProbe> r = MakeRef<TProbe>(3);
    // Reset destroys object 3, whose only reference it held, and takes over object 4.
    r.Reset(new TProbe(4));
    EXPECT_EQ(gDestroyed, (std::vector<int>{1, 2, 3}));
    r.Dispose();
    EXPECT_FALSE(r);
    EXPECT_EQ(gDestroyed, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(RefTest, RefObjectListCountsInsertAndExtract) {
    auto* list = new TRefObjectList;
    auto* a = new TProbe(1);
    list->Insert(0, a);
    EXPECT_EQ(a->RefCount, 1);
    // The second reference keeps the object alive when the list gives up its own: the count goes
    // from 2 to 1.
    TRef<TProbe> keep(a);
    EXPECT_EQ(list->ExtractAt(0), a);
    EXPECT_EQ(a->RefCount, 1);
    EXPECT_EQ(list->Count(), 0);
    list->Insert(0, new TProbe(2));
    // The returned pointer is already dangling here, so it is not kept.
    list->ExtractAt(0);
    // The list held the only reference: extracting destroyed the object.
    EXPECT_EQ(gDestroyed, std::vector<int>{2});
    delete list;
}

TEST_F(RefTest, ClearReleasesLastFirst) {
    TRefObjectList list;
    for (int i = 1; i <= 3; ++i) list.Insert(list.Count(), new TProbe(i));
    list.Clear();
    EXPECT_EQ(gDestroyed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(RefTest, DestroyingRefObjectListReleasesItsItems) {
    {
        TRefObjectList list;
        list.Insert(0, new TProbe(1));
        list.Insert(1, new TProbe(2));
    }
    EXPECT_EQ(gDestroyed, (std::vector<int>{2, 1}));
}

// Extracting hands ownership to the caller, who deletes object 1. Clear then meets a null entry,
// which it must accept, and object 3; the list's destructor takes care of object 4.
TEST_F(RefTest, PlainXListOwnsItsObjects) {
    {
        TXList list;
        list.Insert(0, new TPlain(1));
        list.Insert(1, nullptr);
        list.Insert(2, new TPlain(3));
        TXObject* extracted = list.ExtractAt(0);
        EXPECT_TRUE(gDestroyed.empty());
        delete extracted;
        list.Clear();
        EXPECT_EQ(gDestroyed, (std::vector<int>{1, 3}));
        list.Insert(0, new TPlain(4));
    }
    EXPECT_EQ(gDestroyed, (std::vector<int>{1, 3, 4}));
}

// Insert accepts positions from 0 to Count, so an empty list takes only 0, and reading or
// extracting has no valid index at all.
TEST_F(RefTest, ListIndexErrorsLeaveTheListAlone) {
    TXList list;
    EXPECT_THROW(list.Insert(1, nullptr), EListError);
    EXPECT_THROW(list.Insert(-1, nullptr), EListError);
    EXPECT_THROW(list.ExtractAt(0), EListError);
    EXPECT_THROW(list.Items(0), EListError);
    EXPECT_EQ(list.Count(), 0);
}

// Text that already looks escaped is escaped again, "&lt;" becoming "&amp;lt;", and bytes above
// 0x7F pass unchanged.
TEST(EscapeTest, EscapeTable) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<b", "a&lt;b"},
        {"&", "&amp;"},
        {"\"", "&quot;"},
        {"'", "&apos;"},
        {">", "&gt;"},
        {"&lt;", "&amp;lt;"},
        {"", ""},
        {"plain \xC0\xFF text", "plain \xC0\xFF text"},
        {"<a href=\"x\">'&'</a>", "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(XmlEscape(c.in), c.out);
    }
}

// Each entity is decoded once, so "&amp;lt;" gives "&lt;" and not "<". Other entities, capitals
// and names without a semicolon stay as they are.
TEST(EscapeTest, UnescapeTable) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},
        {"a&lt;b&gt;c", "a<b>c"},
        {"&quot;&apos;", "\"'"},
        {"&#169;", "&#169;"},
        {"&nbsp;", "&nbsp;"},
        {"&AMP;", "&AMP;"},
        {"a & b", "a & b"},
        {"&", "&"},
        {"&amp", "&amp"},
        {"&&lt;", "&<"},
        {"&am&lt;p;", "&am<p;"},
        {"x&apos", "x&apos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(XmlUnescape(c.in), c.out);
    }
}

// The sequential five passes, written the slow way, against the one-walk
// implementation, over inputs made of the characters that matter.
std::string ReplaceAllSlow(std::string s, const std::string& from, const std::string& to) {
    std::string out;
    size_t at = 0;
    for (;;) {
        size_t f = s.find(from, at);
        if (f == std::string::npos) break;
        out += s.substr(at, f - at) + to;
        // The search resumes after the match in the source, so inserted text is not scanned again
        // in the same pass. An empty from would never move on.
        at = f + from.size();
    }
    return out + s.substr(at);
}

TEST(EscapeTest, OneWalkMatchesFivePasses) {
    const char alphabet[] = "&;ampltgquosx<>\"'";
    // A fixed seed gives the same strings on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        seed = seed * 1103515245 + 12345;
        // The shift leaves 16 bits, so the value is not negative and the length lies between 0 and
        // 13.
        const int len = static_cast<int>(seed >> 16) % 14;
        for (int i = 0; i < len; ++i) {
            seed = seed * 1103515245 + 12345;
            // The subtraction leaves out the terminating null of the array.
            s += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        std::string slow = s;
        slow = ReplaceAllSlow(slow, "&apos;", "'");
        slow = ReplaceAllSlow(slow, "&quot;", "\"");
        slow = ReplaceAllSlow(slow, "&gt;", ">");
        slow = ReplaceAllSlow(slow, "&lt;", "<");
        // The ampersand must be last: decoded earlier, "&amp;lt;" would become "&lt;" and then
        // "<".
        slow = ReplaceAllSlow(slow, "&amp;", "&");
        ASSERT_EQ(XmlUnescape(s), slow) << s;
        std::string esc = s;
        // Here the ampersand must be first, or the one in a fresh "&lt;" would be escaped again.
        esc = ReplaceAllSlow(esc, "&", "&amp;");
        esc = ReplaceAllSlow(esc, "<", "&lt;");
        esc = ReplaceAllSlow(esc, ">", "&gt;");
        esc = ReplaceAllSlow(esc, "\"", "&quot;");
        esc = ReplaceAllSlow(esc, "'", "&apos;");
        ASSERT_EQ(XmlEscape(s), esc) << s;
        ASSERT_EQ(XmlUnescape(XmlEscape(s)), s) << s;
    }
}

}  // namespace
