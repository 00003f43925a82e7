// sifterc: one reduction run, from the control file (or the console's answers) to the
// listing, the integrated-intensity file and the reject file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "platform/os/command_line.h"
#include "platform/text/line_text.h"
#include "lib/cell/cell_io.h"
#include "lib/cell/cell_types.h"
#include "lib/instrument/sxtal_geometry.h"
#include "lib/magnetic/kvector_groups.h"
#include "lib/math/general_maths.h"
#include "lib/reflections/reciprocal_asu.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/os/os.h"
#include "platform/units/text_file.h"
#include "platform/units/unit_faults.h"
#include "platform/units/units.h"
#include "tools/sifterc/sifterc.h"

namespace sifterc {
namespace {

// The first lines that are not blank hold five numbers or more separated by blanks, with
// three whole numbers first (h k l) and not in fixed columns.
bool Looks_Like_Free_Format(const std::vector<std::string>& lines) {
  // Up to three non-blank lines are judged, and seen counts those that passed. A first line "1 0 0
  // 125.3 4.1" passes, while "1 0 0 125.3" fails for having four numbers. A file of blank lines
  // leaves seen at 0 and gives false, so Main prints no hint for it.
  int seen = 0;
  for (const std::string& raw : lines) {
    if (seen == 3) break;
    std::istringstream in(raw);
    std::vector<double> v;
    std::string w;
    while (in >> w) {
      double x = 0;
      // One word that Free_Number refuses rejects the whole file. Words are split at white space
      // alone, so values joined by commas stay a single word and are refused here.
      if (!Free_Number(w, x)) return false;
      v.push_back(x);
    }
    if (v.empty()) continue;
    // The size is tested first because v[0] to v[2] exist only when enough numbers were read.
    // Whole means the value, not the spelling: "1.0" passes as an index and "1.5" does not.
    if (v.size() < 5 || v[0] != std::floor(v[0]) || v[1] != std::floor(v[1]) || v[2] != std::floor(v[2])) return false;
    ++seen;
  }
  return seen > 0;
}

}  // namespace

namespace {

std::string Padded(std::string s, std::size_t n) {
  // The resize works both ways: a short text is filled with blanks and a longer one is cut to n
  // characters.
  s.resize(n, ' ');
  return s;
}

std::string F(const char* fmt, double v) {
  char buf[64];
  // The format must be one for a double, since v is passed as one; counts given as int are
  // converted at the call, which is why they are printed with "%6.0f" or "%10.0f". Text beyond 63
  // characters would be cut by the buffer size.
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Indices and their negatives
// therefore round to opposite values, which keeps h and -h a pair.
int Nint(float x) { return static_cast<int>(std::lround(x)); }

std::array<int, 3> Nint3(const std::array<float, 3>& h) { return {Nint(h[0]), Nint(h[1]), Nint(h[2])}; }

bool Integral(const std::array<float, 3>& h, float eps) {
  // The distance to the nearest whole number is compared, so both sides count alike: with eps
  // 0.01, 1.995 and 2.005 pass and 1.98 fails. One index outside the tolerance is enough to reject
  // the triple.
  for (float x : h)
    if (std::fabs(x - std::round(x)) > eps) return false;
  return true;
}

// The text is empty rather than absent for an ordinary group, because the layouts that use it end
// in a text item which needs a value. The leading blank parts the label from the number before it.
const char* Dubious_Label(int dubious) { return dubious ? " <- Dubious reflection" : ""; }

// The lines of a file as the other readers of the suite take them: LF, CR LF and a lone CR
// end a line.
std::vector<std::string> Read_Lines(const std::string& path, bool& ok) {
  std::vector<std::string> lines;
  ok = units::Read_Whole_Lines(path, lines);
  return lines;
}

// An output file written on a unit, which takes the place of its old one whole at the end of
// a run that succeeds and is dropped when the run stops early.
struct Output_File {
  // A unit of -1 means that nothing is open. Flushed, Finish and Drop all test for it, so they may
  // be called in any state and more than once.
  int unit = -1;
  std::string failure;   // why it could not be put in place
  bool Open(int u, const std::string& p, int& error) {
    unit = u;
    error = units::Open_Replacement(u, p, {.action = "write"});
    // The number is forgotten after a failed opening, so the destructor does not close, with
    // deletion, a unit this object never opened.
    if (error != 0) unit = -1;
    return error == 0;
  }
  // The first failed write says why (a full disk, a file-size limit), else the last call.
  bool Noted(bool ok) {
    if (!ok) failure = units::First_Write_Failure() ? units::First_Write_Failure()->message : units::Last_Message();
    return ok;
  }
  // Every record on the disk: false (and why) when a write failed.
  bool Flushed() { return unit < 0 || Noted(units::Flush(unit) == 0); }
  bool Finish() {
    if (unit < 0) return true;
    const bool ok = Noted(units::Close(unit) == 0);
    // The unit is given up whether or not the closing succeeded. The destructor then finds -1 and
    // leaves the finished file alone.
    unit = -1;
    return ok;
  }
  void Drop() {
    if (unit < 0) return;
    // Closing with "delete" discards the replacement being written. That is the opposite end to
    // Finish, which closes without it, and a file goes through one of the two, never both.
    units::Close(unit, "delete");
    unit = -1;
  }
  // The destructor is what lets Main return from any step without cleaning up: whatever was opened
  // and not finished by then is dropped here. A new early return needs no code of its own for the
  // files.
  ~Output_File() { Drop(); }
};

// The state of one run, filled in a fixed order by Main: options, reflections, space group, cell
// and twin law, then the group of the propagation vector. The lambdas and writers index list by
// position, so it must not be reordered or resized once the reduction has begun.
struct Run {
  std::istream& in;
  std::ostream& screen;
  Reduction_Options opt;
  Twin_Law twin;
  std::vector<Reflection> list;
  Reflection_File_Extras extras;
  gemlat::Space_Group_Type spg, domain_spg;
  // Set after domain_spg has been built from the twin block's own symbol. Until then
  // Write_Int_File passes a null group to Get_Twin_Contributions rather than the address of an
  // unset one.
  bool has_domain_spg = false;
  gemlat::Cell_Type cell;
  // Filled in Main only when there is a propagation vector, so code that reads the arms must stand
  // behind has_kvec.
  gemlat::Kvector_Group_Type gk;
  // The last line of the control file, or in a console run the latest answer. It is quoted by
  // Bad_Answer and by the message for too few reflections.
  std::string last_control_line;
  Output_File out, intf, rej;
  bool interactive = false;
  // May stay empty when the run stops; Run_Sifterc then falls back on the last message shown on
  // the screen.
  std::string failure;   // what stopped the run, when it is known

  Run(std::istream& i, std::ostream& s) : in(i), screen(s) {}

  bool Answer(std::string& line) {
    if (!std::getline(in, line)) return false;
    // Input with CR LF line ends leaves the CR on the line, where it would become part of a file
    // name or a symbol, so it is removed before the line is kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    last_control_line = line;
    return true;
  }
  // Free-format numbers of the answer, which may continue on further lines.
  bool Answer_Numbers(int n, float* v) {
    int got = 0;
    // Lines are read until n numbers are found. Nine matrix elements may come as three lines of
    // three or as one line of nine; a blank line adds nothing and the next is read. Numbers beyond
    // the n-th on a line are ignored.
    while (got < n) {
      std::string line;
      if (!Answer(line)) return false;
      // Commas become blanks, so two commas in a row part two numbers like one and do not stand
      // for a skipped value: "0.5,,0" gives two numbers, and a third is awaited on the next line.
      for (char& c : line)
        if (c == ',' || c == '\t') c = ' ';
      std::istringstream is(line);
      std::string item;
      while (got < n && is >> item) {
        double x = 0;
        // A word that is no number ends the reading with v partly filled. The callers stop the run
        // on false, so the partial values are not used.
        if (!Free_Number(item, x)) return false;
        v[got++] = static_cast<float>(x);
      }
    }
    return true;
  }
  int Bad_Answer() {
    screen << " => Error reading the answer: " << ftext::Trim_Line(last_control_line) << "\n";
    // The status is returned here so that a caller can report and stop in one statement.
    return 1;
  }

  int Ask_Run_Questions();
  int Main(const std::string& argument);
  void Listing_Head();
  void Write_Groups(const Reduction_Summary& red, const std::vector<std::array<int, 3>>& member_h,
                    const std::vector<int>& member_arm);
  void Write_Int_File(Reduction_Summary& red, int& rejected, double& rejected_sum);
  int Arm_Of(const std::array<float, 3>& h, std::array<int, 3>& H) const;
};

int Run::Ask_Run_Questions() {
  std::string line;
  screen << " => Give the name of the input file: \n";
  if (!Answer(line)) return Bad_Answer();
  opt.reflection_file = line.substr(0, 256);
  screen << " => Give the code of the output file (xx for xx.out,xx.int): \n";
  if (!Answer(line)) return Bad_Answer();
  opt.output_code = line.substr(0, 256);
  screen << " => Is there a propagation vector?:\n";
  if (!Answer(line)) return Bad_Answer();
  // Only the first character decides: an empty answer, or one that starts with a blank, counts as
  // no.
  if (!line.empty() && (line[0] == 'y' || line[0] == 'Y')) {
    screen << " => Give the propagation vector: \n";
    if (!Answer_Numbers(3, opt.kvec.data())) return Bad_Answer();
    opt.has_kvec = true;
  }
  screen << " => Do you want to change the indexation?:\n";
  if (!Answer(line)) return Bad_Answer();
  if (!line.empty() && (line[0] == 'y' || line[0] == 'Y')) {
    screen << " => Give the transformation matrix (by rows):\n";
    // The nine numbers go in row by row, so the first three give the new h from the old h, k and
    // l.
    if (!Answer_Numbers(9, opt.trans.data())) return Bad_Answer();
    opt.has_trans = true;
  }
  screen << " => Raw data (hkl F2 sigma - 1) or angles also given ( hkl F2 sigma twotheta, .. -2): \n";
  float kind = 0;
  // The kind is read as a real and must be whole, so "2" and "2.0" both serve. The limit of 1e9
  // keeps the conversion to int within its range. The kinds themselves are not checked here: one
  // outside 0 to 9 reads no reflections, and Main then stops for having too few.
  if (!Answer_Numbers(1, &kind) || kind != std::floor(kind) || std::fabs(kind) > 1e9)
    return Bad_Answer();
  opt.hkl_type = static_cast<int>(kind);
  return 0;
}

// The arm of the star of k whose vector leaves h integral, with the integral part; 0 when
// no arm does (H is then h rounded).
int Run::Arm_Of(const std::array<float, 3>& h, std::array<int, 3>& H) const {
  // The arms are tried in order and the first that fits wins. With an arm (0.5, 0, 0), the
  // reflection (1.5, 0, 2) leaves (1, 0, 2), which is integral and becomes H. The result is the
  // arm's number from 1, which keeps 0 free for reflections that fit none.
  for (int l = 0; l < gk.Num_Arms; ++l) {
    const std::array<float, 3> d = {h[0] - gk.Arms[l][0], h[1] - gk.Arms[l][1], h[2] - gk.Arms[l][2]};
    if (Integral(d, opt.epsil)) {
      H = Nint3(d);
      return l + 1;
    }
  }
  H = Nint3(h);
  return 0;
}

void Run::Listing_Head() {
  // Besides writing the head, this method scales the reflections and transforms the propagation
  // vector in place. It must run once, after the reading and before the vector's group is set and
  // the reduction starts; a second call would apply both changes again.
  const int u = out.unit;
  units::Write(u, "(A)", "       ===============================");
  units::Write(u, "(A)", "       DATA REDUCTION PROGRAM: sifterc");
  units::Write(u, "(A)", "       ===============================");
  units::Write(u, "(A)", "          Version 1.0 (30-5-2006)");
  units::Write(u, "(A)", "       ");
  if (opt.file_mode) units::Write(u, "(A,A)", " Control file: ", ftext::Trim_Line(opt.control_file));
  else units::Write(u, "(A)", " Control file: interactive");
  units::Write(u, "(A,A)", " Input   file: ", ftext::Trim_Line(opt.reflection_file));
  const std::string code = ftext::Trim_Line(opt.output_code);
  units::Write(u, "(A,A)", " Output  file: ", code + ".out");
  units::Write(u, "(A,A)", " Reflex  file: ", code + ".int");
  units::Write(u, "(A,A,/,/)", " Reject  file: ", code + ".rej");
  std::vector<std::string> d;
  // One set of lines for each kind that can be read. For any other kind d stays empty and nothing
  // is written, though Main does not come this far with such a kind because no reflections were
  // read.
  switch (opt.hkl_type) {
    case 0: d = {" Format of the reflections file =>  ShelX-like format h k l intens sigma (3i4,2f8.2)"}; break;
    case 1: d = {" Format of the reflections file =>  FREE format:  h k l intens sigma "}; break;
    case 2:
      d = {" Data from VARN7 (two lines per reflection) *.fsq           ",
           " Format of the reflections file =>  (i6,3f7.3,2f10.2,3f8.2) ",
           " For reading the items: Numor, h k l Int Sigma gamma nu phi"};
      break;
    case 3:
      d = {" Data in Rivano *.int format           ", " Format of the reflections read in the file ",
           " For reading the items:  h k l Int Sigma angles(1:4)"};
      break;
    case 4:
      d = {" Data from VARN7 (1 line per reflection) *.col (hkl-integer)      ",
           " Format of the reflections file =>  (i6,3i4,2f10.2,4f8.2) ",
           " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
      break;
    case 5:
      d = {" Data from VARN7 (1 line per reflection) *.col (hkl-real)",
           " Format of the reflections file =>  (i6,3f6.2,f8.0,f4.0,4f8.2) ",
           " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
      break;
    case 6:
      d = {" Data from VARN7 (1 line per reflection) *.col (hkl-real) 8K9-MRQ",
           " Format of the reflections file =>  (i4,3f6.2,2f10.2,4f8.2) ",
           " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
      break;
    case 7:
      d = {" Data from SXD in format adequate for Rivano",
           " Format of the reflections file => " + ftext::Trim_Line(extras.layout),
           opt.has_kvec ? " For reading:  h k l ivk Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "
                        : " For reading:  h k l Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "};
      break;
    case 8:
      d = {" Data from R5 file (1 line per reflection) *.bpbres (hkl-real) R5-KES",
           " (Warning: if the orientation of the crytal is not in a  ",
           "  symmetry direction, use 'P 1' as space group)",
           " Format of the Flipping Ratio reflections file =>  (i8,6f8.3,2f10.2) ",
           " For reading the items: Numor, h k l omega gamma nu R Sigma(R) "};
      break;
    case 9:
      d = {" Data from Modified VARN7 (1 line per reflection) *.col (hkl-real)",
           " Format of the reflections file =>  (i6,3f10.4,2f10.2,4f8.2) ",
           " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
      break;
    default: break;
  }
  // The last line of the description ends with an extra line feed, which leaves one blank line
  // before the count whatever the number of lines in d.
  for (std::size_t i = 0; i < d.size(); ++i)
    units::Write(u, i + 1 == d.size() ? "(A,/)" : "(A)", d[i]);
  units::Write(u, "(A,I6)", " => Number of reflections read: ", static_cast<int>(list.size()));
  if (opt.has_scale) {
    units::Write(u, "(A,F8.4,A)", " => A scale factor ", opt.scale,
                 " has been applied to intensities and sigmas ");
    // Intensity and sigma take the same factor, so their ratio holds: 100 with sigma 5 becomes 200
    // with sigma 10 for a scale of 2. The list is already sorted, but by two-theta, so its order
    // is not disturbed.
    for (auto& r : list) {
      r.intensity *= opt.scale;
      r.sigma *= opt.scale;
    }
  }
  if (opt.real_indices) {
    units::Write(u, "(A)", " => hkl indices will be treated as real numbers ");
    screen << " => hkl indices will be treated as real numbers \n";
  }
  if (opt.has_kvec)
    units::Write(u, "(A,3F8.4)", " => Input propagation vector: ", opt.kvec[0], opt.kvec[1], opt.kvec[2]);
  const std::string stat =
      opt.statistics
          ? " => Statistical errors are considered for sigmas of average intensisites (propagation error formula)"
          : " => Statistics is NOT considered for sigmas of average intensities: exp. variance weighted with 1/sigmas^2";
  units::Write(u, "(A)", stat);
  screen << stat << "\n";
  if (opt.has_trans) {
    const auto& m = opt.trans;
    units::Write(u, "(A)", " => Input indices trasformed with matrix: ");
    units::Write(u, "(A,3F7.2,A)", "         (Hnew)     (", m[0], m[1], m[2], " )   (Hold)");
    units::Write(u, "(A,3F7.2,A)", "         (Knew)  =  (", m[3], m[4], m[5], " )   (Kold)");
    units::Write(u, "(A,3F7.2,A)", "         (Lnew)     (", m[6], m[7], m[8], " )   (Lold)");
    if (opt.has_kvec) {
      // The old vector is copied because each new component needs all three old ones. With a
      // matrix that exchanges h and k, (0.5, 0, 0) must become (0, 0.5, 0); working in place would
      // overwrite the 0.5 before the second row used it.
      const auto k = opt.kvec;
      for (int i = 0; i < 3; ++i) opt.kvec[i] = m[3 * i] * k[0] + m[3 * i + 1] * k[1] + m[3 * i + 2] * k[2];
      units::Write(u, "(A,3F8.4)", " => Transformed propagation vector: ", opt.kvec[0], opt.kvec[1],
                   opt.kvec[2]);
    }
  }
}

void Run::Write_Groups(const Reduction_Summary& red, const std::vector<std::array<int, 3>>& member_h,
                       const std::vector<int>& member_arm) {
  // member_h and member_arm run parallel to list and are indexed by the same position. Positions
  // are counted from 0 in memory and written from 1, hence the additions of 1 below.
  const int u = out.unit;
  if (opt.has_trans) {
    units::Write(u, "(/,A)", "    DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE");
    units::Write(u, "(A,/)", "    ==========================================================================");
  } else {
    units::Write(u, "(/,A)", "    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION");
    units::Write(u, "(A,/)", "    =====================================================================");
  }
  if (opt.has_kvec)
    units::Write(u, "(A)", "  No      hr      kr      lr    NEqv   Ini   Fin     <Inten>      Sigma      h   k   l   iv       Numor    2Theta");
  else
    units::Write(u, "(A)", "      No   h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    2Theta");
  for (const auto& g : red.groups) {
    // The members are taken from positions and not from the range first to last, since a
    // reflection of another group may lie between them in the two-theta order.
    for (int j : g.positions) {
      const Reflection& r = list[j];
      if (opt.has_kvec)
        units::Write(u, "(I8,3F8.4,A,2F12.3,A,3I4,I5,I12,F10.4)", j + 1, r.h, std::string(18, ' '),
                     r.intensity, r.sigma, "   ", member_h[j], member_arm[j], r.numor, r.two_theta);
      else
        units::Write(u, "(I8,3I4,A,2F12.3,I12,F10.4)", j + 1, Nint3(r.h), std::string(18, ' '),
                     r.intensity, r.sigma, r.numor, r.two_theta);
    }
    const Reflection& f = list[g.first];
    if (opt.has_kvec)
      units::Write(u, "(A,3F8.4,3I7,2F12.3,A,/)", "   =>", f.h, g.members, g.first + 1, g.last + 1,
                   g.average, g.sigma, Dubious_Label(g.dubious));
    else
      units::Write(u, "(A,3I4,I4,2I7,2F12.3,A,/)", "   =>   ", Nint3(f.h), g.members, g.first + 1,
                   g.last + 1, g.average, g.sigma, Dubious_Label(g.dubious));
  }
}

// The layout of a kind-7 file with a text item for the dubious label after its items.
std::string Kind7_Output_Layout(const std::string& layout) {
  std::string t = ftext::Trim_Line(layout);
  // The last character is taken to be the closing parenthesis: "(3i4,2f10.2)" becomes
  // "(3i4,2f10.2,a)". The result is used for kind 7 alone, whose layout comes from the reflection
  // file.
  if (!t.empty()) t.pop_back();
  return t + ",a)";
}

void Run::Write_Int_File(Reduction_Summary& red, int& rejected, double& rejected_sum) {
  const int u = intf.unit;
  const int kind = opt.hkl_type;
  const std::string title = Padded(opt.title, 132);
  // Both results are cleared first because just the twin branch counts rejections; the other
  // branches leave them at 0. The branches are tried in the order powder, propagation vector,
  // twin, plain, and the first that applies writes the whole file and returns.
  rejected = 0;
  rejected_sum = 0;
  const std::string k7 = Kind7_Output_Layout(extras.layout);
  if (kind == 7)
    for (const auto& line : extras.int_header) units::Write(u, "(A)", line);
  auto first_of = [&](const Equivalence_Group& g) -> const Reflection& { return list[g.first]; };

  if (opt.powder) {
    units::Write(u, "(A)", title);
    units::Write(u, "(A)", "Intensities to be read from Rivano JBT=-3, IRF=2");
    for (const auto& g : red.groups) {
      const auto h0 = Nint3(first_of(g).h);
      const gemlat::Vec3i hr = gemlat::Get_Hkl_Representative({h0[0], h0[1], h0[2]}, spg);
      const int mult = gemlat::Get_Hkl_Multiplicity(hr, spg, opt.friedel);
      // The powder file holds F rather than the intensity, with sigma(F) = sigma(I) / (2F). An
      // average of 400 with sigma 8 gives F = 20 and sigma 0.2. A negative average is taken as 0,
      // and its sigma is then set to 0 to avoid dividing by zero.
      const float fo = std::sqrt(std::max(0.0f, g.average));
      const float sf = fo > 0 ? g.sigma * 0.5f / fo : 0.0f;
      units::Write(u, "(3I4,I6,2F14.4)", hr, mult, fo, sf);
    }
    return;
  }

  if (opt.has_kvec) {
    if (kind != 7) {
      units::Write(u, "(A)", title);
      units::Write(u, "(A)", "(3i4,i5,2F14.4,i5,4f8.2)");
      units::Write(u, "(F9.5,A)", opt.wave, kind == 8 ? "   2   0" : "   0   0");
    }
    if (opt.domain) {
      const int arms = gk.Num_Arms;
      // The number of domains averaged over is the whole star when k and -k are equivalent,
      // otherwise half of it, the other half being the opposite vectors. Six arms give 6 or 3.
      const int D = gk.K_Equiv_Minus_K ? arms : arms / 2;
      std::vector<int> arm(red.groups.size());
      for (std::size_t i = 0; i < red.groups.size(); ++i) {
        const int a = red.groups[i].arm;
        // Arm numbers are reduced to two classes, with 0 kept for reflections on no arm. With six
        // arms and D = 3, arms 1 to 3 become 1 and arms 4 to 6 become 2; with D = 6 they all
        // become 1.
        arm[i] = a == 0 ? 0 : (a <= D ? 1 : 2);
      }
      if (gk.K_Equiv_Minus_K) {
        units::Write(u, "(I6,A)", 1, "  ! Number of Propagation vectors (Domain averaged for all k in the star)");
        units::Write(u, "(I4,3F10.4)", 1, opt.kvec);
      } else if (kind != 7) {
        units::Write(u, "(I6,A)", 2, "  ! Number of Propagation vectors (Domain averaged: only k,-k)");
        units::Write(u, "(I4,3F10.4)", 1, opt.kvec);
        units::Write(u, "(I4,3F10.4)", 2, std::array<float, 3>{-opt.kvec[0], -opt.kvec[1], -opt.kvec[2]});
      }
      // Marks the groups already averaged into an earlier one, so that each group enters a single
      // line of the file.
      std::vector<char> merged(red.groups.size(), 0);
      int count = 0;
      for (std::size_t f = 0; f < red.groups.size(); ++f) {
        if (merged[f]) continue;
        const auto& gf = red.groups[f];
        int c = 1;
        double si = gf.average, ss = gf.sigma, sd = 0;
        for (std::size_t i = f + 1; i < red.groups.size(); ++i) {
          const auto& gi = red.groups[i];
          // Stopping here relies on the groups being in ascending two-theta. The distance is
          // measured from the first group f and not from the last one merged: with f at 20.00, a
          // group at 20.35 is still compared and one at 20.45 ends the search.
          if (std::fabs(first_of(gf).two_theta - first_of(gi).two_theta) > 0.4f) break;
          // Groups merge when they share the integral indices and the class of arm, so
          // contributions of k and of -k stay apart when these are not equivalent.
          if (gi.H == gf.H && arm[i] == arm[f]) {
            ++c;
            si += gi.average;
            ss += gi.sigma;
            sd += std::fabs(gf.average - gi.average);
            merged[i] = 1;
          }
        }
        // The mean over the c groups found is multiplied by the number of domains D, so domains
        // that were not measured count with the mean of the others. For D = 3 and averages 100 and
        // 110, si is 210, c is 2 and di is 315.
        const float di = static_cast<float>(D * si / c), ds = static_cast<float>(D * ss / c);
        // The spread is the sum of the differences from the first group's average, in percent of
        // the summed averages: for 100 and 110 it is 100 * 10 / 210 = 4.76. A zero sum gives 0
        // instead of a division by zero.
        const float dev = si != 0 ? static_cast<float>(100.0 * sd / si) : 0.0f;
        const Reflection& r = first_of(gf);
        if (kind == 7)
          units::Write(u, k7, gf.H, arm[f], di, ds, r.code, r.lambda, r.file_two_theta, r.absorption,
                       r.tbar, Dubious_Label(gf.dubious));
        else
          units::Write(u, "(3I4,I5,2F14.4,I5,4F8.2,A,F8.2,I5,A)", gf.H, arm[f], di, ds, 1,
                       r.two_theta, r.angles, "     ", dev, c, Dubious_Label(gf.dubious));
        ++count;
      }
      screen << " => Number of domain-averaged reflections    : " << F("%6.0f", count) << "\n";
    } else {
      units::Write(u, "(I6,A)", gk.Num_Arms, "  ! Number of Propagation vectors (star_k)");
      // The vectors are numbered from 1 as in Arm_Of, so the arm written with each group below
      // points to its vector in this list. A group with arm 0 belongs to none of them.
      for (int l = 0; l < gk.Num_Arms; ++l) units::Write(u, "(I4,3F10.4)", l + 1, gk.Arms[l]);
      for (const auto& g : red.groups) {
        const Reflection& r = first_of(g);
        if (kind == 7)
          units::Write(u, k7, g.H, g.arm, g.average, g.sigma, r.code, r.lambda, r.file_two_theta,
                       r.absorption, r.tbar, Dubious_Label(g.dubious));
        else
          units::Write(u, "(3I4,I5,2F14.4,I5,4F8.2,A)", g.H, g.arm, g.average, g.sigma, 1, r.two_theta,
                       r.angles, Dubious_Label(g.dubious));
      }
    }
    return;
  }

  if (kind != 7) {
    units::Write(u, "(A)", title);
    units::Write(u, "(A)", kind == 8 ? "(3i4,2f10.6,i5,f8.5,3f8.2,a)" : "(3i4,2F14.4,i5,4f8.2)");
  }
  if (opt.twin) {
    if (kind != 7) units::Write(u, "(F9.5,A)", opt.wave, "   0   1");
    units::Write(out.unit, "(/,A)", " => Indices have been transformed according to TWIN commands ");
    screen << "\n => Indices have been transformed according to TWIN commands \n";
    const std::string domain_symbol = ftext::Trim_Line(twin.spg);
    for (const auto& g : red.groups) {
      const Reflection& r = first_of(g);
      std::array<std::array<float, 3>, Max_Domains> hn{};
      std::array<int, Max_Domains> flags{};
      // Get_Twin_Contributions expects two-theta first, then the three setting angles, and takes
      // them from the group's first member.
      const std::array<float, 4> angles = {r.two_theta, r.angles[0], r.angles[1], r.angles[2]};
      Get_Twin_Contributions(twin, r.h, opt.epsil, hn, flags, &angles,
                             has_domain_spg ? &domain_spg : nullptr, screen);
      // The first contributing domain carries the measured intensity; d stays -1 when no flag is
      // 1, which sends the group to the reject file.
      int d = -1;
      for (int n = 0; n < twin.n_domains; ++n)
        if (flags[n] == 1) {
          d = n;
          break;
        }
      if (d < 0) {
        // The heading is written before the first rejected group, so a run without rejections has
        // none in its reject file.
        if (rejected == 0)
          units::Write(rej.unit, "(/,A,/)", " => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:");
        ++rejected;
        rejected_sum += g.average;
        units::Write(rej.unit, "(/,A,3F6.2,2F10.2,A)", " => Reflection:", r.h, g.average, g.sigma,
                     " has been rejected for the present TWIN LAW");
        for (int n = 0; n < twin.n_domains; ++n) {
          // No flag is 1 at this point, so the other branch is reached by domains whose flag is
          // -1, those absent in the domains' space group. The indices are written as reals,
          // because a rejected domain may well have indices that are not whole.
          if (flags[n] == 0)
            units::Write(rej.unit, "(A,I3,A,3F6.2)", "                Domain:", n + 1, "    -> ", hn[n]);
          else
            units::Write(rej.unit, "(A,I3,A,3F6.2,A)", "                Domain:", n + 1, "    -> ", hn[n],
                         " Forbidden in " + domain_symbol);
        }
        continue;
      }
      // The further contributors go first, from the last domain down, with intensity -1, and the
      // line with the measured intensity closes the set. If domains 1, 2 and 4 contribute, the
      // lines are 4 and 2 with -1, then 1 with the average.
      for (int n = twin.n_domains - 1; n > d; --n)
        if (flags[n] == 1) units::Write(u, "(3I4,2F14.4,I5)", Nint3(hn[n]), -1.0f, 0.0f, n + 1);
      units::Write(u, "(3I4,2F14.4,I5,4F8.2,A)", Nint3(hn[d]), g.average, g.sigma, d + 1, r.two_theta,
                   r.angles, Dubious_Label(g.dubious));
    }
    return;
  }
  if (kind == 8) {
    units::Write(u, "(A)", "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat  Ext  read_strf");
    units::Write(u, "(F9.5,A)", opt.wave, "    2       0      0.9400    0.9400    0      0       0");
  } else if (kind != 7) {
    units::Write(u, "(F9.5,A)", opt.wave, "   0   0");
  }
  for (const auto& g : red.groups) {
    const Reflection& r = first_of(g);
    const auto h0 = Nint3(r.h);
    if (kind == 7) {
      units::Write(u, k7, h0, g.average, g.sigma, r.code, r.lambda, r.file_two_theta, r.absorption,
                   r.tbar, Dubious_Label(g.dubious));
    } else if (kind == 8) {
      gemlat::Vec3f z{};
      gemlat::Calc_Z1_Normal_Beam(opt.wave, r.angles[2], r.angles[0], r.angles[1], z);
      const double zz = double(z[0]) * z[0] + double(z[1]) * z[1] + double(z[2]) * z[2];
      // One less the squared share of the third component, which is the squared sine of the angle
      // between z and the third axis. For z = (3, 0, 4) it is 1 - 16/25 = 0.36. A null vector
      // gives 0 instead of a division by zero.
      const float q = zz > 0 ? static_cast<float>(1.0 - double(z[2]) * z[2] / zz) : 0.0f;
      units::Write(u, "(3I4,2F10.6,I5,F8.5,3F8.2,A)", h0, g.average, g.sigma, 1, q, 0.0f, 0.0f, 0.0f,
                   Dubious_Label(g.dubious));
    } else {
      // Here the group is written under its representative indices, while kinds 7 and 8 keep those
      // of the first member. The indices may thus differ from the ones in the listing for the same
      // group.
      const gemlat::Vec3i hr = gemlat::Get_Hkl_Representative({h0[0], h0[1], h0[2]}, spg);
      units::Write(u, "(3I4,2F14.4,I5,4F8.2,A)", hr, g.average, g.sigma, 1, r.two_theta, r.angles,
                   Dubious_Label(g.dubious));
    }
  }
}

int Run::Main(const std::string& argument) {
  // 1. The command line: the code up to its first blank names the control file.
  const std::string arg = ftext::Left_Line(argument);
  std::vector<std::string> red_lines;
  if (!ftext::Trim_Line(arg).empty()) {
    opt.file_mode = true;
    // The code names code.red; a name already ending in ".red" is taken as it is.
    opt.control_file = arg.substr(0, arg.find(' '));
    const std::string& cf = opt.control_file;
    // The ending is looked for before anything is appended: "run1" becomes "run1.red" and
    // "run1.red" stays. Only all-lower or all-upper case is recognised, and the name must be
    // longer than the ending itself.
    const bool has_red = cf.size() > 4 && (cf.compare(cf.size() - 4, 4, ".red") == 0 || cf.compare(cf.size() - 4, 4, ".RED") == 0);
    if (!has_red) opt.control_file += ".red";
    bool ok = false;
    red_lines = Read_Lines(opt.control_file, ok);
    if (!ok) {
      screen << " => (1)File: " << ftext::Trim_Line(opt.control_file) << " not found! (Err:" << F("%5.0f", 2)
             << ")\n";
      failure = "cannot open the instruction file " + ftext::Trim_Line(opt.control_file);
      return 1;
    }
    // An empty file is let through here without a title; Read_Red_Lines refuses it afterwards for
    // having fewer than three lines.
    if (!red_lines.empty()) opt.title = red_lines[0].substr(0, std::min<std::size_t>(132, red_lines[0].size()));
    if (!red_lines.empty()) last_control_line = red_lines.back();
  } else {
    interactive = true;
    opt.title = " Data reduction on the file: ";
  }
  // 2. The banner.
  screen << "       ===============================\n"
            "       DATA REDUCTION PROGRAM: sifterc\n"
            "       ===============================\n"
            "          Version 1.0 (30-5-2006)\n"
            "       \n";
  // 4. Settings.
  if (opt.file_mode) {
    if (Read_Red_Lines(red_lines, opt, twin, screen, ftext::Trim_Line(opt.control_file)) != 0) return 1;
  } else if (Ask_Run_Questions() != 0) {
    return 1;
  }
  // 5. The tolerance of the tests for integral indices.
  if (opt.has_epsil)
    screen << " => Epsilon for integer/real comparisons set to: " << F("%8.4f", opt.epsil) << "\n";
  else {
    opt.epsil = 0.01f;
    screen << " => Default value of Epsilon for integer/real comparisons : " << F("%8.4f", 0.01) << "\n";
  }
  // The library is given the same tolerance as Integral uses, and this is done before the first
  // symmetry call so that both judge indices alike.
  gemlat::Set_Math_Tolerance(opt.epsil);
  // 6. The reflection file.
  bool ok = false;
  const std::string refl_name = ftext::Trim_Line(opt.reflection_file);
  const std::vector<std::string> refl_lines = Read_Lines(refl_name, ok);
  // On some systems a directory can be opened like a file, so its attributes are asked as well.
  // The test comes before the output files are opened, so a wrong name leaves nothing to be
  // dropped.
  if (!ok || osys::Get_Attributes(refl_name).is_directory) {
    screen << " => (2)File: " << refl_name << " not found! (err:" << F("%5.0f", 2) << ")\n";
    failure = "cannot open the reflection file " + refl_name + " (named in " + ftext::Trim_Line(opt.control_file) + ")";
    return 1;
  }
  // 7, 8. The three output files.
  const std::string code = ftext::Trim_Line(opt.output_code);
  int error = 0;
  const int u_out = units::Free_Unit(20, 499);
  if (!out.Open(u_out, code + ".out", error)) {
    screen << " ==> Error:" << F("%5.0f", error) << " (3)File (replace): " << code + ".out" << "\n";
    return 1;
  }
  // The unit is asked for after the listing has taken its own. Asking for all three numbers before
  // opening any could return the same one each time.
  if (!intf.Open(units::Free_Unit(20, 499), code + ".int", error)) {
    screen << " ==> Error:" << F("%5.0f", error) << " (4)File (replace): " << code + ".int" << "\n";
    return 1;
  }
  if (!rej.Open(units::Free_Unit(20, 499), code + ".rej", error)) {
    screen << " ==> Error:" << F("%5.0f", error) << " (5)File (replace): " << code + ".rej" << "\n";
    return 1;
  }
  // 9-11. Reading and ordering.
  if (Read_Reflection_Lines(refl_lines, opt, list, screen, &extras) != 0) return 1;
  const int n = static_cast<int>(list.size());
  screen << " => Total number of reflections read: " << F("%6.0f", n) << "\n";
  // A line that cannot be read ends the reading: the line is named, and so are the lines
  // after it that were not read.
  std::string stop_note;
  // An unreadable line does not stop the run at once: the reflections before it are reduced, and
  // the note built here goes to the screen and the listing. The line number counts from 1, hence
  // the 1 taken off where the line is fetched.
  if (extras.stop_line > 0) {
    const int u = extras.unread_lines;
    // The line, a control character (a NUL byte) given by its code.
    const std::string shown =
        ftext::Visible(ftext::Trim_Line(refl_lines[static_cast<std::size_t>(extras.stop_line - 1)]).substr(0, 40));
    stop_note = " => The reading of the reflections stopped at line " + std::to_string(extras.stop_line) + " of " + refl_name + " ('" +
                shown + "'): " +
                extras.stop_reason + "; " +
                (u == 0 ? std::string("no line follows it")
                        : std::to_string(u) + (u == 1 ? " non-blank line after it was" : " non-blank lines after it were") +
                              " not read");
    screen << stop_note << "\n";
  }
  // Fewer than three reflections are not reduced. The reason given is the first that applies: an
  // empty file, the line that stopped the reading, or simply too few. The note loses its first
  // four characters, the " => " of a screen message, as it goes into the middle of a sentence.
  if (n < 3) {
    // Standard error names the file, and the line and token that stopped its reading.
    failure = "the reflection file " + refl_name + " gave " + std::to_string(n) +
              (n == 1 ? " reflection" : " reflections") + " read as HKL_T " + std::to_string(opt.hkl_type) +
              (refl_lines.empty() ? std::string(": the file is empty")
               : !stop_note.empty() ? ": " + ftext::Trim_Line(stop_note.substr(4))
                                    : std::string(", too few to reduce"));
    const bool as_text = opt.hkl_type == 3 || opt.hkl_type == 5 || opt.hkl_type == 7;
    screen << " => The number of reflections is TOO LOW! ... there is a problem!\n";
    screen << " => Last read line: " << ftext::Trim_Line(as_text ? extras.last_line : last_control_line) << "\n";
    // Where the reading stopped, in the user's terms: the file, its kind and the line.
    screen << " => The reflection file " << refl_name << " was read as HKL_T " << opt.hkl_type
           << (extras.layout.empty() ? std::string() : " with the format " + extras.layout) << "\n";
    if (!refl_lines.empty())
      screen << " => The reading stopped at its line: " << ftext::Trim_Line(extras.last_line) << "\n";
    // The hint is left out for kind 1, where the advice to use kind 1 would be of no help.
    if (opt.hkl_type != 1 && Looks_Like_Free_Format(refl_lines))
      screen << " => Its lines hold h, k, l, intensity and sigma as free-format numbers: HKL_T 1 reads them\n";
    return 1;
  }
  // The order matters from here on: group positions refer to it, and the domain averaging in
  // Write_Int_File ends its search by it. The arms and indices of the members are worked out
  // later, by sorted position.
  Order_By_Two_Theta(list);
  screen << " => Reflections ordered by ascending two-theta O.K.!\n";
  // 12. Head of the listing, scale factor.
  Listing_Head();
  for (const std::string& note : opt.notes) units::Write(out.unit, "(A)", note);
  if (!stop_note.empty()) units::Write(out.unit, "(/,A)", stop_note);
  // 13. The space group.
  if (interactive) {
    screen << " => Give the symbol (H-M,Hall,number) of the space group: " << std::flush;
    std::string line;
    if (!Answer(line)) return Bad_Answer();
    opt.spgr = ftext::Trim_Line(ftext::Left_Line(line)).substr(0, 20);
  }
  units::Write(out.unit, "(/,A,A)", " => Input Space Group Symbol: ", ftext::Trim_Line(opt.spgr));
  gemlat::Set_SpaceGroup(ftext::Trim_Line(opt.spgr), spg);
  // The error flag belongs to the library and not to this run, so it is read straight after the
  // call it reports on and before another symmetry call. A blank symbol is refused as well,
  // whatever the flag says.
  if (gemlat::Symmetry_Error || ftext::Trim_Line(opt.spgr).empty()) {
    screen << " => The space group cannot be built from the symbol '" << ftext::Trim_Line(opt.spgr)
           << "': " << ftext::Trim_Line(gemlat::Symmetry_Error_Message) << "\n";
    return 1;
  }
  gemlat::Write_SpaceGroup_Info(spg, out.unit);
  // 14. Cell and twin law.
  if (opt.has_cell) {
    gemlat::Set_Cell_From_Params({opt.cell[0], opt.cell[1], opt.cell[2]},
                                 {opt.cell[3], opt.cell[4], opt.cell[5]}, cell);
    gemlat::Write_Cell_Metrics(cell, out.unit);
  }
  if (opt.twin) {
    // This must precede Write_Int_File, which applies the matrices completed here. Without a cell
    // a null pointer is passed, not the address of an unset cell.
    Set_Twin_Law(twin, out.unit, opt.has_cell ? &cell : nullptr, screen);
    if (twin.has_spg) {
      gemlat::Set_SpaceGroup(ftext::Trim_Line(twin.spg), domain_spg);
      if (gemlat::Symmetry_Error) {
        screen << " => The space group of the twin domains cannot be built from the symbol '"
               << ftext::Trim_Line(twin.spg) << "': " << ftext::Trim_Line(gemlat::Symmetry_Error_Message) << "\n";
        return 1;
      }
      has_domain_spg = true;
      units::Write(out.unit, "(/,A)", "     SPACE GROUP FOR DOMAINS OF A TWINNED CRYSTAL: USED FOR SYSTEMATIC ABSENCES");
      units::Write(out.unit, "(A)", "     ==========================================================================");
      gemlat::Write_SpaceGroup_Info(domain_spg, out.unit);
    }
  }
  // 15. The Friedel law of a non-centrosymmetric group, asked.
  if (interactive && spg.Centred == 1) {
    screen << " => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): \n";
    std::string line;
    // Only an answer starting with n or N drops the law; an empty line or the end of the input
    // keeps it.
    if (Answer(line) && !line.empty() && (line[0] == 'n' || line[0] == 'N')) opt.friedel = false;
  }
  // 16. The group of the propagation vector.
  if (opt.has_kvec) {
    // The vector is the one Listing_Head has already transformed, so it is in the same indices as
    // the reflections, and the star is built in the space group just set. Arm_Of needs the result
    // for the loop that follows.
    gemlat::Set_Kvector_Group({opt.kvec[0], opt.kvec[1], opt.kvec[2]}, spg, gk);
    gemlat::Write_Kvector_Group_Info(gk, out.unit);
  }
  // 17. The reduction.
  std::vector<std::array<int, 3>> member_h(list.size());
  // The arms are found once for each reflection, because the equivalence test below consults them
  // for many pairs. Without a vector they stay 0 and member_h is not filled.
  std::vector<int> member_arm(list.size(), 0);
  for (std::size_t j = 0; j < list.size(); ++j)
    member_arm[j] = opt.has_kvec ? Arm_Of(list[j].h, member_h[j]) : 0;
  const bool friedel = opt.friedel;
  // The test has a side effect: an absent reflection is written to the reject file as it is found,
  // so asking twice about one position would list it twice. With a propagation vector no
  // reflection is rejected here.
  auto absent = [&](int f) {
    if (opt.has_kvec) return false;
    const auto h = Nint3(list[f].h);
    if (!gemlat::Is_Real_Hkl_Absent({float(h[0]), float(h[1]), float(h[2])}, spg)) return false;
    const Reflection& r = list[f];
    units::Write(rej.unit, "(3I4,2F12.3,4F8.2,I12)", h, r.intensity, r.sigma, r.two_theta, r.angles,
                 r.numor);
    return true;
  };
  auto equivalent = [&](int f, int e) {
    const Reflection& a = list[f];
    const Reflection& b = list[e];
    // Kind 7 reflections are kept apart when their wavelengths differ by more than 0.1, even with
    // equivalent indices: 1.00 and 1.05 may share a group, 1.00 and 1.15 may not.
    if (opt.hkl_type == 7 && std::fabs(a.lambda - b.lambda) > 0.1f) return false;
    if (!opt.has_kvec) {
      const auto h = Nint3(a.h);
      return gemlat::Is_Real_Hkl_Equivalent({float(h[0]), float(h[1]), float(h[2])},
                                            {b.h[0], b.h[1], b.h[2]}, spg, &friedel);
    }
    // A satellite is grouped with satellites of the same arm alone, and a reflection on no arm
    // only with others on none. The two sorts therefore never share a group, and the star test is
    // not applied to reflections without an arm.
    if (member_arm[e] != 0)
      return member_arm[e] == member_arm[f] &&
             gemlat::Is_In_K_Star({a.h[0], a.h[1], a.h[2]}, {b.h[0], b.h[1], b.h[2]}, gk, &friedel);
    return member_arm[f] == 0 &&
           gemlat::Is_Real_Hkl_Equivalent({a.h[0], a.h[1], a.h[2]}, {b.h[0], b.h[1], b.h[2]}, spg,
                                          &friedel);
  };
  auto progress = [&](int f) {
    // The step is a sixtieth of the list but at least 100: 12000 reflections give a message each
    // 200, 60 in all, and 1200 give one each 100, 12 in all.
    const int every = std::max(n / 60, 100);
    if ((f + 1) % every == 0) screen << "=> Reflection:" << F("%10.0f", f + 1) << "\n";
  };
  Reduction_Summary red = Reduce_Equivalents(list, opt, absent, equivalent, progress);
  // The arm and integral indices of a group are those of its first member. They are filled in
  // before the files are written, since the propagation-vector branches of Write_Int_File group
  // and print by them.
  for (auto& g : red.groups) {
    g.arm = member_arm[g.first];
    g.H = opt.has_kvec ? member_h[g.first] : Nint3(list[g.first].h);
  }
  Write_Groups(red, member_h, member_arm);
  // 18. The integrated-intensity file and the summary.
  int rejected = 0;
  double rejected_sum = 0;
  Write_Int_File(red, rejected, rejected_sum);
  std::vector<std::string> summary;
  // The lines are collected first and then sent to both the listing and the screen, so the two
  // summaries cannot differ.
  auto count = [&](const char* t, int v) { summary.push_back(std::string(t) + F("%10.0f", v)); };
  auto value = [&](const char* t, double v) { summary.push_back(std::string(t) + F("%10.2f", v)); };
  count(" => Number of reflections read               : ", n);
  count(" => Number of valid independent   reflections: ", static_cast<int>(red.groups.size()));
  count(" => Number of obs. with equival.  reflections: ", red.observations_with_equivalents);
  count(" => Number of rejected (absences) reflections: ", red.absences);
  value(" => R-internal for equivalent reflections (%): ", red.r_internal);
  value(" => R-weighted for equivalent reflections (%): ", red.r_weighted);
  value(" => Average Intensity of reflections         : ", red.average_intensity);
  value(" => Average sigma for equivalent reflections : ", red.average_sigma);
  if (opt.twin) {
    count(" => Number of domain rejected reflections    : ", rejected);
    value(" => Average intensity of domain rejected ref.: ", rejected > 0 ? rejected_sum / rejected : 0.0);
  }
  units::Write(out.unit, "(A)", "");
  screen << "\n";
  for (const auto& line : summary) {
    units::Write(out.unit, "(A)", line);
    screen << line << "\n";
  }
  // Lines of the reflection file left unread make the run fail, its files written all the
  // same (the listing says why).
  const bool whole = extras.unread_lines == 0;
  // The failure is recorded but the run goes on, so the files are still put in place and the
  // status at the end becomes 1. If the unreadable line was the last non-blank one, nothing was
  // left unread and the run counts as whole.
  if (!whole) {
    failure = "the reflection file " + refl_name + " was read only up to its line " + std::to_string(extras.stop_line) +
              ": " + std::to_string(extras.unread_lines) + " non-blank lines after it were not read";
    units::Write(out.unit, "(/,A)", " => The run failed: " + failure);
  }
  // The files are put in place whole, and only together: when one of them could not be
  // written, none replaces its old one.
  const bool written = out.Flushed() & intf.Flushed() & rej.Flushed();
  // The flushes are joined with a single &, so all three are carried out and each file records its
  // own failure. Dropping the files here happens before any has taken the place of its old one.
  if (!written) out.Drop(), intf.Drop(), rej.Drop();
  // The && matters: Finish returns true for a file with no unit, so after the drop it would report
  // success. Within the parentheses the single & closes each file even if one before it fails.
  const bool placed = written && (out.Finish() & intf.Finish() & rej.Finish());
  if (!placed) {
    const std::string why = !out.failure.empty() ? out.failure : !intf.failure.empty() ? intf.failure : rej.failure;
    screen << " => The output files could not be put in place: " << why << "\n";
    failure = "the output files could not be put in place: " + why;
    return 1;
  }
  // 19. Closing lines and the wait for Enter: not O.K. when lines of the reflection file
  // were left unread.
  screen << (whole ? " => Program finished O.K.!, look in output files!\n"
                   : " => Program finished, NOT O.K.: the reflection file was not read whole, look in output files!\n")
         << "           Output  file: " << code << ".out\n"
         << "           Reflex  file: " << code << ".int\n"
         << "           Reject  file: " << code << ".rej\n"
         << " \n" << std::flush;
  // The wait applies to a person at a terminal; with piped or redirected input the run ends
  // without it.
  if (osys::Is_Terminal(in)) {
    screen << "  => Press <cr> to finish ....\n" << std::flush;
    std::string line;
    std::getline(in, line);
  }
  return whole ? 0 : 1;
}

}  // namespace

namespace {

// The screen of a run, which keeps its last message line (" => ...") for standard error: a
// run that stops says there why, as it said on the screen.
class Screen_Tee : public std::streambuf {
 public:
  explicit Screen_Tee(std::ostream& out) : out_(out) {}
  const std::string& Last_Message() const { return last_; }

 protected:
  int overflow(int c) override {
    // An end-of-file value carries no character, so it is answered with a value that means success
    // and nothing is passed on.
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    out_.put(static_cast<char>(c));
    Take(static_cast<char>(c));
    return c;
  }
  // The buffer has no area of its own, so text arrives here in strings or in overflow as single
  // characters. Both pass it on at once and feed Take, so the last message is caught whichever way
  // it was written.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    out_.write(s, n);
    for (std::streamsize k = 0; k < n; ++k) Take(s[k]);
    return n;
  }
  int sync() override {
    // Flushing the run's stream ends here, and passing it on is what makes a prompt appear before
    // the program waits for the answer.
    out_.flush();
    return 0;
  }

 private:
  void Take(char c) {
    // Characters are gathered up to the line feed, so a message written in several pieces is
    // judged as one line. A prompt without a line feed is joined to the text that follows it.
    if (c != '\n') {
      line_ += c;
      return;
    }
    // The arrow may be "=> " or "==> ", after any number of blanks, and the text after the blank
    // that ends it is kept: " => Error reading the answer" gives "Error reading the answer". Other
    // lines leave the last message as it was.
    const std::size_t b = line_.find_first_not_of(' ');
    if (b != std::string::npos && (line_.compare(b, 3, "=> ") == 0 || line_.compare(b, 4, "==> ") == 0))
      last_ = line_.substr(line_.find(' ', b) + 1);
    line_.clear();
  }
  std::ostream& out_;
  std::string line_, last_;
};

}  // namespace

int Run_Sifterc(const std::string& argument, std::istream& in, std::ostream& screen) {
  // The order of these three is needed: the stream writes through the tee and the run writes to
  // the stream, and they are destroyed in reverse, the run first.
  Screen_Tee tee(screen);
  std::ostream shown(&tee);
  Run run(in, shown);
  const int status = run.Main(argument);
  shown.flush();
  // Standard error gets one line for a failed run: the recorded failure if there is one, else the
  // last arrow message from the screen, else a general sentence. A step that returns 1 should
  // therefore set failure or print such a message.
  if (status != 0) {
    const std::string said = ftext::Trim_Line(tee.Last_Message());
    osys::Error_Line("sifterc", !run.failure.empty() ? run.failure
                                : !said.empty()      ? said
                                                     : "the reduction failed (the lines above say why)");
  }
  return status;
}

}  // namespace sifterc
