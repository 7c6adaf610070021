#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlTestUtil.h"
#include "bench/CraftedNames.h"
#include "xml/XXml.h"
#include "xml/XXmlDom.h"

namespace {

const std::string kBadConstruct = "XML: \xED\xE5\xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xE0\xFF \xEA\xEE\xED\xF1\xF2\xF0\xF3\xEA\xF6\xE8\xFF \xE2 XML-\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE5";
const std::string kNoChildOfKind = "XML: \xF3\xE7\xE5\xEB \"element\" \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xF1\xEE\xE4\xE5\xF0\xE6\xE0\xF2\xFC \xEF\xEE\xE4\xF3\xE7\xE5\xEB \"documenttype\"";
const std::string kTooDeepStart = "XML: \xF1\xEB\xE8\xF8\xEA\xEE\xEC \xE3\xEB\xF3\xE1\xEE\xEA\xE0\xFF \xE2\xEB\xEE\xE6\xE5\xED\xED\xEE\xF1\xF2\xFC \xFD\xEB\xE5\xEC\xE5\xED\xF2\xEE\xE2";

// Loads Xml into a fresh document; Error gets the message of a failure.
TRef<TXmlDDocument> Load(const std::string& Xml, std::string* Error = nullptr, bool PlainErrorOnly = false) {
    TRef<TXmlDDocument> d(new TXmlDDocument);
    TMemoryStream ms(Xml);
    try {
        d->LoadFromStream(ms);
    } catch (const EXmlReader& e) {
        if (PlainErrorOnly) ADD_FAILURE() << "tokenizer error where the loader's was expected";
        if (Error) *Error = e.what();
    } catch (const EXmlError& e) {
        if (Error) *Error = e.what();
    }
    return d;
}

TEST(LoaderTest, DeclarationCommentAndRoot) {
    auto d = Load("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- c -->\n<root/>");
    ASSERT_EQ(d->childNodes()->length(), 3);
    EXPECT_EQ(d->firstChild()->nodeType(), ntProcessingInstruction);
    EXPECT_EQ(d->firstChild()->nodeName(), "xml");
    EXPECT_EQ(d->childNodes()->item(1)->nodeType(), ntComment);
    EXPECT_EQ(d->documentElement(), d->lastChild());
    EXPECT_EQ(d->GetXml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- c --><root/>");
}

TEST(LoaderTest, RoundTripTable) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // indentation with line breaks makes no nodes; a lone space does
        {"<a>\n  <b/>\n  <c/>\n</a>", "<a><b/><c/></a>"},
        {"<a><b/> <c/></a>", "<a><b/> <c/></a>"},
        {"<a>\r\n\t</a>", "<a/>"},
        // entities: five decoded, the rest kept; a character reference is
        // the character (UTF-8 in a document without a declaration)
        {"<a>x &amp; y &lt; &#169; &nbsp;</a>", "<a>x &amp; y &lt; \xC2\xA9 &amp;nbsp;</a>"},
        {"<a t=\"say &quot;hi&quot;\"/>", "<a t=\"say &quot;hi&quot;\"/>"},
        // text with letters is kept whole, line breaks included
        {"<a>\n  hello\n</a>", "<a>\n  hello\n</a>"},
        {"<a></a>", "<a/>"},
        {"<a/>", "<a/>"},
        {"<!DOCTYPE r [<!ENTITY x \"y\">]><r/>", "<!DOCTYPE r []><r/>"},
        {"<?xml version='1.0'?>", "<?xml version='1.0'?>"},
        {"<a/><b/>", "<a/><b/>"},
        {"<a><b>cut", "<a><b>cut</b></a>"},
        {"<a b='1' b='2' c='3'/>", "<a b=\"2\" c=\"3\"/>"},
        {"<a><![CDATA[<&>]]><!--c--><?p d?></a>", "<a><![CDATA[<&>]]><!--c--><?p d?></a>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string error;
        auto d = Load(c.in, &error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(d->GetXml(), c.out);
    }
}

// Many attributes with repeated names: every repeat keeps the first position
// and takes the last value, also past the point where the loader indexes them.
TEST(LoaderTest, ManyRepeatedAttributes) {
    std::string xml = "<a";
    std::string expected = "<a";
    for (int i = 0; i < 40; ++i) xml += " n" + std::to_string(i % 25) + "='v" + std::to_string(i) + "&amp;'";
    for (int i = 0; i < 25; ++i)
        expected += " n" + std::to_string(i) + "=\"v" + std::to_string(i < 15 ? i + 25 : i) + "&amp;\"";
    auto d = Load(xml + "/>");
    EXPECT_EQ(d->GetXml(), expected + "/>");
    EXPECT_EQ(d->documentElement()->attributes()->length(), 25);
    EXPECT_EQ(d->documentElement()->getAttribute("n3"), "v28&");

    // A great many distinct ones load (in linear time).
    std::string big = "<b";
    for (int i = 0; i < 100000; ++i) big += " x" + std::to_string(i) + "=''";
    auto b = Load(big + "/>");
    EXPECT_EQ(b->documentElement()->attributes()->length(), 100000);
    EXPECT_EQ(b->documentElement()->attributes()->item(99999)->nodeName(), "x99999");
}

// Names crafted so that a hash of their length and first and last four bytes
// cannot tell them apart: each element keeps its own name, a name met again
// is the one met first (its repeat in a start tag is found), and attributes
// of such names load as any others.
TEST(LoaderTest, NamesThatShareTheirLengthAndEnds) {
    const size_t n = 20000;
    auto element = [](size_t i) { return "<" + craftednames::SharedEnds(i).append("/>"); };
    std::string xml = "<r><a>";
    for (size_t i = 0; i < n; ++i) xml += element(i);
    xml += "</a><b>";
    for (size_t i = n; i-- > 0;) xml += element(i);
    xml += "</b><c";
    for (size_t i = 0; i < 300; ++i) xml.append(" ").append(craftednames::SharedEnds(i % 200)).append("='").append(std::to_string(i)).append("'");
    auto d = Load(xml + "/></r>");
    TXmlDNode* a = d->documentElement()->firstChild();
    TXmlDNode* b = a->nextSibling();
    ASSERT_EQ(b->nodeName(), "b");
    size_t i = 0;
    for (TXmlDNode* e = a->firstChild(); e; e = e->nextSibling(), ++i) ASSERT_EQ(e->nodeName(), craftednames::SharedEnds(i));
    EXPECT_EQ(i, n);
    for (TXmlDNode* e = b->firstChild(); e; e = e->nextSibling()) ASSERT_EQ(e->nodeName(), craftednames::SharedEnds(--i));
    EXPECT_EQ(i, 0u);
    auto* c = static_cast<TXmlDElement*>(b->nextSibling());
    EXPECT_EQ(c->attributes()->length(), 200);
    EXPECT_EQ(c->attributes()->item(199)->nodeName(), craftednames::SharedEnds(199));
    EXPECT_EQ(c->getAttribute(craftednames::SharedEnds(7)), "207");
    EXPECT_EQ(c->getAttribute(craftednames::SharedEnds(150)), "150");
}

// AppendText adds to what its buffer holds exactly what GetText gives, for
// every node of a loaded document (compact texts, mixed content, CDATA,
// comments and instructions among them) and for the document itself.
TEST(LoaderTest, AppendTextAddsWhatGetTextGives) {
    auto d = Load("<r a='v'><t>compact text longer than fifteen bytes</t><c><![CDATA[only cdata]]></c>"
                  "<m>x &amp; <i>in<j>ner</j></i><![CDATA[ cd ]]><!-- no -->y<?p z?></m><e/></r>");
    std::vector<TXmlDNode*> nodes{d.Get()};
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (TXmlDNode* c = nodes[i]->firstChild(); c; c = c->nextSibling()) nodes.push_back(c);
    nodes.push_back(d->documentElement()->getAttributeNode("a"));
    ASSERT_GT(nodes.size(), 12u);
    for (TXmlDNode* n : nodes) {
        std::string out = "before|";
        n->AppendText(out);
        EXPECT_EQ(out, "before|" + n->GetText()) << n->nodeName();
    }
    std::string all;
    d->AppendText(all);
    EXPECT_EQ(all, "compact text longer than fifteen bytesonly cdatax & inner cd y");
}

// The attribute reader's view of a value is the value, packed as loaded or
// once the attributes are nodes.
TEST(LoaderTest, AttributeReaderViewsAreTheValues) {
    auto d = Load("<r a='short' b='a value longer than fifteen bytes' c='x &amp; &#65;'/>");
    TXmlDElement* r = d->documentElement();
    const auto read = [&] {
        std::string out;
        for (TXmlDAttributeReader a(*r); a.Next();) {
            EXPECT_EQ(a.ValueView(), a.Value()) << a.Name();
            out.append(a.Name()).append("=").append(a.ValueView()).append(";");
        }
        return out;
    };
    const std::string expected = "a=short;b=a value longer than fifteen bytes;c=x & A;";
    EXPECT_EQ(read(), expected);
    ASSERT_NE(r->getAttributeNode("b"), nullptr);  // the attributes become nodes
    EXPECT_EQ(read(), expected);
}

// Loaded text lives with the document; reading it by reference, changing it
// and copying it give the same text as reading it by value.
TEST(LoaderTest, LoadedTextReadChangedAndCloned) {
    auto d = Load("<a q='x &amp; y'>long text of more than fifteen bytes<?p data of the instruction?></a>");
    TXmlDElement* a = d->documentElement();
    auto* attr = a->getAttributeNode("q");
    auto* text = static_cast<TXmlDText*>(a->firstChild());
    auto* pi = static_cast<TXmlDProcessingInstruction*>(a->lastChild());
    EXPECT_EQ(attr->value(), "x & y");
    EXPECT_EQ(attr->GetNodeValue(), attr->value());
    EXPECT_EQ(text->data(), "long text of more than fifteen bytes");
    EXPECT_EQ(pi->data(), "data of the instruction");
    text->SetNodeValue(text->data() + "!");
    text->SetText(text->data());
    EXPECT_EQ(text->dataView(), "long text of more than fifteen bytes!");
    a->setAttribute("q", "new");
    EXPECT_EQ(attr->value(), "new");
    TRef<TXmlDNode> copy(text->CloneNode());
    d.Reset();  // the copy does not depend on the document's memory
    EXPECT_EQ(copy->GetXml(), "long text of more than fifteen bytes!");
}

TEST(LoaderTest, DecodedValuesAreStoredPlain) {
    auto d = Load("<a q=\"&quot;x&quot;\">a &amp; b &lt;c&gt;</a>");
    TXmlDElement* a = d->documentElement();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getAttribute("q"), "\"x\"");
    EXPECT_EQ(a->GetText(), "a & b <c>");
}

TEST(LoaderTest, PreserveWhiteSpaceKeepsIndentation) {
    TRef<TXmlDDocument> d(new TXmlDDocument);
    d->preserveWhiteSpace = true;
    TMemoryStream ms("<a>\n <b/>\n</a>");
    d->LoadFromStream(ms);
    EXPECT_EQ(d->GetXml(), "<a>\n <b/>\n</a>");
}

TEST(LoaderTest, NoElementMeansNoDocumentElement) {
    auto d = Load("<?xml version='1.0'?>");
    EXPECT_EQ(d->documentElement(), nullptr);
    EXPECT_EQ(d->childNodes()->length(), 1);
}

TEST(LoaderTest, StructuralErrors) {
    const struct {
        const char* in;
        std::string message;
        const char* kept;  // what the document holds after the failure
    } cases[] = {
        {"<![CDATA[x]]><a/>", kBadConstruct, ""},
        {"<a/><![CDATA[x]]>", kBadConstruct, "<a/>"},
        {"<a><!DOCTYPE x></a>", kNoChildOfKind, "<a/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string error;
        auto d = Load(c.in, &error, true);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(d->GetXml(), c.kept);
    }
}

TEST(LoaderTest, TokenizerErrorsPassThrough) {
    TRef<TXmlDDocument> d(new TXmlDDocument);
    TMemoryStream ms("<a><b>x</a>");
    EXPECT_THROW(d->LoadFromStream(ms), EXmlReader);
    EXPECT_EQ(d->GetXml(), "<a><b>x</b></a>");
}

TEST(LoaderTest, LoadingTwiceKeepsOnlyTheSecond) {
    TRef<TXmlDDocument> d(new TXmlDDocument);
    TMemoryStream first("<one/>");
    d->LoadFromStream(first);
    TMemoryStream second("<two/>");
    d->LoadFromStream(second);
    EXPECT_EQ(d->GetXml(), "<two/>");
}

TEST(LoaderTest, ReadsFromTheStreamPositionAndLeavesTheStream) {
    TMemoryStream ms("xxx<a>t</a>");
    ms.Seek(3);
    TRef<TXmlDDocument> d(new TXmlDDocument);
    d->LoadFromStream(ms);
    EXPECT_EQ(d->GetXml(), "<a>t</a>");
    EXPECT_EQ(ms.Position(), ms.Size());
}

std::string Nested(int Depth) {
    std::string s;
    for (int i = 0; i < Depth; ++i) s += "<e>";
    s += "x";
    for (int i = 0; i < Depth; ++i) s += "</e>";
    return s;
}

TEST(LoaderTest, NestingUpToTheLimitLoads) {
    std::string error;
    auto d = Load(Nested(MaxElementDepth), &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(d->GetText(), "x");
}

TEST(LoaderTest, DeeperNestingIsRefused) {
    for (int depth : {MaxElementDepth + 1, 1000000}) {
        SCOPED_TRACE(depth);
        std::string error;
        auto d = Load(Nested(depth), &error, true);
        EXPECT_EQ(error, kTooDeepStart + " (\xE1\xEE\xEB\xFC\xF8\xE5 " + std::to_string(MaxElementDepth) + ")");
        // What was read before stays, as for every loader error.
        EXPECT_TRUE(d->documentElement() != nullptr);
    }
}

}  // namespace

namespace {

using xmltest::LoadInPlace;
using xmltest::LoadThroughBlocks;

// Where the loader's own errors (and the tokenizer's, passing through) are
// found, the same on both paths: a memory stream scanned in place, any other
// stream through the block reader.
TEST(LoaderTest, ErrorOffsetsOnBothPaths) {
    const std::string mismatch = xmltest::kPrefix + "\xED\xE5\xF1\xEE\xEE\xF2\xE2\xE5\xF2\xF1\xF2\xE2\xE8\xE5 \xE8\xEC\xE5\xED\xE8 \xE7\xE0\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xE3\xEE \xF2\xFD\xE3\xE0 \xE8\xEC\xE5\xED\xE8 \xEE\xF2\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xEC\xF3";
    const std::string tooDeep = kTooDeepStart + " (\xE1\xEE\xEB\xFC\xF8\xE5 " + std::to_string(MaxElementDepth) + ")";
    const struct {
        std::string in;
        std::string message;
        int64_t offset;
        bool tokenizer;
    } cases[] = {
        {"<![CDATA[x]]><a/>", kBadConstruct, 0, false},
        {"<a/>  <![CDATA[x]]>", kBadConstruct, 6, false},
        {"<a><!DOCTYPE x></a>", kNoChildOfKind, 3, false},
        {"<a>\n <b>x</a>", mismatch, 9, true},
        {"<r>" + std::string(5000, ' ') + "<b></r>", mismatch, 5006, true},
        {Nested(MaxElementDepth + 1), tooDeep, 3 * static_cast<int64_t>(MaxElementDepth), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 40));
        for (bool inPlace : {true, false}) {
            SCOPED_TRACE(inPlace ? "in place" : "through blocks");
            const auto r = inPlace ? LoadInPlace(c.in) : LoadThroughBlocks(c.in);
            EXPECT_EQ(r.error, c.message);
            EXPECT_EQ(r.offset, c.offset);
            EXPECT_EQ(r.tokenizer, c.tokenizer);
        }
    }
}

// Inputs that put every kind of run (text with and without entities,
// indentation, names, quoted values) across the in-place scanner's 16-byte
// steps and the block reader's 4096-byte blocks, and end inside each: both
// paths must build the same tree, or fail the same way at the same byte.
TEST(LoaderTest, BothPathsAgreeAcrossScanSteps) {
    std::vector<std::string> inputs;
    for (int pad = 0; pad < 17; ++pad) {
        const std::string open = "<a>" + std::string(static_cast<size_t>(pad), 'p');
        for (int n = 0; n < 40; ++n) {
            const std::string run(static_cast<size_t>(n), 'x');
            inputs.push_back(open + run + "&amp;" + run + "</a>");
            inputs.push_back(open + run + "&lt" + run + "</a>");
            inputs.push_back("<a>" + std::string(static_cast<size_t>(pad), ' ') + "\n" + std::string(static_cast<size_t>(n), '\t') +
                             "<b/></a>");
            inputs.push_back("<a>" + std::string(static_cast<size_t>(pad + n), ' ') + "<b/></a>");
            inputs.push_back("<a>\n" + std::string(static_cast<size_t>(pad + n), ' '));
            inputs.push_back(open + run);
            inputs.push_back("<" + std::string(static_cast<size_t>(pad + n + 1), 'n') + " q='" + run + "&quot;" + "'>t</" +
                             std::string(static_cast<size_t>(pad + n + 1), 'n') + ">");
            inputs.push_back("<a " + std::string(static_cast<size_t>(pad + 1), 'k') + "=\"" + run + "'\" v='" + run);
            inputs.push_back("<a>" + run + "</" + std::string(static_cast<size_t>(pad), 'a') + ">");
        }
    }
    for (size_t at : {4090u, 4094u, 4095u, 4096u, 4097u, 8191u}) {
        const std::string head = "<r>" + std::string(at - 3, ' ');
        inputs.push_back(head + "<b>x &amp; y</b></r>");
        inputs.push_back(head + "\n <![CDATA[c]]><!--m--><?p d?></r>");
        inputs.push_back(head + "<b x='1' y=\"&lt;\"/></r>");
        inputs.push_back(head + "</q>");
    }
    size_t failures = 0;
    for (const std::string& in : inputs) {
        for (bool preserve : {false, true}) {
            const auto a = LoadInPlace(in, preserve);
            const auto b = LoadThroughBlocks(in, preserve);
            if (a == b) continue;
            if (++failures > 5) break;
            ADD_FAILURE() << "input: " << in << (preserve ? " (preserving whitespace)" : "") << "\nin place: " << a.xml
                          << " | " << a.offset << "\nthrough blocks: " << b.xml << " | " << b.offset;
        }
    }
    // The decoded entity at a step border, and the kept text, spelled out.
    EXPECT_EQ(LoadInPlace("<a>" + std::string(15, 'x') + "&amp;y</a>").xml, "<a>" + std::string(15, 'x') + "&amp;y</a>");
    EXPECT_EQ(LoadInPlace("<a q='" + std::string(13, 'x') + "&lt;'/>").xml, "<a q=\"" + std::string(13, 'x') + "&lt;\"/>");
}

// One input loaded from Start on both paths, with the document it must build
// and the error (empty: none) and its offset.
struct TPathCase {
    std::string in;
    int64_t start;
    std::string xml, error;
    int64_t offset;
};

void ExpectOnBothPaths(const TPathCase& C) {
    SCOPED_TRACE(testing::Message() << C.start << ": " << C.in);
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "through blocks");
        const auto r = inPlace ? LoadInPlace(C.in, false, C.start) : LoadThroughBlocks(C.in, false, C.start);
        EXPECT_EQ(r.xml, C.xml);
        EXPECT_EQ(r.error, C.error);
        EXPECT_EQ(r.offset, C.offset);
    }
}

