#include "ExplanationFiles.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AtomicWrite.h"
#include "ContributionDrawing.h"
#include "General.h"
#include "Tarnel.h"

namespace tarnel {


namespace fs = std::filesystem;

namespace {

std::string fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

}  // namespace

std::string csvNumber(double value) { return std::isnan(value) ? "" : shortestDecimal(value); }

std::string pictureCaption(const std::string& name, const Contributions& c, double spread, const std::string& units,
                           bool logit, double wholeModel) {
  // Plain ASCII: RDKit's own drawing font has no plus-minus sign.
  std::string caption =
      logit ? name + ": logit " + fixed(c.prediction, 2) + " (probability of class 1 " +
                  fixed(1.0 / (1.0 + std::exp(-c.prediction)), 2) + ")"
            : name + ": predicted " + fixed(c.prediction, 2) + " " + units;
  if (!std::isnan(spread)) caption += ", spread " + fixed(spread, 2);
  if (logit) caption += "; the contributions add up to the logit";
  // What the colours leave out: for a sugar most of it is in the logP term.
  double atoms = 0.0;
  for (double a : c.atoms) atoms += a;
  char terms[160];
  std::snprintf(terms, sizeof terms, "= baseline %+.2f, logP term %+.2f, atoms %+.2f", c.baseline, c.logP, atoms);
  caption += "\n" + std::string(terms);
  // The split is of the networks; the trees' part has no atoms to put it on.
  if (std::isfinite(wholeModel))
    caption += logit ? "\nthe networks' split; with the trees head the probability of class 1 is " + fixed(wholeModel, 2)
                     : "\nthe networks' split; with the trees head the model predicts " + fixed(wholeModel, 2);
  return caption;
}

void writeExplanation(const std::string& outDir, const std::vector<InputMolecule>& inputs,
                      const std::vector<ExplainedMolecule>& explained, const ExplanationOptions& options,
                      const std::vector<double>& wholeModel) {
  std::error_code ec;
  fs::create_directories(options.pictures ? outDir + "/molecules" : outDir, ec);
  if (ec) fatal("cannot create the directories of " + outDir + ": " + ec.message() + "\n");
  std::ostringstream predictions, atoms;
  // Seed columns: as many as the first explained molecule has seed models (all have the same).
  std::size_t seeds = 0;
  if (options.perSeed)
    for (std::size_t i = 0; i < inputs.size() && seeds == 0; ++i)
      if (inputs[i].ok() && explained[i].ok()) seeds = explained[i].result.models.size();
  const auto seedHeader = [seeds](const std::string& what) {
    std::string header;
    for (std::size_t k = 0; k < seeds; ++k) header += ",seed" + std::to_string(k) + what;
    return header;
  };
  predictions << "row,label,smiles,prediction,spread,baseline,logp_term,status,picture" << seedHeader("_prediction")
              << seedHeader("_baseline") << seedHeader("_logp_term") << (wholeModel.empty() ? "" : ",model_prediction")
              << '\n';
  atoms << "row,atom,element,contribution,folds_onto" << seedHeader("_contribution") << '\n';
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const InputMolecule& in = inputs[i];
    const ExplainedMolecule& e = explained[i];
    const bool ok = in.ok() && e.ok();
    const std::string status = in.writtenStatus(e.status);
    std::string picture;
    if (ok && options.pictures) {
      const Contributions& c = e.result.mean;
      ContributionPicture p;
      p.contributions = c.atoms;
      p.caption = pictureCaption(in.label.empty() ? "row " + std::to_string(in.row) : in.label, c, e.result.spread,
                                 options.units, options.logit, wholeModel.empty() ? std::nan("") : wholeModel[i]);
      p.units = options.units;
      p.foldHydrogens = options.foldHydrogens;
      const std::string stem = "molecules/row" + std::to_string(in.row);
      tarnel::writeFileAtomically(outDir + "/" + stem + ".svg", drawContributionsSvg(*in.drawn, p));
      const std::string png = drawContributionsPng(*in.drawn, p);
      if (!png.empty()) tarnel::writeFileAtomically(outDir + "/" + stem + ".png", png);
      picture = stem + (png.empty() ? ".svg" : ".png");
    }
    predictions << in.row << ',' << csvQuoted(in.label) << ',' << csvQuoted(in.smiles) << ',';
    if (ok) {
      const Contributions& c = e.result.mean;
      predictions << csvNumber(c.prediction) << ',' << csvNumber(e.result.spread) << ',' << csvNumber(c.baseline)
                  << ',' << csvNumber(c.logP);
    } else {
      predictions << ",,,";
    }
    predictions << ',' << csvQuoted(status) << ',' << picture;
    const std::vector<Contributions>* bySeed = ok ? &e.result.models : nullptr;
    for (double Contributions::*field : {&Contributions::prediction, &Contributions::baseline, &Contributions::logP})
      for (std::size_t k = 0; k < seeds; ++k) predictions << ',' << (bySeed ? csvNumber((*bySeed)[k].*field) : "");
    if (!wholeModel.empty()) predictions << ',' << (ok ? csvNumber(wholeModel[i]) : "");
    predictions << '\n';
    if (!ok) continue;
    const RDKit::ROMol& mol = *in.drawn;
    for (std::size_t a = 0; a < e.result.mean.atoms.size(); ++a) {
      const unsigned onto = foldsOnto(mol, static_cast<unsigned>(a));
      atoms << in.row << ',' << a << ',' << Molecule::unTranslateU(in.molecule->nodes[a]->atomCode) << ','
            << csvNumber(e.result.mean.atoms[a]) << ',' << onto;
      for (std::size_t k = 0; k < seeds; ++k) atoms << ',' << csvNumber(e.result.models[k].atoms[a]);
      atoms << '\n';
    }
  }
  tarnel::writeFileAtomically(outDir + "/predictions.csv", predictions.str());
  tarnel::writeFileAtomically(outDir + "/contributions.csv", atoms.str());
}

}  // namespace tarnel
