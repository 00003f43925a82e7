/*
 * Lists in the run report the mode vectors and mode amplitudes of a phase, first the structural
 * ones and, for Jbt -6, the magnetic ones after them. Vectors come from the phase's mode block,
 * amplitude values from the phase parameters, where both kinds share one run of slots after
 * Further_Base. Vectors whose atom label is missing from the phase get a warning in the listing
 * and on the screen, but the report goes on.
 */
#include "refine/run/symmetry_mode_report.h"

#include <algorithm>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/refinement_codes.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}
void Out(const std::string& line) { units::Write_Record(kListing, line); }

// A text blank-padded or cut to n characters, as the fixed fields hold it.
std::string Field(const std::string& s, std::size_t n) {
  std::string t = s.substr(0, std::min(s.size(), n));
  t.resize(n, ' ');
  return t;
}

// Labels are cut or padded to 6 and 12 characters so the columns stay under the caption; the
// coefficient is left out in warnings.
std::string Vector_Line(const Mode_Vector& v, bool with_coeff) {
  std::string line = F("(I8,A,A,3F10.6)", v.Nm, "    " + Field(v.Atm, 6), "    " + Field(v.Irrep, 12), v.V[0], v.V[1],
                       v.V[2]);
  if (with_coeff) line += F("(F12.6)", v.Coeff);
  return line;
}

// count must not exceed vectors.size(), which the caller ensures by clamping. Both labels are
// brought to 6 characters before they are compared, so longer names that agree in the first 6
// count as the same atom.
void Check_Labels(const std::vector<Mode_Vector>& vectors, int count, int first, int nat, bool magnetic) {
  const Pcr_Model& m = Pcr_Model_State();
  for (int i = 0; i < count; ++i) {
    const Mode_Vector& v = vectors[static_cast<std::size_t>(i)];
    const std::string label = Field(v.Atm, 6);
    bool found = false;
    for (int a = 1; a <= nat && !found; ++a) {
      const int k = first + a;
      // Past the end of the atom table the search ends with found still false, so the vector is
      // reported as not applied.
      if (k < 1 || k > lim::NATS) break;
      found = Field(m.Atoms[static_cast<std::size_t>(k - 1)].Label, 6) == label;
    }
    if (found) continue;
    Out("");
    Out(magnetic ? "  W A R N I N G! The following basis vector contribution not applied "
                 : "  W A R N I N G! The following polarisation vector contribution not applied ");
    Out(Vector_Line(v, false));
    Out("  The atom label " + label + " is not in the asymmetric unit! ");
    Write_Screen_Line("  W A R N I N G! The atom label " + label + " is not in the asymmetric unit! ");
  }
}

void Amplitudes(int p, int from, int count) {
  const Phase_Modes& md = Modes_Of(p);
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  Out("   Amplitude_Name         Amplitude_value      Refinement_code     ");
  // Amplitudes count from 1 across both kinds: with 3 structural and 2 magnetic ones, the second
  // call has from = 3 and prints 4 and 5.
  for (int i = from + 1; i <= from + count; ++i) {
    const std::string name =
        static_cast<std::size_t>(i - 1) < md.Amplitude_Names.size() ? md.Amplitude_Names[static_cast<std::size_t>(i - 1)] : "";
    float value = 0, code = 0;
    if (i >= 1 && i <= kMaxAmplitudes) {
      value = pp.V(p, phase_slot::Further_Base + i, 1);
      // Once codes are decoded, N and C hold the two parts that Code_Word puts together; before
      // that, C is the printed code as it stands.
      code = Codes_Decoded
                 ? Code_Word(pp.N(p, phase_slot::Further_Base + i, 1), pp.C(p, phase_slot::Further_Base + i, 1), false)
                 : pp.C(p, phase_slot::Further_Base + i, 1);
    }
    Out(F("(A,F14.6,F10.4)", "   " + Field(name, 14), value, code));
  }
}

}  // namespace

void Write_Symmetry_Mode_Report(int p, int first_atom_offset) {
  if (p < 1 || p > lim::NPHT) return;
  const Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const Phase_Modes& md = Modes_Of(p);
  // The lists can be shorter than the declared counts, so the loops run on clamped counts while
  // the captions print the declared ones.
  const int nv = std::clamp(md.N_vector_modes, 0, static_cast<int>(md.Vectors.size()));
  const int nmv = std::clamp(md.N_magnetic_modes, 0, static_cast<int>(md.Magnetic_Vectors.size()));
  const int na = std::clamp(md.N_amplitudes, 0, kMaxAmplitudes);
  // Magnetic amplitudes get what the structural ones leave of kMaxAmplitudes, so na + nma stays
  // within that limit.
  const int nma = std::clamp(md.N_magnetic_amplitudes, 0, kMaxAmplitudes - na);
  const int nat = std::max(ph.Nat, 0);

  Out(" ==>  Polarisation Vectors of Symmetry Modes for each atom ");
  Out(F("(A,I4)", "      Number of vector modes: ", md.N_vector_modes));
  Out("");
  Out(" NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff");
  for (int i = 0; i < nv; ++i) Out(Vector_Line(md.Vectors[static_cast<std::size_t>(i)], true));
  Check_Labels(md.Vectors, nv, first_atom_offset, nat, false);
  Out("");
  Out(" ==>   Amplitudes of Symmetry Modes  ");
  Out(F("(A,I4)", "       Number of independent modes: ", md.N_amplitudes));
  Out("");
  Amplitudes(p, 0, na);
  if (ph.Jbt != -6) return;
  Out(" ==>  Basis Vectors of Magnetic Symmetry Modes for each atom ");
  Out(F("(A,I4)", "      Number of magnetic vector modes: ", md.N_magnetic_modes));
  Out("");
  Out(" NumMode    Atom_Label    Mode_label              Mx        My        Mz       Coeff");
  for (int i = 0; i < nmv; ++i) Out(Vector_Line(md.Magnetic_Vectors[static_cast<std::size_t>(i)], true));
  Check_Labels(md.Magnetic_Vectors, nmv, first_atom_offset, nat, true);
  Out("");
  Out(" ==>   Amplitudes of Magnetic Symmetry Modes  ");
  Out(F("(A,I4)", "       Number of independent modes: ", md.N_magnetic_amplitudes));
  Amplitudes(p, na, nma);
}

}  // namespace rivano
