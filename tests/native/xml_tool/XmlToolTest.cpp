// Runs the real lookfar-xml program on files and checks what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct TRun {
    int status;
    std::string out, err;
};

std::string Slurp(const fs::path& P) {
    std::string out;
    if (std::FILE* f = std::fopen(P.c_str(), "rb")) {
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) out.append(block, n);
        std::fclose(f);
    }
    return out;
}

void Spit(const fs::path& P, const std::string& Content) {
    std::FILE* f = std::fopen(P.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(Content.data(), 1, Content.size(), f);
    std::fclose(f);
}

class XmlToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("lookfar-xml-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    TRun Run(const std::string& Mode, const std::string& Content) {
        const fs::path in = dir_ / "in.xml";
        Spit(in, Content);
        return RunArgs(Mode + " '" + in.string() + "'");
    }
    TRun RunArgs(const std::string& Args) {
        const fs::path out = dir_ / "out", err = dir_ / "err";
        const std::string cmd = std::string("'") + LOOKFAR_XML_TOOL + "' " + Args + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
        const int rc = std::system(cmd.c_str());
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Slurp(out), Slurp(err)};
    }
    fs::path dir_;
};

TEST_F(XmlToolTest, TokensOneALineWithEscapes) {
    const TRun r = Run("tokens", "<a b='x\ty'>\xC0\\\n</a>");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "4\ta\t\n"
              "6\tb\tx\\x09y\n"
              "7\t\t\\xC0\\\\\\x0A\n"
              "5\ta\t\n"
              "8\t\t\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(XmlToolTest, XmlWritesTheLoadedDocument) {
    const TRun r = Run("xml", "<?xml version=\"1.0\"?>\n<r>\n  <i a='1&amp;2'>x &lt; y</i>\n</r>\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "<?xml version=\"1.0\"?><r><i a=\"1&amp;2\">x &lt; y</i></r>\n");
}

TEST_F(XmlToolTest, MalformedInputGivesTheToolkitMessage) {
    const std::string prefix = "\xCE\xF8\xE8\xE1\xEA\xE0 \xE2 XML-\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE5: ";
    TRun r = Run("xml", "<a></b>");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.compare(0, prefix.size(), prefix), 0) << r.err;
    r = Run("tokens", "<a></b>");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "4\ta\t\n");
    EXPECT_EQ(r.err.compare(0, prefix.size(), prefix), 0) << r.err;
    r = Run("xml", "<![CDATA[x]]>");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.compare(0, 5, "XML: "), 0) << r.err;
}

// The offset follows the message on the same line, for every command that
// loads a document and for the loader's own errors.
TEST_F(XmlToolTest, MalformedInputSaysWhere) {
    const struct {
        const char* mode;
        const char* input;
        const char* where;
    } cases[] = {
        {"xml", "<a>\n  <b></c>", " at byte 9\n"},
        {"tokens", "<a>\n  <b></c>", " at byte 9\n"},
        {"xml", "<a/>\n<![CDATA[x]]>", " at byte 5\n"},
        {"xml", "<a b='1", " at byte 7\n"},
        {"channels", "<opml>\n  <body></head>", " at byte 15\n"},
        {"feed", "<rss>\n  <channel></head>", " at byte 17\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.input);
        const TRun r = Run(c.mode, c.input);
        EXPECT_EQ(r.status, 1);
        const std::string where = c.where;
        ASSERT_GE(r.err.size(), where.size());
        EXPECT_EQ(r.err.substr(r.err.size() - where.size()), where);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
}

TEST_F(XmlToolTest, UsageAndMissingFile) {
    EXPECT_EQ(RunArgs("").status, 2);
    EXPECT_EQ(RunArgs("dump x").status, 2);
    const TRun r = RunArgs("xml '" + (dir_ / "missing.xml").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos);
}

}  // namespace
