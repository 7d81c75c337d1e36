/*
 * Digests the data set and the fold lists into the experiment, and later digests the same files
 * again and stops at the first difference. Recording and checking both walk listFiles, so digest i
 * belongs to list i. The list files must be on disk, and the folds and names set, before
 * recordInputs runs.
 */
#include "InputChecksums.h"

#include "Error.h"
#include "Sha256.h"

namespace tarnel {

std::vector<std::string> listFiles(const Experiment& e) {
  std::vector<std::string> files;
  // With 2 folds, index 4 is fold 1's validation list; another order here would mismatch the
  // digests of existing descriptions.
  for (int f = 0; f < e.folds; ++f)
    for (const char* list : {"train", "validation", "test"}) files.push_back(e.foldDir(f) + "/" + list);
  return files;
}

void recordInputs(Experiment& e) {
  const tarnel::FileDigest data = tarnel::digestFile(e.at("data/" + e.data));
  e.dataBytes = data.bytes;
  e.dataSha256 = data.sha256;
  e.earlierChecksums = false;
  e.listSha256.clear();
  for (const std::string& list : listFiles(e)) e.listSha256.push_back(tarnel::sha256File(e.at(list)));
}

void verifyInputs(const Experiment& e) {
  const std::string again = " since 'tarnelCV split' made " + e.at(e.testDir()) +
                            ": its results would no longer match it; split again under a new test identifier";
  if (!e.dataSha256.empty() || e.earlierChecksums) {
    const std::string path = e.at("data/" + e.data);
    const tarnel::FileDigest now = tarnel::digestFile(path);
    const bool sameBytes = e.dataSha256.empty() || now.sha256 == e.dataSha256;
    // The size is compared beside the digest because it is all that the earlier checksums leave to
    // check.
    if (now.bytes != e.dataBytes || !sameBytes)
      throw tarnel::Error("the data set " + path + " has changed (" + std::to_string(e.dataBytes) + " bytes then, " +
                          std::to_string(now.bytes) + " now" + (now.bytes == e.dataBytes ? ", other bytes" : "") +
                          ")" + again);
  }
  if (e.listSha256.empty()) return;
  const std::vector<std::string> lists = listFiles(e);
  // The loop below indexes both vectors with one i, so their lengths must agree first.
  if (lists.size() != e.listSha256.size())
    throw tarnel::Error(e.at(e.descriptionPath()) + ": " + std::to_string(e.listSha256.size()) +
                        " list checksums for " + std::to_string(lists.size()) + " list files");
  for (std::size_t i = 0; i < lists.size(); ++i)
    if (tarnel::sha256File(e.at(lists[i])) != e.listSha256[i])
      throw tarnel::Error("the list file " + e.at(lists[i]) + " has changed" + again);
}

}  // namespace tarnel
