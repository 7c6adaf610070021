#pragma once
// The main flow's portable decisions: which argument carries the URL, and what
// the user is shown once the downloader has finished. No Windows here, so the
// rules are tested natively.
#include <string>
#include <string_view>
#include <vector>

// Splits a command line by the platform's usual rules: characters up to the
// blank separate arguments, double quotes group characters (blanks included)
// and are removed, an empty pair of quotes between arguments is skipped.
// Element 0 is the program as written on the command line.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Characters 15 onwards of the first argument: the first 14 are a prefix that
// the starting program writes and nothing here reads. Empty when shorter.
std::string UrlFromArgument(std::string_view argument);

enum class TMainAction {
    ShowBrowser,    // open the channel browser on the parser
    ErrorDownload,  // "Cannot download a list of XML news channels"
    ErrorFormat,    // "Cannot proceed a list of XML news channels: unsupported format"
    Nothing,        // a confirmed cancel: end silently
};

// The result table of the main flow, from the downloader's three results.
// A parsed directory wins over a late cancel: Cancelled is not read then.
TMainAction DecideMainAction(bool failed, bool hasParser, bool cancelled);
