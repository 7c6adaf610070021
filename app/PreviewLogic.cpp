#include "app/PreviewLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "news/ChannelFormats.h"
#include "news/NewsDom.h"
#include "news/XMLNews.h"
#include "xml/XMessagesEnglish.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace {

std::string KiB(int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    return std::to_string((bytes + 512) / 1024) + " KB";
}

std::string Seconds(uint32_t ms) { return std::to_string((ms + 500) / 1000) + " seconds"; }

const char* ReasonPhrase(int status) {
    switch (status) {
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 410: return "Gone";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return nullptr;
    }
}

// WinInet's error codes (wininet.h), by number: this file stays portable.
std::string ConnectText(unsigned long error) {
    switch (error) {
        case 12002: return "The server did not answer in time.";
        case 12005:
        case 12006: return "The channel's address is not a URL this program can fetch.";
        case 12007: return "The server's name could not be found.";
        case 12029: return "Could not connect to the server.";
        case 12030:
        case 12031: return "The server closed the connection.";
        case 12152: return "The server's answer was not valid HTTP.";
        case 12157:
        case 12175: return "A secure connection to the server could not be made.";
        default: break;
    }
    return "Could not connect to the server (error " + std::to_string(error) + ").";
}

const char* FormatOf(const TChannelParser& p) {
    if (dynamic_cast<const TRDFChannelParser*>(&p)) return "RDF";
    if (dynamic_cast<const TRSSChannelParser*>(&p)) return "RSS";
    if (dynamic_cast<const TCDFChannelParser*>(&p)) return "CDF";
    if (dynamic_cast<const TScriptingNewsChannelParser*>(&p)) return "scriptingNews";
    if (dynamic_cast<const TWDDXChannelParser*>(&p)) return "WDDX";
    return p.ClassName();
}

// The date an RSS or RDF item gives: its pubDate, or else its dc:date.
TItemDate ItemElementDate(const TXmlDNode& item) {
    std::string pubDate, dcDate;
    for (TXmlDNode* c : news_dom::Children(item)) {
        if (news_dom::Named(*c, "pubDate")) pubDate = c->GetText();
        else if (news_dom::Named(*c, "dc:date")) dcDate = c->GetText();
    }
    const TItemDate d = ParseFeedDate(pubDate);
    return d.Known ? d : ParseFeedDate(dcDate);
}

// The value of an attribute whatever the letter case of its name; "" when
// the element has none.
std::string AttributeNoCase(const TXmlDNode& n, std::string_view name) {
    for (TXmlDAttributeReader a(n); a.Next();)
        if (news_dom::SameAsciiText(a.Name(), name)) return std::string(a.Value());
    return {};
}

void RssDates(TXmlDDocument& doc, std::vector<TItemDate>& dates) {
    if (TXmlDNode* channel = news_dom::RootChild(doc, "channel"))
        for (TXmlDNode* c : news_dom::Children(*channel))
            if (news_dom::Named(*c, "item") && c->hasChildNodes()) dates.push_back(ItemElementDate(*c));
}

void RdfDates(TXmlDDocument& doc, std::vector<TItemDate>& dates) {
    if (!news_dom::RootChild(doc, "channel")) return;  // no channel, no items
    for (TXmlDNode* c : news_dom::Children(*doc.documentElement()))
        if (news_dom::Named(*c, "item") && c->hasChildNodes()) dates.push_back(ItemElementDate(*c));
}

void CdfDates(TXmlDDocument& doc, std::vector<TItemDate>& dates) {
    TXmlDElement* root = doc.documentElement();
    if (!root) return;
    for (TXmlDNode* c : news_dom::Children(*root))
        if (news_dom::Named(*c, "ITEM") && c->hasChildNodes() && news_dom::Attribute(*c, "HREF"))
            dates.push_back(ParseFeedDate(AttributeNoCase(*c, "LASTMOD")));
}

// WDDX rows take their values from the fields' children one by one; the
// harvest_time column holds the dates (a "string" or a WDDX "dateTime").
void WddxDates(TXmlDDocument& doc, size_t rows, std::vector<TItemDate>& dates) {
    TXmlDNode* data = news_dom::RootChild(doc, "data");
    TXmlDNode* recordset = data ? data->FindChild("recordset") : nullptr;
    if (!recordset) return;
    dates.assign(rows, TItemDate());
    for (TXmlDNode* f : news_dom::Children(*recordset)) {
        TXmlDNode* name = news_dom::Named(*f, "field") ? news_dom::Attribute(*f, "name") : nullptr;
        if (!name || !news_dom::SameAsciiText(name->GetNodeValue(), "harvest_time")) continue;
        size_t row = 0;
        for (TXmlDNode* v : news_dom::Children(*f)) {
            if (row >= rows) break;
            if (news_dom::SameAsciiText(v->nodeName(), "string") || news_dom::SameAsciiText(v->nodeName(), "dateTime"))
                dates[row] = ParseFeedDate(v->GetText());
            ++row;
        }
    }
}

