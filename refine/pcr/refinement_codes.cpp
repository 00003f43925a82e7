#include "refine/pcr/refinement_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

bool Codes_Decoded = false;
bool Codes_Decode_Failed = false;
int Maximum_Lcode = 0;

namespace {

constexpr double kPi = 3.14159265358979323846;

void Set_Message(int n, const std::string& text) {
  gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(n - 1)] = ftext::Fixed(text, 132);
}

void Report_Code_Error(float code, int max_param) {
  gemlat::FindFMT_Error_Code = 100;
  gemlat::FindFMT_Messages.Count = 2;
  Set_Message(1, fortio::Format("(A,F12.2)", "                        Error in a code: ", code));
  Set_Message(2, fortio::Format("(A,I4)", "    The maximum number of parameters is: ", max_param));
}

// One refinable item: value, code cell and number cell (integer, or real for domains).
struct Item_Ref {
  float* value;
  float* code;
  int* inum;
  float* fnum;
  int Number() const { return inum ? *inum : static_cast<int>(*fnum); }
  void Set_Number(int n) {
    if (inum) *inum = n;
    else *fnum = static_cast<float>(n);
  }
};

// Split_Item for a code that is not zero (or a run without parameters).
[[gnu::noinline]] bool Split_Coded_Item(Item_Ref it, int& highest, const Refinable_Parameters& par) {
  const float c = *it.code;
  const float q = std::fabs(c) / 10.0f;
  if (!(q < static_cast<float>(par.MaxPARAM) + 1.0f)) {   // also NaN and infinity
    Report_Code_Error(c, par.MaxPARAM);
    return false;
  }
  const int n = static_cast<int>(q);
  if (n > par.MaxPARAM) {
    Report_Code_Error(c, par.MaxPARAM);
    return false;
  }
  if (n > highest) highest = n;
  const float s = c < 0.0f ? -1.0f : 1.0f;
  const float m = (std::fabs(c) - static_cast<float>(10 * n)) * s;
  it.Set_Number(n);
  *it.code = m;
  float& v0 = par.VALX[static_cast<std::size_t>(n)];
  if (std::fabs(v0) <= 1.0e-6f && m > 0.0f) v0 = *it.value;
  return true;
}

// Splits the code word of an item into number and multiplier. False when the number is
// beyond MaxPARAM (or is no number at all): the item is then left unchanged. Most items
// have no code: no number, a multiplier of +0 (a code of -0 too), nothing to start from,
// settled where the item is visited.
[[gnu::always_inline]] inline bool Split_Item(Item_Ref it, int& highest, const Refinable_Parameters& par) {
  if (*it.code == 0.0f && par.MaxPARAM >= 0) {
    it.Set_Number(0);
    *it.code = 0.0f;
    return true;
  }
  return Split_Coded_Item(it, highest, par);
}

// Split_Item over the n slots of one holder in a row (their values, codes and numbers at
// v, c and num), the codes cleared first when the holder is off; false at the first slot
// that fails, the slots after it left as they were.
bool Split_Slots(float* v, float* c, int* num, int n, bool off, int& highest, const Refinable_Parameters& par) {
  for (int k = 0; k < n; ++k) {
    if (off) c[k] = 0.0f;
    if (!Split_Item(Item_Ref{v + k, c + k, num + k, nullptr}, highest, par)) return false;
  }
  return true;
}

float Cosd(float a) { return static_cast<float>(std::cos(static_cast<double>(a) * kPi / 180.0)); }

