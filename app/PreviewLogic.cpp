/*
 * Turns the results of fetching and reading a channel into what a preview shows: sentences for
 * failures, progress and status, texts cut to bounded lengths, and a TPreviewContent. ReadChannel
 * does the main work: it decodes and loads the body, picks a parser, copies out the channel and
 * its items, or records why it could not and which channels an HTML page names. TakeReadOutcome
 * condenses that content into a TChannelOutcome, and ChannelStatusText words it for the status
 * line. The parsers FindChannelParser returns are shared between reads, so ReadChannel empties
 * their fields before a parse and their items after it.
 */
#include "app/PreviewLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "news/ChannelFormats.h"
#include "news/DecodedDocument.h"
#include "news/XMLNews.h"
#include "text/Ascii.h"
#include "xml/XMessagesEnglish.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace {

// Below 1024 the count is exact; above, adding 512 before the division rounds to the nearest unit:
// 1535 gives "1 KB" and 1536 gives "2 KB".
std::string KiB(int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    return std::to_string((bytes + 512) / 1024) + " KB";
}

// Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2.
std::string Seconds(uint32_t ms) { return std::to_string((ms + 500) / 1000) + " seconds"; }

// Null for a status without a phrase here; FetchFailureText then shows the number alone.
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
    // A code without a sentence of its own keeps its number in the text, so that it can still be
    // looked up.
    return "Could not connect to the server (error " + std::to_string(error) + ").";
}

}  // namespace

// Empty when nothing failed. The switch has no default: a value outside its cases reaches the last
// line and gets the general sentence.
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

// The stage decides which limit is quoted: once the body is arriving it is the silence between
// pieces, before that the wait for an answer. A stop by the user is tested first, as it can come
// at either stage.
std::string GaveUpText(TFetchVerdict verdict, TFetchStage stage, const TFetchLimits& limits) {
    if (verdict == TFetchVerdict::Stopped) return "Cancelled.";
    if (stage == TFetchStage::Receiving)
        return "The server sent nothing more for " + Seconds(limits.SilenceTimeoutMs) + ".";
    return "The server did not answer within " + Seconds(limits.ConnectTimeoutMs) + ".";
}

std::string NotAChannelText(std::string_view rootName) {
    if (rootName.empty()) return "The document has no root element.";
    return "This is not a channel format this program reads: the document's root element is <" +
           ElementNameForText(rootName) + ">.";
}

// A negative offset means the place is unknown and is left out. The full stop is added last, after
// the offset, so `englishMessage` has to come without one.
std::string MalformedText(std::string_view englishMessage, int64_t offset) {
    std::string text = "The document is not well-formed XML. " + std::string(englishMessage);
    if (offset >= 0) text += " (at byte " + std::to_string(offset) + ")";
    return text + ".";
}

std::string BrokenChannelText(std::string_view format) {
    return "The document is a " + std::string(format) + " channel, but its content could not be read.";
}

// `failure` is a whole sentence already, since a second one follows it.
std::string Utf16FailureText(std::string_view failure, bool bigEndian) {
    return std::string(failure) + " It was read as UTF-16 (" + (bigEndian ? "big" : "little") +
           "-endian), as its first bytes ask, and could not be read as such.";
}

namespace {

// Where to cut `text` at or before `at` without splitting a surrogate pair.
size_t CutAt(std::wstring_view text, size_t at) {
    // Past this test text[at] exists, so the pair test below can read it. With a high surrogate at
    // 4 and its low one at 5, a cut at 5 moves back to 4.
    if (at >= text.size()) return text.size();
    if (at > 0 && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF && text[at] >= 0xDC00 && text[at] <= 0xDFFF)
        return at - 1;
    return at;
}

bool IsPaneBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

// Limits the whole text, each line and each stretch without blanks. `line` and `run` are positions
// in `out`, not in `text`, because inserted breaks make the two drift apart.
std::wstring BoundedPaneText(std::wstring_view text) {
    const size_t kept = CutAt(text, kPreviewPaneMaxChars);
    std::wstring out;
    // Room for one two-character break per full run, and for the closing note. It is an estimate:
    // `out` still grows if more is needed.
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
        // No break is added where the text breaks or has a blank anyway, nor at its end, which
        // counts as a newline. After a high surrogate the decision waits for its other half, so a
        // run can pass its bound by one character; hence the >= in the tests below.
        if (next == L'\r' || next == L'\n' || IsPaneBlank(next) || (c >= 0xD800 && c <= 0xDBFF)) continue;
        if (out.size() - run >= kPreviewPaneMaxRun) {
            out += L"\r\n";
            line = run = out.size();
        } else if (out.size() - line >= kPreviewPaneMaxLine) {
            // The blank before the current run becomes the break. With run at 20, the blank at 19
            // turns into CR at 19 and LF at 20, and the run now starts at 21. This needs the line
            // bound to be no smaller than the run bound: otherwise a line without a blank could
            // get here, and the character replaced would not be one of its blanks.
            out.replace(run - 1, 1, L"\r\n");
            line = run = run + 1;
        }
    }
    // Closes an unfinished line first, so that a blank line separates the note from the text. The
    // number counts wchar_t units, so a surrogate pair left out counts as two.
    if (kept < text.size()) {
        if (!out.empty() && out.back() != L'\n') out += L"\r\n";
        out += L"\r\n[The text goes on for " + std::to_wstring(text.size() - kept) +
               L" more characters, not shown here.]";
    }
    return out;
}

