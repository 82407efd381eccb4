// The signed PDF by qpdf: it reads the document and its objects; the update itself (new and
// changed objects, a cross-reference section, the trailer pointing back) is appended here, since
// qpdf writes whole files only.
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdio>
#include <map>
#include <stdexcept>

#include "pdf_drawing.h"
#include "pdf_tail.h"
#include "pdf_update.h"

namespace orveka::evidence {
namespace {

// update() writes this as the stamp's /NM and findSignature() looks for it, as it does for the key
// below: with either changed, documents signed earlier are no longer recognised.
constexpr const char* kAnnotationName = "orveka-signature";
constexpr const char* kLengthKey = "/OrvekaSignedLength";

// Fixed notation with two decimals, as PDF numbers have no exponent form: 72.5 becomes "72.50".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// What an object looks like, to find the ones the update changed: a stream by its dictionary
// (no stream of the document is rewritten), anything else whole.
std::string shapeOf(QPDFObjectHandle& object) {
  // Plain unparse() of an indirect object gives only its reference ("5 0 R"), the same before and
  // after an edit. Objects it refers to still show as references, so a change in one of them marks
  // that object alone.
  return object.isStream() ? object.getDict().unparse() : object.unparseResolved();
}

void appendText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Writes one object under its own number. Stream data is copied raw, still encoded, so the
// dictionary's /Filter keeps describing it.
void appendObject(std::vector<std::uint8_t>& out, QPDFObjectHandle object) {
  const QPDFObjGen id = object.getObjGen();
  appendText(out, std::to_string(id.getObj()) + " " + std::to_string(id.getGen()) + " obj\n");
  if (object.isStream()) {
    const std::shared_ptr<Buffer> data = object.getRawStreamData();
    // A copy, so that setting /Length does not alter the object in the document.
    QPDFObjectHandle dict = object.getDict().shallowCopy();
    dict.replaceKey("/Length",
                    QPDFObjectHandle::newInteger(static_cast<long long>(data->getSize())));
    appendText(out, dict.unparse() + "\nstream\n");
    out.insert(out.end(), data->getBuffer(), data->getBuffer() + data->getSize());
    appendText(out, "\nendstream\nendobj\n");
  } else {
    appendText(out, object.unparseResolved() + "\nendobj\n");
  }
}

// The signature value as written: placeholders the signer fills in once the file is whole.
std::string signatureValue(std::size_t* byteRangeAt, std::size_t* contentsAt) {
  // Both positions count from the start of this text: 80 for the byte range and 127 for the
  // contents. update() adds what stands before it.
  std::string text =
      "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached /ByteRange ";
  *byteRangeAt = text.size();
  // Ten digits for each number, so real values can be written over them without moving a byte that
  // the cross-reference offsets depend on.
  text += "[0 0000000000 0000000000 0000000000] /Contents ";
  *contentsAt = text.size();
  // Two hex digits for each byte: 24576 zeros, 24578 characters with the angle brackets.
  text += "<" + std::string(2 * SignatureRoom::kContentsBytes, '0') + "> >>";
  return text;
}

// A signature field for the whole document: its widget on the page (no appearance of its own,
// the stamp shows the signature) and the form's field list.
QPDFObjectHandle addSignatureField(QPDF& pdf, const QPDFObjectHandle& page,
                                   QPDFObjectHandle annotations) {
  // Only this object's number matters: update() writes the text of signatureValue() in place of
  // its content. It has to be indirect to get an object of its own in the update.
  QPDFObjectHandle value = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Sig >>"));
  QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /FT /Sig /T (Signature of the customer) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] "
      "/F 132 >>"));
  field.replaceKey("/V", value);
  field.replaceKey("/P", page);
  // Handles share the object they point to, so appending to this by-value parameter reaches the
  // page's own array.
  annotations.appendItem(field);
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle form = root.getKey("/AcroForm");
  // An existing form is kept and extended, with its other fields. A new one is linked from the
  // root, which thereby changes and is written again too.
  if (!form.isDictionary()) {
    form = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    root.replaceKey("/AcroForm", form);
  }
  QPDFObjectHandle fields = form.getKey("/Fields");
  if (!fields.isArray()) {
    fields = QPDFObjectHandle::newArray();
    form.replaceKey("/Fields", fields);
  }
  fields.appendItem(field);
  form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
  return value;
}

