#pragma once
// A fetched document built from its text, decoded once before it is read:
// the toolkit reads UTF-8, and the bytes of another encoding may hold "<" or
// "&" inside a character. The directory download and the preview both build
// their documents here.
#include "text/TextDecoding.h"

class TMemoryStream;
class TXmlDDocument;

// Decodes `body` through `table` (DecodeText) into `decoded`, then loads
// `doc` from the converted text when the bytes had to change and from the
// body itself otherwise. `decoded` is filled before the load begins, so that
// the offset of an error the load raises can be mapped back into the body
// (BodyOffsetOf); its Text is let go once a stream holds it, before the
// document is built.
void LoadDecodedDocument(TXmlDDocument& doc, TMemoryStream& body, const TCharsetTable& table, TDecodedText& decoded);
