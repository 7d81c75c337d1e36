#pragma once
// The chemistry part of a cross-validation report: each test molecule's label
// and SMILES from the experiment's data set, and report.html, one
// self-contained page (styles and images inline, nothing fetched) with the
// tables, the plots, the spread calibration and the worst-predicted test
// molecules drawn with their atoms coloured by their contributions to the
// prediction of their fold's models.

#include "ReportExtras.h"

// What tarnelCV's and tarnel's main install with installReportExtras.
tarnel::ReportExtras chemistryReportExtras();

// Parts of the page, for tests.
std::string base64(const std::string& bytes);