// Edits the document in memory, then writes out the objects whose text differs from a snapshot
// taken before the edits. Any new edit belongs between the snapshot and the second getAllObjects()
// call, or it is missing from the update.
bool update(QPDF& pdf, const std::vector<std::uint8_t>& original, const SignaturePlace& place,
            const std::vector<std::vector<RecordPoint>>& strokes,
            const std::vector<std::uint8_t>& embedded, bool sealed, std::vector<std::uint8_t>* out,
            std::string* error, SignatureRoom* room) {
  // Needed for the trailer's /Prev, the link to the older objects. Without it the update could not
  // lead back to them, so this is checked before any work.
  const auto previous = lastStartxref(original.data(), original.size());
  if (!previous) {
    *error = "the document has no startxref to update from";
    return false;
  }
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  if (place.page < 1 || static_cast<std::size_t>(place.page) > pages.size()) {
    *error = "the document has " + std::to_string(pages.size()) + " pages, not page " +
             std::to_string(place.page);
    return false;
  }
  // Must come before the first edit: a change already in the snapshot would look like the old
  // state and be left out. A page that gains an /Annots entry afterwards differs from its text
  // here and is written.
  std::map<QPDFObjGen, std::string> before;
  for (QPDFObjectHandle& object : pdf.getAllObjects()) before[object.getObjGen()] = shapeOf(object);

  // The appearance: the strokes as paths in a form the size of the rectangle.
  QPDFObjectHandle drawing =
      QPDFObjectHandle::newStream(&pdf, strokeDrawing(strokes, place.width, place.height));
  // The box starts at 0 0, so its third and fourth numbers are the width and height that
  // findSignature() reads back, rounded to two decimals.
  drawing.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 " +
                                              number(place.width) + " " + number(place.height) +
                                              "] /Resources << >> >>"));
  QPDFObjectHandle page = pages[static_cast<std::size_t>(place.page - 1)].getObjectHandle();
  // /Rect takes two corners, not a size: x 100, y 50, width 200, height 80 give [100.00 50.00
  // 300.00 130.00].
  QPDFObjectHandle annotation = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Annot /Subtype /Stamp /F 4 /NM (" + std::string(kAnnotationName) +
      ") /Contents (Signature) /Rect [" + number(place.x) + " " + number(place.y) + " " +
      number(place.x + place.width) + " " + number(place.y + place.height) + "] >>"));
  annotation.replaceKey("/P", page);
  annotation.replaceKey("/AP", QPDFObjectHandle::newDictionary({{"/N", drawing}}));
  QPDFObjectHandle annotations = page.getKey("/Annots");
  // A new array is stored directly in the page, so the page object changes. An existing indirect
  // array changes by itself and the page may stay as it was.
  if (!annotations.isArray()) {
    annotations = QPDFObjectHandle::newArray();
    page.replaceKey("/Annots", annotations);
  }
  annotations.appendItem(annotation);
  QPDFObjGen signatureValueId;
  // Without `room` no field is added and the id stays unset, which is why the writing loop tests
  // `room` before comparing ids.
  if (room != nullptr) signatureValueId = addSignatureField(pdf, page, annotations).getObjGen();

  // The record, with the length of the document it was given for.
  const std::string name = sealed ? kSealedRecordFileName : kRecordFileName;
  QPDFEFStreamObjectHelper file =
      QPDFEFStreamObjectHelper::createEFStream(pdf, std::string(embedded.begin(), embedded.end()));
  file.setSubtype(sealed ? "application/pkcs7-mime" : "application/json");
  QPDFFileSpecObjectHelper recordFile = QPDFFileSpecObjectHelper::createFileSpec(pdf, name, file);
  recordFile.setDescription("the signature's evidence record");
  // The update is only ever appended, so this many leading bytes of the signed file are the
  // original document. findSignature() returns the number as signedLength.
  recordFile.getObjectHandle().replaceKey(
      kLengthKey, QPDFObjectHandle::newInteger(static_cast<long long>(original.size())));
  QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(name, recordFile);

  // Every object that is new or changed, in object number order, then its cross-reference
  // entries and the trailer that leads back to the document's own.
  std::vector<std::uint8_t>& bytes = *out;
  bytes.clear();
  // The first object header must start on a line of its own. The added newline is part of the
  // update, so the offsets below count it.
  if (original.empty() || original.back() != '\n') appendText(bytes, "\n");
  std::map<int, std::size_t> offsets;
  int size = 0;
  // Listed again, since the edits have added objects that the snapshot does not know.
  std::vector<QPDFObjectHandle> objects = pdf.getAllObjects();
  for (QPDFObjectHandle& object : objects) {
    const QPDFObjGen id = object.getObjGen();
    // Taken over unchanged objects too, as /Size is one more than the highest object number in the
    // whole document: 42 when that is 41.
    size = std::max(size, id.getObj() + 1);
    const auto old = before.find(id);
    if (old != before.end() && old->second == shapeOf(object)) continue;
    // Offsets count from the start of the finished file: with an original of 10000 bytes and 250
    // bytes of update so far, the object is at 10250.
    offsets[id.getObj()] = original.size() + bytes.size();
    // Written from our own text and not by qpdf, so the placeholders' positions are known exactly.
    // They count from the start of the update, not of the file: after 500 bytes and the 9 of "42 0
    // obj\n", the byte range is at 500 + 9 + 80 = 589.
    if (room != nullptr && id == signatureValueId) {
      const std::string head = std::to_string(id.getObj()) + " 0 obj\n";
      std::size_t byteRangeAt = 0;
      std::size_t contentsAt = 0;
      const std::string value = signatureValue(&byteRangeAt, &contentsAt);
      room->byteRangeAt = bytes.size() + head.size() + byteRangeAt;
      room->contentsAt = bytes.size() + head.size() + contentsAt;
      appendText(bytes, head + value + "\nendobj\n");
      continue;
    }
    appendObject(bytes, object);
  }
  const std::size_t xref = original.size() + bytes.size();
  std::string table = "xref\n";
  // A cross-reference subsection covers consecutive object numbers only, so each run gets its own
  // header: objects 4, 5 and 9 give "4 2" and "9 1". The map keeps the numbers sorted, which the
  // run search relies on.
  for (auto run = offsets.begin(); run != offsets.end();) {
    auto end = run;
    int count = 0;
    while (end != offsets.end() && end->first == run->first + count) {
      ++end;
      ++count;
    }
    table += std::to_string(run->first) + " " + std::to_string(count) + "\n";
    for (; run != end; ++run) {
      char entry[24];
      // An entry must be exactly 20 bytes, as readers find entries by multiplying: 10 digits, a
      // space, 5 digits, a space, "n", a space and the newline.
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", run->second);
      table += entry;
    }
  }
  // Keeps entries such as /Root from the document's trailer. When that trailer is the dictionary
  // of a cross-reference stream, the keys removed here describe the stream and would be wrong in a
  // plain trailer, and /XRefStm belongs to the older section.
  QPDFObjectHandle trailer = pdf.getTrailer().shallowCopy();
  trailer.removeKey("/XRefStm");
  trailer.removeKey("/Type");
  trailer.removeKey("/Length");
  trailer.removeKey("/Filter");
  trailer.removeKey("/DecodeParms");
  trailer.removeKey("/W");
  trailer.removeKey("/Index");
  trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
  trailer.replaceKey("/Prev", QPDFObjectHandle::newInteger(static_cast<long long>(*previous)));
  table += "trailer\n" + trailer.unparse() + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  appendText(bytes, table);
  return true;
}

}  // namespace

