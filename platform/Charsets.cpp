#include "platform/Charsets.h"

#include <mlang.h>

#include <climits>

#include "platform/WideText.h"

namespace platform {

namespace {

// MLang's class and interface, as its IDL gives them: the import libraries
// of mingw-w64 carry the class's identifier but not the interface's.
constexpr CLSID kClsidMultiLanguage = {0x275C23E2, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};
constexpr IID kIidMultiLanguage2 = {0xDCCFC164, 0x2B38, 0x11D2, {0xB7, 0xEC, 0x00, 0xC0, 0x4F, 0x8F, 0x5D, 0x9A}};

}  // namespace

TCharsets::TCharsets() {
    IMultiLanguage2* mlang = nullptr;
    if (SUCCEEDED(CoCreateInstance(kClsidMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, kIidMultiLanguage2,
                                   reinterpret_cast<void**>(&mlang))))
        mlang_.Reset(mlang);
}

TCharsets::~TCharsets() = default;

unsigned TCharsets::CodePageOf(std::string_view name) const {
    if (!mlang_ || name.empty() || name.size() > 64) return 0;
    const std::wstring wide = Widen(name, CP_ACP);
    const TBstr charset(SysAllocString(wide.c_str()));
    if (!charset) return 0;
    MIMECSETINFO info{};
    if (mlang_.Get()->GetCharsetInfo(charset.Get(), &info) != S_OK) return 0;
    // uiCodePage is the family's Windows code page (1251 for KOI8-R); the
    // encoding itself is the Internet one.
    return info.uiInternetEncoding;
}

bool TCharsets::CanConvert(unsigned codePage) const {
    if (codePage == CP_ACP || IsValidCodePage(codePage)) return true;
    // MLang's own claim (IsConvertible) is not to be trusted: Wine's says
    // yes to GB18030 and then fails to convert it. A letter must come back.
    return ToWide("a", codePage) == L"a";
}

std::string TCharsets::ToUtf8(std::string_view bytes, unsigned codePage) const {
    return Narrow(ToWide(bytes, codePage), CP_UTF8);
}

std::wstring TCharsets::ToWide(std::string_view bytes, unsigned codePage) const {
    if (bytes.empty()) return {};
    if (codePage == CP_ACP || IsValidCodePage(codePage)) return Widen(bytes, codePage);
    if (!mlang_ || bytes.size() > INT_MAX) return {};
    // No code page makes more characters than it has bytes.
    std::wstring out(bytes.size(), L'\0');
    DWORD mode = 0;
    UINT from = static_cast<UINT>(bytes.size());
    UINT to = static_cast<UINT>(out.size());
    if (mlang_.Get()->ConvertStringToUnicode(&mode, codePage, const_cast<CHAR*>(bytes.data()), &from, out.data(), &to) !=
        S_OK)
        return {};
    out.resize(to);
    return out;
}

}  // namespace platform
