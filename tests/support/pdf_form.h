#pragma once

#include <string>

namespace orveka::test {

// A PDF form of `pages` A4 pages, each with a content stream of about `bytesPerPage` bytes of
// text, one classic cross-reference table: a document to sign, written without a PDF library.
std::string pdfForm(int pages, std::size_t bytesPerPage);

}  // namespace orveka::test