bool signatureUpdate(const std::vector<std::uint8_t>& pdf, const SignaturePlace& place,
                     const std::vector<std::vector<RecordPoint>>& strokes,
                     const std::vector<std::uint8_t>& embedded, bool sealed,
                     std::vector<std::uint8_t>* out, std::string* error, SignatureRoom* room) {
  // Written as a negation so that NaN is refused too: `width <= 0` would be false for it.
  if (!(place.width > 0) || !(place.height > 0)) {
    *error = "the rectangle is empty";
    return false;
  }
  // qpdf reports failures by throwing. One thrown during writing can leave `out` and `room` partly
  // filled, so they count only when the result is true.
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    // qpdf reads from this memory without copying it, so `pdf` has to outlive `document`.
    document.processMemoryFile("the document", reinterpret_cast<const char*>(pdf.data()),
                               pdf.size());
    return update(document, pdf, place, strokes, embedded, sealed, out, error, room);
  } catch (const std::exception& e) {
    *error = std::string("qpdf: ") + e.what();
    return false;
  }
}

// Looks for what update() wrote: the embedded record, its length entry, the signature field if
// there is one, and the named stamp. A missing field is no error, but a missing record, length or
// stamp is.
std::optional<EmbeddedSignature> findSignature(const std::vector<std::uint8_t>& pdf,
                                               std::string* error) {
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("the signed document", reinterpret_cast<const char*>(pdf.data()),
                               pdf.size());
    EmbeddedSignature found;
    QPDFEmbeddedFileDocumentHelper files(document);
    std::shared_ptr<QPDFFileSpecObjectHelper> recordFile = files.getEmbeddedFile(kRecordFileName);
    // The plain name is tried first, so a document holding both gives the plain record. The name
    // it was found under is what sets `sealed`.
    if (!recordFile) {
      recordFile = files.getEmbeddedFile(kSealedRecordFileName);
      found.sealed = recordFile != nullptr;
    }
    if (!recordFile) {
      *error = "no evidence record is embedded";
      return std::nullopt;
    }
    QPDFObjectHandle length = recordFile->getObjectHandle().getKey(kLengthKey);
    // The sign is tested before the cast, since a negative number would turn into a huge unsigned
    // one. A length equal to the file's size is accepted.
    if (!length.isInteger() || length.getIntValue() < 0 ||
        static_cast<unsigned long long>(length.getIntValue()) > pdf.size()) {
      *error = "the embedded record does not say which document it belongs to";
      return std::nullopt;
    }
    found.signedLength = static_cast<std::size_t>(length.getIntValue());
    QPDFObjectHandle form = document.getRoot().getKey("/AcroForm");
    // Without a form this stays a non-array and the loop below does not run.
    QPDFObjectHandle fields = form.isDictionary() ? form.getKey("/Fields") : form;
    for (int i = 0; fields.isArray() && i < fields.getArrayNItems(); ++i) {
      QPDFObjectHandle value = fields.getArrayItem(i).getKey("/V");
      if (!value.isDictionary() || !value.getKey("/ByteRange").isArray() ||
          !value.getKey("/Contents").isString()) {
        continue;
      }
      QPDFObjectHandle range = value.getKey("/ByteRange");
      for (int j = 0; j < range.getArrayNItems(); ++j) {
        if (range.getArrayItem(j).isInteger()) {
          found.byteRange.push_back(range.getArrayItem(j).getIntValue());
        }
      }
      found.signature = value.getKey("/Contents").getStringValue();
    }
    // Decoded data here, unlike the raw copy in appendObject(), so the caller gets the record's
    // own bytes whatever filter the stream has.
    const std::shared_ptr<Buffer> data = recordFile->getEmbeddedFileStream().getStreamData();
    found.embedded.assign(data->getBuffer(), data->getBuffer() + data->getSize());
    // The first stamp with our name and a usable box ends the search. One without an appearance
    // stream or with a malformed box is passed over, and the search goes on.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(document).getAllPages()) {
      for (QPDFAnnotationObjectHelper& annotation : page.getAnnotations("/Stamp")) {
        QPDFObjectHandle object = annotation.getObjectHandle();
        if (!object.getKey("/NM").isString() ||
            object.getKey("/NM").getUTF8Value() != kAnnotationName) {
          continue;
        }
        QPDFObjectHandle appearance = annotation.getAppearanceStream("/N");
        QPDFObjectHandle box = appearance.isStream() ? appearance.getDict().getKey("/BBox")
                                                     : QPDFObjectHandle::newNull();
        if (!box.isArray() || box.getArrayNItems() != 4) continue;
        found.width = box.getArrayItem(2).getNumericValue();
        found.height = box.getArrayItem(3).getNumericValue();
        const std::shared_ptr<Buffer> drawn = appearance.getStreamData();
        found.drawing.assign(reinterpret_cast<const char*>(drawn->getBuffer()), drawn->getSize());
        return found;
      }
    }
    *error = "no signature appearance is on any page";
    return std::nullopt;
  } catch (const std::exception& e) {
    *error = std::string("qpdf: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace orveka::evidence
