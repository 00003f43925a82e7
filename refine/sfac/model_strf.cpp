/*
 * Copies the run's model (phases, atoms, symmetry, species tables, mode blocks) into the views
 * that the structure-factor routines read, so that those routines work from a view and not from
 * the global state. A builder first resets its output and returns early when the phase or pattern
 * number is out of range. The nuclear and magnetic builders are the base; the modulated and mode
 * builders call one of them and add their own terms. The three Strf_Phase_Model_From_Model
 * overloads are nested, each calling the next smaller one, and leave pointers to the caller's
 * views in the model. Rebuilt mode and magnetic views are marked as not prepared, so their
 * per-cycle step runs again before use.
 */
#include "refine/sfac/model_strf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/model/propagation_vectors.h"
#include "refine/model/scattering_tables.h"
#include "refine/sfac/form_factors.h"

namespace rivano {

namespace {

// Both numbers are 1-based. The builders index phase - 1 and pattern - 1 without further checks
// once this has passed.
bool In_Range(int phase, int pattern) {
  return phase >= 1 && phase <= NPHT && pattern >= 1 && pattern <= NPATT;
}

// The species list of pattern n as the structure factor reads it.
std::vector<Strf_Species> Pattern_Species(int pattern) {
  const Scattering_Species_Pattern& t = Scattering_Species_Table()(pattern);
  const int nsc = pcr::Pat(pattern).Nsc;
  // The count sizes the list and bounds the loop, so a negative count gives an empty list and a
  // large one stops at Max_Species.
  const int count = std::clamp(t.Count, 0, Max_Species);
  std::vector<Strf_Species> out(static_cast<std::size_t>(count));
  for (int j = 1; j <= count; ++j) {
    const auto s = static_cast<std::size_t>(j - 1);
    Strf_Species& sp = out[s];
    sp.Dfp = t.Real_Term[s];
    sp.Dfpp = t.Imag_Term[s];
    const int points = std::clamp(t.Points[s], 0, 60);
    // A species is tabulated only when a negative Nsc covers it and it has points. With Nsc = -2,
    // species 1 and 2 may be tables and species 3 is read as coefficients; species 2 with no
    // points falls back to coefficients too.
    if (nsc < 0 && j <= -nsc && points > 0) {
      // A tabulated function: the block holds its ordinates, not coefficients.
      sp.Table.reserve(static_cast<std::size_t>(points));
      for (int k = 0; k < points; ++k)
        sp.Table.push_back({t.Abscissa[s][static_cast<std::size_t>(k)], t.Block[s][static_cast<std::size_t>(k)]});
      // A tabulated species keeps the default Coeff and Z, since its block holds ordinates that
      // would be nonsense as coefficients. Its Dfp and Dfpp are already set above.
      continue;
    }
    // Block entries 0..8 become the coefficients and entry 10 becomes Z; entry 9 is not read here.
    for (std::size_t k = 0; k < 9; ++k) sp.Coeff[k] = t.Block[s][k];
    sp.Z = t.Block[s][10];
  }
  return out;
}

// The form-factor model of the phase's atoms with a negative species index: their type,
// the species that scales them, the SASH definition they name, and the phase's cell.
Strf_Form_Factors Form_Factor_Model(const Pcr_Model& m, const Phase_Record& ph, int offset, const Strf_Phase& out) {
  // Works from the partly built view: Jtyp and the atoms' species of out must be filled before the
  // call. offset is the number of run atoms before the phase, so atom j of the view is record
  // offset + j.
  Strf_Form_Factors ff;
  ff.Jtyp = out.Jtyp;
  ff.Cell = ph.Cell;
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) ff.Orth_Cr[r][c] = ph.Cell.Orth_Cr_cel[r][c];
  // Records are numbered from 1 and appended in that order, so definition n is at index n - 1 of
  // ff.Sash. Each frame is transposed into row order on the way: M[0][1] comes from Frame[3] and
  // M[1][0] from Frame[1].
  for (int n = 1; n <= Sash_Record_Count(); ++n) {
    const Sash_Record& rec = *Numbered_Sash_Record(n);
    Sash_Definition d;
    d.Ylmp = rec.Kind == "ylmp";
    d.N = std::clamp(rec.N, 0, kMaxSashTerms);
    d.Index = rec.Terms;
    // The local axes are held column by column.
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) d.M[r][c] = rec.Frame[r + 3 * c];
    ff.Sash.push_back(d);
  }
  ff.Atoms.resize(out.Atoms.size());
  for (std::size_t j = 0; j < out.Atoms.size(); ++j) {
    const Atom_Record& rec = m.Atoms[static_cast<std::size_t>(offset) + j];
    Form_Factor_Atom& fa = ff.Atoms[j];
    // The type is cut or padded with blanks to exactly four characters, so it can be compared with
    // four-letter names whatever the length in the record.
    fa.Typ = rec.Type.substr(0, std::min<std::size_t>(4, rec.Type.size()));
    fa.Typ.resize(4, ' ');
    // The sign of the species index only marks the atom as having a form factor of its own; the
    // magnitude is the species that scales it. Index -3 gives species 3.
    fa.Species = std::abs(out.Atoms[j].Species);
    fa.Sash = fa.Typ == "SASH" ? rec.Spc : 0;
  }
  return ff;
}

