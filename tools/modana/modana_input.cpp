// The input reader of the representation analysis (keywords in file order: options, the
// space group, the propagation vector with its little group and irreps, the atom sites),
// and the sublattices of every site.
#include <algorithm>
#include <cmath>

#include "lib/magnetic/kvector_groups.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/tables/spgr_generators.h"
#include "lib/tables/spgr_tables_error.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/modana/little_group_irreps.h"
#include "tools/modana/modana_state.h"

namespace modana {

using gemlat::Vec3f;

namespace {

void L(std::string_view record) { units::Write_Record(Listing_Unit, record); }
template <class... A>
void LF(std::string_view fmt, const A&... a) {
  units::Write(Listing_Unit, fmt, a...);
}

std::string No_Blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

// The text after the keyword (the first word), left-adjusted.
std::string After_Keyword(const std::string& line) {
  // The keyword has to start in the first column, as the text up to the first blank is dropped. A
  // line with nothing but a keyword gives an empty string.
  const std::size_t b = line.find(' ');
  if (b == std::string::npos) return {};
  return ftext::Adjustl(std::string_view(line).substr(b));
}

// Reals read list-directed from text; false when fewer than n can be read, or a null or a
// slash leaves one without a value (why, when given, says which).
bool Read_Reals(std::string_view text, std::vector<float>& v, int n, std::string* why = nullptr) {
  // The vector has n elements on return even after a failure, so its size tells nothing about
  // success.
  v.assign(static_cast<std::size_t>(n), 0.f);
  if (n == 0) return true;
  fortio::String_Source src(text);
  const fortio::Status st = fortio::Read_List_Each_Records(src, std::span<float>(v));
  if (!st.ok() && why) *why = fortio::List_Failure_Why(st);
  if (!st.ok()) return false;
  // Values such as infinity or not-a-number can be read as reals, but they would pass unnoticed
  // through later range tests written as "greater than", so they are refused here.
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Integers read list-directed from text.
bool Read_Ints(std::string_view text, std::vector<int>& v, int n) {
  // Going through reals accepts 4 and 4. alike and refuses 4.5. The bound of 1e6 keeps the values
  // where a float holds whole numbers exactly and the conversion to int cannot overflow.
  std::vector<float> r;
  if (!Read_Reals(text, r, n)) return false;
  v.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    if (std::fabs(r[i]) > 1e6f || r[i] != std::floor(r[i])) return false;
    v[i] = static_cast<int>(r[i]);
  }
  return true;
}

std::string Fraction_Triplet(const Vec3f& v) {
  std::string t;
  gemlat::Get_Fraction_Triplet_Text(v, t);
  return ftext::Trimmed(t);
}

// One digit for numbers below ten, so that labels such as "Fe_3" contain no blank.
std::string I1or2(int n) { return fortio::Format(n < 10 ? "(i1)" : "(i2)", n); }

// ------------------------------------------------------------------ irreps read from the input

void Read_Irreps_Block(const std::vector<std::string>& lines, std::size_t& li, const std::string& kw) {
  Analysis_State& a = Analysis();
  // Set_Up_Kvector looks at this flag to choose between reading and calculating the irreps, so the
  // block has to stand before KVEC in the input.
  a.Irreps_From_Input = true;
  if (kw == "FULL_GROUP_IR") a.Full_Group_Irreps = true;
  if (kw == "EXTENDED_LITTLE_GROUP") a.Extended_Group_Irreps = true;
  const std::string head = lines[li];
  const std::string rest = After_Keyword(head);
  std::vector<int> counts;
  // The header is read twice, because the number of dimensions is known only after the first two
  // values. For "4 2 1 -2" this gives 4 operators and 2 irreps, and the second reading takes 2 + 2
  // values.
  if (!Read_Ints(rest, counts, 2))
    Fatal_Stop(" => Error reading the numbers of operators and irreps in: " + ftext::Trimmed(head));
  const int m = counts[0], r = counts[1];
  if (m < 1 || m > Max_Gk_Ops)
    Fatal_Stop(" => The number of operators must be from 1 to " + std::to_string(Max_Gk_Ops) +
               " in: " + ftext::Trimmed(head));
  if (r < 1 || r > Max_Irreps)
    Fatal_Stop(" => The number of irreps must be from 1 to " + std::to_string(Max_Irreps) +
               " in: " + ftext::Trimmed(head));
  std::vector<int> all;
  if (!Read_Ints(rest, all, 2 + r))
    Fatal_Stop(" => Error reading the dimensions of the irreps in: " + ftext::Trimmed(head));
  std::vector<int> dims(all.begin() + 2, all.end());
  // The sign is a switch, not part of the dimension: -2 means a 2 by 2 matrix whose moduli are
  // followed by a line of phases. Zero is refused.
  for (int d : dims)
    if (d == 0 || std::abs(d) > Max_Irrep_Dim)
      Fatal_Stop(" => The dimension of an irrep must be from 1 to " + std::to_string(Max_Irrep_Dim) +
                 " (negative: phases given) in: " + ftext::Trimmed(head));
  a.Num_Gk_Ops = m;
  a.Num_Irreps = r;
  int biggest = 1;
  for (int d : dims) biggest = std::max(biggest, std::abs(d));
  // The store must have room for the largest irrep before the loops below write into it.
  a.Size_Irrep_Store(biggest);
  // Moves li forward and returns that line, so that after the block li stands on its last line and
  // the main loop goes on behind it. Comment or empty lines inside the block are not skipped; they
  // are taken as data.
  auto next = [&]() -> const std::string& {
    if (li + 1 >= lines.size())
      Fatal_Stop(" => The input ends inside the block of irreps started by: " + ftext::Trimmed(head));
    return lines[++li];
  };
  std::vector<float> vals;
  for (int i = 1; i <= m; ++i) {
    a.Gk_Op_Name[i - 1] = "SYMM_K(  )";
    const std::string& opl = next();
    // The first nine characters are a tag and the operator text starts at the tenth, whatever the
    // tag says.
    const std::string optext = opl.size() > 9 ? ftext::Adjustl(std::string_view(opl).substr(9)) : std::string();
    if (ftext::Trim(optext).empty()) Fatal_Stop(" => Error reading the operator line: " + ftext::Trimmed(opl));
    // [operator text: modana-irreps]
    gemlat::Sym_Oper_Type op;
    std::vector<std::string> notes;
    std::string why;
    // li already stands on the operator line, and li + 1 is its number counted from 1 for the
    // messages.
    if (!gemlat::Read_Operator_Text(optext, a.Input_File, static_cast<int>(li) + 1, op, notes, why)) Fatal_Stop(" => " + why);
    for (const std::string& n : notes) Both(" => " + n);
    const gemlat::Mat3i rot = op.Rot;
    const Vec3f tr = op.Tr;
    for (float x : tr)
      if (!std::isfinite(x) || std::fabs(x) > 10.0f)
        Fatal_Stop(" => The translation of the operator is out of range in: " + ftext::Trimmed(opl));
    a.Gk_Rot[i - 1] = rot;
    a.Gk_Trans[i - 1] = tr;
    for (int j = 1; j <= r; ++j) {
      const int d = std::abs(dims[j - 1]);
      // One line of moduli for each irrep, and a second line of phases when its dimension was
      // given as negative.
      for (int part = 0; part < (dims[j - 1] < 0 ? 2 : 1); ++part) {
        const std::string& vl = next();
        const std::size_t colon = vl.find(':');
        // Text up to a colon is a caption; a line without one is read from its start.
        const std::string_view txt = colon == std::string::npos ? std::string_view(vl) : std::string_view(vl).substr(colon + 1);
        if (!Read_Reals(txt, vals, d * d)) Fatal_Stop(" => Error reading " + ftext::Trimmed(vl));
        for (float x : vals)
          if (std::fabs(x) > 100.f)
            Fatal_Stop(" => A value of an irrep matrix is out of range in: " + ftext::Trimmed(vl));
        for (int v = 0; v < d * d; ++v) {
          // The first index runs fastest: for d = 2 the four values go to (1,1), (2,1), (1,2) and
          // (2,2).
          const int p = v % d + 1, q = v / d + 1;
          (part == 0 ? a.Irrep_Mod(p, q, j, i) : a.Irrep_Phase(p, q, j, i)) = vals[v];
        }
      }
    }
  }
  // From here on the dimensions are positive; the sign survives in Phase_Line alone.
  for (int j = 0; j < r; ++j) a.Irrep_Dim[j] = std::abs(dims[j]);
  // what the listing of a block read needs to know
  Modana_State& st = State();
  st.Num_Gk = m;
  st.Num_Irreps_k = r;
  st.Full_Group_Irreps = a.Full_Group_Irreps;
  st.Extended_Little_Group = a.Extended_Group_Irreps;
  std::fill(st.Phase_Line.begin(), st.Phase_Line.end(), false);
  for (int j = 0; j < r; ++j) st.Phase_Line[j] = dims[j] < 0;
}

// ------------------------------------------------------------------ KVEC

void Set_Up_Kvector(const std::vector<std::string>& lines, std::size_t li) {
  Analysis_State& a = Analysis();
  const std::string& line = lines[li];
  const std::string rest = After_Keyword(line);
  std::vector<float> k;
  if (std::string why; !Read_Reals(rest, k, 3, &why))
    Fatal_Stop(" => Error reading the three components of the propagation vector in line " + std::to_string(li + 1) + " of " +
               ftext::Trimmed(a.Input_File) + ": " + ftext::Trimmed(line) + (why.empty() ? "" : " (" + why + ")"));
  // The label after the three components is no number: a number more (a decimal comma) is said.
  if (const std::size_t held = fortio::Count_List_Numbers(rest); held > 3)
    Both(" => " + fortio::Extra_Values_Note(ftext::Trimmed(a.Input_File), static_cast<long long>(li) + 1, held, 3,
                                            fortio::Has_Digit_Comma(rest)));
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(k[i]) > 100.f)
      Fatal_Stop(" => A component of the propagation vector is out of range in: " + ftext::Trimmed(line));
    // Components within 0.001 of a common fraction are replaced by it with their sign kept, so
    // 0.3333 becomes 1/3 and -0.667 becomes -2/3. Otherwise the rounding of the typed decimals
    // would go into products of k with translations. Values such as 1.333 are outside the list and
    // stay as typed.
    const float ak = std::fabs(k[i]);
    for (float f : {0.5f, 1.0f / 3, 2.0f / 3, 0.25f, 0.75f, 1.0f / 6, 5.0f / 6, 0.125f, 0.375f, 0.625f, 0.875f})
      if (std::fabs(ak - f) <= 0.001f) {
        k[i] = k[i] >= 0 ? f : -f;
        break;
      }
    a.Kvec[i] = k[i];
  }
  const std::string t = ftext::Trimmed(line);
  // The label is the last two characters of the line, so "KVEC 0 0 0.5 X" gives " X".
  a.Kvec_Label = ftext::Fixed(t.size() >= 2 ? t.substr(t.size() - 2) : " " + t, 5);
  LF("(a,3f8.4,/,a,a2)", " => Propagation vector: ", a.Kvec[0], a.Kvec[1], a.Kvec[2], " => BZ-point labelled as ",
     a.Kvec_Label);
  if (!a.Generators_Given && !a.Spgr_Given)
    Fatal_Stop(" => No information on space group is given, please provide SPGR/GEN before KVEC !");
  Modana_State& st = State();
  if (a.Irreps_From_Input) {
    if (a.Full_Group_Irreps) {
      L(" => The full representations of the space group are read from the input file ");
    } else if (a.Extended_Group_Irreps) {
      L(" => The representations of the extended little group, G_(k,-k) are read from the input file ");
    } else {
      L(" => The representations of Gk are read from the input file ");
    }
    if (a.Full_Group_Irreps || a.Extended_Group_Irreps) {
      L("    Normally they have been read from the Physically Irreducible Representations database: PIR_data.txt");
      L("    compiled by the authors of the tables of physically irreducible representations of the space groups");
    }
    // The group is emptied first, so that a multiplicity below 1 after the next call shows that
    // none was built.
    gemlat::Init_Space_Group(st.SpG);
    Set_Read_Irreps(Listing_Unit, a.Kvec, a.Kvec_Label, a.Spgr_Given ? a.Spgr_Symbol : a.Generators_Text, lines,
                      static_cast<int>(lines.size()));
    // When the call above left no group, the generator list, if there is one, is the second way to
    // get it; if that fails too the run stops.
    if (st.SpG.Multiplicity < 1 && a.Generators_Given) {
      int n = 0, status = 0;
      std::vector<Seitz> gens;
      Get_SpaceGroup_Generators(Listing_Unit, a.Generators_Text, n, gens, status, true);
    }
    if (st.SpG.Multiplicity < 1) Fatal_Stop(" => The space group could not be built for the irreps read from the input");
  } else {
    L(" => The representations of Gk will be calculated ");
    bool ok = false;
    if (a.Spgr_Given) {
      // the tabulated generators of a centred group list the centring translation among
      // them, more than the little-group construction takes: such a group is built from
      // its symbol alone
      const std::string sym = a.Spgr_Symbol;
      bool tabulated = a.Generators_Given && ftext::Upper(ftext::Adjustl(sym)).rfind("P", 0) == 0;
      // (and so is a group of more than four tabulated generators)
      if (tabulated) tabulated = std::count(a.Generators_Text.begin(), a.Generators_Text.end(), ';') + 1 <= 4;
      ok = Calc_Gk_Irreps(Listing_Unit, a.Kvec, a.Full_Output ? 0 : 1, a.Kvec_Label, sym,
                                    a.Full_Output ? 1 : 0, false, tabulated ? &sym : nullptr);
    } else {
      ok = Calc_Gk_Irreps(Listing_Unit, a.Kvec, a.Full_Output ? 0 : 1, a.Kvec_Label, a.Generators_Text,
                                    a.Full_Output ? 1 : 0, true, nullptr);
    }
    if (!ok) Fatal_Stop(" => The irreps of the little group could not be calculated:" + Irreps_Error_Message);
    // Checked before the copying below, which uses these counts as loop limits for the arrays of
    // the analysis state.
    if (st.Num_Gk < 1 || st.Num_Gk > Max_Gk_Ops || st.Num_Irreps_k < 1 || st.Num_Irreps_k > Max_Irreps)
      Fatal_Stop(" => The little group or its irreps are outside the limits of 48 operators and 24 irreps");
    a.Num_Gk_Ops = st.Num_Gk;
    a.Num_Irreps = st.Num_Irreps_k;
    for (int j = 0; j < a.Num_Irreps; ++j)
      if (st.Irrep_Dims[j] < 1 || st.Irrep_Dims[j] > 6) Fatal_Stop(" => An irrep of the little group has a dimension outside 1 to 6");
    // Sized for 6, the largest dimension let through by the test above, whatever the irreps at
    // hand need.
    a.Size_Irrep_Store(6);
    for (int j = 1; j <= a.Num_Irreps; ++j) {
      a.Irrep_Dim[j - 1] = st.Irrep_Dims[j - 1];
      const int d = std::min(a.Irrep_Dim[j - 1], 6);
      for (int g = 1; g <= a.Num_Gk_Ops; ++g)
        for (int p = 1; p <= d; ++p)
          for (int q = 1; q <= d; ++q) {
            a.Irrep_Mod(p, q, j, g) = st.IMod(p, q, j, g);
            a.Irrep_Phase(p, q, j, g) = st.IPhase(p, q, j, g);
          }
    }
    // With the operators copied as well, the analysis state holds the same fields as after reading
    // a block of irreps, and the later steps need not know which way was taken.
    for (int g = 0; g < a.Num_Gk_Ops; ++g) {
      a.Gk_Rot[g] = st.Gk_Rot[g];
      a.Gk_Trans[g] = st.Gk_Trans[g];
      a.Gk_Op_Name[g] = ftext::Fixed(st.Gk_Symb[g], 10);
    }
  }
  // Both ways meet here. The analysis gets its own copy of the group, which Read_Atom and
  // Add_Site_Orbit use.
  a.SpG = st.SpG;
  a.Gk_Lattice = ftext::Fixed(a.SpG.Lattice_Letter, 20);
  // The operator texts are blanked to their full width of 60; they are filled later by
  // Add_Site_Orbit or Check_Sublattice.
  std::fill(a.Site_Op_Text_Store.begin(), a.Site_Op_Text_Store.end(), std::string(60, ' '));
  std::fill(a.Site_Op_Symbol_Store.begin(), a.Site_Op_Symbol_Store.end(), std::string(60, ' '));
  // the analysis tests integers and lattice translations with this tolerance
  gemlat::Set_Math_Tolerance(Orbit_Tolerance);
  Write_Gk_Irreps();
  L("");
  L("");
  L(" => Alternative evaluation of the propagation vector group. ");
  L("    The ordering of the symmetry operators may be different ");
  L("    than the sequence numbering given above                 ");
  L("    --------------------------------------------------------");
  // This group has its own ordering of the operators. Read_Atom takes its operator numbers from it
  // to count orbits, while the atoms themselves are generated with Gk_Rot and Gk_Trans, so numbers
  // must not be carried from one list to the other.
  gemlat::Set_Kvector_Group(a.Kvec, a.SpG, a.Kvec_Group);
  gemlat::Write_Kvector_Group_Info(a.Kvec_Group, Listing_Unit);
  a.K_Equiv_Minus_K = a.Kvec_Group.K_Equiv_Minus_K;
  // ATOM and SUBL lines stop the run until this is set, because they need the little group built
  // above.
  a.Kvec_Given = true;
}

