// What a person reads of a feed's text: character references, HTML made
// plain text, one-line cells.
#include "text/HtmlText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// What SingleLine promises: no control or separator character, no blank at
// either end, never two blanks in a row.
void ExpectOneLine(const std::string& s) {
    EXPECT_EQ(s.find("  "), std::string::npos) << s;
    if (!s.empty()) {
        EXPECT_NE(s.front(), ' ') << s;
        EXPECT_NE(s.back(), ' ') << s;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        EXPECT_FALSE(c < 0x20 || c == 0x7F) << "control byte at " << i << " in " << s;
        // U+0080 to U+00A0 (C2 80 .. C2 A0), U+2028, U+2029 (E2 80 A8/A9).
        if (c == 0xC2 && i + 1 < s.size()) {
            EXPECT_FALSE(static_cast<unsigned char>(s[i + 1]) <= 0xA0) << "C1 control or no-break space in " << s;
        }
        if (c == 0xE2 && i + 2 < s.size() && s[i + 1] == '\x80') {
            EXPECT_FALSE(s[i + 2] == '\xA8' || s[i + 2] == '\xA9') << "line separator in " << s;
        }
    }
}

}  // namespace

TEST(HtmlReferences, NamedNumericAndTwiceEscapedReferencesAreDecoded) {
    struct Case {
        const char* text;
        const char* decoded;
    };
    const Case cases[] = {
        {"Buyer&#8217;s guide", "Buyer\xE2\x80\x99s guide"},
        {"&#x2019;&#X2019;", "\xE2\x80\x99\xE2\x80\x99"},
        {"&rsquo;&lsquo;&ldquo;&rdquo;", "\xE2\x80\x99\xE2\x80\x98\xE2\x80\x9C\xE2\x80\x9D"},
        {"a&nbsp;b", "a\xC2\xA0" "b"},
        {"Buyer&amp;#8217;s", "Buyer\xE2\x80\x99s"},  // escaped twice
        {"&amp;#x2019;&amp;rsquo;", "\xE2\x80\x99\xE2\x80\x99"},
        {"&amp;amp;#8217;", "\xE2\x80\x99"},             // three times
        {"Fish &#038; chips", "Fish & chips"},
        {"&amp;", "&"},
        {"&amp;amp;", "&"},
        {"&eacute;&Eacute;&uuml;&szlig;&yuml;", "\xC3\xA9\xC3\x89\xC3\xBC\xC3\x9F\xC3\xBF"},
        {"&hellip;&euro;&mdash;&trade;", "\xE2\x80\xA6\xE2\x82\xAC\xE2\x80\x94\xE2\x84\xA2"},
        {"&lt;b&gt; &quot;q&quot; &apos;a&apos;", "<b> \"q\" 'a'"},
        {"&alpha;&Omega;", "\xCE\xB1\xCE\xA9"},
        {"&#128512;", "\xF0\x9F\x98\x80"},
        {"&#8217 next", "\xE2\x80\x99 next"},  // a number may end without ";"
        // What HTML makes of 128 to 159: the windows-1252 characters.
        {"it&#146;s &#147;so&#148; &#150;", "it\xE2\x80\x99s \xE2\x80\x9Cso\xE2\x80\x9D \xE2\x80\x93"},
        // Numbers that name no character.
        {"&#129;", "\xEF\xBF\xBD"},
        {"&#0;", "\xEF\xBF\xBD"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"&#x110000;", "\xEF\xBF\xBD"},
        {"&#99999999999999999999;", "\xEF\xBF\xBD"},
        // Not references: left as written.
        {"AT&T", "AT&T"},
        {"&amp;T;", "&T;"},
        {"&nosuch;", "&nosuch;"},
        {"&rsquo", "&rsquo"},
        {"&#;&#x;&#xG;", "&#;&#x;&#xG;"},
        {"& and &&amp;", "& and &&"},
        {"ends with &", "ends with &"},
        {"&Rsquo;", "&Rsquo;"},  // names are case-sensitive
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeReferences(c.text), c.decoded);
    }
}

