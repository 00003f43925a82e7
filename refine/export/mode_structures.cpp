/*
 * Writes the structures that follow from the symmetry modes of a phase: one for each mode
 * amplitude or each irreducible representation, then the final structure with the modes applied
 * together. A displacement is Coeff times V times the amplitude, summed over the mode vectors
 * whose label matches the atom. The listing (unit 7) gets the tables, unit 8 the final table and
 * the global amplitudes, and the viewer and .gmx files are written besides. At the end the model's
 * coordinates are replaced by the final positions, so partial structures must come before that,
 * and a second call on the same model would add the modes again.
 */
#include "refine/export/mode_structures.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/record_file.h"
#include "refine/output/cif_values.h"
#include "refine/export/structure_viewer_file.h"
#include "refine/lsq/magnetic_results.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {

namespace {

// Max_Amplitudes sizes the table that marks the counted amplitudes. Both numbers are repeated in
// the listing messages as 48 and 1000, so change them together.
constexpr int Max_Irreps = 48, Max_Amplitudes = 1000;

void Out(int unit, const std::string& s) {
  if (units::Inquire_Unit(unit).opened) units::Write_Record(unit, s);
}

// Keeps the line up to the column before col (1-based), appends the trimmed text.
void Place(std::string& line, std::size_t col, const std::string& text) {
  line = ftext::Fixed(line, col - 1) + ftext::Trimmed(ftext::Adjustl(text));
}

// For the magnetic types (N_t 1 or 3) the symbol is taken from characters 2 and 3: "MFE3" gives
// "Fe", and "MO2" gives "O", its digit being blanked. Other atoms keep their type as it stands,
// filled or cut to four characters.
std::string Species(const Atom_Record& a) {
  if (a.N_t != 1 && a.N_t != 3) return ftext::Fixed(a.Type, 4);
  std::string t = ftext::Fixed(ftext::Fixed(a.Type, 4).substr(1, 2), 4);
  if (std::isdigit(static_cast<unsigned char>(t[1]))) t[1] = ' ';
  t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  t[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
  return t;
}

// The viewer text of an atom: after "#", before BOND / CONN / POLY, with the colour rule.
std::string Viewer_Text(const Atom_Record& a) {
  const std::string t = ftext::Fixed(a.Comment, 80), u = ftext::Upper(t);
  const std::size_t h = u.find('#');
  const std::size_t from = h == std::string::npos ? 0 : h + 1;
  std::size_t to = t.size();
  for (const char* key : {"BOND", "CONN", "POLY"})
    if (const std::size_t p = u.find(key); p != std::string::npos) {
      to = p;
      break;
    }
  // When a keyword stands before the "#" there is nothing between them, and the colour rule gets
  // an empty text.
  return Apply_Viewer_Colour(to > from ? t.substr(from, to - from) : std::string());
}

// Turns the operator of a position into one for a displacement: the translation goes and x, y, z
// become u, v, w. "-x,y+1/2,-z" gives "MSYM -u,v,-w, 0.0".
std::string Msym_Of(const std::string& op) {
  std::string s = ftext::Fixed(op, 40);
  for (char& c : s) {
    if (c == '+' || c == '/' || std::isdigit(static_cast<unsigned char>(c))) c = ' ';
    if (c == 'x') c = 'u';
    if (c == 'y') c = 'v';
    if (c == 'z') c = 'w';
  }
  s = ftext::Trimmed(gemlat::Remove_Blanks(s));
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A minus left by a removed translation is dropped: "x-1/2" has become "u-" by now and ends as
    // "u".
    if (s[i] == '-' && (i + 1 == s.size() || s[i + 1] == ',')) continue;
    r.push_back(s[i]);
  }
  return "MSYM " + r + ", 0.0";
}

}  // namespace