const std::string kTextOutside = xmltest::kPrefix + "\xF2\xE5\xEA\xF1\xF2 \xE2\xED\xE5 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";

// A document saved as UTF-8 by Windows' Notepad starts with a byte order
// mark: skipped where reading starts, refused anywhere else as before.
TEST(LoaderTest, ByteOrderMarkOnBothPaths) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string mismatch = xmltest::kPrefix + "\xED\xE5\xF1\xEE\xEE\xF2\xE2\xE5\xF2\xF1\xF2\xE2\xE8\xE5 \xE8\xEC\xE5\xED\xE8 \xE7\xE0\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xE3\xEE \xF2\xFD\xE3\xE0 \xE8\xEC\xE5\xED\xE8 \xEE\xF2\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xEC\xF3";
    const TPathCase cases[] = {
        {bom + "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<r>\xC3\xA9</r>", 0,
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xC3\xA9</r>", "", -1},
        {bom, 0, "", "", -1},
        {"xx" + bom + "<r/>", 2, "<r/>", "", -1},
        {"<r>" + bom + "</r>", 0, "<r>" + bom + "</r>", "", -1},
        // Offsets count the mark as read.
        {bom + "<r></q>", 0, "<r/>", mismatch, 6},
        {bom + bom + "<r/>", 0, "", kTextOutside, 3},
        {"\n" + bom + "<r/>", 0, "", kTextOutside, 1},
        {bom + "<r/>", 1, "", kTextOutside, 0},
        {std::string("\xFF\xFE<\0r\0/\0>\0", 10), 0, "", kTextOutside, 0},
    };
    for (const auto& c : cases) ExpectOnBothPaths(c);
}