// ------------------------------------------------------------------ atoms

// A new site number, or 0 when the limit is reached.
int New_Site() {
  Analysis_State& a = Analysis();
  const int c = a.Num_Sites;
  // The count goes on past the limit, so that the listing can show how many sites the input asked
  // for. Callers must test for 0 before using the number as an index.
  a.Num_Sites = c + 1;
  if (c >= Max_Sites) {
    a.Too_Many_Sites = true;
    return 0;
  }
  return c + 1;
}

// The position is checked for splitting: if its orbit under the space group falls into several
// orbits under the little group, each of them becomes a site of its own with its own
// representative.
void Read_Atom(const std::string& line) {
  Analysis_State& a = Analysis();
  if (!a.Kvec_Given)
    Fatal_Stop(" => The propagation vector (KVEC) must be given before the atoms: " + ftext::Trimmed(line));
  std::string t = ftext::Adjustl(line);
  gemlat::Cut_First_Word(t);
  t = ftext::Adjustl(t);
  const std::size_t b = t.find(' ');
  // The label is the second word of the line, cut to five characters.
  std::string label = t.substr(0, std::min<std::size_t>(b == std::string::npos ? t.size() : b, 5));
  gemlat::Cut_First_Word(t);   // the label
  gemlat::Cut_First_Word(t);   // the species
  std::array<float, 10> reals{};
  std::array<int, 10> ints{};
  int n = 0;
  // The flag is global and may still be set from earlier text, so it is cleared before GETNUM and
  // tested after it.
  gemlat::Strings_Error = false;
  gemlat::GETNUM(t, reals, ints, n);
  if (gemlat::Strings_Error || n < 3)
    Fatal_Stop(" => Error reading the position of the atom in: " + ftext::Trimmed(line));
  Vec3f x{reals[0], reals[1], reals[2]};
  for (float v : x)
    if (!std::isfinite(v) || std::fabs(v) > 1000.f)
      Fatal_Stop(" => The position of the atom is out of range in: " + ftext::Trimmed(line));
  // The option comes from the BASIR line and lines are acted on in file order, so BASIR has to
  // stand before the atoms it should affect.
  if (a.Cell_Option) x = gemlat::Reduce_Modulo_Lattice(x);
  std::vector<int> ops;
  if (a.Full_Group_Irreps || a.Extended_Group_Irreps) {
    for (int i = 1; i <= a.Num_Gk_Ops && i <= a.SpG.Multiplicity; ++i) ops.push_back(i);
  } else {
    for (int i = 0; i < a.Kvec_Group.Num_Gk_Ops; ++i) ops.push_back(a.Kvec_Group.Gk_Ops[i]);
  }
  // The zero closes the list of operator numbers.
  ops.push_back(0);
  int mult = 0;
  std::vector<Vec3f> orb;
  std::vector<int> cls;
  // orb holds the mult points of the orbit and cls, for each point, the number of the little-group
  // orbit it belongs to. The highest number in cls is therefore the number of sites needed.
  gemlat::Get_Orbit_Ext(x, a.SpG, ops, mult, orb, cls);
  int n_orbits = 0;
  for (int i = 0; i < mult && i < static_cast<int>(cls.size()); ++i) n_orbits = std::max(n_orbits, cls[i]);
  if (n_orbits < 1) n_orbits = 1;
  if (n_orbits >= 2) {
    // When the list is full one closing line is added, which takes its size past
    // Max_Split_Messages; neither test is then true again, so the closing line appears once.
    if (static_cast<int>(a.Split_Messages.size()) == Max_Split_Messages)
      a.Split_Messages.push_back("   -> Further atom sites are split as well: only the first " +
                                 std::to_string(Max_Split_Messages) + " are listed");
    if (static_cast<int>(a.Split_Messages.size()) < Max_Split_Messages)
      a.Split_Messages.push_back(ftext::Fixed(
          fortio::Format("(a,i2,a)", "   -> The atom site: " + ftext::Fixed(label, 5) + " is split in ", n_orbits, " orbits"),
          80));
    label = ftext::Fixed(ftext::Trimmed(label) + "1", 5);
  }
  a.Atoms_Given = true;
  const int s = New_Site();
  // Past the limit the atom is dropped without a stop; Write_Atom_Data reports it after the whole
  // input has been read.
  if (s == 0) return;
  // Without the cell option the images are kept where the operators put them; with it they are
  // brought into the cell.
  Add_Site_Orbit(a.Cell_Option ? 0 : 1, label, x, s);
  for (int o = 2; o <= n_orbits; ++o) {
    const int so = New_Site();
    if (so == 0) return;
    std::string lab = ftext::Trimmed(label);
    // The last character is replaced, the first orbit having been given a 1 above: "Fe1" is
    // followed by "Fe2" up to "Fe9", and from the tenth orbit on by "Fe*".
    if (!lab.empty()) lab.back() = o < 10 ? static_cast<char>('0' + o) : '*';
    label = ftext::Fixed(lab, 5);
    // The first point of class o stands for the orbit; the given position is the fallback if no
    // point carries that number.
    Vec3f rep = x;
    for (int i = 0; i < mult && i < static_cast<int>(cls.size()); ++i)
      if (cls[i] == o) {
        rep = orb[i];
        break;
      }
    Add_Site_Orbit(a.Cell_Option ? 0 : 1, label, rep, so);
  }
}