Strf_Operator Strf_Operator_Of(const Phase_Operator& o) {
  Strf_Operator op;
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) op.R[r][c] = o.Rot[r][c];
  for (std::size_t c = 0; c < 3; ++c) op.t[c] = o.Tr[c];
  return op;
}

// What the nuclear and the magnetic view of a phase in a pattern share: the centring, the
// kind of the phase's data in the pattern, the species, whether derivatives are wanted and
// whether the phase angle is.
template <class View>
void Set_Shared_Terms(View& out, const Phase_Record& ph, const Phase_Symmetry& sy, int phase, int pattern) {
  const Run_Header& h = Pcr_Model_State().Head;
  // Any value other than 1 counts as centred, so the views hold only 1 or 2.
  out.Cen = sy.Cen == 1 ? 1 : 2;
  out.K = sy.Centring_Factor;
  out.K2 = sy.Centring_Factor_Squared;
  out.Irf = ph.Irf[static_cast<std::size_t>(pattern - 1)];
  // The integrated-intensity record is consulted only when Irf is 4 or -4; in the other cases the
  // data type stays 0.
  out.Int_Data_Type = std::abs(out.Irf) == 4 ? Integrated_Intensities()(phase, pattern).iPow : 0;
  out.Nsc = pcr::Pat(pattern).Nsc;
  out.Species = Pattern_Species(pattern);
  // All three conditions are needed: at least one refined parameter, |Cry| below 2, and a
  // structure that is not fixed. When this is false the mode routines skip the derivative work
  // even if they are given a derivative array.
  out.Derivatives = h.Refined_Parameter_Count != 0 && std::abs(h.Cry) < 2 && !ph.Structure_Fixed;
  out.Want_Phase = pcr::Pat(pattern).Fou != 0 || h.Rpa == -5 || h.Rpa == -4 || h.Rpa == -1;
}

// The atoms of the phase in a view: each with the parameter slots of its run atom g and
// their numbers and multipliers, then what fill(atom, g, record) adds for the view. Encoded
// code words are not multipliers: no numbers until the codes are decoded.
template <class Atom, class Fill>
void Set_Atoms(Pcr_Model& m, int phase, std::vector<Atom>& atoms, Fill fill) {
  const int offset = m.Atom_Offset(phase);
  // Nat is limited so that the last run atom, offset + nat, does not exceed NATS; a negative Nat
  // gives no atoms.
  const int nat = std::clamp(m.Phases[static_cast<std::size_t>(phase - 1)].Nat, 0, NATS - offset);
  auto& ap = m.Atom_Parameters;
  atoms.resize(static_cast<std::size_t>(nat));
  for (int j = 1; j <= nat; ++j) {
    // g is the 1-based number of the atom in the whole run. With 12 atoms in earlier phases, the
    // first atom here has g = 13 and its record is at index 12.
    const int g = offset + j;
    Atom& a = atoms[static_cast<std::size_t>(j - 1)];
    for (int p = 1; p <= Atom_Slots; ++p) {
      const auto s = static_cast<std::size_t>(p - 1);
      a.Slot[s] = ap.V(g, p);
      // Number 0 means fixed, so before decoding no slot passes anything to the parameter
      // derivatives. Number and multiplier must switch together, because an undecoded code word
      // would otherwise be used as a factor.
      a.Number[s] = Codes_Decoded ? ap.N(g, p) : 0;
      a.Multiplier[s] = Codes_Decoded ? ap.C(g, p) : 0.0;
    }
    // fill runs after the slots are set and receives the 1-based g, with which the callers index
    // the species tables at g - 1.
    fill(a, g, m.Atoms[static_cast<std::size_t>(g - 1)]);
  }
}

