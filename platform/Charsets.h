#pragma once
// The system's table of charsets and its conversions (MLang): the code page
// an encoding name means, and text in a code page as wide characters, also
// in the code pages that only MLang converts (EUC-JP as 51932, ISO-2022-JP).
// It is the table the portable decoding asks (text/TextDecoding.h).
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/Com.h"
#include "text/TextDecoding.h"

struct IMultiLanguage2;

namespace platform {

class TCharsets final : public TCharsetTable {
public:
    // Joins this thread to a COM apartment for the object's life and makes
    // MLang's object. Without MLang nothing fails: every name is unknown and
    // only the code pages of MultiByteToWideChar convert.
    TCharsets();
    ~TCharsets() override;
    TCharsets(const TCharsets&) = delete;
    TCharsets& operator=(const TCharsets&) = delete;

    // The code page the system's table gives an encoding name (any letter
    // case); 0 when it knows none.
    unsigned CodePageOf(std::string_view name) const override;
    // Whether text in `codePage` converts here (CP_ACP always does).
    bool CanConvert(unsigned codePage) const override;
    // `bytes` in `codePage` as UTF-8, through ToWide.
    std::string ToUtf8(std::string_view bytes, unsigned codePage) const override;
    // `bytes` in `codePage` as wide characters; "" when they are empty or
    // the code page does not convert here.
    std::wstring ToWide(std::string_view bytes, unsigned codePage) const;

private:
    TComApartment apartment_;  // goes after the object that lives in it
    TComPtr<IMultiLanguage2> mlang_;
};

}  // namespace platform
