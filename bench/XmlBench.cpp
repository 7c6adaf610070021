// Loading channel directories: LoadFromStream against pugixml, tinyxml2,
// libxml2 (DOM) and expat (SAX) on the same bytes.
//
// For each of four directory shapes (OPML, RSS, rssfeeds, OCS) and two sizes
// the program generates a document (fixed seed), then measures per contender
// the time of "parse plus a walk that extracts the channels, and the frees of
// what they built". The headline sets the program's own job ("whole job":
// the stream parsed in place, the directory parser's records built, tree and
// records freed) beside each library's ordinary path. Every figure is
// taken in a process of its own: a process's heap remembers what earlier
// loads did to it, so contenders sharing one would measure each other. The
// contenders take turns, a different one first in each round, and the ratios
// are taken per round, so that a slow spell of a shared machine falls on all
// of them alike. Loads are timed in processor time (user and system, page
// faults included), which does not count the time other programs had the
// processor:
//   warm: one process loads the document again and again, each time from a
//         fresh copy of its bytes (ours into a TMemoryStream, as a download
//         fills one; pugixml and tinyxml2 copy in their load); the median of
//         the loads after the first. The same process reports its peak
//         resident memory after 1, 2, 4 and 8 loads and the fresh pages each
//         later load faulted in.
//   cold: a fresh process that reads the file and parses once (as Lookfar
//         does, page faults included), with its peak resident growth.
// The tree figures load once more in a fresh process and report the heap and
// the resident memory the loaded tree alone added. With --callgrind, a
// further child per contender runs the same parse, walk and teardown under
// valgrind's callgrind, which counts the instructions executed there
// (deterministic, unlike time on a shared machine), at the first size; when
// xml_bench_scalar (the same program over the scanner's byte loops) is built
// beside this one, its counts for ours are printed too.
//
//   xml_bench [--quick] [--size MB] [--rounds N] [--reps N] [--callgrind]
//   --quick: 1 MB and 8 MB instead of 1 MB and 32 MB.
//   --rounds: rounds of turns (3); --reps: loads per warm process (31 at
//   1 MB, 8 above).
//   --size MB: only documents of that size.
//   xml_bench --loop CONTENDER SHAPE MB REPS: one contender in a loop, for a
//   profiler (contenders and shapes numbered from 0 in the table's order).
//   xml_bench --write SHAPE MB FILE: writes the generated document (MB may
//   be a fraction).
//   The children: --warm CONTENDER SHAPE FILE REPS, --cold CONTENDER SHAPE
//   FILE, --tree CONTENDER SHAPE FILE, --count CONTENDER SHAPE FILE (parses,
//   walks and frees FILE once inside LookfarBenchCounted, what callgrind
//   counts); --stages SHAPE FILE (where the whole job's memory goes: body,
//   tree, records) is run by hand, or by the main run at its largest size.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include "bench/Directories.h"
#include "news/XMLNews.h"
#include "xml/XXml.h"
#include "xml/XXmlDom.h"