M3 Real_Matrix(const gemlat::Mat3i& r) {
  M3 m{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = r[i][j];
  return m;
}

// Expansion along the first row in integers, so the sign is exact. Only the sign is used, to tell
// proper operators from improper ones.
int Determinant(const gemlat::Mat3i& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

// The operators of a phase given by a magnetic space group: all of them, with the rotation
// each applies to a moment (time inversion included), Cen 2 only for a centre at the
// origin. A mode phase given by a plain symbol has the space group's operators, each
// turning a moment as the axial vector it is (det R times R), none with time inversion.
void Set_Group_Operators(const Phase_Record& ph, const Phase_Symmetry& sy, Strf_Mag_Phase& out) {
  // Replaces the operators, Cen, Nsym and MagMat, so it must run after Set_Shared_Terms, which
  // would otherwise overwrite Cen. Ops and Moment_Rot grow together: entry k of one belongs to
  // entry k of the other.
  const gemlat::Magnetic_Space_Group_Type& mg = sy.Magnetic_Group;
  out.Ops.clear();
  out.Moment_Rot.clear();
  if (mg.Multip > 0) {
    // The shortest of the lists decides, so each operator kept has both a position part and a
    // moment part, even if the declared multiplicity is larger than a list.
    const std::size_t n = std::min({static_cast<std::size_t>(mg.Multip), mg.Sym_Ops.size(), mg.Msym_Ops.size(),
                                    static_cast<std::size_t>(kMaxPhaseOperators)});
    for (std::size_t k = 0; k < n; ++k) {
      Phase_Operator o;
      o.Rot = mg.Sym_Ops[k].Rot;
      for (std::size_t c = 0; c < 3; ++c) o.Tr[c] = mg.Sym_Ops[k].Tr[c];
      out.Ops.push_back(Strf_Operator_Of(o));
      out.Moment_Rot.push_back(Real_Matrix(mg.Msym_Ops[k].Rot));
    }
    out.Cen = mg.Centred == 2 ? 2 : 1;
  } else {
    const gemlat::Space_Group_Type& g = ph.Space_Group;
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(g.Multiplicity, 0)), g.Operators.size(),
                                    static_cast<std::size_t>(kMaxPhaseOperators)});
    for (std::size_t k = 0; k < n; ++k) {
      const gemlat::Sym_Oper_Type& g_op = g.Operators[k];
      Phase_Operator o;
      o.Rot = g_op.Rot;
      for (std::size_t c = 0; c < 3; ++c) o.Tr[c] = g_op.Tr[c];
      out.Ops.push_back(Strf_Operator_Of(o));
      M3 S = Real_Matrix(o.Rot);
      // An improper operator has its sign turned for the moment. A mirror diag(1, 1, -1) has
      // determinant -1 and becomes diag(-1, -1, 1): the component along the normal is kept and the
      // in-plane ones are reversed.
      if (Determinant(o.Rot) < 0)
        for (auto& row : S)
          for (double& x : row) x = -x;
      out.Moment_Rot.push_back(S);
    }
    out.Cen = g.Centred == 2 ? 2 : 1;
    // K is recomputed as the ratio of the operators kept to the reduced ones, and K2 as its
    // rounded square. With 16 operators and 4 reduced ones, K = 4 and K2 = 16. The lower limit of
    // 1 avoids a division by zero when no reduced count is set.
    const int reduced = std::max(g.Num_Reduced_Ops, 1);
    out.K = static_cast<double>(n) / reduced;
    out.K2 = static_cast<int>(std::lround(out.K * out.K));
  }
  // Counted from the list itself, after the limits above, so that Nsym covers exactly the
  // operators present.
  out.Nsym = static_cast<int>(out.Ops.size());
  // One set is enough here, because the moment rotations are in Moment_Rot and do not depend on a
  // set number. The caller returns straight afterwards and leaves Matrix_Code and Matrix_Phase
  // empty.
  out.MagMat = 1;
}

