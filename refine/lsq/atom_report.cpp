/*
 * Prints the values, shifts and standard deviations of a phase's atoms as fixed-width tables. One
 * function collects them from the global model into a report, and the writers then read that
 * report through numbered slots, such as 1 to 5 for position, B and occupancy. The switches choose
 * between the listing, summary and records units. Heads and rows of the position table come from
 * separate functions, so the heads must be written first. The meaning of higher slots depends on
 * the phase and atom type, so each format string has to match the slot order fed to it.
 */
#include "refine/lsq/atom_report.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "platform/units/units.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

constexpr float To_Degrees = 57.29577951308232f;

// Pads the label to six characters, which the formats count on: 1X plus the label fills seven
// columns, the same as the 7X that opens continuation lines.
std::string Label6(const Atom_Report_Entry& a) { return Padded(a.Label, 6); }

// Accepts both signs of Jbt, unlike the atom filter in Write_Form_Factor_Block, which tests for +4
// alone.
bool Rigid(const Atom_Phase_Report& rep) { return std::abs(rep.Jbt) == 4; }

// Tells whether an atom's type carries a magnetic moment that Write_Form_Factor_Block can print.
// The type is padded to four characters to match the four-letter codes.
bool Moment_Type(const std::string& type) {
  const std::string t = Padded(type, 4);
  return t == "DISP" || t == "DIPO" || t == "HXAP" || t == "QUAD" || t == "MULT";
}

}  // namespace