// CDATA sections as blog software writes excerpts ("[...]" at the end) and
// as shell snippets hold "[[ x ]]": only "]]" followed, after optional
// blanks, by ">" ends one.
TEST(LoaderTest, BracketsInCDataOnBothPaths) {
    const std::string cdataBrackets = xmltest::kPrefix + "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \"]]\"";
    const std::string cdataEnd = xmltest::kPrefix + "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \"]]>\"";
    const TPathCase cases[] = {
        {"<r><d><![CDATA[Read on [...]]]></d></r>", 0, "<r><d><![CDATA[Read on [...]]]></d></r>", "", -1},
        {"<r><![CDATA[a]]b]]><![CDATA[x]] \n>t</r>", 0, "<r><![CDATA[a]]b]]><![CDATA[x]]>t</r>", "", -1},
        {"<r><![CDATA[[[ $x ]] && y]]></r>", 0, "<r><![CDATA[[[ $x ]] && y]]></r>", "", -1},
        {"<r><![CDATA[]] ]]]]>]]></r>", 0, "<r><![CDATA[]] ]]]]>]]&gt;</r>", "", -1},
        {"<r><![CDATA[a]] b", 0, "<r/>", cdataBrackets, 17},
        {"<r><![CDATA[a]]]  ", 0, "<r/>", cdataEnd, 18},
        // Still refused at document level, by the loader.
        {"<![CDATA[a]]]><r/>", 0, "", kBadConstruct, 0},
    };
    for (const auto& c : cases) ExpectOnBothPaths(c);
}