// Amplitudes first+1 .. first+count of a mode phase: parameters 97 + first + 1 on of
// pattern 1, with their numbers and multipliers once the codes are decoded.
std::vector<Mode_Amplitude> Mode_Amplitudes(int phase, int first, int count) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  std::vector<Mode_Amplitude> out;
  for (int i = 1; i <= count; ++i) {
    // The first structural amplitude (first = 0, i = 1) is slot 98. Magnetic amplitudes follow the
    // structural ones, so after 5 of those the first magnetic one is slot 103.
    const int slot = 97 + first + i;
    // The list ends at the last parameter slot and may be shorter than count. Vectors that name an
    // amplitude beyond it are skipped and counted in Ignored_Vectors by the mode preparation.
    if (slot > lim::MPAR) break;
    Mode_Amplitude a;
    a.Value = pp.V(phase, slot, 1);
    a.Number = Codes_Decoded ? pp.N(phase, slot, 1) : 0;
    // A zero multiplier is read as 1, because the derivative of an amplitude is multiplied by it
    // and a refined amplitude would otherwise receive no derivative at all.
    const float m = Codes_Decoded ? pp.C(phase, slot, 1) : 1.0f;
    a.Multiplier = m == 0.0f ? 1.0 : m;
    out.push_back(a);
  }
  return out;
}

// Copies at most count vectors from the front of the table, fewer when the table is shorter and
// none when count is negative. Nm is taken over as it is; its range is checked when the vectors
// are applied.
std::vector<Strf_Mode_Vector> Strf_Vectors(const std::vector<Mode_Vector>& table, int count) {
  std::vector<Strf_Mode_Vector> out;
  const std::size_t n = std::min(table.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t k = 0; k < n; ++k) {
    const Mode_Vector& v = table[k];
    Strf_Mode_Vector s;
    s.Nm = v.Nm;
    s.Atm = v.Atm;
    s.Irrep = v.Irrep;
    s.Coeff = v.Coeff;
    for (std::size_t c = 0; c < 3; ++c) s.V[c] = v.V[c];
    out.push_back(std::move(s));
  }
  return out;
}

// The result has exactly nat entries, so that label j belongs to atom j of the view; labels with
// no atom record stay empty.
std::vector<std::string> Atom_Labels(int phase, std::size_t nat) {
  const Pcr_Model& m = Pcr_Model_State();
  const auto offset = static_cast<std::size_t>(m.Atom_Offset(phase));
  std::vector<std::string> out;
  for (std::size_t j = 0; j < nat && offset + j < m.Atoms.size(); ++j) out.push_back(m.Atoms[offset + j].Label);
  out.resize(nat);
  return out;
}

}  // namespace

void Strf_Phase_From_Model(int phase, int pattern, Strf_Phase& out) {
  // The full reset comes before the range check, so a bad number leaves a default view and not the
  // atoms of an earlier phase.
  out = Strf_Phase{};
  if (!In_Range(phase, pattern)) return;
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(phase - 1)];
  const Phase_Symmetry& sy = Symmetry_Of(phase);
  const auto pi = static_cast<std::size_t>(pattern - 1);

  out.Ops.reserve(sy.Ops.size());
  for (const Phase_Operator& o : sy.Ops) out.Ops.push_back(Strf_Operator_Of(o));
  Set_Shared_Terms(out, ph, sy, phase, pattern);
  out.Jtyp = ph.Pp[pi].Jtyp;

  const Scattering_Species_Table_Type& st = Scattering_Species_Table();
  Set_Atoms(m, phase, out.Atoms, [&](Strf_Atom& a, int g, const Atom_Record& rec) {
    // The sign of the species index is kept here, since a negative one is what selects an object
    // form factor below.
    a.Species = st.Scattering_Species[static_cast<std::size_t>(g - 1)][pi];
    a.In = rec.In;
    a.Fin = rec.Fin;
    a.N_t = rec.N_t;
  });
  // The form-factor model is built only when some atom has a negative species index. It has to
  // come last, because it reads the view's Jtyp and atoms as well as the records.
  const bool objects = std::any_of(out.Atoms.begin(), out.Atoms.end(), [](const Strf_Atom& a) { return a.Species < 0; });
  if (objects) out.Form_Factor = Make_Form_Factor(out, Form_Factor_Model(m, ph, m.Atom_Offset(phase), out));
}

