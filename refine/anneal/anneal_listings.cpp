/*
 * Lays out parameter names and values in columns and sends lines to the screen, the listing, the
 * summary or an annealing file, passing over listing, summary and annealing units that are not
 * open. The closing report takes a magnetic view of the phase from the model, has the Fourier
 * coefficients computed with the search's deviations, and shares the result between the listing
 * and the magnetisation store.
 */
#include "refine/anneal/anneal_listings.h"

#include <algorithm>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_units.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/magnetic_results.h"
#include "refine/pcr/pcr_model.h"
#include "refine/sfac/magnetic_listings.h"
#include "refine/sfac/model_strf.h"

namespace rivano {

std::string Short_Parameter_Name(int P) {
  auto& r = Dims().Arrays.Refinable_Parameters;
  // An unknown number gives eight blanks instead of an empty text, so the names after it stay
  // above their columns.
  if (P < 1 || !r.NAMPAR.Allocated() || P > r.NAMPAR.Extent(0)) return std::string(8, ' ');
  return std::string(r.NAMPAR(P).View().substr(0, 8));
}

std::vector<std::string> Parameter_Blocks(const std::vector<int>& P, const std::vector<std::vector<float>>& rows,
                                          bool names) {
  std::vector<std::string> out;
  // Ten parameters give a block of eight and one of two. A row shorter than P ends early, leaving
  // its last columns out.
  for (std::size_t b = 0; b < P.size(); b += 8) {
    const std::size_t e = std::min(P.size(), b + 8);
    std::string n = "  ", k = "  ";
    for (std::size_t j = b; j < e; ++j) {
      n += " " + Short_Parameter_Name(P[j]);
      k += fortio::Format("(I9)", P[j]);
    }
    if (names) out.push_back(n);
    out.push_back(k);
    for (const auto& row : rows) {
      std::string v = "  ";
      for (std::size_t j = b; j < e && j < row.size(); ++j) v += fortio::Format("(F9.4)", row[j]);
      out.push_back(v);
    }
  }
  return out;
}

void Search_Screen(std::string_view line) { Write_Screen_Line(line); }

void Search_Listings(std::string_view line) {
  for (int u : {Listing_Unit, Summary_Unit})
    if (units::Inquire_Unit(u).opened) units::Write_Record(u, line);
}

void Search_All(std::string_view line) {
  Search_Screen(line);
  Search_Listings(line);
}

void Search_File_Line(int unit, std::string_view line) {
  if (units::Inquire_Unit(unit).opened) units::Write_Record(unit, line);
}

void Write_Anneal_Moment_Coefficients(int pattern, int phase) {
  Pcr_Model& m = Pcr_Model_State();
  if (phase < 1 || phase > std::min(m.Head.Nph, lim::NPHT)) return;
  Strf_Mag_Phase view;
  Strf_Mag_Phase_From_Model(phase, pattern, view);
  const int offset = m.Atom_Offset(phase);
  std::vector<std::string> labels;
  std::vector<float> occupancy;
  for (std::size_t j = 0; j < view.Atoms.size(); ++j) {
    const std::size_t g = static_cast<std::size_t>(offset) + j;
    labels.push_back(g < m.Atoms.size() ? m.Atoms[g].Label : std::string());
    occupancy.push_back(static_cast<float>(view.Atoms[j].Slot[4]));
  }
  // The deviations of the search: parameter n's at index n.
  auto& r = Dims().Arrays.Refinable_Parameters;
  // The leading 0 fills index 0, which no parameter has. Without allocated deviations the list
  // holds just this entry.
  std::vector<float> svalx(1, 0.0f);
  if (r.SVALX.Allocated())
    for (int n = 1; n <= r.SVALX.Extent(0); ++n) svalx.push_back(r.SVALX(n));
  const Moment_Fourier_Listing L = Write_Moment_Fourier_Coefficients(view, labels, svalx);
  for (const std::string& line : L.Lines) units::Write_Record(Listing_Unit, line);
  // The magnetic atoms in order: those of N_t 1, or 3 with Jbt -1 or -10.
  std::size_t k = 0;
  for (std::size_t j = 0; j < view.Atoms.size() && k < L.Components.size(); ++j) {
    const int nt = view.Atoms[j].N_t;
    if (!(nt == 1 || (nt == 3 && (view.Jbt == -1 || view.Jbt == -10)))) continue;
    if (static_cast<int>(k) < Max_Magnetisation_Atoms) {
      Magnetisation_Entry& e = Magnetisation_Store(phase, static_cast<int>(k) + 1);
      for (std::size_t c = 0; c < 3; ++c) {
        e.M[c] = static_cast<float>(L.Components[k][c]);
        e.Sigma[c] = static_cast<float>(L.Sigmas[k][c]);
      }
      e.Occupancy = occupancy[j];
    }
    ++k;
  }
}

}  // namespace rivano
