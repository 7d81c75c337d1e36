#pragma once
// The scores of a search's candidates and the table `search` prints.

#include <string>
#include <vector>

#include "Experiment.h"
#include "SearchSpace.h"

namespace tarnel {

struct CandidateScore {
  int index = 0;
  int finishedRuns = 0, runs = 0;
  double rmse = 0, rmseSpread = 0;  // pooled inner-test RMSE: mean and sd over the seeds
  double ensembleRmse = 0;          // of the mean prediction over the seeds
  bool finished() const { return finishedRuns == runs; }
};

// Candidate c owns models c * seeds .. c * seeds + seeds - 1 of the search
// experiment; a candidate is scored once all its runs have finished.
std::vector<CandidateScore> scoreCandidates(const Experiment& search, int candidates, int seeds);

// Finished candidates best first (lowest mean RMSE), then the unfinished ones.
std::vector<CandidateScore> ranked(std::vector<CandidateScore> scores);

std::string searchTable(const std::vector<Candidate>& candidates, const std::vector<CandidateScore>& ranking,
                        int seeds);
// candidate,KEY...,runs,finished,rmse,rmse_sd,ensemble_rmse
std::string searchCsv(const std::vector<Candidate>& candidates, const std::vector<CandidateScore>& ranking);

}  // namespace tarnel
