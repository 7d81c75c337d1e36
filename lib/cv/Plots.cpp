#include "Plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "Error.h"
#include "General.h"
#include "NumberText.h"
#include "Spawn.h"
#include "TrainRuns.h"
#include "AtomicWrite.h"

namespace tarnel {

namespace {

// A gnuplot double-quoted string that holds the text as data. gnuplot runs
// backquoted text and expands macros ('@') in a command line before it reads
// the strings on it, so every character that could start either, or end the
// string, is written as an octal escape, which gnuplot decodes only after that
// expansion. Letters, digits and plain punctuation stay as they are.
std::string gnuplotQuote(const std::string& text) {
  std::string q = "\"";
  for (const char c : text) {
    // strchr also finds the terminating NUL of its string, so a zero byte looks plain here and is
    // sorted out in the branch below.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::strchr(" ,.:_/+-()[]=", c) != nullptr;
    if (c == '\n') {
      // Written as backslash and n, so the script's line is not broken but the title is.
      q += "\\n";
    } else if (plain && c != '\0') {
      q += c;
    } else {
      char escape[8];
      // '@' becomes \100 and a backquote \140. The cast to unsigned char keeps bytes above 127
      // from turning into huge values that would not fit the buffer, and the fixed three digits
      // keep a digit that follows from joining the escape.
      std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
      q += escape;
    }
  }
  return q + "\"";
}

// pngcairo draws smoother text and lines; plain png is the fallback.
std::string terminalLines(int width, int height) {
  // The choice of terminal is left to the script, so it depends on the gnuplot that runs it.
  // noenhanced prints '_' and '^' in names as they are, not as subscripts and superscripts.
  const std::string size = std::to_string(width) + "," + std::to_string(height);
  return "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
         "  set terminal pngcairo size " + size + " font 'sans,13' noenhanced\n"
         "} else {\n"
         "  set terminal png size " + size + " noenhanced\n"
         "}\n";
}


void runGnuplot(const std::string& outDir, const std::string& script) {
  const std::string gnuplot = resolveExecutable("gnuplot");
  if (gnuplot.empty())
    throw tarnel::Error("gnuplot not found: the plots are not drawn (install gnuplot-nox with tools/setup.sh, or use --no-plots)");
  const std::string log = outDir + "/gnuplot.log";
  // The argument list begins with the program's own name, as argv does. Output goes to the log,
  // whose last lines are quoted if the run fails.
  const int status = runProgram(gnuplot, {"gnuplot", script}, log);
  if (!exitedWithZero(status))
    throw tarnel::Error("gnuplot " + describeWaitStatus(status) + " on " + script + ":\n" + lastLines(log, 10));
}

}  // namespace

std::string drawParityPlot(const PlotRequest& r, const Summary& s) {
  // The limits start inverted, so the first finite value replaces both. Measured and predicted
  // values share one range, which puts the identity line on the square's diagonal.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const PredictionRow& row : s.rows)
    for (const double v : {row.measured, row.predicted})
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  // Reached when no value is finite or all are equal, where gnuplot would get an empty or infinite
  // range. A single value 5 gives 4 to 6; no values give 0 to 2.
  if (!(lo < hi)) {
    lo = std::isfinite(lo) ? lo - 1 : 0;
    hi = lo + 2;
  }
  // Keeps the outermost points off the frame: a range of 4 to 6 is drawn from 3.9 to 6.1.
  const double pad = 0.05 * (hi - lo);
  const std::string png = r.outDir + "/parity.png";
  const std::string script = r.outDir + "/parity.gp";
  std::ostringstream gp;
  // The separator must be set before the plot command reads the CSV. There, every ::1 skips the
  // header row, and columns 3 and 4 supply x and y, so a change to the order of the CSV's columns
  // must be repeated here.
  gp << terminalLines(900, 900) << "set output " << gnuplotQuote(png) << "\n"
     << "set datafile separator ','\n"
     << "set title " << gnuplotQuote(r.experiment + "\npooled ensemble RMSE " + fixedText(s.pooledEnsemble.rmse, 3) +
                                     ", r² " + fixedText(s.pooledEnsemble.r2, 3) + ", n = " +
                                     std::to_string(s.pooledEnsemble.n))
     << "\n"
     << "set xlabel " << gnuplotQuote("Measured " + r.label) << "\n"
     << "set ylabel " << gnuplotQuote("Predicted " + r.label + " (mean over models)") << "\n"
     << "set size square\nset grid\nset key top left\n"
     << "set xrange [" << shortestDecimal(lo - pad) << ":" << shortestDecimal(hi + pad) << "]\n"
     << "set yrange [" << shortestDecimal(lo - pad) << ":" << shortestDecimal(hi + pad) << "]\n"
     << "plot " << gnuplotQuote(r.outDir + "/predictions.csv")
     << " every ::1 using 3:4 with points pt 7 ps 0.7 lc rgb '#802060a0' title 'test molecules', \\\n"
     << "     x with lines lw 2 dt 2 lc rgb 'black' title 'identity (predicted = measured)'\n";
  // The script must be complete on disk before gnuplot starts, since gnuplot is given only its
  // path.
  tarnel::writeFileAtomically(script, gp.str());
  runGnuplot(r.outDir, script);
  return png;
}

std::string drawLearningCurves(const PlotRequest& r, const std::vector<std::vector<double>>& training,
                               const std::vector<std::vector<double>>& validation) {
  std::size_t epochs = 0;
  for (const auto* set : {&training, &validation})
    for (const std::vector<double>& c : *set) epochs = std::max(epochs, c.size());
  if (epochs == 0) throw tarnel::Error("no logError or logValidationError lines: the learning curves are not drawn");

  // Per epoch: mean, min, max over the runs that reached it; '?' marks none.
  const auto columns = [](const std::vector<std::vector<double>>& curves, std::size_t e) {
    double sum = 0, lo = std::numeric_limits<double>::infinity(), hi = -lo;
    int n = 0;
    for (const std::vector<double>& c : curves)
      if (e < c.size() && std::isfinite(c[e])) {
        sum += c[e];
        lo = std::min(lo, c[e]);
        hi = std::max(hi, c[e]);
        ++n;
      }
    if (n == 0) return std::string(" ? ? ?");
    return " " + shortestDecimal(sum / n) + " " + shortestDecimal(lo) + " " + shortestDecimal(hi);
  };
  std::ostringstream data;
  data << "# epoch train_mean train_min train_max validation_mean validation_min validation_max\n";
  for (std::size_t e = 0; e < epochs; ++e) data << e << columns(training, e) << columns(validation, e) << '\n';
  const std::string dat = r.outDir + "/learning_curves.dat";
  tarnel::writeFileAtomically(dat, data.str());

  const std::string png = r.outDir + "/learning_curves.png";
  const std::string script = r.outDir + "/learning_curves.gp";
  const std::string runs = std::to_string(std::max(training.size(), validation.size()));
  std::ostringstream gp;
  gp << terminalLines(1100, 700) << "set output " << gnuplotQuote(png) << "\n"
     << "set datafile missing '?'\n"
     << "set title " << gnuplotQuote("Learning curves, " + r.experiment + "\nlines: mean over " + runs +
                                     " runs; bands: lowest to highest run")
     << "\n"
     << "set xlabel 'Epoch'\n"
     << (epochs <= 12 ? "set xtics 1\n" : "")
     << "set ylabel " << gnuplotQuote(r.curveLabel.empty() ? "RMSE (" + r.label + ")" : r.curveLabel) << "\n"
     << "set grid\nset key top right\nset style fill transparent solid 0.2 noborder\n"
     << "plot " << gnuplotQuote(dat) << " using 1:3:4 with filledcurves lc rgb '#2060a0' notitle, \\\n"
     << "     '' using 1:2 with lines lw 2 lc rgb '#2060a0' title 'training', \\\n"
     << "     '' using 1:6:7 with filledcurves lc rgb '#c04010' notitle, \\\n"
     << "     '' using 1:5 with lines lw 2 lc rgb '#c04010' title 'validation'\n";
  tarnel::writeFileAtomically(script, gp.str());
  runGnuplot(r.outDir, script);
  return png;
}

std::string drawErrorBySimilarity(const PlotRequest& r) {
  const std::string png = r.outDir + "/error_by_similarity.png";
  const std::string script = r.outDir + "/error_by_similarity.gp";
  std::ostringstream gp;
  gp << terminalLines(1000, 650) << "set output " << gnuplotQuote(png) << "\n"
     << "set datafile separator ','\nset datafile missing ''\n"
     << "set title " << gnuplotQuote("Test error by similarity to the fold's training molecules, " + r.experiment) << "\n"
     << "set xlabel 'Largest Tanimoto similarity to a training molecule (Morgan radius 2)'\n"
     << "set ylabel " << gnuplotQuote("Ensemble RMSE (" + r.label + ")") << "\n"
     << "set y2label 'Test molecules'\nset y2tics\nset ytics nomirror\nset xrange [0:1]\nset yrange [0:*]\n"
     << "set y2range [0:*]\nset grid\nset key top right\nset style fill transparent solid 0.25 noborder\n"
     << "plot " << gnuplotQuote(r.outDir + "/error_by_similarity.csv")
     << " every ::1 using (($1 + $2) / 2):3:($2 - $1) axes x1y2 with boxes lc rgb '#909090' title 'molecules', \\\n"
     << "     '' every ::1 using (($1 + $2) / 2):4 with linespoints lw 2 pt 7 lc rgb '#c04010' title 'RMSE'\n";
  tarnel::writeFileAtomically(script, gp.str());
  runGnuplot(r.outDir, script);
  return png;
}

std::string drawReliability(const PlotRequest& r, const std::string& target, int n, bool calibrated) {
  const std::string png = r.outDir + "/reliability_" + std::to_string(n) + ".png";
  const std::string script = r.outDir + "/reliability_" + std::to_string(n) + ".gp";
  // The rows of this target only: gnuplot compares column 1 with the name as a string.
  const std::string rows = "(strcol(1) eq " + gnuplotQuote(target) + " ? ";
  std::ostringstream gp;
  gp << terminalLines(900, 800) << "set output " << gnuplotQuote(png) << "\n"
     << "set datafile separator ','\nset datafile missing ''\n"
     << "set title " << gnuplotQuote("Reliability of " + target + ", " + r.experiment) << "\n"
     << "set xlabel 'Mean predicted probability of class 1 (bins of 0.1)'\n"
     << "set ylabel 'Observed share of class 1'\nset y2label 'Test molecules'\nset y2tics\nset ytics nomirror\n"
     << "set xrange [0:1]\nset yrange [0:1]\nset y2range [0:*]\nset grid\nset key top left\n"
     << "set style fill transparent solid 0.25 noborder\n"
     << "plot " << gnuplotQuote(r.outDir + "/reliability.csv") << " every ::1 using " << rows
     << "($2 + $3) / 2 : NaN):4:($3 - $2) axes x1y2 with boxes lc rgb '#909090' title 'molecules', \\\n"
     << "     '' every ::1 using " << rows << "$5 : NaN):6 with linespoints lw 2 pt 7 lc rgb '#2060a0' title 'ensemble'";
  if (calibrated)
    gp << ", \\\n     '' every ::1 using " << rows
       << "$8 : NaN):9 with linespoints lw 2 pt 5 lc rgb '#c04010' title 'calibrated (Platt)'";
  gp << ", \\\n     x with lines lw 1 dt 2 lc rgb 'black' title 'perfect calibration'\n";
  tarnel::writeFileAtomically(script, gp.str());
  runGnuplot(r.outDir, script);
  return png;
}

std::string drawScoreBySimilarity(const PlotRequest& r, const std::vector<std::string>& regression,
                                  const std::vector<std::string>& classification) {
  const std::string png = r.outDir + "/score_by_similarity.png";
  const std::string script = r.outDir + "/score_by_similarity.gp";
  const std::string data = gnuplotQuote(r.outDir + "/score_by_similarity.csv");
  std::ostringstream gp;
  gp << terminalLines(1100, 700) << "set output " << gnuplotQuote(png) << "\n"
     << "set datafile separator ','\nset datafile missing ''\n"
     << "set title " << gnuplotQuote("Test score by similarity to the fold's training molecules, " + r.experiment) << "\n"
     << "set xlabel 'Largest Tanimoto similarity to a training molecule (Morgan radius 2)'\n"
     << "set xrange [0:1]\nset grid\nset key outside right\n";
  if (!classification.empty()) gp << "set ylabel 'AUROC'\nset yrange [0.4:1]\n";
  if (!regression.empty()) {
    gp << (classification.empty() ? "set ylabel " : "set y2tics\nset ytics nomirror\nset y2label ")
       << gnuplotQuote("Ensemble RMSE (" + r.label + ")") << "\n";
    if (!classification.empty()) gp << "set y2range [0:*]\n"; else gp << "set yrange [0:*]\n";
  }
  gp << "plot ";
  bool first = true;
  for (const bool isClassification : {true, false})
    for (const std::string& name : isClassification ? classification : regression) {
      gp << (first ? "" : ", \\\n     ") << data << " every ::1 using (strcol(1) eq " << gnuplotQuote(name)
         << " ? ($3 + $4) / 2 : NaN):6" << (!isClassification && !classification.empty() ? " axes x1y2" : "")
         << " with linespoints lw 2 title " << gnuplotQuote(name);
      first = false;
    }
  gp << "\n";
  tarnel::writeFileAtomically(script, gp.str());
  runGnuplot(r.outDir, script);
  return png;
}

}  // namespace tarnel
