#pragma once
// A table of charsets for the native tests of the decoding: it knows the
// names it is given and converts a few characters of windows-1251,
// ISO-2022-JP and GB2312, which is all the tests write in them. Under Wine
// the same documents go through the system's table.
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "text/TextDecoding.h"
#include "text/Utf8.h"

namespace fake_charsets {

class TFakeCharsets final : public TCharsetTable {
public:
    std::map<std::string, unsigned, std::less<>> Names;  // the table's own names
    bool Iso2022Jp = true;                               // converts 50220
    bool Gbk = true;                                     // converts 936
    bool Ansi = true;                                    // converts 0, as windows-1252's ASCII

    unsigned CodePageOf(std::string_view name) const override {
        const auto it = Names.find(name);
        return it == Names.end() ? 0 : it->second;
    }
    bool CanConvert(unsigned codePage) const override {
        return codePage == 1251 || (codePage == 50220 && Iso2022Jp) || (codePage == 936 && Gbk) ||
               (codePage == kCodePageAnsi && Ansi);
    }
    std::string ToUtf8(std::string_view bytes, unsigned codePage) const override {
        if (bytes.empty() || !CanConvert(codePage)) return {};
        std::string out;
        if (codePage == 50220) {
            // ESC $ B starts two-byte characters, ESC ( B ends them.
            bool wide = false;
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (bytes.compare(i, 3, "\x1B$B") == 0 || bytes.compare(i, 3, "\x1B(B") == 0) {
                    wide = bytes[i + 1] == '$';
                    i += 2;
                } else if (wide && i + 1 < bytes.size()) {
                    AppendUtf8(out, Jis(bytes.substr(i, 2)));
                    ++i;
                } else {
                    out += bytes[i];
                }
            }
            return out;
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c < 0x80) out += static_cast<char>(c);
            else if (codePage == 1251 && c >= 0xC0) AppendUtf8(out, 0x410 + (c - 0xC0));
            else if (codePage == 936 && i + 1 < bytes.size()) AppendUtf8(out, Gb2312(bytes.substr(i++, 2)));
            else AppendUtf8(out, kReplacementCharacter);
        }
        return out;
    }

private:
    static char32_t Jis(std::string_view pair) {
        static const std::pair<std::string_view, char32_t> kChars[] = {
            {"?7", 0x65B0}, {"J9", 0x805E}, {"<R", 0x793E}, {"$N", 0x306E},
            {"5-", 0x8A18}, {";v", 0x4E8B}, {"&!", 0x0391}};
        for (const auto& [bytes, c] : kChars)
            if (pair == bytes) return c;
        return kReplacementCharacter;
    }
    static char32_t Gb2312(std::string_view pair) {
        static const std::pair<std::string_view, char32_t> kChars[] = {
            {"\xB4\xF3", 0x5927}, {"\xBC\xD2", 0x5BB6}, {"\xBA\xC3", 0x597D}, {"\xA6\xA1", 0x0391}};
        for (const auto& [bytes, c] : kChars)
            if (pair == bytes) return c;
        return kReplacementCharacter;
    }
};

}  // namespace fake_charsets