namespace {

namespace fs = std::filesystem;
using namespace benchdocs;

// ---------------------------------------------------------------------------
// The walk: the channels a directory parser would take, as strings. It is
// deliberately not the program's walk (news/DirectoryFormats.cpp): written
// alike for every library from the shapes this benchmark generates, it
// compares the libraries, not our parsers' rules, and it is not kept in step
// with those (it has drifted from them already). The program's own walk is
// measured in the "whole job" rows.

struct TChannel {
    std::string title, description, url;
};
using TChannels = std::vector<TChannel>;

// Field names per shape: container path and the three fields.
struct TFieldNames {
    const char* title;
    const char* description;
    const char* url;
};

// --- ours -----------------------------------------------------------------

void WalkOurs(TShape Shape, TXmlDDocument* Doc, TChannels& Out) {
    TXmlDElement* root = Doc->documentElement();
    if (!root) return;
    auto fields = [&](TXmlDNode* Item, const char* T, const char* D, const char* U) {
        TChannel c;
        for (TXmlDNode* n = Item->firstChild(); n; n = n->nextSibling()) {
            if (n->nodeName() == T)
                c.title = n->GetText();
            else if (n->nodeName() == D)
                c.description = n->GetText();
            else if (U && n->nodeName() == U)
                c.url = n->GetText();
        }
        return c;
    };
    switch (Shape) {
    case shOpml: {
        TXmlDNode* body = root->FindChild("body");
        if (!body) return;
        for (TXmlDNode* o = body->firstChild(); o; o = o->nextSibling()) {
            if (o->nodeName() != "outline") continue;
            TChannel c;
            int found = 0;
            for (TXmlDAttributeReader a(*o); a.Next();) {
                if (a.Name() == "text") c.title = a.Value(), ++found;
                else if (a.Name() == "description") c.description = a.Value(), ++found;
                else if (a.Name() == "xmlUrl") c.url = a.Value(), ++found;
            }
            if (found == 3) Out.push_back(std::move(c));
        }
        break;
    }
    case shRss: {
        TXmlDNode* channel = root->FindChild("channel");
        if (!channel) return;
        for (TXmlDNode* i = channel->firstChild(); i; i = i->nextSibling())
            if (i->nodeName() == "item" && i->hasChildNodes()) Out.push_back(fields(i, "title", "description", "link"));
        break;
    }
    case shRssFeeds:
        for (TXmlDNode* i = root->firstChild(); i; i = i->nextSibling())
            if (i->nodeName() == "channel" && i->hasChildNodes()) Out.push_back(fields(i, "title", "description", "link"));
        break;
    case shOcs: {
        TXmlDNode* top = root->FindChild("rdf:description");
        if (!top) return;
        for (TXmlDNode* i = top->firstChild(); i; i = i->nextSibling()) {
            if (i->nodeName() != "rdf:description" || !i->hasChildNodes()) continue;
            TChannel c = fields(i, "dc:title", "dc:description", nullptr);
            for (TXmlDNode* f = i->firstChild(); f; f = f->nextSibling())
                if (f->nodeName() == "rdf:description")
                    for (TXmlDAttributeReader a(*f); a.Next();)
                        if (a.Name() == "about") {
                            c.url = a.Value();
                            break;
                        }
            Out.push_back(std::move(c));
        }
        break;
    }
    }
}

// --- pugixml --------------------------------------------------------------

void WalkPugi(TShape Shape, const pugi::xml_document& Doc, TChannels& Out) {
    pugi::xml_node root = Doc.document_element();
    auto fields = [&](pugi::xml_node Item, const char* T, const char* D, const char* U) {
        TChannel c;
        for (pugi::xml_node n = Item.first_child(); n; n = n.next_sibling()) {
            if (!std::strcmp(n.name(), T))
                c.title = n.child_value();
            else if (!std::strcmp(n.name(), D))
                c.description = n.child_value();
            else if (U && !std::strcmp(n.name(), U))
                c.url = n.child_value();
        }
        return c;
    };
    switch (Shape) {
    case shOpml:
        for (pugi::xml_node o = root.child("body").first_child(); o; o = o.next_sibling()) {
            if (std::strcmp(o.name(), "outline")) continue;
            TChannel c;
            int found = 0;
            for (pugi::xml_attribute a = o.first_attribute(); a; a = a.next_attribute()) {
                if (!std::strcmp(a.name(), "text")) c.title = a.value(), ++found;
                else if (!std::strcmp(a.name(), "description")) c.description = a.value(), ++found;
                else if (!std::strcmp(a.name(), "xmlUrl")) c.url = a.value(), ++found;
            }
            if (found == 3) Out.push_back(std::move(c));
        }
        break;
    case shRss:
        for (pugi::xml_node i = root.child("channel").first_child(); i; i = i.next_sibling())
            if (!std::strcmp(i.name(), "item") && i.first_child()) Out.push_back(fields(i, "title", "description", "link"));
        break;
    case shRssFeeds:
        for (pugi::xml_node i = root.first_child(); i; i = i.next_sibling())
            if (!std::strcmp(i.name(), "channel") && i.first_child()) Out.push_back(fields(i, "title", "description", "link"));
        break;
    case shOcs:
        for (pugi::xml_node i = root.child("rdf:description").first_child(); i; i = i.next_sibling()) {
            if (std::strcmp(i.name(), "rdf:description") || !i.first_child()) continue;
            TChannel c = fields(i, "dc:title", "dc:description", nullptr);
            for (pugi::xml_node f = i.first_child(); f; f = f.next_sibling())
                if (!std::strcmp(f.name(), "rdf:description"))
                    if (pugi::xml_attribute about = f.attribute("about")) c.url = about.value();
            Out.push_back(std::move(c));
        }
        break;
    }
}

// --- tinyxml2 -------------------------------------------------------------

std::string TinyText(const tinyxml2::XMLElement* E) {
    const char* t = E->GetText();
    return t ? t : "";
}

void WalkTiny(TShape Shape, const tinyxml2::XMLDocument& Doc, TChannels& Out) {
    const tinyxml2::XMLElement* root = Doc.RootElement();
    if (!root) return;
    auto fields = [&](const tinyxml2::XMLElement* Item, const char* T, const char* D, const char* U) {
        TChannel c;
        for (auto* n = Item->FirstChildElement(); n; n = n->NextSiblingElement()) {
            if (!std::strcmp(n->Name(), T))
                c.title = TinyText(n);
            else if (!std::strcmp(n->Name(), D))
                c.description = TinyText(n);
            else if (U && !std::strcmp(n->Name(), U))
                c.url = TinyText(n);
        }
        return c;
    };
    switch (Shape) {
    case shOpml: {
        const auto* body = root->FirstChildElement("body");
        for (auto* o = body ? body->FirstChildElement("outline") : nullptr; o; o = o->NextSiblingElement("outline")) {
            TChannel c;
            int found = 0;
            for (auto* a = o->FirstAttribute(); a; a = a->Next()) {
                if (!std::strcmp(a->Name(), "text")) c.title = a->Value(), ++found;
                else if (!std::strcmp(a->Name(), "description")) c.description = a->Value(), ++found;
                else if (!std::strcmp(a->Name(), "xmlUrl")) c.url = a->Value(), ++found;
            }
            if (found == 3) Out.push_back(std::move(c));
        }
        break;
    }
    case shRss: {
        const auto* ch = root->FirstChildElement("channel");
        for (auto* i = ch ? ch->FirstChildElement("item") : nullptr; i; i = i->NextSiblingElement("item"))
            if (!i->NoChildren()) Out.push_back(fields(i, "title", "description", "link"));
        break;
    }
    case shRssFeeds:
        for (auto* i = root->FirstChildElement("channel"); i; i = i->NextSiblingElement("channel"))
            if (!i->NoChildren()) Out.push_back(fields(i, "title", "description", "link"));
        break;
    case shOcs: {
        const auto* top = root->FirstChildElement("rdf:description");
        for (auto* i = top ? top->FirstChildElement("rdf:description") : nullptr; i;
             i = i->NextSiblingElement("rdf:description")) {
            if (i->NoChildren()) continue;
            TChannel c = fields(i, "dc:title", "dc:description", nullptr);
            for (auto* f = i->FirstChildElement("rdf:description"); f; f = f->NextSiblingElement("rdf:description"))
                if (const char* about = f->Attribute("about")) c.url = about;
            Out.push_back(std::move(c));
        }
        break;
    }
    }
}

// --- libxml2 --------------------------------------------------------------

bool Named(const xmlNode* N, const char* Name) {
    // Qualified names as written, like the other contenders.
    if (N->type != XML_ELEMENT_NODE) return false;
    const char* colon = std::strchr(Name, ':');
    if (!colon) return !N->ns || !N->ns->prefix ? !std::strcmp(reinterpret_cast<const char*>(N->name), Name) : false;
    const size_t plen = static_cast<size_t>(colon - Name);
    return N->ns && N->ns->prefix && std::strlen(reinterpret_cast<const char*>(N->ns->prefix)) == plen &&
           !std::strncmp(reinterpret_cast<const char*>(N->ns->prefix), Name, plen) &&
           !std::strcmp(reinterpret_cast<const char*>(N->name), colon + 1);
}

std::string LxText(const xmlNode* N) {
    xmlChar* t = xmlNodeGetContent(N);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
}

xmlNode* LxChild(xmlNode* N, const char* Name) {
    for (xmlNode* c = N ? N->children : nullptr; c; c = c->next)
        if (Named(c, Name)) return c;
    return nullptr;
}

void WalkLibxml(TShape Shape, xmlDoc* Doc, TChannels& Out) {
    xmlNode* root = xmlDocGetRootElement(Doc);
    if (!root) return;
    auto fields = [&](xmlNode* Item, const char* T, const char* D, const char* U) {
        TChannel c;
        for (xmlNode* n = Item->children; n; n = n->next) {
            if (Named(n, T))
                c.title = LxText(n);
            else if (Named(n, D))
                c.description = LxText(n);
            else if (U && Named(n, U))
                c.url = LxText(n);
        }
        return c;
    };
    switch (Shape) {
    case shOpml:
        for (xmlNode* o = LxChild(root, "body") ? LxChild(root, "body")->children : nullptr; o; o = o->next) {
            if (!Named(o, "outline")) continue;
            TChannel c;
            int found = 0;
            for (xmlAttr* a = o->properties; a; a = a->next) {
                const char* name = reinterpret_cast<const char*>(a->name);
                if (!std::strcmp(name, "text")) c.title = LxText(reinterpret_cast<xmlNode*>(a)), ++found;
                else if (!std::strcmp(name, "description")) c.description = LxText(reinterpret_cast<xmlNode*>(a)), ++found;
                else if (!std::strcmp(name, "xmlUrl")) c.url = LxText(reinterpret_cast<xmlNode*>(a)), ++found;
            }
            if (found == 3) Out.push_back(std::move(c));
        }
        break;
    case shRss:
        for (xmlNode* i = LxChild(root, "channel") ? LxChild(root, "channel")->children : nullptr; i; i = i->next)
            if (Named(i, "item") && i->children) Out.push_back(fields(i, "title", "description", "link"));
        break;
    case shRssFeeds:
        for (xmlNode* i = root->children; i; i = i->next)
            if (Named(i, "channel") && i->children) Out.push_back(fields(i, "title", "description", "link"));
        break;
    case shOcs:
        for (xmlNode* i = LxChild(root, "rdf:description") ? LxChild(root, "rdf:description")->children : nullptr; i;
             i = i->next) {
            if (!Named(i, "rdf:description") || !i->children) continue;
            TChannel c = fields(i, "dc:title", "dc:description", nullptr);
            for (xmlNode* f = i->children; f; f = f->next)
                if (Named(f, "rdf:description"))
                    if (xmlChar* about = xmlGetProp(f, reinterpret_cast<const xmlChar*>("about"))) {
                        c.url = reinterpret_cast<const char*>(about);
                        xmlFree(about);
                    }
            Out.push_back(std::move(c));
        }
        break;
    }
}

// --- expat (SAX: the walk happens while parsing) ---------------------------

struct TExpatState {
    TShape shape;
    TChannels* out;
    std::vector<std::string> path;  // element names from the root
    TChannel current;
    std::string* field = nullptr;   // where character data goes
    int itemDepth = 0;              // depth of the channel element being built
    bool itemHasChildren = false;
};

void XMLCALL ExpatStart(void* User, const XML_Char* Name, const XML_Char** Attrs) {
    auto& s = *static_cast<TExpatState*>(User);
    s.path.emplace_back(Name);
    const size_t depth = s.path.size();
    auto at = [&](size_t d, const char* n) { return s.path.size() > d && s.path[d] == n; };
    switch (s.shape) {
    case shOpml:
        if (depth == 3 && at(1, "body") && at(2, "outline")) {
            TChannel c;
            int found = 0;
            for (const XML_Char** a = Attrs; *a; a += 2) {
                if (!std::strcmp(a[0], "text")) c.title = a[1], ++found;
                else if (!std::strcmp(a[0], "description")) c.description = a[1], ++found;
                else if (!std::strcmp(a[0], "xmlUrl")) c.url = a[1], ++found;
            }
            if (found == 3) s.out->push_back(std::move(c));
        }
        return;
    case shRss:
    case shRssFeeds: {
        const size_t itemDepth = s.shape == shRss ? 3 : 2;
        const char* itemName = s.shape == shRss ? "item" : "channel";
        if (depth == itemDepth && s.path.back() == itemName && (s.shape == shRssFeeds || at(1, "channel"))) {
            s.current = TChannel();
            s.itemDepth = static_cast<int>(depth);
            s.itemHasChildren = false;
        } else if (s.itemDepth && depth == static_cast<size_t>(s.itemDepth) + 1) {
            s.itemHasChildren = true;
            if (s.path.back() == "title") s.field = &s.current.title, s.current.title.clear();
            else if (s.path.back() == "description") s.field = &s.current.description, s.current.description.clear();
            else if (s.path.back() == "link") s.field = &s.current.url, s.current.url.clear();
        }
        return;
    }
    case shOcs:
        if (depth == 3 && at(1, "rdf:description") && s.path.back() == "rdf:description") {
            s.current = TChannel();
            s.itemDepth = 3;
        } else if (s.itemDepth && depth == 4) {
            if (s.path.back() == "dc:title") s.field = &s.current.title, s.current.title.clear();
            else if (s.path.back() == "dc:description") s.field = &s.current.description, s.current.description.clear();
            else if (s.path.back() == "rdf:description")
                for (const XML_Char** a = Attrs; *a; a += 2)
                    if (!std::strcmp(a[0], "about")) s.current.url = a[1];
        }
        return;
    }
}

void XMLCALL ExpatEnd(void* User, const XML_Char*) {
    auto& s = *static_cast<TExpatState*>(User);
    const size_t depth = s.path.size();
    if (s.itemDepth && depth == static_cast<size_t>(s.itemDepth) + 1) s.field = nullptr;
    if (s.itemDepth && depth == static_cast<size_t>(s.itemDepth)) {
        if (s.shape == shOcs || s.itemHasChildren) s.out->push_back(std::move(s.current));
        s.itemDepth = 0;
    }
    s.path.pop_back();
}

void XMLCALL ExpatText(void* User, const XML_Char* Text, int Len) {
    auto& s = *static_cast<TExpatState*>(User);
    // Only text directly inside the field element (the channels' fields hold
    // nothing else).
    if (s.field && s.path.size() == static_cast<size_t>(s.itemDepth) + 1) s.field->append(Text, static_cast<size_t>(Len));
}

// ---------------------------------------------------------------------------
// Contenders: parse Doc, walk, fill Out; the parsed tree is freed after the
// timing, by the returned cleanup.

struct TContender {
    const char* name;
    // Parses and walks; returns false on a parse error.
    std::function<bool(TShape, const std::string&, TMemoryStream&, TChannels&, std::function<void()>&)> run;
};

std::vector<TContender> Contenders() {
    return {
        {"LoadFromStream",
         [](TShape s, const std::string&, TMemoryStream& ms, TChannels& out, std::function<void()>& cleanup) {
             auto* doc = new TXmlDDocument;
             TRef<TXmlDDocument>* held = new TRef<TXmlDDocument>(doc);
             cleanup = [held] { held->Dispose(); delete held; };
             ms.Seek(0);
             try {
                 doc->LoadFromStream(ms);
             } catch (const EXmlError&) {
                 return false;
             }
             WalkOurs(s, doc, out);
             return true;
         }},
        {"pugixml",
         [](TShape s, const std::string& d, TMemoryStream&, TChannels& out, std::function<void()>& cleanup) {
             auto* doc = new pugi::xml_document;
             cleanup = [doc] { delete doc; };
             if (!doc->load_buffer(d.data(), d.size())) return false;
             WalkPugi(s, *doc, out);
             return true;
         }},
        {"tinyxml2",
         [](TShape s, const std::string& d, TMemoryStream&, TChannels& out, std::function<void()>& cleanup) {
             auto* doc = new tinyxml2::XMLDocument;
             cleanup = [doc] { delete doc; };
             if (doc->Parse(d.data(), d.size()) != tinyxml2::XML_SUCCESS) return false;
             WalkTiny(s, *doc, out);
             return true;
         }},
        {"libxml2",
         [](TShape s, const std::string& d, TMemoryStream&, TChannels& out, std::function<void()>& cleanup) {
             xmlDoc* doc = xmlReadMemory(d.data(), static_cast<int>(d.size()), nullptr, nullptr, XML_PARSE_NONET);
             cleanup = [doc] { xmlFreeDoc(doc); };
             if (!doc) return false;
             WalkLibxml(s, doc, out);
             return true;
         }},
        {"expat",
         [](TShape s, const std::string& d, TMemoryStream&, TChannels& out, std::function<void()>& cleanup) {
             XML_Parser p = XML_ParserCreate(nullptr);
             cleanup = [p] { XML_ParserFree(p); };
             TExpatState state{s, &out, {}, {}, nullptr, 0, false};
             XML_SetUserData(p, &state);
             XML_SetElementHandler(p, ExpatStart, ExpatEnd);
             XML_SetCharacterDataHandler(p, ExpatText);
             return XML_Parse(p, d.data(), static_cast<int>(d.size()), 1) == XML_STATUS_OK;
         }},
        // Lookfar's whole job: load, FindDirectoryParser, Parse into Channels;
        // the cleanup frees the tree and the parser's records, as the
        // program does once the browser has its copies.
        {"whole job",
         [](TShape, const std::string&, TMemoryStream& ms, TChannels& out, std::function<void()>& cleanup) {
             struct TJob {
                 TRef<TXmlDDocument> doc{new TXmlDDocument};
                 TFeedsParser* parser = nullptr;
             };
             auto* job = new TJob;
             cleanup = [job] {
                 job->doc.Dispose();
                 if (job->parser) job->parser->Channels.Clear();
                 delete job;
             };
             ms.Seek(0);
             try {
                 job->doc->LoadFromStream(ms);
             } catch (const EXmlError&) {
                 return false;
             }
             job->parser = FindDirectoryParser(*job->doc);
             if (!job->parser || !job->parser->Parse(*job->doc)) return false;
             out.resize(static_cast<size_t>(job->parser->Channels.Count()));  // the count only
             return true;
         }},
    };
}

double Seconds(std::chrono::steady_clock::duration D) {
    return std::chrono::duration<double>(D).count();
}

// Processor time of this process so far, user and system (page faults
// included). The loads are timed by it rather than by the clock on the
// wall: on a shared machine the wall clock also counts the time other
// programs had the processor.
double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> V) {
    if (V.empty()) return 0;
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

long StatusKb(const char* Field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    const size_t n = std::strlen(Field);
    while (std::fgets(line, sizeof line, f))
        if (!std::strncmp(line, Field, n)) kb = std::atol(line + n);
    std::fclose(f);
    return kb;
}

// Resident bytes of the process now. Read from the page tables
// (smaps_rollup): the counter statm shows is kept per thread and brought up
// to date only every few dozen page faults, which at 1 MB is a tenth of a
// loaded tree.
double ResidentBytes() {
    double kb = 0;
    if (FILE* f = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (!std::strncmp(line, "Rss:", 4)) kb = std::atof(line + 4);
        std::fclose(f);
    }
    return kb * 1024;
}

long MinorFaults() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Heap bytes in use (glibc's count of allocated bytes, with the large blocks
// it maps on their own).
double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// The document as the download leaves it: in a TMemoryStream for ours, in a
// string for the others, each sized once so that no contender pays for
// growing it.
void ReadDocument(const char* Path, bool Ours, std::string& Text, TMemoryStream& Stream) {
    const auto size = static_cast<int64_t>(fs::file_size(Path));
    if (Ours) {
        Stream.SetSize(size);
        Stream.Seek(0);
    } else {
        Text.reserve(static_cast<size_t>(size));
    }
    if (FILE* f = std::fopen(Path, "rb")) {
        char block[1 << 16];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
            if (Ours)
                Stream.WriteBuffer(block, n);
            else
                Text.append(block, n);
        }
        std::fclose(f);
    }
}

// Ours read a TMemoryStream: LoadFromStream (first) and the whole job (last).
bool IsOurs(int Contender) {
    return Contender == 0 || Contender == static_cast<int>(Contenders().size()) - 1;
}

// Runs a child of this program and reads the numbers it prints; empty when
// it could not run or printed none.
std::vector<double> ChildNumbers(const std::string& Command) {
    std::vector<double> numbers;
    if (FILE* p = popen(Command.c_str(), "r")) {
        double v;
        while (std::fscanf(p, "%lf", &v) == 1) numbers.push_back(v);
        pclose(p);
    }
    return numbers;
}

std::string ChildCommand(const std::string& Self, const char* Mode, int Contender, int Shape, const std::string& Path,
                         int Reps = 0) {
    std::string cmd = "'" + Self + "' " + Mode + " " + std::to_string(Contender) + " " + std::to_string(Shape) + " '" +
                      Path + "'";
    if (Reps > 0) cmd += " " + std::to_string(Reps);
    return cmd;
}

// Child process: read the file, parse and walk once and free what that built
// (all inside the timing), print "<seconds> <peak bytes over the start>
// <channels>".
int ColdChild(int Contender, int Shape, const char* Path) {
    std::string d;
    TMemoryStream ms;
    ReadDocument(Path, IsOurs(Contender), d, ms);
    TChannels out;
    std::function<void()> cleanup;
    const auto contenders = Contenders();
    // The document is in memory now, as the download leaves it.
    const long startKb = StatusKb("VmRSS:");
    const double t0 = ProcessorSeconds();
    const bool ok = contenders[static_cast<size_t>(Contender)].run(static_cast<TShape>(Shape), d, ms, out, cleanup);
    const size_t channels = out.size();
    out = TChannels();
    if (cleanup) cleanup();
    const double secs = ProcessorSeconds() - t0;
    // The high-water mark keeps the peak of the parse: read after the frees,
    // so that nothing is allocated between them and the parse.
    const long peakKb = StatusKb("VmHWM:");
    std::printf("%.6f %ld %zu\n", secs, (peakKb - startKb) * 1024, ok ? channels : 0);
    return ok ? 0 : 1;
}

// The repetitions after which the warm child reports the peak resident memory.
constexpr int kPeakAfter[] = {1, 2, 4, 8};

// Child process: parse and walk the file Reps times in this one process, as
// the preview loads channel after channel. Each load starts from a copy of
// the bytes made inside the timing: ours fills a TMemoryStream, as a download
// does; pugixml and tinyxml2 copy in their load; libxml2 and expat read the
// bytes where they are. The frees of what the load built (tree, records, the
// copy) are inside the timing too, and nothing of the benchmark's own is
// allocated between the parse and the frees: a block left on top of the heap
// there keeps glibc from giving the freed top back, and changes what the next
// load costs. Prints "<median seconds of the loads after the
// first> <channels> <peak resident MiB after 1, 2, 4, 8 loads (0 when not
// run)> <fresh MiB faulted per load after the first>".
int WarmChild(int Contender, int Shape, const char* Path, int Reps) {
    std::string text;
    TMemoryStream unused;
    ReadDocument(Path, false, text, unused);
    const auto contenders = Contenders();
    const bool ours = IsOurs(Contender);
    std::vector<double> times, peaks;
    times.reserve(static_cast<size_t>(Reps));
    peaks.reserve(static_cast<size_t>(Reps));
    size_t channels = 0;
    long faultsAfterFirst = 0;
    bool ok = true;
    for (int r = 0; r < Reps && ok; ++r) {
        TChannels out;
        std::function<void()> cleanup;
        std::optional<TMemoryStream> copy;
        const double t0 = ProcessorSeconds();
        if (ours) copy.emplace(text);
        ok = contenders[static_cast<size_t>(Contender)].run(static_cast<TShape>(Shape), text, ours ? *copy : unused,
                                                            out, cleanup);
        channels = out.size();
        out = TChannels();
        if (cleanup) cleanup();
        copy.reset();
        times.push_back(ProcessorSeconds() - t0);
        peaks.push_back(static_cast<double>(StatusKb("VmHWM:")) / 1024);
        if (r == 0) faultsAfterFirst = MinorFaults();
    }
    if (!ok) return 1;
    const double later = Reps > 1 ? static_cast<double>(MinorFaults() - faultsAfterFirst) / (Reps - 1) : 0;
    std::printf("%.6f %zu", Median(std::vector<double>(times.begin() + (Reps > 1 ? 1 : 0), times.end())), channels);
    for (int n : kPeakAfter) std::printf(" %.1f", n <= Reps ? peaks[static_cast<size_t>(n - 1)] : 0.0);
    std::printf(" %.2f\n", later * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20));
    return 0;
}

