#pragma once
// The toolkit's error messages in English, for a window that shows a user why
// a document could not be read. The messages themselves stay as they are
// (Windows-1251 Russian); this only translates them for display.
#include <string>

// The English text of one of the toolkit's messages (EXmlError::what()): the
// fixed part translated, the names and figures it carries kept. A message
// the toolkit does not raise comes back as a general English text, never as
// Russian bytes.
std::string XmlMessageInEnglish(const std::string& message);
