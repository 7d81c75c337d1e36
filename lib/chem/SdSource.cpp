#include "SdSource.h"

#include <map>
#include <vector>

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include "ConnectionTableCheck.h"
#include "TextHelpers.h"

namespace tarnel {


namespace {

std::string withoutCr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Data items after the connection table: a line "> ... <name> ..." and the
// value lines up to the next blank line (values of several lines keep their
// line ends).
std::map<std::string, std::string> dataItems(const std::vector<std::string>& lines, std::size_t from) {
  std::map<std::string, std::string> items;
  for (std::size_t i = from; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] != '>') continue;
    const std::size_t open = line.find('<');
    const std::size_t close = open == std::string::npos ? open : line.find('>', open + 1);
    if (close == std::string::npos) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    std::string value;
    for (++i; i < lines.size() && !trimmed(lines[i]).empty(); ++i) {
      if (!value.empty()) value += '\n';
      value += lines[i];
    }
    items.emplace(name, value);
  }
  return items;
}

}  // namespace

SdSource::SdSource(std::istream& in, const SdProperties& properties)
    : in_(in), properties_(properties) {}

bool SdSource::next(SourceRecord& record) {
  const auto isBlank = [](const std::vector<std::string>& ls) {
    for (const std::string& l : ls)
      if (!trimmed(l).empty()) return false;
    return true;
  };
  std::vector<std::string> lines;
  std::string line;
  long firstLine = line_ + 1;
  while (std::getline(in_, line)) {
    ++line_;
    line = withoutCr(line);
    if (line.compare(0, 4, "$$$$") == 0) {
      if (!isBlank(lines)) break;
      // Blank space between records is no record.
      lines.clear();
      firstLine = line_ + 1;
      continue;
    }
    lines.push_back(line);
  }
  // Blank lines after the last record are no record either.
  if (isBlank(lines)) return false;

  record = SourceRecord();
  record.row = row_++;
  record.line = firstLine;
  const std::string title = trimmed(lines[0]);

  std::size_t end = 0;  // index of the "M  END" line
  while (end < lines.size() && lines[end].compare(0, 6, "M  END") != 0) ++end;
  const auto items = end < lines.size() ? dataItems(lines, end + 1) : std::map<std::string, std::string>();
  const auto item = [&items](const std::string& name) -> std::optional<std::string> {
    const auto it = items.find(name);
    if (it == items.end()) return std::nullopt;
    return trimmed(it->second);
  };
  record.id = title;
  if (!properties_.id.empty()) record.id = item(properties_.id).value_or("");
  if (end == lines.size()) {
    record.error = "connection table without an \"M  END\" line";
    return true;
  }
  if (!properties_.moreTargets.empty()) {
    record.target = item(properties_.target).value_or("");
    for (const std::string& name : properties_.moreTargets) record.moreTargets.push_back(item(name).value_or(""));
  } else if (!properties_.target.empty()) {
    record.target = item(properties_.target);
    if (!record.target) {
      record.error = "no data item <" + properties_.target + ">";
      return true;
    }
  }
  if (!properties_.logP.empty()) {
    record.logP = item(properties_.logP);
    if (!record.logP) {
      record.error = "no data item <" + properties_.logP + ">";
      return true;
    }
  }

  const std::vector<std::string> table(lines.begin(), lines.begin() + static_cast<long>(end) + 1);
  record.error = checkConnectionTable(table);
  if (!record.error.empty()) return true;
  std::string block;
  for (std::size_t i = 0; i <= end; ++i) block += lines[i] + '\n';
  log_.discard();
  try {
    // Not sanitised here, and hydrogens kept: both happen later, the same way for every input.
    record.mol.reset(RDKit::MolBlockToMol(block, false, false, false));
  } catch (const std::exception& e) {
    record.error = std::string("cannot read the connection table (") + e.what() + ")";
    return true;
  }
  if (!record.mol) {
    const std::string why = log_.firstMessage();
    record.error = "cannot read the connection table" + (why.empty() ? "" : " (" + why + ")");
    return true;
  }
  // The SMILES RDKit writes for the record, for what reads SMILES (a trees head);
  // none when it cannot be sanitised, which conversion then reports.
  try {
    RDKit::RWMol copy(*record.mol);
    RDKit::MolOps::sanitizeMol(copy);
    record.smiles = RDKit::MolToSmiles(copy);
  } catch (const std::exception&) {
    record.smiles.clear();
  }
  log_.discard();
  return true;
}

}  // namespace tarnel