// Child process: what the parsed document alone holds, without the walk, in
// a fresh process, and what freeing it takes: "<heap bytes> <resident bytes>
// <teardown seconds>", -1 -1 -1 for expat (no tree). For ours the loaded tree (arena blocks, names, everything); for
// pugixml its copy of the text and its nodes. A small document of the same
// shape is loaded and dropped first, so that the resident figure does not
// count the loader's code being paged in.
int TreeChild(int Contender, int Shape, const char* Path) {
    std::string text;
    TMemoryStream unused;
    ReadDocument(Path, false, text, unused);
    const std::string small = Generate(static_cast<TShape>(Shape), 4096);
    double heap = -1, resident = -1, heap0 = 0, resident0 = 0, teardown = -1, teardown0 = 0;
    bool measured = false;
    const auto start = [&] {
        if (!measured) return;
        heap0 = HeapInUse();
        resident0 = ResidentBytes();
    };
    const auto stop = [&] {
        if (!measured) return;
        heap = HeapInUse() - heap0;
        resident = ResidentBytes() - resident0;
        teardown0 = ProcessorSeconds();
    };
    const auto freed = [&] {
        if (measured) teardown = ProcessorSeconds() - teardown0;
    };
    for (const std::string* t : {&small, static_cast<const std::string*>(&text)}) {
        measured = t == &text;
        switch (Contender) {
        case 0:
        case 5: {
            // The document is in the stream before the counts start, as the
            // download leaves it.
            TMemoryStream ms(*t);
            start();
            TRef<TXmlDDocument> doc(new TXmlDDocument);
            doc->LoadFromStream(ms);
            stop();
            doc.Dispose();
            freed();
            break;
        }
        case 1: {
            start();
            {
                pugi::xml_document doc;
                doc.load_buffer(t->data(), t->size());
                stop();
            }
            freed();
            break;
        }
        case 2: {
            start();
            {
                tinyxml2::XMLDocument doc;
                doc.Parse(t->data(), t->size());
                stop();
            }
            freed();
            break;
        }
        case 3: {
            start();
            xmlDoc* doc = xmlReadMemory(t->data(), static_cast<int>(t->size()), nullptr, nullptr, XML_PARSE_NONET);
            stop();
            xmlFreeDoc(doc);
            freed();
            break;
        }
        default:
            break;
        }
    }
    std::printf("%.0f %.0f %.6f\n", heap, resident, teardown);
    return 0;
}

