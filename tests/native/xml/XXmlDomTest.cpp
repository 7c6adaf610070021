/*
 * Checks the XML document tree: links between nodes, which kinds may contain which, serialisation,
 * cloning, error messages and the order of destruction. Nodes are reference counted; a list holds
 * one reference to each node in it, and a test holds another through the fixture or a TRef. Most
 * tests build a small tree, change it and compare links or the written XML. The teardown tests use
 * probe nodes that log their names in a global list, which the fixture empties before each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xml/XXmlDom.h"

namespace {

// Pieces of the expected messages, which the tests join with quoted node type names; the spaces at
// their ends are part of the message. Escaped bytes keep the comparison independent of the
// encoding of the source.
const std::string kNode = "XML: \xF3\xE7\xE5\xEB ";
const std::string kNoChildren = " \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xF1\xEE\xE4\xE5\xF0\xE6\xE0\xF2\xFC \xEF\xEE\xE4\xF3\xE7\xEB\xFB";
const std::string kNoChildOfKind = " \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xF1\xEE\xE4\xE5\xF0\xE6\xE0\xF2\xFC \xEF\xEE\xE4\xF3\xE7\xE5\xEB ";
const std::string kChildNotFound = "XML: \xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xEF\xEE\xE4\xF3\xE7\xE5\xEB \xE4\xEB\xFF \xF3\xE4\xE0\xEB\xE5\xED\xE8\xFF";
const std::string kTwoLists = "XML: \xCD\xE5\xEB\xFC\xE7\xFF \xE4\xEE\xE1\xE0\xE2\xEB\xFF\xF2\xFC \xF3\xE7\xE5\xEB \xE2 \xE4\xE2\xE0 \xF1\xEF\xE8\xF1\xEA\xE0";
const std::string kCannotSetValue = "XML: \xCD\xE5\xEB\xFC\xE7\xFF \xE8\xE7\xEC\xE5\xED\xFF\xF2\xFC \xE7\xED\xE0\xF7\xE5\xED\xE8\xE5 \xF3\xE7\xEB\xE0 ";
const std::string kCannotSetText = "XML: \xCD\xE5\xEB\xFC\xE7\xFF \xE8\xE7\xEC\xE5\xED\xFF\xF2\xFC \xF2\xE5\xEA\xF1\xF2 \xF3\xE7\xEB\xE0 ";

// The message of an EXmlError thrown by F; fails the test when F throws
// nothing or something else.
std::string ErrorOf(const std::function<void()>& F) {
    try {
        F();
    } catch (const EXmlError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no EXmlError";
    return "";
}

// Instrumented nodes: each records its destruction by name.
std::vector<std::string> gDestroyed;

// The prefix in the log tells the kinds apart: none for an element, "@" for an attribute and a
// single quote for text. The name can still be read in the destructor because the base part is
// destroyed afterwards.
class TProbeElement : public TXmlDElement {
public:
    using TXmlDElement::TXmlDElement;
    ~TProbeElement() override { gDestroyed.push_back(tagName()); }
};

class TProbeAttribute : public TXmlDAttribute {
public:
    using TXmlDAttribute::TXmlDAttribute;
    ~TProbeAttribute() override { gDestroyed.push_back("@" + name()); }
};

class TProbeText : public TXmlDText {
public:
    using TXmlDText::TXmlDText;
    ~TProbeText() override { gDestroyed.push_back("'" + data()); }
};

// Nodes made by El stay alive until the test ends, so plain pointers to them remain valid after
// they leave a tree. Such a node therefore counts 1 on its own and 2 inside a tree.
class DomTest : public ::testing::Test {
protected:
    void SetUp() override { gDestroyed.clear(); }

    // A new element held by the test.
    TXmlDElement* El(const std::string& Name) {
        held_.push_back(MakeRef<TXmlDElement>(Name));
        // The cast is valid because the entry just added was created as an element.
        return static_cast<TXmlDElement*>(held_.back().Get());
    }
    std::vector<TRef<TXmlDNode>> held_;
};

TEST_F(DomTest, AppendKeepsLinks) {
    TXmlDElement* p = El("p");
    TXmlDElement *a = El("a"), *b = El("b"), *c = El("c");
    p->appendChild(a);
    p->appendChild(b);
    p->appendChild(c);
    EXPECT_EQ(p->firstChild(), a);
    EXPECT_EQ(p->lastChild(), c);
    EXPECT_EQ(a->previousSibling(), nullptr);
    EXPECT_EQ(a->nextSibling(), b);
    EXPECT_EQ(b->previousSibling(), a);
    EXPECT_EQ(b->nextSibling(), c);
    EXPECT_EQ(c->previousSibling(), b);
    EXPECT_EQ(c->nextSibling(), nullptr);
    for (TXmlDNode* n : {a, b, c}) EXPECT_EQ(n->parentNode(), p);
    EXPECT_EQ(p->childNodes()->owner(), p);
    EXPECT_EQ(p->childNodes()->length(), 3);
    EXPECT_EQ(p->childNodes()->item(1), b);
    EXPECT_EQ(p->childNodes()->indexOf(c), 2);
    EXPECT_EQ(a->RefCount, 2);  // the test and the list
}

// Inserting at 0 must update both sides: n gets no previous sibling, and the old first child must
// point back to n.
TEST_F(DomTest, InsertAtFront) {
    TXmlDElement* p = El("p");
    TXmlDElement *a = El("a"), *b = El("b"), *n = El("n");
    p->appendChild(a);
    p->appendChild(b);
    EXPECT_EQ(p->insertChild(n, 0), 0);
    EXPECT_EQ(p->firstChild(), n);
    EXPECT_EQ(n->nextSibling(), a);
    EXPECT_EQ(n->previousSibling(), nullptr);
    EXPECT_EQ(a->previousSibling(), n);
}

TEST_F(DomTest, RemoveFromMiddle) {
    TXmlDElement* p = El("p");
    TXmlDElement *a = El("a"), *b = El("b"), *c = El("c");
    for (TXmlDNode* n : {a, b, c}) p->appendChild(n);
    // Returns the position the node had, 1 for b between a and c.
    EXPECT_EQ(p->removeChild(b), 1);
    EXPECT_EQ(a->nextSibling(), c);
    EXPECT_EQ(c->previousSibling(), a);
    EXPECT_EQ(b->parentNode(), nullptr);
    EXPECT_EQ(b->previousSibling(), nullptr);
    EXPECT_EQ(b->nextSibling(), nullptr);
    // Only the fixture's reference is left, so the list has dropped its own.
    EXPECT_EQ(b->RefCount, 1);
    // b no longer has this parent, so a second removal is refused rather than ignored.
    EXPECT_EQ(ErrorOf([&] { p->removeChild(b); }), kChildNotFound);
}

TEST_F(DomTest, AppendMovesFromOtherParent) {
    TXmlDElement *p = El("p"), *q = El("q");
    TXmlDElement *x = El("x"), *y = El("y"), *z = El("z");
    q->appendChild(x);
    q->appendChild(y);
    p->appendChild(z);
    // y is still in q here; appending takes it out of its old list before linking it after z.
    p->appendChild(y);
    EXPECT_EQ(q->lastChild(), x);
    EXPECT_EQ(x->nextSibling(), nullptr);
    EXPECT_EQ(y->parentNode(), p);
    EXPECT_EQ(y->previousSibling(), z);
    EXPECT_EQ(z->nextSibling(), y);
    // The count is 2 and not 3, which shows that q's list gave up its reference.
    EXPECT_EQ(y->RefCount, 2);
}

// A move within one parent takes the node out and puts it back: a, b, c becomes b, c, a and then
// a, b, c again. The count stays at 2, so no reference is gained or lost.
TEST_F(DomTest, MovingWithinTheSameParent) {
    TXmlDElement* p = El("p");
    TXmlDElement *a = El("a"), *b = El("b"), *c = El("c");
    for (TXmlDNode* n : {a, b, c}) p->appendChild(n);
    p->appendChild(a);  // to the end
    EXPECT_EQ(p->GetXml(), "<p><b/><c/><a/></p>");
    EXPECT_EQ(p->insertChild(a, 0), 0);
    EXPECT_EQ(p->GetXml(), "<p><a/><b/><c/></p>");
    EXPECT_EQ(a->RefCount, 2);
}

// A bad position is refused before the node leaves its old parent: nothing is
// lost and nothing changes.
TEST_F(DomTest, BadPositionChangesNothing) {
    TXmlDElement *p = El("p"), *q = El("q");
    // Position -1 means the end. The list holds the only reference to x, so taking it out before
    // the position is checked would destroy it.
    TXmlDNode* x = p->childNodes()->item(p->childNodes()->insertAt(new TXmlDElement("x"), -1));
    EXPECT_THROW(q->insertChild(x, 1), EListError);
    EXPECT_THROW(q->insertChild(x, -2), EListError);
    // p has one child, but that child is x itself; once it is taken out, 0 is the only position
    // left, so 1 is refused.
    EXPECT_THROW(p->insertChild(x, 1), EListError);
    EXPECT_EQ(x->parentNode(), p);
    EXPECT_EQ(p->GetXml(), "<p><x/></p>");
    EXPECT_EQ(q->GetXml(), "<q/>");
    EXPECT_THROW(p->childNodes()->item(1), EListError);
}

// The list's insertAt does not move a node as appendChild does: one that is already in a list is
// refused and stays where it was.
TEST_F(DomTest, InsertAtRefusesANodeInAList) {
    TXmlDElement *p = El("p"), *q = El("q"), *x = El("x");
    p->appendChild(x);
    EXPECT_EQ(ErrorOf([&] { q->childNodes()->insertAt(x, -1); }), kTwoLists);
    EXPECT_EQ(q->childNodes()->length(), 0);
    EXPECT_EQ(x->parentNode(), p);
}

// Tries each of the eight kinds as a child of each of the eight, 64 pairs, against the table of
// accepted names.
TEST_F(DomTest, AllowedChildren) {
    auto make = [](uint8_t kind) -> TXmlDNode* {
        switch (kind) {
        case ntElement: return new TXmlDElement("e");
        case ntAttribute: return new TXmlDAttribute("a");
        case ntText: return new TXmlDText("t");
        case ntCDATASection: return new TXmlDCDATASection("c");
        case ntProcessingInstruction: return new TXmlDProcessingInstruction("p", "");
        case ntComment: return new TXmlDComment("c");
        case ntDocument: return new TXmlDDocument;
        default: return new TXmlDDocumentType("d");
        }
    };
    const uint8_t kinds[] = {ntElement, ntAttribute, ntText, ntCDATASection, ntProcessingInstruction,
                             ntComment, ntDocument, ntDocumentType};
    // The rows follow the order of kinds, so both must be changed together.
    const char* accepted[] = {
        /* element */ "element text cdatasection processinginstruction comment",
        /* attribute */ "",
        /* text */ "",
        /* cdata */ "",
        /* pi */ "",
        /* comment */ "",
        /* document */ "element processinginstruction comment documenttype",
        /* doctype */ "element attribute text cdatasection processinginstruction comment document documenttype",
    };
    for (size_t pi = 0; pi < std::size(kinds); ++pi) {
        for (uint8_t child : kinds) {
            // New nodes are made for each pair, so an accepted child cannot affect the next case.
            TRef<TXmlDNode> parent(make(kinds[pi]));
            TRef<TXmlDNode> node(make(child));
            SCOPED_TRACE(std::string(parent->nodeTypeString()) + " <- " + node->nodeTypeString());
            // The spaces around the list and the name make whole words match; otherwise "document"
            // would be found inside "documenttype".
            const std::string list = std::string(" ") + accepted[pi] + " ";
            const bool ok = list.find(std::string(" ") + node->nodeTypeString() + " ") != std::string::npos;
            if (ok) {
                EXPECT_EQ(parent->insertChild(node.Get(), -1), 0);
                EXPECT_EQ(node->parentNode(), parent.Get());
            } else if (*accepted[pi] == 0) {
                EXPECT_EQ(ErrorOf([&] { parent->appendChild(node.Get()); }),
                          kNode + "\"" + parent->nodeTypeString() + "\"" + kNoChildren);
                EXPECT_FALSE(parent->hasChildNodes());
            } else {
                EXPECT_EQ(ErrorOf([&] { parent->appendChild(node.Get()); }),
                          kNode + "\"" + parent->nodeTypeString() + "\"" + kNoChildOfKind + "\"" +
                              node->nodeTypeString() + "\"");
                EXPECT_FALSE(parent->hasChildNodes());
            }
        }
    }
}

