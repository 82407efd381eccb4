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

// The export result of a link outcome at one stage: ORVEKA_OK for Ok; ORVEKA_PORT_FAILED for a
// port that failed and ORVEKA_CANCELLED for a cancel on the PC, at any stage; else the stage's
// failure. Every controller maps its link outcomes here, so a new outcome is placed once; this
// is the floor of the controllers, the first that makes the exports' results.
constexpr int callResult(CallStage stage, LinkStatus status) {
  if (status == LinkStatus::Ok) return ORVEKA_OK;
  if (status == LinkStatus::PortFailed) return ORVEKA_PORT_FAILED;
  if (status == LinkStatus::CancelledOnPc) return ORVEKA_CANCELLED;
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