// The dates of the items the parser listed, in its order, read from the
// document as the parser walked it; none when the two walks do not agree on
// the items, so that no item ever shows another's date.
std::vector<TItemDate> ItemDates(TXmlDDocument& doc, const TChannelParser& parser, size_t items) {
    std::vector<TItemDate> dates;
    try {
        if (dynamic_cast<const TRSSChannelParser*>(&parser)) RssDates(doc, dates);
        else if (dynamic_cast<const TRDFChannelParser*>(&parser)) RdfDates(doc, dates);
        else if (dynamic_cast<const TCDFChannelParser*>(&parser)) CdfDates(doc, dates);
        else if (dynamic_cast<const TWDDXChannelParser*>(&parser)) WddxDates(doc, items, dates);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        dates.clear();
    }
    if (dates.size() != items) dates.clear();
    return dates;
}

}  // namespace

std::string FetchFailureText(const TFetchOutcome& o, const TFetchLimits& limits) {
    switch (o.Failure) {
        case TFetchFailure::None: return {};
        case TFetchFailure::NoInternet: return "The Internet functions of the system could not be started.";
        case TFetchFailure::CannotOpen: return ConnectText(o.SystemError);
        case TFetchFailure::HttpStatus: {
            std::string text = "The server answered with status " + std::to_string(o.HttpStatus);
            if (const char* phrase = ReasonPhrase(o.HttpStatus)) text += std::string(" (") + phrase + ")";
            return text + ".";
        }
        case TFetchFailure::TooManyRedirects:
            return "The server redirected more than " + std::to_string(limits.MaxRedirects) + " times.";
        case TFetchFailure::BadRedirect:
            return "The server redirected to an address that is neither http nor https.";
        case TFetchFailure::TooLarge:
            return "The channel is larger than " + KiB(limits.MaxBodyBytes) + ", the most this program reads.";
        case TFetchFailure::ReadFailed:
            return "The connection failed while the channel was read (error " + std::to_string(o.SystemError) +
                   ").";
        case TFetchFailure::Truncated: return "The connection ended before the whole channel had arrived.";
        case TFetchFailure::Empty: return "The server sent an empty answer.";
        case TFetchFailure::Stopped:
        case TFetchFailure::GivenUp: return "Cancelled.";
        case TFetchFailure::NoMemory: return "There is not enough memory for the channel.";
    }
    return "The channel could not be downloaded.";
}

std::string GaveUpText(TFetchVerdict verdict, TFetchStage stage, const TFetchLimits& limits) {
    if (verdict == TFetchVerdict::Stopped) return "Cancelled.";
    if (stage == TFetchStage::Receiving)
        return "The server sent nothing more for " + Seconds(limits.SilenceTimeoutMs) + ".";
    return "The server did not answer within " + Seconds(limits.ConnectTimeoutMs) + ".";
}

std::string NotAChannelText(std::string_view rootName) {
    if (rootName.empty()) return "The document has no root element.";
    return "This is not a channel format this program reads: the document's root element is <" +
           std::string(rootName) + ">.";
}

std::string MalformedText(std::string_view englishMessage, int64_t offset) {
    std::string text = "The document is not well-formed XML. " + std::string(englishMessage);
    if (offset >= 0) text += " (at byte " + std::to_string(offset) + ")";
    return text + ".";
}

std::string BrokenChannelText(std::string_view format) {
    return "The document is a " + std::string(format) + " channel, but its content could not be read.";
}

std::string Utf16FailureText(std::string_view failure, bool bigEndian) {
    return std::string(failure) + " It was read as UTF-16 (" + (bigEndian ? "big" : "little") +
           "-endian), as its first bytes ask, and could not be read as such.";
}

