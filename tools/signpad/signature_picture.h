#pragma once

#include <string>

#include "call_report.h"

namespace orveka::signpad {

// After a signature's sign data came: the picture written at `path` in the report (its path
// and a preview), or, when the library's error line says none was written, the warning and
// the status kExitNoPicture (a file at the path would then be an earlier one).
void addSignaturePicture(CallReport& report, const std::string& path);

}  // namespace orveka::signpad
