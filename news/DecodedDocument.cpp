/*
 * Parses a fetched body from one of two streams, the caller's own or a local converted copy that
 * lives only until the load returns.
 */
#include "news/DecodedDocument.h"

#include <string>
#include <string_view>

#include "xml/XStream.h"
#include "xml/XXmlDom.h"

void LoadDecodedDocument(TXmlDDocument& doc, TMemoryStream& body, const TCharsetTable& table, TDecodedText& decoded) {
    const std::string_view bytes(body.Memory(), static_cast<size_t>(body.Size()));
    decoded = DecodeText(bytes, table);
    if (!decoded.Converted) {
        body.Seek(0);
        return doc.LoadFromStream(body);
    }
    TMemoryStream converted;
    converted.Write(decoded.Text.data(), decoded.Text.size());
    // The swap frees the buffer itself, where clear() may keep its capacity.
    std::string().swap(decoded.Text);  // the stream holds it now, while the document is built
    // Writing left the position at the end.
    converted.Seek(0);
    doc.LoadFromStream(converted);
}
