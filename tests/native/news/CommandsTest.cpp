// The channel commands of the real lookfar-xml program, run as a process on
// small files: what it prints, how it escapes, and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The result of one run of the tool. status is its exit status, or -1 when the command did not end
// by a normal exit; out and err hold the captured bytes unchanged.
struct TRun {
    int status;
    std::string out, err;
};

// Binary mode keeps line ends and non-ASCII bytes as the tool wrote them. A file that cannot be
// opened gives an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ChannelCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time in
        // separate folders, so none overwrites another's in.xml.
        dir_ = fs::temp_directory_path() / ("lookfar-news-cmd-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes Content to a file and runs the tool with Args followed by it.
    TRun Run(const std::string& args, const std::string& content) {
        // The three names are the same for each call within a test, so a later run overwrites the
        // earlier files. Earlier results stay valid because TRun holds their contents as strings.
        const fs::path in = dir_ / "in.xml", out = dir_ / "out", err = dir_ / "err";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool opens it.
        std::ofstream(in, std::ios::binary) << content;
        // args stays outside the quotes so that the shell splits "sort 0 asc" into three
        // arguments. The paths are in single quotes and so may hold spaces, but no single quote.
        const std::string cmd = std::string("'") + LOOKFAR_XML_TOOL + "' " + args + " '" + in.string() + "' >'" +
                                out.string() + "' 2>'" + err.string() + "'";
        const int rc = std::system(cmd.c_str());
        // std::system returns a wait status, not an exit code, so it must be unpacked first. Real
        // exit codes are 0 to 255, so -1 cannot be mistaken for one.
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Slurp(out), Slurp(err)};
    }

    fs::path dir_;
};

TEST_F(ChannelCommands, ChannelsPrintsTheParserAndEscapedRecords) {
    // The C++ escapes put a real tab, a real line feed and a single backslash into the XML.
    const TRun r = Run("channels",
                       "<rssfeeds><channel><title>tab\there</title><description>two\nlines \\ back</description>"
                       "<link>u1</link></channel><channel><title>Second</title></channel></rssfeeds>");
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the separators are real tabs here; a tab, line feed or backslash inside a field comes
    // out as two characters. The second channel has just a title, yet both separators follow it,
    // so a record always shows three columns.
    EXPECT_EQ(r.out, "TRSSFFeedsParser\ntab\\there\ttwo\\nlines \\\\ back\tu1\nSecond\t\t\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ChannelCommands, CarriageReturnIsEscaped) {
    const TRun r = Run("channels", "<opml><body><outline text=\"a\rb\" description=\"d\" xmlUrl=\"u\"/></body></opml>");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "TOPMLFeedsParser\na\\rb\td\tu\n");
}

TEST_F(ChannelCommands, UnsupportedFormatExitsTwo) {
    struct TCase {
        const char* label;
        const char* args;
        const char* xml;
    };
    // The cases stop at different points: no parser accepts the root, there is no root, or, in the
    // last one, a parser accepts it but Parse fails because rowCount says 2 and the field holds
    // one string. All must look alike from outside.
    const TCase cases[] = {
        {"no directory parser takes the root", "channels", "<feed><entry/></feed>"},
        {"a channel feed is no directory", "channels", "<scriptingNews/>"},
        {"no element at all", "channels", "<?xml version=\"1.0\"?>"},
        {"sort of an unknown root", "sort 0 asc", "<feed/>"},
        {"no channel parser takes the root", "feed", "<opml/>"},
        {"Parse fails: a broken WDDX file", "feed",
         "<wddxPacket><data><recordset rowCount=\"2\"><field name=\"url\"><string>a</string></field>"
         "</recordset></data></wddxPacket>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TRun r = Run(c.args, c.xml);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "unsupported format\n");
    }
}

TEST_F(ChannelCommands, MalformedDocumentExitsOneWithTheToolkitsMessage) {
    // The channel element is still open when the rss end tag comes, so loading fails before a
    // parser is chosen. That is why the status is 1 and not the 2 of an unsupported format.
    const TRun r = Run("channels", "<rss><channel></rss>");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The toolkit's own message (Windows-1251 text), never "unsupported format".
    EXPECT_NE(r.err.find("XML"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("unsupported"), std::string::npos) << r.err;
}

TEST_F(ChannelCommands, FeedPrintsChannelItemsAndLinks) {
    const TRun r = Run("feed",
                       "<scriptingNews><header><channelTitle>T</channelTitle><channelLink>L</channelLink>"
                       "<channelDescription>D</channelDescription></header>"
                       "<item><text>see &lt;a href=\"x\"&gt;this</text>"
                       "<link><linetext>this</linetext><url>http://x</url></link>"
                       "<link><linetext>that\tone</linetext><url>http://y</url></link></item></scriptingNews>");
    EXPECT_EQ(r.status, 0) << r.err;
    // The item text opens an anchor without closing it, and the end tag is expected right after
    // "this", the linetext of the first link. The second linetext does not occur in the text and
    // changes nothing there. Two empty columns follow, then a text and address pair for each link,
    // escaped like other fields.
    EXPECT_EQ(r.out,
              "TScriptingNewsChannelParser\nT\tL\tD\n"
              "see <a href=\"x\">this</a>\t\t\tthis\thttp://x\tthat\\tone\thttp://y\n");
}

TEST_F(ChannelCommands, SortOrdersByColumnAndDirection) {
    const std::string doc =
        "<rss><channel>"
        "<item><title>banana</title><description>3</description><link>u1</link></item>"
        "<item><title>Apple</title><description>1</description><link>u2</link></item>"
        "<item><title>_under</title><description>2</description><link>u3</link></item>"
        "</channel></rss>";
    struct TCase {
        const char* args;
        const char* out;
    };
    // Column 0 ignores letter case, yet puts the underscore after the letters: plain byte order
    // would give Apple, _under, banana, and comparing in lower case would put _under first. Column
    // 1 sorts by description. Column 255 is accepted too, and descending it gives the descriptions
    // 3, 2, 1.
    const TCase cases[] = {
        {"sort 0 asc", "TRSSFeedsParser\nApple\t1\tu2\nbanana\t3\tu1\n_under\t2\tu3\n"},
        {"sort 0 desc", "TRSSFeedsParser\n_under\t2\tu3\nbanana\t3\tu1\nApple\t1\tu2\n"},
        {"sort 1 asc", "TRSSFeedsParser\nApple\t1\tu2\n_under\t2\tu3\nbanana\t3\tu1\n"},
        {"sort 255 desc", "TRSSFeedsParser\nbanana\t3\tu1\n_under\t2\tu3\nApple\t1\tu2\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args);
        const TRun r = Run(c.args, doc);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(ChannelCommands, BadSortArgumentsAreRefused) {
    // 256 is one past the largest column accepted above. The document has a supported root, so the
    // refusal can only come from the arguments; status 2 is shared with unsupported formats, and
    // the usage text tells them apart.
    for (const char* args : {"sort 256 asc", "sort x asc", "sort 0 up", "sort -1 asc"}) {
        SCOPED_TRACE(args);
        const TRun r = Run(args, "<rss/>");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
    }
}

}  // namespace