// A document does not limit itself to one element, but text directly below it is refused.
TEST_F(DomTest, DocumentTakesSeveralElementsButNoText) {
    TRef<TXmlDDocument> d(new TXmlDDocument);
    d->appendChild(El("a"));
    d->appendChild(El("b"));
    EXPECT_EQ(d->childNodes()->length(), 2);
    TRef<TXmlDText> t(new TXmlDText("x"));
    EXPECT_EQ(ErrorOf([&] { d->appendChild(t.Get()); }),
              kNode + "\"document\"" + kNoChildOfKind + "\"text\"");
}

// The comparison respects case, and of two equal names the earlier child wins: "item" finds a1
// although c, named "Item", comes first. An element without children gives null.
TEST_F(DomTest, FindChildIsExactAndFirst) {
    TXmlDElement* p = El("p");
    TXmlDElement *a1 = El("item"), *a2 = El("item"), *c = El("Item");
    for (TXmlDNode* n : {c, a1, a2}) p->appendChild(n);
    EXPECT_EQ(p->FindChild("item"), a1);
    EXPECT_EQ(p->FindChild("Item"), c);
    EXPECT_EQ(p->FindChild("ITEM"), nullptr);
    EXPECT_EQ(El("leaf")->FindChild("x"), nullptr);
}