void Read_Sublattice(const std::vector<std::string>& lines, std::size_t& li) {
  Analysis_State& a = Analysis();
  const std::string& line = lines[li];
  if (!a.Kvec_Given)
    Fatal_Stop(" => The propagation vector (KVEC) must be given before the atoms: " + ftext::Trimmed(line));
  std::string t = ftext::Adjustl(line);
  gemlat::Cut_First_Word(t);
  t = ftext::Adjustl(t);
  const std::size_t b = t.find(' ');
  const std::string label = t.substr(0, std::min<std::size_t>(b == std::string::npos ? t.size() : b, 5));
  gemlat::Cut_First_Word(t);
  std::vector<int> nv;
  if (!Read_Ints(t, nv, 1)) Fatal_Stop(" => Error reading the number of positions in: " + ftext::Trimmed(line));
  const int n = nv[0];
  if (n < 1 || n > Max_Site_Atoms)
    Fatal_Stop(" => The number of positions of a SUBL site must be from 1 to " + std::to_string(Max_Site_Atoms) +
               " in: " + ftext::Trimmed(line));
  const int s = New_Site();
  if (s == 0) {
    // The position lines of a dropped site are stepped over, so that the main loop does not take
    // them for keyword lines. The bound keeps li within the input when fewer than n lines are
    // left.
    li += static_cast<std::size_t>(std::min<std::size_t>(n, lines.size() - 1 - li));
    return;
  }
  std::vector<float> v;
  // a position line: a tag, then x y z (the tag is not read; a line without one is read whole)
  auto position = [&](const std::string& l) {
    // The whole line is tried first, so a tag must not itself be a number: "Fe1 0.1 0.2 0.3" fails
    // here and is read again behind its first word, whereas in "1 0.1 0.2 0.3" the 1 is taken as
    // x.
    if (Read_Reals(l, v, 3)) return true;
    const std::string t = ftext::Adjustl(l);
    const std::size_t b = t.find(' ');
    return b != std::string::npos && Read_Reals(std::string_view(t).substr(b), v, 3);
  };
  for (int i = 1; i <= n; ++i) {
    // The next line is read before li moves on to it, so a failure leaves li on the last good
    // line.
    if (li + 1 >= lines.size() || !position(lines[li + 1])) {
      L("  ERROR! -> exception occurred when reading sublattice positions ");
      Fatal_Stop(" => Error reading position " + std::to_string(i) + " of the SUBL site " + ftext::Trimmed(label));
    }
    ++li;
    for (float x : v)
      if (std::fabs(x) > 1000.f)
        Fatal_Stop(" => Position " + std::to_string(i) + " of the SUBL site " + ftext::Trimmed(label) +
                   " is out of range");
    a.Site_Xyz(s, i) = Vec3f{v[0], v[1], v[2]};
    a.Site_Label(s, i) = ftext::Fixed(ftext::Trimmed(label) + "_" + I1or2(i), 8);
  }
  // Check_Sublattice reads the number of atoms and all positions from the state, so both have to
  // be stored before the call. It also fills in the operator texts, which a SUBL site does not
  // give.
  a.Site_Natoms[s - 1] = n;
  Check_Sublattice(s);
  a.Atoms_Given = true;
}

