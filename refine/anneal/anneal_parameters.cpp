/*
 * Links parameter numbers to the model values that carry them, and reads, moves, saves and
 * restores those values. Build_Annealing_Parameter_Map collects pointers into the model for one
 * phase, and Apply_Annealing_Shift then moves through that shared map without another scan. The
 * remaining functions scan the phase through For_Each_Model_Location, so they share one visiting
 * order. Store_Best_Configuration and Load_Best_Configuration use IANA as scratch flags for
 * parameters already met, and clear it first.
 */
#include "refine/anneal/anneal_parameters.h"

#include <algorithm>
#include <cmath>

#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {

namespace {

std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

Magnetic_Domain_Set* Domain_Set(int phase) {
  Pcr_Model& m = Pcr_Model_State();
  const int d = m.Phases[Z(phase)].Domain_Set_Of_Phase;
  if (d < 1 || d > lim::N_DOMAIN_SETS) return nullptr;
  return &m.Domain_Sets[Z(d)];
}

// The refined-parameter range the scratch arrays and the kept list cover.
int Npar() {
  const int maxp = static_cast<int>(Dims().Arrays.Refinable_Parameters.IANA.Extent(0));
  return std::clamp(Pcr_Model_State().Head.Refined_Parameter_Count, 0, maxp);
}

// The range test comes first, so NUMPAR is not indexed with 0 or with a number beyond the arrays.
bool Selected(int P) {
  auto& r = Dims().Arrays.Refinable_Parameters;
  return P >= 1 && P <= Npar() && r.NUMPAR(P) == 1;
}

void Clear_IANA() {
  auto& r = Dims().Arrays.Refinable_Parameters;
  for (int P = 1; P <= Npar(); ++P) r.IANA(P) = 0;
}

// Visits the places of one kind only. Atoms are numbered through all phases, so atom n of this
// phase is row atom_offset + n; the clamp on Nat keeps that row within NATS.
void For_Kind(int pattern, int phase, int atom_offset, Location_Kind kind,
              const std::function<void(const Model_Location&)>& fn) {
  Pcr_Model& m = Pcr_Model_State();
  if (kind == Location_Kind::Atom) {
    auto& ap = m.Atom_Parameters;
    const int nat = std::clamp(m.Phases[Z(phase)].Nat, 0, lim::NATS - atom_offset);
    for (int n = 1; n <= nat; ++n)
      for (int k = 1; k <= lim::NAT_P; ++k) {
        const int g = atom_offset + n;
        fn({&ap.V(g, k), ap.N(g, k), ap.C(g, k)});
      }
  } else if (kind == Location_Kind::Phase) {
    auto& pp = m.Phase_Pattern_Parameters;
    for (int k = 1; k <= lim::MPAR; ++k) fn({&pp.V(phase, k, pattern), pp.N(phase, k, pattern), pp.C(phase, k, pattern)});
  } else if (kind == Location_Kind::Population) {
    if (Magnetic_Domain_Set* ds = Domain_Set(phase))
      for (Magnetic_Domain& d : ds->domains)
        for (std::size_t h = 0; h < 2; ++h)
          fn({&d.population[h], static_cast<int>(std::lround(d.number[h])), d.code[h]});
  }
}

}  // namespace

Annealing_Parameter_Map& Current_Parameter_Map() {
  static Annealing_Parameter_Map map;
  return map;
}

std::array<float, NSOL>& Solution_RF2() {
  static std::array<float, NSOL> rf2{};
  return rf2;
}

int Kept_Solutions() { return std::clamp(Restraints_Tail().Tail.Nsolu, 0, NSOL); }

// Counting stops at the first slot with a cost of 1.0e24 or more, which relies on the list being
// filled from slot 1 without gaps.
int Found_Solutions() {
  int n = 0;
  while (n < Kept_Solutions() && Solution_RF2()[static_cast<std::size_t>(n)] < 1.0e24f) ++n;
  return n;
}

