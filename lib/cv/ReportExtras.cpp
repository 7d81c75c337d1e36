/*
 * Keeps one ReportExtras for the whole process, created on first use and replaced whole by each
 * installation.
 */
#include "ReportExtras.h"

#include <utility>

namespace tarnel {

namespace {

ReportExtras& installed() {
  static ReportExtras extras;
  return extras;
}

}  // namespace

void installReportExtras(ReportExtras extras) { installed() = std::move(extras); }

const ReportExtras& reportExtras() { return installed(); }

}  // namespace tarnel
