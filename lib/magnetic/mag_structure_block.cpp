/*
 * Finds a magnetic phase block in a list of text lines and turns it into a structure, an atom list
 * and, on request, S-domains and a Shubnikov group. A first scan sizes the arrays, a main loop
 * dispatches on the keyword that starts a line, and a closing stage turns the stored operator
 * texts into matrices and adds the centre images and lattice translations. Keyword order matters:
 * a line attaches to the operator or atom read last, and irrep counts must come before the lines
 * that use them. Failures go through the shared magnetic error state, with the reason for a bad
 * value kept per thread in Read_Why.
 */
#include "lib/magnetic/mag_structure_block.h"

#include <cmath>
#include <string>
#include <vector>

#include "lib/io/structure_io.h"
#include "lib/magnetic/magnetic_conversions.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_support.h"
#include "lib/magnetic/shubnikov_symbols.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/tables/scattering_tables.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace magnetic_detail;

namespace {

std::string Tr(std::string_view s) { return std::string(ftext::Trim(s)); }

// Columns a..132 of a working line.
std::string From(const std::string& w, std::size_t a) { return a - 1 < w.size() ? w.substr(a - 1) : std::string(); }
// A prefix test, so "symmetry" also counts as "symm"; a line shorter than the keyword simply
// compares unequal.
bool Starts(const std::string& w, std::string_view k) { return w.compare(0, k.size(), k) == 0; }

// Free-format read of the values; false unless each is given (a null or a slash leaves a
// variable of the block without one).
// Why the last read of values failed (empty when it did not).
thread_local std::string Read_Why;

// Success clears the reason as well, so a later failure of another kind does not carry an old one
// into its message.
bool Read_Status(const fortio::Status& st) {
  Read_Why = st.ok() ? std::string() : fortio::List_Failure_Why(st);
  return st.ok();
}

// The size of v on entry says how many values the text must give, so callers size the vector
// before the call.
bool Read_Values(const std::string& text, std::vector<float>& v) {
  fortio::Targets t;
  for (float& x : v) t.Add(x);
  fortio::String_Source src(text);
  return Read_Status(fortio::Read_List_Each_Records(src, t.view()));
}

bool Read_Ints(const std::string& text, std::vector<int>& v) {
  fortio::Targets t;
  for (int& x : v) t.Add(x);
  fortio::String_Source src(text);
  return Read_Status(fortio::Read_List_Each_Records(src, t.view()));
}

// "u,-v,w,0.5": the moment rotation and the phase in turns.
bool Read_Msym(const std::string& text, Magnetic_Symop_Type& op) {
  int dummy = 0;
  Read_Msym_Text(text, op.Rot, dummy);
  if (Symmetry_Error) return false;
  // The phase is optional. In "u,-v,w,0.5" the text after the last comma reads as 0.5; in "u,-v,w"
  // it is "w", which is no number, and the phase stays 0.
  op.Phase = 0.0f;
  const std::size_t c = text.rfind(',');
  if (c != std::string::npos) {
    float p = 0.0f;
    const std::string tail = text.substr(c + 1);
    if (ftext::Len_Trim(tail) && fortio::Read_List(tail, p).ok() && std::isfinite(p)) op.Phase = p;
  }
  return true;
}

}  // namespace