// The blanks between a CDATA section's "]]" and its ">", or after a "]]"
// that is text, across the block reader's 4096-byte blocks and the in-place
// scanner's 16-byte steps.
TEST(LoaderTest, CDataEndAcrossBlocksOnBothPaths) {
    const std::string blanks = " \r\n\t     ";
    const struct {
        std::string tail, data;
    } ends[] = {
        {"]]" + blanks + ">", "a"},
        {"]]" + blanks + "]]>", "a]]" + blanks},
        {"]]" + blanks + "b]]" + blanks + ">", "a]]" + blanks + "b"},
        {"]]]" + blanks + ">", "a]"},
    };
    size_t failures = 0;
    for (size_t at = 4070; at < 4100 && failures < 5; ++at) {
        for (const auto& e : ends) {
            const std::string in = "<r>" + std::string(at - 13, 'p') + "<![CDATA[a" + e.tail + "</r>";
            const auto inPlace = LoadInPlace(in);
            const auto blocks = LoadThroughBlocks(in);
            const std::string xml = "<r>" + std::string(at - 13, 'p') + "<![CDATA[" + e.data + "]]></r>";
            if (inPlace.xml == xml && inPlace.error.empty() && inPlace == blocks) continue;
            ++failures;
            ADD_FAILURE() << at << ", " << e.tail << "\nin place: " << inPlace.xml << " " << inPlace.error
                          << "\nthrough blocks: " << blocks.xml << " " << blocks.error;
        }
    }
}