void Strf_Mag_Phase_From_Model(int phase, int pattern, Strf_Mag_Phase& out) {
  out = Strf_Mag_Phase{};
  // The defaults of the view are one operator and one matrix set. They are cleared so that an
  // out-of-range phase is returned with neither.
  out.Nsym = 0;
  out.MagMat = 0;
  if (!In_Range(phase, pattern)) return;
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(phase - 1)];
  const Phase_Symmetry& sy = Symmetry_Of(phase);
  const auto pi = static_cast<std::size_t>(pattern - 1);
  out.Jbt = ph.Jbt;
  out.Hel = ph.Hel;
  out.Isy = ph.Isy;
  Set_Shared_Terms(out, ph, sy, phase, pattern);
  out.Mag_Only = ph.Mag_Only;
  out.Nvk = static_cast<int>(ph.Propagation_Vectors.size());
  out.Minus_K_Added = ph.Minus_K == 'Y';
  // The vectors may have moved since the set-up.
  Refresh_K_Equiv_Flags(phase);
  out.K_Equiv = K_Equiv_Minus_K_Flags(phase);
  // The flags are indexed by vector number less one, so the list must be as long as Nvk; vectors
  // without a flag get 0.
  out.K_Equiv.resize(static_cast<std::size_t>(out.Nvk), 0);

  // The cell of the pattern (after the Laue-class constraints), else the phase's.
  const auto& cc = ph.Constrained_Cell[pi];
  // The pattern's cell counts as given only when all three lengths are positive. Lengths and
  // angles are then taken from the same source, so the two cells are not mixed.
  const bool given = cc[0] > 0 && cc[1] > 0 && cc[2] > 0;
  for (std::size_t k = 0; k < 3; ++k) {
    out.Cell[k] = given ? cc[k] : ph.Cell.Lengths[k];
    out.Cell[k + 3] = given ? cc[k + 3] : ph.Cell.Angles[k];
  }
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) out.Orth_Cr[r][c] = ph.Cell.Orth_Cr_cel[r][c];
  // A separate list for the nuclear part of a magnetic-space-group phase. The Nuclear_Species
  // index of each atom refers to it, while Species is set from the magnetic species table.
  out.Nuclear_Species = out.Species;

  const Scattering_Species_Table_Type& st = Scattering_Species_Table();
  Set_Atoms(m, phase, out.Atoms, [&](Mag_Atom& a, int g, const Atom_Record& rec) {
    a.Mag = rec.Mag;
    a.Vek = rec.Vek;
    a.N_t = rec.N_t;
    a.Species = st.Magnetic_Species[static_cast<std::size_t>(g - 1)][pi];
    a.Nuclear_Species = st.Scattering_Species[static_cast<std::size_t>(g - 1)][pi];
  });
  // A magnetic space group carries its own operators and moment rotations.
  if (ph.Magnetic_Group_Given) {
    // This branch is complete in itself. The matrix codes, phases and basis functions below are
    // tied to the operators of sy.Ops and would not match the group's own list.
    Set_Group_Operators(ph, sy, out);
    return;
  }

  // Nsym cannot exceed the operators held, but all of sy.Ops is copied, so Ops may be longer than
  // Nsym; a centre that carries time reversal in a Jbt +-10/15 phase has 2 Nsym of them.
  out.Nsym = std::clamp(ph.Nsym, 0, static_cast<int>(sy.Ops.size()));
  for (const Phase_Operator& o : sy.Ops) out.Ops.push_back(Strf_Operator_Of(o));
  out.Centre_Time_Reversal = 1;
  // The centre's sign is entry Nsym + 1, thus index Nsym counted from 0: with Nsym = 4 it is the
  // fifth entry. It is read only when time-reversal signs exist and the index lies inside the
  // array; otherwise the sign stays +1.
  if (sy.Time_Reversal_Count > 0 && out.Nsym < kMaxTimeReversal && sy.Time_Reversal[static_cast<std::size_t>(out.Nsym)] == -1)
    out.Centre_Time_Reversal = -1;
  out.MagMat = std::max(sy.MagMat, 0);
  if (ph.Isy == -2) {
    // With Isy = -2 the sets are those of the basis functions, and their number is the magnitude
    // of Ireps. MagMat must be replaced before the arrays below are sized with it.
    out.MagMat = std::abs(sy.Ireps);
    out.N_Bas = std::clamp(sy.N_Bas, 0, kMaxBasisFunctions);
    out.Coef_Imag_Flag.assign(sy.Ci_Indicators.begin(), sy.Ci_Indicators.begin() + out.N_Bas);
    // Takes a pointer to the operator member, so that the real and imaginary parts are built by
    // the same code and have the same shape, [set][operator][u]. Functions that an operator does
    // not supply stay zero, so readers can index the whole range without checks.
    auto basis = [&](auto member) {
      std::vector<std::vector<std::vector<std::array<double, 3>>>> b(static_cast<std::size_t>(out.MagMat));
      for (std::size_t set = 0; set < b.size(); ++set)
        for (const Phase_Operator& o : sy.Ops) {
          const auto& by_set = o.*member;
          std::vector<std::array<double, 3>> vs(static_cast<std::size_t>(out.N_Bas), std::array<double, 3>{});
          if (set < by_set.size())
            for (std::size_t u = 0; u < vs.size() && u < by_set[set].size(); ++u)
              for (std::size_t c = 0; c < 3; ++c) vs[u][c] = by_set[set][u][c];
          b[set].push_back(std::move(vs));
        }
      return b;
    };
    out.BASR = basis(&Phase_Operator::Basis_Real);
    out.BASI = basis(&Phase_Operator::Basis_Imaginary);
  }
  // Sized for every set and operator before filling, so an operator with fewer entries leaves
  // zeros. Code 0 lies outside the rotation table and gives the zero matrix.
  out.Matrix_Code.assign(static_cast<std::size_t>(out.MagMat), std::vector<int>(sy.Ops.size(), 0));
  out.Matrix_Phase.assign(static_cast<std::size_t>(out.MagMat), std::vector<double>(sy.Ops.size(), 0.0));
  for (std::size_t set = 0; set < static_cast<std::size_t>(out.MagMat); ++set)
    for (std::size_t s = 0; s < sy.Ops.size(); ++s) {
      const Phase_Operator& o = sy.Ops[s];
      if (set < o.Magnetic_Rotation.size()) out.Matrix_Code[set][s] = o.Magnetic_Rotation[set];
      if (set < o.Magnetic_Phase.size()) out.Matrix_Phase[set][s] = o.Magnetic_Phase[set];
    }
}

