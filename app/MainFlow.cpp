/*
 * Turns the raw command line into the downloader's URL, and the downloader's three results into
 * one action. RunMain calls SplitCommandLine, UrlFromArgument and DecideMainAction in that order,
 * and none of them keeps state.
 */
#include "app/MainFlow.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view s) {
    std::vector<std::string> args;
    size_t i = 0;
    for (;;) {
        // Blanks and empty "" pairs before an argument are skipped.
        for (;;) {
            while (i < s.size() && IsBlank(s[i])) ++i;
            if (i + 1 < s.size() && s[i] == '"' && s[i + 1] == '"')
                i += 2;
            else
                break;
        }
        if (i >= s.size() || s[i] == '\0') break;
        std::string arg;
        bool quoted = false;
        // A quote inside an argument merely toggles grouping, so a"b c"d gives ab cd. A quote left
        // open groups up to the end of the line.
        while (i < s.size() && s[i] != '\0' && (quoted || !IsBlank(s[i]))) {
            if (s[i] == '"')
                quoted = !quoted;
            else
                arg += s[i];
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::string UrlFromArgument(std::string_view argument) {
    constexpr size_t kPrefix = 14;
    // An argument of 20 characters gives its last 6.
    return argument.size() > kPrefix ? std::string(argument.substr(kPrefix)) : std::string();
}

TMainAction DecideMainAction(bool failed, bool hasParser, bool cancelled) {
    if (!failed && hasParser) return TMainAction::ShowBrowser;
    if (cancelled) return TMainAction::Nothing;
    return failed ? TMainAction::ErrorDownload : TMainAction::ErrorFormat;
}
