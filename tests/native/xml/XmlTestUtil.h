#pragma once
// Shared helpers of the XML toolkit tests.
#include <string>

#include "xml/XXml.h"

namespace xmltest {

// The tokenizer's message texts as Windows-1251 bytes, written out here
// independently of the toolkit's own table.
inline const std::string kPrefix = "\xCE\xF8\xE8\xE1\xEA\xE0 \xE2 XML-\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE5: ";

// "S(a)" start tag, "E(a)" end tag, "A(b=1)" attribute, "T(x)" text,
// "C(x)" comment, "X(x)" CDATA, "P(t|v)" instruction, "D(n|v)" document type,
// "$" end of input; tokens separated by spaces. A failure ends the string with
// "!" and the message without its common prefix.
inline std::string Render(TXmlReader& R) {
    std::string out;
    try {
        for (;;) {
            const TXmlTokenKind k = R.ReadToken();
            if (!out.empty()) out += ' ';
            switch (k) {
            case tkStartTag: out += "S(" + R.Name + ")"; break;
            case tkEndTag: out += "E(" + R.Name + ")"; break;
            case tkAttribute: out += "A(" + R.Name + "=" + R.Value + ")"; break;
            case tkText: out += "T(" + R.Value + ")"; break;
            case tkComment: out += "C(" + R.Value + ")"; break;
            case tkCDataSection: out += "X(" + R.Value + ")"; break;
            case tkProcessingInstruction: out += "P(" + R.Name + "|" + R.Value + ")"; break;
            case tkDocumentType: out += "D(" + R.Name + "|" + R.Value + ")"; break;
            case tkEndOfInput: out += "$"; return out;
            }
        }
    } catch (const EXmlReader& e) {
        std::string m = e.what();
        if (m.compare(0, kPrefix.size(), kPrefix) == 0) m.erase(0, kPrefix.size());
        if (!out.empty()) out += ' ';
        return out + "!" + m;
    }
}

inline std::string Tokens(const std::string& Input) {
    TMemoryStream ms(Input);
    TXmlReader r;
    r.Open(&ms, false);
    return Render(r);
}

}  // namespace xmltest