void Strf_Modulated_Phase_From_Model(int phase, int pattern, Strf_Modulated_Phase& out) {
  // The fields are reset one by one, before the range check, so that a phase out of range does not
  // keep waves or vectors from an earlier build.
  out.Waves.clear();
  out.Kvectors.clear();
  out.Kvec_Magnetic.clear();
  out.Displacement_Code.clear();
  out.Displacement_Phase.clear();
  out.Minus_K_Added = false;
  out.Cell = {1, 1, 1};
  out.Moments_Prepared = false;
  out.Refusal_Reported = false;
  Strf_Phase_From_Model(phase, pattern, out.Base);
  if (!In_Range(phase, pattern)) return;
  const Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(phase - 1)];
  const Phase_Symmetry& sy = Symmetry_Of(phase);
  const int offset = m.Atom_Offset(phase);
  // One entry per atom of the base view, in the same order, including atoms without waves.
  out.Waves.resize(out.Base.Atoms.size());
  for (std::size_t j = 0; j < out.Waves.size(); ++j) {
    const Atom_Record& rec = m.Atoms[static_cast<std::size_t>(offset) + j];
    Modulation_Waves& w = out.Waves[j];
    // Limited to Max_Waves before it is used as the loop bound, so that only that many vector and
    // set numbers are copied from the record.
    w.N_Waves = std::clamp(rec.Nki, 0, Max_Waves);
    for (std::size_t k = 0; k < static_cast<std::size_t>(w.N_Waves); ++k) {
      w.Kvec[k] = rec.Dvek[k];
      w.Set[k] = rec.Dep[k];
    }
  }
  for (const auto& k : ph.Propagation_Vectors) out.Kvectors.push_back({k[0], k[1], k[2]});
  out.Minus_K_Added = ph.Minus_K == 'Y';
  // A vector that some atom's moment refers to carries magnetic satellites.
  const std::vector<int>& used = Atom_Section_Data().Used_Vector[static_cast<std::size_t>(phase - 1)];
  // Starts at zero for every vector, so a vector that the atom section has no entry for counts as
  // not magnetic.
  out.Kvec_Magnetic.assign(out.Kvectors.size(), 0);
  for (std::size_t k = 0; k < out.Kvec_Magnetic.size() && k < used.size(); ++k) out.Kvec_Magnetic[k] = used[k];
  const auto nd = static_cast<std::size_t>(std::clamp(sy.DepMat, 0, kMaxOperatorMatrices));
  // As with the magnetic matrices, the arrays cover every set and operator, and entries that an
  // operator does not carry stay 0.
  out.Displacement_Code.assign(nd, std::vector<int>(sy.Ops.size(), 0));
  out.Displacement_Phase.assign(nd, std::vector<double>(sy.Ops.size(), 0.0));
  for (std::size_t d = 0; d < nd; ++d)
    for (std::size_t s = 0; s < sy.Ops.size(); ++s) {
      const Phase_Operator& o = sy.Ops[s];
      if (d < o.Displacement_Rotation.size()) out.Displacement_Code[d][s] = o.Displacement_Rotation[d];
      if (d < o.Displacement_Phase.size()) out.Displacement_Phase[d][s] = o.Displacement_Phase[d];
    }
  const auto& cc = ph.Constrained_Cell[static_cast<std::size_t>(pattern - 1)];
  // The same choice of cell as in the magnetic view, but only the three lengths are needed here.
  const bool given = cc[0] > 0 && cc[1] > 0 && cc[2] > 0;
  for (std::size_t k = 0; k < 3; ++k) out.Cell[k] = given ? cc[k] : ph.Cell.Lengths[k];
}