// The in-place scan remembers where the first "&" of a text or quoted value
// is, and the loader decodes from there: the entities after it, and a first
// "&" that starts none, must come out the same wherever the first one falls
// against the scanner's 16-byte steps and however far the end is.
TEST(LoaderTest, EntitiesAfterTheFirstAmpersandAcrossScanSteps) {
    size_t failures = 0;
    for (size_t before = 0; before < 40 && failures < 5; ++before) {
        for (size_t between = 0; between < 40 && failures < 5; ++between) {
            const std::string x(before, 'x'), y(between, 'y');
            const struct {
                std::string in, xml;
            } cases[] = {
                {"<a>" + x + "&lt;" + y + "&amp;z</a>", "<a>" + x + "&lt;" + y + "&amp;z</a>"},
                {"<a>" + x + "&q" + y + "&gt;</a>", "<a>" + x + "&amp;q" + y + "&gt;</a>"},
                {"<a v='" + x + "&quot;" + y + "&lt;z'/>", "<a v=\"" + x + "&quot;" + y + "&lt;z\"/>"},
                {"<a v=\"" + x + "&" + y + "&amp;\"/>", "<a v=\"" + x + "&amp;" + y + "&amp;\"/>"},
            };
            for (const auto& c : cases) {
                const auto inPlace = LoadInPlace(c.in);
                const auto blocks = LoadThroughBlocks(c.in);
                if (inPlace.xml == c.xml && inPlace == blocks) continue;
                ++failures;
                ADD_FAILURE() << "input: " << c.in << "\nexpected: " << c.xml << "\nin place: " << inPlace.xml << " "
                              << inPlace.error << "\nthrough blocks: " << blocks.xml << " " << blocks.error;
            }
        }
    }
}

// A loaded tree answers every reader the way a tree built through the API
// does, although its single texts and its attributes wait in compact form
// until a reader asks for nodes.
void ExpectSameTree(const TXmlDNode* A, const TXmlDNode* B) {
    ASSERT_EQ(A->nodeType(), B->nodeType());
    EXPECT_EQ(A->nodeName(), B->nodeName());
    EXPECT_EQ(A->GetNodeValue(), B->GetNodeValue());
    EXPECT_EQ(A->GetText(), B->GetText());
    EXPECT_EQ(A->GetXml(), B->GetXml());
    EXPECT_EQ(A->hasChildNodes(), B->hasChildNodes());
    EXPECT_EQ(A->hasAttributes(), B->hasAttributes());
    const TXmlDNamedNodeMap* aa = A->attributes();
    const TXmlDNamedNodeMap* ba = B->attributes();
    ASSERT_EQ(aa->length(), ba->length());
    for (int i = 0; i < aa->length(); ++i) {
        EXPECT_EQ(aa->item(i)->nodeName(), ba->item(i)->nodeName());
        EXPECT_EQ(aa->item(i)->GetNodeValue(), ba->item(i)->GetNodeValue());
        EXPECT_EQ(aa->item(i)->parentNode(), A);
        EXPECT_EQ(aa->getNamedItem(aa->item(i)->nodeName()), aa->item(i));
        EXPECT_EQ(aa->item(i)->previousSibling(), i ? aa->item(i - 1) : nullptr);
    }
    const TXmlDNodeList* ak = A->childNodes();
    const TXmlDNodeList* bk = B->childNodes();
    ASSERT_EQ(ak->length(), bk->length());
    EXPECT_EQ(A->firstChild(), ak->length() ? ak->item(0) : nullptr);
    EXPECT_EQ(A->lastChild(), ak->length() ? ak->item(ak->length() - 1) : nullptr);
    for (int i = 0; i < ak->length(); ++i) {
        const TXmlDNode* c = ak->item(i);
        EXPECT_EQ(c->parentNode(), A);
        EXPECT_EQ(c->previousSibling(), i ? ak->item(i - 1) : nullptr);
        EXPECT_EQ(c->nextSibling(), i + 1 < ak->length() ? ak->item(i + 1) : nullptr);
        EXPECT_EQ(ak->indexOf(c), i);
        ExpectSameTree(c, bk->item(i));
    }
}

