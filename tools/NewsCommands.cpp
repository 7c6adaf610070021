/*
 * Runs the channel commands and turns their outcome into lines on Out, messages on Err and an exit
 * status. RunNewsCommand picks a command by its name and argument count; the command sets up the
 * registries, loads the file, looks for a parser that takes the document, parses and prints. The
 * registries have to exist before the look-up and last until printing is over, so each command
 * holds them in a local. Printing starts only after a successful parse, so a failed run leaves Out
 * untouched.
 */
#include "tools/NewsCommands.h"

#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

namespace {

// Shares its value with kUsage, so the exit status alone does not tell the two apart; the text on
// Err does.
constexpr int kUnsupported = 2;
constexpr int kBadInput = 1;
constexpr int kUsage = 2;

// The registries for one command, as the program's start-up would make them.
struct TRegistries {
    // Tied to scope so that every return from a command, early or not, finalizes what was
    // initialized. Commands declare it before their document, which is therefore released first.
    TRegistries() { XMLNewsInitialize(); }
    ~TRegistries() { XMLNewsFinalize(); }
    TRegistries(const TRegistries&) = delete;
    TRegistries& operator=(const TRegistries&) = delete;
};

// Loads File into Doc; false (with the reason on Err) when it cannot.
bool LoadDocument(const std::string& File, TRef<TXmlDDocument>& Doc, std::ostream& Err) {
    // Opened in binary so that the byte offsets in error messages match the file, with no
    // line-break translation in between.
    std::ifstream in(File, std::ios::binary);
    if (!in) {
        Err << "cannot open " << File << "\n";
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    if (in.bad()) {
        Err << "cannot read " << File << "\n";
        return false;
    }
    // Doc is set before the load can throw, so callers must go by the result and not by whether
    // Doc is null.
    Doc = MakeRef<TXmlDDocument>();
    TMemoryStream stream(bytes);
    try {
        Doc->LoadFromStream(stream);
    } catch (const std::exception& e) {
        Err << DescribeError(e) << "\n";
        return false;
    }
    return true;
}

void PrintChannels(const TFeedsParser& Parser, std::ostream& Out) {
    // The first line names the parser that took the document; the channels follow in list order,
    // one line each.
    Out << Parser.ClassName() << "\n";
    for (int i = 0; i < Parser.Channels.Count(); ++i) {
        const TChannelRec& r = Parser.Channels[i];
        Out << EscapeField(r.Title) << '\t' << EscapeField(r.Description) << '\t' << EscapeField(r.URL) << "\n";
    }
}

// The directory's parser after a successful Parse, or nullptr with the exit
// status in Status.
TFeedsParser* ParseDirectory(const std::string& File, TRef<TXmlDDocument>& Doc, std::ostream& Err, int& Status) {
    if (!LoadDocument(File, Doc, Err)) {
        Status = kBadInput;
        return nullptr;
    }
    TFeedsParser* parser = FindDirectoryParser(*Doc);
    // A document no parser takes and one whose parse fails get the same message and status. The
    // parser is handed out as a plain pointer that the commands use while their registries live
    // and do not delete.
    if (!parser || !parser->Parse(*Doc)) {
        Err << "unsupported format\n";
        Status = kUnsupported;
        return nullptr;
    }
    Status = 0;
    return parser;
}

}  // namespace

std::string DescribeError(const std::exception& Error) {
    const auto* xml = dynamic_cast<const EXmlError*>(&Error);
    // Exceptions of other types carry no offset, and a negative one means the position is unknown;
    // offset 0 is a real position and is printed.
    if (!xml || xml->Offset < 0) return Error.what();
    return std::string(Error.what()) + " at byte " + std::to_string(xml->Offset);
}

std::string EscapeField(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            // Doubling the backslash keeps the escapes reversible: a tab becomes \t, while a
            // backslash followed by the letter t becomes \\t.
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

int RunChannelsCommand(const std::string& File, std::ostream& Out, std::ostream& Err) {
    TRegistries registries;
    TRef<TXmlDDocument> doc;
    int status = 0;
    // On failure the message is already on Err and status is set, so only success needs work here.
    if (TFeedsParser* parser = ParseDirectory(File, doc, Err, status)) PrintChannels(*parser, Out);
    return status;
}

int RunSortCommand(const std::string& Column, const std::string& Direction, const std::string& File,
                   std::ostream& Out, std::ostream& Err) {
    // The column is the list view's column index, an unsigned byte.
    unsigned column = 0;
    // At most three digits, checked before std::stoul runs, so it can neither throw nor overflow;
    // "007" counts as 7, and 256 to 999 are turned down by the range test below. All arguments are
    // checked before the file is opened.
    bool valid = !Column.empty() && Column.size() <= 3;
    for (char c : Column) valid = valid && c >= '0' && c <= '9';
    if (valid) column = static_cast<unsigned>(std::stoul(Column));
    if (!valid || column > 255 || (Direction != "asc" && Direction != "desc")) {
        Err << "usage: sort COLUMN asc|desc FILE (COLUMN 0 = title, 1..255 = description)\n";
        return kUsage;
    }
    TRegistries registries;
    TRef<TXmlDDocument> doc;
    int status = 0;
    if (TFeedsParser* parser = ParseDirectory(File, doc, Err, status)) {
        // Sorts the parser's own list in place, so PrintChannels then shows the new order. The
        // cast loses nothing, as column is at most 255 here.
        SortChannelRecList(parser->Channels, static_cast<std::uint8_t>(column), Direction == "desc");
        PrintChannels(*parser, Out);
    }
    return status;
}

int RunFeedCommand(const std::string& File, std::ostream& Out, std::ostream& Err) {
    TRegistries registries;
    TRef<TXmlDDocument> doc;
    if (!LoadDocument(File, doc, Err)) return kBadInput;
    // Follows the same steps as ParseDirectory, but with the look-up for single feeds, whose
    // parser is of another type.
    TChannelParser* parser = FindChannelParser(*doc);
    if (!parser || !parser->Parse(*doc)) {
        Err << "unsupported format\n";
        return kUnsupported;
    }
    Out << parser->ClassName() << "\n";
    Out << EscapeField(parser->Title) << '\t' << EscapeField(parser->Link) << '\t' << EscapeField(parser->Description)
        << "\n";
    for (int i = 0; i < parser->Items.Count(); ++i) {
        const TChannelItem& item = parser->Items[i];
        // Lines vary in length: three fields, then a text and URL pair for each link, so an item
        // with two links has seven.
        Out << EscapeField(item.Title) << '\t' << EscapeField(item.Link) << '\t' << EscapeField(item.Description);
        for (int k = 0; k < item.Links.Count(); ++k)
            Out << '\t' << EscapeField(item.Links[k].Text) << '\t' << EscapeField(item.Links[k].URL);
        Out << "\n";
    }
    return 0;
}

// Has to list the same names as RunNewsCommand: main sends a command there only when this returns
// true. Command must not be null.
bool IsNewsCommand(const char* Command) {
    return std::strcmp(Command, "channels") == 0 || std::strcmp(Command, "feed") == 0 ||
           std::strcmp(Command, "sort") == 0;
}

int RunNewsCommand(int argc, char** argv, std::ostream& Out, std::ostream& Err) {
    const std::string command = argc > 1 ? argv[1] : "";
    // argc counts the program and the command too, so one FILE makes 3 and the three arguments of
    // sort make 5. A known command with another count falls through to the usage text.
    if (command == "channels" && argc == 3) return RunChannelsCommand(argv[2], Out, Err);
    if (command == "feed" && argc == 3) return RunFeedCommand(argv[2], Out, Err);
    if (command == "sort" && argc == 5) return RunSortCommand(argv[2], argv[3], argv[4], Out, Err);
    Err << "usage: lookfar-xml channels FILE\n"
           "       lookfar-xml feed FILE\n"
           "       lookfar-xml sort COLUMN asc|desc FILE\n";
    return kUsage;
}
