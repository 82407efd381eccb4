/*
 * Builds all PDF objects as strings first, then joins them while noting each one's byte offset for
 * the cross-reference table. Numbers follow from the position in the list: catalog 1, page tree 2,
 * font 3, then page i at 4 + 2i and its content at 5 + 2i, so the order of the push_back calls
 * must match the references.
 */
#include "support/pdf_form.h"

#include <cstdio>
#include <vector>

namespace orveka::test {

std::string pdfForm(int pages, std::size_t bytesPerPage) {
  std::vector<std::string> objects;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pages; ++i) {
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R "
        ">> >> /Contents " +
        std::to_string(5 + 2 * i) + " 0 R >>");
    std::string content = "BT /F1 9 Tf 40 800 Td (Page " + std::to_string(i + 1) + ") Tj ET\n";
    // Stops at the first line that reaches the size. The height runs from 780 down to 66 and
    // starts again at the top after 120 lines.
    for (int line = 0; content.size() < bytesPerPage; ++line) {
      content += "BT /F1 6 Tf 40 " + std::to_string(780 - line % 120 * 6) + " Td (Clause " +
                 std::to_string(line) +
                 ": the customer agrees to the terms set out on this page.) Tj ET\n";
    }
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "endstream");
  }
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t n = 0; n < objects.size(); ++n) {
    offsets.push_back(out.size());
    out += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char entry[24];
    // An entry must be exactly 20 bytes, hence the space before the newline; object 1 starts at
    // offset 15.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace orveka::test
