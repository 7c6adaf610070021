// Fuzz target: tokenizer (plain and with value splitting), loader, and GetXml of
// the result, with three properties checked beside "no crash, leak or hang":
// - split tokens joined again equal the unsplit tokens, failure included, and
//   the pieces follow each other as the split promises;
// - a loaded document written with GetXml loads again into the same text;
// - clones and text of the loaded tree can be taken.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "xml/XXml.h"
#include "xml/XXmlDom.h"

namespace {

struct TTok {
    int kind;
    std::string name, value;
    bool operator==(const TTok&) const = default;
};

[[noreturn]] void Fail(const char* What) {
    fprintf(stderr, "xml_fuzz: %s\n", What);
    abort();
}

// The tokenizer gathers 8191 bytes at a time and tests the split after each
// such step, giving back the bytes a terminator may start with (two for a
// comment's "--", one otherwise), so every piece but the last of a split value
// has exactly this length.
size_t SplitPieceLength(TXmlTokenKind Kind, int MaxValueLength) {
    const size_t steps = (static_cast<size_t>(MaxValueLength) + 8190) / 8191;
    return steps * 8191 - (Kind == tkComment ? 2 : 1);
}

// Tokens of Input with the pieces of split values joined; the failure message,
// if any, is the last entry (kind -1). A split run delivers the pieces of a
// comment or CDATA section before it finds that the input ends inside it; the
// unsplit run delivers none of it. Such an unfinished construct is dropped
// before the failure, so both runs must list the same tokens.
std::vector<TTok> Tokens(const std::string& Input, int MaxValueLength) {
    TMemoryStream ms(Input);
    TXmlReader r;
    r.MaxValueLength = MaxValueLength;
    r.Open(&ms, false);
    std::vector<TTok> out;
    bool open = false;  // the last token's construct goes on in the next one
    try {
        for (;;) {
            const TXmlTokenKind k = r.ReadToken();
            if (r.FirstPiece == open) Fail("a piece does not continue the unfinished token before it");
            if (!r.FirstPiece || !r.LastPiece) {
                if (MaxValueLength <= 0) Fail("a value was split without MaxValueLength");
                if (k != tkText && k != tkComment && k != tkCDataSection) Fail("a split token of a kind never split");
            }
            if (!r.LastPiece && r.Value.size() != SplitPieceLength(k, MaxValueLength))
                Fail("a split-off piece has the wrong length");
            if (open) {
                if (out.back().kind != k) Fail("a piece continues a token of another kind");
                out.back().value += r.Value;
            } else {
                out.push_back({k, r.Name, r.Value});
            }
            open = !r.LastPiece;
            if (k == tkEndOfInput) break;
        }
    } catch (const EXmlReader& e) {
        if (open) out.pop_back();
        out.push_back({-1, e.what(), ""});
    }
    return out;
}

// A document whose element names begin with "!" or "?" (possible after "< ")
// cannot be written back as the same markup; every other one must be.
bool HasAmbiguousName(const TXmlDNode* N) {
    for (const TXmlDNode* c = N->firstChild(); c; c = c->nextSibling()) {
        if (c->nodeType() == ntElement && !c->nodeName().empty() &&
            (c->nodeName()[0] == '!' || c->nodeName()[0] == '?'))
            return true;
        if (HasAmbiguousName(c)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string input(reinterpret_cast<const char*>(Data), Size);

    const std::vector<TTok> plain = Tokens(input, 0);
    static const int kSplits[] = {1, 100, 8191, 9000};
    if (Tokens(input, kSplits[Size % 4]) != plain) Fail("split tokens differ from the unsplit ones");

    TRef<TXmlDDocument> doc(new TXmlDDocument);
    TMemoryStream ms(input);
    bool loaded = true;
    try {
        doc->LoadFromStream(ms);
    } catch (const EXmlError&) {
        loaded = false;
    }
    const std::string xml = doc->GetXml();
    (void)doc->GetText();
    TRef<TXmlDNode> copy(doc->CloneNode());
    if (TXmlDElement* root = doc->documentElement()) {
        // The list objects agree with the sibling links.
        TXmlDNodeList* kids = root->childNodes();
        const TXmlDNode* n = root->firstChild();
        for (int i = 0; i < kids->length(); ++i, n = n->nextSibling())
            if (kids->item(i) != n || kids->indexOf(n) != i) abort();
        if (n) abort();
        TXmlDNamedNodeMap* attrs = root->attributes();
        n = root->firstAttribute();
        for (int i = 0; i < attrs->length(); ++i, n = n->nextSibling())
            if (attrs->item(i) != n || attrs->getNamedItem(n->nodeName()) == nullptr) abort();
        (void)root->GetText();
        (void)root->getAttribute("a");
        TRef<TXmlDNode> rootCopy(root->CloneNode());
    }
    if (loaded && !HasAmbiguousName(doc.Get())) {
        TRef<TXmlDDocument> again(new TXmlDDocument);
        TMemoryStream ms2(xml);
        try {
            again->LoadFromStream(ms2);
        } catch (const EXmlError& e) {
            fprintf(stderr, "written document does not load: %s\n", e.what());
            abort();
        }
        if (again->GetXml() != xml) abort();
    }
    doc.Dispose();
    return 0;
}