// The ellipsis comes on top of the bound, so a cut cell can be one character longer than
// kPreviewCellMaxChars.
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

// With 200 shown of 350 it gives "200 of 350 items"; with all shown, "1 item" or, for none, "0
// items".
std::string ItemCountText(size_t shown, size_t total) {
    if (shown < total) return std::to_string(shown) + " of " + std::to_string(total) + " items";
    return total == 1 ? "1 item" : std::to_string(total) + " items";
}

std::string ChannelStatusText(const TPreviewContent& content, size_t shown, int64_t now) {
    std::string text = content.Format + " channel, " + ItemCountText(shown, content.TotalItems);
    // Left out when no item had a date that could be read.
    if (content.Newest.Known) text += ", " + NewestItemAgeText(content.Newest.Instant, now);
    return text + ", " + DecodingName(content.Decoding) + ".";
}

// A channel that was read sets its kind, format and newest date and leaves RootName and Channels
// as they were. Otherwise both are replaced, so addresses from an earlier read do not pile up.
void TakeReadOutcome(TChannelOutcome& o, const TPreviewContent& c) {
    if (c.Read) {
        o.Kind = TOutcomeKind::Alive;
        o.Format = c.Format;
        o.Newest = c.Newest;
        return;
    }
    o.RootName = c.RootName;
    o.Channels.clear();
    // Tested before Malformed because ReadChannel sets both for a page that is not well-formed
    // XML, and the page's channels are the more useful answer.
    if (c.HtmlPage) {
        for (const TNamedChannel& named : c.PageChannels) o.Channels.push_back(named.Address);
        o.Kind = o.Channels.empty() ? TOutcomeKind::HtmlPage : TOutcomeKind::PageNamesChannel;
    } else {
        o.Kind = c.Malformed ? TOutcomeKind::Malformed : TOutcomeKind::NotAChannel;
    }
}

namespace {

// An HTML page is no channel, but it may name its channels: those on the
// web. A page must not turn a preview into a read of some other kind (a
// file, FTP), as a redirect must not.
void ReadAsPage(TPreviewContent& c, std::string_view text, const std::string& address) {
    c.HtmlPage = true;
    for (TNamedChannel& named : ChannelsNamedByPage(text, address)) {
        // The view points into named.Address, so it is used up before the move. Shorter addresses
        // are fine: substr stops at their end.
        const std::string_view a = named.Address;
        if (SameAsciiNoCase(a.substr(0, 7), "http://") || SameAsciiNoCase(a.substr(0, 8), "https://"))
            c.PageChannels.push_back(std::move(named));
    }
}

}  // namespace

