#include "app/WebLink.h"

#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <urlmon.h>

#include "platform/Com.h"

#include <algorithm>
#include <cwchar>

namespace {

// Windows' IDNA conversion (punycode labels). The answer is checked as any
// ASCII host is: the conversion maps some characters to ASCII punctuation.
std::wstring HostToAscii(std::wstring_view host) {
    const int length = static_cast<int>(host.size());
    const int needed = IdnToAscii(0, host.data(), length, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring ascii(static_cast<size_t>(needed), L'\0');
    if (IdnToAscii(0, host.data(), length, ascii.data(), needed) != needed) return {};
    return ascii;
}

std::wstring_view WithoutBrackets(std::wstring_view host) {
    if (host.size() >= 2 && host.front() == L'[' && host.back() == L']') return host.substr(1, host.size() - 2);
    return host;
}

}  // namespace

bool SystemReadsAlike(const TWebLink& link) {
    if (link.Url.empty()) return false;
    IUri* made = nullptr;
    // As written: the host is compared with ours as it stands.
    if (FAILED(CreateUri(link.Url.c_str(), Uri_CREATE_NO_CANONICALIZE | Uri_CREATE_NO_DECODE_EXTRA_INFO, 0, &made)))
        return false;
    const platform::TComPtr<IUri> uri(made);
    DWORD scheme = 0, port = 0, hostType = Uri_HOST_UNKNOWN;
    BSTR hostMade = nullptr, userInfoMade = nullptr;
    const bool read = SUCCEEDED(uri.Get()->GetScheme(&scheme)) && SUCCEEDED(uri.Get()->GetPort(&port)) &&
                      SUCCEEDED(uri.Get()->GetHostType(&hostType)) && SUCCEEDED(uri.Get()->GetHost(&hostMade)) &&
                      SUCCEEDED(uri.Get()->GetUserInfo(&userInfoMade));
    const platform::TBstr host(hostMade), userInfo(userInfoMade);
    const std::wstring_view hostText(host ? host.Get() : L"", SysStringLen(host.Get()));
    const bool userless = SysStringLen(userInfo.Get()) == 0;
    const bool ipv6 = !link.Host.empty() && link.Host.front() == L'[';
    return read && scheme == static_cast<DWORD>(link.Https ? URL_SCHEME_HTTPS : URL_SCHEME_HTTP) &&
           port == (link.Port ? link.Port : link.Https ? 443u : 80u) && userless && hostType != Uri_HOST_UNKNOWN &&
           (hostType == Uri_HOST_IPV6) == ipv6 && !hostText.empty() &&
           WithoutBrackets(hostText) == WithoutBrackets(link.Host);
}

namespace {

// The command line registered to open `scheme` links, as written (with its
// "%1"); "" when there is none.
std::wstring HandlerCommand(const wchar_t* scheme) {
    DWORD n = 0;
    if (AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, scheme, L"open", nullptr, &n) != S_FALSE || n == 0)
        return {};
    std::wstring command(n, L'\0');
    if (FAILED(AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, scheme, L"open", command.data(), &n))) return {};
    command.resize(wcslen(command.c_str()));
    return command;
}

}  // namespace

size_t ShellLinkLimit(bool https) {
    const size_t command = HandlerCommand(https ? L"https" : L"http").size();
    return std::min(kMaxShellLinkLength, command < kMaxShellCommandLength ? kMaxShellCommandLength - command : 0);
}

TWebLink OpenableWebLink(std::wstring_view link) {
    TWebLink web = SafeWebLink(link, HostToAscii);
    if (const size_t limit = ShellLinkLimit(web.Https); web.Url.size() > limit) {
        web = TWebLink{};
        web.Refusal = "the link is longer than " + std::to_string(limit) +
                      " characters, more than the system's shell hands over whole";
        return web;
    }
    if (!web.Url.empty() && !SystemReadsAlike(web)) {
        web = TWebLink{};
        web.Refusal = "Windows reads the link's address differently";
    }
    return web;
}

bool OpenInDefaultBrowser(const std::wstring& url) {
    // The shell may hand the URL to a handler that is a COM object, and
    // Windows asks for the caller's thread to be in an apartment for that;
    // nothing else on the window's thread keeps one open.
    const platform::TComApartment apartment;
    const HINSTANCE r = ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(r) > 32;
}
