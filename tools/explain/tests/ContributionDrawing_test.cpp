// Pictures of contributions: each atom gets the colour of its value on the
// zero-centred scale, hydrogens fold onto their heavy atom, the caption and
// the colour bar's units are in the picture, the PNG is a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/MolOps.h>
#include <cairo.h>
#include <unistd.h>

#include "ContributionDrawing.h"
#include "General.h"

using namespace tarnel;

namespace {

std::unique_ptr<RDKit::RWMol> mol(const std::string& smiles, bool hydrogens = false) {
  std::unique_ptr<RDKit::RWMol> m(RDKit::SmilesToMol(smiles));
  if (hydrogens) RDKit::MolOps::addHs(*m);
  return m;
}

// A colour as RDKit writes it in SVG.
std::string hex(const RDKit::DrawColour& c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", static_cast<int>(255 * c.r), static_cast<int>(255 * c.g),
                static_cast<int>(255 * c.b));
  return text;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(ContributionDrawing, TheScaleRunsFromRedThroughWhiteToBlue) {
  struct Case {
    double value, r, g, b;
  };
  const Case cases[] = {{0.0, 1, 1, 1},           {2.0, 0.129, 0.400, 0.675}, {5.0, 0.129, 0.400, 0.675},
                        {-2.0, 0.698, 0.094, 0.169}, {-9.0, 0.698, 0.094, 0.169}, {1.0, 0.5645, 0.7, 0.8375}};
  for (const Case& c : cases) {
    const RDKit::DrawColour colour = contributionColour(c.value, 2.0);
    EXPECT_NEAR(colour.r, c.r, 1e-12) << c.value;
    EXPECT_NEAR(colour.g, c.g, 1e-12) << c.value;
    EXPECT_NEAR(colour.b, c.b, 1e-12) << c.value;
  }
}

TEST(ContributionDrawing, EachAtomIsFilledWithTheColourOfItsContribution) {
  const auto molecule = mol("OCC(N)c1ccc(Cl)cc1");
  ContributionPicture p;
  for (unsigned a = 0; a < molecule->getNumAtoms(); ++a) p.contributions.push_back(0.3 * a - 1.2);
  p.caption = "a test molecule: predicted -1.23";
  p.units = "log S";
  for (double fullScale : {0.0, 4.0}) {
    p.fullScale = fullScale;
    const std::string svg = drawContributionsSvg(*molecule, p);
    const double top = fullScale > 0 ? fullScale : 1.8;  // the largest |contribution|
    for (unsigned a = 0; a < molecule->getNumAtoms(); ++a) {
      const std::size_t at = svg.find("class='atom-" + std::to_string(a) + "'  style='fill:#");
      ASSERT_NE(at, std::string::npos) << "atom " << a;
      EXPECT_EQ(svg.substr(at + std::string("class='atom-'  style='fill:#").size() + std::to_string(a).size(), 6),
                hex(contributionColour(p.contributions[a], top)))
          << "atom " << a << ", full scale " << fullScale;
    }
  }
  const std::string png = drawContributionsPng(*molecule, p);
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  p.contributions.pop_back();
  EXPECT_THROW(drawContributionsSvg(*molecule, p), Fatal);
}

TEST(ContributionDrawing, HydrogensFoldOntoTheirHeavyAtom) {
  const auto methanol = mol("CO", true);  // C, O, then 3 H on C and 1 on O
  ASSERT_EQ(methanol->getNumAtoms(), 6u);
  const std::vector<double> c = {0.1, 0.5, 0.01, 0.02, 0.03, 0.2};
  const std::vector<double> folded = foldedOntoHeavyAtoms(*methanol, c);
  EXPECT_DOUBLE_EQ(folded[0], 0.16);
  EXPECT_DOUBLE_EQ(folded[1], 0.7);
  for (int h = 2; h < 6; ++h) EXPECT_EQ(folded[h], 0.0);
  const auto hydrogen = mol("[H][H]");
  EXPECT_EQ(foldsOnto(*hydrogen, 1), 1u);  // nothing heavy to fold onto

  ContributionPicture p;
  p.contributions = c;
  p.units = "u";
  // Folded, the picture is that of methanol drawn without hydrogens, coloured
  // with the folded values; kept, the hydrogens are atoms of their own.
  const std::string folded_svg = drawContributionsSvg(*methanol, p);
  ContributionPicture heavy = p;
  heavy.contributions = {folded[0], folded[1]};
  EXPECT_EQ(folded_svg, drawContributionsSvg(*mol("CO"), heavy));
  p.foldHydrogens = false;
  const std::string kept_svg = drawContributionsSvg(*methanol, p);
  EXPECT_LT(count(folded_svg, "class='atom-"), count(kept_svg, "class='atom-"));
}

// Small and flat molecules used to have the circles at their edges cut off,
// and long names the caption's ends.
TEST(ContributionDrawing, CirclesAndCaptionStayInsideThePicture) {
  const std::string terms = "\n= baseline +0.48, logP term -0.34, atoms -2.70";
  struct Case {
    const char* smiles;
    std::string caption;
    int lines;  // of the legend, the units' line included, long lines broken
  };
  const Case cases[] = {
      {"C", "methane: predicted -0.89 log S (mol/L), spread 0.03" + terms, 3},
      {"CCO", "ethanol: predicted 1.00 log S (mol/L), spread 0.07" + terms, 3},
      {"Nc1ccccc1", "aniline: predicted -0.60 log S (mol/L), spread 0.14" + terms, 3},
      {"OCC1OC(O)C(O)C(O)C1O", "glucose: predicted 0.33 log S (mol/L), spread 0.08" + terms, 3},
      {"CCCCCCCCCCCCCCCCO", "1-Hexadecanol: predicted -6.73 log S (mol/L), spread 0.12" + terms, 3},
      {"Clc1c(Cl)c(Cl)c(Cl)c(Cl)c1Cl", "Hexachlorobenzene-named-at-some-length-without-any-blanks-at-all: predicted", 3},
      {"CC(C)C1(CC=C(C)C)C(=O)NC(=O)NC1=O",
       "5-(3-Methyl-2-butenyl)-5-isoPrbarbital: predicted -2.56 log S (mol/L), spread 0.19" + terms, 4},
      {"[Na+].[O-]C(=O)C", "sodium acetate: predicted 0.50 log S (mol/L), spread 0.10" + terms, 3},
      {"CC(C)NCC(O)COc1ccc(NC=O)cc1",
       "H 95/71: predicted -4.75 log S (mol/L), spread 0.09" + terms +
           "\nthe networks' split; with the trees head the model predicts -4.68",
       4}};
  for (const Case& c : cases) {
    const char* smiles = c.smiles;
    const std::string& caption = c.caption;
    SCOPED_TRACE(smiles);
    const auto molecule = mol(smiles);
    ContributionPicture p;
    p.contributions.assign(molecule->getNumAtoms(), 0.5);
    p.caption = caption;
    p.units = "log S (mol/L)";
    const std::string svg = drawContributionsSvg(*molecule, p);
    // Circles above the caption: a share of 0.07 per line of the area over the colour bar.
    const double right = p.width, bottom = (1 - 0.07 * c.lines) * (p.height - 58);
    int circles = 0;
    for (std::size_t at = svg.find("<ellipse "); at != std::string::npos; at = svg.find("<ellipse ", at + 1)) {
      double cx = 0, cy = 0, rx = 0, ry = 0;
      ASSERT_EQ(std::sscanf(svg.c_str() + at, "<ellipse cx='%lf' cy='%lf' rx='%lf' ry='%lf'", &cx, &cy, &rx, &ry), 4);
      EXPECT_GE(cx - rx, 0.0);
      EXPECT_LE(cx + rx, right);
      EXPECT_GE(cy - ry, 0.0);
      EXPECT_LE(cy + ry, bottom);
      ++circles;
    }
    EXPECT_EQ(circles, static_cast<int>(molecule->getNumAtoms()));
    // Each character of the caption is a path starting inside the picture.
    const std::string glyph = "class='legend' d='M ";
    int glyphs = 0;
    for (std::size_t at = svg.find(glyph); at != std::string::npos; at = svg.find(glyph, at + 1), ++glyphs) {
      const double x = std::atof(svg.c_str() + at + glyph.size());
      EXPECT_GT(x, 0.0);
      EXPECT_LT(x, right - 5);
    }
    EXPECT_GT(glyphs, 40);
  }
}

namespace {

// The dark pixels of a PNG's band of rows [top, bottom).
long inkBetween(const std::string& png, int top, int bottom) {
  char path[] = "/tmp/inkXXXXXX";
  const int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, png.data(), png.size()), static_cast<ssize_t>(png.size()));
  ::close(fd);
  const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> image(cairo_image_surface_create_from_png(path),
                                                                           cairo_surface_destroy);
  std::remove(path);
  EXPECT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
  const int width = cairo_image_surface_get_width(image.get()), stride = cairo_image_surface_get_stride(image.get());
  const unsigned char* pixels = cairo_image_surface_get_data(image.get());
  long dark = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = pixels + y * stride + 4 * x;  // B, G, R, A
      if (p[3] > 128 && p[0] + p[1] + p[2] < 3 * 128) ++dark;
    }
  return dark;
}

}  // namespace

// Units beyond ASCII (a Greek delta) are drawn, not dropped: in the SVG as
// text, in the PNG as ink in the caption's band.
TEST(ContributionDrawing, UnitsBeyondAsciiAreDrawn) {
  const auto molecule = mol("CCO");
  ContributionPicture p;
  p.contributions.assign(molecule->getNumAtoms(), 0.5);
  p.caption = "ethanol: predicted -1.00";
  p.units = "\xCE\x94\xCE\x94\xCE\x94\xCE\x94 kcal";  // four deltas
  EXPECT_NE(drawContributionsSvg(*molecule, p).find("\xCE\x94\xCE\x94\xCE\x94\xCE\x94 kcal</text>"), std::string::npos);
  const std::string withDeltas = drawContributionsPng(*molecule, p);
  if (withDeltas.empty()) GTEST_SKIP() << "this RDKit draws no PNG";
  p.units = " kcal";
  const std::string without = drawContributionsPng(*molecule, p);
  // The caption's band: above the colour bar, below the molecule.
  const int bottom = p.height - 58, top = bottom - 120;
  EXPECT_GT(inkBetween(withDeltas, top, bottom), inkBetween(without, top, bottom) + 100);
}