void Write_Atom_Data() {
  Analysis_State& a = Analysis();
  L("");
  L("");
  L("      DATA ABOUT ATOMS ");
  L("      ================ ");
  L("");
  if (!a.Split_Messages.empty()) {
    for (const std::string& m : a.Split_Messages) L(m);
    L("   -> The total number of sites has been increased consequently");
  }
  LF("(/,a,i5)", " => No. of sites:", a.Num_Sites);
  if (a.Too_Many_Sites) {
    L(" ");
    L(" => Too many sites! Diminish the input number of atoms!");
    LF("(a,i3)", " => The number of sites is limited to: ", Max_Sites);
    // No atoms are listed past the limit, since only Max_Sites sites were stored while Num_Sites
    // is larger. Clearing the flag marks the atoms as not given.
    a.Atoms_Given = false;
    return;
  }
  if (!a.Basir_Given) {
    L("");
    // Without BASIR the calculation goes on with the default of polar vectors set at the start of
    // the reader.
    L(" => Warning no BASIR keyword given ... default calculation for polar vectors");
  }
  L("");
  L(a.Polar_Vectors == 1 ? " => Calculation for polar vectors" : " => Calculation for axial vectors");
  L("");
  L(" => List of atoms within a primitive unit cell: ");
  for (int s = 1; s <= a.Num_Sites; ++s) {
    LF("(a,i2)", "                 X       Y       Z           for site: ", s);
    for (int j = 1; j <= a.Site_Natoms[s - 1]; ++j) {
      const Vec3f& x = a.Site_Xyz(s, j);
      LF("(a,a8,a,3f8.4,2a)", " -> ", a.Site_Label(s, j), ": ", x[0], x[1], x[2], "  : ", a.Site_Op_Symbol(s, j));
    }
  }
}

}  // namespace