// The name is split at its first colon, so "a:b:c" gives "a" and "b:c". A colon at either end
// leaves that side empty, and without a colon the whole name is the base name.
TEST_F(DomTest, NameSplitting) {
    const struct {
        const char* name;
        const char* prefix;
        const char* base;
    } cases[] = {
        {"dc:title", "dc", "title"}, {"a:b:c", "a", "b:c"}, {"title", "", "title"},
        {":x", "", "x"},             {"x:", "x", ""},       {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRef<TXmlDElement> e(new TXmlDElement(c.name));
        EXPECT_EQ(e->nodeName(), c.name);
        EXPECT_EQ(e->prefix(), c.prefix);
        EXPECT_EQ(e->baseName(), c.base);
    }
    TRef<TXmlDText> t(new TXmlDText("x"));
    EXPECT_EQ(t->nodeName(), "#text");
    EXPECT_EQ(t->prefix(), "");
    EXPECT_EQ(t->baseName(), "#text");
}

TEST_F(DomTest, NodeNamesAndValues) {
    TRef<TXmlDDocument> d(new TXmlDDocument);
    TRef<TXmlDCDATASection> c(new TXmlDCDATASection("cd"));
    TRef<TXmlDComment> m(new TXmlDComment("co"));
    TRef<TXmlDProcessingInstruction> p(new TXmlDProcessingInstruction("tg", "da"));
    TRef<TXmlDDocumentType> t(new TXmlDDocumentType("html"));
    EXPECT_EQ(d->nodeName(), "#document");
    EXPECT_EQ(c->nodeName(), "#cdata-section");
    EXPECT_EQ(c->nodeType(), ntCDATASection);
    EXPECT_EQ(m->nodeName(), "#comment");
    EXPECT_EQ(p->nodeName(), "tg");
    EXPECT_EQ(p->GetNodeValue(), "da");
    EXPECT_EQ(t->nodeName(), "html");
    EXPECT_EQ(t->GetText(), "");
    EXPECT_EQ(El("e")->GetNodeValue(), "");
    EXPECT_EQ(NodeTypeString(ntNotation), std::string("notation"));
    // A number that is no known kind gives an empty string, not an error.
    EXPECT_EQ(NodeTypeString(12), std::string(""));
    p->SetText("new");
    EXPECT_EQ(p->data(), "new");
}

TEST_F(DomTest, NamedItemLookup) {
    TXmlDElement* e = El("e");
    e->setAttribute("a", "1");
    e->setAttribute("b", "2");
    // Starts at a value no lookup would give, so the test sees that a miss really writes -1.
    int index = 99;
    EXPECT_EQ(e->attributes()->getNamedItem("zz", index), nullptr);
    EXPECT_EQ(index, -1);
    TXmlDNode* b = e->attributes()->getNamedItem("b", index);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(index, 1);
    // Attributes have parent and sibling links just as children do.
    EXPECT_EQ(b->parentNode(), e);
    EXPECT_EQ(b->previousSibling(), e->attributes()->item(0));
}

// Setting an existing attribute changes its value in place, so a stays before b. Names respect
// case, and a missing attribute gives an empty string from getAttribute but null from
// getAttributeNode.
TEST_F(DomTest, SetAttributeKeepsPositionAndGetAttributeIsExact) {
    TXmlDElement* e = El("e");
    e->setAttribute("a", "1");
    e->setAttribute("b", "2");
    e->setAttribute("a", "3");
    EXPECT_EQ(e->GetXml(), "<e a=\"3\" b=\"2\"/>");
    EXPECT_EQ(e->getAttribute("A"), "");
    EXPECT_EQ(e->getAttribute("a"), "3");
    EXPECT_EQ(e->getAttributeNode("missing"), nullptr);
    // Attributes are kept apart from the children and do not count as such.
    EXPECT_FALSE(e->hasChildNodes());
}

// The text is gathered in document order from text, CDATA and nested elements, while comments and
// processing instructions are left out: A, C and D remain of the five pieces.
TEST_F(DomTest, TextOfChildren) {
    TXmlDElement* e = El("e");
    TXmlDElement* inner = El("i");
    // The temporary holder lives to the end of this statement, by which time the list has its own
    // reference to the node.
    e->appendChild(MakeRef<TXmlDText>("A").Get());
    e->appendChild(MakeRef<TXmlDComment>("B").Get());
    inner->appendChild(MakeRef<TXmlDText>("C").Get());
    e->appendChild(inner);
    e->appendChild(MakeRef<TXmlDCDATASection>("D").Get());
    e->appendChild(MakeRef<TXmlDProcessingInstruction>("p", "E").Get());
    EXPECT_EQ(e->GetText(), "ACD");
    EXPECT_EQ(El("empty")->GetText(), "");
    TRef<TXmlDDocument> d(new TXmlDDocument);
    d->appendChild(e);
    EXPECT_EQ(d->GetText(), "ACD");
}

TEST_F(DomTest, Serialisation) {
    TXmlDElement* e = El("e");
    EXPECT_EQ(e->GetXml(), "<e/>");
    e->setAttribute("q", "a\"b<c>&'");
    EXPECT_EQ(e->GetXml(), "<e q=\"a&quot;b&lt;c&gt;&amp;&apos;\"/>");
    TXmlDElement* f = El("f");
    f->appendChild(MakeRef<TXmlDText>("x&'\"").Get());
    EXPECT_EQ(f->GetXml(), "<f>x&amp;&apos;&quot;</f>");
    EXPECT_EQ(MakeRef<TXmlDCDATASection>("]]>&--")->GetXml(), "<![CDATA[]]>&--]]>");
    EXPECT_EQ(MakeRef<TXmlDComment>("]]>&--")->GetXml(), "<!--]]>&---->");
    // The space after the target is written even when there is no data.
    EXPECT_EQ(MakeRef<TXmlDProcessingInstruction>("pi", "")->GetXml(), "<?pi ?>");
    EXPECT_EQ(MakeRef<TXmlDProcessingInstruction>("xml", "version=\"1.0\"")->GetXml(), "<?xml version=\"1.0\"?>");
    EXPECT_EQ(MakeRef<TXmlDDocumentType>("html")->GetXml(), "<!DOCTYPE html []>");
    TXmlDElement* child = El("child");
    TRef<TXmlDDocumentType> dt(new TXmlDDocumentType("r"));
    // The children of a document type are written between its square brackets.
    dt->appendChild(child);
    dt->appendChild(MakeRef<TXmlDComment>("c").Get());
    EXPECT_EQ(dt->GetXml(), "<!DOCTYPE r [<child/><!--c-->]>");
    TRef<TXmlDAttribute> a(new TXmlDAttribute("n"));
    a->SetNodeValue("v\"");
    EXPECT_EQ(a->GetXml(), "n=\"v&quot;\"");
    TRef<TXmlDDocument> d(new TXmlDDocument);
    d->appendChild(MakeRef<TXmlDProcessingInstruction>("xml", "v").Get());
    d->appendChild(f);
    d->appendChild(MakeRef<TXmlDComment>("end").Get());
    EXPECT_EQ(d->GetXml(), "<?xml v?><f>x&amp;&apos;&quot;</f><!--end-->");
}

// A clone takes neither children nor attributes nor a parent, but it keeps what belongs to the
// node itself: a name, an attribute's value, a leaf's data or the document's white space setting.
TEST_F(DomTest, CloneIsShallow) {
    TXmlDElement* e = El("e");
    e->setAttribute("a", "1");
    e->appendChild(El("c"));
    TRef<TXmlDNode> copy(e->CloneNode());
    // CloneNode returns an object with no reference counted, so the holder's is the only one.
    EXPECT_EQ(copy->RefCount, 1);
    EXPECT_EQ(copy->GetXml(), "<e/>");
    EXPECT_EQ(copy->parentNode(), nullptr);
    TRef<TXmlDDocument> d(new TXmlDDocument);
    d->preserveWhiteSpace = true;
    d->appendChild(El("root"));
    TRef<TXmlDNode> dc(d->CloneNode());
    EXPECT_TRUE(static_cast<TXmlDDocument*>(dc.Get())->preserveWhiteSpace);
    EXPECT_FALSE(dc->hasChildNodes());
    TRef<TXmlDAttribute> a(new TXmlDAttribute("n"));
    a->SetText("v");
    TRef<TXmlDNode> ac(a->CloneNode());
    EXPECT_EQ(ac->GetXml(), "n=\"v\"");
    TRef<TXmlDNode> leaves[] = {MakeRef<TXmlDCDATASection>("x"), MakeRef<TXmlDComment>("y"),
                                MakeRef<TXmlDText>("z"), MakeRef<TXmlDProcessingInstruction>("p", "q")};
    for (const auto& n : leaves) {
        TRef<TXmlDNode> cl(n->CloneNode());
        EXPECT_EQ(cl->GetXml(), n->GetXml());
        EXPECT_EQ(cl->nodeType(), n->nodeType());
    }
}

// SetText drops all the children and puts one text node in their place, leaving the attributes
// alone. The text is given unescaped and escaped on output.
TEST_F(DomTest, SetTextReplacesChildrenKeepsAttributes) {
    TXmlDElement* e = El("e");
    e->setAttribute("a", "1");
    e->appendChild(El("x"));
    e->appendChild(MakeRef<TXmlDText>("y").Get());
    e->SetText("<new>");
    EXPECT_EQ(e->GetXml(), "<e a=\"1\">&lt;new&gt;</e>");
    e->SetText("");
    // Even an empty text leaves one text node, so the element is not childless afterwards.
    EXPECT_EQ(e->childNodes()->length(), 1);
    EXPECT_EQ(e->firstChild()->nodeType(), ntText);
}

// An element refuses a node value but accepts SetText; a document and a document type refuse both.
// The refusal must come before any child is removed.
TEST_F(DomTest, RefusedValueAndTextChanges) {
    TXmlDElement* e = El("e");
    e->appendChild(El("x"));
    EXPECT_EQ(ErrorOf([&] { e->SetNodeValue("v"); }), kCannotSetValue + "\"element\"");
    EXPECT_EQ(e->GetXml(), "<e><x/></e>");
    TRef<TXmlDDocument> d(new TXmlDDocument);
    EXPECT_EQ(ErrorOf([&] { d->SetText("t"); }), kCannotSetText + "\"document\"");
    EXPECT_EQ(ErrorOf([&] { d->SetNodeValue("t"); }), kCannotSetValue + "\"document\"");
    TRef<TXmlDDocumentType> t(new TXmlDDocumentType("d"));
    EXPECT_EQ(ErrorOf([&] { t->SetText("t"); }), kCannotSetText + "\"documenttype\"");
    EXPECT_EQ(ErrorOf([&] { t->SetNodeValue("t"); }), kCannotSetValue + "\"documenttype\"");
}

// Gives the first child that is an element, passing over instructions and comments, and null when
// there is none.
TEST_F(DomTest, DocumentElement) {
    TRef<TXmlDDocument> d(new TXmlDDocument);
    EXPECT_EQ(d->documentElement(), nullptr);
    d->appendChild(MakeRef<TXmlDProcessingInstruction>("xml", "").Get());
    d->appendChild(MakeRef<TXmlDComment>("c").Get());
    EXPECT_EQ(d->documentElement(), nullptr);
    TXmlDElement* root = El("root");
    d->appendChild(root);
    d->appendChild(El("second"));
    EXPECT_EQ(d->documentElement(), root);
}

// Releasing the root destroys every node exactly once: attributes before
// children, each list from its last node to its first, depth first.
TEST_F(DomTest, TeardownOrderAndExactlyOnce) {
    {
        // The holders in this block go in reverse order, root last. By then the lists own all the
        // other nodes, so dropping root sets off the whole teardown.
        TRef<TXmlDElement> root(new TProbeElement("root"));
        TRef<TXmlDElement> a(new TProbeElement("a"));
        TRef<TXmlDElement> b(new TProbeElement("b"));
        TRef<TXmlDAttribute> x(new TProbeAttribute("x"));
        TRef<TXmlDAttribute> y(new TProbeAttribute("y"));
        root->attributes()->insertAt(x.Get(), -1);
        root->attributes()->insertAt(y.Get(), -1);
        root->appendChild(a.Get());
        root->appendChild(b.Get());
        a->appendChild(MakeRef<TProbeText>("t1").Get());
        b->appendChild(MakeRef<TProbeText>("t2").Get());
        EXPECT_TRUE(gDestroyed.empty());
    }
    // "root" comes first because a derived destructor runs before its base takes the lists apart.
    // Then y and x go, then b with its text, then a with its text.
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"root", "@y", "@x", "b", "'t2", "a", "'t1"}));
}

