#pragma once

#include "OrvekaSignPad.h"
#include "link/link_status.h"

namespace orveka {

// Link outcomes that end the call wherever they come: the port failed under it (the pad or its
// adapter gone), or orveka_cancel ended the wait.
inline bool endsTheCall(LinkStatus status) {
  return status == LinkStatus::PortFailed || status == LinkStatus::CancelledOnPc;
}

// The export result of a stage's link outcome: ORVEKA_OK, ORVEKA_PORT_FAILED for a failed port
// and ORVEKA_CANCELLED for a cancel on the PC at any stage, else the stage's own failure.
inline int stageResult(LinkStatus status, int stageFailure) {
  switch (status) {
    case LinkStatus::Ok:
      return ORVEKA_OK;
    case LinkStatus::PortFailed:
      return ORVEKA_PORT_FAILED;
    case LinkStatus::CancelledOnPc:
      return ORVEKA_CANCELLED;
    default:
      return stageFailure;
  }
}

}  // namespace orveka
