#include "app/PreviewLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "news/ChannelFormats.h"
#include "news/XMLNews.h"
#include "text/Ascii.h"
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

void TakeReadOutcome(TChannelOutcome& o, const TPreviewContent& c) {
    if (c.Read) {
        o.Kind = TOutcomeKind::Alive;
        o.Format = c.Format;
        o.Newest = c.Newest;
        return;
    }
    o.RootName = c.RootName;
    o.Channels.clear();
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
        const std::string_view a = named.Address;
        if (SameAsciiNoCase(a.substr(0, 7), "http://") || SameAsciiNoCase(a.substr(0, 8), "https://"))
            c.PageChannels.push_back(std::move(named));
    }
}

}  // namespace

TPreviewContent ReadChannel(TMemoryStream& body, const TCharsetTable& charsets, const std::string& address) {
    TPreviewContent c;
    const std::string_view bytes(body.Memory(), static_cast<size_t>(body.Size()));
    // Decoded before it is read: the toolkit reads UTF-8, and the bytes of
    // another encoding may hold "<" or "&" inside a character.
    TDecodedText decoded = DecodeText(bytes, charsets);
    c.Decoding = decoded.Decoding;
    TMemoryStream converted;
    TMemoryStream* source = &body;
    if (decoded.Converted) {
        converted.Write(decoded.Text.data(), decoded.Text.size());
        std::string().swap(decoded.Text);  // the stream holds it now, while the document is built
        source = &converted;
    }
    source->Seek(0);
    // The text as it was read, for a page's scan once the document is gone.
    const std::string_view text(source->Memory(), static_cast<size_t>(source->Size()));
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    try {
        doc->LoadFromStream(*source);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const EXmlError& e) {
        // The offset is the document's, not the converted text's.
        c.Failure = MalformedText(XmlMessageInEnglish(e.what()), BodyOffsetOf(decoded, bytes, charsets, e.Offset));
        c.Malformed = true;
        if (LooksLikeHtmlPage(text)) ReadAsPage(c, text, address);
        return c;
    } catch (const std::exception&) {
        c.Failure = MalformedText(XmlMessageInEnglish({}), -1);
        c.Malformed = true;
        return c;
    }
    TChannelParser* parser = FindChannelParser(*doc);
    // Read besides the registry's formats, by a parser of this read's own.
    TAtomChannelParser atom;
    atom.DocumentAddress = address;
    if (!parser && atom.CanParse(*doc)) parser = &atom;
    if (!parser) {
        const TXmlDElement* root = doc->documentElement();
        c.RootName = root ? root->nodeName() : std::string();
        c.Failure = NotAChannelText(c.RootName);
        doc.Dispose();
        std::string_view local = c.RootName;
        local.remove_prefix(local.find(':') == std::string_view::npos ? 0 : local.find(':') + 1);
        if (SameAsciiNoCase(local, "html") || LooksLikeHtmlPage(text)) ReadAsPage(c, text, address);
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
    const bool parsed =
        parser->ParseWith(*doc, [&dates](const TChannelItemSource& item) { dates.push_back(item.Date()); });
    doc.Dispose();
    if (!parsed) {
        c.Failure = BrokenChannelText(c.Format);
        return c;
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
        const size_t at = static_cast<size_t>(i);
        c.Items.push_back({item.Title, link, item.Description, at < dates.size() ? dates[at] : TItemDate()});
    }
    for (const TItemDate& d : dates)
        if (d.Known && (!c.Newest.Known || d.Instant > c.Newest.Instant)) c.Newest = d;
    // The shared parser need not hold a copy until its next use.
    parser->Items.Clear();
    c.Read = true;
    return c;
}