// Child process: where the whole job's memory goes, stage by stage, in a
// fresh process: the body as the download holds it (a stream sized once),
// the tree loaded from it in place, the parser's records, and what is left
// once the tree is freed. Prints a table: the heap each stage adds (glibc's
// count) and the resident set after it, in MiB and over the document; then
// the records' parts, counted: the records, their list, and the strings
// longer than fit in a std::string itself (each a heap block of its own),
// from which the 32-bit release's figures are reasoned.
int StagesChild(int Shape, const char* Path) {
    const double heap0 = HeapInUse(), resident0 = ResidentBytes();
    const double size = static_cast<double>(fs::file_size(Path));
    double last = heap0;
    const auto stage = [&](const char* What) {
        const double heap = HeapInUse();
        std::printf("  %-34s heap %+8.1f MiB (%5.2fx)   total heap %7.1f MiB (%5.2fx)   resident %7.1f MiB (%5.2fx)\n",
                    What, (heap - last) / (1 << 20), (heap - last) / size, (heap - heap0) / (1 << 20),
                    (heap - heap0) / size, (ResidentBytes() - resident0) / (1 << 20),
                    (ResidentBytes() - resident0) / size);
        last = heap;
    };
    std::printf("%s, %.0f bytes (%.2f MiB):\n", kShapeNames[Shape], size, size / (1 << 20));
    std::string unused;
    TMemoryStream body;
    ReadDocument(Path, true, unused, body);
    stage("body (the stream, sized once)");
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    body.Seek(0);
    doc->LoadFromStream(body);
    stage("tree (loaded in place)");
    TFeedsParser* parser = FindDirectoryParser(*doc);
    if (!parser || !parser->Parse(*doc)) return 1;
    stage("records (the parser's channels)");
    doc.Dispose();
    stage("tree freed");
    const long peakKb = StatusKb("VmHWM:");
    // The records' parts.
    const int n = parser->Channels.Count();
    size_t textBytes = 0;
    for (int i = 0; i < n; ++i) {
        const TChannelRec& r = parser->Channels[i];
        for (const TRecText* f : {&r.Title, &r.Description, &r.URL}) textBytes += f->size();
    }
    std::printf("  peak resident %.1f MiB (%.2fx the document)\n", static_cast<double>(peakKb) / 1024,
                static_cast<double>(peakKb) * 1024 / size);
    std::printf("  records: %d channels, sizeof(TChannelRec) %zu, %zu bytes of text in all, kept in %zu bytes of "
                "the list's store (no heap block per field)\n",
                n, sizeof(TChannelRec), textBytes, parser->Channels.Texts().Capacity());
    parser->Channels.Clear();
    return 0;
}