// Root's teardown drops its reference to a, but keep still has one. The links of a must be
// cleared, or they would point to freed nodes.
TEST_F(DomTest, NodeHeldElsewhereOutlivesItsTreeWithoutLinks) {
    TRef<TXmlDElement> keep;
    {
        TRef<TXmlDElement> root(new TProbeElement("root"));
        TRef<TXmlDElement> a(new TProbeElement("a"));
        root->appendChild(a.Get());
        root->appendChild(MakeRef<TProbeElement>("b").Get());
        keep = a;
    }
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"root", "b"}));
    EXPECT_EQ(keep->parentNode(), nullptr);
    EXPECT_EQ(keep->nextSibling(), nullptr);
    keep.Reset();
    EXPECT_EQ(gDestroyed.back(), "a");
}

// The list objects read the node's own chain: walking by index agrees with the
// sibling links through inserts and removals, and a list held past its node
// reads as empty.
TEST_F(DomTest, ListObjectsFollowTheChain) {
    TXmlDElement* p = El("p");
    TRef<TXmlDNodeList> list(p->childNodes());
    // The braces build a two-character string, from "c0" to "c9".
    for (char c = '0'; c <= '9'; ++c) p->appendChild(MakeRef<TXmlDElement>(std::string{'c', c}).Get());
    EXPECT_EQ(list->item(5)->nodeName(), "c5");
    // Removal moves later nodes down by one, so index 5 now finds c6.
    list->removeAt(5);
    EXPECT_EQ(list->item(5)->nodeName(), "c6");
    EXPECT_EQ(list->insertAt(MakeRef<TXmlDElement>("n").Get(), 3), 3);
    std::string walked, indexed;
    for (TXmlDNode* n = p->firstChild(); n; n = n->nextSibling()) walked += n->nodeName() + ",";
    for (int i = 0; i < list->length(); ++i) indexed += list->item(i)->nodeName() + ",";
    // Asks for the positions from last to first, so the lookup must also work going backwards.
    for (int i = list->length() - 1; i >= 0; --i) EXPECT_EQ(list->indexOf(list->item(i)), i);
    EXPECT_EQ(walked, indexed);
    EXPECT_EQ(walked, "c0,c1,c2,n,c3,c4,c6,c7,c8,c9,");
    EXPECT_EQ(list->indexOf(El("other")), -1);
    // The node is a child of p, yet the attribute list does not find it, as each list searches
    // only its own chain.
    EXPECT_EQ(p->attributes()->indexOf(p->firstChild()), -1);

    TRef<TXmlDNamedNodeMap> attrs;
    {
        TRef<TXmlDElement> gone(new TXmlDElement("gone"));
        gone->setAttribute("a", "1");
        // The holders keep the list objects alive after their element is gone. The lists must then
        // forget their owner, or reading them would touch freed memory.
        attrs.Reset(gone->attributes());
        list.Reset(gone->childNodes());
        gone->appendChild(MakeRef<TXmlDText>("t").Get());
    }
    EXPECT_EQ(list->owner(), nullptr);
    EXPECT_EQ(list->length(), 0);
    EXPECT_EQ(attrs->getNamedItem("a"), nullptr);
    EXPECT_THROW(list->item(0), EListError);
}

