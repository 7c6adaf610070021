/*
 * Turns a toolkit message into English by matching its fixed Russian parts byte for byte against
 * the xmlmsg constants. Tokenizer messages are recognised by their common prefix and looked up in
 * one table, whole messages in another. What remains are messages that carry a name or figure,
 * whose fixed start is cut off and whose tail is copied over unchanged. A message that matches
 * nothing still gets a general English sentence.
 */
#include "xml/XMessagesEnglish.h"

#include <string_view>

#include "xml/XMessages.h"

namespace {

struct TText {
    std::string_view russian;
    const char* english;
};

// The tokenizer's texts, after its common prefix.
constexpr TText kReaderTexts[] = {
    {xmlmsg::kUnexpectedEnd, "unexpected end of the text"},
    {xmlmsg::kUnknownSpecial, "unknown special construct"},
    {xmlmsg::kTextOutside, "text outside an element"},
    {xmlmsg::kPiNoName, "no name in a processing instruction"},
    {xmlmsg::kPiEnd, "\"?>\" expected"},
    {xmlmsg::kDoctypeNoName, "no name in the document type"},
    {xmlmsg::kDoctypeEnd, "\">\" expected to end the document type"},
    {xmlmsg::kCommentEnd, "\"-->\" expected"},
    {xmlmsg::kCDataBrackets, "\"]]\" expected"},
    {xmlmsg::kCDataEnd, "\"]]>\" expected"},
    {xmlmsg::kStartTagEnd, "\">\" expected to end a start tag"},
    {xmlmsg::kStartTagNoName, "no name in a start tag"},
    {xmlmsg::kEmptyTagEnd, "\"/>\" expected"},
    {xmlmsg::kAttrEquals, "\"=\" expected after an attribute's name"},
    {xmlmsg::kAttrNoName, "no name for an attribute"},
    {xmlmsg::kAttrNoValue, "no value for an attribute"},
    {xmlmsg::kAttrExpected, "an attribute's value is not closed"},
    {xmlmsg::kEndTagMismatch, "the end tag does not match the start tag"},
    {xmlmsg::kEndTagEnd, "\">\" expected to end an end tag"},
    {xmlmsg::kEndTagNoName, "no name in an end tag"},
};

// Whole messages of the DOM and the loader.
constexpr TText kWholeTexts[] = {
    {xmlmsg::kChildNotFound, "XML: child node to remove not found"},
    {xmlmsg::kTwoLists, "XML: a node cannot be in two lists"},
    {xmlmsg::kBadConstruct, "XML: a construct that does not belong in an XML document"},
    {xmlmsg::kTagsDiffer, "XML: the start and end tags differ"},
};

// On a match s is shortened to what follows the prefix; otherwise it stays untouched, so the
// caller can try one prefix after another on the same view. An s shorter than the prefix simply
// fails to match.
bool Take(std::string_view& s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) != prefix) return false;
    s.remove_prefix(prefix.size());
    return true;
}

}  // namespace

std::string XmlMessageInEnglish(const std::string& message) {
    std::string_view s = message;
    if (Take(s, xmlmsg::kReaderPrefix)) {
        for (const TText& t : kReaderTexts)
            if (s == t.russian) return std::string("Error in the XML document: ") + t.english;
        // A tokenizer text missing from the table ends here and is not tried against the later
        // forms.
        return "Error in the XML document";
    }
    for (const TText& t : kWholeTexts)
        if (s == t.russian) return t.english;
    // Only the opening parenthesis is written here; the figure and whatever closes it come from
    // the message's tail.
    if (Take(s, xmlmsg::kTooDeep)) return "XML: elements nested too deeply (more than " + std::string(s);
    if (Take(s, xmlmsg::kCannotSetValue)) return "XML: cannot change the value of a node " + std::string(s);
    if (Take(s, xmlmsg::kCannotSetText)) return "XML: cannot change the text of a node " + std::string(s);
    if (Take(s, xmlmsg::kNode)) {
        // A node kind in quotes, then what it cannot hold.
        const size_t close = s.size() > 1 && s[0] == '"' ? s.find('"', 1) : std::string_view::npos;
        if (close != std::string_view::npos) {
            // The closing quote is included: for "#text" in quotes, close is 6 and node takes 7
            // characters.
            const std::string_view node = s.substr(0, close + 1);
            std::string_view rest = s.substr(close + 1);
            if (rest == xmlmsg::kNoChildren) return "XML: a node " + std::string(node) + " cannot have child nodes";
            if (Take(rest, xmlmsg::kNoChildOfKind))
                return "XML: a node " + std::string(node) + " cannot hold a child node " + std::string(rest);
        }
    }
    // Also reached when a node message has no closing quote or an unknown ending.
    return "XML: the document could not be read";
}
