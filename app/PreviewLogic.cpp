#include "app/PreviewLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "news/ChannelFormats.h"
#include "news/XMLNews.h"
#include "xml/XMessagesEnglish.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The code page of an encoding name the preview reads; -1 for any other.
long CodePageOfName(std::string_view declared) {
    const std::string name = Lower(declared);
    if (name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii") return kCodePageUtf8;
    if (name == "iso-8859-1" || name == "iso8859-1" || name == "iso_8859-1" || name == "latin1" ||
        name == "l1")
        return kCodePageLatin1;
    for (std::string_view prefix : {"windows-", "cp"}) {
        if (name.size() == prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(prefix.size(), 3, "125") == 0) {
            const char last = name.back();
            if (last >= '0' && last <= '8') return 1250 + (last - '0');
        }
    }
    return -1;
}

bool IsUtf16Name(std::string_view declared) {
    const std::string name = Lower(declared);
    return name == "utf-16" || name == "utf-16le" || name == "utf-16be" || name == "ucs-2" || name == "utf16";
}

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

}  // namespace

std::string DeclaredEncoding(std::string_view body) {
    if (body.substr(0, kUtf8Bom.size()) == kUtf8Bom) body.remove_prefix(kUtf8Bom.size());
    if (body.substr(0, 5) != "<?xml" || body.size() < 6 || !IsXmlBlank(body[5])) return {};
    const size_t end = body.find("?>");
    if (end == std::string_view::npos) return {};
    std::string_view decl = body.substr(5, end - 5);
    // Pseudo-attributes: name, blanks, "=", blanks, a quoted value.
    size_t i = 0;
    while (i < decl.size()) {
        while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
        const size_t nameStart = i;
        while (i < decl.size() && !IsXmlBlank(decl[i]) && decl[i] != '=') ++i;
        const std::string_view name = decl.substr(nameStart, i - nameStart);
        while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
        if (i >= decl.size() || decl[i] != '=') return {};
        ++i;
        while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
        if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
        const char quote = decl[i++];
        const size_t close = decl.find(quote, i);
        if (close == std::string_view::npos) return {};
        if (name == "encoding") return std::string(decl.substr(i, close - i));
        i = close + 1;
    }
    return {};
}

bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned long cp = 0, min = 0;
        if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07, min = 0x10000;
        else return false;
        if (end - p <= more) return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

TTextDecoding ChooseDecoding(std::string_view body) {
    TTextDecoding d;
    if (body.substr(0, 2) == "\xFF\xFE" || body.substr(0, 2) == "\xFE\xFF") {
        d.Utf16 = true;
        return d;
    }
    d.Declared = DeclaredEncoding(body);
    if (!d.Declared.empty()) {
        if (IsUtf16Name(d.Declared)) {
            d.Utf16 = true;
            return d;
        }
        const long cp = CodePageOfName(d.Declared);
        if (cp >= 0) {
            d.CodePage = static_cast<unsigned>(cp);
            return d;
        }
        d.DeclaredUnknown = true;
    }
    d.CodePage = IsValidUtf8(body) ? kCodePageUtf8 : kCodePageAnsi;
    return d;
}

bool IsWebLink(std::wstring_view link) {
    std::wstring_view rest;
    for (std::wstring_view scheme : {std::wstring_view(L"http://"), std::wstring_view(L"https://")}) {
        if (link.size() < scheme.size()) continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size() && same; ++i) {
            wchar_t c = link[i];
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
            same = c == scheme[i];
        }
        if (same) {
            rest = link.substr(scheme.size());
            break;
        }
    }
    if (rest.empty() || rest[0] == L'/' || rest[0] == L'?' || rest[0] == L'#') return false;
    for (const wchar_t c : link)
        if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == L'\\' || c == 0x2028 || c == 0x2029 || c == 0xFEFF)
            return false;
    return true;
}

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

std::string Utf16Text() { return "The document is UTF-16 text, which this program does not read."; }

std::string FetchProgressText(TFetchStage stage, int64_t bodyBytes) {
    if (stage != TFetchStage::Receiving) return "Connecting...";
    return "Downloading: " + KiB(bodyBytes) + " received...";
}

std::string ItemCountText(size_t shown, size_t total) {
    if (shown < total) return std::to_string(shown) + " of " + std::to_string(total) + " items";
    return total == 1 ? "1 item" : std::to_string(total) + " items";
}

TPreviewContent ReadChannel(TMemoryStream& body) {
    TPreviewContent c;
    c.Decoding = ChooseDecoding(std::string_view(body.Memory(), static_cast<size_t>(body.Size())));
    if (c.Decoding.Utf16) {
        c.Failure = Utf16Text();
        return c;
    }
    body.Seek(0);
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    try {
        doc->LoadFromStream(body);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const EXmlError& e) {
        c.Failure = MalformedText(XmlMessageInEnglish(e.what()), e.Offset);
        return c;
    } catch (const std::exception&) {
        c.Failure = MalformedText(XmlMessageInEnglish({}), -1);
        return c;
    }
    TChannelParser* parser = FindChannelParser(*doc);
    if (!parser) {
        const TXmlDElement* root = doc->documentElement();
        c.Failure = NotAChannelText(root ? std::string_view(root->nodeName()) : std::string_view());
        return c;
    }
    c.Format = FormatOf(*parser);
    const bool parsed = parser->Parse(*doc);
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
        c.Items.push_back({item.Title, link, item.Description});
    }
    // The shared parser need not hold a copy until its next use.
    parser->Items.Clear();
    c.Read = true;
    return c;
}