namespace {

// Where to cut `text` at or before `at` without splitting a surrogate pair.
size_t CutAt(std::wstring_view text, size_t at) {
    if (at >= text.size()) return text.size();
    if (at > 0 && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF && text[at] >= 0xDC00 && text[at] <= 0xDFFF)
        return at - 1;
    return at;
}

bool IsPaneBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::wstring BoundedPaneText(std::wstring_view text) {
    const size_t kept = CutAt(text, kPreviewPaneMaxChars);
    std::wstring out;
    out.reserve(kept + kept / kPreviewPaneMaxRun * 2 + 100);
    size_t line = 0;  // where the line being copied starts in `out`
    size_t run = 0;   // where its run without blanks starts
    for (size_t i = 0; i < kept; ++i) {
        const wchar_t c = text[i];
        out.push_back(c);
        if (c == L'\n' || IsPaneBlank(c)) {
            run = out.size();
            if (c == L'\n') line = run;
            continue;
        }
        // A full run or line that goes on gets a line break (after a whole
        // surrogate pair): a run right here, a line at its last blank, which
        // lies within a run's length of the bound.
        const wchar_t next = i + 1 < kept ? text[i + 1] : L'\n';
        if (next == L'\r' || next == L'\n' || IsPaneBlank(next) || (c >= 0xD800 && c <= 0xDBFF)) continue;
        if (out.size() - run >= kPreviewPaneMaxRun) {
            out += L"\r\n";
            line = run = out.size();
        } else if (out.size() - line >= kPreviewPaneMaxLine) {
            out.replace(run - 1, 1, L"\r\n");
            line = run = run + 1;
        }
    }
    if (kept < text.size()) {
        if (!out.empty() && out.back() != L'\n') out += L"\r\n";
        out += L"\r\n[The text goes on for " + std::to_wstring(text.size() - kept) +
               L" more characters, not shown here.]";
    }
    return out;
}

std::wstring BoundedCellText(std::wstring_view line) {
    const size_t kept = CutAt(line, kPreviewCellMaxChars);
    std::wstring out(line.substr(0, kept));
    if (kept < line.size()) out += L'\u2026';
    return out;
}

std::string FetchProgressText(TFetchStage stage, int64_t bodyBytes) {
    if (stage != TFetchStage::Receiving) return "Connecting...";
    return "Downloading: " + KiB(bodyBytes) + " received...";
}

std::string ItemCountText(size_t shown, size_t total) {
    if (shown < total) return std::to_string(shown) + " of " + std::to_string(total) + " items";
    return total == 1 ? "1 item" : std::to_string(total) + " items";
}

std::string ChannelStatusText(const TPreviewContent& content, size_t shown, int64_t now) {
    std::string text = content.Format + " channel, " + ItemCountText(shown, content.TotalItems);
    if (content.Newest.Known) text += ", " + NewestItemAgeText(content.Newest.Instant, now);
    return text + ", " + DecodingName(content.Decoding) + ".";
}

TPreviewContent ReadChannel(TMemoryStream& body, const TCharsetLookup& lookup) {
    TPreviewContent c;
    const std::string_view bytes(body.Memory(), static_cast<size_t>(body.Size()));
    c.Decoding = ChooseDecoding(bytes, lookup);
    const auto failed = [&c](std::string failure) {
        c.Failure = c.Decoding.Utf16 ? Utf16FailureText(failure, c.Decoding.BigEndian) : std::move(failure);
        return c;
    };
    // The toolkit reads bytes: UTF-16 is given to it as UTF-8, whatever its
    // declaration says, and shown as UTF-8.
    TMemoryStream converted;
    TMemoryStream* source = &body;
    if (c.Decoding.Utf16) {
        const std::string utf8 = Utf16ToUtf8(bytes, c.Decoding.BigEndian);
        converted.Write(utf8.data(), utf8.size());
        source = &converted;
    }
    source->Seek(0);
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    try {
        doc->LoadFromStream(*source);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const EXmlError& e) {
        // An offset into the converted text would point nowhere in the document.
        return failed(MalformedText(XmlMessageInEnglish(e.what()), c.Decoding.Utf16 ? -1 : e.Offset));
    } catch (const std::exception&) {
        return failed(MalformedText(XmlMessageInEnglish({}), -1));
    }
    TChannelParser* parser = FindChannelParser(*doc);
    if (!parser) {
        const TXmlDElement* root = doc->documentElement();
        return failed(NotAChannelText(root ? std::string_view(root->nodeName()) : std::string_view()));
    }
    c.Format = FormatOf(*parser);
    c.TitlesAreMarkup = dynamic_cast<const TScriptingNewsChannelParser*>(parser) != nullptr;
    const bool parsed = parser->Parse(*doc);
    const std::vector<TItemDate> dates =
        parsed ? ItemDates(*doc, *parser, static_cast<size_t>(parser->Items.Count())) : std::vector<TItemDate>();
    doc.Dispose();
    if (!parsed) {
        return failed(BrokenChannelText(c.Format));
    }
    c.Title = parser->Title;
    c.Description = parser->Description;
    c.Link = parser->Link;
    c.TotalItems = static_cast<size_t>(parser->Items.Count());
    const int listed = static_cast<int>(std::min(c.TotalItems, kPreviewMaxItems));
    c.Items.reserve(static_cast<size_t>(listed));
    for (int i = 0; i < listed; ++i) {
        const TChannelItem& item = parser->Items[i];
        std::string link = item.Link;
        for (int k = 0; link.empty() && k < item.Links.Count(); ++k) link = item.Links[k].URL;
        c.Items.push_back({item.Title, link, item.Description, dates.empty() ? TItemDate() : dates[static_cast<size_t>(i)]});
    }
    for (const TItemDate& d : dates)
        if (d.Known && (!c.Newest.Known || d.Instant > c.Newest.Instant)) c.Newest = d;
    // The shared parser need not hold a copy until its next use.
    parser->Items.Clear();
    c.Read = true;
    return c;
}
