#pragma once
// A reference read from a document (a link, an xml:base, a page's <base>)
// made absolute against the address it is relative to, as browsers resolve
// them. Portable; linear in the lengths of the two.
#include <string>
#include <string_view>

// `reference` resolved against `base`. Blanks around the reference are
// dropped. A reference with a scheme of its own is kept as written (its dot
// segments removed); a relative one against a base without a scheme is
// given back as written, since nothing can make it absolute.
std::string ResolveWebAddress(std::string_view base, std::string_view reference);