// ------------------------------------------------------------------ the reader

void Read_Modana_Input(const std::vector<std::string>& lines) {
  // The lines are acted on in one pass as they are met, with no look ahead: the space group must
  // come before KVEC, KVEC before the atoms, and an option works on the lines after it. Keywords
  // that own several lines move li past them.
  Analysis_State& a = Analysis();
  L("");
  L("   +++++++++++++++++++++++++++++++++++++++++++++++++++++");
  L("   +++ PROGRAM:Modana (Version 5.00, July 2016)    +++");
  L("   +++++++++++++++++++++++++++++++++++++++++++++++++++++");
  L("");
  L("  The calculation of the IRREPS of the little group is based in ");
  L("  the procedure of Zak (induction and extension along a chain of invariant subgroups)");
  L("  The program is built on the Gemlat library of the Rivano Suite");
  L("");
  a.Num_Sites = 0;
  a.Polar_Vectors = 1;
  a.Cell_Option = false;
  gemlat::Set_Math_Tolerance(Orbit_Tolerance);
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const std::string& line = lines[li];
    // Empty lines and lines with ! or # in the first column are skipped.
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const std::size_t b = line.find(' ');
    // The case of the keyword does not matter. A line that starts with a blank gives an empty
    // keyword and, like an unknown word, is passed over without a message.
    const std::string kw = ftext::Upper(line.substr(0, std::min<std::size_t>(b == std::string::npos ? line.size() : b, 25)));
    if (kw == "TITLE") {
      a.Title = ftext::Fixed(After_Keyword(line), 132);
      L(" => Title:" + ftext::Trimmed(a.Title));
    } else if (kw == "SHORT_OUTPUT") {
      L(" => Short output selected. ");
      // KVEC uses this setting while its line is handled, so SHORT_OUTPUT has to come earlier to
      // shorten that part of the listing.
      a.Full_Output = false;
    } else if (kw == "SPGR") {
      const std::string sym = After_Keyword(line);
      if (ftext::Len_Trim(sym) > 20)
        Fatal_Stop(" => The space-group symbol has more than 20 characters: " + ftext::Trimmed(sym));
      a.Spgr_Symbol = ftext::Fixed(sym, 20);
      L(" => Symbol of the space group: " + ftext::Trimmed(a.Spgr_Symbol));
      a.Spgr_Given = true;
      // Generators from an earlier line are given up; the flag is set again below if the tables
      // know the symbol.
      a.Generators_Given = false;
      gemlat::Reset_Spgr_Tables_Error();
      std::string gens = std::string(120, ' ');
      gemlat::Get_Spgr_Generators(ftext::Trimmed(a.Spgr_Symbol), gens);
      // A symbol missing from the tables is no error here: the group is then built from the symbol
      // itself. The flag is cleared before and after the call so that neither an old nor this
      // failure is taken for another one.
      if (!gemlat::Spgr_Tables_Error) {
        a.Generators_Text = ftext::Fixed(ftext::Adjustl(gens), 120);
        L(" => The given space group " + ftext::Trimmed(a.Spgr_Symbol) + " is standard, IT generators will be used ");
        L(" => List of space group generators: " + ftext::Trimmed(a.Generators_Text));
        a.Generators_Given = true;
      }
      gemlat::Reset_Spgr_Tables_Error();
    } else if (kw == "GEN") {
      const std::string g = After_Keyword(line);
      if (ftext::Len_Trim(g) > 120) Fatal_Stop(" => The list of generators has more than 120 characters");
      a.Generators_Text = ftext::Fixed(g, 120);
      L(" => List of space group generators: " + ftext::Trimmed(a.Generators_Text));
      {
        // [operator text: modana-gen]
        std::vector<std::string> pieces;
        // Splits the list at the semicolons and drops empty pieces: "x,y,z+1/2;-x,-y,z;" gives two
        // operators, and the closing semicolon does no harm.
        for (std::size_t start = 0;;) {
          const std::size_t semi = g.find(';', start);
          const std::string piece = ftext::Trimmed_Both(g.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
          if (!piece.empty()) pieces.push_back(piece);
          if (semi == std::string::npos) break;
          start = semi + 1;
        }
        // The group is built here just to check the generators while their line number is known,
        // and it is then discarded; the working group is built at KVEC. Each piece carries the
        // number of the same line.
        gemlat::Space_Group_Type probe;
        std::vector<std::string> notes;
        std::string why;
        const std::vector<int> at(pieces.size(), static_cast<int>(li) + 1);
        if (gemlat::Build_Operator_Group(pieces, at, a.Input_File, gemlat::Operator_List_Kind::Generators, false, probe, notes, why) !=
            gemlat::Operator_List_Verdict::Group)
          Fatal_Stop(" => " + why);
        for (const std::string& n : notes) Both(" => " + n);
      }
      // Spgr_Given is left as it was: if an SPGR line came before, Set_Up_Kvector still goes by
      // the symbol.
      a.Generators_Given = true;
    } else if (kw == "LITTLE_GROUP" || kw == "FULL_GROUP_IR" || kw == "EXTENDED_LITTLE_GROUP") {
      Read_Irreps_Block(lines, li, kw);
    } else if (kw == "KVEC") {
      Set_Up_Kvector(lines, li);
    } else if (kw == "BASIR") {
      const std::string up = ftext::Upper(line);
      // The options are looked for anywhere in the line by their first three letters, in either
      // case. Polar vectors need no word, as they are the default.
      if (up.find("AXI") != std::string::npos) a.Polar_Vectors = 0;
      if (up.find("CEL") != std::string::npos) a.Cell_Option = true;
      a.Basir_Given = true;
    } else if (kw == "ATOM") {
      Read_Atom(line);
    } else if (kw == "SUBL") {
      Read_Sublattice(lines, li);
    }
  }
  if (a.Atoms_Given || a.Too_Many_Sites) Write_Atom_Data();
  if (a.Too_Many_Sites) {
    a.Atoms_Given = false;
  }
}