// Makes the imaginary part of a helix perpendicular to its real part (Hel 1). Where the
// rule has no value (zero divisor, theta 0 or 180, arccos out of range) the imaginary
// component keeps its value; its code is cleared either way.
void Perpendicular_Imaginary_Part(Pcr_Model& m, const Phase_Record& ph, int atom, float ca, float cb,
                                  float cg) {
  auto& ap = m.Atom_Parameters;
  if (ph.Jbt == 1 && ap.N(atom, atom_slot::Moment + 2) != 0) {
    const float rx = ap.V(atom, atom_slot::Moment), ry = ap.V(atom, atom_slot::Moment + 1),
                rz = ap.V(atom, atom_slot::Moment + 2);
    const float ix = ap.V(atom, atom_slot::Moment + 3), iy = ap.V(atom, atom_slot::Moment + 4);
    const float div = rz + cb * rx + ca * ry;
    const float num = ix * rx + iy * ry + cg * (iy * rx + ix * ry) + rz * (cb * ix + ca * iy);
    if (div != 0.0f && std::isfinite(num / div)) ap.V(atom, atom_slot::Moment + 5) = -num / div;
    ap.C(atom, atom_slot::Moment + 5) = 0.0f;
    ap.N(atom, atom_slot::Moment + 5) = 0;
  } else if (ph.Jbt == -1 && ap.N(atom, atom_slot::Moment + 1) != 0) {
    const float tr = ap.V(atom, atom_slot::Moment + 2), ti = ap.V(atom, atom_slot::Moment + 5);
    // [bound: moment-phase]
    if (std::fabs(tr - ti) > 90.0f) {
      ap.V(atom, atom_slot::Moment + 4) = ap.V(atom, atom_slot::Moment + 1);
      ap.V(atom, atom_slot::Moment + 5) = tr + 90.0f;
    } else {
      const double r = static_cast<double>(tr) * kPi / 180.0, i = static_cast<double>(ti) * kPi / 180.0;
      const double sr = std::sin(r), si = std::sin(i);
      if (std::fabs(sr) > 1.0e-12 && std::fabs(si) > 1.0e-12) {
        const double arg = -(std::cos(r) / sr) * (std::cos(i) / si);
        if (arg >= -1.0 && arg <= 1.0)
          ap.V(atom, atom_slot::Moment + 4) =
              ap.V(atom, atom_slot::Moment + 1) + static_cast<float>(std::acos(arg) * 180.0 / kPi);
      }
    }
    ap.C(atom, atom_slot::Moment + 4) = 0.0f;
    ap.N(atom, atom_slot::Moment + 4) = 0;
  }
}

int Phase_Count(const Pcr_Model& m) { return std::clamp(m.Head.Nph, 0, lim::NPHT); }
int Pattern_Count(const Pcr_Model& m) {
  return std::clamp(m.Head.NPATT, 0, m.Pattern_Global_Parameters.patterns);
}
int Atom_Count_Of(const Pcr_Model& m, int p) {
  const int o = m.Atom_Offset(p);
  const int nat = std::max(m.Phases[static_cast<std::size_t>(p - 1)].Nat, 0);
  return std::clamp(nat, 0, std::max(lim::NATS - o, 0));
}

Magnetic_Domain_Set* Domain_Set_Of(Pcr_Model& m, const Phase_Record& ph) {
  const int d = ph.Domain_Set_Of_Phase;
  if (d < 1 || d > lim::N_DOMAIN_SETS) return nullptr;
  return &m.Domain_Sets[static_cast<std::size_t>(d - 1)];
}

// Every item, in the visiting order of the automatic numbering.
template <class F>
void Visit_All(Pcr_Model& m, F f) {
  const int npatt = Pattern_Count(m), nph = Phase_Count(m);
  auto& pg = m.Pattern_Global_Parameters;
  for (int q = 1; q <= npatt; ++q)
    for (int s = 1; s <= lim::NGL; ++s) f(Item_Ref{&pg.V(s, q), &pg.C(s, q), &pg.N(s, q), nullptr});
  auto& pp = m.Phase_Pattern_Parameters;
  auto& ap = m.Atom_Parameters;
  for (int p = 1; p <= nph; ++p) {
    Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    for (int q = 1; q <= npatt; ++q)
      for (int s = 1; s <= lim::MPAR; ++s) f(Item_Ref{&pp.V(p, s, q), &pp.C(p, s, q), &pp.N(p, s, q), nullptr});
    for (std::size_t k = 0; k < ph.Propagation_Vectors.size(); ++k)
      for (std::size_t j = 0; j < 3; ++j)
        f(Item_Ref{&ph.Propagation_Vectors[k][j], &ph.Propagation_Vector_Codes[k][j],
                   &ph.Propagation_Vector_Numbers[k][j], nullptr});
    if (Magnetic_Domain_Set* ds = Domain_Set_Of(m, ph))
      for (auto& d : ds->domains)
        for (std::size_t c = 0; c < 2; ++c) f(Item_Ref{&d.population[c], &d.code[c], nullptr, &d.number[c]});
    const int o = m.Atom_Offset(p), nat = Atom_Count_Of(m, p);
    for (int g = o + 1; g <= o + nat; ++g)
      for (int s = 1; s <= lim::NAT_P; ++s) f(Item_Ref{&ap.V(g, s), &ap.C(g, s), &ap.N(g, s), nullptr});
  }
}

