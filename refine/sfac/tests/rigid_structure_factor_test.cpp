// The rigid-body structure factor: every derivative (free-atom slots, group origins, the
// three orientation angles, internal coordinates of the three kinds, satellites on one and
// on two reference atoms, two TLS blocks, constraints through multipliers, the 1/d^2 terms
// of the cell that place the groups and turn the TLS tensors into betas) against central
// differences of fc2 through the whole set-up, in orthorhombic, monoclinic and triclinic
// cells; F^2
// against an independent calculation; the same results on several threads; the refusal of
// molecule groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/rigid/rigid_molecules.h"
#include "refine/rigid/rigid_ort_file.h"
#include "refine/sfac/rigid_structure_factor.h"
#include "refine/model/phase_profile_report.h"

namespace rivano {
namespace {

// Thrown by the stop hook, so that a stop of the program unwinds to the test that provoked it and
// does not end the test process.
struct Stopped {
  int status;
};

struct Cell {
  double a, b, c, alpha, beta, gamma;
};
// The three cells share their lengths and differ in the angles alone, so a term that vanishes at
// right angles shows up in the oblique ones.
constexpr Cell kOrtho{7.1, 8.3, 9.2, 90, 90, 90};
constexpr Cell kTriclinic{7.1, 8.3, 9.2, 78, 95, 104};
constexpr Cell kMonoclinic{7.1, 8.3, 9.2, 90, 104, 90};

// Writes the frames of phase 1, which the rigid-body set-up reads, so it has to run before
// Prepare_Rigid_Body_Phase. The axis a lies along x and b in the xy plane, which makes the
// crystal-to-orthogonal matrix upper triangular.
void Set_Cell(const Cell& k) {
  const double d = 3.141592653589793 / 180.0;
  // The cosine of 90 degrees computed through pi is about 6e-17, not 0. Taking right angles apart
  // keeps the off-diagonal elements of an orthogonal cell at exactly zero.
  auto cosine = [&](double a) { return a == 90.0 ? 0.0 : std::cos(a * d); };
  const double ca = cosine(k.alpha), cb = cosine(k.beta), cg = cosine(k.gamma),
               sg = k.gamma == 90.0 ? 1.0 : std::sin(k.gamma * d);
  // The volume of the cell divided by a b c; it is 1 for right angles and must be positive, or the
  // last column has no height.
  const double v = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  const double m[3][3] = {{k.a, k.b * cg, k.c * cb}, {0, k.b * sg, k.c * (ca - cb * cg) / sg}, {0, 0, k.c * v / sg}};
  // The inverse of an upper triangular matrix is upper triangular too, so six elements written out
  // are enough and the rest stay zero. For the orthorhombic cell the first is 1/7.1 = 0.1408.
  double n[3][3] = {};
  n[0][0] = 1 / m[0][0];
  n[1][1] = 1 / m[1][1];
  n[2][2] = 1 / m[2][2];
  n[0][1] = -m[0][1] / (m[0][0] * m[1][1]);
  n[1][2] = -m[1][2] / (m[1][1] * m[2][2]);
  n[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / (m[0][0] * m[1][1] * m[2][2]);
  Phase_Frame_Matrices& f = Phase_Frames(1);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      f.Cr_Orth[i][j] = static_cast<float>(m[i][j]);
      f.Orth_Cr[i][j] = static_cast<float>(n[i][j]);
      // The indices are swapped here: this is the transpose of the line above and must be filled
      // from the same element, or the two frames would disagree.
      f.Orth_Cr_T[j][i] = static_cast<float>(n[i][j]);
    }
}

// The 1/d^2 terms t1..t6 of a cell (1/d^2 = t1 h^2 + t2 k^2 + t3 l^2 + t4 kl + t5 hl + t6 hk)
// and the cell of given terms, through the metric and its inverse.
using Sym3 = std::array<std::array<double, 3>, 3>;
// Inverts by cofactors. The cyclic indices i+1, i+2 and j+1, j+2 bring the alternating signs with
// them, so none is written. The determinant must not be zero, which holds for the metric of a real
// cell.
Sym3 Inverse(const Sym3& g) {
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  Sym3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = (g[a][c] * g[b][d] - g[a][d] * g[b][c]) / det;
    }
  return r;
}
// Builds the metric from lengths and angles, inverts it and reads off the terms. For the
// orthorhombic cell t1 = 1/7.1^2 = 0.01984, t2 = 0.01452 and t3 = 0.01181.
std::array<double, 6> Terms_Of(const Cell& k) {
  const double d = 3.141592653589793 / 180.0;
  const double l[3] = {k.a, k.b, k.c}, c[3] = {std::cos(k.alpha * d), std::cos(k.beta * d), std::cos(k.gamma * d)};
  Sym3 g{};
  for (int i = 0; i < 3; ++i) g[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = l[i] * l[i];
  g[1][2] = g[2][1] = l[1] * l[2] * c[0];
  g[0][2] = g[2][0] = l[0] * l[2] * c[1];
  g[0][1] = g[1][0] = l[0] * l[1] * c[2];
  const Sym3 r = Inverse(g);
  // Each off-diagonal element occurs twice in the quadratic form, hence the factors 2. The order
  // after the squares is kl, hl, hk, which Cell_Of_Terms relies on.
  return {r[0][0], r[1][1], r[2][2], 2 * r[1][2], 2 * r[0][2], 2 * r[0][1]};
}
// The way back from Terms_Of: the mixed terms are halved into a symmetric matrix, its inverse is
// the direct metric, and the angles follow from its elements divided by two lengths. The terms
// must describe a real cell, or the roots and arc cosines are not defined.
Cell Cell_Of_Terms(const std::array<double, 6>& t) {
  const Sym3 r{{{t[0], t[5] / 2, t[4] / 2}, {t[5] / 2, t[1], t[3] / 2}, {t[4] / 2, t[3] / 2, t[2]}}};
  const Sym3 g = Inverse(r);
  const double a = std::sqrt(g[0][0]), b = std::sqrt(g[1][1]), c = std::sqrt(g[2][2]), d = 180.0 / 3.141592653589793;
  return {a, b, c, std::acos(g[1][2] / (b * c)) * d, std::acos(g[0][2] / (a * c)) * d, std::acos(g[0][1] / (a * b)) * d};
}

Strf_Operator Op(std::array<std::array<int, 3>, 3> r, std::array<double, 3> t) {
  Strf_Operator o;
  o.R = r;
  o.t = t;
  return o;
}

// The reduced set of P 21 21 21, and of P 1 21/c 1 without its centre (and P 1).
std::vector<Strf_Operator> P212121() {
  return {Op({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}), Op({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0.5, 0, 0.5}),
          Op({{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.5, 0.5}), Op({{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0.5, 0.5, 0})};
}
std::vector<Strf_Operator> P21c_Reduced() {
  // The derivative test uses these two operators in the triclinic cell as well. It compares the
  // calculation with itself, so the cell need not have the symmetry of the operators.
  return {Op({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}), Op({{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.5, 0.5})};
}

// Reads in binary so that line ends arrive unchanged for the exact text comparison. A file that
// cannot be opened gives an empty string, which then fails against the expected listing.
std::string Lines_Of_File(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream t;
  t << in.rdbuf();
  return t.str();
}

// One slot moved by a refined parameter, with mult as the change of the slot per unit of the
// parameter. Several of these under one number are tied: with multipliers 1 and 0.5, a shift of
// 0.1 moves the first slot by 0.1 and the second by 0.05.
struct Param {
  int row;    // 0: a phase parameter
  int slot;
  double mult;
};

// The model, the frames and the rigid-body records are global state. A test sets the cell, builds
// the atoms, makes the phase with Base and then runs Prepare_Rigid_Body_Phase, which has to be
// repeated whenever a model value changes. The table numbers mirrors the parameter numbers stored
// in the model, so that a derivative can be matched to the slots it belongs to.
class Rigid_Strf : public ::testing::Test {
 protected:
  Capture_Sink screen;
  std::vector<std::vector<Param>> numbers;   // entry n-1: the slots of parameter n
  // Tests that loop over cells or cases call this again by hand, without TearDown between, so it
  // has to bring back everything a case builds on. The captured screen text is not cleared and
  // goes on growing.
  void SetUp() override {
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    Init_Phase_Pattern_Defaults();
    Reset_Rigid_Body_State();
    Pcr_Model& m = Pcr_Model_State();
    m.Atom_Parameters.Size_For_Atom_Limit();
    // The atom records outlive a test; without this, labels and types of an earlier model would
    // remain beyond the atoms set now.
    for (Atom_Record& a : m.Atoms) a = Atom_Record{};
    m.Head.Cry = 0;
    m.Head.Dum = 0;
    // Refine writes plain parameter numbers and multipliers, not code words that still need
    // decoding.
    Codes_Decoded = true;
    // Numbering restarts at 1, because Refine takes the next number from the length of this table.
    numbers.clear();
    cell_terms_ = false;
  }
  void TearDown() override {
    std::error_code ec;
    // The set-up may have written an orientation file. The form with an error code lets a file
    // that does not exist pass without an exception.
    std::filesystem::remove(Rigid_Ort_File_Name(1), ec);
    Reset_Rigid_Body_State();
    Codes_Decoded = false;
    osys::Set_Stop_Hook(nullptr);
    // The sink is a member of the fixture and dies with it, so the global pointer must be dropped
    // here.
    Set_Message_Sink(nullptr);
  }
  // Row and slot count from 1, while Strf_Atom::Slot counts from 0: slots 1 to 3 here are Slot[0]
  // to Slot[2] there. The reference points into the model, so assigning to it changes the model.
  static float& V(int row, int slot) { return Pcr_Model_State().Atom_Parameters.V(row, slot); }
  // Slots of phase 1 in pattern 1: 6 to 11 hold the cell terms, 98 to 118 the first TLS block and
  // 119 to 139 the second.
  static float& P(int slot) { return Pcr_Model_State().Phase_Pattern_Parameters.V(1, slot, 1); }
  static void Atom(int row, const std::string& label, const std::string& species, std::vector<float> values,
                   int kind = 0, int n_t = 0) {
    Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(row - 1)];
    a.Label = label;
    a.Type = species;
    a.Mag = kind;
    a.N_t = n_t;
    // Values fill the slots from 1 on; those past the end of the list are left as they are.
    for (std::size_t s = 0; s < values.size(); ++s) V(row, static_cast<int>(s) + 1) = values[s];
  }
  // Gives the slots a new parameter number.
  void Refine(std::vector<Param> slots) {
    // Numbers count from 1, so parameter n has its slots in numbers[n-1] and its derivative in
    // entry n-1 of the vector handed to the calculation. Both must keep the same order.
    const int n = static_cast<int>(numbers.size()) + 1;
    Pcr_Model& m = Pcr_Model_State();
    for (const Param& p : slots) {
      // Row 0 cannot be an atom, as rows count from 1, so it marks a phase parameter.
      if (p.row == 0) {
        m.Phase_Pattern_Parameters.N(1, p.slot, 1) = n;
        m.Phase_Pattern_Parameters.C(1, p.slot, 1) = static_cast<float>(p.mult);
      } else {
        m.Atom_Parameters.N(p.row, p.slot) = n;
        m.Atom_Parameters.C(p.row, p.slot) = static_cast<float>(p.mult);
      }
    }
    // The list is moved into the table after the loop has read it; the longer table is what gives
    // the next call its number.
    numbers.push_back(std::move(slots));
  }
  void Refine_Each(int row, std::initializer_list<int> slots) {
    for (int s : slots) Refine({{row, s, 1.0}});
  }
  // The 1/d^2 terms of cell k become phase slots 6..11, and the frames are made from them at
  // every calculation (as the cycles make them from the refined cell); each list of term
  // numbers (1..6) is one refined parameter.
  void Refine_Cell(const Cell& k, std::initializer_list<std::initializer_list<int>> terms) {
    const std::array<double, 6> t = Terms_Of(k);
    // All six terms are stored even when the list of refined terms is empty, because Fc2 rebuilds
    // the whole cell from them.
    for (int i = 0; i < 6; ++i) P(6 + i) = static_cast<float>(t[static_cast<std::size_t>(i)]);
    for (const auto& tied : terms) {
      std::vector<Param> slots;
      // Term 1 lies in slot 6, so term i is in slot 5 + i.
      for (int i : tied) slots.push_back({0, 5 + i, 1.0});
      Refine(slots);
    }
    cell_terms_ = true;
  }
  // When set, Fc2 makes the frames from the phase slots before each calculation. Without it a
  // shifted cell term would not reach the frames, and the central difference would miss that path.
  bool cell_terms_ = false;

  // Free OW (anisotropic); group RB (kinds 0, 1, 2); TLS group TL with its centre of mass;
  // a second TLS group TM; satellite SA of TL on one reference atom after TM; satellite SB
  // of RB on two reference atoms.
  int Build_Phase() {
    Atom(1, "OW", "O", {0.11f, 0.23f, 0.37f, 0.5f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0.004f, 0.006f, 0.005f, 0.001f, -0.0005f, 0.0008f},
         0, 2);
    // The first atom of a group also carries the group: the option code in slot 6, theta in 7, phi
    // in 8, the origin in 12 to 14 and chi in 15. Slots 9 to 11 are the internal coordinates of
    // the atom itself. Slots 1 to 3 may be zero, since the set-up computes the positions.
    Atom(2, "RB1", "C", {0, 0, 0, 0.8f, 1.0f, 1.0f, 0.4f, 0.7f, 1.2f, 0.9f, 0.3f, 0.21f, 0.32f, 0.43f, -1.1f});
    // Kind 1 takes Cartesian internal coordinates: (0.5, -0.4, 1.1) has the length sqrt(1.62) =
    // 1.273, and the listing test expects D 1.273, Alpha 0.527 and Rz -0.675 for this atom.
    Atom(3, "RB2", "O", {0, 0, 0, 0.6f, 0.9f, 0, 0, 0, 0.5f, -0.4f, 1.1f}, 1);
    // Kind 2 is cylindrical, with radius 1.3, angle 2.1 and height -0.6. The length is sqrt(1.69 +
    // 0.36) = 1.432, as the listing shows, and Rz stays 2.1. Kind 0 gives distance, Alpha and Rz
    // directly.
    Atom(4, "RB3", "C", {0, 0, 0, 0.7f, 1.0f, 0, 0, 0, 1.3f, 2.1f, -0.6f}, 2);
    // The B values of the TLS groups are zero, so their displacements come from the tensors alone.
    Atom(5, "TL1", "C", {0, 0, 0, 0, 1.0f, 5.01f, 0.3f, 1.2f, 0.9f, 1.0f, 0.4f, 0.6f, 0.7f, 0.15f, 0.5f});
    Atom(6, "TL2", "O", {0, 0, 0, 0, 1.0f, 0, 0, 0, 0.8f, -0.7f, 0.2f}, 1);
    Atom(7, "TL3", "C", {0, 0, 0, 0, 0.8f, 0, 0, 0, -0.5f, 0.6f, 0.9f}, 1);
    Atom(8, "TM1", "O", {0, 0, 0, 0, 1.0f, 5.0f, 1.1f, -0.4f, 1.0f, 0.7f, 2.2f, 0.35f, 0.1f, 0.8f, 0.2f});
    Atom(9, "TM2", "C", {0, 0, 0, 0, 1.0f, 0, 0, 0, 1.3f, 1.9f, -1.0f});
    // The decimals of the code in slot 6 name the parent, here group 2 (TL). Slot 16 gives the
    // reference atom by its row, 6 for TL2.
    Atom(10, "SA1", "C", {0, 0, 0, 0, 1.0f, 2.02f, 0, 0, 1.1f, 1.2f, 0.5f, 0, 0, 0, 0.4f, 6.0f});
    Atom(11, "SA2", "O", {0, 0, 0, 0, 1.0f, 0, 0, 0, 1.4f, 0.5f, 2.0f});
    // Parent group 1, and 3.04 in slot 16 names rows 3 and 4, which the listing prints as RB2 and
    // RB3. Origin, theta and phi are left at zero because they follow from the two reference
    // atoms.
    Atom(12, "SB1", "C", {0, 0, 0, 0.9f, 1.0f, 2.01f, 0, 0, 1.0f, 0.8f, 0.3f, 0, 0, 0, 0.2f, 3.04f});
    Atom(13, "SB2", "O", {0, 0, 0, 0.9f, 1.0f, 0, 0, 0, 0.4f, -0.3f, 1.2f}, 1);
    // The order is T11, T22, T33, T12, T13, T23, the same for L, then S11, S22, S33, S12, S13,
    // S23, S21, S31, S32. L and S are in radians; the listing converts them to degrees.
    const float tl[21] = {0.010f, 0.012f, 0.009f, 0.001f, -0.002f, 0.0015f, 0.002f, 0.003f, 0.0025f, 0.0004f, -0.0003f,
                          0.0005f, 0.001f, 0.0f, -0.0005f, 0.0007f, -0.0004f, 0.0006f, 0.0003f, -0.0008f, 0.0002f};
    const float tm[21] = {0.008f, 0.011f, 0.013f, -0.001f, 0.0012f, 0.002f, 0.0015f, 0.0022f, 0.003f, -0.0002f, 0.0006f,
                          0.0001f, -0.0009f, 0.0f, 0.0004f, 0.0002f, 0.0005f, -0.0003f, -0.0006f, 0.0004f, 0.0007f};
    for (int k = 0; k < 21; ++k) {
      P(98 + k) = tl[k];
      P(119 + k) = tm[k];
    }
    // The atom count of the phase must agree with the 13 rows above; the molecule tests change it
    // to cut a group short.
    Pcr_Model_State().Phases[0].Nat = 13;

    Refine_Each(1, {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18});
    // The minus sign checks that the multiplier enters the analytic derivative with its sign. Rows
    // 5 and 8 get their theta with the usual factor 1 below.
    Refine({{2, 7, -1.0}});   // theta with a negative multiplier
    // Phi, chi and the origin of the three groups that stand by themselves. The satellites are not
    // in the list, since their origins come from their parents.
    for (int first : {2, 5, 8}) Refine_Each(first, {8, 15, 12, 13, 14});
    Refine_Each(5, {7});
    Refine_Each(8, {7});
    for (int row : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) Refine_Each(row, {9, 10, 11});
    // Chi is the orientation angle refined for the satellites.
    Refine_Each(10, {15});
    Refine_Each(12, {15});
    Refine_Each(2, {4, 5});
    Refine({{6, 5, 1.0}, {7, 5, 0.5}});   // two occupancies tied
    // Entry 13 of a block is S22, which is left out because the set-up takes it from the zero
    // trace of S: with S11 = 0.001 and S33 = -0.0005 it is -0.0005, whatever the slot holds. That
    // leaves 20 parameters per block and 110 in all.
    for (int block : {98, 119})
      for (int m = 0; m < 21; ++m)
        if (m != 13) Refine({{0, block + m, 1.0}});
    return 13;
  }

  Strf_Phase Base(const std::vector<Strf_Operator>& ops, bool neutrons, int nat) {
    Strf_Phase ph;
    ph.Ops = ops;
    // With Cen, K and K2 at 1 no symmetry factor enters, and the sum runs over just the operators
    // given.
    ph.Cen = 1;
    ph.K = 1;
    ph.K2 = 1;
    Strf_Species c, o;
    // Neutron lengths do not fall off with angle, so they stand in Dfp while the Gaussian
    // coefficients keep their defaults.
    if (neutrons) {
      c.Dfp = 0.6646;
      o.Dfp = 0.5803;
    } else {
      c.Coeff = {2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156};
      o.Coeff = {3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508};
      // The imaginary part on oxygen makes the two members of a Friedel pair differ, which the
      // comparison with independent values needs.
      o.Dfpp = 0.32;
      c.Dfp = 0.017;
    }
    ph.Species = {c, o};
    ph.Atoms.resize(static_cast<std::size_t>(nat));
    // Species are chosen by type: "O" gets the second and any other name the first, so a new
    // element would need its own branch. The coordinates are not copied here, as the set-up fills
    // in the slots.
    for (int k = 1; k <= nat; ++k)
      ph.Atoms[static_cast<std::size_t>(k - 1)].Species = Pcr_Model_State().Atoms[static_cast<std::size_t>(k - 1)].Type == "O" ? 2 : 1;
    ph.Derivatives = true;
    return ph;
  }

  // fc2 of the current model, the set-up included.
  double Fc2(Strf_Rigid_Phase& rp, const std::array<double, 3>& h, double ss, std::vector<float>* deriv = nullptr) {
    // The slots are stored as float, so the cell is rebuilt from the same rounded terms for every
    // call, both for the analytic value and for the shifted ones.
    if (cell_terms_) {
      std::array<double, 6> t{};
      for (int i = 0; i < 6; ++i) t[static_cast<std::size_t>(i)] = P(6 + i);
      Set_Cell(Cell_Of_Terms(t));
    }
    // A shifted origin, angle or tensor element acts through the placed atoms and their betas, so
    // the whole set-up has to be repeated and not just the sum.
    Prepare_Rigid_Body_Phase(1, 1, static_cast<int>(rp.Base.Atoms.size()), 0, rp);
    std::span<float> d;
    if (deriv != nullptr) {
      // One entry per refined parameter. Without a vector the span stays empty and the call serves
      // for the value of fc2 alone.
      deriv->assign(numbers.size(), 0.0f);
      d = *deriv;
    }
    return Calc_Strf_Rigid_Body(rp, h, ss, 0, 0, d).fc2;
  }
  // Here n counts from 0, as an index into the table, and not from 1 like the parameter numbers.
  // All tied slots move together, each by its own multiplier.
  void Shift(int n, double h) {
    for (const Param& p : numbers[static_cast<std::size_t>(n)]) {
      float& v = p.row == 0 ? P(p.slot) : V(p.row, p.slot);
      v = static_cast<float>(v + p.mult * h);
    }
  }
  // Powers of two, so that the float values move by exactly the step.
  static double Step(const std::vector<Param>& slots) {
    // The first slot decides the step for the whole parameter, so tied slots should be of the same
    // sort.
    const Param& p = slots.front();
    if (p.row == 0 && p.slot >= 6 && p.slot <= 11) return std::ldexp(1.0, -14);   // 1/d^2 terms near 0.02
    if (p.row == 0) return std::ldexp(1.0, -9);
    // Has to come before the test for positions: slots 13 and 14 are betas in row 1 but origin
    // coordinates in the first row of a group. The betas lie near 0.005, hence the smaller step of
    // 0.0005.
    if (p.slot >= 13 && p.slot <= 18 && p.row == 1) return std::ldexp(1.0, -11);
    if (p.slot <= 3 || (p.slot >= 12 && p.slot <= 14)) return std::ldexp(1.0, -9);
    // What remains are B values, occupancies, distances and angles, all large enough for a step of
    // 1/64.
    return std::ldexp(1.0, -6);
  }
};

TEST_F(Rigid_Strf, Every_Derivative_Against_Central_Differences) {
  struct Case {
    const char* name;
    Cell cell;
    std::vector<Strf_Operator> ops;
    std::vector<std::vector<int>> cell_terms;   // the terms of each refined cell parameter
  } cases[] = {{"orthorhombic", kOrtho, P212121(), {{1}, {2}, {3}}},
               {"monoclinic, a and b tied", kMonoclinic, P21c_Reduced(), {{1, 2}, {3}, {5}}},
               {"triclinic", kTriclinic, P21c_Reduced(), {{1}, {2}, {3}, {4}, {5}, {6}}}};
  const std::array<double, 3> hkls[] = {{1, 2, 3}, {-2, 1, 4}, {3, -1, 2}};
  for (const Case& c : cases) {
    // A fresh start for each cell: parameter numbers from the cell before would otherwise stay in
    // the table and be counted again.
    SetUp();
    Set_Cell(c.cell);
    const int nat = Build_Phase();
    // The empty list stores the terms and switches the rebuilding on. The refined terms are added
    // by the loop below, since a vector known at run time cannot be passed as nested initializer
    // lists.
    Refine_Cell(c.cell, {});
    for (const std::vector<int>& tied : c.cell_terms) {
      std::vector<Param> slots;
      for (int i : tied) slots.push_back({0, 5 + i, 1.0});
      Refine(slots);
    }
    Strf_Rigid_Phase rp;
    rp.Base = Base(c.ops, false, nat);
    for (const auto& hkl : hkls) {
      // A chosen number and not the value belonging to the cell: 0.05 for (1,2,3) and 0.055 for
      // (-2,1,4). It stays fixed while the cell terms move, so their derivatives are tested for
      // the path through the frames and not for the change of s.
      const double ss = 0.04 + 0.01 * (hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]) / 14.0;
      std::vector<float> analytic;
      try {
        // The analytic derivatives are taken once, at the unshifted model, before any slot is
        // moved.
        Fc2(rp, hkl, ss, &analytic);
      } catch (const Stopped&) {
        std::string all;
        for (const std::string& l : screen.lines) all += l + "\n";
        // FAIL leaves the test body; the captured lines and the last message box tell why the
        // set-up stopped.
        FAIL() << all << (screen.boxes.empty() ? std::string("(no box)") : screen.boxes.back());
      }
      // The largest derivative of the reflection sets an absolute part of the tolerance. A
      // derivative close to zero would otherwise be judged by the rounding noise of the
      // difference.
      double scale = 0;
      for (float d : analytic) scale = std::max(scale, static_cast<double>(std::fabs(d)));
      for (std::size_t n = 0; n < numbers.size(); ++n) {
        // Central differences at h and h/2, extrapolated (the h^2 terms cancel).
        auto central = [&](double h) {
          // Up by h, down by 2h and up by h again brings the slots back to the start, so the next
          // parameter meets an unshifted model.
          Shift(static_cast<int>(n), h);
          const double up = Fc2(rp, hkl, ss);
          Shift(static_cast<int>(n), -2 * h);
          const double down = Fc2(rp, hkl, ss);
          Shift(static_cast<int>(n), h);
          return (up - down) / (2 * h);
        };
        const double step = Step(numbers[n]);
        // For f = x^3 at x = 1 the difference with step h gives 3 + h^2 and the one with h/2 gives
        // 3 + h^2/4; four times the second minus the first is 9, and a third of it is the exact 3.
        const double numeric = (4 * central(step / 2) - central(step)) / 3;
        const Param& p = numbers[n].front();
        EXPECT_NEAR(analytic[n], numeric, 2e-3 * std::fabs(numeric) + 1e-4 * scale)
            << c.name << " hkl " << hkl[0] << hkl[1] << hkl[2] << " parameter " << n + 1 << " row " << p.row << " slot "
            << p.slot;
      }
    }
  }
}

// F^2 of the fixture in a monoclinic cell (P 1 21 1) against an independent calculation:
// positions from ZYZ rotations (scipy), the TLS tensors (mmtbx), U* (cctbx adptbx) and the
// direct structure-factor sum of cctbx xray.structure, for X-rays with f' and f'' (both
// members of Friedel pairs, and their mean) and for neutrons.
TEST_F(Rigid_Strf, Squared_Structure_Factors_Against_An_Independent_Calculation) {
  Set_Cell(kMonoclinic);
  const int nat = Build_Phase();
  const std::vector<Strf_Operator> p21{Op({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}),
                                       Op({{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.5, 0})};
  // The values xray_plus and xray_minus belong to h and -h. They agree for (2,0,-3), because with
  // k = 0 the twofold screw axis turns h into -h; the other reflections keep a difference from
  // f''.
  struct Case {
    std::array<double, 3> hkl;
    double ss, xray_plus, xray_minus, neutron;
  } cases[] = {
      {{1, 2, 3}, 0.0539200423, 253.696016, 222.358121, 8.203659},
      {{2, 0, -3}, 0.0375045846, 89.155816, 89.155816, 0.286156},
      {{0, 3, 1}, 0.0357980640, 267.721925, 283.791401, 4.983309},
      {{3, -1, 2}, 0.0753884558, 108.337834, 93.469977, 2.782711},
  };
  // The generated positions of the same calculation.
  const std::array<std::array<double, 3>, 5> positions{{{0.38262559, 0.32722714, 0.47839619},
                                                        {0.57823305, 0.66445713, 0.27036699},
                                                        {0.66108222, 0.81535, 0.28492317},
                                                        {0.45812171, 0.22056057, 0.55928264},
                                                        {0.42973346, 0.16032163, 0.61436648}}};
  // Rows of the expected positions in the same order: one atom each of RB, TL and SA and both
  // atoms of SB, so that groups and both sorts of satellite are covered.
  const int rows[5] = {2, 7, 11, 12, 13};
  for (bool neutrons : {false, true}) {
    Strf_Rigid_Phase rp;
    rp.Base = Base(p21, neutrons, nat);
    // Base returns atoms without coordinates, so the set-up is repeated for each kind of
    // radiation.
    Prepare_Rigid_Body_Phase(1, 1, nat, 0, rp);
    for (int k = 0; k < 5; ++k)
      for (int q = 0; q < 3; ++q)
        EXPECT_NEAR(rp.Base.Atoms[static_cast<std::size_t>(rows[k] - 1)].Slot[static_cast<std::size_t>(q)],
                    positions[static_cast<std::size_t>(k)][static_cast<std::size_t>(q)], 2e-6);
    for (const Case& c : cases) {
      const std::array<double, 3> minus{-c.hkl[0], -c.hkl[1], -c.hkl[2]};
      if (neutrons) {
        // The lengths are real, so both members of a pair are equal and one value is enough. The
        // small absolute part helps the weak (2,0,-3) with 0.286.
        EXPECT_NEAR(Calc_Strf_Rigid_Body(rp, c.hkl, c.ss, 0, 0, {}).fc2, c.neutron, 2e-5 * c.neutron + 1e-5);
        continue;
      }
      // With Irf at 0 the result is the mean over the pair: (253.696016 + 222.358121) / 2 =
      // 238.027069 for (1,2,3).
      const double mean = 0.5 * (c.xray_plus + c.xray_minus);
      EXPECT_NEAR(Calc_Strf_Rigid_Body(rp, c.hkl, c.ss, 0, 0, {}).fc2, mean, 2e-5 * mean);
      // Integrated intensities of single reflections keep the member of the pair.
      rp.Base.Irf = 4;
      EXPECT_NEAR(Calc_Strf_Rigid_Body(rp, c.hkl, c.ss, 0, 0, {}).fc2, c.xray_plus, 2e-5 * c.xray_plus);
      EXPECT_NEAR(Calc_Strf_Rigid_Body(rp, minus, c.ss, 0, 0, {}).fc2, c.xray_minus, 2e-5 * c.xray_minus);
      // The phase is shared by the remaining cases, whose first check expects the mean again.
      rp.Base.Irf = 0;
    }
  }
}

// Reflections computed on several threads give the results, derivatives included, of one
// thread, bit for bit.
TEST_F(Rigid_Strf, Threads_Give_The_Results_Of_One_Thread) {
  Set_Cell(kTriclinic);
  const int nat = Build_Phase();
  Strf_Rigid_Phase rp;
  rp.Base = Base(P21c_Reduced(), false, nat);
  // One set-up before any thread starts; the threads then share this phase, and the calculation
  // must not write to it.
  Prepare_Rigid_Body_Phase(1, 1, nat, 0, rp);
  const int n = 64;
  const std::size_t np = numbers.size();
  // Every reflection has its own entry of f2 and its own row of np derivatives, so ranges that do
  // not overlap can be computed at the same time without a lock. The index l runs from 1 to 4,
  // which keeps (0,0,0) out.
  auto compute = [&](int from, int to, std::vector<double>& f2, std::vector<float>& d) {
    for (int i = from; i < to; ++i) {
      const std::array<double, 3> h{static_cast<double>(i % 5 - 2), static_cast<double>(i % 7 - 3),
                                    static_cast<double>(i % 4 + 1)};
      std::span<float> row(d.data() + static_cast<std::size_t>(i) * np, np);
      f2[static_cast<std::size_t>(i)] = Calc_Strf_Rigid_Body(rp, h, 0.01 * (i % 9 + 1), 0, 0, row).fc2;
    }
  };
  std::vector<double> one(n), many(n);
  std::vector<float> d_one(n * np, 0.0f), d_many(n * np, 0.0f);
  compute(0, n, one, d_one);
  std::vector<std::thread> pool;
  // Four blocks of 16 reflections: thread 1 takes 16 to 31. The variable t is captured by value,
  // because the loop changes it while the threads run.
  for (int t = 0; t < 4; ++t) pool.emplace_back([&, t] { compute(t * n / 4, (t + 1) * n / 4, many, d_many); });
  for (std::thread& t : pool) t.join();
  // Exact equality is meant: one reflection is summed inside one thread, so the order of the
  // additions does not depend on the number of threads.
  for (int i = 0; i < n; ++i) EXPECT_EQ(one[static_cast<std::size_t>(i)], many[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(d_one, d_many);
}

// The searches' view places the groups as the refinement does but leaves out the TLS
// displacements and the derivatives: with zero TLS blocks both give the same F^2, and no
// orientation file is written.
TEST_F(Rigid_Strf, The_Search_View_Places_The_Groups_Without_Tls) {
  Set_Cell(kTriclinic);
  const int nat = Build_Phase();
  Strf_Rigid_Phase full, search;
  full.Base = Base(P21c_Reduced(), false, nat);
  search.Base = full.Base;
  // The last argument asks for the search view. It is prepared first, so that the check of
  // Ort_File_Done below is made before the full set-up runs.
  Prepare_Rigid_Body_Phase(1, 1, nat, 0, search, true);
  EXPECT_TRUE(search.Ready);
  // The copied Base had derivatives switched on; the search view switches them off itself.
  EXPECT_FALSE(search.Base.Derivatives);
  EXPECT_FALSE(Rigid_Bodies().Ort_File_Done);
  // Clears both blocks, 2 times 21 slots from 98 on. The search phase was prepared with the
  // tensors still in place, so the agreement below also shows that it did not use them.
  for (int m = 0; m < 42; ++m) P(98 + m) = 0.0f;
  Prepare_Rigid_Body_Phase(1, 1, nat, 0, full);
  for (const std::array<double, 3>& h : {std::array<double, 3>{1, 2, 3}, {-2, 1, 4}, {0, 3, -1}}) {
    const Strf_Result a = Calc_Strf_Rigid_Body(full, h, 0.05, 0, 0, {});
    const Strf_Result b = Calc_Strf_Rigid_Body_Anneal(search, h, 0.05, 0, 0);
    EXPECT_NEAR(a.fc2, b.fc2, 1e-9 * a.fc2) << h[0] << h[1] << h[2];
    // ASFA can be close to zero, where a purely relative tolerance would leave no room, hence the
    // extra 1e-12.
    EXPECT_NEAR(a.ASFA, b.ASFA, 1e-9 * std::fabs(a.ASFA) + 1e-12);
  }
}

// The set-up listing of groups whose option codes ask for it: the banner once, the phase,
// a standard group and its atoms, a TLS group with its tensors and principal axes (in the
// summary at the last cycle), a satellite on two reference atoms; nothing for a search.
TEST_F(Rigid_Strf, Setup_Listing_Of_Listed_Groups) {
  Set_Cell(kOrtho);
  const int nat = Build_Phase();
  // A negative option code asks for the listing of that group and keeps its meaning otherwise. TM
  // and SA stay positive and so do not appear in the expected text; the free atom OW gets its one
  // line from the code set in row 1.
  V(2, 6) = -1.0f;
  V(5, 6) = -5.01f;
  V(12, 6) = -2.01f;
  V(1, 6) = -2.0f;
  // Makes cycle 2 the last one, which is when the tensors go to the summary on unit 8.
  Pcr_Model_State().Head.NCY = 2;
  ASSERT_EQ(units::Open(7, "rigid_listing.out"), 0);
  ASSERT_EQ(units::Open(8, "rigid_listing.sum"), 0);
  Strf_Rigid_Phase rp;
  rp.Base = Base(P212121(), false, nat);
  // Copied before either is prepared, so both set-ups start from the same bare phase.
  Strf_Rigid_Phase search = rp;
  Prepare_Rigid_Body_Phase(1, 1, nat, 0, search, true);
  EXPECT_TRUE(screen.lines.empty());
  for (int cycle : {1, 2}) {
    Rigid_Bodies().Cycle = cycle;
    Prepare_Rigid_Body_Phase(1, 1, nat, 0, rp);
    Prepare_Rigid_Body_Phase(1, 1, nat, 0, rp);   // a second pattern: no second listing
  }
  // Closed before reading, so that everything written has reached the files.
  units::Close(7);
  units::Close(8);
  std::string out = Lines_Of_File("rigid_listing.out"), sum = Lines_Of_File("rigid_listing.sum"), scr;
  for (const std::string& l : screen.lines) scr += l + "\n";
  // The principal axes agree with numpy.linalg.eigh of the same tensors (up to sign).
  const std::string banner =
      "\n"
      "        Rigid-body-constraints / TLS option  Version 2.0 (January 2005)\n"
      "\n"
      "    ========================================================================\n"
      "\n";
  // T is printed as stored, L times (180/pi)^2 and S times 180/pi: 0.002 becomes 6.57 and 0.001
  // becomes 0.0573. The eigenvalues of T add up to its trace: 1.1547 + 1.2638 + 0.6815 = 3.1, a
  // hundred times 0.010 + 0.012 + 0.009. For SB the origin shown is the position of RB2.
  const std::string block =
      "\n"
      " ==========> Phase  1\n"
      " OW     0.110 0.230 0.370  Biso: 0.500\n"
      "\n"
      " ==> Standard option : rigid-body group RB Nr  1\n"
      " RB : 0.210 0.320 0.430    Theta : 0.400  Phi : 0.700  Chi :-1.100\n"
      " Nr   X     Y     Z     Biso      D     Alpha     Rz\n"
      "  1 0.367 0.327 0.477   0.800   1.200   0.900   0.300\n"
      "  2 0.300 0.286 0.546   0.600   1.273   0.527  -0.675\n"
      "  3 0.155 0.453 0.340   0.700   1.432   2.003   2.100\n"
      "\n"
      " ==> Standard option : rigid-body group TL Nr  2\n"
      " TL : 0.600 0.700 0.150    Theta : 0.300  Phi : 1.200  Chi : 0.500\n"
      " ==> TLS option: coord. of centre of mass: 0.573 0.758 0.211\n"
      "    |0.0100 0.0010 -.0020 |    |  6.57   1.31  -0.98 |    |0.0573 0.0401 -.0229 |\n"
      " T= |       0.0120 0.0015 | L= |         9.85   1.64 | S= |0.0172 -.0286 0.0344 |\n"
      "    |              0.0090 |    |                8.21 |    |-.0458 0.0115 -.0286 |\n"
      " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 2(TL)\n"
      "    Eigen Value ---->    Eigen vector(Orth. syst.)\n"
      "       1.1547   ----    0.81180    0.10806   -0.57385\n"
      "       1.2638   ----   -0.10700   -0.93856   -0.32812\n"
      "       0.6815   ----    0.57404   -0.32777    0.75036\n"
      " => Diagonalization of L-tensor(degrees**2) of RBG no. 2(TL)\n"
      "    Eigen Value ---->    Eigen vector(Orth. syst.)\n"
      "       5.2802   ----    0.77849   -0.39813    0.48523\n"
      "      10.9581   ----   -0.15657   -0.87182   -0.46412\n"
      "       8.3828   ----    0.60782    0.28534   -0.74104\n"
      " Nr   X     Y     Z     Biso      D     Alpha     Rz\n"
      "  1 0.552 0.793 0.185   0.000   0.900   1.000   0.400\n"
      "  2 0.684 0.808 0.137   0.000   1.082   1.385  -0.719\n"
      "  3 0.541 0.664 0.267   0.000   1.192   0.715   2.266\n"
      " ==> Satellite group SB Nr  5  -> reference atoms : (RB2   ,RB3   ) of group Nr  1\n"
      " SB : 0.300 0.286 0.546    Theta : 0.740  Phi :-0.931  Chi : 0.200\n"
      "  1 0.418 0.221 0.555   0.900 D( 1- 2) : 1.000 ( 1- 2- 3) : 134.163 RZ: 0.300\n"
      "  2 0.372 0.160 0.609   0.900 D( 2- 2) : 1.300 ( 2- 2- 3) : 157.380 RZ:-0.644\n";
  // One block for each of the two cycles but a single banner; the second call within a cycle adds
  // nothing.
  EXPECT_EQ(out, banner + block + block);
  // The tensors occur once although two cycles ran, since the summary is written at the last one.
  EXPECT_EQ(sum,
      "\n"
      " => TL-tensors of RBG defined for the refined phase(s) below:\n"
      "\n"
      " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 2(TL)\n"
      "    Eigen Value ---->    Eigen vector(Orth. syst.)\n"
      "       1.1547   ----    0.81180    0.10806   -0.57385\n"
      "       1.2638   ----   -0.10700   -0.93856   -0.32812\n"
      "       0.6815   ----    0.57404   -0.32777    0.75036\n"
      " => Diagonalization of L-tensor(degrees**2) of RBG no. 2(TL)\n"
      "    Eigen Value ---->    Eigen vector(Orth. syst.)\n"
      "       5.2802   ----    0.77849   -0.39813    0.48523\n"
      "      10.9581   ----   -0.15657   -0.87182   -0.46412\n"
      "       8.3828   ----    0.60782    0.28534   -0.74104\n");
  // On the screen the TLS block has narrower margins.
  EXPECT_NE(scr.find(" ==> TLS option: coord. of centre of mass:  0.573  0.758  0.211\n"
                     " =>    |0.0100 0.0010 -.0020 |   |  6.57   1.31  -0.98 |   |0.0573 0.0401 -.0229 |\n"
                     " =>  T=|       0.0120 0.0015 | L=|         9.85   1.64 | S=|0.0172 -.0286 0.0344 |\n"),
            std::string::npos)
      << scr;
  std::error_code ec;
  std::filesystem::remove("rigid_listing.out", ec);
  std::filesystem::remove("rigid_listing.sum", ec);
}

// Molecules: a Z-matrix group of five atoms (a fourth and fifth placed by torsions, one of
// them negative) next to a free atom. Every derivative of the molecule's centre, angles,
// internal values and cell terms against central differences in both cells; the placed atoms measured back
// to their distances and angles.
class Rigid_Molecule_Strf : public Rigid_Strf {
 protected:
  // From the second atom on, slots 6 to 8 name the reference atoms for distance, angle and
  // torsion, counted within the molecule, and slots 9 to 11 hold the three values, angles in
  // radians. MO5 with 2, 1, 3 is bound to MO2, has its angle with MO1 and its torsion with MO3.
  int Build_Molecule() {
    Atom(1, "OW", "O", {0.11f, 0.23f, 0.37f, 0.5f, 1.0f});
    // First atom: P6 4, THE 0.6, PHI 1.1, centre 0.31 0.42 0.27, CHI -0.4.
    Atom(2, "MO1", "C", {0, 0, 0, 0.7f, 1.0f, 4.0f, 0.6f, 1.1f, 0, 0, 0, 0.31f, 0.42f, 0.27f, -0.4f});
    Atom(3, "MO2", "C", {0, 0, 0, 0.8f, 1.0f, 1, 0, 0, 1.52f, 0, 0});
    Atom(4, "MO3", "O", {0, 0, 0, 0.9f, 1.0f, 2, 1, 0, 1.43f, 1.91f, 0});
    Atom(5, "MO4", "C", {0, 0, 0, 0.6f, 1.0f, 3, 2, 1, 1.33f, 2.05f, 1.2f});
    Atom(6, "MO5", "O", {0, 0, 0, 0.6f, 0.9f, 2, 1, 3, 1.24f, 1.95f, -2.1f});
    Pcr_Model_State().Phases[0].Nat = 6;
    Refine_Each(1, {1, 2, 3});
    Refine_Each(2, {12, 13, 14, 7, 8, 15, 4});
    // The second atom has just a distance and the third a distance and an angle. The values left
    // out do not act on the geometry, as the position and orientation of the molecule are already
    // given by the centre and the three angles.
    Refine_Each(3, {9});
    Refine_Each(4, {9, 10});
    Refine_Each(5, {9, 10, 11});
    Refine_Each(6, {9, 10, 11, 5});
    return 6;
  }
};

TEST_F(Rigid_Molecule_Strf, Derivatives_Against_Central_Differences_And_Geometry) {
  const std::array<double, 3> hkls[] = {{1, 2, 3}, {-2, 1, 4}};
  for (const Cell& cell : {kOrtho, kTriclinic}) {
    SetUp();
    Set_Cell(cell);
    const int nat = Build_Molecule();
    // All six terms are refined even in the orthorhombic cell, because a derivative with respect
    // to a mixed term need not vanish where the term itself does.
    Refine_Cell(cell, {{1}, {2}, {3}, {4}, {5}, {6}});
    Strf_Rigid_Phase rp;
    rp.Base = Base(P21c_Reduced(), false, nat);
    Prepare_Rigid_Body_Phase(1, 1, nat, 0, rp);
    // The placed atoms have the distances and angles of their Z-matrix.
    const gemlat::Mat3f& m = Phase_Frames(1).Cr_Orth;
    // The set-up writes the placed atoms back to slots 1 to 3 as fractional coordinates, and
    // distances have to be measured in the orthogonal frame.
    auto cart = [&](int row) {
      std::array<double, 3> c{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[static_cast<std::size_t>(i)] += m[i][j] * V(row, j + 1);
      return c;
    };
    auto dist = [&](int a, int b) {
      const auto p = cart(a), q = cart(b);
      return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
    };
    auto angle = [&](int a, int b, int c) {   // at b
      const auto p = cart(a), q = cart(b), r = cart(c);
      double d = 0;
      for (int i = 0; i < 3; ++i) d += (p[i] - q[i]) * (r[i] - q[i]);
      return std::acos(d / (dist(a, b) * dist(c, b)));
    };
    // The rows are one higher than the numbers within the molecule, since row 1 is the free atom:
    // dist(6, 3) is the bond from MO5 to MO2.
    EXPECT_NEAR(dist(3, 2), 1.52, 1e-5);
    EXPECT_NEAR(dist(4, 3), 1.43, 1e-5);
    EXPECT_NEAR(angle(4, 3, 2), 1.91, 1e-5);
    EXPECT_NEAR(dist(5, 4), 1.33, 1e-5);
    EXPECT_NEAR(angle(5, 4, 3), 2.05, 1e-5);
    EXPECT_NEAR(dist(6, 3), 1.24, 1e-5);
    EXPECT_NEAR(angle(6, 3, 2), 1.95, 1e-5);
    // The centre is where the first atom lies.
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(V(2, q + 1), V(2, 12 + q), 1e-6);
    for (const auto& hkl : hkls) {
      std::vector<float> analytic;
      Fc2(rp, hkl, 0.05, &analytic);
      double scale = 0;
      for (float d : analytic) scale = std::max(scale, static_cast<double>(std::fabs(d)));
      for (std::size_t n = 0; n < numbers.size(); ++n) {
        // The same extrapolated central difference as for the groups; the set-up inside Fc2 places
        // the molecule anew for every shift.
        auto central = [&](double h) {
          Shift(static_cast<int>(n), h);
          const double up = Fc2(rp, hkl, 0.05);
          Shift(static_cast<int>(n), -2 * h);
          const double down = Fc2(rp, hkl, 0.05);
          Shift(static_cast<int>(n), h);
          return (up - down) / (2 * h);
        };
        const double step = Step(numbers[n]);
        const double numeric = (4 * central(step / 2) - central(step)) / 3;
        EXPECT_NEAR(analytic[n], numeric, 2e-3 * std::fabs(numeric) + 1e-4 * scale)
            << "parameter " << n + 1 << " row " << numbers[n].front().row << " slot " << numbers[n].front().slot;
      }
    }
  }
}

// The listing of a molecule record, as Z-matrix and as fractional coordinates (the Euler
// matrix is scipy's Rotation.from_euler("ZYZ", [1.1, 0.6, -0.4])).
TEST_F(Rigid_Molecule_Strf, Listing_Of_A_Record) {
  Set_Cell(kOrtho);
  Build_Molecule();
  Strf_Rigid_Phase rp;
  rp.Base = Base(P212121(), false, 6);
  Prepare_Rigid_Body_Phase(1, 1, 6, 0, rp);
  // A copy, so that the conversions below leave the stored record alone. Angles in the record are
  // in degrees: the 1.91 radians of MO3 are listed as 109.43494.
  Rigid_Molecule_Type m = Rigid_Molecules()[1];
  auto text = [](const Rigid_Molecule_Type& r) {
    std::string t;
    for (const std::string& l : Rigid_Molecule_Info(r)) t += l + "\n";
    return t;
  };
  EXPECT_EQ(text(m),
      "\n"
      "\n"
      " =>  MOLECULE of name :  RGB_MO\n"
      "            Type of Molecular description: Z-MATRIX\n"
      "                          Number of atoms:   5\n"
      "         Fractional coordinates of centre:     0.31000    0.42000    0.27000\n"
      "   Orientation POLAR angles (PHI,THE,CHI):    63.02536   34.37747  -22.91831 (radians:  1.10000  0.60000 -0.40000)\n"
      "                            Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ \n"
      "                            MO1     C        0.00000     0.00000     0.00000   0   0   0     0.70000     1.00000\n"
      "                            MO2     C        1.52000     0.00000     0.00000   1   0   0     0.80000     1.00000\n"
      "                            MO3     O        1.43000   109.43494     0.00000   2   1   0     0.90000     1.00000\n"
      "                            MO4     C        1.33000   117.45634    68.75494   3   2   1     0.60000     1.00000\n"
      "                            MO5     O        1.24000   111.72678  -120.32113   2   1   3     0.60000     0.90000\n"
      "\n"
      "  => Euler Matrix of molecule ( RGB_MO ):\n"
      "                               0.69187  -0.67507   0.25612\n"
      "                               0.50084   0.70422   0.50321\n"
      "                              -0.52007  -0.21988   0.82534\n");
  // The order is fixed: the conversion to fractional coordinates starts from Cartesian ones, which
  // exist only after the Z-matrix has been worked out.
  Zmatrix_to_Cartesian_Rigid(m);
  Cartesian_to_Fractional_Rigid(m, Phase_Frames(1).Orth_Cr);
  // The first atom now shows the centre of the record. The geometrical centre is the plain mean of
  // the five atoms, for x (0.31 + 0.45812 + 0.37627 + 0.24866 + 0.59401) / 5 = 0.39741.
  EXPECT_EQ(text(m),
      "\n"
      "\n"
      " =>  MOLECULE of name :  RGB_MO\n"
      "            Type of Molecular description: FRACTIONAL COORDINATES\n"
      "                          Number of atoms:   5\n"
      "         Fractional coordinates of centre:     0.31000    0.42000    0.27000\n"
      "   Orientation POLAR angles (PHI,THE,CHI):    63.02536   34.37747  -22.91831 (radians:  1.10000  0.60000 -0.40000)\n"
      "                            Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ \n"
      "                            MO1     C        0.31000     0.42000     0.27000   0   0   0     0.70000     1.00000\n"
      "                            MO2     C        0.45812     0.51172     0.18408   1   0   0     0.80000     1.00000\n"
      "                            MO3     O        0.37627     0.65485     0.12495   2   1   0     0.90000     1.00000\n"
      "                            MO4     C        0.24866     0.63728     0.02031   3   2   1     0.60000     1.00000\n"
      "                            MO5     O        0.59401     0.55036     0.26123   2   1   3     0.60000     0.90000\n"
      "\n"
      "\n"
      "  => Geometrical centre of molecule ( RGB_MO ):   0.39741   0.55484   0.17211\n"
      "\n"
      "  => Euler Matrix of molecule ( RGB_MO ):\n"
      "                               0.69187  -0.67507   0.25612\n"
      "                               0.50084   0.70422   0.50321\n"
      "                              -0.52007  -0.21988   0.82534\n");
}

// One atom from its distance, bond angle and torsion, and the first three atoms of a
// molecule, as the placement takes them.
TEST(Rigid_Molecule_Placement, Atoms_From_Their_Internal_Coordinates) {
  // Distance, bond angle and torsion in degrees, with the expected position. The fourth atom is
  // bound to atom 1, so angle 90 and torsion 0 put it on the side of atom 3, at (0,1,0), and
  // torsion 90 turns it up to (0,0,1). An angle of 180 leaves the torsion without effect.
  struct Case {
    gemlat::Vec3f zm, expected;
  } cases[] = {{{1, 90, 0}, {0, 1, 0}}, {{1, 90, 90}, {0, 0, 1}}, {{1, 90, -90}, {0, 0, -1}}, {{2, 180, 0}, {-2, 0, 0}}};
  for (const Case& c : cases) {
    // The fourth atom of a molecule whose first three stand at (0,0,0), (1,0,0), (1,1,0).
    Rigid_Molecule_Type m;
    Init_Rigid_Molecule(m, 4);
    m.Coor = {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, c.zm};
    m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 3}};
    Zmatrix_to_Cartesian_Rigid(m);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Coor[2][k], (gemlat::Vec3f{1, 1, 0})[k], 1e-6f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Coor[3][k], c.expected[k], 1e-6f) << c.zm[2];
  }
  // The third atom may be bound to the first or to the second. At 90 degrees it then stands at
  // (0,1,0) or at (1.5,1,0).
  for (int bonded : {1, 2}) {
    Rigid_Molecule_Type m;
    Init_Rigid_Molecule(m, 3);
    // The coordinates and references of the first atom and the angles of the second are filled
    // with arbitrary numbers on purpose: the placement must ignore them.
    m.Coor = {{5, 6, 7}, {1.5f, 30, 40}, {1, 90, 0}};
    m.Conn = {{9, 9, 9}, {0, 0, 0}, {bonded, 0, 0}};
    Zmatrix_to_Cartesian_Rigid(m);
    EXPECT_EQ(m.Coor_Kind, 'C');
    EXPECT_EQ(m.Coor[0], (gemlat::Vec3f{0, 0, 0}));
    EXPECT_EQ(m.Coor[1], (gemlat::Vec3f{1.5f, 0, 0}));
    const gemlat::Vec3f third = bonded == 1 ? gemlat::Vec3f{0, 1, 0} : gemlat::Vec3f{1.5f, 1, 0};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Coor[2][k], third[k], 1e-6f);
    // The second reference, given as 0, is completed by the other of the first two atoms.
    EXPECT_EQ(m.Conn[2], (bonded == 1 ? std::array<int, 3>{1, 2, 0} : std::array<int, 3>{2, 1, 0}));
  }
}

// Faulty molecules stop the run with a message naming the atom; a record takes the size of
// its molecule in each run.
TEST_F(Rigid_Molecule_Strf, Faulty_Molecules_Stop_And_Records_Follow_The_Run) {
  struct Case {
    const char* name;
    // Runs after Build_Molecule and changes one thing in the intact model. The last two cases act
    // through slots: a reference to atom 5 from atom 4, and an angle of pi at the third atom,
    // which leaves atoms 1 to 3 without a plane to measure the torsion of MO4 from. That is why
    // the message names MO4 and not MO3.
    std::function<void()> spoil;
    int nat;
    const char* box;
  } cases[] = {
      {"two atoms", [] { Pcr_Model_State().Phases[0].Nat = 3; }, 3, "  Z-matrix molecule with fewer than three atoms: MO1"},
      {"a free atom inside", [] { Pcr_Model_State().Atoms[3].Label = "OX"; }, 6,
       "  Z-matrix molecule interrupted by another atom: OX"},
      {"later reference", [] { V(5, 7) = 5; }, 6, "  Z-matrix reference to a later atom: MO4"},
      {"references on a line", [] { V(4, 10) = 3.1415927f; }, 6, "  Z-matrix references on a line: MO4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the change of the case before, including the atom count.
    SetUp();
    Set_Cell(kOrtho);
    Build_Molecule();
    c.spoil();
    Strf_Rigid_Phase rp;
    rp.Base = Base(P212121(), false, c.nat);
    bool stopped = false;
    try {
      Prepare_Rigid_Body_Phase(1, 1, c.nat, 0, rp);
    } catch (const Stopped&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped);
    ASSERT_FALSE(screen.boxes.empty());
    // Boxes of earlier cases are still in the sink, so the last one is compared.
    EXPECT_EQ(screen.boxes.back(), c.box);
    // Ready must stay false after a stop, so that a half-made phase is not taken for a usable one.
    EXPECT_FALSE(rp.Ready);
  }
  // Five atoms in one run, four in the next.
  SetUp();
  Set_Cell(kOrtho);
  Build_Molecule();
  Strf_Rigid_Phase rp;
  rp.Base = Base(P212121(), false, 6);
  Prepare_Rigid_Body_Phase(1, 1, 6, 0, rp);
  EXPECT_EQ(Rigid_Molecules()[1].Natoms, 5);
  // Clears the rigid-body records between the two runs while the atoms of the model stay, so the
  // second set-up has to find the size of the molecule again.
  Reset_Rigid_Body_State();
  // With another label the last atom no longer belongs to MO and becomes a free atom after the
  // molecule. This is allowed, unlike the foreign label in the middle tested above.
  Pcr_Model_State().Atoms[5].Label = "OY";
  Prepare_Rigid_Body_Phase(1, 1, 6, 0, rp);
  EXPECT_EQ(Rigid_Molecules()[1].Natoms, 4);
  EXPECT_EQ(Rigid_Molecules()[1].Label.size(), 4u);
  EXPECT_EQ(Rigid_Molecules()[1].Name, "RGB_MO");
}

}  // namespace
}  // namespace rivano