TEST(LoaderTest, LoadedTreeReadsLikeABuiltOne) {
    auto loaded = Load("<?pi d?><r a='1' b='x &amp; y'><t>one</t><c><![CDATA[<cd>]]></c><m>x<i/>y</m><e/>"
                       "<s> </s><k>t<!--c--></k></r>");
    TRef<TXmlDDocument> built(new TXmlDDocument);
    built->appendChild(MakeRef<TXmlDProcessingInstruction>("pi", "d").Get());
    auto r = MakeRef<TXmlDElement>("r");
    built->appendChild(r.Get());
    r->setAttribute("a", "1");
    r->setAttribute("b", "x & y");
    auto add = [&](const char* Name, std::vector<TRef<TXmlDNode>> Children) {
        auto e = MakeRef<TXmlDElement>(Name);
        for (auto& c : Children) e->appendChild(c.Get());
        r->appendChild(e.Get());
    };
    add("t", {MakeRef<TXmlDText>("one")});
    add("c", {MakeRef<TXmlDCDATASection>("<cd>")});
    add("m", {MakeRef<TXmlDText>("x"), MakeRef<TXmlDElement>("i"), MakeRef<TXmlDText>("y")});
    add("e", {});
    add("s", {MakeRef<TXmlDText>(" ")});
    add("k", {MakeRef<TXmlDText>("t"), MakeRef<TXmlDComment>("c")});
    EXPECT_EQ(loaded->GetXml(), built->GetXml());
    EXPECT_EQ(loaded->documentElement()->getAttribute("b"), "x & y");
    ExpectSameTree(loaded.Get(), built.Get());
    // A text asked for twice is the same node.
    const TXmlDNode* t = loaded->documentElement()->FindChild("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->firstChild(), t->lastChild());
    EXPECT_EQ(t->FindChild("#text"), t->firstChild());
    EXPECT_EQ(static_cast<const TXmlDText*>(t->firstChild())->data(), "one");
}

// Changing a loaded tree through the API, before and after its compact parts
// became nodes.
TEST(LoaderTest, LoadedTreeCanBeChanged) {
    auto d = Load("<r a='1' b='2'><t>one</t><u>two</u><v>three</v></r>");
    TXmlDElement* r = d->documentElement();
    r->setAttribute("b", "3");
    r->setAttribute("c", "4");
    auto* t = static_cast<TXmlDElement*>(r->FindChild("t"));
    t->SetText("uno");
    auto* u = static_cast<TXmlDElement*>(r->FindChild("u"));
    u->appendChild(MakeRef<TXmlDElement>("w").Get());
    TRef<TXmlDNode> v(r->FindChild("v"));
    r->removeChild(v.Get());
    t->insertChild(v.Get(), 0);
    static_cast<TXmlDText*>(v->firstChild())->SetNodeValue("tres");
    r->ClearAttributes();
    EXPECT_EQ(d->GetXml(), "<r><t><v>tres</v>uno</t><u>two<w/></u></r>");
    auto e = Load("<r a='1'>x</r>");
    e->documentElement()->ClearChildren();
    e->documentElement()->attributes()->removeAt(0);
    EXPECT_EQ(e->GetXml(), "<r/>");
}

// Loaded nodes held past their document live on with their text; releasing
// them last frees the load's memory (LSan and ASan check).
TEST(LoaderTest, LoadedNodesOutliveTheirDocument) {
    TRef<TXmlDNode> item, text, attribute;
    TRef<TXmlDNodeList> list;
    {
        auto d = Load("<r><item k='v &amp; w'>text of the item</item><other>x</other></r>");
        item.Reset(d->documentElement()->firstChild());
        text.Reset(item->firstChild());
        attribute.Reset(item->firstAttribute());
        list.Reset(d->documentElement()->childNodes());
    }
    EXPECT_EQ(item->parentNode(), nullptr);
    EXPECT_EQ(item->nextSibling(), nullptr);
    EXPECT_EQ(item->GetXml(), "<item k=\"v &amp; w\">text of the item</item>");
    EXPECT_EQ(static_cast<TXmlDText*>(text.Get())->data(), "text of the item");
    EXPECT_EQ(static_cast<TXmlDAttribute*>(attribute.Get())->value(), "v & w");
    EXPECT_EQ(list->owner(), nullptr);
    EXPECT_EQ(list->length(), 0);
    item.Reset();
    EXPECT_EQ(text->parentNode(), item.Get());
    attribute.Reset();
    text.Reset();
}

// TXmlDAttributeReader gives what attributes()->item(i) would, in order, on
// loaded (packed) attributes, after they became nodes, and on a map built
// through the API that holds a node of another kind.
TEST(LoaderTest, AttributeReaderReadsWhatTheMapHolds) {
    auto read = [](const TXmlDNode& N) {
        std::string out;
        for (TXmlDAttributeReader a(N); a.Next();) out += std::string(a.Name()) + "=" + a.Value() + ";";
        return out;
    };
    auto byItem = [](const TXmlDNode& N) {
        std::string out;
        const TXmlDNamedNodeMap* m = N.attributes();
        for (int i = 0; i < m->length(); ++i) out += m->item(i)->nodeName() + "=" + m->item(i)->GetNodeValue() + ";";
        return out;
    };
    auto d = Load("<r b='2' a='x &amp; y' b='3'><e/></r>");
    const TXmlDElement* r = d->documentElement();
    EXPECT_EQ(read(*r), "b=3;a=x & y;");
    EXPECT_EQ(read(*r), byItem(*r));
    EXPECT_EQ(read(*r), "b=3;a=x & y;");  // and again, now from nodes
    EXPECT_EQ(read(*r->firstChild()), "");
    TRef<TXmlDElement> built(new TXmlDElement("b"));
    built->setAttribute("k", "v");
    built->attributes()->insertAt(MakeRef<TXmlDProcessingInstruction>("pi", "data").Get(), -1);
    EXPECT_EQ(read(*built), "k=v;pi=data;");
}

std::vector<std::string> gGone;

class TProbe : public TXmlDElement {
public:
    using TXmlDElement::TXmlDElement;
    ~TProbe() override { gGone.push_back(tagName()); }
};

// Dropping a loaded tree: in bulk when nothing in it is held or has anything
// of its own on the heap, else by the ordered walk, which destroys nodes made
// through the API in the documented order and leaves held nodes alive. LSan
// and ASan check what is freed.
TEST(LoaderTest, DroppingLoadedTrees) {
    // Plain: everything goes at once; the element keeps its attributes.
    auto d = Load("<r a='1'><b>x</b><c><d/></c>tail</r>");
    d->documentElement()->ClearChildren();
    EXPECT_EQ(d->GetXml(), "<r a=\"1\"/>");
    EXPECT_FALSE(d->documentElement()->hasChildNodes());
    d->documentElement()->ClearAttributes();
    EXPECT_EQ(d->GetXml(), "<r/>");

    // Nodes of the caller's class inside a loaded tree are destroyed last
    // child first, depth first; texts asked for by reference and list objects
    // held elsewhere are let go of.
    gGone.clear();
    TRef<TXmlDNodeList> list;
    {
        auto e = Load("<r><p><q>text</q></p><s k='v'/></r>");
        TXmlDElement* r = e->documentElement();
        TXmlDNode* q = r->firstChild()->firstChild();
        q->appendChild(MakeRef<TProbe>("one").Get());
        r->appendChild(MakeRef<TProbe>("two").Get());
        r->lastChild()->appendChild(MakeRef<TProbe>("three").Get());
        EXPECT_EQ(static_cast<TXmlDText*>(q->firstChild())->data(), "text");
        static_cast<TXmlDAttribute*>(r->childNodes()->item(1)->firstAttribute())->value();
        list.Reset(q->childNodes());
        EXPECT_EQ(list->length(), 2);
    }
    EXPECT_EQ(gGone, (std::vector<std::string>{"two", "three", "one"}));
    EXPECT_EQ(list->length(), 0);
    EXPECT_EQ(list->owner(), nullptr);
}

// The loader decodes while it copies; what it stores must be what a slow
// decoder gives (a character reference replaced, then XmlUnescape, whose
// result no reference here can form part of), for entities and references
// of every kind, whole or cut, at every position of texts and values of
// every length up to past the copy's word sizes.
TEST(LoaderTest, DecodingWhileCopyingIsTheSlowDecoding) {
    const char* pieces[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&amp",  "&lt;",   "&#169;", "&nbsp;",
                            "&",     "&&",   "&AMP;", "&am;",  "&q",     "&apo;", "&apos", "x",      "yz",
                            "&#x41;", "&#;", "&#x", "&#1"};
    const auto slow = [](std::string raw) {
        for (const auto& [ref, ch] : {std::pair<std::string, std::string>{"&#169;", "\xC2\xA9"}, {"&#x41;", "A"}}) {
            for (size_t at = raw.find(ref); at != std::string::npos; at = raw.find(ref, at + ch.size()))
                raw.replace(at, ref.size(), ch);
        }
        return XmlUnescape(raw);
    };
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string raw = "t";
        const int parts = static_cast<int>(next() % 12);
        for (int k = 0; k < parts; ++k) {
            raw += pieces[next() % std::size(pieces)];
            raw += std::string(next() % 20, static_cast<char>('a' + next() % 26));
        }
        SCOPED_TRACE(raw);
        auto d = Load("<a v='" + raw + "'>" + raw + "</a>");
        ASSERT_NE(d->documentElement(), nullptr);
        EXPECT_EQ(d->documentElement()->GetText(), slow(raw));
        EXPECT_EQ(d->documentElement()->getAttribute("v"), slow(raw));
    }
}