void Number_Automatically(Pcr_Model& m, int highest) {
  const Refinable_Parameters par = Start_Values();
  std::vector<char> used(static_cast<std::size_t>(highest) + 1, 0);
  Visit_All(m, [&](Item_Ref it) {
    const int n = it.Number();
    if (n >= 1 && n <= highest) used[static_cast<std::size_t>(n)] = 1;
  });
  std::vector<int> holes;
  int U = 0;
  for (int k = 1; k <= highest; ++k) {
    if (used[static_cast<std::size_t>(k)]) ++U;
    else holes.push_back(k);
  }
  std::size_t next_hole = 0;
  int next = highest, assigned = 0;
  bool full = false;
  Visit_All(m, [&](Item_Ref it) {
    if (full || it.Number() != 0) return;
    const float mult = *it.code;
    if (!(std::fabs(mult) > 0.001f)) return;
    int n;
    if (next_hole < holes.size()) {
      n = holes[next_hole++];
    } else if (next < par.MaxPARAM) {
      n = ++next;
    } else {   // VALX has no room for a further number: refuse it
      full = true;
      gemlat::FindFMT_Error_Code = 100;
      gemlat::FindFMT_Messages.Count = 2;
      Set_Message(1, " Automatic numbering needs more refinable parameters than the maximum");
      Set_Message(2, fortio::Format("(A,I4)", "    The maximum number of parameters is: ", par.MaxPARAM));
      return;
    }
    if (std::fabs(mult) > 1.001f) *it.code = (mult < 0.0f ? -1.0f : 1.0f) * (std::fabs(mult) - 1.0f);
    it.Set_Number(n);
    par.VALX[static_cast<std::size_t>(n)] = *it.value;
    ++assigned;
  });
  if (next_hole >= holes.size()) {
    m.Head.Refined_Parameter_Count = next;
    return;
  }
  // Packing: the top numbers move down into the holes left.
  const int T = U + assigned;
  m.Head.Refined_Parameter_Count = T;
  for (int cur = highest; cur > T && next_hole < holes.size(); --cur) {
    const int h = holes[next_hole];
    bool any = false;
    Visit_All(m, [&](Item_Ref it) {
      if (it.Number() != cur) return;
      it.Set_Number(h);
      if (*it.code > 0.0f) par.VALX[static_cast<std::size_t>(h)] = *it.value;
      any = true;
    });
    if (any) ++next_hole;
  }
}

// Whether the note below was given for the control file read last (the set-up decodes the
// codes more than once).
bool Beyond_Count_Noted = false;

// Codes that number parameters beyond the count line refine nothing: the user is told how
// many items are left fixed so, and the highest number given, once per reading.
void Report_Codes_Beyond_Count(Pcr_Model& m, int highest) {
  const int count = m.Head.Refined_Parameter_Count;
  if (count <= 0 || highest <= count || Beyond_Count_Noted) return;
  Beyond_Count_Noted = true;
  int beyond = 0;
  Visit_All(m, [&](Item_Ref it) {
    if (it.Number() > count) ++beyond;
  });
  Report_Value_Note(fortio::Format("(A,I0,A,I0,A,I0,A)", " => WARNING: ", beyond,
                                   " refinement code(s) number parameters beyond the count of refined parameters (",
                                   count, "), up to ", highest, ": those items stay fixed"));
  Report_Value_Note("    (raise the count line to the highest parameter number to refine them)");
}

}  // namespace