// Truncates toward zero, so 2.7 gives 2 and -2.7 gives -2. Converting a NaN or an out-of-range
// float to int is undefined in C++, so those inputs are dealt with before the cast.
int Integer_Part(float x) {
  // NaN is the one value that differs from itself; it becomes 0.
  if (!(x == x)) return 0;
  // The largest int, 2147483647, rounds up to 2147483648 as a float, so the test must be >= and
  // not >; with > that float would reach the cast and overflow.
  if (x >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (x <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}

// Builds the report for a phase numbered from 1, with one entry per element of shifts. The slots
// are given addresses inside the model and inside shifts, so both must stay alive and in place
// while the report is used. Scale, Mult, DEG and KIND are not assigned here and keep their
// defaults unless the caller sets them.
Atom_Phase_Report Atom_Report_From_Model(int phase, const std::vector<Slot_Shifts<64>>& shifts) {
  Pcr_Model& md = Pcr_Model_State();
  const Phase_Record& ph = md.Phases[static_cast<std::size_t>(phase - 1)];
  Atom_Phase_Report rep;
  rep.Jbt = ph.Jbt;
  rep.Atom_Table = std::abs(ph.Jbt) != 2 && std::abs(ph.Jbt) != 3;
  rep.Cell = ph.Cell;
  rep.Any_Active_Pattern = false;
  // The loop stops at the smaller of the pattern count and the array limit, so a large NPATT
  // cannot index past the limit. One pattern with Flag 1 is enough.
  for (int q = 1; q <= md.Head.NPATT && q <= lim::NPATT; ++q)
    if (md.Head.Files[static_cast<std::size_t>(q - 1)].Flag == 1) rep.Any_Active_Pattern = true;
  // Atom numbers run from 1 through all phases: with an offset of 10 the first atom is number 11,
  // stored at index 10.
  const int first = md.Atom_Offset(phase) + 1;
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    const int g = first + static_cast<int>(i);
    // Past the atom limit the loop ends quietly, so the report can hold fewer entries than shifts.
    if (g > lim::NATS) break;
    const Atom_Record& a = md.Atoms[static_cast<std::size_t>(g - 1)];
    Atom_Report_Entry e;
    e.Label = a.Label;
    e.Type = a.Type;
    e.In = a.In;
    e.Fin = a.Fin;
    e.Spc = a.Spc;
    e.N_t = a.N_t;
    e.Nki = a.Nki;
    // A single atom with waves turns the displacement table on for the whole phase; atoms without
    // waves then get a row too.
    if (a.Nki > 0) rep.Displacement_Waves = true;
    e.Slots = {&md.Atom_Parameters.V(g, atom_slot::X), shifts[i].Shift.data(), shifts[i].Deviation.data()};
    rep.Atoms.push_back(e);
  }
  return rep;
}

void Write_Atom_Column_Heads(const Atom_Phase_Report& rep, const Report_Switches& sw) {
  if (!rep.Atom_Table) return;
  if (sw.Listing) {
    // Rigid-body atoms take a second head line because their two angles, slots 7 and 8, are
    // printed on a line of their own below the first five parameters.
    if (Rigid(rep))
      units::Write(Listing_Unit, "(A,/,/,2A,/,3A,/)", " => New parameters, shifts, and standard deviations",
                   " Atom        x1     dx1     sx1       y2     dy2     sy2       ",
                   "z3     dz3     sz3       b4     db4     sb4     o5     do5     so5",
                   "          Thet7     dP7     sT7     Phi8     dP8     sP8");
    else
      units::Write(Listing_Unit, "(A,/,/,3A,/)", " => New parameters, shifts, and standard deviations",
                   " Atom        x       dx      sx       y       dy      sy       ",
                   "z       dz      sz       B       dB      sB", "      occ.    docc.   socc.");
  }
  if (sw.Final) {
    if (Rigid(rep)) {
      units::Write(Summary_Unit, "(/,A,/)", "   ==> ATOM PARAMETERS (Rigid Body description) :");
      units::Write(Summary_Unit, "(A)",
                   "  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult");
      units::Write(Summary_Unit, "(A)", "            Thet7   sT7    Phi8   sP8");
    } else {
      units::Write(Summary_Unit, "(/,A,/)", " ==> ATOM PARAMETERS:");
      units::Write(Summary_Unit, "(A)",
                   "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult");
    }
  }
}

// Writes slots 1 to 5 of each atom, and the angles of rigid-body atoms. Scale multiplies a value
// together with its deviation, which keeps their ratio unchanged.
void Write_Atom_Positions(const Atom_Phase_Report& rep, const Report_Switches& sw) {
  const auto& sc = rep.Scale;
  for (const Atom_Report_Entry& a : rep.Atoms) {
    const Slot_Source& s = a.Slots;
    const std::string label = Label6(a);
    // The records hold the plain slot values, with neither Scale nor the conversion to degrees
    // applied, so their numbers can differ from those in the listing.
    if (sw.Records && rep.Atom_Table) {
      fortio::Items it("ATOM ", label);
      for (int k = 1; k <= 5; ++k) it.Add(s.V(k));
      it.Add(a.In).Add(a.Fin).Add(a.Spc);
      Write_Out(Records_Unit, "(A,A,5F10.5,2I3,I5)", it);
      fortio::Items sg("SIGM     ");
      for (int k = 1; k <= 5; ++k) sg.Add(s.D(k));
      Write_Out(Records_Unit, "(A,5F10.5)", sg);
    }
    if (sw.Listing) {
      fortio::Items it(label);
      for (int k = 1; k <= 3; ++k) Add_Triple(it, s, k, sc[static_cast<std::size_t>(k - 1)]);
      Add_Triple(it, s, 4, sc[3]);
      Add_Triple(it, s, 5);
      Write_Out(Listing_Unit, "(1X,A,2X,5(3F8.5,1X))", it);
      // The listing shows the angles only when some pattern is active, whereas the summary does
      // not ask for that.
      if (Rigid(rep) && rep.Any_Active_Pattern) {
        fortio::Items ang;
        // With DEG of 1 or more the stored radians are shown in degrees, so 1.5708 appears as
        // 90.000. Three decimals are then enough, while radians keep five.
        const float f = a.DEG >= 1 ? To_Degrees : 1.0f;
        Add_Triple(ang, s, 7, f);
        Add_Triple(ang, s, 8, f);
        Write_Out(Listing_Unit, a.DEG >= 1 ? "(1X,8X,2(3F8.3,1X))" : "(1X,8X,2(3F8.5,1X))", ang);
      }
    }
    if (sw.Final && rep.Atom_Table) {
      std::string line = " " + label + " ";
      for (int k = 1; k <= 3; ++k) {
        const float f = sc[static_cast<std::size_t>(k - 1)];
        line += Value_With_Deviation(s.V(k) * f, s.D(k) * f, 8, 5, 4) + " ";
      }
      line += Value_With_Deviation(s.V(4), s.D(4), 6, 3, 3) + " ";
      line += Value_With_Deviation(s.V(5), s.D(5), 6, 3, 3) + " ";
      units::Write_Record(Summary_Unit, line + fortio::Format("(I4)", a.Mult));
      if (Rigid(rep)) {
        std::string ang = "        ";
        for (int k : {7, 8}) {
          if (a.DEG >= 1)
            ang += Value_With_Deviation(s.V(k) * To_Degrees, s.D(k) * To_Degrees, 8, 3, 4) + " ";
          else
            ang += Value_With_Deviation(s.V(k), s.D(k), 8, 5, 4) + " ";
        }
        units::Write_Record(Summary_Unit, ang);
      }
    }
  }
}

// Writes two lines per wave: three real components, then three imaginary components and a phase.
void Write_Displacement_Waves(const Atom_Phase_Report& rep, const Report_Switches& sw) {
  if (!rep.Atom_Table || !rep.Displacement_Waves) return;
  if (sw.Listing)
    units::Write(Listing_Unit, "(/,/,A,/,/,A)", " => Atomic Displacement parameters, shifts, and standard deviations",
                 " Atom      Dx     dDx    sDx     Dy     dDy    sDy     Dz     dDz    sDz         DPhas  dDPhas sDPhas");
  if (sw.Final)
    units::Write(Summary_Unit, "(/,A,/,/,A,/)", " ==> Atomic Displacement parameters:",
                 "  Name     Dx    sDx    Dy    sDy    Dz    sDz    sD     DPhas   sDPhas");
  // A slot's value with zero shift and deviation when the atom has no wave (n = 0).
  for (const Atom_Report_Entry& a : rep.Atoms) {
    const Slot_Source& s = a.Slots;
    // An atom without waves still passes through the loop once, so that it keeps its place in the
    // table.
    const int n = std::max(a.Nki, 1);
    const bool none = a.Nki <= 0;
    auto triple = [&](fortio::Items& it, int k) {
      it.Add(s.V(k)).Add(none ? 0.0f : s.S(k)).Add(none ? 0.0f : s.D(k));
    };
    auto value_dev = [&](std::string& line, int k) {
      line += Value_With_Deviation(s.V(k), none ? 0.0f : s.D(k), 8, 5, 4) + " ";
    };
    const std::string label = Label6(a);
    for (int w = 0; w < n; ++w) {
      // A wave takes seven slots, starting at 19. The first uses 19 to 25; the second has b = 7
      // and uses 26 to 28 for the real part and 29 to 32 for the rest.
      const int b = 7 * w;
      if (sw.Listing) {
        // The nine blanks stand for the 1X, six-character label and 2X of the first row, so later
        // waves line up under it.
        fortio::Items re(w == 0 ? std::string_view(label) : std::string_view("         "));
        for (int k = 19; k <= 21; ++k) triple(re, b + k);
        Write_Out(Listing_Unit, w == 0 ? "(1X,A,2X,3(3F8.5,1X))" : "(A,3(3F8.5,1X))", re);
        fortio::Items im(w == 0 ? "    " : "         ");
        for (int k = 22; k <= 25; ++k) triple(im, b + k);
        im.Add("  <-- imaginary component+phase");
        Write_Out(Listing_Unit, w == 0 ? "(1X,A,2X,4(3F8.5,1X),A)" : "(A,4(3F8.5,1X),A)", im);
      }
      if (sw.Final) {
        std::string re = " " + label + "  ";
        for (int k = 19; k <= 21; ++k) value_dev(re, b + k);
        units::Write_Record(Summary_Unit, re);
        std::string im = std::string(" ") + (w == 0 ? "      " : "    ") + "  ";
        for (int k = 22; k <= 25; ++k) value_dev(im, b + k);
        units::Write_Record(Summary_Unit, im + " <-- imaginary components");
      }
    }
  }
}

// Turns betas into mean-square displacements along principal axes. B holds 11, 22, 33, 12, 13, 23
// in that order, already multiplied by 10000. For 100 in B[0] and a cubic cell of 10 A, f gives
// 5.066, the two products with M give 506.6, and the final 1.0e-4 gives U = 0.05066 A**2.
void Write_U_Eigen_Analysis(const gemlat::Cell_Type& cell, const std::array<float, 6>& B) {
  using gemlat::Mat3f;
  using gemlat::Vec3f;
  const Mat3f& M = cell.Cr_Orth_cel;
  const float pi = 3.141592653589793f;
  // This is 1/(2 pi**2), since beta equals 2 pi**2 times U in crystal components.
  const float f = 0.5f / (pi * pi);
  Mat3f U{};
  U[0][0] = B[0] * f;
  U[1][1] = B[1] * f;
  U[2][2] = B[2] * f;
  U[0][1] = U[1][0] = B[3] * f;
  U[0][2] = U[2][0] = B[4] * f;
  U[1][2] = U[2][1] = B[5] * f;
  Mat3f MU{}, Uc{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float t = 0.0f;
      for (int k = 0; k < 3; ++k) t += M[i][k] * U[k][j];
      MU[i][j] = t;
    }
  // Together with the loop above this forms M U M-transposed, which moves the tensor to
  // orthonormal axes. The swapped indices M[j][k] supply the transpose; without them the result
  // would not be symmetric in general, as the diagonalisation needs.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float t = 0.0f;
      for (int k = 0; k < 3; ++k) t += MU[i][k] * M[j][k];
      Uc[i][j] = t;
    }
  Vec3f lambda{};
  Mat3f vec{};
  gemlat::Diagonalize_Symm3x3(Uc, lambda, vec);
  // Takes out the factor of 10000 carried by B. Scaling the matrix does not turn its eigenvectors,
  // so only the eigenvalues need it.
  for (float& l : lambda) l *= 1.0e-4f;

  units::Write(Listing_Unit, "(/,A)", "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
  // Eigenvector i is column i of vec, hence the fixed second index.
  for (int i = 0; i < 3; ++i)
    units::Write(Listing_Unit, "((5X,F10.5,A,3(1X,F10.5)))", lambda[static_cast<std::size_t>(i)], "          ----",
                 vec[0][static_cast<std::size_t>(i)], vec[1][static_cast<std::size_t>(i)],
                 vec[2][static_cast<std::size_t>(i)]);
  bool negative = false;
  std::array<float, 3> r{};
  for (int i = 0; i < 3; ++i) {
    const float l = lambda[static_cast<std::size_t>(i)];
    // A negative eigenvalue has no real root, so r keeps its zero. The message appears once for
    // each such eigenvalue.
    if (l < 0.0f) {
      units::Write(Listing_Unit, "(/,A)", "   -> Matrix U non-positive definite! ");
      negative = true;
    } else {
      r[static_cast<std::size_t>(i)] = std::sqrt(l);
    }
  }
  // One third of the trace; the line below multiplies it by 8 pi**2 to get B. The 0.05066 of the
  // example above, if equal on all three axes, gives a B of 4.0.
  const float uequiv = (lambda[0] + lambda[1] + lambda[2]) / 3.0f;
  units::Write(Listing_Unit, "(/,A,F8.4)", "    Isotropic temperature factor Uequiv(A**2): ", uequiv);
  units::Write(Listing_Unit, "(A,F8.4,/)", "    Isotropic temperature factor Bequiv(A**2): ",
               8.0f * 9.869604401089358f * uequiv);
  // The equivalent factors are printed even for a non-positive definite matrix, but
  // root-mean-square amplitudes and angles are not.
  if (negative) return;
  units::Write(Listing_Unit, "(A)", "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
  for (int i = 0; i < 3; ++i) {
    std::array<float, 3> ang{};
    for (int j = 0; j < 3; ++j) {
      const float len = cell.Lengths[static_cast<std::size_t>(j)];
      float c = 0.0f;
      // Column j of M is cell axis j in orthonormal components, so dividing by its length gives a
      // unit vector, and its product with the eigenvector is the cosine. A zero length gives a
      // cosine of 0, hence 90 degrees. An eigenvector's sign is arbitrary, so an angle may equally
      // come out as its supplement.
      for (int k = 0; k < 3; ++k) c += (len != 0.0f ? M[k][j] / len : 0.0f) * vec[k][static_cast<std::size_t>(i)];
      // Rounding can push the cosine of nearly parallel directions just past 1, outside the domain
      // of the arc cosine.
      if (std::fabs(c) > 1.0f) c = c > 0.0f ? 1.0f : -1.0f;
      ang[static_cast<std::size_t>(j)] = gemlat::Acosd_sp(c);
    }
    units::Write(Listing_Unit, "((5X,F10.5,A,3(1X,F10.3)))", r[static_cast<std::size_t>(i)], "          ----", ang);
  }
  units::Write(Listing_Unit, "(A)", " ");
}

namespace {

// Value, shift, deviation of slot k with the conversion of a rigid-body atom with DEG >= 1.
float Rigid_Factor(const Atom_Phase_Report& rep, const Atom_Report_Entry& a, int k) {
  // With DEG below 1 even slots 12 to 14 get a factor of 1 here; the summary branch of
  // Write_Anisotropic_Block applies Scale to them by its own lambda.
  if (a.DEG < 1) return 1.0f;
  if (k >= 12 && k <= 14) return rep.Scale[static_cast<std::size_t>(k - 12)];
  if (k == 15) return To_Degrees;
  // Only slots 9 to 11 get this far. KIND tells which are angles: 10 and 11 for 0 and 3, slot 10
  // alone for 2, and none for 1.
  switch (a.KIND) {
    case 0:
    case 3: return k == 9 ? 1.0f : To_Degrees;
    case 1: return 1.0f;
    case 2: return k == 10 ? To_Degrees : 1.0f;
    default: return 1.0f;
  }
}

}  // namespace

// Writes slots 9 to 15 for rigid-body atoms and the betas in slots 13 to 18 for the others. The
// heads need an active pattern, but the rows do not.
void Write_Anisotropic_Block(const Atom_Phase_Report& rep, const Report_Switches& sw) {
  const bool rigid = Rigid(rep);
  if (rep.Any_Active_Pattern) {
    if (rigid) {
      if (sw.Listing)
        units::Write(Listing_Unit, "(/,2A,/,2A,/,A,/)", " Atom        r9       dr9       sr9",
                     "     the10      dt10      st10     phi11      dP11      sP11",
                     "           Xo12      dX12      sX12      Yo13      dY13      sY13",
                     "      Zo14      dZ14      sZ14", "          Chi15      dC15      sC15");
      if (sw.Final)
        units::Write(Summary_Unit, "(/,A,/,/,A,/,A,/)",
                     " =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):",
                     " Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15",
                     "         sr9      sr10      sp11      sX12      sY13      sZ14      sC15");
    } else {
      if (sw.Listing)
        units::Write(Listing_Unit, "(/,2A,/,2A)", " Atom         B11      DB11      SB11       B22      DB22",
                     "      SB22       B33      DB33      SB33", "              B12      DB12      ",
                     "SB12       B13      DB13      SB13       B23      DB23      SB23");
      if (sw.Final)
        units::Write(Summary_Unit, "(/,A,/,/,A,/,A,/)", " =>   Anisotropic Betas*1E04",
                     " Name        B11     B22     B33     B12     B13     B23  ",
                     "            sB11    sB22    sB33    sB12    sB13    sB23  ");
    }
  }
  for (const Atom_Report_Entry& a : rep.Atoms) {
    const Slot_Source& s = a.Slots;
    const std::string label = Label6(a);
    if (rigid) {
      // An atom with DEG of 1 or more and a KIND outside 0 to 3 gets no row in either output.
      const bool known = a.DEG < 1 || (a.KIND >= 0 && a.KIND <= 3);
      if (!known) continue;
      if (sw.Listing) {
        fortio::Items it(label);
        // Seven triples make 21 numbers. With DEG of 1 or more the format gives slot 9 six
        // decimals, slots 10 and 11 three, slots 12 to 14 six, and slot 15 three.
        for (int k = 9; k <= 15; ++k) Add_Triple(it, s, k, Rigid_Factor(rep, a, k));
        Write_Out(Listing_Unit,
                  a.DEG < 1 ? "(1X,A,9F10.6,/,7X,9F10.6,/,7X,9F10.6,/,7X,9F10.6)"
                            : "(1X,A,3F10.6,6F10.3,/,7X,9F10.6,/,7X,3F10.3,6F10.6,/,7X,9F10.6)",
                  it);
      }
      if (sw.Final) {
        fortio::Items it(label);
        if (a.DEG < 1) {
          auto factor = [&](int k) {
            if (k >= 12 && k <= 14) return rep.Scale[static_cast<std::size_t>(k - 12)];
            return k == 15 ? rep.Scale[3] : 1.0f;
          };
          // All seven values come first, then the seven deviations. The format breaks after six
          // numbers, so the second line starts with the value of slot 15.
          for (int k = 9; k <= 15; ++k) it.Add(s.V(k) * factor(k));
          for (int k = 9; k <= 15; ++k) it.Add(s.D(k) * factor(k));
          Write_Out(Summary_Unit, "(1X,A,6(1X,F9.5),/,7X,8(1X,F9.5))", it);
        } else {
          // Here each value is followed by its own deviation, unlike the branch above, because the
          // decimals change with the slot: a pair must share one precision.
          for (int k = 9; k <= 15; ++k) Add_Pair(it, s, k, Rigid_Factor(rep, a, k));
          Write_Out(Summary_Unit, "(1X,A,2(1X,F9.5),4(1X,F9.3),/,7X,6(1X,F9.5),2(1X,F9.3))", it);
        }
      }
      continue;
    }
    if (sw.Listing) {
      fortio::Items it(label);
      Add_Triples(it, s, 13, 18);
      Write_Out(Listing_Unit, "(1X,A,9F10.6,/,7X,9F10.6)", it);
    }
    if (sw.Final) {
      std::array<float, 6> B{}, D{};
      for (int k = 1; k <= 6; ++k) {
        // The factor matches the "Betas*1E04" head, and Write_U_Eigen_Analysis relies on it when
        // it scales back.
        B[static_cast<std::size_t>(k - 1)] = s.V(12 + k) * 10000.0f;
        D[static_cast<std::size_t>(k - 1)] = s.D(12 + k) * 10000.0f;
      }
      units::Write(Summary_Unit, "(1X,A,1X,6F8.1,/,8X,6F8.1)", label, B, D);
      Write_U_Eigen_Analysis(rep.Cell, B);
    }
  }
}

void Write_Form_Factor_Block(const Atom_Phase_Report& rep, const Report_Switches& sw) {
  if (sw.Listing) {
    units::Write(Listing_Unit, "(/,1X,A,/)", "=>", "Form-Factor Parameters and ADPs:");
    units::Write(Listing_Unit, "(/,1X,A)", "Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4..");
    units::Write(Listing_Unit, "(/,1X,A,/)",
                 "Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23");
  }
  if (sw.Final) {
    units::Write(Summary_Unit, "(/,1X,A,A,/)", "=>", "Form-Factor Parameters and ADPs:");
    for (const char* h : {"Atom        f1        f2        f3        f4        f5        f6        f7",
                          "           sf1       sf2       sf3       sf4       sf5       sf6       sf7",
                          "            f8        f9       f10       f11       f12       f13       f14",
                          "           sf8       sf9      sf10      sf11      sf12      sf13      sf14",
                          "         bet11     bet22     bet33     bet12     bet13     bet23",
                          "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23"})
      units::Write(Summary_Unit, "(A)", h);
  }
  for (const Atom_Report_Entry& a : rep.Atoms) {
    // In a phase with Jbt of 4, atoms with N_t below 4 have no form-factor rows and are left out.
    if (rep.Jbt == 4 && a.N_t < 4) continue;
    const Slot_Source& s = a.Slots;
    const std::string label = Label6(a);
    if (sw.Listing) {
      fortio::Items it(label);
      Add_Triples(it, s, 13, 32);
      Write_Out(Listing_Unit, "(1X,A,6F12.6,/,6(7X,6F12.6,/))", it);
    }
    if (sw.Final) {
      fortio::Items it(label);
      // Values and deviations alternate in groups of seven, giving four lines in the order of the
      // first four heads.
      for (int k = 19; k <= 25; ++k) it.Add(s.V(k));
      for (int k = 19; k <= 25; ++k) it.Add(s.D(k));
      for (int k = 26; k <= 32; ++k) it.Add(s.V(k));
      for (int k = 26; k <= 32; ++k) it.Add(s.D(k));
      Write_Out(Summary_Unit, "(1X,A,7(1X,F9.5),/,3(7X,7(1X,F9.5),/))", it);
    }
    const std::string type = Padded(a.Type, 4);
    float mu = 0.0f, smu = 0.0f;
    const bool moment = Moment_Type(type);
    if (type == "MULT") {
      // For MULT the moment is the sum of two slots, and the deviations are added directly: 0.03
      // and 0.04 give 0.07, where adding in quadrature would give 0.05.
      mu = s.V(19) + s.V(21);
      smu = s.D(19) + s.D(21);
      if (sw.Listing) {
        fortio::Items it;
        Add_Triples(it, s, 33, 50);
        Write_Out(Listing_Unit, "(9(5X,6F12.6,/))", it);
      }
      if (sw.Final) {
        fortio::Items it;
        // The groups of 7, 7 and 4 slots fit the format: four lines of seven numbers, then two
        // lines of four.
        for (auto [lo, hi] : {std::pair{33, 39}, std::pair{40, 46}, std::pair{47, 50}}) {
          for (int k = lo; k <= hi; ++k) it.Add(s.V(k));
          for (int k = lo; k <= hi; ++k) it.Add(s.D(k));
        }
        Write_Out(Summary_Unit, "(4(5X,7(1X,F9.5),/),2(5X,4(1X,F9.5),/))", it);
      }
    } else if (moment) {
      mu = s.V(19);
      smu = s.D(19);
    }
    // The summary rows above stop at the form factors, so for N_t of 5 this adds the betas in
    // slots 13 to 18.
    if (a.N_t == 5) {
      if (sw.Listing) {
        fortio::Items it(label);
        Add_Triples(it, s, 13, 18);
        Write_Out(Listing_Unit, "(1X,A,6F12.6,/,6(7X,6F12.6,/))", it);
      }
      if (sw.Final) {
        fortio::Items it(label);
        for (int k = 13; k <= 18; ++k) it.Add(s.V(k));
        for (int k = 13; k <= 18; ++k) it.Add(s.D(k));
        Write_Out(Summary_Unit, "(1X,A,6(1X,F9.5),/,3(5X,6(1X,F9.5),/))", it);
      }
    }
    // mu and smu were set in one of the branches above for each type that passes this test, so
    // their initial zeros are not printed in place of a moment.
    if (moment) {
      if (sw.Listing)
        units::Write(Listing_Unit, "(8X,A,F10.4,A,F10.4,A,/)", "Magnetic Moment: ", mu, " (+/- ", smu,
                     ") Bohr magnetons");
      if (sw.Final)
        units::Write(Summary_Unit, "(8X,A,F10.4,A,F10.4,A,/)", "Magnetic Moment: ", mu, " (+/- ", smu,
                     ") Bohr magnetons");
    }
  }
}

}  // namespace rivano