// ------------------------------------------------------------------ sublattices

void Add_Site_Orbit(int keep_images, std::string_view label, const Vec3f& xyz, int s) {
  // Atom 1 is the given position, and each further operator of the little group adds its image
  // unless that atom is listed already. The operator text stored with an atom, its translation
  // included, takes atom 1 to that atom, and the listings and the control file rely on this.
  Analysis_State& a = Analysis();
  const std::string lab = ftext::Trimmed(label);
  a.Site_Xyz(s, 1) = xyz;
  a.Site_Label(s, 1) = ftext::Fixed(lab + "_1", 8);
  a.Site_Op_Symbol(s, 1) = ftext::Fixed("(" + ftext::Trimmed(a.Gk_Symbol[0]) + ")", 60);
  a.Site_Op_Text(s, 1) = ftext::Fixed(ftext::Trimmed(a.Gk_Symbol[0]), 60);
  int n = 1;
  // Centring needs more than the letter: the first lattice vector is passed over by the loop
  // below, so at least two must be there.
  const bool centred = a.Gk_Lattice[0] != 'P' && a.SpG.Num_Lattice >= 2;
  for (int w = 2; w <= a.Num_Gk_Ops; ++w) {
    const gemlat::Mat3i& r = a.Gk_Rot[w - 1];
    const Vec3f& t = a.Gk_Trans[w - 1];
    Vec3f p{}, T{};
    for (int i = 0; i < 3; ++i) p[i] = r[i][0] * xyz[0] + r[i][1] * xyz[1] + r[i][2] * xyz[2] + t[i];
    for (int i = 0; i < 3; ++i) {
      // into [0, 1) by whole cells, the cells counted in T
      const float c = -std::floor(p[i]);
      p[i] += c;
      T[i] += c;
      // A tiny negative coordinate such as -1e-9 rounds to exactly 1 in single precision when 1 is
      // added. It is put back to 0, and T with it.
      if (p[i] >= 1.0f) {
        p[i] -= 1.0f;
        T[i] -= 1.0f;
      }
    }
    if (centred) {
      for (int c = 1; c < a.SpG.Num_Lattice && c < static_cast<int>(a.SpG.Lattice_Vectors.size()); ++c) {
        const Vec3f& cv = a.SpG.Lattice_Vectors[c];
        // The first centring vector that leaves no coordinate negative is subtracted: with
        // (1/2,1/2,1/2) the point (0.75,0.5,0.6) becomes (0.25,0,0.1). T takes the same shift, so
        // p stays equal to the image plus T.
        if (p[0] - cv[0] >= 0.0f && p[1] - cv[1] >= 0.0f && p[2] - cv[2] >= 0.0f) {
          for (int i = 0; i < 3; ++i) {
            p[i] -= cv[i];
            T[i] -= cv[i];
          }
          break;
        }
      }
    }
    bool present = false;
    for (int j = 1; j <= n && !present; ++j) {
      const Vec3f& q = a.Site_Xyz(s, j);
      // Atoms that differ by a lattice translation, centring included, are the same atom of the
      // primitive cell. Operators that leave atom 1 in place are dropped here too.
      present = gemlat::Is_Lattice_Vector(Vec3f{q[0] - p[0], q[1] - p[1], q[2] - p[2]}, a.Gk_Lattice.substr(0, 1));
    }
    if (present) continue;
    if (n >= Max_Site_Atoms) Fatal_Stop(" => A site has more than 48 atoms");
    const int m = n + 1;
    if (keep_images != 0) {
      // Taking T off again gives the image as the operator produced it, so the operator text needs
      // no added translation.
      a.Site_Xyz(s, m) = Vec3f{p[0] - T[0], p[1] - T[1], p[2] - T[2]};
      a.Site_Op_Symbol(s, m) = ftext::Fixed("(" + ftext::Trimmed(a.Gk_Symbol[w - 1]) + ")", 60);
      a.Site_Op_Text(s, m) = ftext::Fixed(No_Blanks(gemlat::Get_Symop_Text(r, t)), 60);
    } else {
      // The reduced position is kept, so T has to be added to the translation in the text and
      // shown in the symbol.
      a.Site_Xyz(s, m) = p;
      a.Site_Op_Symbol(s, m) =
          ftext::Fixed("(" + ftext::Trimmed(a.Gk_Symbol[w - 1]) + ")" + " + " + Fraction_Triplet(T), 60);
      a.Site_Op_Text(s, m) =
          ftext::Fixed(No_Blanks(gemlat::Get_Symop_Text(r, Vec3f{t[0] + T[0], t[1] + T[1], t[2] + T[2]})), 60);
    }
    a.Site_Label(s, m) = ftext::Fixed(lab + "_" + I1or2(m), 8);
    n = m;
  }
  a.Site_Natoms[s - 1] = n;
}

