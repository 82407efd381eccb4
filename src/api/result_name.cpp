#include "api/result_name.h"

#include "OrvekaSignPad.h"

namespace orveka {

const char* resultName(int result) {
  // A positive result is a signature function's success: the length of its sign data.
  if (result > 0) return "ORVEKA_OK";
  switch (result) {
    case ORVEKA_OK:
      return "ORVEKA_OK";
    case ORVEKA_PORT_FAILED:
      return "ORVEKA_PORT_FAILED";
    case ORVEKA_DEVICE_CHECK_FAILED:
      return "ORVEKA_DEVICE_CHECK_FAILED";
    case ORVEKA_REQUEST_FAILED:
      return "ORVEKA_REQUEST_FAILED";
    case ORVEKA_NO_ANSWER:
      return "ORVEKA_NO_ANSWER";
    case ORVEKA_CANCELLED:
      return "ORVEKA_CANCELLED";
    case ORVEKA_NOT_CONFIGURED:
      return "ORVEKA_NOT_CONFIGURED";
    default:
      return "unknown result";
  }
}

}  // namespace orveka
