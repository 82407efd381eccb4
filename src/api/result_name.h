#pragma once

namespace orveka {

// orveka_result_name: the header's name of a result code, static storage.
const char* resultName(int result);

}  // namespace orveka