// A numeric character reference is the character it names where the bytes
// are certain: below 128 always, above only in a UTF-8 document (declared,
// or without a declaration), as UTF-8. Malformed ones, and those above 127
// in a document of another encoding, stay as written. Both load paths alike;
// the round trip writes the character, escaped where it must be.
TEST(LoaderTest, CharacterReferencesOnBothPaths) {
    const std::string utf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string cp1251Decl = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
    const struct {
        std::string prolog, ref, decoded;
    } cases[] = {
        {"", "&#10;", "\n"},
        {"", "&#65;&#x42;&#x0043;", "ABC"},
        {"", "Caf&#233;", "Caf\xC3\xA9"},
        {"", "&#xe9;&#xE9;", "\xC3\xA9\xC3\xA9"},
        {"", "&#x2019;", "\xE2\x80\x99"},
        {"", "&#128512;", "\xF0\x9F\x98\x80"},
        {"", "&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"", "?a=1&#38;b=2", "?a=1&b=2"},
        {"", "&#38;lt;", "&lt;"},  // what a reference gives is not read again
        // malformed: as written
        {"", "&#;&#x;&#xG;&#12a;&# 65;", "&#;&#x;&#xG;&#12a;&# 65;"},
        {"", "&#0;&#x0;", "&#0;&#x0;"},
        {"", "&#xD800;&#xDFFF;", "&#xD800;&#xDFFF;"},
        {"", "&#x110000;&#99999999999999999999;", "&#x110000;&#99999999999999999999;"},
        {"", "&#X41;", "&#X41;"},  // XML writes the x in lower case
        {"", "&#65", "&#65"},
        // the declaration decides above 127
        {utf8Decl, "&#233;&#10;", "\xC3\xA9\n"},
        {"<?xml version='1.0' encoding='utf8'?>", "&#233;", "\xC3\xA9"},
        {"<?xml version=\"1.0\"?>", "&#233;", "\xC3\xA9"},
        {cp1251Decl, "&#1055;&#233;", "&#1055;&#233;"},
        {cp1251Decl, "&#65;&#10;&#127;", "A\n\x7F"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Caf&#233;", "Caf&#233;"},
        {"\xEF\xBB\xBF" + cp1251Decl, "&#233;", "&#233;"},
        // an instruction named xml after the start declares nothing
        {"<!-- c --><?xml version=\"1.0\" encoding=\"KOI8-R\"?>", "&#233;", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prolog + c.ref);
        const std::string doc = c.prolog + "<a v=\"" + c.ref + "\">" + c.ref + "</a>";
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(inPlace ? "in place" : "through blocks");
            TRef<TXmlDDocument> d(new TXmlDDocument);
            TMemoryStream memory(doc);
            xmltest::TBlockStream blocks(doc);
            d->LoadFromStream(inPlace ? static_cast<TStream&>(memory) : blocks);
            ASSERT_NE(d->documentElement(), nullptr);
            EXPECT_EQ(d->documentElement()->GetText(), c.decoded);
            EXPECT_EQ(d->documentElement()->getAttribute("v"), c.decoded);
        }
        EXPECT_EQ(LoadInPlace(doc), LoadThroughBlocks(doc));
    }

    // The round trip writes the characters; the five that markup needs come
    // back as their entities.
    const std::string in = "<a t=\"x&#38;y&#34;&#39;\">&#60;b&#62; &#233;&#x9;</a>";
    const std::string out = "<a t=\"x&amp;y&quot;&apos;\">&lt;b&gt; \xC3\xA9\t</a>";
    EXPECT_EQ(LoadInPlace(in).xml, out);
    EXPECT_EQ(LoadThroughBlocks(in).xml, out);
}

// Loaded nodes moved between documents keep their load's memory alive and go
// with the document that holds them last, whichever load made them.
TEST(LoaderTest, LoadedNodesMovedBetweenDocuments) {
    auto first = Load("<a><x k='1'>one</x><y>two</y></a>");
    auto second = Load("<b><z>three</z></b>");
    TXmlDElement* a = first->documentElement();
    TXmlDElement* b = second->documentElement();
    b->appendChild(a->firstChild());
    b->firstChild()->appendChild(a->firstChild());
    first.Reset();
    EXPECT_EQ(second->GetXml(), "<b><z>three<y>two</y></z><x k=\"1\">one</x></b>");
    auto third = Load("<c/>");
    third->documentElement()->appendChild(b->firstChild());
    second.Reset();
    EXPECT_EQ(third->GetXml(), "<c><z>three<y>two</y></z></c>");
}

// A loaded node finds its load's memory through its own name, not through
// the document: compact texts and packed attributes become nodes of the load
// that made them also after that load's document is gone, and while the
// node sits in another load's tree; the new nodes go back with that memory
// (ASan and LSan check).
TEST(LoaderTest, CompactFormsBecomeNodesOfTheirOwnLoad) {
    TRef<TXmlDNode> text, cdata, attributes;
    auto other = Load("<o>kept</o>");
    {
        auto d = Load("<r><t>one</t><c><![CDATA[<two>]]></c><a k='v' l='w &amp; x'/></r>");
        TXmlDElement* r = d->documentElement();
        text.Reset(r->FindChild("t"));
        cdata.Reset(r->FindChild("c"));
        attributes.Reset(r->FindChild("a"));
        r->removeChild(cdata.Get());
        other->documentElement()->appendChild(cdata.Get());
    }
    ASSERT_NE(text->firstChild(), nullptr);
    EXPECT_EQ(text->firstChild()->nodeName(), "#text");
    EXPECT_EQ(text->firstChild()->GetNodeValue(), "one");
    ASSERT_NE(cdata->firstChild(), nullptr);
    EXPECT_EQ(cdata->firstChild()->nodeName(), "#cdata-section");
    EXPECT_EQ(other->GetXml(), "<o>kept<c><![CDATA[<two>]]></c></o>");
    ASSERT_NE(attributes->firstAttribute(), nullptr);
    EXPECT_EQ(attributes->attributes()->length(), 2);
    EXPECT_EQ(attributes->attributes()->item(1)->GetNodeValue(), "w & x");
    other.Reset();
    EXPECT_EQ(cdata->GetText(), "<two>");
}

}  // namespace