void Write_Mode_Structures(int k, int nat_arg) {
  if (k < 1 || k > NPHT) return;
  Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  const Phase_Modes& md = Modes_Of(k);
  auto& ap = Pcr_Model_State().Atom_Parameters;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  const int offset = Pcr_Model_State().Atom_Offset(k);
  const int nat = std::clamp(std::min(nat_arg, ph.Nat), 0, NATS - offset);
  const bool mcif = Magnetic_Cif_Flag(k);
  const auto& sg = ph.Space_Group;
  const auto& mg = Symmetry_Of(k).Magnetic_Group;
  // Amplitudes sit in the phase parameters from Further_Base + 1 on, the non-magnetic and magnetic
  // ones counted together; the clamp limits how many of those slots are read.
  const int namp = std::clamp(md.N_amplitudes + md.N_magnetic_amplitudes, 0, lim::MPAR - 97);
  // An index outside 1 to namp gives amplitude 0 and code 0, so a mode vector with such a number
  // moves nothing.
  auto amplitude = [&](int m) { return m >= 1 && m <= namp ? pp.V(k, phase_slot::Further_Base + m, 1) : 0.0f; };
  auto amp_code = [&](int m) { return m >= 1 && m <= namp ? pp.N(k, phase_slot::Further_Base + m, 1) : 0; };
  auto flag = [&](int m) { return m >= 1 && m <= static_cast<int>(md.States.size()) ? md.States[static_cast<std::size_t>(m - 1)] : 0; };
  auto atom = [&](int i) -> const Atom_Record& { return Pcr_Model_State().Atoms[static_cast<std::size_t>(offset + i - 1)]; };
  auto x0 = [&](int i) {
    return std::array<float, 3>{ap.V(offset + i, atom_slot::X), ap.V(offset + i, atom_slot::Y),
                                ap.V(offset + i, atom_slot::Z)};
  };
  // The final positions, every mode applied, and their variances from the refined amplitudes.
  struct Final_Site {
    std::array<float, 3> p{};
    std::array<double, 3> var{};
  };
  // Worked out before any output, because x0 reads the coordinates that place_final later
  // replaces.
  std::vector<Final_Site> final_sites(static_cast<std::size_t>(nat));
  for (int i = 1; i <= nat; ++i) {
    Final_Site& f = final_sites[static_cast<std::size_t>(i - 1)];
    f.p = x0(i);
    for (const Mode_Vector& mv : md.Vectors) {
      if (ftext::Fixed(mv.Atm, 6) != ftext::Fixed(atom(i).Label, 6)) continue;
      const int c = amp_code(mv.Nm);
      for (std::size_t q = 0; q < 3; ++q) {
        f.p[q] += mv.Coeff * mv.V[q] * amplitude(mv.Nm);
        // The amplitudes are taken as independent, so their variances add: contributions of 0.003
        // and 0.004 give 0.000025, passed on later as a sigma of 0.005. A code of 0 marks an
        // amplitude without a sigma, which adds nothing.
        if (c != 0) f.var[q] += std::pow(static_cast<double>(mv.Coeff) * mv.V[q] * Cif_Svalx(c), 2);
      }
    }
  }
  // Every writer after this one takes the structure the run calculated from the model, so
  // the positions are put there whatever is listed.
  auto place_final = [&](int i) {
    for (int q = 0; q < 3; ++q)
      ap.V(offset + i, atom_slot::X + q) = final_sites[static_cast<std::size_t>(i - 1)].p[static_cast<std::size_t>(q)];
  };
  if (namp > Max_Amplitudes) {
    Out(7, " => Phase " + std::to_string(k) + ": more than 1000 mode amplitudes; the mode structures are not written");
    for (int i = 1; i <= nat; ++i) place_final(i);
    return;
  }
  const gemlat::Cell_Type& cell = ph.Cell;
  // Length of a displacement in cell fractions through the metric tensor GD: in a cubic cell of 4
  // a step of 0.01 along x gives sqrt(0.01 * 16 * 0.01) = 0.04. The floor at 0 keeps rounding from
  // handing the square root a negative number.
  auto dist = [&](const std::array<float, 3>& d) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += static_cast<double>(d[static_cast<std::size_t>(i)]) * cell.GD[i][j] * d[static_cast<std::size_t>(j)];
    return static_cast<float>(std::sqrt(std::max(s, 0.0)));
  };
  const std::array<float, 3> abc = {cell.Lengths[0], cell.Lengths[1], cell.Lengths[2]};

  // 1. Banner.
  const std::string eq = "   " + std::string(71, '=');
  for (int u : {7, 8}) {
    Out(u, "");
    Out(u, eq);
    Out(u, fortio::Format("(A,I3)", "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: ", k));
    if (u == 7) Out(u, "   ===    Preceded by the structures corresponding to single modes     ===");
    Out(u, eq);
    Out(u, "");
  }
  // 2, 3. Names and the head of the structure file.
  const std::string stem = ftext::Trimmed(Pcr_Context().Code) + "_" + std::to_string(k);
  std::vector<std::string> gmx = {
      "!", ftext::Trimmed("Title  GMX-file generated from Rivano for phase: " + ftext::Trimmed(ph.Phase_Name))};
  std::string cl = "CELL";
  for (int j = 0; j < 3; ++j)
    cl += " " + ftext::Trimmed(ftext::Adjustl(Cif_Value_Text(cell.Lengths[j], cell.Lengths_Std[j])));
  for (int j = 0; j < 3; ++j)
    cl += " " + ftext::Trimmed(ftext::Adjustl(Cif_Value_Text(cell.Angles[j], cell.Angles_Std[j])));
  gmx.push_back(cl);
  gmx.push_back("!");
  std::vector<std::string> head_sym;
  if (mcif) {
    head_sym.push_back("! Symmetry operators of the Shubnikov Group " + ftext::Trimmed(ftext::Adjustl(mg.BNS_Symbol)));
    const int m = std::min(sg.Multiplicity, static_cast<int>(sg.Operator_Texts.size()));
    for (int i = 0; i < m; ++i)
      head_sym.push_back("SYMM  " + ftext::Trimmed(ftext::Adjustl(sg.Operator_Texts[static_cast<std::size_t>(i)])));
  } else {
    head_sym.push_back("SpGR  " + ftext::Trimmed(ph.Space_Group_Symbol));
  }
  for (const auto& s : head_sym) gmx.push_back(s);
  gmx.push_back("!");
  // 4. The lines of the viewer files.
  const std::string spaceg = "SPACEG " + ftext::Fixed(ph.Space_Group_Symbol, 20);
  const std::string plain_cell = fortio::Format("(A,3F11.5,3F11.4)", "CELL ", cell.Lengths[0], cell.Lengths[1], cell.Lengths[2],
                                                cell.Angles[0], cell.Angles[1], cell.Angles[2]);
  // Counts the operators to be listed: without the magnetic flag, 4 reduced ones give 4 with
  // Centred 1 and 8 with Centred 2; a Centred of 0 makes the product 0, which the next line
  // replaces by 8.
  int nop = mcif ? sg.Multiplicity : sg.Num_Reduced_Ops * sg.Centred;
  if (!mcif && nop == 0) nop = 2 * sg.Num_Reduced_Ops;
  nop = std::clamp(nop, 0, static_cast<int>(sg.Operator_Texts.size()));
  std::vector<std::string> ops;
  for (int i = 0; i < nop; ++i) {
    const std::string& t = sg.Operator_Texts[static_cast<std::size_t>(i)];
    ops.push_back(ftext::Fixed("SYMM " + ftext::Fixed(t, 50), 80));
    // Each SYMM is followed by the MSYM of the displacements and, with the magnetic flag, by a
    // second MSYM for the moments. The SKP lines in arrows come in the same order, numbered 1 and
    // 2, so the order here must stay.
    ops.push_back(ftext::Fixed(Msym_Of(t), 80));
    if (mcif && i < static_cast<int>(mg.Msymop_Text.size()))
      ops.push_back(ftext::Fixed(
          "MSYM " + ftext::Trimmed(ftext::Adjustl(mg.Msymop_Text[static_cast<std::size_t>(i)])) + ", 0.0", 80));
  }
  auto viewer_head = [&](std::vector<std::string>& v) {
    if (mcif) {
      for (const auto& s : head_sym) v.push_back(s);
      v.push_back("!");
    } else {
      v.push_back(spaceg);
    }
    v.push_back(plain_cell);
    v.push_back("box -0.29 1.29  -0.31 1.31 -0.25 1.25");
  };
  // These are the parts that Viewer_Text leaves out of the atom line; they follow as lines of
  // their own after the atoms.
  auto bond_lines = [&](std::vector<std::string>& v) {
    for (int i = 1; i <= nat; ++i) {
      const std::string t = ftext::Fixed(atom(i).Comment, 80);
      if (ftext::Len_Trim(t) == 0) continue;
      const std::string u = ftext::Upper(t);
      for (const char* key : {"BOND", "CONN", "POLY"})
        if (const std::size_t p = u.find(key); p != std::string::npos) v.push_back(t.substr(p));
    }
  };
  // The largest moment component of the phase's table; 0 when all vanish.
  float mmax = 0.0f;
  // Runs over the whole table of the phase, not just its first nat atoms. arrows divides the
  // moments by this value, so the largest component is written as 1 in size.
  for (int j = 1; j <= Max_Magnetisation_Atoms; ++j)
    for (float c : Magnetisation_Store(k, j).M) mmax = std::max(mmax, std::abs(c));
  // Takes the arrows that structure returned, in atom order. They start from the undisplaced
  // positions, which is why the callers ask for them only where the atom lines show those
  // positions too.
  auto arrows = [&](std::vector<std::string>& v, const std::vector<std::array<float, 3>>& arrow) {
    float big = 0.0f;
    for (const auto& a : arrow)
      for (float c : a) big = std::max(big, std::abs(c));
    // With no displacement at all there is nothing to scale: the arrows keep scale 1.
    const float s = big > 0.0f && std::isfinite(big) ? 1.2f / big : 1.0f;
    v.push_back("arrow_disp");
    v.push_back("{");
    v.push_back(mcif ? std::string("LATTICE  P") : "LATTICE " + ftext::Fixed(sg.Lattice_Letter, 1));
    v.push_back("K   0.0   0.0   0.0");
    for (const auto& l : ops) v.push_back(l);
    int jm = 0;
    for (int i = 1; i <= nat; ++i) {
      const Atom_Record& a = atom(i);
      const auto x = x0(i);
      std::string l = ftext::Fixed("MATOM " + ftext::Trimmed(ftext::Fixed(a.Label, 6)) + " " + Species(a), 17);
      l = ftext::Trimmed(l + fortio::Format("(3F10.5)", x[0], x[1], x[2])) + "   Scale " + fortio::Format("(F8.4)", s);
      v.push_back(l);
      const auto& ar = arrow[static_cast<std::size_t>(i - 1)];
      v.push_back("SKP    1   1     " + fortio::Format("(3F10.5)", ar[0], ar[1], ar[2]) + "  0.00000  0.00000  0.00000    0.00000");
      if (mcif) {
        if (a.N_t == 1 || a.N_t == 3) {
          ++jm;
          // Stays zero past the end of the moment table or when all moments vanish, which also
          // avoids dividing by 0.
          std::array<float, 3> mm{};
          if (jm <= Max_Magnetisation_Atoms && mmax > 0.0f)
            for (std::size_t q = 0; q < 3; ++q) mm[q] = Magnetisation_Store(k, jm).M[q] / mmax;
          v.push_back("SKP    1   2     " + fortio::Format("(3F10.5)", mm[0], mm[1], mm[2]) + "  0.00000  0.00000  0.00000    0.00000");
        } else {
          v.push_back("SKP    1   2        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000");
        }
      }
    }
    v.push_back("}");
  };
  auto write_file = [](const std::string& name, const std::vector<std::string>& lines) {
    Write_Record_File(name, lines, "file");
  };
  const std::string header = "                         X           Y           Z           dx         dy        dz       Dist(A)";
  // One structure: the atoms moved by the records that `take` selects; listing lines,
  // viewer lines and the arrows.
  auto structure = [&](auto take, bool show_reference, std::vector<std::string>* viewer) {
    std::vector<std::array<float, 3>> arrow(static_cast<std::size_t>(nat));
    for (int i = 1; i <= nat; ++i) {
      const Atom_Record& a = atom(i);
      const auto x = x0(i);
      std::array<float, 3> p = x;
      for (const Mode_Vector& mv : md.Vectors)
        if (ftext::Fixed(mv.Atm, 6) == ftext::Fixed(a.Label, 6) && take(mv))
          for (std::size_t q = 0; q < 3; ++q) p[q] += mv.Coeff * mv.V[q] * amplitude(mv.Nm);
      const std::array<float, 3> d = {p[0] - x[0], p[1] - x[1], p[2] - x[2]};
      const auto& shown = show_reference ? x : p;
      std::string line = "Atom " + ftext::Fixed(a.Label, 6) + " ";
      // "Atom ", the six-character label and a blank fill columns 1 to 12, so the species starts
      // at 13 and the coordinates at 17, 29 and 41.
      Place(line, 13, Species(a));
      Place(line, 17, Cif_Value_Text(shown[0], 0.0f));
      Place(line, 29, Cif_Value_Text(shown[1], 0.0f));
      Place(line, 41, Cif_Value_Text(shown[2], 0.0f));
      if (viewer) viewer->push_back(ftext::Trimmed(line) + "  " + ftext::Trimmed(Viewer_Text(a)));
      std::string l7 = ftext::Fixed(line, 51) + fortio::Format("(3F10.5,F12.5)", d[0], d[1], d[2], dist(d));
      Out(7, "     " + ftext::Trimmed(l7));
      // Fraction times ten times the axis length: 0.01 on an axis of 4 gives an arrow component of
      // 0.4.
      for (std::size_t q = 0; q < 3; ++q) arrow[static_cast<std::size_t>(i - 1)][q] = d[q] * 10.0f * abc[q];
    }
    return arrow;
  };
  // The state of the first amplitude picks the kind of listing for the whole phase: below 2 in
  // size one structure for each amplitude, 2 in size one for each representation, anything else
  // just the final structure.
  const int flag1 = flag(1);
  if (nat >= 1 && std::abs(flag1) < 2) {
    for (int m = 1; m <= namp; ++m) {
      // Each mode's own state rules its file: negative gives a listing only, 0 a viewer file with
      // the moved atoms, 1 a file with the unmoved atoms and arrows.
      const int f = flag(m);
      const std::string name = m - 1 < static_cast<int>(md.Amplitude_Names.size())
                                   ? ftext::Trimmed(md.Amplitude_Names[static_cast<std::size_t>(m - 1)])
                                   : "";
      const std::string title = fortio::Format("(A,I3,A,F10.5)", "single mode #", m, " with amplitude " + name + " :", amplitude(m));
      std::vector<std::string> v;
      if (f >= 0) {
        v.push_back("!Title: Structure corresponding to the " + title);
        viewer_head(v);
      }
      Out(7, "");
      Out(7, " => Structure corresponding to the " + title);
      Out(7, header);
      const auto arrow = structure([m](const Mode_Vector& mv) { return mv.Nm == m; }, f == 1, f >= 0 ? &v : nullptr);
      if (f >= 0) {
        bond_lines(v);
        if (f == 1) arrows(v, arrow);
        write_file(stem + "_mode_" + std::to_string(m) + ".lmv", v);
      }
      Out(7, "");
    }
  } else if (nat >= 1 && std::abs(flag1) == 2) {
    std::vector<std::string> labels;
    bool refused = false;
    // Gathers the representation labels in the order they first appear, compared over 12
    // characters; labels past the limit are skipped and reported once.
    for (const Mode_Vector& mv : md.Vectors) {
      if (std::find(labels.begin(), labels.end(), ftext::Fixed(mv.Irrep, 12)) != labels.end()) continue;
      if (static_cast<int>(labels.size()) == Max_Irreps) {
        refused = true;
        continue;
      }
      labels.push_back(ftext::Fixed(mv.Irrep, 12));
    }
    if (refused) Out(7, " => Phase " + std::to_string(k) + ": more than 48 irreducible representations; the others get no structure");
    // Several mode vectors, such as those of different atoms, can share one amplitude; the mark
    // lets it enter the sums once.
    std::vector<bool> counted(static_cast<std::size_t>(Max_Amplitudes + 1), false);
    for (const std::string& lab : labels) {
      double s1 = 0.0, s2 = 0.0;
      for (const Mode_Vector& mv : md.Vectors) {
        if (ftext::Fixed(mv.Irrep, 12) != lab || mv.Nm < 1 || mv.Nm > Max_Amplitudes || counted[static_cast<std::size_t>(mv.Nm)]) continue;
        counted[static_cast<std::size_t>(mv.Nm)] = true;
        const int c = amp_code(mv.Nm);
        const double v = c != 0 ? Cif_Valx(c) : amplitude(mv.Nm), sg2 = c != 0 ? Cif_Svalx(c) : 0.0;
        s1 += v * v;
        s2 += (v * sg2) * (v * sg2);
      }
      // Root of the sum of squares with its propagated sigma: amplitudes 0.3 and 0.4, both with
      // sigma 0.01, give ga = 0.5 and sga = sqrt(0.003^2 + 0.004^2) / 0.5 = 0.01. A vanishing ga
      // must not be a divisor, so s2 is taken as it is.
      const double ga = std::sqrt(s1), sga = ga > 1.0e-6 ? std::sqrt(s2) / ga : s2;
      std::vector<std::string> v = {"!Title: Structure corresponding to the single Irreducible representation:" +
                                    ftext::Trimmed(lab)};
      viewer_head(v);
      Out(7, "");
      Out(7, " => Structure corresponding to the single Irreducible representation:" + ftext::Trimmed(lab));
      Out(7, header);
      const auto arrow = structure([&lab](const Mode_Vector& mv) { return ftext::Fixed(mv.Irrep, 12) == lab; }, flag1 == 2, &v);
      const std::string gl =
          "   => Global Amplitude of Representation " + lab + " : " +
          ftext::Trimmed(ftext::Adjustl(Cif_Value_Text(static_cast<float>(ga), static_cast<float>(sga))));
      Out(7, "");
      Out(7, gl);
      Out(8, gl);
      bond_lines(v);
      if (flag1 == 2) arrows(v, arrow);
      write_file(stem + "_Irrep_" + ftext::Trimmed(lab) + ".lmv", v);
      Out(7, "");
    }
    Out(8, " ");
  }

  // 11. The final structure.
  Out(7, "");
  Out(7, " => Final Complete Structure with contribution of all modes ");
  Out(7, "                           X             Y             Z           Biso           Occ             dx        dy        dz       Dist(A)");
  Out(8, "");
  Out(8, "                           X             Y             Z           Biso           Occ     ");
  gmx.push_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
  const bool bvs = ftext::Upper(ftext::Trimmed(ph.Bvs_Request)).rfind("BVS", 0) == 0;
  for (int i = 1; i <= nat; ++i) {
    const Atom_Record& a = atom(i);
    const auto x = x0(i);
    const std::array<float, 3>& p = final_sites[static_cast<std::size_t>(i - 1)].p;
    const std::array<double, 3>& var = final_sites[static_cast<std::size_t>(i - 1)].var;
    std::string species = ftext::Fixed(a.Type, 4);
    if (bvs) {
      // Spc numbers the cations first and the anions after them: with 2 cations, 3 is the first
      // anion. A number outside both lists keeps the atom's own type.
      const int s = a.Spc;
      if (s >= 1 && s <= ph.N_cations && s <= static_cast<int>(ph.Cation_Names.size()))
        species = ph.Cation_Names[static_cast<std::size_t>(s - 1)];
      else if (s - ph.N_cations >= 1 && s - ph.N_cations <= static_cast<int>(ph.Anion_Names.size()))
        species = ph.Anion_Names[static_cast<std::size_t>(s - ph.N_cations - 1)];
    }
    std::string line = "Atom " + ftext::Fixed(a.Label, 6) + " ";
    Place(line, 13, species);
    for (int q = 0; q < 3; ++q)
      Place(line, static_cast<std::size_t>(19 + 14 * q),
            Cif_Value_Text(p[static_cast<std::size_t>(q)], static_cast<float>(std::sqrt(var[static_cast<std::size_t>(q)]))));
    const int cb = ap.N(offset + i, atom_slot::Biso), co = ap.N(offset + i, atom_slot::Occ);
    Place(line, 61, Cif_Value_Text(ap.V(offset + i, atom_slot::Biso), cb != 0 ? Cif_Svalx(cb) : 0.0f));
    Place(line, 75, Cif_Value_Text(ap.V(offset + i, atom_slot::Occ), co != 0 ? Cif_Svalx(co) : 0.0f));
    gmx.push_back(ftext::Trimmed(line));
    Out(8, "     " + ftext::Trimmed(line));
    const std::array<float, 3> d = {p[0] - x[0], p[1] - x[1], p[2] - x[2]};
    Out(7,
        "     " + ftext::Trimmed(ftext::Fixed(line, 87) + fortio::Format("(3F10.5,F12.5)", d[0], d[1], d[2], dist(d))));
    // Only now may this atom's coordinates change, as x above was read from them.
    place_final(i);
  }
  gmx.push_back("!");
  Out(8, "");
  Out(7, "");
  // 12. The tail of the structure file.
  gmx.push_back("!   valorac instructions ");
  if (ph.Jdi != 4) {
    gmx.push_back("DISTANCE ");
    gmx.push_back("RESTRAINTS ");
  }
  gmx.push_back(fortio::Format("(A,2F8.4)", "DMAX ", ph.Max_dst, ph.Max_ang));
  gmx.push_back(fortio::Format("(A,F8.4)", "TOL  ", ph.Tolerance));
  write_file(stem + ".gmx", gmx);
}

}  // namespace rivano
