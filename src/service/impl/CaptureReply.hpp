// Folding the RD service's reply to a capture into a forwarding result.
#pragma once

#include "model/ForwardResult.hpp"

#include <cstdint>
#include <string>

namespace quorvane::service::impl {

// The one result of every failed capture: 500, 500, "RD CAPTURE failed", "RD CAPTURE failed: ".
model::ForwardResult captureFailure();

// The reply result (`status`, the errCode and errInfo of the first element whose local name is "Resp", the
// whole `replyText`) when the text reads as XML up to that element and its errCode is a 32-bit decimal;
// the failure result otherwise. Nothing after the Resp start tag is read.
model::ForwardResult readCaptureReply(std::int32_t status, std::string replyText);

}  // namespace quorvane::service::impl
