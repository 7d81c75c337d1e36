/*
 * Scores the candidates of a search, orders them and writes them as a text table or CSV.
 * scoreCandidates counts the flag files of a candidate's runs and reads its results once they are
 * all there; ranked sorts the scores; the two writers print them in the order they are given.
 * CandidateScore::index ties a score to its entry in the candidates list after sorting, so the
 * writers need the same list the search was built from.
 */
#include "SearchTable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "Metrics.h"
#include "General.h"
#include "NumberText.h"
#include "Results.h"
#include "Summary.h"

namespace tarnel {

namespace fs = std::filesystem;

// With 3 seeds, candidate 2 has models 6 to 8 in each fold, so a search of 5 folds gives it 15
// runs.
std::vector<CandidateScore> scoreCandidates(const Experiment& search, int candidates, int seeds) {
  std::vector<CandidateScore> scores;
  for (int c = 0; c < candidates; ++c) {
    CandidateScore s;
    s.index = c;
    s.runs = search.folds * seeds;
    for (int f = 0; f < search.folds; ++f)
      for (int m = c * seeds; m < (c + 1) * seeds; ++m)
        if (fs::exists(search.at(search.modelDir(f, m) + "/flag"))) ++s.finishedRuns;
    // readResults throws when any run lacks its flag, so one unfinished candidate would otherwise
    // stop the scoring of all the others.
    if (s.finished()) {
      const Summary summary = summarize(readResults(search, c * seeds, seeds));
      std::vector<double> rmse;
      for (const ErrorStats& model : summary.pooledModel) rmse.push_back(model.rmse);
      meanAndSpread(rmse, s.rmse, s.rmseSpread);
      s.ensembleRmse = summary.pooledEnsemble.rmse;
    }
    scores.push_back(s);
  }
  return scores;
}

std::vector<CandidateScore> ranked(std::vector<CandidateScore> scores) {
  std::stable_sort(scores.begin(), scores.end(), [](const CandidateScore& a, const CandidateScore& b) {
    if (a.finished() != b.finished()) return a.finished();
    // Unfinished candidates compare as equal, and the stable sort leaves them in the order they
    // came in.
    if (!a.finished()) return false;
    // A diverged candidate (NaN) ranks last instead of breaking the order.
    if (std::isnan(a.rmse) != std::isnan(b.rmse)) return std::isnan(b.rmse);
    // Two NaN scores also end here; the comparison is false both ways, so they count as equal.
    return a.rmse < b.rmse;
  });
  return scores;
}

namespace {

// Adds one blank beyond the width, so neighbouring columns stay apart even when a cell fills its
// column.
std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size() + 1, ' ');
}

std::string candidateName(int index) { return "c" + std::to_string(index); }

}  // namespace

std::string searchTable(const std::vector<Candidate>& candidates, const std::vector<CandidateScore>& ranking,
                        int seeds) {
  std::vector<std::string> header = {"rank", "candidate"};
  if (!candidates.empty())
    for (const auto& kv : candidates[0]) header.push_back(kv.first);
  header.push_back("RMSE");
  if (seeds > 1) {
    header.push_back("sd");
    header.push_back("RMSE of the mean");
  }
  std::vector<std::vector<std::string>> rows;
  int rank = 0;
  for (const CandidateScore& s : ranking) {
    // Unfinished candidates show "-" and do not use up a rank.
    std::vector<std::string> row = {s.finished() ? std::to_string(++rank) : "-", candidateName(s.index)};
    for (const auto& kv : candidates[static_cast<std::size_t>(s.index)]) row.push_back(kv.second);
    if (s.finished()) {
      row.push_back(fixedText(s.rmse, 4));
      if (seeds > 1) {
        row.push_back(fixedText(s.rmseSpread, 4));
        row.push_back(fixedText(s.ensembleRmse, 4));
      }
    } else {
      // The progress text takes the RMSE column and ends the row, so with several seeds this row
      // is shorter than the header.
      row.push_back(std::to_string(s.finishedRuns) + " of " + std::to_string(s.runs) + " runs");
    }
    rows.push_back(row);
  }
  // Widths start from the header and grow to the longest cell, so all rows must be built before
  // any line is written.
  std::vector<std::size_t> width(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) width[i] = header[i].size();
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size() && i < width.size(); ++i) width[i] = std::max(width[i], row[i].size());
  // Loops over the cells present, not the columns, because rows of unfinished candidates may be
  // short.
  const auto line = [&width](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) text += padded(cells[i], width[i]);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "\n";
  };
  std::string table = line(header);
  for (const auto& row : rows) table += line(row);
  return table;
}

// Writes scores in shortestDecimal form where the table rounds to four decimals, and gives no rank
// column; the row order carries the ranking.
std::string searchCsv(const std::vector<Candidate>& candidates, const std::vector<CandidateScore>& ranking) {
  std::ostringstream out;
  out << "candidate";
  if (!candidates.empty())
    for (const auto& kv : candidates[0]) out << ',' << kv.first;
  out << ",runs,finished,rmse,rmse_sd,ensemble_rmse\n";
  for (const CandidateScore& s : ranking) {
    out << candidateName(s.index);
    for (const auto& kv : candidates[static_cast<std::size_t>(s.index)]) out << ',' << kv.second;
    out << ',' << s.runs << ',' << s.finishedRuns;
    // An unfinished candidate gets three empty fields, so each row keeps as many columns as the
    // header.
    if (s.finished())
      out << ',' << shortestDecimal(s.rmse) << ',' << shortestDecimal(s.rmseSpread) << ',' << shortestDecimal(s.ensembleRmse);
    else
      out << ",,,";
    out << '\n';
  }
  return out.str();
}

}  // namespace tarnel