void Strf_Mode_Phase_From_Model(int phase, int pattern, Strf_Mode_Phase& out) {
  out.Labels.clear();
  out.Vectors.clear();
  out.Amplitudes.clear();
  // Clearing the flag makes the next Calc_Strf_Modes rebuild the positions. Without it, that
  // routine would go on with the Built structure and derivative lists of the previous values.
  out.Mode_Positions_Current = false;
  out.Position_Derivs.clear();
  out.Ignored_Vectors = 0;
  Strf_Phase_From_Model(phase, pattern, out.Base);
  out.Built = Strf_Phase{};
  if (!In_Range(phase, pattern)) return;
  const Phase_Modes& md = Modes_Of(phase);
  out.Labels = Atom_Labels(phase, out.Base.Atoms.size());
  out.Vectors = Strf_Vectors(md.Vectors, md.N_vector_modes);
  out.Amplitudes = Mode_Amplitudes(phase, 0, md.N_amplitudes);
}

void Strf_Mode_Magnetic_Phase_From_Model(int phase, int pattern, Strf_Mode_Magnetic_Phase& out) {
  out.Labels.clear();
  out.Vectors.clear();
  out.Mag_Vectors.clear();
  out.Amplitudes.clear();
  out.Mag_Amplitudes.clear();
  // The next Calc_Strf_Modes_Magnetic then prepares positions and moments afresh from the new
  // Base.
  out.Current = false;
  out.Built = Strf_Mag_Phase{};
  out.Position_Derivs.clear();
  out.Moment_Derivs.clear();
  out.Ignored_Vectors = 0;
  Strf_Mag_Phase_From_Model(phase, pattern, out.Base);
  if (!In_Range(phase, pattern)) return;
  const Phase_Modes& md = Modes_Of(phase);
  out.Labels = Atom_Labels(phase, out.Base.Atoms.size());
  out.Vectors = Strf_Vectors(md.Vectors, md.N_vector_modes);
  out.Mag_Vectors = Strf_Vectors(md.Magnetic_Vectors, md.N_magnetic_modes);
  out.Amplitudes = Mode_Amplitudes(phase, 0, md.N_amplitudes);
  // The magnetic amplitudes are read from the slots after the structural ones, but they form a
  // list of their own: Nm = 1 of a magnetic vector is entry 0 of Mag_Amplitudes.
  out.Mag_Amplitudes = Mode_Amplitudes(phase, md.N_amplitudes, md.N_magnetic_amplitudes);
}

void Strf_Phase_Model_From_Model(int phase, int pattern, Strf_Phase& nuclear, Strf_Phase_Model& model) {
  model = Strf_Phase_Model{};
  Strf_Phase_From_Model(phase, pattern, nuclear);
  // The model only points to the caller's view, which must stay alive and in place as long as the
  // model is used. The pointer is set before the range check, so even a phase out of range leads
  // to a valid, empty nuclear view.
  model.Nuclear = &nuclear;
  if (!In_Range(phase, pattern)) return;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
  const Phase_Symmetry& sy = Symmetry_Of(phase);
  model.Codes.Jbt = ph.Jbt;
  model.Codes.Hel = ph.Hel;
  model.Codes.Isy = ph.Isy;
  model.Codes.MagMat = sy.MagMat;
  model.Codes.Nvk = ph.Nvk;
  model.Codes.Flipping_Ratios = Integrated_Intensities()(phase, pattern).Itypdata == 2;
  model.Irf = ph.Irf[static_cast<std::size_t>(pattern - 1)];
  model.Kvec_Magnetic.clear();
}