// Runs valgrind's callgrind on "--count" of the program Bench in a child and
// returns the instructions counted inside LookfarBenchCounted, or -1 when
// valgrind or the program is missing or the run failed.
double CountInstructions(const std::string& Bench, int Contender, int Shape, const std::string& Path,
                         const fs::path& Dir) {
    const fs::path out = Dir / "callgrind.out";
    const std::string cmd = "valgrind --tool=callgrind --collect-atstart=no --toggle-collect=*LookfarBenchCounted*"
                            " --callgrind-out-file='" + out.string() + "' '" + Bench + "' --count " +
                            std::to_string(Contender) + " " + std::to_string(Shape) + " '" + Path +
                            "' >/dev/null 2>&1";
    fs::remove(out);
    if (std::system(cmd.c_str()) != 0) return -1;
    double total = -1;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f))
            if (!std::strncmp(line, "totals:", 7) || !std::strncmp(line, "summary:", 8))
                total = std::atof(std::strchr(line, ':') + 1);
        std::fclose(f);
    }
    fs::remove(out);
    return total;
}

// What callgrind counts: one parse and walk of the document and the teardown
// of what it built. Never inlined, so that --toggle-collect finds it by name.
__attribute__((noinline)) size_t LookfarBenchCounted(const TContender& Contender, int Shape, const std::string& Text,
                                                     TMemoryStream& Stream) {
    TChannels out;
    std::function<void()> cleanup;
    const bool ok = Contender.run(static_cast<TShape>(Shape), Text, Stream, out, cleanup);
    if (cleanup) cleanup();
    return ok ? out.size() : 0;
}

