#pragma once
// Loading a document from a string, and the registries for one test's life.
#include "news/XMLNews.h"
#include "xml/XStream.h"
#include "xml/XXmlDom.h"

#include <string_view>

namespace news_test {

using Doc = TRef<TXmlDDocument>;

inline Doc Load(std::string_view xml) {
    Doc doc = MakeRef<TXmlDDocument>();
    TMemoryStream stream(xml);
    doc->LoadFromStream(stream);
    return doc;
}

// The registries exist while one of these lives, as they do between the
// start-up and the shutdown of the program.
struct TRegistries {
    TRegistries() { XMLNewsInitialize(); }
    ~TRegistries() { XMLNewsFinalize(); }
    TRegistries(const TRegistries&) = delete;
    TRegistries& operator=(const TRegistries&) = delete;
};

}  // namespace news_test
