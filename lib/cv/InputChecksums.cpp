#include "InputChecksums.h"

#include <fstream>

#include "CvError.h"

namespace tarnel {

FileDigest digestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CvError("cannot open " + path);
  FileDigest d;
  d.checksum = 0xcbf29ce484222325ULL;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    const std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n; ++i) {
      d.checksum ^= static_cast<unsigned char>(buffer[i]);
      d.checksum *= 0x100000001b3ULL;
    }
    d.bytes += static_cast<std::uint64_t>(n);
  }
  if (in.bad()) throw CvError("cannot read " + path);
  return d;
}

std::vector<std::string> listFiles(const Experiment& e) {
  std::vector<std::string> files;
  for (int f = 0; f < e.folds; ++f)
    for (const char* list : {"train", "validation", "test"}) files.push_back(e.foldDir(f) + "/" + list);
  return files;
}

void recordInputs(Experiment& e) {
  const FileDigest data = digestFile(e.at("data/" + e.data));
  e.dataBytes = data.bytes;
  e.dataChecksum = data.checksum;
  e.listChecksums.clear();
  for (const std::string& list : listFiles(e)) e.listChecksums.push_back(digestFile(e.at(list)).checksum);
}

void verifyInputs(const Experiment& e) {
  const std::string again = " since 'tarnelCV split' made " + e.at(e.testDir()) +
                            ": its results would no longer match it; split again under a new test identifier";
  if (e.dataChecksum != 0 || e.dataBytes != 0) {
    const std::string path = e.at("data/" + e.data);
    const FileDigest now = digestFile(path);
    if (now.bytes != e.dataBytes || now.checksum != e.dataChecksum)
      throw CvError("the data set " + path + " has changed (" + std::to_string(e.dataBytes) + " bytes then, " +
                    std::to_string(now.bytes) + " now" + (now.bytes == e.dataBytes ? ", other bytes" : "") + ")" +
                    again);
  }
  if (e.listChecksums.empty()) return;
  const std::vector<std::string> lists = listFiles(e);
  if (lists.size() != e.listChecksums.size())
    throw CvError(e.at(e.descriptionPath()) + ": " + std::to_string(e.listChecksums.size()) +
                  " list checksums for " + std::to_string(lists.size()) + " list files");
  for (std::size_t i = 0; i < lists.size(); ++i)
    if (digestFile(e.at(lists[i])).checksum != e.listChecksums[i])
      throw CvError("the list file " + e.at(lists[i]) + " has changed" + again);
}

}  // namespace tarnel
