#include "OptionsMarkdown.h"

#include <sstream>

#include "OptionRow.h"

namespace tarnel {

namespace {

// An empty name becomes a bare "-" without the prefix, so an option with no flag does not show as
// "--".
std::string code(const std::string& text, const std::string& prefix = "") {
  return text.empty() ? "-" : "`" + prefix + text + "`";
}

// Six significant digits: 0.0007 rather than an options file's 7e-04.
std::string readable(double value) {
  // The stream's default format also shortens large values: 1234567 would read 1.23457e+06.
  std::ostringstream out;
  out << value;
  return out.str();
}

void table(std::ostringstream& out, bool extensions) {
  out << "| key | flag | Python | default | range | what it does |\n"
      << "|---|---|---|---|---|---|\n";
  for (const OptionRow& entry : optionTable()) {
    // Each call writes one group and skips the other, so the two calls together cover each row
    // once.
    if (entry.extension != extensions) continue;
    // The help text goes in as it is, so a '|' in it would start a new cell.
    out << "| `" << entry.key << "` | " << code(entry.flag, "--") << " | " << code(entry.python) << " | "
        << readable(entry.defaultValue) << " | " << entry.rangeText() << " | " << entry.help << " |\n";
  }
}

}  // namespace

std::string optionsMarkdown() {
  std::ostringstream out;
  out << "# Model options\n\n"
      << "<!-- Written from core/OptionTable.h by `tarnelOptionsDoc > docs/options.md`;\n"
      << "     a test fails when the two differ. -->\n\n"
      << "Each option has one name per front end: the key of a `myOptions` file (and of\n"
      << "`--options FILE`, manifests and search spaces), the flag of `tarnel train` and `tarnel cv`,\n"
      << "and the parameter of `tarnel.TarnelRegressor` and `tarnel.TarnelClassifier`. A flag or\n"
      << "parameter overrides `--options`, which overrides the default. A name that is none of these\n"
      << "is refused before any work,\n"
      << "with the name it most likely meant (`n_epochs` in an options file: did you mean\n"
      << "`nEpochs`?). Options without a flag are set by the program. In Python an option of\n"
      << "range 0 or 1 takes `True`, `False`, `0` or `1`; an integer option takes an integer;\n"
      << "anything else is a `ValueError` naming the parameter.\n\n"
      << "## The trainer's options\n\n"
      << "The batch trainer reads these with its own reader (a missing key is 0 there); tarnel and\n"
      << "tarnelCV always write every one.\n\n";
  table(out, false);
  out << "\n## Model extensions\n\n"
      << "Absent from a `myOptions` file, an extension is 0, the original model bit for bit\n"
      << "(docs/extensions.md). The defaults here are those of tarnel, tarnelCV and Python.\n\n";
  table(out, true);
  return out.str();
}

}  // namespace tarnel