int CountChild(int Contender, int Shape, const char* Path) {
    std::string d;
    TMemoryStream ms;
    ReadDocument(Path, IsOurs(Contender), d, ms);
    const auto contenders = Contenders();
    const size_t channels = LookfarBenchCounted(contenders[static_cast<size_t>(Contender)], Shape, d, ms);
    std::printf("%zu\n", channels);
    return channels ? 0 : 1;
}

void WriteFile(const fs::path& Path, const std::string& Text) {
    if (FILE* f = std::fopen(Path.c_str(), "wb")) {
        std::fwrite(Text.data(), 1, Text.size(), f);
        std::fclose(f);
    }
}

std::string Ratio(double Ours, double Theirs) {
    char s[16] = "-";
    if (Ours > 0 && Theirs > 0) std::snprintf(s, sizeof s, "%.2f", Ours / Theirs);
    return s;
}

// The median of per-round ratios, as Ratio prints it.
std::string MedianRatio(const std::vector<double>& Ratios) {
    return Ratio(Median(Ratios), 1);
}

// The figures of one contender on one document, over the rounds.
struct TFigures {
    std::vector<double> warm, cold, peak;  // seconds, seconds, bytes; one per round
    std::vector<double> repeat;            // the warm child's peaks and faults, first round
    size_t channels = 0;
    bool ok = true;
};

// Per-round speed ratios of A over B (times of B / times of A).
std::vector<double> RoundRatios(const std::vector<double>& A, const std::vector<double>& B) {
    std::vector<double> r;
    for (size_t i = 0; i < A.size() && i < B.size(); ++i)
        if (A[i] > 0 && B[i] > 0) r.push_back(B[i] / A[i]);
    return r;
}

std::string List(const std::vector<double>& V) {
    std::string s;
    char item[16];
    for (double v : V) {
        std::snprintf(item, sizeof item, " %.2f", v);
        s += item;
    }
    return s;
}

