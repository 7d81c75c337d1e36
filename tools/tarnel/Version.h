#pragma once

namespace tarnel {
// The version `tarnel` reports and records in every model directory it writes.
inline const char* kTarnelVersion = "0.1.0";

}  // namespace tarnel
