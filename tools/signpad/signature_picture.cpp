/*
 * Asks for the library's error text before touching the file, and from it chooses between a
 * partial failure and a decoded picture with its preview.
 */
#include "signature_picture.h"

#include "exit_status.h"
#include "library_error.h"
#include "picture_preview.h"

namespace orveka::signpad {

void addSignaturePicture(CallReport& report, const std::string& path) {
  const std::string why = libraryErrorDetail();
  if (!why.empty()) {
    report.partFailed(kExitNoPicture,
                      "the sign data came, but no picture was written to " + path + ": " + why);
    return;
  }
  SignRowImage image{};
  if (!readSignatureBmp(path, &image)) return;
  // Reached only once the file has decoded, so the path and the preview enter the report together.
  report.outputs().addNote("bmp", path);
  report.setPreview(previewRowImage(image));
}

}  // namespace orveka::signpad