// Has to run on the thread that owns the parser registry. Failures of the document come back in
// the content with Read unset; running out of memory is thrown to the caller. `address` is where
// the body came from, for Atom and for a page's links.
TPreviewContent ReadChannel(TMemoryStream& body, const TCharsetTable& charsets, const std::string& address) {
    TPreviewContent c;
    const std::string_view bytes(body.Memory(), static_cast<size_t>(body.Size()));
    TDecodedText decoded;
    // Takes the decoding from `decoded` at the moment of the call, so it belongs after the load
    // has begun. It records the reason; the caller still returns.
    const auto fail = [&c, &decoded](std::string failure) {
        c.Decoding = decoded.Decoding;
        c.Failure = c.Decoding.Utf16 ? Utf16FailureText(failure, c.Decoding.BigEndian) : std::move(failure);
    };
    // The text as it was read, for a page's scan once the document is gone:
    // the body itself, or its conversion made again (only a document that
    // is no channel asks for it).
    std::string convertedAgain;
    // The view points into `body` or `convertedAgain` and is good until ReadChannel returns. The
    // conversion is kept, so asking twice, as the page checks do, does not decode twice.
    const auto readText = [&]() -> std::string_view {
        if (!decoded.Converted) return bytes;
        if (convertedAgain.empty()) convertedAgain = DecodeText(bytes, charsets).Text;
        return convertedAgain;
    };
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    try {
        LoadDecodedDocument(*doc, body, charsets, decoded);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception too: without this handler the last one would report a
        // lack of memory as malformed XML.
        throw;
    } catch (const EXmlError& e) {
        // The offset is the document's, not the converted text's.
        fail(MalformedText(XmlMessageInEnglish(e.what()), BodyOffsetOf(decoded, bytes, charsets, e.Offset)));
        c.Malformed = true;
        // Many HTML pages are not well-formed XML and end up here, so the page check is needed on
        // this path as well as after a successful load.
        if (LooksLikeHtmlPage(readText())) ReadAsPage(c, readText(), address);
        return c;
    } catch (const std::exception&) {
        // With no parser message to translate and no offset, -1 keeps the byte position out of the
        // text.
        fail(MalformedText(XmlMessageInEnglish({}), -1));
        c.Malformed = true;
        return c;
    }
    c.Decoding = decoded.Decoding;
    TChannelParser* parser = FindChannelParser(*doc);
    // Read besides the registry's formats, by a parser of this read's own.
    TAtomChannelParser atom;
    atom.DocumentAddress = address;
    // The registry's parsers go first; this one is tried when none of them takes the document. It
    // lives on the stack, so `parser` must not outlive this call.
    if (!parser && atom.CanParse(*doc)) parser = &atom;
    if (!parser) {
        const TXmlDElement* root = doc->documentElement();
        // Copied before the document is disposed of below, since `root` belongs to it. A document
        // without a root leaves the name empty, which NotAChannelText words separately.
        c.RootName = root ? root->nodeName() : std::string();
        fail(NotAChannelText(c.RootName));
        doc.Dispose();
        std::string_view local = c.RootName;
        // Drops a namespace prefix: in "h:html" the colon is at 1, so two characters go and "html"
        // remains. Without a colon nothing is removed.
        local.remove_prefix(local.find(':') == std::string_view::npos ? 0 : local.find(':') + 1);
        if (SameAsciiNoCase(local, "html") || LooksLikeHtmlPage(readText())) ReadAsPage(c, readText(), address);
        return c;
    }
    c.Format = parser->FormatName();
    c.TitlesAreMarkup = parser->TitlesAreMarkup();
    // The parsers set the channel's fields only where the document has them
    // and keep them otherwise: emptied here, a channel that lacks them shows
    // nothing of the one read before it.
    parser->Title.clear();
    parser->Description.clear();
    parser->Link.clear();
    // The dates come from the format's own walk, one for each item it adds.
    std::vector<TItemDate> dates;
    // A date is taken while the parser adds its item, so dates[i] belongs to Items[i]. This has to
    // happen during the parse, as the document is let go right after it.
    const bool parsed =
        parser->ParseWith(*doc, [&dates](const TChannelItemSource& item) { dates.push_back(item.Date()); });
    doc.Dispose();
    if (!parsed) {
        fail(BrokenChannelText(c.Format));
        return c;
    }
    c.Title = parser->Title;
    c.Description = parser->Description;
    c.Link = parser->Link;
    // The full count is kept although Items stops at kPreviewMaxItems; ItemCountText shows the
    // difference.
    c.TotalItems = static_cast<size_t>(parser->Items.Count());
    const int listed = static_cast<int>(std::min(c.TotalItems, kPreviewMaxItems));
    c.Items.reserve(static_cast<size_t>(listed));
    for (int i = 0; i < listed; ++i) {
        const TChannelItem& item = parser->Items[i];
        std::string link = item.Link;
        // An item without a link of its own takes the first non-empty address among its Links, or
        // stays without one.
        for (int k = 0; link.empty() && k < item.Links.Count(); ++k) link = item.Links[k].URL;
        const size_t at = static_cast<size_t>(i);
        c.Items.push_back({item.Title, link, item.Description, at < dates.size() ? dates[at] : TItemDate()});
    }
    // Goes through the dates of all parsed items, so the newest can be one beyond those listed. Of
    // equal dates the first is kept.
    for (const TItemDate& d : dates)
        if (d.Known && (!c.Newest.Known || d.Instant > c.Newest.Instant)) c.Newest = d;
    // The shared parser need not hold a copy until its next use.
    parser->Items.Clear();
    // Set last, so each earlier return leaves the content marked as not read, which
    // TakeReadOutcome relies on.
    c.Read = true;
    return c;
}