void Strf_Phase_Model_From_Model(int phase, int pattern, Strf_Phase& nuclear, Strf_Mag_Phase& magnetic,
                                 Strf_Phase_Model& model) {
  Strf_Phase_Model_From_Model(phase, pattern, nuclear, model);
  if (!In_Range(phase, pattern)) return;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
  const int ajbt = std::abs(ph.Jbt);
  // Only these kinds, of either sign, take the plain magnetic view. For the others the caller's
  // magnetic object is left untouched and the model does not point to it, so an old content there
  // has no meaning.
  if (ajbt != 1 && ajbt != 5 && ajbt != 10 && ajbt != 15) return;
  Strf_Mag_Phase_From_Model(phase, pattern, magnetic);
  model.Magnetic = &magnetic;
}

void Strf_Phase_Model_From_Model(int phase, int pattern, Strf_Phase_Views& views, Strf_Phase_Model& model) {
  Strf_Phase_Model_From_Model(phase, pattern, views.Nuclear, views.Magnetic, model);
  if (!In_Range(phase, pattern)) return;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
  // Kinds 4, 6 and -6 each fill one view of their own. The remaining members of views are not
  // reset and may hold an earlier phase, so the pointers in the model, not views, tell what is
  // current.
  if (ph.Jbt == 4) {
    Strf_Rigid_Phase_From_Model(phase, pattern, views.Rigid);
    model.Rigid = &views.Rigid;
    return;
  }
  if (ph.Jbt == 6) {
    Strf_Mode_Phase_From_Model(phase, pattern, views.Modes);
    model.Modes = &views.Modes;
    return;
  }
  if (ph.Jbt == -6) {
    Strf_Mode_Magnetic_Phase_From_Model(phase, pattern, views.Modes_Magnetic);
    model.Modes_Magnetic = &views.Modes_Magnetic;
    return;
  }
  // A modulated phase of kind 15 or -15 has both a magnetic view, set by the call above, and a
  // modulated one.
  if (std::abs(ph.Jbt) != 15) return;
  Strf_Modulated_Phase_From_Model(phase, pattern, views.Modulated);
  model.Modulated = &views.Modulated;
  model.Kvec_Magnetic = views.Modulated.Kvec_Magnetic;
}

void Write_Object_Form_Factor_Setup(int unit) {
  // The per-object set-up tables of the structure factors hold the first 100 atoms.
  constexpr int kMaxObjects = 100;
  Pcr_Model& m = Pcr_Model_State();
  auto& ap = m.Atom_Parameters;
  for (int p = 1; p <= std::clamp(m.Head.Nph, 0, lim::NPHT); ++p) {
    const int offset = m.Atom_Offset(p);
    for (int j = 1; j <= m.Phases[static_cast<std::size_t>(p - 1)].Nat; ++j) {
      const int g = offset + j;
      // An atom number past the records ends the listing of this phase only; the next phase is
      // still tried.
      if (g < 1 || static_cast<std::size_t>(g) > m.Atoms.size()) break;
      const Atom_Record& a = m.Atoms[static_cast<std::size_t>(g - 1)];
      std::string typ = a.Type.substr(0, std::min<std::size_t>(4, a.Type.size()));
      typ.resize(4, ' ');
      // Only these three types have a set-up listing; other atoms are passed over, including those
      // with another form-factor type.
      if (typ != "CYLI" && typ != "PARA" && typ != "ELLI") continue;
      Slot_Array slots{};
      // Bounded by the slots of both arrays; slots that the model does not have stay zero.
      for (int k = 1; k <= Atom_Slots && k <= lim::NAT_P; ++k) slots[static_cast<std::size_t>(k - 1)] = ap.V(g, k);
      std::string label = a.Label;
      label.resize(std::max<std::size_t>(label.size(), 6), ' ');   // the label's field
      const std::vector<std::string> lines = Object_Setup_Listing(label, typ, slots);
      units::Write_Record(unit, lines[0]);
      units::Write_Record(unit, lines[1]);
      // The limit applies to the run atom number, not to a count of objects. If atom 101 is an
      // object, its first two lines are written, then the warning, and the listing ends for all
      // phases without its third line.
      if (g > kMaxObjects) {
        Write_Screen_Line(fortio::Format("(A,I4)", " => Number of objects greater than the maximum:", kMaxObjects));
        Show_Stop_Warning_Box(" Too many form factors ", true);
        return;
      }
      units::Write_Record(unit, lines[2]);
    }
  }
}

}  // namespace rivano
