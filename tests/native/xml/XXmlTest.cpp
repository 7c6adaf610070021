/*
 * Runs TXmlReader over in-memory streams and checks the tokens, errors, byte offsets and piece
 * sizes it reports. The table tests turn a whole input into one string of token marks, so a row
 * compares kinds, contents and order at once, and an error appears as "!" plus its message after
 * the tokens delivered before it. Other tests call Open and ReadToken themselves to look at state
 * between calls, such as Depth, Finished and what remains usable after an exception. The splitting
 * tests go through Pieces, which records how a long value is cut when MaxValueLength is small.
 * Many lengths sit next to 8191, the reader's gathering step, or beyond its 4096-byte blocks,
 * because runs crossing those borders take different paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlTestUtil.h"
#include "xml/XXml.h"

using xmltest::Tokens;

namespace {

// Message texts (without the common prefix).
const std::string kUnexpectedEnd = "\xED\xE5\xEE\xE6\xE8\xE4\xE0\xE5\xEC\xEE\xE5 \xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED\xE8\xE5 \xF2\xE5\xEA\xF1\xF2\xE0";
// The bytes are hex escapes, so the comparison does not depend on the encoding of this source. A
// hex escape swallows every hex digit that follows it, so a plain letter a to f or a digit must
// not be placed directly after one; split the literal there.
const std::string kUnknownSpecial = "\xED\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xE0\xFF \xF1\xEF\xE5\xF6\xE8\xE0\xEB\xFC\xED\xE0\xFF \xE8\xED\xF1\xF2\xF0\xF3\xEA\xF6\xE8\xFF";
const std::string kTextOutside = "\xF2\xE5\xEA\xF1\xF2 \xE2\xED\xE5 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";
const std::string kPiNoName = "\xED\xE5 \xE7\xE0\xE4\xE0\xED\xEE \xE8\xEC\xFF \xE2 \xEE\xE1\xF0\xE0\xE1\xE0\xF2\xFB\xE2\xE0\xFE\xF9\xE5\xE9 \xE8\xED\xF1\xF2\xF0\xF3\xEA\xF6\xE8\xE8";
const std::string kPiEnd = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \"?>\"";
const std::string kDoctypeNoName = "\xED\xE5 \xE7\xE0\xE4\xE0\xED\xEE \xE8\xEC\xFF \xE2 \xF2\xE8\xEF\xE5 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0";
const std::string kDoctypeEnd = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \">\" \xE4\xEB\xFF \xF2\xE8\xEF\xE0 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0";
const std::string kCommentEnd = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \"-->\"";
const std::string kCDataBrackets = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \"]]\"";
const std::string kCDataEnd = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \"]]>\"";
const std::string kStartTagEnd = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \">\" \xE4\xEB\xFF \xEE\xF2\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xE3\xEE \xF2\xFD\xE3\xE0 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";
const std::string kStartTagNoName = "\xED\xE5 \xE7\xE0\xE4\xE0\xED\xEE \xE8\xEC\xFF \xEE\xF2\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xE3\xEE \xF2\xFD\xE3\xE0 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";
const std::string kEmptyTagEnd = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \"/>\"";
const std::string kAttrEquals = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \"=\" \xE4\xEB\xFF \xE0\xF2\xF0\xE8\xE1\xF3\xF2\xE0 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";
const std::string kAttrNoName = "\xED\xE5 \xE7\xE0\xE4\xE0\xED\xEE \xE8\xEC\xFF \xE0\xF2\xF0\xE8\xE1\xF3\xF2\xE0 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";
const std::string kAttrNoValue = "\xED\xE5 \xE7\xE0\xE4\xE0\xED\xEE \xE7\xED\xE0\xF7\xE5\xED\xE8\xE5 \xE0\xF2\xF0\xE8\xE1\xF3\xF2\xE0 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";
const std::string kAttrExpected = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \xE0\xF2\xF0\xE8\xE1\xF3\xF2 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";
const std::string kEndTagMismatch = "\xED\xE5\xF1\xEE\xEE\xF2\xE2\xE5\xF2\xF1\xF2\xE2\xE8\xE5 \xE8\xEC\xE5\xED\xE8 \xE7\xE0\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xE3\xEE \xF2\xFD\xE3\xE0 \xE8\xEC\xE5\xED\xE8 \xEE\xF2\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xEC\xF3";
const std::string kEndTagEnd = "\xEE\xE6\xE8\xE4\xE0\xE5\xF2\xF1\xFF \">\" \xE4\xEB\xFF \xE7\xE0\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xE3\xEE \xF2\xFD\xE3\xE0 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";
const std::string kEndTagNoName = "\xED\xE5 \xE7\xE0\xE4\xE0\xED\xEE \xE8\xEC\xFF \xE7\xE0\xEA\xF0\xFB\xE2\xE0\xFE\xF9\xE5\xE3\xEE \xF2\xFD\xE3\xE0 \xFD\xEB\xE5\xEC\xE5\xED\xF2\xE0";

// One table row: the bytes to parse and the rendering expected. In the rendering S and E are start
// and end tags, A an attribute, T text, C a comment, X a CDATA section, P a processing
// instruction, D a document type and "$" the end of input.
struct TCase {
    std::string input;
    std::string tokens;
};

TEST(TokenizerTest, WellFormedTable) {
    // The rows also pin down leniency: several root elements, elements left open at the end,
    // unquoted or empty attribute values and attributes with no blank between them are accepted.
    // An empty tag gives both S and E. Entities stay unexpanded, and blanks are dropped outside
    // elements but are text inside them. The row with a NUL passes its length, 10 bytes in and 18
    // expected, because a string built from a bare literal would stop at the NUL.
    const TCase cases[] = {
        {"", "$"},
        {" \r\n\t ", "$"},
        {"<a/>", "S(a) E(a) $"},
        {"<a b='1' c='2'>x</a>", "S(a) A(b=1) A(c=2) T(x) E(a) $"},
        {"<a b='1'/>", "S(a) A(b=1) E(a) $"},
        {"<a b='1'c='2'></a>", "S(a) A(b=1) A(c=2) E(a) $"},
        {"<a b = '1' ></a>", "S(a) A(b=1) E(a) $"},
        {"<a b=1 c=2></a>", "S(a) A(b=1) A(c=2) E(a) $"},
        {"<a b=></a>", "S(a) A(b=) E(a) $"},
        {"<a b=1/>", "S(a) A(b=1) E(a) $"},
        {"<a b=\"it's\" c='say \"hi\"' d='<>\n'/>", "S(a) A(b=it's) A(c=say \"hi\") A(d=<>\n) E(a) $"},
        {"< a ></ a >", "S(a) E(a) $"},
        {"<a>\n  <b/>\n</a>", "S(a) T(\n  ) S(b) E(b) T(\n) E(a) $"},
        {"  <a/>  \n", "S(a) E(a) $"},
        {"<a/><!--c--><?pi x?>", "S(a) E(a) C(c) P(pi|x) $"},
        {"<a/><b/>", "S(a) E(a) S(b) E(b) $"},
        {"<a><b>text", "S(a) S(b) T(text) $"},
        {"<a>a &amp; b</a>", "S(a) T(a &amp; b) E(a) $"},
        {"<?xml version='1.0'?>", "P(xml|version='1.0') $"},
        {"<?xml version='1.0'  ?>", "P(xml|version='1.0'  ) $"},
        {"<?xml?>", "P(xml|) $"},
        {"<?a ? >?" ">", "P(a|? >) $"},
        {"<!DOCTYPE html>", "D(html|) $"},
        {"<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY x \"<y>\">]>", "D(r|SYSTEM \"r.dtd\" [<!ENTITY x \"<y>\">]) $"},
        {"<!---->", "C() $"},
        {"<!-- a -- b -->", "C( a -- b ) $"},
        {"<!-->-->", "C(>) $"},
        {"<a><![CDATA[x]] ></a>", "S(a) X(x) E(a) $"},
        {"<a><![CDATA[<&>]]></a>", "S(a) X(<&>) E(a) $"},
        {"<a><![CDATA[]]></a>", "S(a) X() E(a) $"},
        {"<a>x>y&z</a>", "S(a) T(x>y&z) E(a) $"},
        {std::string("<a>x\0y</a>", 10), std::string("S(a) T(x\0y) E(a) $", 18)},
        {"<a:b x:y='1'></a:b>", "S(a:b) A(x:y=1) E(a:b) $"},
        {"<a>\xC0\xFF</a>", "S(a) T(\xC0\xFF) E(a) $"},
    };
    for (const auto& c : cases) {
        // Names the row in the failure report; without it a mismatch in the loop would not show
        // which input caused it.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Tokens(c.input), c.tokens);
    }
}

TEST(TokenizerTest, MalformedTable) {
    const TCase cases[] = {
        {"<", "!" + kUnexpectedEnd},
        {"<a><", "S(a) !" + kUnexpectedEnd},
        {"<!doctype html>", "!" + kUnknownSpecial},
        {"<!x>", "!" + kUnknownSpecial},
        {"<!-", "!" + kUnknownSpecial},
        {"x", "!" + kTextOutside},
        {"<a/>x", "S(a) E(a) !" + kTextOutside},
        {"<?" "?>", "!" + kPiNoName},
        {"<? ?>", "!" + kPiNoName},
        {"<?", "!" + kPiNoName},
        {"<?xml", "!" + kPiEnd},
        {"<?xml version='1.0'>", "!" + kPiEnd},
        {"<!DOCTYPE>", "!" + kDoctypeNoName},
        {"<!DOCTYPE", "!" + kDoctypeNoName},
        {"<!DOCTYPE ht", "!" + kDoctypeEnd},
        {"<!DOCTYPE r [<!ELEMENT r ANY>]", "!" + kDoctypeEnd},
        {"<!-- x ->", "!" + kCommentEnd},
        {"<!--->", "!" + kCommentEnd},
        {"<a><![CDATA[x]", "S(a) !" + kCDataBrackets},
        {"<a><![CDATA[a]]", "S(a) !" + kCDataEnd},
        {"<a", "!" + kStartTagEnd},
        {"<a ", "!" + kStartTagEnd},
        {"<>", "!" + kStartTagNoName},
        {"< />", "!" + kStartTagNoName},
        {"<a / >", "S(a) !" + kEmptyTagEnd},
        {"<a /", "S(a) !" + kEmptyTagEnd},
        {"<a b>", "S(a) !" + kAttrEquals},
        {"<a b c='1'>", "S(a) !" + kAttrEquals},
        {"<a ='1'>", "S(a) !" + kAttrNoName},
        {"<a b", "S(a) !" + kAttrNoValue},
        {"<a b=", "S(a) !" + kAttrNoValue},
        {"<a b = ", "S(a) !" + kAttrNoValue},
        {"<a b='1", "S(a) !" + kAttrExpected},
        {"<a b='1'", "S(a) !" + kAttrExpected},
        {"<a b='1' ", "S(a) !" + kAttrExpected},
        {"<a b=1", "S(a) !" + kAttrExpected},
        {"<a></A>", "S(a) !" + kEndTagMismatch},
        {"</a>", "!" + kEndTagMismatch},
        {"<a><b></a>", "S(a) S(b) !" + kEndTagMismatch},
        {"<a></a x>", "S(a) !" + kEndTagEnd},
        {"<a></a", "S(a) !" + kEndTagEnd},
        {"<a></a ", "S(a) !" + kEndTagEnd},
        {"<a></>", "S(a) !" + kEndTagMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Tokens(c.input), c.tokens);
    }
}

// An empty end-tag name fails only after it passed the comparison, which needs
// an open element with an empty name: left behind by a failed start tag.
TEST(TokenizerTest, EmptyEndTagNameAfterComparison) {
    // "<>" throws for its missing name yet leaves an element with an empty name on the stack. The
    // next read takes "</>", whose empty name equals that one, so the mismatch check passes and
    // the missing-name check is reached. With "<a></>" the comparison fails first.
    TMemoryStream ms("<></>");
    TXmlReader r;
    r.Open(&ms, false);
    EXPECT_THROW(r.ReadToken(), EXmlReader);
    EXPECT_EQ(r.Depth(), 1);
    EXPECT_EQ(xmltest::Render(r), "!" + kEndTagNoName);
    // The element is removed before the missing name is reported, so depth falls to 0 although the
    // end tag was refused.
    EXPECT_EQ(r.Depth(), 0);
}

TEST(TokenizerTest, DepthAndFinished) {
    TMemoryStream ms("<a><b>text");
    TXmlReader r;
    // A reader that was never opened behaves like one at the end of its input: Finished is true
    // and ReadToken returns tkEndOfInput instead of throwing.
    EXPECT_TRUE(r.Finished);
    EXPECT_EQ(r.ReadToken(), tkEndOfInput);
    r.Open(&ms, false);
    EXPECT_FALSE(r.Finished);
    EXPECT_EQ(r.ReadToken(), tkStartTag);
    EXPECT_EQ(r.ReadToken(), tkStartTag);
    EXPECT_EQ(r.ReadToken(), tkText);
    EXPECT_EQ(r.TokenKind, tkText);
    EXPECT_EQ(r.ReadToken(), tkEndOfInput);
    // End of input does not close open elements: a and b still count, so a caller that needs a
    // complete document has to check Depth itself.
    EXPECT_EQ(r.Depth(), 2);
    EXPECT_TRUE(r.Finished);
    // Reading past the end is repeatable and gives the same token again.
    EXPECT_EQ(r.ReadToken(), tkEndOfInput);
    // Close is what resets the depth left by unclosed elements, and it detaches the input.
    r.Close();
    EXPECT_EQ(r.Depth(), 0);
    EXPECT_EQ(r.Input, nullptr);
}

TEST(TokenizerTest, OpenOnExhaustedStreamIsFinished) {
    TMemoryStream ms("<a/>");
    // Position 4 is the length of "<a/>", so nothing is left to read when Open is called.
    ms.Seek(4);
    TXmlReader r;
    r.Open(&ms, false);
    EXPECT_TRUE(r.Finished);
    EXPECT_EQ(r.ReadToken(), tkEndOfInput);
}

TEST(TokenizerTest, ReadingStartsAtTheStreamPosition) {
    TMemoryStream ms("garbage<a/>");
    ms.Seek(7);
    TXmlReader r;
    r.Open(&ms, false);
    EXPECT_EQ(xmltest::Render(r), "S(a) E(a) $");
}

// With the OEM option on, every byte the scanners gather is converted, also on
// the paths that take whole runs from the block.
TEST(TokenizerTest, OemTextConvertsWhatIsGathered) {
    TMemoryStream ms("<\x80 \xA0='\xE0'>\xF1 \xF0<!--\x81--></\x80>");
    TXmlReader r;
    r.Open(&ms, false);
    // The option is reached through Input, which is null after Close, so it is set once Open has
    // attached the stream, and before the first token so that the element name is converted too.
    r.Input->Reader->OemText = true;
    EXPECT_EQ(xmltest::Render(r), "S(\xC0) A(\xE0=\xF0) T(\xB8 \xA8) C(\xC1) E(\xC0) $");
}

TEST(TokenizerTest, LongNamesAndValuesArriveWhole) {
    // 8190, 8191 and 8192 lie around one gathering step and 20000 needs several. MaxValueLength
    // keeps its default here, so each value must come back as a single token.
    for (size_t n : {8190u, 8191u, 8192u, 20000u}) {
        SCOPED_TRACE(n);
        const std::string name(n, 'n');
        const std::string text(n, 't');
        const std::string value(n, 'v');
        EXPECT_EQ(Tokens("<" + name + " " + name + "='" + value + "'>" + text + "<!--" + text + "--><![CDATA[" + text + "]]></" + name + ">"),
                  "S(" + name + ") A(" + name + "=" + value + ") T(" + text + ") C(" + text + ") X(" + text + ") E(" + name + ") $");
    }
}

// What the reader reported for one text, comment or CDATA token. first and last tell whether the
// piece begins and ends its value; a value that was not split has both set.
struct TPiece {
    TXmlTokenKind kind;
    size_t length;
    bool first;
    bool last;
};

// Reads Input to its end and returns the text, comment and CDATA pieces in order, passing over
// other tokens. Values are appended to *Joined without clearing it, so the caller supplies an
// empty string. An EXmlReader is not caught here and ends the calling test.
std::vector<TPiece> Pieces(const std::string& Input, int MaxValueLength, std::string* Joined) {
    TMemoryStream ms(Input);
    TXmlReader r;
    r.MaxValueLength = MaxValueLength;
    r.Open(&ms, false);
    std::vector<TPiece> out;
    for (TXmlTokenKind k; (k = r.ReadToken()) != tkEndOfInput;) {
        if (k == tkText || k == tkComment || k == tkCDataSection) {
            out.push_back({k, r.Value.size(), r.FirstPiece, r.LastPiece});
            *Joined += r.Value;
        }
    }
    return out;
}

TEST(TokenizerTest, MaxValueLengthSplitsText) {
    std::string text;
    // A repeating alphabet, unlike a single repeated letter, also shows bytes that are shifted at
    // a split while the total length stays right.
    for (int i = 0; i < 20000; ++i) text += static_cast<char>('a' + i % 26);
    std::string joined;
    const auto p = Pieces("<a>" + text + "</a>", 100, &joined);
    ASSERT_EQ(p.size(), 3u);
    // A limit of 100 does not give pieces of 100: the limit is looked at only after a full
    // gathering step. 20000 bytes therefore arrive as 8190 + 8190 + 3620.
    EXPECT_EQ(p[0].length, 8190u);
    EXPECT_EQ(p[1].length, 8190u);
    EXPECT_EQ(p[2].length, 3620u);
    EXPECT_TRUE(p[0].first);
    EXPECT_FALSE(p[0].last);
    EXPECT_FALSE(p[1].first);
    EXPECT_FALSE(p[1].last);
    EXPECT_FALSE(p[2].first);
    EXPECT_TRUE(p[2].last);
    EXPECT_EQ(joined, text);
}

TEST(TokenizerTest, MaxValueLengthSplitsCommentAndCData) {
    // The closing "-->" and "]]" straddle the split points.
    for (size_t n : {8189u, 8190u, 8191u, 8192u, 16378u, 16379u, 16380u}) {
        // 8189 and 8190 are the full piece sizes of comments and CDATA, and 16378 and 16380 are
        // twice those; the other lengths fall just beside them.
        SCOPED_TRACE(n);
        std::string joined;
        const auto c = Pieces("<!--" + std::string(n, 'c') + "-->", 1, &joined);
        EXPECT_EQ(joined, std::string(n, 'c'));
        // The last piece is left out because it holds whatever remains. Writing i + 1 < size()
        // also avoids the unsigned wrap that size() - 1 would give on an empty result. Comment
        // pieces are one byte shorter than CDATA pieces, 8189 against 8190.
        for (size_t i = 0; i + 1 < c.size(); ++i) EXPECT_EQ(c[i].length, 8189u);
        // Pieces appends, so the comment's text has to go before the section is read.
        joined.clear();
        const auto x = Pieces("<a><![CDATA[" + std::string(n, 'x') + "]]></a>", 1, &joined);
        EXPECT_EQ(joined, std::string(n, 'x'));
        for (size_t i = 0; i + 1 < x.size(); ++i) EXPECT_EQ(x[i].length, 8190u);
    }
    // A comment whose dashes run up to a split point still ends at "-->".
    std::string joined;
    // 8189 letters, the body's own dash and the first dash of "-->" make 8191 bytes, so a
    // gathering step ends in "--" that is not yet the end. The body's dash must still be returned
    // as text.
    const std::string body = std::string(8189, 'c') + "-";
    Pieces("<!--" + body + "-->", 1, &joined);
    EXPECT_EQ(joined, body);
}

// A CDATA section ends at the first "]]" followed, after optional blanks, by
// ">"; every other "]" is text of the section.
TEST(TokenizerTest, CDataEndsAtTheFirstBracketsBeforeGreaterThan) {
    // In "]]]]]>" the last two brackets belong to the end and the first three are text. In "a]]
    // b]]>" the blank after the first "]]" leads to "b", so the brackets and the blank are given
    // back as text. A NUL counts as a blank; it is added as a separate one-character string
    // because a literal would end there.
    const TCase cases[] = {
        {"<a><![CDATA[a]]]></a>", "S(a) X(a]) E(a) $"},
        {"<a><![CDATA[a]]b]]></a>", "S(a) X(a]]b) E(a) $"},
        {"<a><![CDATA[x]] ></a>", "S(a) X(x) E(a) $"},
        {"<a><![CDATA[x]]\r\n\t" + std::string(1, '\0') + "></a>", "S(a) X(x) E(a) $"},
        {"<a><![CDATA[]]]></a>", "S(a) X(]) E(a) $"},
        {"<a><![CDATA[]]]]]></a>", "S(a) X(]]]) E(a) $"},
        {"<a><![CDATA[Read on [...]]]></a>", "S(a) X(Read on [...]) E(a) $"},
        {"<a><![CDATA[if [[ x ]]; then]]></a>", "S(a) X(if [[ x ]]; then) E(a) $"},
        {"<a><![CDATA[a]] b]]></a>", "S(a) X(a]] b) E(a) $"},
        {"<a><![CDATA[a]] \n]]\t></a>", "S(a) X(a]] \n) E(a) $"},
        {"<a><![CDATA[a]]  ]]]></a>", "S(a) X(a]]  ]) E(a) $"},
        {"<a><![CDATA[a] ]]></a>", "S(a) X(a] ) E(a) $"},
        {"<a><![CDATA[a]>]]></a>", "S(a) X(a]>) E(a) $"},
        // The first end found ends it: what follows is text again.
        {"<a><![CDATA[]] ]]]]>]]></a>", "S(a) X(]] ]]) T(]]>) E(a) $"},
        // Input ending inside: "]]>" expected once a "]]" waits for its ">",
        // "]]" expected otherwise.
        {"<a><![CDATA[a]]]", "S(a) !" + kCDataEnd},
        {"<a><![CDATA[a]] \t", "S(a) !" + kCDataEnd},
        {"<a><![CDATA[a]]b", "S(a) !" + kCDataBrackets},
        {"<a><![CDATA[a]] b]", "S(a) !" + kCDataBrackets},
        {"<a><![CDATA[a]]b]]c</a>", "S(a) !" + kCDataBrackets},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Tokens(c.input), c.tokens);
    }
}

// A UTF-8 byte order mark where reading starts is skipped, and only there.
TEST(TokenizerTest, ByteOrderMarkAtTheStartOnly) {
    const std::string bom = "\xEF\xBB\xBF";
    // start is the stream position at which the reader is opened. Two marks opened at 3 parse,
    // since the second then stands at the start, while opening at 1 leaves two stray bytes of the
    // mark, which are text outside an element. The UTF-16 rows give their length of 10 because
    // they contain NULs.
    const struct {
        std::string input;
        int64_t start;
        std::string tokens;
    } cases[] = {
        {bom + "<a/>", 0, "S(a) E(a) $"},
        {bom, 0, "$"},
        {bom + " \r\n<?xml version='1.0'?>\r\n<a>\xC3\xA9</a>", 0, "P(xml|version='1.0') S(a) T(\xC3\xA9) E(a) $"},
        // Inside an element it is text, as any other bytes.
        {"<a>" + bom + "</a>", 0, "S(a) T(" + bom + ") E(a) $"},
        // Reading starts where the stream stands.
        {"junk" + bom + "<a/>", 4, "S(a) E(a) $"},
        {bom + bom + "<a/>", 3, "S(a) E(a) $"},
        {bom + "<a/>", 1, "!" + kTextOutside},
        // Anywhere else, twice, cut short, or UTF-16: refused as before.
        {" " + bom + "<a/>", 0, "!" + kTextOutside},
        {bom + bom + "<a/>", 0, "!" + kTextOutside},
        {bom + " " + bom + "<a/>", 0, "!" + kTextOutside},
        {"<a/>" + bom, 0, "S(a) E(a) !" + kTextOutside},
        {"\xEF\xBB<a/>", 0, "!" + kTextOutside},
        {"\xEF\xBB", 0, "!" + kTextOutside},
        {std::string("\xFF\xFE<\0a\0/\0>\0", 10), 0, "!" + kTextOutside},
        {std::string("\xFE\xFF\0<\0a\0/\0>", 10), 0, "!" + kTextOutside},
    };
    for (const auto& c : cases) {
        // The start is traced as well because the same input occurs with different starts.
        SCOPED_TRACE(testing::Message() << c.start << ": " << c.input);
        TMemoryStream ms(c.input);
        ms.Seek(c.start);
        TXmlReader r;
        r.Open(&ms, false);
        EXPECT_EQ(xmltest::Render(r), c.tokens);
    }
    // A stream holding only the mark is finished as soon as it is opened.
    TMemoryStream ms(bom);
    TXmlReader r;
    r.Open(&ms, false);
    EXPECT_TRUE(r.Finished);
}

// Of a section's end only its first "]" is gathered, so a section holding
// L bytes of text is split as L + 1 gathered bytes are: a piece after every
// step of 8191 that reaches MaxValueLength, less the byte given back. That is
// the rule for every section, whatever brackets it holds and however its end
// is spelled; here the brackets, the blanks after them and the end fall on
// both sides of the split points (and of the reader's 4096-byte blocks).
TEST(TokenizerTest, MaxValueLengthSplitsCDataWithBrackets) {
    // Computes the piece lengths for a section with Text bytes of content. The step is
    // MaxValueLength rounded up to a multiple of 8191: 1 gives 8191 and 9000 gives 16382.
    const auto expected = [](size_t Text, int MaxValueLength) {
        const size_t step = (static_cast<size_t>(MaxValueLength) + 8190) / 8191 * 8191;
        std::vector<size_t> out;
        size_t rest = Text + 1;
        // Each full step delivers step - 1 bytes and carries one over, so rest stays at least 1
        // and the final rest - 1 cannot wrap. With a limit of 1, 20000 bytes give 8190, 8190 and
        // 3620, while exactly 8190 give 8190 followed by an empty last piece.
        for (; rest >= step; rest -= step - 1) out.push_back(step - 1);
        out.push_back(rest - 1);
        return out;
    };
    const std::string blanks = " \t\r\n" + std::string(26, ' ');
    // tail is what follows the run of x in the input, up to and including the section's end; text
    // is the part of tail that is still content. For "]]]>" that is a single "]".
    const struct {
        std::string tail, text;
    } ends[] = {
        {"]]>", ""},
        {"]]" + blanks + ">", ""},
        {"]]]>", "]"},
        {"]]]]]>", "]]]"},
        {"]] x]]>", "]] x"},
        {"]]" + blanks + "y]]" + blanks + ">", "]]" + blanks + "y"},
        {"]]" + blanks + "]]]>", "]]" + blanks + "]"},
    };
    // Shared by both limits and every ending: after five failures the inner loop stops running, so
    // one broken rule does not flood the report with hundreds of cases.
    size_t failures = 0;
    for (int max : {1, 9000}) {
        // The byte of the section at which the first split falls.
        const size_t split = expected(1000000, max)[0];
        for (const auto& e : ends) {
            // Every way the end can lie across that point, and just clear.
            for (size_t n = split - e.tail.size() - 1; n <= split + 1 && failures < 5; ++n) {
                // For "]]>" and a limit of 1, n runs from 8186, where the end lies wholly before
                // byte 8190, to 8191, where it lies wholly after it. The longest tail is far
                // shorter than split, so the unsigned lower bound does not wrap.
                const std::string x(n, 'x');
                std::string joined;
                const auto pieces = Pieces("<a><![CDATA[" + x + e.tail + "</a>", max, &joined);
                std::vector<size_t> lengths;
                for (const TPiece& p : pieces) lengths.push_back(p.length);
                // Content and piece lengths must both agree. They are compared by hand rather than
                // with EXPECT_EQ so that a failure prints a short summary instead of strings of
                // thousands of bytes.
                if (joined == x + e.text && lengths == expected(n + e.text.size(), max)) continue;
                ++failures;
                ADD_FAILURE() << "MaxValueLength " << max << ", " << n << " x then " << e.tail << ": "
                              << pieces.size() << " pieces of " << joined.size() << " bytes";
            }
        }
    }
}

TEST(TokenizerTest, ShortValuesAreNeverSplit) {
    std::string joined;
    // 8190 bytes is exactly one full text piece, even with the smallest limit used here. As the
    // value ends there, the piece is both first and last, and no empty piece follows as it would
    // for a CDATA section of that length.
    const auto p = Pieces("<a>" + std::string(8190, 'x') + "</a>", 1, &joined);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(p[0].first);
    EXPECT_TRUE(p[0].last);
}

}  // namespace

namespace {

// Where each malformed input fails: the offending byte, the start of a
// construct refused as a whole, or the input's length when it ended early.
// Offsets count from where reading started and agree across block borders.
TEST(TokenizerTest, ErrorOffsetsTable) {
    // Longer than one 4096-byte block, so the errors placed after it show that offsets keep
    // counting from block to block.
    const std::string far(5000, ' ');
    // In "  <a/> x" the x is byte 7, the offending byte itself, whereas "</a>" is refused as a
    // whole and points at its "<". A skipped byte order mark still counts: in the row with
    // "<a></b>" after a mark, the end tag is at 3 + 3 = 6.
    const struct {
        std::string input;
        std::string message;
        int64_t offset;
    } cases[] = {
        {"<", kUnexpectedEnd, 1},
        {"<a><", kUnexpectedEnd, 4},
        {"<!x>", kUnknownSpecial, 2},
        {"x", kTextOutside, 0},
        {"  <a/> x", kTextOutside, 7},
        {"<?" "?>", kPiNoName, 0},
        {"  <? ?>", kPiNoName, 2},
        {"<?xml", kPiEnd, 5},
        {"<!DOCTYPE>", kDoctypeNoName, 0},
        {"<!DOCTYPE ht", kDoctypeEnd, 12},
        {"<!-- x ->", kCommentEnd, 9},
        {"<a><![CDATA[x]", kCDataBrackets, 14},
        {"<a><![CDATA[a]]", kCDataEnd, 15},
        {"<a><![CDATA[a]]b", kCDataBrackets, 16},
        {"<a><![CDATA[a]] \n", kCDataEnd, 17},
        {"\xEF\xBB\xBF<a></b>", kEndTagMismatch, 6},
        {"\xEF\xBB\xBF\xEF\xBB\xBF<a/>", kTextOutside, 3},
        {"<a", kStartTagEnd, 2},
        {"<>", kStartTagNoName, 0},
        {"<a>< />", kStartTagNoName, 3},
        {"<a / >", kEmptyTagEnd, 4},
        {"<a /", kEmptyTagEnd, 4},
        {"<a b>", kAttrEquals, 4},
        {"<a b c='1'>", kAttrEquals, 5},
        {"<a ='1'>", kAttrNoName, 3},
        {"<a b", kAttrNoValue, 4},
        {"<a b='1", kAttrExpected, 7},
        {"<a b=1", kAttrExpected, 6},
        {"<a></A>", kEndTagMismatch, 3},
        {"</a>", kEndTagMismatch, 0},
        {"<a></a x>", kEndTagEnd, 7},
        {"<a></a", kEndTagEnd, 6},
        // Past the first 4096-byte block, and with a push-back pending.
        {far + "x", kTextOutside, 5000},
        {"<a>" + far + "</b>", kEndTagMismatch, 5003},
        {"<a" + far + "b>", kAttrEquals, 5003},
    };
    for (const auto& c : cases) {
        // Long inputs are traced by their last 10 bytes, where the error lies, rather than by 5000
        // blanks.
        SCOPED_TRACE(c.input.size() > 40 ? c.input.substr(c.input.size() - 10) : c.input);
        TMemoryStream ms(c.input);
        TXmlReader r;
        r.Open(&ms, false);
        try {
            while (r.ReadToken() != tkEndOfInput) {
            }
            // Reached only if the input was read to its end without an exception, which would
            // otherwise let the row pass unchecked.
            ADD_FAILURE() << "no error";
        } catch (const EXmlReader& e) {
            // The exception carries the common prefix that the message constants leave out, so it
            // is added back for the comparison.
            EXPECT_EQ(e.what(), xmltest::kPrefix + c.message);
            EXPECT_EQ(e.Offset, c.offset);
        }
    }
}

// Offsets count from the stream position at Open; the second error of "<></>"
// (an empty end-tag name after the comparison) points at its own "<".
TEST(TokenizerTest, ErrorOffsetsCountFromTheOpenPosition) {
    TMemoryStream ms("junk<></>");
    ms.Seek(4);
    TXmlReader r;
    r.Open(&ms, false);
    // 0 is a valid offset and the first one expected, so -1 marks a call that did not throw.
    int64_t offsets[2] = {-1, -1};
    for (int64_t& offset : offsets) {
        try {
            // The second call continues behind the refused "<>" on the same reader. That tag took
            // bytes 0 and 1, so "</>" starts at 2, with "junk" not counted.
            r.ReadToken();
        } catch (const EXmlReader& e) {
            offset = e.Offset;
        }
    }
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 2);
}

}  // namespace
