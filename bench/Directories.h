#pragma once
// Generated channel directories of the four shapes the benchmarks load, the
// same bytes on every platform (fixed seeds): the native benchmark and the
// Windows memory benchmark measure the same documents.
#include <cstddef>
#include <string>

namespace benchdocs {

enum TShape { shOpml, shRss, shRssFeeds, shOcs };
extern const char* const kShapeNames[4];

// A directory of the shape, of at most Size bytes (as many entries as fit): entities in some texts
// and values, CDATA in some RSS descriptions, a comment now and then.
std::string Generate(TShape Shape, size_t Size);

}  // namespace benchdocs
