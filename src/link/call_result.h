#pragma once

#include "OrvekaSignPad.h"
#include "link/link_status.h"

namespace orveka {

// The stages of an exported call on the link, each with the result its failure gives.
enum class CallStage {
  Open,         // opening and setting up the port
  DeviceCheck,  // the device check before the request
  Request,      // the request and, where it is awaited on the caller's thread, its answer
};

// The export result of a link outcome at one stage: ORVEKA_OK for Ok, else the stage's failure.
// Every controller maps its link outcomes here, so a new outcome is placed once.
constexpr int callResult(CallStage stage, LinkStatus status) {
  if (status == LinkStatus::Ok) return ORVEKA_OK;
  switch (stage) {
    case CallStage::Open:
      return ORVEKA_PORT_FAILED;
    case CallStage::DeviceCheck:
      return ORVEKA_DEVICE_CHECK_FAILED;
    case CallStage::Request:
      return ORVEKA_REQUEST_FAILED;
  }
  return ORVEKA_REQUEST_FAILED;
}

}  // namespace orveka