void Reset_Code_Notes() { Beyond_Count_Noted = false; }

float Code_Word(int n, float m, bool keep_unnumbered) {
  if (n == 0 && !keep_unnumbered) return 0.0f;
  const float s = m < 0.0f ? -1.0f : 1.0f;
  return s * (static_cast<float>(10 * n) + std::fabs(m));
}

void Decode_Refinement_Codes() {
  Pcr_Model& m = Pcr_Model_State();
  Run_Header& h = m.Head;
  const Refinable_Parameters par = Start_Values();
  const int npatt = Pattern_Count(m), nph = Phase_Count(m);
  gemlat::FindFMT_Error_Code = 0;

  const bool restore = !h.Aut && h.Refined_Parameter_Count == 0;
  // A run with a calculated pattern refines nothing whatever Aut says: its codes are not
  // numbered, so that none refines and each is written back as read.
  const bool calculation = Has_Calculated_Pattern(h);
  const bool aut = h.Aut;
  int flags = 0;
  for (int q = 1; q <= npatt; ++q) flags += h.Files[static_cast<std::size_t>(q - 1)].Flag;
  if (flags < npatt) h.Aut = true;

  for (int p = 1; p <= nph; ++p) {
    Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    ph.Phase_Inactive = true;
    for (int q = 1; q <= npatt; ++q)
      if (ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] == 1 && h.Files[static_cast<std::size_t>(q - 1)].Flag == 1)
        ph.Phase_Inactive = false;
  }

  int highest = 0;
  bool error = false;         // ends the whole decoding
  bool atom_errors = false;   // ends the atoms of one phase only
  auto& ap = m.Atom_Parameters;
  for (int p = 1; p <= nph && !error; ++p) {
    Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    const int ajbt = std::abs(ph.Jbt);
    if (ajbt != 2 && ajbt != 3) {
      float ca = 0, cb = 0, cg = 0;
      if (ph.Hel == 1) {
        ca = Cosd(ph.Constrained_Cell[0][3]);
        cb = Cosd(ph.Constrained_Cell[0][4]);
        cg = Cosd(ph.Constrained_Cell[0][5]);
      }
      ph.Atom_Content_Indicator = 0;
      const int o = m.Atom_Offset(p), nat = Atom_Count_Of(m, p);
      bool atom_error = false;
      for (int g = o + 1; g <= o + nat && !atom_error; ++g) {
        const int nt = m.Atoms[static_cast<std::size_t>(g - 1)].N_t;
        int& ind = ph.Atom_Content_Indicator;
        if (nt == 2 || nt == 3) ind = std::max(ind, 1);
        if (nt == 4 || nt == 5) ind = std::max(ind, 3);
        for (int s = 1; s <= lim::NAT_P; ++s) {
          if (ph.Phase_Inactive) ap.C(g, s) = 0.0f;
          if (!Split_Item(Item_Ref{&ap.V(g, s), &ap.C(g, s), &ap.N(g, s), nullptr}, highest, par)) {
            atom_error = true;
            break;
          }
          if ((s == 9 || s == 10 || s == 11) && std::fabs(ap.V(g, s)) >= 1.0e-9f && ph.Jbt != 4)
            ind = std::max(ind, 2);
        }
        if (!atom_error && ph.Hel == 1) Perpendicular_Imaginary_Part(m, ph, g, ca, cb, cg);
      }
      if (atom_error) atom_errors = true;
      else if (ajbt == 4) ph.Atom_Content_Indicator = std::max(ph.Atom_Content_Indicator, 1);
    }
    for (std::size_t k = 0; k < ph.Propagation_Vectors.size() && !error; ++k)
      for (std::size_t j = 0; j < 3 && !error; ++j) {
        if (ph.Phase_Inactive) ph.Propagation_Vector_Codes[k][j] = 0.0f;
        error = !Split_Item(Item_Ref{&ph.Propagation_Vectors[k][j], &ph.Propagation_Vector_Codes[k][j],
                                     &ph.Propagation_Vector_Numbers[k][j], nullptr},
                            highest, par);
      }
    Magnetic_Domain_Set* ds = Domain_Set_Of(m, ph);
    if (!error && ds && !ds->domains.empty()) {
      auto& d = ds->domains;
      const std::size_t cols = ds->chirality ? 2 : 1;
      if (ds->chirality) {
        d.back().code[1] = 0.0f;
      } else {
        for (auto& x : d) x.code[1] = 0.0f;
        d.back().code[0] = 0.0f;
      }
      for (std::size_t k = 0; k < d.size() && !error; ++k)
        for (std::size_t c = 0; c < cols && !error; ++c)
          error = !Split_Item(Item_Ref{&d[k].population[c], &d[k].code[c], nullptr, &d[k].number[c]}, highest, par);
    }
  }
  auto& pp = m.Phase_Pattern_Parameters;
  auto& pg = m.Pattern_Global_Parameters;
  for (int q = 1; q <= npatt && !error; ++q) {
    const bool off = h.Files[static_cast<std::size_t>(q - 1)].Flag == 0;
    for (int p = 1; p <= nph && !error; ++p)
      error = !Split_Slots(&pp.V(p, phase_slot::Scale, q), &pp.C(p, phase_slot::Scale, q),
                           &pp.N(p, phase_slot::Scale, q), lim::MPAR, off, highest, par);
    if (!error)
      error = !Split_Slots(&pg.V(global_slot::Zero, q), &pg.C(global_slot::Zero, q), &pg.N(global_slot::Zero, q),
                           lim::NGL, off, highest, par);
  }
  Codes_Decoded = true;
  Codes_Decode_Failed = error || atom_errors;
  if (Codes_Decode_Failed) return;
  if (!h.Aut || calculation) {
    h.Aut = aut;
    Maximum_Lcode = highest;
    Report_Codes_Beyond_Count(m, highest);
    return;
  }
  Number_Automatically(m, highest);
  Codes_Decode_Failed = gemlat::FindFMT_Error_Code != 0;
  Maximum_Lcode = highest;
  if (restore) {
    h.Refined_Parameter_Count = 0;
    h.Aut = false;
  }
}