TEST_F(DomTest, ClearChildrenReleasesLastFirst) {
    TXmlDElement* p = El("p");
    for (const char* n : {"1", "2", "3"}) p->appendChild(MakeRef<TProbeElement>(n).Get());
    p->ClearChildren();
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_FALSE(p->hasChildNodes());
    EXPECT_EQ(p->firstChild(), nullptr);
}

// Trees built through the API can be far deeper than any loaded document;
// reading, writing and dropping them must not run out of stack.
TEST_F(DomTest, VeryDeepTreeIsWalkedWrittenAndDestroyed) {
    const int depth = 200000;
    size_t destroyed = 0;
    {
        TRef<TXmlDElement> root(new TProbeElement("r"));
        TXmlDElement* cur = root.Get();
        for (int i = 0; i < depth; ++i) {
            TRef<TXmlDElement> e(new TProbeElement("d"));
            // The parent's list takes a reference before e goes out of scope, and that keeps cur
            // valid in the next round.
            cur->appendChild(e.Get());
            cur = e.Get();
        }
        cur->appendChild(MakeRef<TXmlDText>("leaf").Get());
        EXPECT_EQ(root->GetText(), "leaf");
        const std::string xml = root->GetXml();
        // The opening tags take 3 bytes each, the closing tags 4, and the text 4. With 200000
        // nested elements inside the root that makes 3 + 600000 + 4 + 800000 + 4 = 1400011.
        EXPECT_EQ(xml.size(), 3 + 3 * static_cast<size_t>(depth) + 4 + 4 * static_cast<size_t>(depth) + 4);
        // The root's tag fills the first 3 bytes, so the innermost opening tag starts at 3 times
        // the depth. The 15 characters are that tag, the text and two closing tags.
        EXPECT_EQ(xml.substr(3 * static_cast<size_t>(depth), 15), "<d>leaf</d></d>");
        EXPECT_EQ(xml.substr(xml.size() - 8), "</d></r>");
        // Emptied just before the root is released, so the log holds only this teardown.
        gDestroyed.clear();
    }
    destroyed = gDestroyed.size();
    // The one extra is the root. The leaf is a plain text node and logs nothing.
    EXPECT_EQ(destroyed, static_cast<size_t>(depth) + 1);
}

}  // namespace
