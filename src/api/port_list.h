#pragma once

#include <string>
#include <vector>

#include "settings/port_listing.h"

namespace orveka {

// The ports as the JSON array orveka_list_ports hands out (its shape is documented there).
std::string portListJson(const std::vector<ListedPort>& ports);

// orveka_list_ports: the whole JSON text into `json` when it fits with its terminator, nothing
// otherwise; the text's length (the error line emptied), or ORVEKA_REQUEST_FAILED for a bad
// buffer (the error line says why).
int copyPortList(char* json, int size);

}  // namespace orveka