void Encode_Refinement_Codes() {
  Pcr_Model& m = Pcr_Model_State();
  const bool keep = m.Head.Aut;
  Visit_All(m, [&](Item_Ref it) {
    if (it.inum) {
      *it.code = Code_Word(*it.inum, *it.code, keep);
      return;
    }
    const float n = *it.fnum;   // domain numbers are reals, used as they are
    if (n == 0.0f && !keep) {
      *it.code = 0.0f;
    } else {
      const float s = *it.code < 0.0f ? -1.0f : 1.0f;
      *it.code = s * (10.0f * n + std::fabs(*it.code));
    }
  });
  Codes_Decoded = false;
}

void Flag_Fixed_Structure_Phases() {
  Pcr_Model& m = Pcr_Model_State();
  const int nph = Phase_Count(m);
  auto& ap = m.Atom_Parameters;
  auto& pp = m.Phase_Pattern_Parameters;
  for (int p = 1; p <= nph; ++p) {
    Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    bool fixed = true;
    const int o = m.Atom_Offset(p), nat = Atom_Count_Of(m, p);
    for (int g = o + 1; g <= o + nat && fixed; ++g)
      for (int s = 1; s <= lim::NAT_P && fixed; ++s) fixed = ap.N(g, s) == 0;
    const int ajbt = std::abs(ph.Jbt);
    if (fixed && (ajbt == 4 || ajbt == 6) && pp.patterns >= 1) {
      const int last = std::min(phase_slot::Further_Base + ph.Furth, lim::MPAR);
      for (int s = phase_slot::Further_Base + 1; s <= last && fixed; ++s) fixed = pp.N(p, s, 1) == 0;
    }
    if (fixed) ph.Structure_Fixed = true;
  }
}

}  // namespace rivano
