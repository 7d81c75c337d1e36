/*
 * Joins part files that share one header row into a single output, writing that header once and
 * then each part's remaining bytes in the order given. Everything goes through one AtomicFile that
 * is committed only after the last part, so a failure on the way leaves through fatal before the
 * commit.
 */
#include "PartJoin.h"

#include <fstream>

#include "AtomicFile.h"
#include "General.h"

namespace tarnel {

namespace {

// The first row, up to and including its line end; a quote opens or closes a
// quoted field (two in a row write one, and toggle twice).
std::string headerRow(std::istream& in) {
  std::string row;
  bool quoted = false;
  for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
    row += static_cast<char>(c);
    if (c == '"') quoted = !quoted;
    // A line end inside quotes belongs to the field. If the input ends first, the row comes back
    // without its line end and joinParts refuses it.
    if (c == '\n' && !quoted) break;
  }
  return row;
}

}  // namespace

void joinParts(const std::vector<std::string>& parts, const std::string& output, const PartObserver& observe,
               const PartDone& done) {
  AtomicFile file(output, std::ios::out | std::ios::binary);
  if (!file.isOpen()) fatal("cannot write " + output + "\n");
  std::ostream& out = file.stream();
  std::string header;
  std::string buffer(1 << 20, '\0');
  for (std::size_t k = 0; k < parts.size(); ++k) {
    std::ifstream in(parts[k], std::ios::binary);
    if (!in) fatal("cannot open the part " + parts[k] + "\n");
    const std::string head = headerRow(in);
    if (head.empty() || head.back() != '\n') fatal("the part " + parts[k] + " has no whole header row\n");
    if (k == 0) {
      header = head;
      out << header;
    } else if (head != header) {
      fatal("the part " + parts[k] + " has another header row than " + parts[0] + "\n");
    }
    // The observer sees every part whole, its header included, though only the first header is
    // written.
    if (observe) observe(k, head.data(), head.size());
    while (in) {
      in.read(&buffer[0], static_cast<std::streamsize>(buffer.size()));
      // The last read usually falls short and sets the fail state, yet the bytes counted here are
      // valid and must be written.
      const auto got = static_cast<std::size_t>(in.gcount());
      if (got == 0) break;
      if (observe) observe(k, buffer.data(), got);
      out.write(buffer.data(), static_cast<std::streamsize>(got));
    }
    if (in.bad()) fatal("error while reading the part " + parts[k] + "\n");
    if (!out) fatal("cannot write " + output + "\n");
    // This marks the part as copied into the stream; the output is not committed yet.
    if (done) done(k);
  }
  if (parts.empty()) fatal("no parts to join into " + output + "\n");
  file.commit();
}

}  // namespace tarnel
