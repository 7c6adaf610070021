// lookfar-xml: shows what the XML toolkit makes of a file.
//   lookfar-xml tokens FILE   one token a line: kind number, name, value
//   lookfar-xml xml FILE      the loaded document written back with GetXml
//   lookfar-xml channels FILE, feed FILE, sort COLUMN asc|desc FILE
//                             what the channel parsers make of it (NewsCommands.h)
// Malformed input: the toolkit's message (Windows-1251) on standard error,
// followed by " at byte N" (where in the file it was found), exit status 1.
// Bad usage: exit status 2.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tools/NewsCommands.h"
#include "xml/XXml.h"
#include "xml/XXmlDom.h"

namespace {

// Bytes below 32 and above 126 as \xHH, and the backslash doubled, so that a
// line holds exactly one token and tabs only separate its fields.
std::string Escaped(const std::string& S) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(S.size());
    for (char c : S) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

bool ReadFile(const char* Path, TMemoryStream& Out) {
    std::FILE* f = std::fopen(Path, "rb");
    if (!f) return false;
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) Out.WriteBuffer(block, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    Out.Seek(0);
    return ok;
}

void Write(const std::string& S) {
    fwrite(S.data(), 1, S.size(), stdout);
}

int Tokens(TMemoryStream& Stream) {
    TXmlReader reader;
    reader.Open(&Stream, false);
    for (;;) {
        const TXmlTokenKind k = reader.ReadToken();
        Write(std::to_string(static_cast<int>(k)) + "\t" + Escaped(reader.Name) + "\t" +
              Escaped(reader.Value) + "\n");
        if (k == tkEndOfInput) return 0;
    }
}

int Xml(TMemoryStream& Stream) {
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    doc->LoadFromStream(Stream);
    Write(doc->GetXml());
    Write("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The output is bytes: no line-break translation.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    if (argc >= 2 && IsNewsCommand(argv[1])) return RunNewsCommand(argc, argv, std::cout, std::cerr);
    if (argc != 3 || (std::strcmp(argv[1], "tokens") != 0 && std::strcmp(argv[1], "xml") != 0)) {
        fprintf(stderr, "usage: lookfar-xml tokens FILE\n       lookfar-xml xml FILE\n"
                "       lookfar-xml channels FILE | feed FILE | sort COLUMN asc|desc FILE\n");
        return 2;
    }
    TMemoryStream stream;
    if (!ReadFile(argv[2], stream)) {
        fprintf(stderr, "lookfar-xml: cannot read %s\n", argv[2]);
        return 1;
    }
    try {
        return std::strcmp(argv[1], "tokens") == 0 ? Tokens(stream) : Xml(stream);
    } catch (const std::exception& e) {
        fflush(stdout);
        fprintf(stderr, "%s\n", DescribeError(e).c_str());
        return 1;
    }
}
