#include "ContributionDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include <GraphMol/MolDraw2D/MolDraw2D.h>
#include <GraphMol/MolDraw2D/MolDraw2DSVG.h>
#include <GraphMol/MolDraw2D/MolDraw2DUtils.h>
#include <RDGeneral/RDConfig.h>
#ifdef RDK_BUILD_CAIRO_SUPPORT
#include <GraphMol/MolDraw2D/MolDraw2DCairo.h>
#include <cairo.h>
#endif
#include <GraphMol/MolOps.h>
#include <GraphMol/SanitException.h>

#include "General.h"
#include "HtmlText.h"
#include "RdkitLog.h"

namespace {

constexpr int kBarArea = 58;  // pixels below the molecule for the colour bar
constexpr double kRadius = 0.45;  // of an atom's circle, in the molecule's coordinates
constexpr double kLegendLine = 0.07;  // of the area over the bar, per line of the legend

// White at 0 to a saturated end at |t| = 1 (the ends of the usual red-blue
// diverging scheme, which stays readable for red-green colour blindness).
RDKit::DrawColour scaleColour(double t) {
  t = std::max(-1.0, std::min(1.0, t));
  const double blue[3] = {0.129, 0.400, 0.675}, red[3] = {0.698, 0.094, 0.169};
  const double* end = t >= 0 ? blue : red;
  const double a = std::fabs(t);
  return RDKit::DrawColour(1.0 + a * (end[0] - 1.0), 1.0 + a * (end[1] - 1.0), 1.0 + a * (end[2] - 1.0));
}

std::string numberText(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// The legend's lines, long ones broken at a blank: this RDKit does not shrink
// a legend line that is too wide for the picture, it cuts it off.
std::vector<std::string> legendLines(const std::string& text, int width) {
  const std::size_t most = static_cast<std::size_t>(std::max(20, (width - 20) / 7));  // characters at 15 px
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (line.size() > most) {
      // After a colon or comma if there is one, else at the last blank.
      std::size_t cut = std::string::npos;
      for (std::size_t at = 1; at < most; ++at)
        if (line[at] == ' ' && (line[at - 1] == ':' || line[at - 1] == ',')) cut = at;
      if (cut == std::string::npos) cut = line.rfind(' ', most);
      if (cut == std::string::npos || cut == 0) cut = most;
      // Never inside a character of several bytes.
      while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      lines.push_back(line.substr(0, cut));
      line = line.substr(line[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}


// RDKit's drawing text takes a string byte by byte, so a character beyond
// ASCII (a Greek delta in the units, say) would be lost; such a legend is
// drawn as text of its own, in a font that has the character.
bool plainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The legend's lines and the band of the picture they go in, in pixels.
struct LegendPlace {
  std::vector<std::string> lines;
  double top = 0, bottom = 0;
  double lineHeight() const { return std::min(18.0, (bottom - top) / static_cast<double>(std::max<std::size_t>(1, lines.size()))); }
  // The baseline of line i, the lines centred in the band.
  double baseline(std::size_t i) const {
    const double block = lineHeight() * static_cast<double>(lines.size());
    return top + 0.5 * (bottom - top - block) + (static_cast<double>(i) + 0.8) * lineHeight();
  }
};

constexpr double kOwnLegendFontSize = 14;  // pixels
const char* const kOwnLegendFont = "DejaVu Sans";

// The molecule as drawn: hydrogens folded away when asked, and the
// contributions of the atoms that stay, by their new index.
struct Prepared {
  std::unique_ptr<RDKit::RWMol> mol;
  std::vector<double> contributions;
};

Prepared prepare(const RDKit::ROMol& mol, const ContributionPicture& p) {
  if (p.contributions.size() != mol.getNumAtoms())
    fatal("drawing: " + std::to_string(p.contributions.size()) + " contributions for a molecule of " +
          std::to_string(mol.getNumAtoms()) + " atoms\n");
  Prepared out;
  out.mol = std::make_unique<RDKit::RWMol>(mol);
  std::vector<double> values = p.contributions;
  if (p.foldHydrogens) {
    const std::vector<double> folded = foldedOntoHeavyAtoms(mol, p.contributions);
    // RDKit's own removal keeps the heavy atoms' hydrogen counts right; each
    // atom carries its index through it.
    for (RDKit::Atom* atom : out.mol->atoms()) atom->setProp<int>("tarnelAtom", static_cast<int>(atom->getIdx()));
    try {
      RDKit::MolOps::removeHs(*out.mol);
      values.clear();
      for (const RDKit::Atom* atom : out.mol->atoms()) values.push_back(folded[atom->getProp<int>("tarnelAtom")]);
    } catch (const std::exception&) {
      out.mol = std::make_unique<RDKit::RWMol>(mol);  // drawn with its hydrogens
    }
  }
  out.contributions = values;
  return out;
}

double fullScaleOf(const ContributionPicture& p, const std::vector<double>& values) {
  if (p.fullScale > 0) return p.fullScale;
  double top = 0.0;
  for (double v : values) top = std::max(top, std::fabs(v));
  return top > 0 ? top : 1.0;
}

// Scales the drawing so that every atom's circle, not only its centre, lies
// inside the molecule's area: left to itself, this RDKit fits the circles in
// but places the molecule by its atoms alone, so circles at the edges of a
// small molecule are cut off.
void fitCircles(RDKit::MolDraw2D& drawer, const RDKit::ROMol& mol, double legendFraction) {
  const RDKit::Conformer& conformer = mol.getConformer();
  RDGeom::Point2D low(conformer.getAtomPos(0).x, conformer.getAtomPos(0).y), high = low;
  for (unsigned a = 1; a < mol.getNumAtoms(); ++a) {
    const RDGeom::Point3D& at = conformer.getAtomPos(a);
    low.x = std::min(low.x, at.x);
    low.y = std::min(low.y, at.y);
    high.x = std::max(high.x, at.x);
    high.y = std::max(high.y, at.y);
  }
  // The circle and a little room for a label that sticks out of it (NH2).
  const double margin = kRadius + 0.3;
  low -= RDGeom::Point2D(margin, margin);
  high += RDGeom::Point2D(margin, margin);
  // At least three bond lengths each way, so that a single atom is not drawn
  // as large as the picture.
  const double least = 4.5;
  for (double RDGeom::Point2D::*axis : {&RDGeom::Point2D::x, &RDGeom::Point2D::y}) {
    const double grow = std::max(0.0, least - (high.*axis - low.*axis)) / 2;
    low.*axis -= grow;
    high.*axis += grow;
  }
  const int height = drawer.panelHeight() - static_cast<int>(legendFraction * drawer.panelHeight());
  drawer.setScale(drawer.panelWidth(), height, low, high, &mol);
}

// Draws the picture; a legend RDKit cannot draw is left out and its place returned.
LegendPlace draw(RDKit::MolDraw2D& drawer, const ContributionPicture& p, const Prepared& prepared) {
  const double top = fullScaleOf(p, prepared.contributions);
  // Prepared here (coordinates, wedges) so that the scale is fitted to what is drawn.
  RDKit::RWMol drawn(*prepared.mol);
  try {
    RDKit::MolDraw2DUtils::prepareMolForDrawing(drawn);
  } catch (const RDKit::MolSanitizeException&) {
    drawn = *prepared.mol;  // drawn as it is, aromatic bonds and all
    RDKit::MolDraw2DUtils::prepareMolForDrawing(drawn, false);
  }
  std::vector<int> atoms;
  std::map<int, RDKit::DrawColour> colours;
  std::map<int, double> radii;
  for (std::size_t i = 0; i < prepared.contributions.size(); ++i) {
    atoms.push_back(static_cast<int>(i));
    colours[static_cast<int>(i)] = contributionColour(prepared.contributions[i], top);
    radii[static_cast<int>(i)] = kRadius;
  }
  RDKit::MolDrawOptions& o = drawer.drawOptions();
  o.atomHighlightsAreCircles = true;
  o.fillHighlights = true;
  o.continuousHighlight = false;
  // The units go in the legend: RDKit draws a "/" in a free string as a line break.
  const std::vector<std::string> lines =
      legendLines(p.caption + "\natom colours: contribution to the prediction, " + p.units, drawer.panelWidth());
  std::string legend;
  for (const std::string& line : lines) legend += (legend.empty() ? "" : "\n") + line;
  o.legendFontSize = 15;
  o.legendFraction = std::min(0.4, kLegendLine * static_cast<double>(lines.size()));
  o.prepareMolsBeforeDrawing = false;
  LegendPlace own;
  if (!plainAscii(legend)) {
    own.lines = lines;
    own.bottom = drawer.panelHeight();
    own.top = own.bottom - o.legendFraction * drawer.panelHeight();
    // A blank legend keeps RDKit's layout (and its text colour) as with one.
    legend = " ";
  }
  std::vector<int> noBonds;
  if (drawn.getNumAtoms() > 0 && drawn.getNumConformers() > 0) fitCircles(drawer, drawn, o.legendFraction);
  drawer.drawMolecule(drawn, legend, &atoms, &noBonds, &colours, nullptr, &radii);

  // The colour bar: 41 steps from -top to +top, ticks at both ends and at 0.
  const double w = drawer.width(), h = drawer.height();
  const double left = 0.1 * w, right = 0.9 * w, barTop = h - kBarArea + 16, barBottom = barTop + 16;
  const int steps = 41;
  drawer.setFillPolys(true);
  for (int s = 0; s < steps; ++s) {
    const double x0 = left + (right - left) * s / steps, x1 = left + (right - left) * (s + 1) / steps;
    drawer.setColour(scaleColour(-1.0 + 2.0 * (s + 0.5) / steps));
    drawer.drawRect(RDGeom::Point2D(x0, barTop), RDGeom::Point2D(x1 + 0.5, barBottom), true);
  }
  drawer.setFillPolys(false);
  drawer.setColour(RDKit::DrawColour(0.3, 0.3, 0.3));
  drawer.drawRect(RDGeom::Point2D(left, barTop), RDGeom::Point2D(right, barBottom), true);
  drawer.setColour(RDKit::DrawColour(0, 0, 0));
  drawer.setFontSize(13.0);  // pixels
  const int digits = top >= 10 ? 1 : top >= 1 ? 2 : 3;
  const double textY = barBottom + 11;
  drawer.drawString(numberText(-top, digits), RDGeom::Point2D(left, textY), true);
  drawer.drawString("0", RDGeom::Point2D(0.5 * (left + right), textY), true);
  drawer.drawString("+" + numberText(top, digits), RDGeom::Point2D(right, textY), true);
  // Short strings: RDKit breaks long ones over lines.
  drawer.drawString("lowers", RDGeom::Point2D(left + 24, barTop - 8), true);
  drawer.drawString("raises", RDGeom::Point2D(right - 22, barTop - 8), true);
  return own;
}

#ifdef RDK_BUILD_CAIRO_SUPPORT
// RDKit's PNG with the legend written over it by cairo, whose text reads UTF-8.
std::string withLegend(const std::string& png, const LegendPlace& legend, int width) {
  struct Reader {
    const std::string* data;
    std::size_t at = 0;
  } reader{&png};
  const auto read = [](void* closure, unsigned char* out, unsigned int length) -> cairo_status_t {
    Reader& r = *static_cast<Reader*>(closure);
    if (r.data->size() - r.at < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(r.data->data() + r.at, length, reinterpret_cast<char*>(out));
    r.at += length;
    return CAIRO_STATUS_SUCCESS;
  };
  const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create_from_png_stream(read, &reader), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return png;
  const std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  cairo_select_font_face(cr.get(), kOwnLegendFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (std::size_t i = 0; i < legend.lines.size(); ++i) {
    // A line too wide for the picture is made smaller, not cut off.
    cairo_set_font_size(cr.get(), kOwnLegendFontSize);
    cairo_text_extents_t extents;
    cairo_text_extents(cr.get(), legend.lines[i].c_str(), &extents);
    const double room = width - 10.0;
    if (extents.x_advance > room) {
      cairo_set_font_size(cr.get(), kOwnLegendFontSize * room / extents.x_advance);
      cairo_text_extents(cr.get(), legend.lines[i].c_str(), &extents);
    }
    cairo_move_to(cr.get(), 0.5 * (width - extents.x_advance), legend.baseline(i));
    cairo_show_text(cr.get(), legend.lines[i].c_str());
  }
  cairo_surface_flush(surface.get());
  std::string out;
  const auto append = [](void* closure, const unsigned char* data, unsigned int length) -> cairo_status_t {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  if (cairo_surface_write_to_png_stream(surface.get(), append, &out) != CAIRO_STATUS_SUCCESS) return png;
  return out;
}
#endif

}  // namespace

#ifdef __SANITIZE_ADDRESS__
// Cairo's text looks its font up through fontconfig, which keeps what it read
// for the life of the process and never frees it: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif

RDKit::DrawColour contributionColour(double value, double fullScale) { return scaleColour(value / fullScale); }

unsigned foldsOnto(const RDKit::ROMol& mol, unsigned atom) {
  const RDKit::Atom* a = mol.getAtomWithIdx(atom);
  if (a->getAtomicNum() != 1 || a->getDegree() != 1) return atom;
  const unsigned heavy = static_cast<unsigned>(*mol.getAtomNeighbors(a).first);
  return mol.getAtomWithIdx(heavy)->getAtomicNum() != 1 ? heavy : atom;
}

std::vector<double> foldedOntoHeavyAtoms(const RDKit::ROMol& mol, const std::vector<double>& contributions) {
  std::vector<double> folded = contributions;
  for (unsigned a = 0; a < mol.getNumAtoms(); ++a) {
    const unsigned heavy = foldsOnto(mol, a);
    if (heavy == a) continue;
    folded[heavy] += folded[a];
    folded[a] = 0.0;
  }
  return folded;
}

std::string drawContributionsSvg(const RDKit::ROMol& mol, const ContributionPicture& p) {
  const RdkitLogCapture quiet;  // RDKit's notes on font sizes are not for the user
  const Prepared prepared = prepare(mol, p);
  RDKit::MolDraw2DSVG drawer(p.width, p.height, p.width, p.height - kBarArea);
  const LegendPlace legend = draw(drawer, p, prepared);
  drawer.finishDrawing();
  std::string svg = drawer.getDrawingText();
  if (legend.lines.empty()) return svg;
  std::string text;
  for (std::size_t i = 0; i < legend.lines.size(); ++i) {
    char place[96];
    std::snprintf(place, sizeof place, "<text x='%.1f' y='%.1f' font-size='%.0fpx'", 0.5 * p.width, legend.baseline(i),
                  kOwnLegendFontSize);
    text += std::string(place) + " class='legend' text-anchor='middle' font-family='" + kOwnLegendFont +
            ", sans-serif' fill='#000000'>" + tarnel::htmlEscaped(legend.lines[i]) + "</text>\n";
  }
  const std::size_t end = svg.rfind("</svg>");
  svg.insert(end == std::string::npos ? svg.size() : end, text);
  return svg;
}

std::string drawContributionsPng(const RDKit::ROMol& mol, const ContributionPicture& p) {
#ifdef RDK_BUILD_CAIRO_SUPPORT
  const RdkitLogCapture quiet;
  const Prepared prepared = prepare(mol, p);
  RDKit::MolDraw2DCairo drawer(p.width, p.height, p.width, p.height - kBarArea);
  const LegendPlace legend = draw(drawer, p, prepared);
  drawer.finishDrawing();
  std::string png = drawer.getDrawingText();
  return legend.lines.empty() ? png : withLegend(png, legend, p.width);
#else
  (void)mol;
  (void)p;
  return "";
#endif
}
