#include "CvReportPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "AtomicFile.h"
#include "ContributionDrawing.h"
#include "CsvReader.h"
#include "Console.h"
#include "DataSet.h"
#include "ExplanationFiles.h"
#include "General.h"
#include "Error.h"
#include "HtmlText.h"
#include "NumberText.h"
#include "RecordMolecule.h"
#include "Model.h"
#include "SpreadCalibration.h"
#include "TextHelpers.h"

namespace tarnel {


namespace {

// Fixed decimals; "n/a" for a value that is not a number.
std::string fixedText(double value, int decimals) { return tarnel::fixedText(value, decimals, "n/a"); }

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The experiment's data set, read quietly. Throws Fatal when it cannot be read.
std::unique_ptr<DataSet> readDataSet(const Experiment& e) {
  const std::string path = e.at("data/" + e.data);
  std::ifstream in(path);
  if (!in) fatal("cannot open " + path + "\n");
  std::ostringstream quiet;
  const ConsoleRedirect redirect(quiet);
  return std::make_unique<DataSet>(in, 1, path);
}

// The side file `tarnel cv` writes beside the data set: index,id,smiles per
// molecule, as the input gave them. Empty when there is none.
std::vector<std::pair<std::string, std::string>> sideFile(const Experiment& e) {
  std::vector<std::pair<std::string, std::string>> molecules;
  std::ifstream in(e.at("data/" + e.data + ".molecules.csv"), std::ios::binary);
  if (!in) return molecules;
  CsvReader reader(in, ',');
  CsvRow row;
  if (!reader.readRow(row) || row.fields.size() < 3 || row.fields[1] != "id" || row.fields[2] != "smiles") return {};
  while (reader.readRow(row)) {
    if (row.fields.size() < 3 || row.fields[0] != std::to_string(molecules.size())) return {};
    molecules.emplace_back(row.fields[1], row.fields[2]);
  }
  return molecules;
}

// Label and SMILES as the input gave them when `tarnel cv` made the
// experiment; else the record's name and RDKit's SMILES of the record.
void describe(const Experiment& e, std::vector<PredictionRow>& rows) {
  try {
    const std::unique_ptr<DataSet> data = readDataSet(e);
    const auto side = sideFile(e);
    const bool useSide = static_cast<int>(side.size()) == data->numMolecules;
    for (PredictionRow& r : rows) {
      if (r.index < 0 || r.index >= data->numMolecules) continue;
      const Molecule& m = *data->molecules[r.index];
      r.label = useSide && !side[r.index].first.empty() ? side[r.index].first : m.token;
      r.smiles = useSide ? side[r.index].second : recordSmiles(m);
    }
  } catch (const Fatal& f) {
    std::cerr << "tarnelCV report: labels and SMILES are left out: " << f.message();
  }
}

std::string imageTag(const std::string& bytes, const std::string& type, const std::string& alt, int width) {
  return "<img src=\"data:" + type + ";base64," + base64(bytes) + "\" alt=\"" + tarnel::htmlEscaped(alt) + "\"" +
         (width > 0 ? " width=\"" + std::to_string(width) + "\"" : std::string()) + ">";
}

// One worst-predicted molecule of one target, to be drawn.
struct WorstRow {
  int index = 0, fold = 0;
  std::string label;
  std::size_t target = 0;
  double predicted = 0;  // the report's prediction of the target (with a trees head, the whole model's)
  std::string picture;   // an <img> tag, or why there is none
};

// The fold's models, as `tarnel cv` keeps them under models/ or as tarnelCV's runs keep their weights.
std::unique_ptr<const Model> foldModel(const Experiment& e, int fold) {
  const std::string dir = e.at("models/fold" + std::to_string(fold));
  if (std::ifstream(dir + "/manifest").good()) return std::make_unique<const Model>(dir);
  std::vector<SeedModelPaths> seeds;
  for (int m = 0; m < e.models; ++m) seeds.push_back({e.at(e.modelDir(0, m)), e.at(e.modelDir(fold, m))});
  return Model::openRunLayout(seeds, ConversionSettings());
}

// Pictures of the worst molecules, explained fold by fold with the fold's
// models (each fold's models loaded once, for every target), each with its
// atoms coloured by their contributions to its row's target.
void drawWorst(const HtmlReportInput& in, DataSet& data, std::vector<WorstRow>& worst) {
  const Experiment& e = *in.experiment;
  std::map<int, std::map<std::size_t, std::vector<std::size_t>>> byFold;  // fold, target: rows of `worst`
  for (std::size_t i = 0; i < worst.size(); ++i) byFold[worst[i].fold][worst[i].target].push_back(i);
  for (const auto& [fold, byTarget] : byFold) {
    std::unique_ptr<const Model> model;
    try {
      model = foldModel(e, fold);
    } catch (const Fatal& f) {
      for (const auto& [target, members] : byTarget)
        for (std::size_t i : members) worst[i].picture = tarnel::htmlEscaped(std::string("not drawn: ") + f.message());
      continue;
    }
    const bool logit = model->classification();
    const std::string units = logit ? "logit" : in.label;
    for (const auto& [target, members] : byTarget) {
      std::vector<Molecule*> molecules;
      for (std::size_t i : members) molecules.push_back(data.molecules[worst[i].index].get());
      std::vector<ExplainedMolecule> explained;
      try {
        explained = model->explain(molecules.data(), static_cast<int>(molecules.size()), OutputSplitter::kDefaultPanels,
                                   OutputSplitter::kDefaultTolerance, static_cast<int>(target));
      } catch (const Fatal& f) {
        for (std::size_t i : members) worst[i].picture = tarnel::htmlEscaped(std::string("not drawn: ") + f.message());
        continue;
      }
      for (std::size_t k = 0; k < members.size(); ++k) {
        WorstRow& w = worst[members[k]];
        if (!explained[k].ok()) {
          w.picture = tarnel::htmlEscaped("not drawn: " + explained[k].status);
          continue;
        }
        const auto mol = recordToRdkit(*molecules[k]);
        ContributionPicture p;
        p.contributions = explained[k].result.mean.atoms;
        p.caption = pictureCaption(w.label.empty() ? "molecule " + std::to_string(w.index) : w.label,
                                   explained[k].result.mean, explained[k].result.spread, units, logit,
                                   model->needsSmiles() ? w.predicted : std::nan(""));
        p.units = units;
        p.width = 420;
        p.height = 440;
        const std::string png = drawContributionsPng(*mol, p);
        w.picture = png.empty() ? imageTag(drawContributionsSvg(*mol, p), "image/svg+xml", w.label, 0)
                                : imageTag(png, "image/png", w.label, 0);
      }
    }
  }
}

// drawWorst on the experiment's data set, or every row saying why there is none.
void drawWorst(const HtmlReportInput& in, std::vector<WorstRow>& worst) {
  try {
    const std::unique_ptr<DataSet> data = readDataSet(*in.experiment);
    drawWorst(in, *data, worst);
  } catch (const Fatal& f) {
    for (WorstRow& w : worst) w.picture = tarnel::htmlEscaped(std::string("not drawn: ") + f.message());
  }
}

// Why a test molecule's prediction deserves a second look: its measured value
// outside its prediction interval, or the molecule outside the model's domain.
std::string moleculeFlags(double measured, double lower, double upper, int outOfDomain) {
  std::string flags;
  if (!std::isnan(measured) && !std::isnan(lower) && !(lower <= measured && measured <= upper))
    flags += "<span class=\"flag\">outside interval</span>";
  if (outOfDomain == 1) flags += std::string(flags.empty() ? "" : " ") + "<span class=\"flag\">out of domain</span>";
  return flags;
}

// The page's count of flagged test molecules ("" without intervals or a domain).
std::string flagCounts(const std::vector<PredictionRow>& rows) {
  int intervals = 0, outside = 0, domain = 0, out = 0;
  for (const PredictionRow& r : rows) {
    if (!std::isnan(r.lower)) {
      ++intervals;
      outside += r.lower <= r.measured && r.measured <= r.upper ? 0 : 1;
    }
    if (r.outOfDomain >= 0) {
      ++domain;
      out += r.outOfDomain;
    }
  }
  if (intervals == 0 && domain == 0) return "";
  std::string t = "<h2>Flagged test molecules</h2>\n<p>";
  if (intervals > 0)
    t += std::to_string(outside) + " of " + std::to_string(intervals) +
         " test molecules have their measured value <span class=\"flag\">outside interval</span> (their fold's "
         "prediction interval). ";
  if (domain > 0)
    t += std::to_string(out) + " of " + std::to_string(domain) +
         " are <span class=\"flag\">out of domain</span>: no training molecule of their fold looks like them "
         "(similarity or learned descriptor beyond what 95 % of the validation molecules had); read their "
         "predictions with care.";
  return t + "</p>\n";
}

const char* const kStyle =
    "body{font-family:sans-serif;margin:24px;color:#222;max-width:1200px}"
    "h1{font-size:22px}h2{font-size:18px;margin-top:28px}"
    "pre{background:#f6f6f6;padding:10px;overflow-x:auto;font-size:13px}"
    "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:4px 6px;vertical-align:middle;font-size:14px}"
    "th{background:#eee}td.num{text-align:right;font-variant-numeric:tabular-nums}"
    "td.smiles{min-width:150px;max-width:260px;word-break:break-all;font-family:monospace;font-size:12px}"
    "td.label{min-width:100px;max-width:150px;overflow-wrap:anywhere}"
    "img{max-width:100%}.plots img{margin:6px 0;border:1px solid #ddd}"
    // The pictures at their own size, their captions readable; the text columns give way.
    "td.picture{min-width:420px;padding:2px}td.picture img{max-width:none}"
    ".flag{background:#fde2d8;color:#8a2a0a;border-radius:3px;padding:0 4px;white-space:nowrap;font-size:12px}";

// The page's head and title.
std::string pageStart(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + tarnel::htmlEscaped(title) +
         "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + tarnel::htmlEscaped(title) + "</h1>\n";
}

// The plots drawn, inline ("" for none).
std::string plotsSection(const std::vector<std::string>& plots) {
  if (plots.empty()) return "";
  std::string h = "<h2>Plots</h2>\n<div class=\"plots\">\n";
  for (const std::string& plot : plots) {
    const std::string bytes = readBytes(plot);
    if (!bytes.empty()) h += imageTag(bytes, "image/png", plot, 0) + "<br>\n";
  }
  return h + "</div>\n";
}

// Writes report.html into outDir; answers its path.
std::string savePage(const std::string& outDir, const std::string& html) {
  const std::string path = outDir + "/report.html";
  AtomicFile file(path, std::ios::out | std::ios::binary);
  if (!file.isOpen()) fatal("cannot write " + path + "\n");
  file.stream() << html;
  file.commit();
  return path;
}

std::string writePage(const HtmlReportInput& in) {
  const Experiment& e = *in.experiment;
  const Summary& s = *in.summary;
  std::vector<const PredictionRow*> ranked;
  for (const PredictionRow& r : s.rows)
    if (std::isfinite(r.predicted - r.measured)) ranked.push_back(&r);
  std::stable_sort(ranked.begin(), ranked.end(), [](const PredictionRow* a, const PredictionRow* b) {
    return std::fabs(a->predicted - a->measured) > std::fabs(b->predicted - b->measured);
  });
  if (ranked.size() > static_cast<std::size_t>(in.worst)) ranked.resize(static_cast<std::size_t>(in.worst));
  std::vector<WorstRow> worst;
  for (const PredictionRow* r : ranked) worst.push_back({r->index, r->fold, r->label, 0, r->predicted, ""});
  drawWorst(in, worst);

  const SpreadCalibration c = spreadCalibration(s.rows, e.models);
  std::ostringstream h;
  const std::string title = "Cross-validation of " + e.testDir() + " (data/" + e.data + ")";
  h << pageStart(title)
    << "<p>" << e.folds << " folds &times; " << counted(e.models, "model") << ", " << s.pooledEnsemble.n
    << " test molecules. Pooled ensemble RMSE " << fixedText(s.pooledEnsemble.rmse, 3) << ", r&sup2; "
    << fixedText(s.pooledEnsemble.r2, 3) << " (" << tarnel::htmlEscaped(in.label) << ").</p>\n"
    << "<h2>Summary</h2>\n<pre>" << tarnel::htmlEscaped(in.summaryText) << "</pre>\n";
  h << "<h2>Spread calibration</h2>\n";
  if (e.models < 2) {
    h << "<p>Not available: one model per fold has no spread.</p>\n";
  } else {
    h << "<table>\n<tr><th>test molecules</th><th>|error| &le; 1 spread</th><th>|error| &le; 2 spreads</th>"
      << "<th>correlation of |error| and spread</th></tr>\n<tr><td class=\"num\">" << c.n << "</td><td class=\"num\">"
      << fixedText(c.withinOne, 3) << "</td><td class=\"num\">" << fixedText(c.withinTwo, 3) << "</td><td class=\"num\">"
      << fixedText(c.correlation, 3) << "</td></tr>\n</table>\n"
      << "<p>The spread is the sample standard deviation of a fold's " << e.models
      << " model predictions. Were the errors normal with that standard deviation, the shares would be 0.683 and "
         "0.954.</p>\n";
  }
  h << plotsSection(in.plots);
  h << flagCounts(s.rows);
  h << "<h2>The " << worst.size() << " worst-predicted test molecules</h2>\n"
    << "<p>Atoms coloured by their contribution to the prediction of their fold's models (mean over the models): "
       "blue raises the predicted value, red lowers it; the contributions add up to the prediction minus the "
       "prediction for an empty molecule and the logP term.</p>\n"
    << "<table>\n<tr><th>#</th><th>molecule</th><th>label</th><th>SMILES</th><th>fold</th><th>measured</th>"
    << "<th>predicted</th><th>error</th><th>spread</th><th>flags</th><th>structure</th></tr>\n";
  for (std::size_t i = 0; i < worst.size(); ++i) {
    const PredictionRow& r = *ranked[i];
    h << "<tr><td class=\"num\">" << i + 1 << "</td><td class=\"num\">" << r.index << "</td><td class=\"label\">"
      << tarnel::htmlEscaped(r.label) << "</td><td class=\"smiles\">" << tarnel::htmlEscaped(r.smiles) << "</td><td class=\"num\">"
      << r.fold << "</td><td class=\"num\">" << fixedText(r.measured, 2) << "</td><td class=\"num\">"
      << fixedText(r.predicted, 2) << "</td><td class=\"num\">" << fixedText(r.predicted - r.measured, 2)
      << "</td><td class=\"num\">" << fixedText(r.spread, 2) << "</td><td>"
      << moleculeFlags(r.measured, r.lower, r.upper, r.outOfDomain) << "</td><td class=\"picture\">" << worst[i].picture
      << "</td></tr>\n";
  }
  h << "</table>\n</body>\n</html>\n";
  return savePage(in.outDir, h.str());
}

std::string scoresTable(const EndpointSummary& s) {
  std::ostringstream h;
  const auto cell = [&h](double v) { h << "<td class=\"num\">" << fixedText(v, 3) << "</td>"; };
  if (s.target.classification) {
    h << "<table>\n<tr><th></th><th>n</th><th>AUROC</th><th>AUPRC</th><th>accuracy</th><th>MCC</th><th>Brier</th></tr>\n";
    for (const auto& [name, c] : {std::make_pair("ensemble", &s.ensembleClassification),
                                  std::make_pair("single", &s.singleClassification)}) {
      h << "<tr><th>" << name << "</th><td class=\"num\">" << s.n << "</td>";
      for (const double v : {c->auroc, c->auprc, c->accuracy, c->mcc, c->brier}) cell(v);
      h << "</tr>\n";
    }
    h << "</table>\n<p>" << s.ensembleClassification.positives << " of " << s.n
      << " labelled test molecules are of class 1. AUPRC is the average precision; accuracy and MCC at 0.5. "
      << "Ensemble: the mean probability over a fold's models; single: the mean over the models of each model's "
         "pooled score. Calibration of the ensemble: Brier "
      << fixedText(s.ensembleClassification.brier, 3) << ", ECE " << fixedText(s.ece, 3) << " (10 equal-width bins)";
    if (!s.calibratedReliability.empty())
      h << "; recalibrated on each fold's validation molecules (Platt scaling): Brier " << fixedText(s.calibratedBrier, 3)
        << ", ECE " << fixedText(s.calibratedEce, 3);
    h << ".</p>\n";
  } else {
    h << "<table>\n<tr><th></th><th>n</th><th>RMSE</th><th>MAE</th><th>R&sup2;</th><th>Spearman &rho;</th></tr>\n";
    for (const auto& [name, r] : {std::make_pair("ensemble", &s.ensembleRegression),
                                  std::make_pair("single", &s.singleRegression)}) {
      h << "<tr><th>" << name << "</th><td class=\"num\">" << s.n << "</td>";
      for (const double v : {r->rmse, r->mae, r->r2, r->spearman}) cell(v);
      h << "</tr>\n";
    }
    h << "</table>\n<p>R&sup2; is 1 &minus; SS<sub>res</sub>/SS<sub>tot</sub> (not a squared correlation).";
    if (!std::isnan(s.coverage))
      h << " Prediction intervals: coverage " << fixedText(s.coverage, 3) << ", mean width " << fixedText(s.width, 3) << ".";
    h << "</p>\n";
  }
  if (!s.bySimilarity.empty()) {
    h << "<table>\n<tr><th>similarity</th>";
    for (const SimilarityScore& b : s.bySimilarity)
      h << "<th>" << fixedText(b.low, 1) << "&ndash;" << fixedText(b.high, 1) << "</th>";
    h << "</tr>\n<tr><th>n</th>";
    for (const SimilarityScore& b : s.bySimilarity) h << "<td class=\"num\">" << b.n << "</td>";
    h << "</tr>\n<tr><th>" << (s.target.classification ? "AUROC" : "RMSE") << "</th>";
    for (const SimilarityScore& b : s.bySimilarity) cell(b.score);
    h << "</tr>\n</table>\n";
  }
  return h.str();
}

// The page of several targets or of a classification target: per target its
// scores, and its worst-predicted test molecules with their flags.
std::string writeEndpointsPage(const HtmlReportInput& in) {
  const Experiment& e = *in.experiment;
  const std::vector<EndpointSummary>& targets = *in.endpoints;
  const std::vector<EndpointRow>& rows = *in.rows;
  std::ostringstream h;
  const std::string title = "Cross-validation of " + e.testDir() + " (data/" + e.data + ")";
  int outOfDomain = 0, withDomain = 0;
  for (const EndpointRow& r : rows) {
    withDomain += r.outOfDomain >= 0 ? 1 : 0;
    outOfDomain += r.outOfDomain == 1 ? 1 : 0;
  }
  h << pageStart(title)
    << "<p>" << e.folds << " folds &times; " << counted(e.models, "model") << ", " << rows.size() << " test molecules, "
    << targets.size() << (targets.size() == 1 ? " target" : " targets") << ".";
  if (withDomain > 0)
    h << " " << outOfDomain << " of " << withDomain
      << " test molecules are <span class=\"flag\">out of domain</span>: no training molecule of their fold looks "
         "like them; read their predictions with care.";
  h << "</p>\n<h2>Summary</h2>\n<pre>" << tarnel::htmlEscaped(in.summaryText) << "</pre>\n";
  h << plotsSection(in.plots);
  // Every target's worst molecules, drawn together: each fold's models are loaded once.
  std::vector<std::vector<const EndpointRow*>> ranked(targets.size());
  std::vector<WorstRow> worst;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    for (const EndpointRow& r : rows)
      if (std::isfinite(r.predicted[t] - r.measured[t])) ranked[t].push_back(&r);
    const auto error = [t](const EndpointRow* r) { return std::fabs(r->predicted[t] - r->measured[t]); };
    std::stable_sort(ranked[t].begin(), ranked[t].end(),
                     [&error](const EndpointRow* a, const EndpointRow* b) { return error(a) > error(b); });
    if (ranked[t].size() > static_cast<std::size_t>(in.worst)) ranked[t].resize(static_cast<std::size_t>(in.worst));
    for (const EndpointRow* r : ranked[t]) worst.push_back({r->index, r->fold, r->label, t, r->predicted[t], ""});
  }
  drawWorst(in, worst);
  std::size_t drawn = 0;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const EndpointSummary& s = targets[t];
    h << "<h2>" << tarnel::htmlEscaped(s.target.name) << " (" << (s.target.classification ? "classification" : "regression")
      << ")</h2>\n" << scoresTable(s);
    h << "<p>The " << ranked[t].size() << " test molecules predicted worst for this target"
      << (s.target.classification ? " (largest |probability &minus; label|)" : "")
      << ", their atoms coloured by their contribution to " << (s.target.classification ? "the logit" : "the prediction")
      << " of their fold's models for it (mean over the models): blue raises "
      << (s.target.classification ? "the log-odds of class 1" : "the predicted value")
      << ", red lowers it.</p>\n"
      << "<table>\n<tr><th>#</th><th>molecule</th><th>label</th><th>SMILES</th><th>fold</th><th>measured</th>"
      << "<th>predicted</th><th>spread</th><th>flags</th><th>structure</th></tr>\n";
    for (std::size_t i = 0; i < ranked[t].size(); ++i) {
      const EndpointRow& r = *ranked[t][i];
      h << "<tr><td class=\"num\">" << i + 1 << "</td><td class=\"num\">" << r.index << "</td><td class=\"label\">"
        << tarnel::htmlEscaped(r.label) << "</td><td class=\"smiles\">" << tarnel::htmlEscaped(r.smiles)
        << "</td><td class=\"num\">" << r.fold << "</td><td class=\"num\">" << fixedText(r.measured[t], 2)
        << "</td><td class=\"num\">" << fixedText(r.predicted[t], 2) << "</td><td class=\"num\">"
        << fixedText(r.spread[t], 2) << "</td><td>" << moleculeFlags(r.measured[t], r.lower[t], r.upper[t], r.outOfDomain)
        << "</td><td class=\"picture\">" << worst[drawn++].picture << "</td></tr>\n";
    }
    h << "</table>\n";
  }
  h << "</body>\n</html>\n";
  return savePage(in.outDir, h.str());
}

}  // namespace

std::string base64(const std::string& bytes) {
  static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       (two ? static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 : 0u);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += two ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

ReportExtras chemistryReportExtras() {
  ReportExtras extras;
  extras.describe = describe;
  extras.html = [](const HtmlReportInput& in) {
    try {
      return in.endpoints != nullptr ? writeEndpointsPage(in) : writePage(in);
    } catch (const Fatal& f) {
      throw tarnel::Error("report.html: " + tarnel::messageLine(f));
    }
  };
  return extras;
}

}  // namespace tarnel
