#include <gtest/gtest.h>

#include <string>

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
        // entities: five decoded, the rest kept
        {"<a>x &amp; y &lt; &#169; &nbsp;</a>", "<a>x &amp; y &lt; &amp;#169; &amp;nbsp;</a>"},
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
