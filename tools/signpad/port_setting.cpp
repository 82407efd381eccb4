/*
 * Accepts exactly COM1 to COM255, in capitals.
 */
#include "port_setting.h"

namespace orveka::signpad {

bool PortSetting::validName(const std::string& name) {
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return false;
  // Refuses COM0 as well as leading zeros such as COM01, so each port has one spelling.
  if (name[3] == '0') return false;
  unsigned number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    number = number * 10 + static_cast<unsigned>(name[i] - '0');
  }
  return number >= 1 && number <= 255;
}

}  // namespace orveka::signpad