// The scalar build of this program (the scanner's byte loops, as the i686
// release runs them), built beside it; empty when it is not there.
std::string ScalarBench(const std::string& Self) {
    const fs::path p = fs::path(Self).parent_path() / "xml_bench_scalar";
    return fs::exists(p) && fs::path(Self).filename() != "xml_bench_scalar" ? p.string() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    struct TRegistries {  // what Lookfar's start-up object does for XMLNews
        TRegistries() { XMLNewsInitialize(); }
        ~TRegistries() { XMLNewsFinalize(); }
    } registries;
    if (argc == 5 && !std::strcmp(argv[1], "--cold")) return ColdChild(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc == 6 && !std::strcmp(argv[1], "--warm"))
        return WarmChild(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], std::max(1, std::atoi(argv[5])));
    if (argc == 5 && !std::strcmp(argv[1], "--count")) return CountChild(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc == 5 && !std::strcmp(argv[1], "--tree")) return TreeChild(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc == 4 && !std::strcmp(argv[1], "--stages")) return StagesChild(std::atoi(argv[2]), argv[3]);
    if (argc == 5 && !std::strcmp(argv[1], "--write")) {
        // The generated document, for timing a single parse from outside or
        // serving it (MB may be a fraction: 0.002 is a directory of a few
        // channels).
        const std::string doc =
            Generate(static_cast<TShape>(std::atoi(argv[2])), static_cast<size_t>(std::atof(argv[3]) * (1 << 20)));
        FILE* f = std::fopen(argv[4], "wb");
        if (!f || std::fwrite(doc.data(), 1, doc.size(), f) != doc.size()) return 1;
        return std::fclose(f) == 0 ? 0 : 1;
    }
    if (argc == 6 && !std::strcmp(argv[1], "--loop")) {
        // For profiling: one contender, one shape, in a loop.
        const int contender = std::atoi(argv[2]);
        const auto shape = static_cast<TShape>(std::atoi(argv[3]));
        const std::string doc = Generate(shape, static_cast<size_t>(std::atoi(argv[4])) << 20);
        TMemoryStream ms(doc);
        const auto all = Contenders();
        const auto t0 = std::chrono::steady_clock::now();
        const int reps = std::atoi(argv[5]);
        for (int i = 0; i < reps; ++i) {
            TChannels out;
            std::function<void()> cleanup;
            all[static_cast<size_t>(contender)].run(shape, doc, ms, out, cleanup);
            if (cleanup) cleanup();
        }
        std::printf("%.0f MB/s (with teardown)\n",
                    static_cast<double>(doc.size()) * reps / (1 << 20) / Seconds(std::chrono::steady_clock::now() - t0));
        return 0;
    }

    bool quick = false, callgrind = false;
    int warmReps = 0, onlySize = 0, rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--callgrind"))
            callgrind = true;
        else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc && std::atoi(argv[i + 1]) > 1)
            warmReps = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            onlySize = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: xml_bench [--quick] [--size MB] [--rounds N] [--reps N] [--callgrind]\n");
            return 2;
        }
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string scalar = callgrind ? ScalarBench(self) : std::string();
    const fs::path dir = fs::temp_directory_path() / ("lookfar-xml-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<size_t> sizes = {1u << 20, quick ? 8u << 20 : 32u << 20};
    if (onlySize) sizes = {static_cast<size_t>(onlySize) << 20};
    const auto contenders = Contenders();
    const size_t ours = 0, pugi = 1, job = contenders.size() - 1;
    // Instructions per byte at the first size, per shape and contender
    // (--callgrind); the scalar build's for ours in two more columns.
    std::vector<std::vector<double>> irPerByte(4, std::vector<double>(contenders.size() + 2, -1));

    std::printf(
        "Loading channel directories: parse plus a walk that extracts the channels, and the frees of what that\n"
        "built. The headline is the program's job (\"whole job\": the download's stream parsed in place, the\n"
        "directory parser's records built, tree and records freed) against each library's ordinary path.\n"
        "Every figure comes from processes of their own, one contender at a time, the contenders taking turns\n"
        "in each of %d rounds (a different one first each round); medians over the rounds are shown.\n"
        "Times are processor time (user and system) of the loading process.\n"
        "warm = median of the loads after the first in one process, each from a fresh copy of the bytes;\n"
        "cold = a fresh process parsing once (the document already in memory, as the download leaves it);\n"
        "job warm x, job cold x = the whole job's speed / the contender's, the median of the rounds' ratios;\n"
        "peak = peak resident growth during the cold parse and walk / document size.\n%s\n",
        rounds,
        callgrind ? "Ir/B = instructions per byte of the document for parse, walk and teardown (callgrind).\n" : "");
    for (size_t sizeIndex = 0; sizeIndex < sizes.size(); ++sizeIndex) {
        const size_t size = sizes[sizeIndex];
        const int reps = warmReps > 0 ? warmReps : (size <= (1u << 20) ? 31 : 8);
        std::printf("%-9s %6s %-15s %9s %9s %11s %11s %6s %9s%s\n", "shape", "size", "contender", "warm MB/s",
                    "cold MB/s", "job warm x", "job cold x", "peak", "channels",
                    callgrind && sizeIndex == 0 ? "    Ir/B" : "");
        std::vector<std::vector<TFigures>> all(4, std::vector<TFigures>(contenders.size()));
        std::vector<double> mbOf(4);
        for (int shape = 0; shape < 4; ++shape) {
            const std::string doc = Generate(static_cast<TShape>(shape), size);
            const fs::path path = dir / (std::string(kShapeNames[shape]) + ".xml");
            WriteFile(path, doc);
            const double mb = static_cast<double>(doc.size()) / (1 << 20);
            mbOf[static_cast<size_t>(shape)] = mb;
            std::vector<TFigures>& figures = all[static_cast<size_t>(shape)];
            for (int round = 0; round < rounds; ++round) {
                for (size_t k = 0; k < contenders.size(); ++k) {
                    const size_t c = (k + static_cast<size_t>(round)) % contenders.size();
                    TFigures& f = figures[c];
                    const auto warm = ChildNumbers(ChildCommand(self, "--warm", static_cast<int>(c), shape,
                                                                path.string(), reps));
                    const auto cold = ChildNumbers(ChildCommand(self, "--cold", static_cast<int>(c), shape, path.string()));
                    if (warm.size() < 2 + std::size(kPeakAfter) + 1 || cold.size() != 3) {
                        f.ok = false;
                        continue;
                    }
                    f.warm.push_back(warm[0]);
                    f.channels = static_cast<size_t>(warm[1]);
                    if (round == 0) f.repeat.assign(warm.begin() + 2, warm.end());
                    f.cold.push_back(cold[0]);
                    f.peak.push_back(cold[1]);
                }
            }
            for (size_t c = 0; c < contenders.size(); ++c) {
                const TFigures& f = figures[c];
                char irColumn[16] = "";
                if (callgrind && sizeIndex == 0) {
                    const double ir = CountInstructions(self, static_cast<int>(c), shape, path.string(), dir);
                    irPerByte[static_cast<size_t>(shape)][c] = ir >= 0 ? ir / static_cast<double>(doc.size()) : -1;
                    if (ir >= 0)
                        std::snprintf(irColumn, sizeof irColumn, " %7.1f", ir / static_cast<double>(doc.size()));
                    else
                        std::snprintf(irColumn, sizeof irColumn, " %7s", "n/a");
                }
                const std::string warmX = c == job ? "" : MedianRatio(RoundRatios(figures[job].warm, f.warm));
                const std::string coldX = c == job ? "" : MedianRatio(RoundRatios(figures[job].cold, f.cold));
                std::printf("%-9s %5zuM %-15s %9.0f %9.0f %11s %11s %5.1fx %9zu%s%s\n", kShapeNames[shape], size >> 20,
                            contenders[c].name, f.ok ? mb / Median(f.warm) : 0.0, f.ok ? mb / Median(f.cold) : 0.0,
                            warmX.c_str(), coldX.c_str(), Median(f.peak) / static_cast<double>(doc.size()),
                            f.channels, irColumn, f.ok ? "" : "  (failed)");
            }
            if (callgrind && sizeIndex == 0 && !scalar.empty()) {
                for (size_t k = 0; k < 2; ++k) {
                    const size_t c = k == 0 ? ours : job;
                    const double ir = CountInstructions(scalar, static_cast<int>(c), shape, path.string(), dir);
                    irPerByte[static_cast<size_t>(shape)][contenders.size() + k] =
                        ir >= 0 ? ir / static_cast<double>(doc.size()) : -1;
                }
            }
            std::printf("%-9s %5zuM per round, LoadFromStream / pugixml: warm%s  cold%s\n", kShapeNames[shape],
                        size >> 20, List(RoundRatios(figures[ours].warm, figures[pugi].warm)).c_str(),
                        List(RoundRatios(figures[ours].cold, figures[pugi].cold)).c_str());
            std::printf("%-9s %5zuM per round, whole job / pugixml: warm%s  cold%s\n", kShapeNames[shape], size >> 20,
                        List(RoundRatios(figures[job].warm, figures[pugi].warm)).c_str(),
                        List(RoundRatios(figures[job].cold, figures[pugi].cold)).c_str());
            // The whole job against each of the others.
            std::printf("%-9s %5zuM whole job / contender, warm (cold):", kShapeNames[shape], size >> 20);
            for (size_t c = 0; c < job; ++c)
                std::printf("  %s %s (%s)", contenders[c].name,
                            MedianRatio(RoundRatios(figures[job].warm, figures[c].warm)).c_str(),
                            MedianRatio(RoundRatios(figures[job].cold, figures[c].cold)).c_str());
            std::printf("\n\n");
        }

        // Where the whole job's memory goes, at the largest size.
        if (sizeIndex + 1 == sizes.size()) {
            std::printf("Where the whole job's memory goes, %zu MB documents, stage by stage in a fresh process\n"
                        "(heap added by the stage, the heap and the resident set after it, over the document):\n",
                        size >> 20);
            std::fflush(stdout);
            for (int shape = 0; shape < 4; ++shape) {
                const fs::path path = dir / (std::string(kShapeNames[shape]) + ".xml");
                const std::string cmd = "'" + self + "' --stages " + std::to_string(shape) + " '" + path.string() + "'";
                if (std::system(cmd.c_str()) != 0) std::printf("  %s: failed\n", kShapeNames[shape]);
            }
            std::printf("\n");
        }

        // Memory of the loaded tree, and of loading the same document again
        // and again in one process.
        std::printf("Memory, %zu MB documents. heap = what the loaded tree holds on the heap, resident = the resident\n"
                    "memory it added (a fresh process, the document already in memory), both / document size;\n"
                    "res/heap = resident / heap; free ms = the processor time of freeing that tree. Repeated loads (the warm runs of the first round): peak resident\n"
                    "MiB of the process after 1, 2, 4 and 8 loads, and the MiB of fresh pages each load after the\n"
                    "first faulted in.\n",
                    size >> 20);
        std::printf("%-9s %-15s %6s %9s %8s %8s  %-28s %8s\n", "shape", "contender", "heap", "resident", "res/heap",
                    "free ms", "peak MiB after 1, 2, 4, 8", "faulted");
        for (int shape = 0; shape < 4; ++shape) {
            const fs::path path = dir / (std::string(kShapeNames[shape]) + ".xml");
            const double bytes = mbOf[static_cast<size_t>(shape)] * (1 << 20);
            for (size_t c = 0; c < contenders.size(); ++c) {
                const auto tree = c == 0 || c == pugi || c == 2 || c == 3
                                      ? ChildNumbers(ChildCommand(self, "--tree", static_cast<int>(c), shape, path.string()))
                                      : std::vector<double>();
                const std::vector<double>& repeat = all[static_cast<size_t>(shape)][c].repeat;
                char heapColumn[16] = "-", residentColumn[16] = "-", ratioColumn[16] = "-", freeColumn[16] = "-",
                     peaks[48] = "", faulted[16] = "";
                if (tree.size() == 3 && tree[0] >= 0) {
                    std::snprintf(heapColumn, sizeof heapColumn, "%5.2fx", tree[0] / bytes);
                    std::snprintf(residentColumn, sizeof residentColumn, "%5.2fx", tree[1] / bytes);
                    std::snprintf(ratioColumn, sizeof ratioColumn, "%.2f", tree[1] / tree[0]);
                    std::snprintf(freeColumn, sizeof freeColumn, "%.2f", tree[2] * 1e3);
                }
                if (repeat.size() == std::size(kPeakAfter) + 1) {
                    for (size_t i = 0; i < std::size(kPeakAfter); ++i) {
                        char one[12] = "      -";
                        if (repeat[i] > 0) std::snprintf(one, sizeof one, " %6.0f", repeat[i]);
                        std::strcat(peaks, one);
                    }
                    std::snprintf(faulted, sizeof faulted, "%8.1f", repeat[4]);
                }
                std::printf("%-9s %-15s %6s %9s %8s %8s %-29s %8s\n", kShapeNames[shape], contenders[c].name, heapColumn,
                            residentColumn, ratioColumn, freeColumn, peaks, faulted);
            }
            fs::remove(path);
        }
        std::printf("\n");
    }
    {
        // Bytes per node: a million empty elements.
        std::string empty = "<r>";
        for (int i = 0; i < 1000000; ++i) empty += "<e/>";
        empty += "</r>";
        const fs::path path = dir / "empty.xml";
        WriteFile(path, empty);
        std::printf("One million empty elements, per element, heap (resident):");
        for (int c : {0, 1, 2, 3}) {
            const auto tree = ChildNumbers(ChildCommand(self, "--tree", c, shRssFeeds, path.string()));
            if (tree.size() == 3)
                std::printf("  %s %.1f (%.1f)", contenders[static_cast<size_t>(c)].name, tree[0] / 1e6, tree[1] / 1e6);
        }
        std::printf("\n\n");
        fs::remove(path);
    }
    if (callgrind) {
        // The same counts as one table: a row per contender, a column per shape.
        std::printf("Instructions per byte, %zu MB documents (parse, walk, teardown; callgrind):\n", sizes[0] >> 20);
        std::printf("%-26s", "");
        for (int shape = 0; shape < 4; ++shape) std::printf(" %9s", kShapeNames[shape]);
        std::printf("\n");
        for (size_t c = 0; c < contenders.size() + 2; ++c) {
            if (c >= contenders.size() && scalar.empty()) break;
            const std::string name = c < contenders.size() ? contenders[c].name
                                     : c == contenders.size() ? "LoadFromStream, byte loops"
                                                              : "whole job, byte loops";
            std::printf("%-26s", name.c_str());
            for (int shape = 0; shape < 4; ++shape) {
                const double v = irPerByte[static_cast<size_t>(shape)][c];
                if (v >= 0)
                    std::printf(" %9.1f", v);
                else
                    std::printf(" %9s", "n/a");
            }
            std::printf("\n");
        }
        if (!scalar.empty()) {
            std::printf("%-26s", "byte loops / SIMD, whole job");
            for (int shape = 0; shape < 4; ++shape) {
                const auto& row = irPerByte[static_cast<size_t>(shape)];
                std::printf(" %9s", Ratio(row[contenders.size() + 1], row[job]).c_str());
            }
            std::printf("\n");
        }
        std::printf("\n");
    }
    fs::remove_all(dir);
    return 0;
}
