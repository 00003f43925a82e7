/*
 * Writes to both listing and summary what kind of search and what kind of data a run works on. The
 * run kind, the parameter count and the pattern jobs come from the shared control-file model, so
 * that must be filled first. The data-kind lines also go into a per-pattern store that can be read
 * back or overwritten by pattern number.
 */
#include "refine/run/search_method_notes.h"

#include <array>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kSummary = 8;

void Both(const std::string& text) {
  units::Write_Record(kListing, text);
  units::Write_Record(kSummary, text);
}

// One slot per pattern, kept for the whole process: a text stays until the same pattern number is
// written again.
std::array<std::string, lim::NPATT>& Kind_Texts() {
  static std::array<std::string, lim::NPATT> texts{};
  return texts;
}

}  // namespace

void Write_Search_Method_Note(int cry) {
  const int nre = Pcr_Model_State().Head.Nre;
  if (cry == 3) {
    Both(fortio::Format("(A,I3,A)", " => Simulated Annealing for a number of ", nre, " parameters"));
    if (nre == 0) Show_Stop_Warning_Box("Simulated Annealing for 0 parameters???", true);
  } else if (cry == 2) {
    Both(fortio::Format("(A,I3,A)", " => Montecarlo search for a number of ", nre, " parameters"));
    if (nre == 0) Show_Stop_Warning_Box("Montecarlo search for 0 parameters???", true);
  }
}

const std::string& Data_Kind_Text(int n) { return Kind_Texts()[static_cast<std::size_t>(n - 1)]; }
void Set_Data_Kind_Text(int n, const std::string& text) {
  Kind_Texts()[static_cast<std::size_t>(n - 1)] = ftext::Fixed(text, 132);
}

void Write_Data_Kind_Lines(int n, bool integrated_pattern) {
  const int job = Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)].Job;
  const int cry = Pcr_Model_State().Head.Cry;
  // A later call replaces the kept text: job -1 writes the refinement line first, then the
  // time-of-flight line, and the latter is what stays.
  auto put = [n](const std::string& text) {
    Both(text);
    Set_Data_Kind_Text(n, text);
  };
  if (std::abs(job) == 1) {
    put(cry != 0 || integrated_pattern
            ? " => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or Flipping Ratios"
            : " => Global Refinement of neutron powder data ");
    if (job < 0) put(" => Neutron Time-Of-Flight data");
  } else if (std::abs(job) == 4) {
    // Here integrated_pattern has no say; the choice rests on cry alone.
    put(cry != 0 ? " => Refinement/Calculation of Electron Diffraction integrated intensity data"
                 : " => Global Refinement of Electron diffraction data ");
    if (job < 0) put(" => Calculation of Electron Diffraction structure factors");
  }
}

}  // namespace rivano