TEST(HtmlText, DescriptionsBecomeTextAPersonReads) {
    struct Case {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"Plain words", "Plain words"},
        {"<p>One</p><p>Two</p>", "One\n\nTwo"},
        {"Line<br>break<br/>again<BR />x", "Line\nbreak\nagain\nx"},
        {"<h2>Head</h2>Body", "Head\n\nBody"},
        {"<ul><li>a</li><li>b</li></ul>after", "\xE2\x80\xA2 a\n\xE2\x80\xA2 b\n\nafter"},
        {"<ol>\n  <li>\n first </li>\n</ol>", "\xE2\x80\xA2 first"},
        {"<li></li><li>x</li>", "\xE2\x80\xA2 x"},
        {"<ul><li></li></ul>After", "After"},  // an empty item has no bullet
        {"<div>one</div><div>two</div>", "one\ntwo"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
        {"<blockquote>Quoted</blockquote>Said", "Quoted\n\nSaid"},
        {"<p></p><p>Only</p><p> </p>", "Only"},
        {"<br><br>Start", "Start"},
        {"End<br><br>", "End"},
        // What scripts and styles hold, and comments, are dropped.
        {"<script>var x = '<p>';</script>Text<style>p { color: red }</style>", "Text"},
        {"<SCRIPT type=\"x\">alert(1)</SCRIPT >Yes", "Yes"},
        {"<script src=\"a.js\"/>Kept", "Kept"},
        {"<script>never closed <p>", ""},
        {"<!-- comment <p>hidden</p> -->Seen", "Seen"},
        {"<!-- never closed", ""},
        {"<?xml-stylesheet href=\"x\"?><!DOCTYPE html>Hi", "Hi"},
        // Inline markup goes, its text stays where it was.
        {"Buyer&#8217;s <b>guide</b>", "Buyer\xE2\x80\x99s guide"},
        {"word<span>joined</span>", "wordjoined"},
        {"<a href='http://x/?a=1&amp;b=2'>link</a> text", "link text"},
        {"<img src=\"x.png\" alt=\"a > b\">Caption", "Caption"},
        {"<img src=\"x.png\" alt=\"unbalanced>Caption", "Caption"},
        {"<p class=\"lead\"\n   id=x>Attrs</p>", "Attrs"},
        // Text that only looks like markup stays text.
        {"a < b and c > d", "a < b and c > d"},
        {"1 <2", "1 <2"},
        {"Unclosed <b tag", "Unclosed <b tag"},
        {"&lt;p&gt;escaped&lt;/p&gt;", "<p>escaped</p>"},
        // Blanks of every kind collapse; a line has none at its ends.
        {"  lots   of\n\t space  ", "lots of space"},
        {"<p>x&nbsp;&nbsp;y</p>", "x y"},
        {"a\xE2\x80\xA8" "b\xC2\x85" "c", "a b c"},
        {"<p>  lead</p>  <p>trail  </p>", "lead\n\ntrail"},
        {"zero\xE2\x80\x8Bwidth\xEF\xBB\xBF", "zerowidth"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(HtmlToText(c.html), c.text);
    }
}

TEST(HtmlText, ACellIsOneLineWithNothingThatDrawsAsABox) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"ok", "ok"},
        {"a\r\nb", "a b"},
        {"\ttab\t", "tab"},
        {"x\x01y\x7Fz", "x y z"},
        {"a\xC2\x85" "b", "a b"},          // next line, U+0085
        {"a\xC2\x92" "b", "a b"},          // a C1 control
        {"a\xE2\x80\xA8\xE2\x80\xA9" "b", "a b"},
        {"a\xC2\xA0\xC2\xA0" "b", "a b"},
        {"\xE3\x80\x80" "wide\xE3\x80\x80", "wide"},
        {"\xEF\xBB\xBF" "BOM", "BOM"},
        {"\xE2\x80\xA2 a\n\xE2\x80\xA2 b", "\xE2\x80\xA2 a \xE2\x80\xA2 b"},
        {"   ", ""},
        {"caf\xC3\xA9 \xD0\x9D", "caf\xC3\xA9 \xD0\x9D"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string line = SingleLine(c.text);
        EXPECT_EQ(line, c.line);
        ExpectOneLine(line);
    }
    // Every byte value and a few sequences, in every place: one line each.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (size_t i = 0; i < all.size(); i += 7) ExpectOneLine(SingleLine(all.substr(i) + "\xE2\x80\xA8 x \r\n" + all));
}

// Documents built to make a reader go deep or go round: a reference escaped
// a million times over, and a great many tags that never end or whose quotes
// never close. Each is read in one pass, without running out of stack.
TEST(HtmlText, LongChainsAndEndlessTagsAreReadInOnePass) {
    std::string chain = "&";
    for (int i = 0; i < 1000000; ++i) chain += "amp;";
    EXPECT_EQ(DecodeReferences(chain + "#8217;"), "\xE2\x80\x99");
    EXPECT_EQ(HtmlToText(chain + "rsquo; x"), "\xE2\x80\x99 x");

    std::string open;
    for (int i = 0; i < 200000; ++i) open += "<a b";
    EXPECT_EQ(HtmlToText(open), open);  // no ">" anywhere: all of it is text
    // A quote that never closes, then a great many tags: the first ">" ends
    // the first tag, and each of the others is looked at once.
    std::string quote = "<p title='x>one";
    for (int i = 0; i < 200000; ++i) quote += "<p class=\"c\">two";
    const std::string text = HtmlToText(quote);
    EXPECT_EQ(text.substr(0, 8), "one\n\ntwo");
    EXPECT_EQ(text.size(), 3u + 200000u * 5u);
}