// Finds for each listed atom an operator of the little group that takes atom 1 to it, and stores
// the operator with the needed lattice translation. The order of the input is kept, and the search
// ends as soon as all atoms have their operator.
void Check_Sublattice(int s) {
  Analysis_State& a = Analysis();
  const int n = a.Site_Natoms[s - 1];
  const Vec3f p1 = a.Site_Xyz(s, 1);
  std::array<bool, Max_Site_Atoms> assigned{};
  int done = 0;
  for (int d = 1; d <= a.Num_Gk_Ops && done < n; ++d) {
    const gemlat::Mat3i& r = a.Gk_Rot[d - 1];
    const Vec3f& t = a.Gk_Trans[d - 1];
    Vec3f q{};
    for (int i = 0; i < 3; ++i) q[i] = r[i][0] * p1[0] + r[i][1] * p1[1] + r[i][2] * p1[2] + t[i];
    for (int i = 1; i <= n; ++i) {
      // The first operator that reaches an atom keeps it; later ones with the same image must not
      // overwrite its text.
      if (assigned[i - 1]) continue;
      const Vec3f& x = a.Site_Xyz(s, i);
      // The translation still missing between the image and the listed atom: for the image
      // (-0.25,0,0) and the atom (0.75,0,0) it is (1,0,0), and it is added to that of the
      // operator.
      const Vec3f dv{x[0] - q[0], x[1] - q[1], x[2] - q[2]};
      if (!gemlat::Is_Lattice_Vector(dv, a.Gk_Lattice.substr(0, 1))) continue;
      assigned[i - 1] = true;
      ++done;
      a.Site_Op_Symbol(s, i) =
          ftext::Fixed("(" + ftext::Trimmed(a.Gk_Symbol[d - 1]) + ")" + " + " + Fraction_Triplet(dv), 60);
      a.Site_Op_Text(s, i) =
          ftext::Fixed(No_Blanks(gemlat::Get_Symop_Text(r, Vec3f{t[0] + dv[0], t[1] + dv[1], t[2] + dv[2]})), 60);
      break;
    }
  }
  if (done == n) return;
  LF("(/,/,a,i2)", " Fatal error: analysis for site ", s);
  // All atoms without an operator are listed before the run ends, so that the input can be put
  // right in one go.
  for (int i = 1; i <= n; ++i)
    if (!assigned[i - 1]) {
      const Vec3f& x = a.Site_Xyz(s, i);
      LF("(2(a,3f8.4),a)", " => The atom at (", x[0], x[1], x[2], ") does not belong to the same sublattice as that of (",
         p1[0], p1[1], p1[2], ")");
    }
  units::Write_Record(units::STDOUT_UNIT, " => The program has finished with errors!");
  // The exception leaves the reader altogether, so the site is never marked as given.
  throw Run_Stopped{1};
}