void For_Each_Model_Location(int pattern, int phase, int atom_offset, const std::function<void(const Model_Location&)>& fn) {
  For_Kind(pattern, phase, atom_offset, Location_Kind::Atom, fn);
  For_Kind(pattern, phase, atom_offset, Location_Kind::Phase, fn);
  For_Kind(pattern, phase, atom_offset, Location_Kind::Population, fn);
}

void Build_Annealing_Parameter_Map(int pattern, int phase, int atom_offset, int n) {
  Annealing_Parameter_Map& map = Current_Parameter_Map();
  // The fresh map also clears Last_J and Saved, so a move made in one phase cannot be undone in
  // another.
  map = Annealing_Parameter_Map{pattern, phase, atom_offset, {}};
  auto& r = Dims().Arrays.Refinable_Parameters;
  map.Parameters.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (int j = 1; j <= n; ++j) {
    const int P = r.ILI(j);
    Parameter_Locations& out = map.Parameters[Z(j)];
    // The first kind with a match wins: a number carried by an atom slot and by a phase slot is
    // moved in the atoms only. A line without a match keeps kind None, and its moves do nothing.
    for (Location_Kind kind : {Location_Kind::Atom, Location_Kind::Phase, Location_Kind::Population}) {
      For_Kind(pattern, phase, atom_offset, kind, [&](const Model_Location& l) {
        // Without the test on 0, a line with P = 0 would collect every place whose number is 0.
        // The stored pointers lead to the model's own values, so the map holds only while those
        // stay where they are in memory.
        if (P != 0 && l.Number == P) out.Places.push_back(l);
      });
      if (!out.Places.empty()) {
        out.Kind = kind;
        break;
      }
    }
  }
}

void Apply_Annealing_Shift(int j, float& delta, bool& reduced) {
  reduced = false;
  Annealing_Parameter_Map& map = Current_Parameter_Map();
  if (j < 1 || static_cast<std::size_t>(j) > map.Parameters.size()) return;
  Parameter_Locations& p = map.Parameters[Z(j)];
  Magnetic_Domain_Set* ds = p.Kind == Location_Kind::Population ? Domain_Set(map.Phase) : nullptr;
  float* dependent = ds && !ds->domains.empty() ? &ds->domains.back().population[ds->chirality ? 1 : 0] : nullptr;
  // Only the exact negative of the last applied delta counts as an undo, so the caller must pass
  // back the delta it received, not the one it asked for. Any other call is a new move.
  const bool undo = map.Last_J == j && delta == -map.Last_Delta && delta != 0.0f;
  if (undo) {
    // Forgetting the move makes a second identical call an ordinary shift instead of another
    // restore.
    map.Last_J = 0;
    std::size_t k = 0;
    for (Model_Location& l : p.Places)
      if (k < map.Saved.size()) *l.Value = map.Saved[k++];
    if (dependent && k < map.Saved.size()) *dependent = map.Saved[k];
    return;
  }
  map.Saved.clear();
  switch (p.Kind) {
    case Location_Kind::Atom:
    case Location_Kind::Phase:
      for (Model_Location& l : p.Places) {
        map.Saved.push_back(*l.Value);
        *l.Value += l.Multiplier * delta;
      }
      break;
    case Location_Kind::Population: {
      if (!dependent || p.Places.empty()) return;
      Model_Location& l = p.Places.front();
      // The dependent population gives up what the moved one gains, so their sum is kept. With D =
      // 0.3, multiplier 1 and delta = 0.8, D would become -0.5, then -0.1 at 0.4; at 0.2 it is 0.1
      // and the move is accepted with reduced set.
      float& D = *dependent;
      // Halving ends at the latest when delta has become 0 (after about 150 halvings).
      while (delta != 0.0f && (D - l.Multiplier * delta < 0.0f || D - l.Multiplier * delta > 1.0f)) {
        delta *= 0.5f;
        reduced = true;
      }
      for (Model_Location& m : p.Places) map.Saved.push_back(*m.Value);
      // D goes in last because the undo reads the places first and takes the next entry for the
      // dependent population.
      map.Saved.push_back(D);
      D -= l.Multiplier * delta;
      *l.Value += l.Multiplier * delta;
      break;
    }
    case Location_Kind::None: return;
  }
  map.Last_J = j;
  map.Last_Delta = delta;
}

