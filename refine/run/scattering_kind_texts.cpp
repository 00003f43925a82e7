/*
 * Writes the report texts that depend on the kind of radiation and on the scattering factors of a
 * pattern's species. Lines go to the listing, and the job title to the summary too. The electron
 * note also changes the model, clearing the dispersion terms, so a table written after it shows
 * them as zero.
 */
#include "refine/run/scattering_kind_texts.h"

#include <algorithm>
#include <cstdlib>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kSummary = 8;

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}
void Out(const std::string& line) { units::Write_Record(kListing, line); }
bool Valid_Pattern(int n) { return n >= 1 && n <= lim::NPATT; }

// Species of pattern n that the pattern holds (|Nsc| of them at most).
int Species(int n) {
  // An Nsc of -3 with only 2 stored species gives 2, which keeps the loops inside the list.
  return std::clamp(std::abs(pcr::Pat(n).Nsc), 0, static_cast<int>(pcr::Inst(n).Scattering.size()));
}

}  // namespace

std::string Write_Phase_Job_Title(int p, int n) {
  if (p < 1 || p > lim::NPHT || !Valid_Pattern(n)) return {};
  const int jtyp = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)].Pp[static_cast<std::size_t>(n - 1)].Jtyp;
  // A phase with the same job type as its pattern needs no line of its own; the empty result tells
  // the caller that nothing was written.
  if (jtyp == pcr::Pat(n).Job) return {};
  std::string text;
  switch (jtyp) {
    case 0: text = "    X-ray diffraction data"; break;
    case 1: text = "    Neutron diffraction data"; break;
    case -1: text = "    Neutron T.O.F. diffraction data"; break;
    case 4: text = "    Electron diffraction data"; break;
    default: return {};
  }
  Out(text);
  units::Write_Record(kSummary, text);
  return text;
}

void Write_Electron_Diffraction_Note(int n) {
  if (!Valid_Pattern(n) || std::abs(pcr::Pat(n).Job) != 4) return;
  Out(" => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2");
  Out("    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
  auto& species = pcr::Inst(n).Scattering;
  for (int i = 0; i < Species(n); ++i) {
    // The electron formula takes no anomalous dispersion, so both terms are set to 0 in the model
    // itself and not just in the report.
    species[static_cast<std::size_t>(i)].Dfp = 0.0f;
    species[static_cast<std::size_t>(i)].Dfpp = 0.0f;
  }
}

void Write_Tabulated_Scattering_Factors(int n) {
  if (!Valid_Pattern(n)) return;
  Out("");
  Out("     *(Tables for Linear Interpolation)*");
  Out("");
  const auto& species = pcr::Inst(n).Scattering;
  for (int i = 0; i < Species(n); ++i) {
    const Scattering_Entry& e = species[static_cast<std::size_t>(i)];
    // Names are brought to exactly 4 characters to keep the columns aligned.
    std::string name = e.Name.substr(0, std::min<std::size_t>(e.Name.size(), 4));
    name.resize(4, ' ');
    Out(F("(A,A,A,F10.6,A,F10.6)", " => For ", name, " Dfp=", e.Dfp, " Dfpp=", e.Dfpp));
    Out(" =>  R*=1000/d       F(R*)   ");
    Out("");
    for (const auto& pt : e.Table) Out(F("(A,F10.5,A,F10.5)", "    ", pt[0], "    ", pt[1]));
    Out(" ");
  }
}

}  // namespace rivano
