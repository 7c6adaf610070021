#pragma once
// What a person reads of a feed's text, portable. Feeds carry HTML in their
// descriptions, character references (often escaped twice) in titles and
// descriptions; a reader shows plain text (dates are in FeedDates.h). All
// text here is UTF-8: a document's bytes are decoded before it is read
// (TextDecoding.h).
#include <cstdint>
#include <string>
#include <string_view>

// HTML character references decoded: named (&rsquo;, &nbsp;, &eacute; ...),
// decimal (&#8217;) and hexadecimal (&#x2019;). A reference escaped once more
// (&amp;#8217;, &amp;rsquo;), as feeds often carry it, is decoded too.
// Anything that is not a reference stays as written ("AT&T", "&nosuch;").
// Numeric references 128 to 159 mean the windows-1252 characters, as in
// HTML; one that names no character gives U+FFFD.
std::string DecodeReferences(std::string_view text);

// HTML as a person reads it: tags removed; paragraphs, headings, block
// quotes, lists and tables start on a line of their own, a paragraph after an
// empty line; <br> breaks the line; a list item starts a line with a bullet;
// what <script> and <style> hold is dropped, comments too; references are
// decoded; runs of blanks collapse to one space. Lines are separated by "\n",
// with no blank at either end of a line and no empty line at either end.
std::string HtmlToText(std::string_view html);

// Text for one line of a list: every run of blanks, line breaks, tabs and
// other control or separator characters becomes one space; none at the ends.
// Nothing is left that a list cell would draw as a box.
std::string SingleLine(std::string_view text);