// On entry first and last bound the search, with 0 standing for the start or end of the file; on
// return they hold the lines of the block found, or 0 for a line not met. The outputs are cleared
// before the search, so a failed call leaves nothing of their former contents. Callers must test
// the magnetic error state, as nothing is returned.
void Read_Mag_Structure_Block(const File_Line_List_Type& file, int& first, int& last, Magnetic_Structure_Type& s,
                              Magnetic_Atom_List_Type& atoms, Shubnikov_Group_Type* shubnikov,
                              Magnetic_Domain_Type* domains, const Cell_Type* cell, std::string_view name) {
  s = Magnetic_Structure_Type{};
  s.Model_Name = std::string(31, ' ');
  atoms = Magnetic_Atom_List_Type{};
  if (shubnikov) *shubnikov = Shubnikov_Group_Type{};
  if (domains) *domains = Magnetic_Domain_Type{};
  Reset_Magnetic_Error();
  const int nl = std::min<int>(file.Nlines, static_cast<int>(file.Line.size()));
  if (first == 0) first = 1;
  if (last == 0 || last > nl) last = nl;
  // Lower case, no leading blanks and a fixed width of 132: the fixed column offsets used below
  // depend on all three.
  auto work = [&](int i) { return ftext::Fixed(ftext::Lower(ftext::Adjustl(file.Line[i - 1])), 132); };
  auto comment_col1 = [&](int i) { return !file.Line[i - 1].empty() && (file.Line[i - 1][0] == '!' || file.Line[i - 1][0] == '#'); };
  int ms = 0, em = 0;
  for (int i = std::max(first, 1); i <= last; ++i) {
    if (comment_col1(i)) continue;
    const std::string w = work(i);
    // The search stops at the first end line, and a later opening line replaces an earlier one.
    // With openings at 10 and 20 and an end at 30, the block is 20 to 30.
    if (Starts(w, "mag_structure")) ms = i;
    if (Starts(w, "end_mag")) {
      em = i;
      break;
    }
  }
  first = ms;
  last = em;
  if (ms == 0 || em == 0 || em < ms) {
    if (em < ms) last = 0;
    Set_Magnetic_Error(" No magnetic phase found in file!");
    return;
  }
  // The block's lines are read in 132 columns: a line with text beyond them is named.
  for (int i = ms; i <= em; ++i) {
    // Comment lines may be of any length, since nothing is read from them.
    if (comment_col1(i)) continue;
    const std::string a = ftext::Adjustl(file.Line[i - 1]);
    if (a.empty() || a[0] == '!' || a[0] == '#' || ftext::Len_Trim(a) <= 132) continue;
    Set_Magnetic_Error(" Line " + std::to_string(i) + " of the magnetic block holds text beyond column 132: " +
                       std::string(ftext::Trim(std::string_view(a).substr(0, 40))) + "...");
    return;
  }
  Init_Magnetic_Structure(s);

  // Sizes from a first look at the block.
  int nsym = 0, nset = 0, natom = 0;
  // Both keywords are looked for anywhere in the line, comments included, so nsym and natom are
  // upper bounds for what the main loop stores. nset is the run of MSYM lines directly below a
  // SYMM line, and a longer group is refused later.
  bool counted = false;
  for (int i = ms; i <= em; ++i) {
    const std::string w = work(i);
    if (w.find("symm") != std::string::npos) {
      ++nsym;
      if (!counted) {
        int c = 0;
        while (c < Max_Msym_Sets && i + 1 + c <= em && work(i + 1 + c).find("msym") != std::string::npos) ++c;
        nset = c;
        counted = c < Max_Msym_Sets;
      }
    }
    if (w.find("matom") != std::string::npos) ++natom;
  }
  if (nsym >= 1) {
    // Twice the number of operators, because a centred structure stores the image of operator k at
    // nops + k. With 4 operators, 0 to 3 are read and 4 to 7 are filled at the end.
    s.Symop_Text.assign(2 * static_cast<std::size_t>(nsym), std::string(40, ' '));
    s.Sym_Ops.assign(2 * static_cast<std::size_t>(nsym), Sym_Oper_Type{});
    if (nset >= 1) {
      s.Msymop_Text.assign(2 * static_cast<std::size_t>(nsym), std::vector<std::string>(nset, std::string(40, ' ')));
      s.Msym_Ops.assign(2 * static_cast<std::size_t>(nsym), std::vector<Magnetic_Symop_Type>(nset));
    }
  }
  Allocate_Magnetic_Atom_List(natom, atoms);
  if (domains) Init_Magnetic_Domain(*domains);

  // The group is built here and copied to the caller at the very end, so an early return leaves
  // the caller's object in its cleared state.
  Shubnikov_Group_Type shub_work;
  // The allowed and done flags let a run of like lines be taken once per context: a SYMM line
  // opens MSYM and BASR, a MATOM line opens SKP and BFCOEF, an IRREPS line opens ICOMP. A second
  // separate run in the same context matches its keyword but is passed over.
  bool shub_given = false, kvect_done = false, magdom_done = false, icomp_allowed = false;
  bool msym_allowed = false, basr_allowed = false, skp_allowed = false, bfcoef_allowed = false;
  // m and r restart at each stored SYMM line and ncoef at each MATOM line, while nops, ia, nk and
  // pop_count run over the whole block.
  int nops = 0, m = 0, r = 0, ia = 0, ncoef = 0, nk = 0, pop_count = 0;
  int at = 0;   // the line of the block being read
  Read_Why.clear();
  // A failure names the line and the file, and why the values do not read.
  auto fail = [&](const std::string& msg) {
    // With at equal to 0 the message stands alone, without a line number; this is the case once
    // the main loop is over.
    std::string where;
    if (at > 0) {
      where = ": line " + std::to_string(at) + (name.empty() ? std::string() : " of " + std::string(name));
      if (!Read_Why.empty()) where += ", " + Read_Why;
    }
    Read_Why.clear();
    std::string text = msg;
    if (!where.empty())
      while (!text.empty() && text.back() == ' ') text.pop_back();
    Set_Magnetic_Error(text + where);
  };
  // The lines of a group: from i on, each next line (comment lines passed over) that
  // begins with the keyword. Returns the first line after the group.
  auto group = [&](int i, std::string_view key, auto&& each) {
    // The first line is handed to the callback unless its keyword differs, and the end line is
    // never consumed. A result of -1 means the callback has already recorded the error, so callers
    // just return.
    int j = i;
    while (j < em) {
      const std::string w = work(j);
      if (j != i && (ftext::Len_Trim(w) == 0 || w[0] == '!' || w[0] == '#')) {
        ++j;
        continue;
      }
      if (!Starts(w, key)) break;
      at = j;
      if (!each(j, w)) return -1;
      ++j;
    }
    return j;
  };

  // A branch that reads a group moves next past all of it; otherwise the step is one line. Lines
  // with an unknown keyword are ignored without an error.
  for (int i = ms + 1; i < em;) {
    at = i;
    const std::string w = work(i);
    if (ftext::Len_Trim(w) == 0 || w[0] == '!' || w[0] == '#') {
      ++i;
      continue;
    }
    int next = i + 1;
    if (Starts(w, "magmod")) {
      // Taken from the lowered line, so the name is stored in lower case, cut at the first blank
      // and at 30 characters.
      std::string name = Tr(ftext::Adjustl(From(w, 8)));
      if (name.empty()) return fail(" Error reading magnetic model name in magnetic phase");
      s.Model_Name = ftext::Fixed(name.substr(0, name.find(' ')).substr(0, 30), 31);
    } else if (Starts(w, "mag_field")) {
      std::vector<float> v(4);
      if (!Read_Values(From(w, 10), v)) return fail(" Error reading magnetic field in magnetic phase");
      atoms.Mag_Field = v[0];
      atoms.Field_Dir = {v[1], v[2], v[3]};
      // A field above this threshold makes the closing stage replace the operators of the block by
      // those of the parent space group; a zero field leaves them alone.
      if (v[0] > 1.0e-4f) atoms.Field_Induced = true;
    } else if (Starts(w, "lattice")) {
      const std::string t = Tr(ftext::Adjustl(From(w, 9))).substr(0, 2);
      if (t.empty()) return fail(" Error reading lattice type in magnetic phase");
      // A leading minus marks a centre of symmetry: "-c" gives Centred 2 with lattice C, "c" gives
      // Centred 1, and a lone "-" falls back to P.
      if (t[0] != '-') {
        s.Centred = 1;
        s.Latt = std::string(1, ftext::Upper(t[0]));
      } else {
        s.Centred = 2;
        s.Latt = std::string(1, t.size() > 1 ? ftext::Upper(t[1]) : 'P');
      }
    } else if (Starts(w, "spherical")) {
      // SKP lines look at the frame when they are read, so this keyword has to come before them to
      // take effect.
      s.Frame = ftext::Fixed("Spherical_Frame", 15);
      // The error is recorded but reading goes on. The SKP branch tests cell before converting,
      // and the check after the loop ends the call.
      if (!cell) fail(" Cell argument is needed when Spherical components are used for Fourier Coefficients!");
    } else if (Starts(w, "magcent")) {
      // With the value 2 the moment operators are copied unchanged to the centre images; with 1
      // their rotation and phase change sign.
      s.Mag_Centred = 2;
    } else if (Starts(w, "kvect")) {
      if (!kvect_done) {
        kvect_done = true;
        next = group(i, "kvect", [&](int, const std::string& l) {
          std::vector<float> v(3);
          if (nk >= Max_Mag_Kvec || !Read_Values(From(l, 6), v)) {
            fail(nk >= Max_Mag_Kvec ? " Too many propagation vectors, the maximum allowed is 12!"
                                    : " Error reading propagation vectors");
            return false;
          }
          s.Kvec[nk++] = {v[0], v[1], v[2]};
          return true;
        });
        if (next < 0) return;
      }
    } else if (Starts(w, "magdom")) {
      if (domains && !magdom_done) {
        magdom_done = true;
        Magnetic_Domain_Type& d = *domains;
        int nd = 0;
        next = group(i, "magdom", [&](int at, const std::string& l) {
          if (nd >= Max_Mag_Domains) {
            fail(" Error reading magnetic S-domains: more than 24 domains");
            return false;
          }
          if (l.find("twin") != std::string::npos) d.Twin = true;
          // The MAGDOMT form holds a space operator with an optional fourth item, the plain form a
          // moment operator with a phase. The text starts after the keyword and one separator and
          // ends at the colon; the populations follow the colon.
          const bool opform = Starts(l, "magdomt");
          const std::size_t colon = l.find(':');
          if (colon == std::string::npos) {
            fail(" Error reading magnetic S-domains");
            return false;
          }
          const std::size_t start = opform ? 8 : 7;
          std::string op = start < colon ? l.substr(start, colon - start) : std::string();
          float c = 0.0f;
          if (opform) {
            std::vector<std::size_t> commas;
            for (std::size_t k = 0; k < op.size(); ++k)
              if (op[k] == ',') commas.push_back(k);
            // Three commas mean that a fourth item follows the operator. It is cut off here,
            // because the operator reader is given the three components alone.
            if (commas.size() == 3) {
              float x = 0.0f;
              const std::string tail = op.substr(commas[2] + 1);
              if (ftext::Len_Trim(tail) && fortio::Read_List(tail, x).ok() && std::isfinite(x)) c = x;
              op = op.substr(0, commas[2]);
            }
            // [operator text: magnetic-block]
            Sym_Oper_Type read;
            std::vector<std::string> notes;
            std::string why;
            if (!Read_Operator_Text(op, "", at, read, notes, why)) {
              fail(" Error reading magnetic S-domains: " + why);
              return false;
            }
            for (const std::string& n : notes) Add_Structure_IO_Note(" => " + n);
            d.Domain_Matrix[nd] = read.Rot;
            d.Domain_Shift[nd] = {};
            d.Operator_Form = true;
          } else {
            Magnetic_Symop_Type ms_op;
            if (!Read_Msym(op, ms_op)) {
              fail(" Error reading magnetic S-domains");
              return false;
            }
            d.Domain_Matrix[nd] = ms_op.Rot;
            c = ms_op.Phase;
            d.Domain_Shift[nd] = {};
            d.Operator_Form = false;
          }
          if (Symmetry_Error) {
            fail(" Error reading magnetic S-domains");
            return false;
          }
          // A phase or fourth item above 0.001 asks for two populations on the line instead of
          // one. A first line "magdom u,v,w,1 : 0.6 0.4" thus fills Pop[0] with 0.6 and 0.4,
          // labelled magdom01 and magdom02.
          d.Chirality = c > 0.001f;
          std::vector<float> pops(d.Chirality ? 2 : 1);
          if (!Read_Values(l.substr(colon + 1), pops)) {
            fail(" Error reading magnetic S-domains");
            return false;
          }
          d.Pop[nd][0] = pops[0];
          d.Lab[nd][0] = fortio::Format("(a,i2.2)", "magdom", ++pop_count);
          if (d.Chirality) {
            d.Pop[nd][1] = pops[1];
            d.Lab[nd][1] = fortio::Format("(a,i2.2)", "magdom", ++pop_count);
          }
          d.Lab[nd][0] = ftext::Fixed(d.Lab[nd][0], 10);
          d.Lab[nd][1] = ftext::Fixed(d.Lab[nd][1], 10);
          d.Num_Domains = ++nd;
          return true;
        });
        if (next < 0) return;
      }
    } else if (Starts(w, "irreps")) {
      std::vector<int> n1(1);
      // The line is read twice, since its first number tells how many follow. "irreps 2 3 -2"
      // gives two irreps with 3 and -2 basis functions; the negative sign means that imaginary
      // parts are given on BASI lines, and the size is the absolute value.
      if (!Read_Ints(From(w, 7), n1) || n1[0] < 0 || n1[0] > Max_Mag_Irreps)
        return fail(" Error reading number of irreducible representations");
      std::vector<int> v(1 + static_cast<std::size_t>(n1[0]));
      if (!Read_Ints(From(w, 7), v)) return fail(" Error reading number of basis functions of irreducible representations");
      s.Num_Irreps = n1[0];
      for (int k = 0; k < n1[0]; ++k) {
        if (v[k + 1] < -Max_Mag_Basf || v[k + 1] > Max_Mag_Basf)
          return fail(" Error reading number of basis functions of irreducible representations");
        s.Num_Basf[k] = v[k + 1];
      }
      icomp_allowed = true;
    } else if (Starts(w, "icomp")) {
      if (icomp_allowed) {
        icomp_allowed = false;
        int ir = 0;
        next = group(i, "icomp", [&](int, const std::string& l) {
          // One line serves one irrep, in order; surplus lines are consumed without being read.
          if (ir >= s.Num_Irreps) return true;
          std::vector<int> v(static_cast<std::size_t>(std::abs(s.Num_Basf[ir])));
          if (!Read_Ints(From(l, 6), v)) {
            fail(" Error reading real/imaginary indicators of BF coeff. of irreducible representations");
            return false;
          }
          for (std::size_t k = 0; k < v.size(); ++k) s.Basf_Imag[k][ir] = v[k];
          ++ir;
          return true;
        });
        if (next < 0) return;
      }
    } else if (Starts(w, "shubnikov")) {
      // The symbol is taken from the raw line because the working copy has lost its upper case
      // letters.
      const std::string& raw = file.Line[i - 1];
      const std::string sym = ftext::Adjustl(ftext::Adjustl(raw).size() > 9 ? ftext::Adjustl(raw).substr(9) : std::string());
      Set_Shubnikov_From_Symbol(ftext::Fixed(sym, 30), shub_work, s);
      // From here on SYMM, MSYM and BASR lines are skipped: the symbol takes their place.
      shub_given = true;
      if (Mag_Error) return;
    } else if (Starts(w, "symm")) {
      if (!shub_given && nops < nsym) {
        s.Symop_Text[nops] = ftext::Fixed(w.substr(4, 40), 40);
        // [operator text: magnetic-block]
        Sym_Oper_Type read;
        std::vector<std::string> notes;
        std::string why;
        if (!Read_Operator_Text(Tr(s.Symop_Text[nops]), "", i, read, notes, why)) return fail(" " + why);
        for (const std::string& n : notes) Add_Structure_IO_Note(" => " + n);
        ++nops;
        // MSYM and BASR lines that follow belong to this operator, so their counters start again.
        m = 0;
        r = 0;
        msym_allowed = basr_allowed = true;
      }
    } else if (Starts(w, "msym")) {
      if (!shub_given && msym_allowed && nops >= 1) {
        msym_allowed = false;
        next = group(i, "msym", [&](int, const std::string& l) {
          if (m >= nset) {
            fail(" Too many MSYM operators for symmetry operator #" + fortio::Format("(i3)", nops));
            return false;
          }
          s.Msymop_Text[nops - 1][m++] = ftext::Fixed(l.substr(4, 40), 40);
          return true;
        });
        if (next < 0) return;
        // One count serves all operators, and the last group read sets it, so the operators of a
        // block need equal numbers of MSYM lines.
        s.Num_Msym_Sets = m;
      }
    } else if (Starts(w, "basr")) {
      if (!shub_given && basr_allowed && nops >= 1) {
        basr_allowed = false;
        // The group helper does not fit here, as a BASR line may be followed by a BASI line with
        // another keyword.
        int j = i;
        while (j < em) {
          const std::string l = work(j);
          if (j != i && (ftext::Len_Trim(l) == 0 || l[0] == '!' || l[0] == '#')) {
            ++j;
            continue;
          }
          if (!Starts(l, "basr")) break;
          ++r;
          const std::string where = fortio::Format("(i3)", r) + " for symmetry operator # " + fortio::Format("(i3)", nops);
          if (r > s.Num_Irreps || nops > Max_Mag_Basf_Ops)
            return fail(" Error reading basis fuctions (BASR) of irrep " + where);
          const int nb = std::abs(s.Num_Basf[r - 1]);
          std::vector<float> re(3 * static_cast<std::size_t>(nb)), im(re.size(), 0.0f);
          if (!Read_Values(From(l, 5), re)) return fail(" Error reading basis fuctions (BASR) of irrep " + where);
          if (s.Num_Basf[r - 1] < 0) {
            // The imaginary parts must stand on the very next line; a comment or blank line
            // between the two is an error.
            ++j;
            const std::string b = j < em ? work(j) : std::string();
            if (!Starts(b, "basi")) return fail(" Lacking BASI keyword of irrep " + where);
            if (!Read_Values(From(b, 5), im)) return fail(" Error reading basis fuctions (BASI) of irrep " + where);
          }
          // Values come in threes, one triple per basis function: with two functions, values 0 to
          // 2 belong to the first and 3 to 5 to the second. The imaginary part is 0 unless a BASI
          // line gave it.
          for (int k = 0; k < nb; ++k)
            for (int c = 0; c < 3; ++c) s.Basf_At(c, k, nops - 1, r - 1) = {re[3 * k + c], im[3 * k + c]};
          ++j;
        }
        next = j;
      }
    } else if (Starts(w, "matom")) {
      if (ia >= natom) return fail(" Error reading magnetic atom #" + fortio::Format("(i4)", ia + 1));
      // Read from the raw line so that the label and the form factor symbol keep their case.
      const std::string raw = ftext::Fixed(ftext::Adjustl(file.Line[i - 1]), 256);
      const std::string args = raw.substr(5);
      std::string label(10, ' '), sfac(4, ' ');
      float x = 0, y = 0, z = 0, b = 0, occ = 0;
      if (!Read_Status(fortio::Read_List(args, fortio::Chars{label, 10}, fortio::Chars{sfac, 4}, x, y, z, b, occ)))
        return fail(" Error reading magnetic atom #" + fortio::Format("(i4)", ia + 1));
      Magnetic_Atom_Type& a = atoms.Atoms[ia++];
      a.Label = ftext::Fixed(label, 10);
      a.Sfac_Symbol = ftext::Fixed(sfac, 4);
      a.X = {x, y, z};
      a.Biso = b;
      a.Occ = occ;
      a.N_Sk = 0;
      // SKP and BFCOEF lines share this counter, so the limit on coefficients holds for both kinds
      // together within an atom.
      ncoef = 0;
      skp_allowed = bfcoef_allowed = true;
    } else if (Starts(w, "skp")) {
      if (ia == 0) return fail(" Error reading Fourier Coefficient #  1: no magnetic atom before it");
      if (skp_allowed) {
        skp_allowed = false;
        Magnetic_Atom_Type& a = atoms.Atoms[ia - 1];
        next = group(i, "skp", [&](int, const std::string& l) {
          if (ncoef >= kMax_Mag_Sk) {
            fail(" Too many Fourier Coefficients, the maximum allowed is 12! ");
            return false;
          }
          // The nine values are the number of the propagation vector, the matrix number, three
          // real and three imaginary components, and the phase.
          std::vector<float> v(9);
          // Written as a negated range so that a NaN, which fails every comparison, is refused
          // before the conversion to int below.
          if (!Read_Values(From(l, 4), v) || !(v[0] >= 1 && v[0] <= 12)) {
            fail(" Error reading Fourier Coefficient #" + fortio::Format("(i3)", ncoef + 1));
            return false;
          }
          const int ik = static_cast<int>(v[0]) - 1;
          // Converting a float outside the range of int is undefined, so a huge or non-finite
          // matrix number becomes 0.
          a.Imat[ik] = std::isfinite(v[1]) && std::fabs(v[1]) < 1e6f ? static_cast<int>(v[1]) : 0;
          a.Mphask[ik] = v[8];
          Vec3f rk{v[2], v[3], v[4]}, ik_{v[5], v[6], v[7]};
          // The spherical values are kept as given, and Rk and Ik receive the converted ones, so
          // later code finds cell components there in either frame.
          if (Starts(s.Frame, "Spherical") && cell) {
            a.Rk_Spher[ik] = rk;
            a.Ik_Spher[ik] = ik_;
            auto to_cell = [&](const Vec3f& sph) {
              const Vec3f c = Get_Cartesian_From_Spherical(sph[0], sph[1], sph[2], "D");
              // This step gives components in units of the cell edges; multiplying by the edge
              // lengths then refers them to unit vectors along the axes.
              const Vec3f f = Mul(cell->Orth_Cr_cel, c);
              return Vec3f{f[0] * cell->Lengths[0], f[1] * cell->Lengths[1], f[2] * cell->Lengths[2]};
            };
            rk = to_cell(rk);
            ik_ = to_cell(ik_);
          }
          a.Rk[ik] = rk;
          a.Ik[ik] = ik_;
          a.N_Sk = ++ncoef;
          return true;
        });
        if (next < 0) return;
      }
    } else if (Starts(w, "chi")) {
      if (ia == 0) return fail(" Error reading Local Susceptibility Coefficient for atom #  0");
      std::vector<float> v(6);
      if (!Read_Values(From(w, 4), v))
        return fail(" Error reading Local Susceptibility Coefficient for atom #" + fortio::Format("(i3)", ia));
      Magnetic_Atom_Type& a = atoms.Atoms[ia - 1];
      for (int k = 0; k < 6; ++k) a.Chi[k] = v[k];
      // Isotropic means three equal leading terms and vanishing others: 0.2 0.2 0.2 0 0 0 is
      // "isotr", while 0.2 0.2 0.3 0 0 0 is "aniso".
      const bool iso = std::fabs(v[0] - v[1]) < 1e-5f && std::fabs(v[1] - v[2]) < 1e-5f &&
                       std::fabs(v[3]) + std::fabs(v[4]) + std::fabs(v[5]) < 1e-5f;
      a.Chi_Type = iso ? "isotr" : "aniso";
    } else if (Starts(w, "bfcoef")) {
      if (ia == 0) return fail(" Error reading Coefficient of Basis Functions #  1: no magnetic atom before it");
      if (bfcoef_allowed) {
        bfcoef_allowed = false;
        Magnetic_Atom_Type& a = atoms.Atoms[ia - 1];
        next = group(i, "bfcoef", [&](int j, const std::string& l) {
          // Each line of the group is echoed to unit 6 with its line number before it is checked,
          // so a refused line is printed too.
          units::Write_Record(6, fortio::Format("(i6)", j) + "  -> " + Tr(l));
          const std::string msg = " Error reading Coefficient of Basis Functions #" + fortio::Format("(i3)", ncoef + 1);
          if (ncoef >= kMax_Mag_Sk) {
            fail(" Too many sets of Coefficients, the maximum allowed is 12! ");
            return false;
          }
          // The vector and irrep numbers are read first because the irrep fixes how many values
          // the line must hold. For an irrep 2 with two functions, "bfcoef 1 2 0.5 0.3 0.25"
          // stores coefficients 0.5 and 0.3 and phase 0.25 for vector 1.
          std::vector<int> two(2);
          if (!Read_Ints(From(l, 7), two) || two[0] < 1 || two[0] > 12 || two[1] < 1 || two[1] > std::max(s.Num_Irreps, 0)) {
            fail(msg);
            return false;
          }
          const int nb = std::abs(s.Num_Basf[two[1] - 1]);
          std::vector<float> v(3 + static_cast<std::size_t>(nb));
          if (!Read_Values(From(l, 7), v)) {
            fail(msg);
            return false;
          }
          const int ik = two[0] - 1;
          a.Imat[ik] = two[1];
          for (int k = 0; k < nb; ++k) a.Cbas[ik][k] = v[2 + k];
          a.Mphask[ik] = v[2 + nb];
          a.N_Sk = ++ncoef;
          return true;
        });
        if (next < 0) return;
      }
    }
    i = next;
  }
  if (Mag_Error) return;   // a "spherical" line without a cell
  at = 0;   // what follows is of no one line

  // Moments induced by a field: the operators of the parent space group.
  if (atoms.Field_Induced) {
    // The whole file is searched, not just the block, since the space group line may stand outside
    // it. The first group that reads without error replaces the lattice, the operators and their
    // moment texts.
    for (int i = 1; i <= nl; ++i) {
      const std::string w = work(i);
      if (!(Starts(w, "spg") || Starts(w, "spaceg"))) continue;
      const std::string raw = ftext::Adjustl(file.Line[i - 1]);
      const std::size_t b = raw.find(' ');
      Space_Group_Type spg;
      Set_SpaceGroup(b == std::string::npos ? std::string() : Tr(ftext::Adjustl(raw.substr(b))), spg);
      if (Symmetry_Error) break;
      s.Centred = spg.Centred;
      s.Mag_Centred = 1;
      s.Latt = std::string(1, spg.HM_Symbol.empty() ? 'P' : spg.HM_Symbol[0]);
      const int n = std::min<int>(spg.Num_Reduced_Ops, static_cast<int>(spg.Operators.size()));
      const std::size_t size = static_cast<std::size_t>(spg.Centred == 2 ? 2 * n : n);
      s.Symop_Text.assign(size, std::string(40, ' '));
      s.Sym_Ops.assign(size, Sym_Oper_Type{});
      s.Msymop_Text.assign(size, std::vector<std::string>(1, std::string(40, ' ')));
      s.Msym_Ops.assign(size, std::vector<Magnetic_Symop_Type>(1));
      for (int k = 0; k < n; ++k) {
        s.Symop_Text[k] = ftext::Fixed(spg.Operator_Texts[k].substr(0, 40), 40);
        std::string t = Get_Symop_Text(spg.Operators[k].Rot, spg.Operators[k].Tr);
        // The moment operator takes the form of the space operator with other letters and zero
        // phase: "-x,y,-z" becomes "-u,v,-w, 0.0".
        for (char& c : t) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
        s.Msymop_Text[k][0] = ftext::Fixed(t + ", 0.0", 40);
      }
      nops = n;
      s.Num_Msym_Sets = 1;
      // A single propagation vector is counted in this case, however many KVECT lines there were.
      nk = 1;
      break;
    }
  }
  // Magnetic form factors.
  for (Magnetic_Atom_Type& a : atoms.Atoms)
    if (const int k = Magnetic_Form_Factor_Index(ftext::Upper(ftext::Fixed(a.Sfac_Symbol, 4)))) a.Indices[0] = k;
  s.Num_Ops = nops;
  s.Num_Kvec = nk;
  // An error left from earlier symmetry calls would otherwise stop the loop below at its first
  // operator.
  Reset_Symmetry_Error();
  for (int k = 0; k < nops; ++k) {
    // [operator text: magnetic-block] (read by the rule at their lines, or the group's own)
    Read_Symop_Text(Tr(s.Symop_Text[k]), 1, s.Sym_Ops[k].Rot, &s.Sym_Ops[k].Tr);
    if (Symmetry_Error) break;
    for (int j = 0; j < s.Num_Msym_Sets && k < static_cast<int>(s.Msym_Ops.size()); ++j)
      if (!Read_Msym(Tr(s.Msymop_Text[k][j]), s.Msym_Ops[k][j])) break;
    if (Symmetry_Error) break;
  }
  if (Symmetry_Error) return fail(" Error reading symmetry: " + Tr(Symmetry_Error_Message));
  // Following (R, t) by the inversion at the origin gives (-R, -t), and that is the image stored
  // at nops + k. The size test guards arrays without room for the second half.
  if (s.Centred == 2 && static_cast<int>(s.Sym_Ops.size()) >= 2 * nops) {
    for (int k = 0; k < nops; ++k) {
      Mat3i rot = s.Sym_Ops[k].Rot;
      for (auto& row : rot)
        for (int& x : row) x = -x;
      const Vec3f& t = s.Sym_Ops[k].Tr;
      s.Sym_Ops[nops + k] = {rot, Reduce_Modulo_Lattice(Vec3f{-t[0], -t[1], -t[2]})};
      s.Symop_Text[nops + k] = ftext::Fixed(Get_Symop_Text(s.Sym_Ops[nops + k].Rot, s.Sym_Ops[nops + k].Tr), 40);
      for (int j = 0; j < s.Num_Msym_Sets && nops + k < static_cast<int>(s.Msym_Ops.size()); ++j) {
        Magnetic_Symop_Type op = s.Msym_Ops[k][j];
        if (s.Mag_Centred == 1) {
          for (auto& row : op.Rot)
            for (int& x : row) x = -x;
          op.Phase = -op.Phase;
        }
        s.Msym_Ops[nops + k][j] = op;
      }
    }
  }
  s.Lat_Trans = {};
  const char L = s.Latt.empty() ? 'P' : s.Latt[0];
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  // Num_Lat counts the zero translation kept at index 0, so the centring vectors start at index 1.
  // P and any letter not listed have that one alone.
  switch (L) {
    case 'A': s.Num_Lat = 2, s.Lat_Trans[1] = {0, h, h}; break;
    case 'B': s.Num_Lat = 2, s.Lat_Trans[1] = {h, 0, h}; break;
    case 'C': s.Num_Lat = 2, s.Lat_Trans[1] = {h, h, 0}; break;
    case 'I': s.Num_Lat = 2, s.Lat_Trans[1] = {h, h, h}; break;
    case 'R': s.Num_Lat = 3, s.Lat_Trans[1] = {t2, t1, t1}, s.Lat_Trans[2] = {t1, t2, t2}; break;
    case 'F': s.Num_Lat = 4, s.Lat_Trans[1] = {0, h, h}, s.Lat_Trans[2] = {h, 0, h}, s.Lat_Trans[3] = {h, h, 0}; break;
    default: s.Num_Lat = 1; break;
  }
  // Lattice translations count in the multiplicity: 4 operators with a centre and an F lattice
  // give 2 * 4 * 4 = 32.
  s.Multip = s.Centred == 1 ? nops * s.Num_Lat : s.Centred == 2 ? 2 * nops * s.Num_Lat : 0;
  // Passing this pointer makes the SHUBNIKOV line compulsory. Without the line the call ends in
  // error, although the structure and atoms are already filled.
  if (shubnikov) {
    if (shub_given)
      *shubnikov = shub_work;
    else
      fail(" Shubnikov Group has not been provided ");
  }
}

}  // namespace gemlat
