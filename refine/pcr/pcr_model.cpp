#include "refine/pcr/pcr_model.h"

#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/symmetry_constraints.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/profile_points.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/resolution_file.h"

namespace rivano {

Refinable_Parameters Start_Values() {
  Dims_State& d = Dims();
  auto& valx = d.Arrays.Refinable_Parameters.VALX;
  if (!valx.Allocated() || valx.Extent(0) != static_cast<std::int64_t>(d.Dimension_Limits.MaxPARAM) + 1)
    Allocate_Dynamic_Arrays();
  return {d.Dimension_Limits.MaxPARAM, valx.Data()};
}

// What an atom takes in the model (its record and the values, codes and numbers of its
// slots) and in the run's species tables (two numbers per pattern) stays within what the
// memory total counts for each atom.
static_assert(sizeof(Atom_Record) + 3 * 4 * lim::NAT_P + 2 * 4 * lim::NPATT + 64 <= Per_Atom_Table_Bytes);

namespace {

// The model, built by the first call (which sets *built when given).
Pcr_Model& The_Model(bool* built) {
  // Never destroyed: the process ends without taking the model apart.
  static Pcr_Model& model = *[built] {
    if (built) *built = true;
    return new Pcr_Model;
  }();
  return model;
}

}  // namespace

Pcr_Model& Pcr_Model_State() { return The_Model(nullptr); }

Pcr_Model& Pcr_Model_State(bool& built_now) {
  built_now = false;
  return The_Model(&built_now);
}

int Pcr_Model::Atom_Offset(int phase) const {
  int o = 0;
  for (int p = 1; p < phase && p <= lim::NPHT; ++p) o += Phases[static_cast<std::size_t>(p - 1)].Nat;
  return o;
}

void Init_Phase_Pattern_Defaults(bool records_as_built) {
  Pcr_Model& m = Pcr_Model_State();
  Run_Header& h = m.Head;
  const int npatt = h.NPATT < 1 ? 1 : (h.NPATT > lim::NPATT ? lim::NPATT : h.NPATT);

  h.Nph = 1;
  h.Dum = h.Ias = h.Nre = h.Cry = 0;
  h.Mat = h.NLI = h.Rpa = h.Sym = h.Sho = 0;
  h.Pcr = 1;
  h.Refined_Parameter_Count = 0;
  h.Held_Refined_Parameter_Count = h.Held_NCY = -1;
  h.Held_Dum = h.Held_Ias = -1;
  h.Held_Switches.reset();
  for (auto& p : h.Pat) {
    p = Pattern_Header{};
    p.Job = 2;
    p.Npr = 7;
    p.Ioc = 1;
    p.Prf = 1;
  }
  // The records a file fills, back to those of a new model (as they are when the model has
  // just been built).
  if (!records_as_built) {
    for (auto& in : h.Inst) in = Pattern_Instrument{};
    // Every phase record as a new one: copied from one record made once, so that the texts
    // and tables of a record keep their storage instead of being made and freed anew.
    static const Phase_Record fresh_phase{};
    for (auto& ph : m.Phases) ph = fresh_phase;
    for (auto& a : m.Atoms) a = Atom_Record{};
    for (auto& d : m.Domain_Sets) d = Magnetic_Domain_Set{};
    for (auto& c : m.Cell_Limit_Table) c = Cell_Limits{};
  }
  h.Inst[0].Lambda = {1.54056f, 1.54439f};
  h.Inst[0].Weight = {1.0f, 0.5f};
  h.NCY = 1;
  h.Eps = 0.1f;
  h.R_at = h.R_an = h.R_pr = h.R_gl = 1.0f;
  for (auto& f : h.Files) {
    f.Resolution_Name.clear();
    f.Profile_Points_Name.clear();
    f.Wght = Wght_Record{};
  }

  Reset_Atom_Sections();
  Reset_Phase_Commands();
  Reset_Phase_Symmetry();
  for (auto& d : Dlim()) d.fill(0.0f);
  Reset_Phase_Pattern_Lines();
  Reset_Mode_Blocks();
  Reset_Restraints_Tail();
  Reset_Profile_Points();
  // What a previous file's instrument files gave (unit 13 closed too).
  Reset_Resolution_Files();

  m.Atom_Parameters.Size_For_Atom_Limit();
  m.Phase_Pattern_Parameters.Size_For(npatt);
  m.Pattern_Global_Parameters.Size_For(npatt);
  auto& ppp = m.Phase_Pattern_Parameters;
  ppp.V(1, phase_slot::Scale, 1) = 0.001f;
  ppp.V(1, phase_slot::U, 1) = 0.004133f;
  ppp.V(1, phase_slot::V, 1) = -0.007618f;
  ppp.V(1, phase_slot::W, 1) = 0.006255f;
  ppp.V(1, phase_slot::X_Tan, 1) = 0.018961f;
  const Refinable_Parameters par = Start_Values();
  std::fill(par.VALX, par.VALX + par.MaxPARAM + 1, 0.0f);
  // Every reflection slot of the file's patterns belongs to phase 1 until a multiphase data
  // set says otherwise (the columns of patterns the file does not have are never read).
  auto& code_ph = Dims().Arrays.Reflection_Arrays.Code_ph;
  if (code_ph.Allocated()) {
    const auto column = static_cast<std::size_t>(code_ph.Extent(0));
    const std::size_t used = column * static_cast<std::size_t>(std::min<std::int64_t>(npatt, code_ph.Extent(1)));
    std::fill(code_ph.All().begin(), code_ph.All().begin() + static_cast<std::ptrdiff_t>(used), std::int8_t{1});
  }
}

bool Has_Calculated_Pattern(const Run_Header& h) {
  for (int q = 1; q <= h.NPATT && q <= lim::NPATT; ++q) {
    const int aj = std::abs(h.Pat[static_cast<std::size_t>(q - 1)].Job);
    if (aj > 1 && aj != 4) return true;
  }
  return false;
}

// What was held is written while the model is still the calculation that held it (an
// editor that changes the jobs or the count writes what it set).
int Written_Refined_Parameter_Count(const Run_Header& h) {
  const bool held = h.Held_Refined_Parameter_Count >= 0 && h.Refined_Parameter_Count == 0 && Has_Calculated_Pattern(h);
  return held ? h.Held_Refined_Parameter_Count : h.Refined_Parameter_Count;
}

int Written_NCY(const Run_Header& h) {
  const bool held = h.Held_NCY >= 1 && h.NCY == 1 && Has_Calculated_Pattern(h);
  return held ? h.Held_NCY : h.NCY;
}

int Written_Dum(const Run_Header& h) { return h.Held_Dum >= 0 ? h.Held_Dum : h.Dum; }
int Written_Ias(const Run_Header& h) { return h.Held_Ias >= 0 ? h.Held_Ias : h.Ias; }

namespace {
Pattern_Header::Output_Flags Output_Flags_Of(const Pattern_Header& p) {
  return {p.Ipr, p.Ppl, p.Ioc, p.Ls1, p.Ls2, p.Ls3, p.Hkl, p.Fou, p.Ana};
}
Run_Header::Run_Switches Run_Switches_Of(const Run_Header& h) { return {h.Mat, h.Pcr, h.Rpa, h.Sym, h.Sho}; }
}  // namespace

Pattern_Header::Output_Flags Written_Output_Flags(const Pattern_Header& p) {
  return p.Held_Output ? *p.Held_Output : Output_Flags_Of(p);
}

Run_Header::Run_Switches Written_Run_Switches(const Run_Header& h) {
  return h.Held_Switches ? *h.Held_Switches : Run_Switches_Of(h);
}

int Written_Job(const Pattern_Header& p) { return p.Held_Job ? *p.Held_Job : p.Job; }

void Note_Written_Value(std::string_view what, std::string_view owner, std::string_view why) {
  if (!Reading_For_Run()) return;
  auto& reasons = Pcr_Model_State().Written_Reasons;
  for (const auto& r : reasons)
    if (r.What == what && r.Owner == owner) return;
  reasons.push_back({std::string(what), std::string(owner), std::string(why)});
}

void Note_Replaced_Value(const std::string& what, const std::string& owner, float given, float taken, float code,
                         const std::string& why) {
  Note_Written_Value(what, owner, why);
  // [bound: replaced-note]
  if (code != 0.0f && Reading_For_Run())
    Report_Value_Note(" => " + what + (owner.empty() ? std::string() : " " + owner) + " is taken to " + Noted_Value(taken) +
                      " (the file gave " + Noted_Value(given) + "): " + why);
}

void Note_Dropped_Code(float code, std::string what, std::string why) {
  const int k = static_cast<int>(std::fabs(code) / 10.0f);
  if (k < 1) return;
  auto& dropped = Pcr_Model_State().Dropped_Codes;
  for (const auto& d : dropped)
    if (d.Number == k && d.What == what) return;
  dropped.push_back({k, std::move(what), std::move(why)});
}

std::string Dropped_Code_Of(int k) {
  for (const auto& d : Pcr_Model_State().Dropped_Codes)
    if (d.Number == k) return d.What + ", " + d.Why;
  return {};
}

std::string Noted_Value(int v) { return std::to_string(v); }

std::string Noted_Value(float v) {
  std::string t = ftext::Trimmed(ftext::Adjustl(fortio::Format("(G13.5)", v)));
  // 1.0000 -> 1.0, 0.25000 -> 0.25; the exponent form stays as it is.
  if (t.find_first_of("Ee") == std::string::npos && t.find('.') != std::string::npos) {
    while (t.size() > 1 && t.back() == '0' && t[t.size() - 2] != '.') t.pop_back();
  }
  return t;
}

void Hold_Output_Flags(Pattern_Header& p) {
  if (!p.Held_Output) p.Held_Output = Output_Flags_Of(p);
}

void Hold_Run_Switches(Run_Header& h) {
  if (!h.Held_Switches) h.Held_Switches = Run_Switches_Of(h);
}

void Hold_Job(Pattern_Header& p) {
  if (!p.Held_Job) p.Held_Job = p.Job;
}

}  // namespace rivano