// Finds the atom j of the site that is a lattice translate of the image v, and the translation r =
// x_j - v. For v = (1.25,0,0) and atom 2 at (0.25,0,0) this gives j = 2 and r = (-1,0,0).
void Find_Returning_Atom(int s, const Vec3f& v, int& j, Vec3f& r) {
  Analysis_State& a = Analysis();
  const int n = a.Site_Natoms[s - 1];
  for (int b = 1; b <= n; ++b) {
    const Vec3f& x = a.Site_Xyz(s, b);
    // j and r are overwritten on each try, so they hold a result only when the function returns
    // from inside the loop. The first match is taken.
    r = Vec3f{x[0] - v[0], x[1] - v[1], x[2] - v[2]};
    j = b;
    if (gemlat::Is_Lattice_Vector(r, a.Gk_Lattice.substr(0, 1))) return;
  }
  // no atom of the site is a lattice translate of the image: the site is not closed under
  // Gk, and every later result of the site would be wrong
  units::Write(units::STDOUT_UNIT, "(a,3f8.4)", " => Warning! no returning vector found for atom at: ", v[0], v[1], v[2]);
  LF("(a,3f8.4)", " => Warning! no returning vector found for atom at: ", v[0], v[1], v[2]);
  L(" subsequent calculations are wrong!!!");
  L(" => Check the list of atoms in your input file!");
  Fatal_Stop(" => The atoms of site " + std::to_string(s) + " are not closed under the little group: the run stops");
}

}  // namespace modana