float Get_Model_Parameter(int pattern, int phase, int atom_offset, int P) {
  float v = 0;
  bool found = false;
  For_Each_Model_Location(pattern, phase, atom_offset, [&](const Model_Location& l) {
    // The visitor cannot end the scan, so the flag keeps later places from replacing the first
    // value.
    if (!found && P != 0 && l.Number == P) {
      v = *l.Value;
      found = true;
    }
  });
  return v;
}

void Set_Model_Parameter(int pattern, int phase, int atom_offset, int P, float value) {
  if (P == 0) return;
  bool first = true;
  float shift = 0;
  For_Each_Model_Location(pattern, phase, atom_offset, [&](const Model_Location& l) {
    if (l.Number != P) return;
    if (first) {
      // Later places follow the change, not the value: if the first goes from 0.20 to 0.25, a
      // later one at 0.80 with multiplier -1 goes to 0.75.
      shift = value - *l.Value;
      *l.Value = value;
      first = false;
    } else {
      *l.Value += l.Multiplier * shift;
    }
  });
  auto& r = Dims().Arrays.Refinable_Parameters;
  if (!first && P <= static_cast<int>(r.SHF.Extent(0))) {
    r.SHF(P) = shift;
    r.IANA(P) = 1;
  }
}

std::vector<float> Model_Values(int pattern, int phase, int atom_offset) {
  std::vector<float> v;
  For_Each_Model_Location(pattern, phase, atom_offset, [&](const Model_Location& l) { v.push_back(*l.Value); });
  return v;
}

void Restore_Model_Values(int pattern, int phase, int atom_offset, const std::vector<float>& values) {
  std::size_t k = 0;
  For_Each_Model_Location(pattern, phase, atom_offset, [&](const Model_Location& l) {
    // Values are matched by position alone, so Nat and the domain set must be as they were when
    // Model_Values took them.
    if (k < values.size()) *l.Value = values[k++];
  });
}

void Store_Best_Configuration(int pattern, int phase, int atom_offset, int q, float cost) {
  const int nsolu = Kept_Solutions();
  if (q < 1 || q > nsolu) return;
  auto& r = Dims().Arrays.Refinable_Parameters;
  const int npar = Npar();
  Clear_IANA();
  auto& rf2 = Solution_RF2();
  // Runs downwards so that each row is copied before it is overwritten: with Nsolu = 3 and q = 2,
  // row 2 goes to row 3 and then row 2 is free.
  for (int s = nsolu - 1; s >= q; --s) {
    rf2[Z(s + 1)] = rf2[Z(s)];
    for (int P = 1; P <= npar; ++P) r.SOLUC(P, s + 1) = r.SOLUC(P, s);
  }
  rf2[Z(q)] = cost;
  For_Each_Model_Location(pattern, phase, atom_offset, [&](const Model_Location& l) {
    const int P = l.Number;
    // Only the first place of a parameter is stored; Load_Best_Configuration derives the others
    // from it.
    if (!Selected(P) || r.IANA(P) != 0) return;
    r.SOLUC(P, q) = *l.Value;
    r.IANA(P) = 1;
  });
}

void Load_Best_Configuration(int pattern, int phase, int atom_offset, int s) {
  if (s < 1 || s > NSOL) return;
  auto& r = Dims().Arrays.Refinable_Parameters;
  Clear_IANA();
  For_Each_Model_Location(pattern, phase, atom_offset, [&](const Model_Location& l) {
    const int P = l.Number;
    if (!Selected(P)) return;
    if (r.IANA(P) == 0) {
      // The difference is taken before the value is overwritten, and later places of P move by it
      // times their multiplier, starting from what the model holds now.
      r.SHF(P) = r.SOLUC(P, s) - *l.Value;
      *l.Value = r.SOLUC(P, s);
      r.IANA(P) = 1;
    } else {
      *l.Value += l.Multiplier * r.SHF(P);
    }
  });
}

}  // namespace rivano
