#include "ReportExtras.h"

#include <utility>

namespace {

ReportExtras& installed() {
  static ReportExtras extras;
  return extras;
}

}  // namespace

void installReportExtras(ReportExtras extras) { installed() = std::move(extras); }

const ReportExtras& reportExtras() { return installed(); }
