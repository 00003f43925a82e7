/*
 * Reads a powder-diffraction profile text into a pattern (points) and a record (reflections,
 * excluded regions, propagation vectors). Read_Prf_File loads the text and hands it to
 * Read_Prf_Text, which takes the first two lines and picks one of five layout readers by the start
 * of the second. The readers draw lines in order from one Lines cursor, through helpers for fixed
 * columns or free format. The first value refused, the failure line, the notes and the last phase
 * code sit in process-wide variables, so two reads must not run at once. Ask for the failure line
 * and notes before the next read, which resets them.
 */
#include "plot/io/prf_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/fortio/fortio.h"
#include "platform/fortio/input.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/line_text.h"
#include "platform/text/fixed_text.h"
#include "platform/units/text_file.h"

namespace grafel {

namespace {

// Remarks on values that could not be read but did not stop the file. A function-local static, so
// it exists from its first use and keeps its texts until the next read clears it.
std::vector<std::string>& Notes() {
  static std::vector<std::string> n;
  return n;
}

// Lines of the file with CR removed.
struct Lines {
  // Views into the text given to Split, not copies: that text must outlive this object and each
  // line taken from it.
  std::vector<std::string_view> v;
  // Index of the next line, which is also the 1-based number of the last line taken. Read_Prf_Text
  // reports it as the failure line.
  std::size_t at = 0;
  // Takes one line and moves on. At the end it returns false and leaves the caller's view as it
  // was, so a caller that goes on after a failure still holds the previous line.
  bool Next(std::string_view& line) {
    if (at >= v.size()) return false;
    line = v[at++];
    return true;
  }
  // Lines not yet taken. The readers compare counts from the file with it before they allocate
  // arrays of that size.
  std::size_t Left() const { return v.size() - at; }
};
// Cuts at LF and drops one CR before it. A final LF adds no empty line, while an empty line in the
// middle is kept: "a\n\nb\n" gives "a", "" and "b".
Lines Split(std::string_view text) {
  Lines l;
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t e = text.find('\n', a);
    if (e == std::string_view::npos) e = text.size();
    std::string_view line = text.substr(a, e - a);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    l.v.push_back(line);
    a = e + 1;
  }
  return l;
}

// The field of columns col .. col + width - 1 (1-based) as the line holds it; missing
// columns are blank.
std::string Field(std::string_view line, int col, int width) {
  // Starting from blanks makes a short line equal to one padded with blanks: columns 5-8 of
  // "abcdef" give "ef" and two blanks, and a field wholly past the end is all blank.
  std::string f(static_cast<std::size_t>(width), ' ');
  for (int i = col - 1; i < col - 1 + width && i < static_cast<int>(line.size()); ++i)
    f[static_cast<std::size_t>(i - col + 1)] = line[static_cast<std::size_t>(i)];
  return f;
}

// Why the last field read refused its text ("columns 9-16, '     1,5', is no number"), for
// the failure the reader reports; empty after a read that took its fields.
std::string& Field_Refusal() {
  // Holds the first refusal of a read. Writers check that it is empty first, so a later failure
  // does not hide the original cause; Read_Prf_Text clears it at the start and adds it to the
  // message at the end.
  static std::string why;
  return why;
}

// A field of the fixed columns read by the readers' rule for numbers, with the descriptor's
// implied decimals: the blanks inside the field are nothing, as the layouts have it (BN:
// " 12 3.5" is 123.5), and a blank field is 0; what is left must be one number (a sign or a
// point alone, a tab, a decimal comma and the rest float() refuses are refused, and so are
// NaN, infinities and values beyond a 4-byte real): false and the refusal kept when the
// field does not read.
template <class T>
bool Field_At(std::string_view line, int col, int width, const std::string& descriptor, T& v) {
  const std::string f = Field(line, col, width);
  // Read into a temporary, so v keeps its old value when the field is refused.
  T x{};
  const fortio::Status st = fortio::Read(f, "(BN," + descriptor + ")", x);
  if (st.ok()) {
    v = x;
    return true;
  }
  if (Field_Refusal().empty()) {
    std::string reason(fortio::Refusal_Detail(st));
    // The reader's own text quotes the field too. Only what follows its last "', " is kept, since
    // the field is quoted again below with its columns.
    const std::size_t at = reason.rfind("', ");
    reason = at == std::string::npos ? std::string("is no number") : reason.substr(at + 3);
    Field_Refusal() = "columns " + std::to_string(col) + "-" + std::to_string(col + width - 1) + ", '" +
                      ftext::Visible(f) + "', " + reason;
  }
  return false;
}

// Fw.d input: an all-blank field is zero, d implied decimals without a point.
bool Real_At(std::string_view line, int col, int width, int d, float& v) {
  // With d = 3, "12345" is read as 12.345, while "123.45" keeps its own point.
  return Field_At(line, col, width, "F" + std::to_string(width) + "." + std::to_string(d), v);
}
bool Int_At(std::string_view line, int col, int width, int& v) {
  return Field_At(line, col, width, "I" + std::to_string(width), v);
}

// The blank- or comma-separated words of a line.
std::vector<std::string_view> Words(std::string_view line) {
  // Separators in a row count as one, so "1,,2" gives two words and no empty value between them.
  // The words are views into the line.
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\t')) ++i;
    const std::size_t s = i;
    while (i < line.size() && line[i] != ' ' && line[i] != ',' && line[i] != '\t') ++i;
    if (i > s) w.push_back(line.substr(s, i - s));
  }
  return w;
}
bool Word_Int(std::string_view w, int& v) {
  // Parsed into 64 bits first, so a number too large for an int is refused below instead of
  // wrapping round.
  std::int64_t x = 0;
  if (fortio::detail::Parse_Integer(w, x) != fortio::detail::Parse_Result::Ok) return false;
  if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return false;
  v = static_cast<int>(x);
  return true;
}
// A free-format read that failed at value k (0-based): the word it could not take (none:
// the text ended before it), kept as the field refused.
bool Word_Refused(std::size_t k, std::string_view w = {}) {
  if (Field_Refusal().empty())
    Field_Refusal() = w.empty() ? "it ends before value " + std::to_string(k + 1)
                                : "value " + std::to_string(k + 1) + ", '" + ftext::Visible(w) + "', is no number";
  return false;
}
// The cause when the file ends before the last of its points: the line it ends at and how
// many points it gave.
bool Ends_Before_Points(const Lines& lines, int read, int npts) {
  if (Field_Refusal().empty())
    Field_Refusal() = "the file ends at line " + std::to_string(lines.v.size()) + ", after " + std::to_string(read) + " of its " +
                      std::to_string(npts) + " points";
  return false;
}
// One free-format read of n values, each word read by `word`: it starts on a new line, goes
// on over as many lines as it needs, and the rest of its last line is skipped.
template <class T, class Word>
bool Free_Values(Lines& lines, int n, std::vector<T>& out, Word word) {
  // With n = 0 the loop does not run and no line is taken. Blank lines give no words and are
  // passed over.
  out.clear();
  while (static_cast<int>(out.size()) < n) {
    std::string_view line;
    if (!lines.Next(line)) return false;
    for (std::string_view w : Words(line)) {
      // Words after the nth are not parsed, so text behind the last wanted value does no harm.
      if (static_cast<int>(out.size()) >= n) break;
      T v{};
      // The cursor already stands after the line with the bad word, so the reported failure line
      // is the one that holds it.
      if (!word(w, v)) return Word_Refused(out.size(), w);
      out.push_back(v);
    }
  }
  return true;
}
// n integers in free format, continuing over lines as needed.
bool Free_Ints(Lines& lines, int n, std::vector<int>& out) { return Free_Values(lines, n, out, Word_Int); }
// The integers of one line (at least n of them).
bool Line_Ints(Lines& lines, int n, std::vector<int>& out) {
  // Unlike Free_Ints this takes one line, even for n = 0, and does not go on to the next. A word
  // that is no integer ends the list, which is an error only when fewer than n came before it.
  out.clear();
  std::string_view line;
  if (!lines.Next(line)) return false;
  for (std::string_view w : Words(line)) {
    int v = 0;
    if (!Word_Int(w, v)) break;
    out.push_back(v);
  }
  return static_cast<int>(out.size()) >= n;
}

// Values of a block, per_line fields of width w a line.
bool Real_Block(Lines& lines, int n, int per_line, int w, int d, int stride, std::vector<float>& out) {
  // Sized and zeroed first, then filled in file order. Ten values at eight a line take two lines,
  // and the second line's other six fields are not looked at. After a failure the remaining values
  // are 0.
  out.assign(static_cast<std::size_t>(n), 0.0f);
  int i = 0;
  while (i < n) {
    std::string_view line;
    if (!lines.Next(line)) return false;
    for (int j = 0; j < per_line && i < n; ++j, ++i)
      if (!Real_At(line, 1 + j * stride, w, d, out[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}
// Fields follow each other without a gap, so field j starts at column 1 + j * w: with w = 10 the
// second field is columns 11-20.
bool Int_Block(Lines& lines, int n, int per_line, int w, std::vector<int>& out) {
  out.assign(static_cast<std::size_t>(n), 0);
  int i = 0;
  while (i < n) {
    std::string_view line;
    if (!lines.Next(line)) return false;
    for (int j = 0; j < per_line && i < n; ++j, ++i)
      if (!Int_At(line, 1 + j * w, w, out[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

// Gives exactly n characters, cutting a longer text and filling a shorter one with blanks, as in a
// fixed-length character variable. Code that compares such a field must allow for the trailing
// blanks.
std::string Pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// Both ends belong to the region. The bounds must already carry the same position correction as x,
// so the readers correct the regions before they call this.
bool In_Excluded(const Prf_Record& r, float x) {
  for (int j = 0; j < r.nexcl; ++j)
    if (r.excl_low[static_cast<std::size_t>(j)] <= x && x <= r.excl_high[static_cast<std::size_t>(j)]) return true;
  return false;
}

// The phase part of the last code built; it carries over to the next file.
int g_last_phase_code = 1;

// Builds the 80-character text of a reflection. Indices 1 0 -2 of phase 1 with iv = 0 and w = 1
// give " (  1  0 -2) ph: 1  Lambda:  1". With iv above 0 the ending depends on the file: the
// propagation vector if it has vectors, otherwise the nature of the reflection.
std::string Label(int h, int k, int l, int phase, int iv, int w, const Prf_Record& r, bool any_vectors,
                  const char* lambda_words) {
  std::string s = fortio::Format("(A,3I3,A,I2)", " (", h, k, l, ") ph:", phase);
  if (iv > 0 && any_vectors) {
    // Stays zero when the phase or the vector number is outside the tables, so a bad index in the
    // file cannot read past phase_kvec. Phase 0, a reflection matched to no phase, takes this
    // path.
    std::array<float, 3> v{0, 0, 0};
    if (phase >= 1 && phase <= r.nphases && iv <= r.max_vectors) v = r.Kvec(phase, iv);
    s += fortio::Format("(A,3F7.4,A,I2)", ", nvk[", v[0], v[1], v[2], lambda_words, w);
  } else if (iv > 0) {
    static const char* const names[3] = {"  Nuc.   ", "   Mag.  ", "Nuc.+Mag."};
    s += " -> ";
    // iv is above 0 here, so 1 gives "Mag." and 2 gives "Nuc.+Mag."; a larger number leaves the
    // arrow without a name.
    if (iv >= 0 && iv <= 2) s += ftext::Trimmed(names[iv]);
  } else {
    s += fortio::Format("(A,I2)", "  Lambda: ", w);
  }
  return Pad(s, 80);
}

// The counts of phases and vectors and the propagation vectors shared by both layouts.
void Set_Phase_Tables(Prf_Record& r, const std::vector<int>& refl, const std::vector<int>& nvk) {
  r.nrefl = 0;
  for (int p = 0; p < r.nphases; ++p) r.nrefl += std::max(refl[static_cast<std::size_t>(p)], 0);
  r.phase_nvk.assign(nvk.begin(), nvk.begin() + r.nphases);
  r.max_vectors = 0;
  for (int v : nvk) r.max_vectors = std::max(r.max_vectors, v);
  // A rectangular table with max_vectors places for each phase, used or not. With 1 and 2 vectors
  // in two phases max_vectors is 2, and vector 1 of phase 2 is at index (2 - 1) * 2 + 0 = 2.
  r.phase_kvec.assign(static_cast<std::size_t>(r.max_vectors) * static_cast<std::size_t>(r.nphases), {0, 0, 0});
  if (r.nrefl >= 1) {
    r.refl_code.assign(static_cast<std::size_t>(r.nrefl), 0);
    // These zeros and the blank labels stay for a reflection that the file gives no line for.
    r.refl_kindex.assign(static_cast<std::size_t>(r.nrefl), 0);
    r.refl_phase.assign(static_cast<std::size_t>(r.nrefl), 0);
    r.refl_pos.assign(static_cast<std::size_t>(r.nrefl), 0.0f);
    r.refl_label.assign(static_cast<std::size_t>(r.nrefl), std::string(80, ' '));
  }
}

// One vector a line, three F10.5 components, all vectors of phase 1 first. Set_Phase_Tables must
// have run, as it sizes the table and fills phase_nvk.
bool Read_Vectors(Lines& lines, Prf_Record& r) {
  for (int p = 1; p <= r.nphases; ++p)
    for (int v = 1; v <= r.phase_nvk[static_cast<std::size_t>(p - 1)]; ++v) {
      std::string_view line;
      if (!lines.Next(line)) return false;
      auto& k = r.phase_kvec[static_cast<std::size_t>((p - 1) * r.max_vectors + (v - 1))];
      for (int c = 0; c < 3; ++c)
        if (!Real_At(line, 1 + 10 * c, 10, 5, k[static_cast<std::size_t>(c)])) return false;
    }
  return true;
}

// Gives the four curves the same length, so that the readers can fill them by index. npts must be
// positive and already checked against the lines left.
void Allocate_Points(Diffraction_Pattern_Type& p, int npts) {
  p.npts = npts;
  const std::size_t n = static_cast<std::size_t>(npts);
  p.x.assign(n, 0.0f);
  p.y.assign(n, 0.0f);
  p.ycalc.assign(n, 0.0f);
  p.background.assign(n, 0.0f);
  p.x_allocated = p.y_allocated = p.ycalc_allocated = p.background_allocated = true;
  p.has_y = p.has_ycalc = p.has_background = true;
}

// ---- current layouts
bool Read_Current(std::string_view line2, Lines& lines, Diffraction_Pattern_Type& p, Prf_Record& r,
                  std::string& msg) {
  std::string two(ftext::Trim(line2));
  const std::size_t lead = two.find_first_not_of(' ');
  const std::string adj = lead == std::string::npos ? std::string() : two.substr(lead);
  // Counts the words after the first, so 7 means eight words and 8 means nine. Only a nine-word
  // line has columns 71-75 read as the flag.
  const int seps = Count_Separators(adj);
  if (seps != 7 && seps != 8) {
    msg = "Error in number of columns";
    return false;
  }
  const bool eight = seps == 8;
  int nph = 0, npts = 0, flag = 0;
  float l1 = 0, l2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  // The values are taken by column from the untrimmed line: leading blanks are part of the first
  // field, and the trimmed copy above serves only for the count.
  bool ok = Int_At(line2, 1, 3, nph) && Int_At(line2, 4, 7, npts) && Real_At(line2, 11, 12, 5, l1) &&
            Real_At(line2, 23, 12, 5, l2) && Real_At(line2, 35, 12, 5, glb1) && Real_At(line2, 47, 12, 5, glb8) &&
            Real_At(line2, 59, 12, 5, glb9);
  if (ok && eight) ok = Int_At(line2, 71, 5, flag);
  if (!ok || nph < 0) {
    msg = eight ? "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ..."
                : "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ...";
    return false;
  }
  if (nph > Max_Prf_Phases) {
    msg = "ERROR: the file holds " + std::to_string(nph) + " phases; at most 16 can be read";
    return false;
  }
  r.nphases = nph;
  // With the flag present it alone decides on time of flight. Without it the size of glb8 does:
  // above 10 it is taken as a time-of-flight value and kept in Lambda1, not used as a cosine
  // shift.
  const bool tof = eight ? flag == 1 : glb8 > 10.0f;
  if (tof) {
    p.scattering_variable = Pad("TOF", 20);
    Lambda1(p) = glb8;
    Lambda2(p) = glb9;
  } else {
    p.scattering_variable = Pad("2theta", 20);
    Lambda1(p) = l1;
    Lambda2(p) = l2;
  }
  if (npts < 1) {
    msg = "ERROR Format Special: npts <= 0";
    return false;
  }
  // Each point needs a line of its own, so a larger npts is refused before anything is allocated
  // for it.
  if (static_cast<std::size_t>(npts) > lines.Left()) {
    msg = "Error reading profile for Prf=+3";   // the file cannot hold that many points
    const int left = static_cast<int>(lines.Left());
    // Moves to the end so that the failure line reported is the last line of the file, where the
    // points run out.
    lines.at = lines.v.size();
    return Ends_Before_Points(lines, left, npts);
  }
  Allocate_Points(p, npts);
  // Sized for 16 phases whatever nph is; the unused places stay 0 and pass the range checks below.
  std::vector<int> refl(16, 0), nvk(16, 0), got;
  int nexcl = 0;
  if (nph <= 8) {
    // The values come as all reflection counts, all vector counts, then the excluded regions. For
    // two phases "120 80 0 1 3" means 120 and 80 reflections, 0 and 1 vectors, 3 regions. With no
    // phase the number of regions stands alone.
    if (!Free_Ints(lines, 2 * nph + 1, got)) {
      msg = "Error reading: ic, nvk";
      return false;
    }
    for (int i = 0; i < nph; ++i) {
      refl[static_cast<std::size_t>(i)] = got[static_cast<std::size_t>(i)];
      nvk[static_cast<std::size_t>(i)] = got[static_cast<std::size_t>(nph + i)];
    }
    nexcl = got[static_cast<std::size_t>(2 * nph)];
  } else {
    // Above eight phases there are two separate reads: 8 + 8 counts for the first eight, then the
    // rest with the number of regions. The second read starts on a new line, whatever is left on
    // the last line of the first.
    if (!Free_Ints(lines, 16, got)) {
      msg = "Error reading: ic, nvk";
      return false;
    }
    for (int i = 0; i < 8; ++i) {
      refl[static_cast<std::size_t>(i)] = got[static_cast<std::size_t>(i)];
      nvk[static_cast<std::size_t>(i)] = got[static_cast<std::size_t>(8 + i)];
    }
    const int m = nph - 8;
    if (!Free_Ints(lines, 2 * m + 1, got)) {
      msg = "Error reading: ic, nvk";
      return false;
    }
    for (int i = 0; i < m; ++i) {
      refl[static_cast<std::size_t>(8 + i)] = got[static_cast<std::size_t>(i)];
      nvk[static_cast<std::size_t>(8 + i)] = got[static_cast<std::size_t>(m + i)];
    }
    nexcl = got[static_cast<std::size_t>(2 * m)];
  }
  // The limit of 1000 vectors a phase also bounds the table that Set_Phase_Tables allocates.
  for (int i = 0; i < 16; ++i)
    if (refl[static_cast<std::size_t>(i)] < 0 || nvk[static_cast<std::size_t>(i)] < 0 ||
        nvk[static_cast<std::size_t>(i)] > 1000) {
      msg = "Error reading: ic, nvk";
      return false;
    }
  // Must come before the loops below, which use nexcl as the bound for indexing excl_low and
  // excl_high.
  if (nexcl < 0 || nexcl > Max_Excluded) {
    msg = "ERROR: the file holds " + std::to_string(nexcl) + " excluded regions; at most 100 can be read";
    return false;
  }
  // Summed in 64 bits, since sixteen counts that each fit an int can overflow one together.
  long long total = 0;
  for (int i = 0; i < nph; ++i) total += refl[static_cast<std::size_t>(i)];
  // A loose upper bound, enough to stop a damaged count from allocating far more than the file
  // could fill. Reflections need at most one line each.
  if (total > static_cast<long long>(lines.Left()) + npts) {
    msg = "Error reading: ic, nvk";
    return false;
  }
  Set_Phase_Tables(r, refl, nvk);
  int vectors = 0;
  // Vector lines stand between the counts and the excluded regions, and only when some phase has
  // vectors. Taking a line here without need would shift all that follows.
  for (int v : r.phase_nvk) vectors += v;
  if (vectors > 0 && !Read_Vectors(lines, r)) {
    msg = "Error reading propagation vectors";
    return false;
  }
  r.nexcl = nexcl;
  for (int j = 0; j < nexcl; ++j) {
    std::string_view line;
    if (!lines.Next(line) || !Real_At(line, 1, 14, 5, r.excl_low[static_cast<std::size_t>(j)]) ||
        !Real_At(line, 15, 14, 5, r.excl_high[static_cast<std::size_t>(j)])) {
      msg = "Error reading excluded regions";
      return false;
    }
  }
  // Turns a position as written into the corrected one. Time of flight loses only the zero; an
  // angle also loses the cosine and sine terms, evaluated at the uncorrected x. Regions, points
  // and reflections go through the same function, so they stay comparable.
  auto correct = [&](float x) { return tof ? x - glb1 : x - Calc_Position_Shift(x, glb1, glb8, glb9); };
  for (int j = 0; j < nexcl; ++j) {
    r.excl_low[static_cast<std::size_t>(j)] = correct(r.excl_low[static_cast<std::size_t>(j)]);
    r.excl_high[static_cast<std::size_t>(j)] = correct(r.excl_high[static_cast<std::size_t>(j)]);
  }
  std::string_view heading;
  const bool have_heading = lines.Next(heading);
  // The trimmed length of the heading tells the layouts apart: 46 has the points first and the
  // reflections after them, 52 has both side by side.
  std::size_t len = ftext::Trim(heading.substr(0, std::min<std::size_t>(heading.size(), 200))).size();
  if (heading.find("r.l.u.") != std::string_view::npos) {
    p.scattering_variable = Pad("r.l.u.", 20);
    p.legend_x = Pad("Reciprocal Lattice Units (r.l.u.)", 40);
    p.legend_y = Pad(heading.find("Log") != std::string_view::npos ? "Log(Intensity)(arb. units)"
                                                                    : " Intensity (arb. units)",
                     40);
    // A heading in r.l.u. has another length, so it is set to the value that selects the layout
    // with the points first.
    len = 46;
  }
  if (!have_heading) {
    msg = "Error reading headings of columns";
    return false;
  }
  if (len != 46 && len != 52) {
    msg = "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read: " +
          ftext::Trimmed(heading.substr(0, std::min<std::size_t>(heading.size(), 200)));
    return false;
  }
  const bool plus = len == 46;
  const std::size_t nref = static_cast<std::size_t>(r.nrefl);
  std::vector<int> tick(nref, 0), hh(nref, 0), kk(nref, 0), ll(nref, 0), ww(nref, 0);
  // Reads x, observed, calculated, difference and background from columns 1-12, 14-21, 23-30,
  // 32-39 and 41-48. The difference is not kept, but a field there that does not read still fails
  // the line.
  auto point = [&](std::string_view line, int i) {
    float x = 0, dif = 0;
    const std::size_t u = static_cast<std::size_t>(i);
    if (!Real_At(line, 1, 12, 4, x) || !Real_At(line, 14, 8, 0, p.y[u]) || !Real_At(line, 23, 8, 0, p.ycalc[u]) ||
        !Real_At(line, 32, 8, 0, dif) || !Real_At(line, 41, 8, 0, p.background[u]))
      return false;
    p.x[u] = correct(x);
    return true;
  };
  // Both layouts share this order of fields and differ only in where it starts. With the tick at
  // column 50, h, k and l are in 60-62, 63-65 and 66-68, the vector number in 71-73 and the last
  // number in 74-76; with the tick at 63 all of these lie 13 columns further right.
  auto reflection = [&](std::string_view line, int i, int pos_col, int tick_col) {
    const std::size_t u = static_cast<std::size_t>(i);
    float pos = 0;
    const int hkl = tick_col + 10;
    if (!Real_At(line, pos_col, 12, 4, pos) || !Int_At(line, tick_col, 8, tick[u]) || !Int_At(line, hkl, 3, hh[u]) ||
        !Int_At(line, hkl + 3, 3, kk[u]) || !Int_At(line, hkl + 6, 3, ll[u]) ||
        !Int_At(line, hkl + 11, 3, r.refl_kindex[u]) || !Int_At(line, hkl + 14, 3, ww[u]))
      return false;
    r.refl_pos[u] = correct(pos);
    return true;
  };
  if (plus) {
    for (int i = 0; i < npts; ++i) {
      std::string_view line;
      if (!lines.Next(line)) {
        msg = "Error reading profile for Prf=+3";
        return Ends_Before_Points(lines, i, npts);
      }
      if (!point(line, i)) {
        msg = "Error reading profile for Prf=+3";
        return false;
      }
    }
    for (int i = 0; i < r.nrefl; ++i) {
      std::string_view line;
      if (!lines.Next(line) || !reflection(line, i, 1, 50)) {
        msg = "Error reading reflections for Prf=+3";
        return false;
      }
    }
  } else {
    // Side by side, line i holds point i and reflection i while both last; the lines after that
    // hold points alone. Reflections beyond the number of points have no line and keep the
    // defaults of Set_Phase_Tables.
    const int both = std::min(npts, r.nrefl);
    for (int i = 0; i < both; ++i) {
      std::string_view line;
      if (!lines.Next(line)) {
        msg = "Error reading profile for Prf=-3";
        return Ends_Before_Points(lines, i, npts);
      }
      if (!point(line, i) || !reflection(line, i, 50, 63)) {
        msg = "Error reading profile for Prf=-3";
        return false;
      }
    }
    for (int i = both; i < npts; ++i) {
      std::string_view line;
      if (!lines.Next(line)) {
        msg = "Error reading profile for Prf=-3";
        return Ends_Before_Points(lines, i, npts);
      }
      if (!point(line, i)) {
        msg = "Error reading profile for Prf=-3";
        return false;
      }
    }
  }
  // Phases from the tick ordinates, codes and labels.
  float ymax = 0;
  // The first point sets the maximum instead of a starting 0, so a profile with only negative
  // values keeps its true one.
  bool first = true;
  for (int i = 0; i < npts; ++i) {
    const float m = std::max(p.y[static_cast<std::size_t>(i)], p.ycalc[static_cast<std::size_t>(i)]);
    ymax = first ? m : std::max(ymax, m);
    first = false;
  }
  const float cf = 0.0625f * ymax;
  // The step between the tick rows, a sixteenth of the maximum cut to an integer: 1000 gives 62.5,
  // so 62. The clamp and the finite test are needed because converting a float outside the range
  // of int is undefined in C++.
  const int c = std::isfinite(cf) ? static_cast<int>(std::clamp(cf, -2.0e9f, 2.0e9f)) : 0;
  int any_vectors = 0;
  for (int v : r.phase_nvk) any_vectors += v;
  // Only reflections that were read get a phase, code and label; for the others tick holds just
  // its initial 0, which would pass for phase 1.
  const int read_refl = plus ? r.nrefl : std::min(npts, r.nrefl);
  for (int i = 0; i < read_refl; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // Phase ph has its ticks at -(ph - 1) * c: with c = 62 a tick of -124 is phase 3. The first
    // match wins, so with c = 0 a tick of 0 gives phase 1. A tick that fits no row leaves the
    // phase at 0.
    for (int ph = 1; ph <= nph; ++ph)
      if (static_cast<long long>(-(ph - 1)) * c == tick[u]) {
        r.refl_phase[u] = ph;
        // Phases 9 to 16 become -1 to -8. Counting on upwards would not fit the code: 16 *
        // 134217728 is 2^31, one more than the largest int.
        g_last_phase_code = ph <= 8 ? ph : 8 - ph;
        break;
      }
    r.refl_label[u] = Label(hh[u], kk[u], ll[u], r.refl_phase[u], r.refl_kindex[u], ww[u], r, any_vectors > 0,
                            "]  Lambda: ");
    // Brings an index into 0-255, so that each takes one byte of the code and cannot spill into
    // its neighbour. Indices outside -128 to 127 are cut to the limit here, while the label shows
    // them as read.
    const auto fit = [](int v) { return std::clamp(v, -128, 127) + 128; };
    // Phase 1 with indices 1 0 -2 gives 134217728 + 16777216 + 129 * 65536 + 128 * 256 + 126 =
    // 159481982.
    r.refl_code[u] = static_cast<int>(static_cast<long long>(g_last_phase_code) * 134217728LL + 16777216LL +
                                      fit(hh[u]) * 65536LL + fit(kk[u]) * 256LL + fit(ll[u]));
  }
  // The ends are the first and last points, not a search for the extremes, so they are the limits
  // only when the points come in rising order. npts is at least 1 here.
  p.xmin = p.x.front();
  p.xmax = p.x.back();
  p.ymax = 0;
  p.ymin = std::numeric_limits<float>::max();
  for (int i = 0; i < npts; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // Excluded points do not raise the maximum, yet the line after this one lets them lower the
    // minimum.
    if (!In_Excluded(r, p.x[u])) p.ymax = std::max({p.ymax, p.y[u], p.ycalc[u]});
    p.ymin = std::min({p.ymin, p.y[u], p.ycalc[u]});
  }
  return true;
}

// ---- old fixed-column layout
bool Read_Old(Lines& lines, Diffraction_Pattern_Type& p, Prf_Record& r, std::string& msg) {
  std::string_view line;
  float xend = 0, xstart = 0, step = 0;
  int vers = 0;
  if (!lines.Next(line) || !Real_At(line, 1, 8, 3, xend) || !Real_At(line, 9, 8, 3, xstart) ||
      !Real_At(line, 17, 8, 5, step) || !Int_At(line, 25, 8, vers)) {
    msg = "ERROR: thmax,thmin,ste,ivers";
    return false;
  }
  p.xmin = xstart;
  p.xmax = xend;
  int nph = 0, npts = 0;
  float l1 = 0, l2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  if (!lines.Next(line) || !Int_At(line, 1, 3, nph) || !Int_At(line, 4, 7, npts) || !Real_At(line, 11, 10, 5, l1) ||
      !Real_At(line, 21, 10, 5, l2) || !Real_At(line, 31, 10, 5, glb1) || !Real_At(line, 41, 10, 5, glb8) ||
      !Real_At(line, 51, 10, 5, glb9) || nph < 0) {
    msg = "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9";
    return false;
  }
  if (nph > Max_Prf_Phases) {
    msg = "ERROR: the file holds " + std::to_string(nph) + " phases; at most 16 can be read";
    return false;
  }
  r.nphases = nph;
  Lambda1(p) = l1;
  Lambda2(p) = l2;
  if (npts < 1) {
    msg = "ERROR: npts <= 0";
    return false;
  }
  // Eight observed values fit on a line, so more than eight times the lines left cannot be there.
  // Checked before the arrays are allocated.
  if (static_cast<std::size_t>(npts) > 8 * lines.Left()) {
    msg = "ERROR: reading Yobs values";
    return false;
  }
  Allocate_Points(p, npts);
  // The counts as the writer puts them: reflections of each phase, then vectors of each
  // phase, in fields at least one column wider than their widest value, eight phases a line.
  std::vector<int> refl(16, 0), nvk(16, 0), got;
  const int first = std::min(nph, 8);
  // Line_Ints stays on one line, so each group of up to eight phases must have its counts complete
  // on its own line. It takes a line even when there is no phase.
  if (!Line_Ints(lines, 2 * first, got)) {
    msg = nph <= 8 ? "ERROR: reading nphases <= 8" : "ERROR: reading nphases > 8 (Part 1)";
    return false;
  }
  for (int i = 0; i < first; ++i) {
    refl[static_cast<std::size_t>(i)] = got[static_cast<std::size_t>(i)];
    nvk[static_cast<std::size_t>(i)] = got[static_cast<std::size_t>(first + i)];
  }
  if (nph > 8) {
    const int m = nph - 8;
    if (!Line_Ints(lines, 2 * m, got)) {
      msg = "ERROR: reading nphases > 8 (Part 2)";
      return false;
    }
    for (int i = 0; i < m; ++i) {
      refl[static_cast<std::size_t>(8 + i)] = got[static_cast<std::size_t>(i)];
      nvk[static_cast<std::size_t>(8 + i)] = got[static_cast<std::size_t>(m + i)];
    }
  }
  long long total = 0;
  for (int i = 0; i < 16; ++i) {
    if (refl[static_cast<std::size_t>(i)] < 0 || nvk[static_cast<std::size_t>(i)] < 0 ||
        nvk[static_cast<std::size_t>(i)] > 1000) {
      msg = nph <= 8 ? "ERROR: reading nphases <= 8" : "ERROR: reading nphases > 8 (Part 2)";
      return false;
    }
    if (i < nph) total += refl[static_cast<std::size_t>(i)];
  }
  // The same kind of bound for the reflection codes, which also stand eight to a line, again
  // before Set_Phase_Tables allocates for them.
  if (total > 8 * static_cast<long long>(lines.Left())) {
    msg = "ERROR: loading reflection codes";
    return false;
  }
  Set_Phase_Tables(r, refl, nvk);
  const int d = 0;   // F7.0: a value written with its point keeps its decimals
  // Fields are 7 wide but start every 8 columns: 1-7, 9-15 and so on. The column between two
  // fields is not read.
  if (!Real_Block(lines, npts, 8, 7, d, 8, p.y)) {
    msg = "ERROR: reading Yobs values";
    return false;
  }
  if (!Real_Block(lines, npts, 8, 7, d, 8, p.ycalc)) {
    msg = "ERROR: reading Ycalc values";
    return false;
  }
  if (r.nrefl > 0) {
    if (!Int_Block(lines, r.nrefl, 8, 10, r.refl_code)) {
      msg = "ERROR: loading reflection codes";
      return false;
    }
    for (int i = 0; i < r.nrefl; ++i) {
      // The phase is the part of the code above 2^27: 159481982 / 134217728 gives 1. A negative
      // quotient stands for a phase above 8, so -1 gives 8 + 1 = 9.
      const int q = r.refl_code[static_cast<std::size_t>(i)] / 134217728;
      r.refl_phase[static_cast<std::size_t>(i)] = q >= 0 ? q : 8 - q;
    }
    // Positions are ten to a line, unlike the codes before them at eight to a line.
    if (!Real_Block(lines, r.nrefl, 10, 8, 3, 8, r.refl_pos)) {
      msg = "ERROR: loading angular positions of reflections";
      return false;
    }
  }
  int nexcl = 0;
  if (!lines.Next(line) || !Int_At(line, 1, 8, nexcl) || nexcl < 0) {
    msg = "ERROR: reading number of excluded regions";
    return false;
  }
  if (nexcl > Max_Excluded) {
    msg = "ERROR: the file holds " + std::to_string(nexcl) + " excluded regions; at most 100 can be read";
    return false;
  }
  r.nexcl = nexcl;
  for (int j = 0; j < nexcl; ++j)
    if (!lines.Next(line) || !Real_At(line, 1, 8, 2, r.excl_low[static_cast<std::size_t>(j)]) ||
        !Real_At(line, 9, 8, 2, r.excl_high[static_cast<std::size_t>(j)])) {
      msg = "ERROR: reading excluded regions";
      return false;
    }
  // Time of flight is decided on the uncorrected start: its x only loses the zero.
  const bool tof = xstart > 180.0f;
  auto correct = [&](float x) { return tof ? x - glb1 : x - Calc_Position_Shift(x, glb1, glb8, glb9); };
  for (int j = 0; j < nexcl; ++j) {
    r.excl_low[static_cast<std::size_t>(j)] = correct(r.excl_low[static_cast<std::size_t>(j)]);
    r.excl_high[static_cast<std::size_t>(j)] = correct(r.excl_high[static_cast<std::size_t>(j)]);
  }
  // Vectors and the vector number of each reflection come last in this layout and are there only
  // when some phase has vectors. Otherwise refl_kindex stays 0 and the labels end with the Lambda
  // part alone.
  int vectors = 0;
  for (int v : r.phase_nvk) vectors += v;
  if (vectors > 0) {
    if (!Read_Vectors(lines, r)) {
      msg = "ERROR: reading propagation vectors";
      return false;
    }
    if (r.nrefl > 0 && !Int_Block(lines, r.nrefl, 24, 3, r.refl_kindex)) {
      msg = "ERROR: reading indices of propagation vectors";
      return false;
    }
  }
  for (int i = 0; i < r.nrefl; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // Widened before the absolute value, because the most negative int has no positive counterpart
    // of its own type.
    const long long m = std::llabs(static_cast<long long>(r.refl_code[u]));
    // Undoes the packing byte by byte: 159481982 % 256 is 126, so l = -2; the next byte 128 gives
    // k = 0, and 129 gives h = 1. The three bits above them hold w, here 1.
    const int l = static_cast<int>(m % 256) - 128, k = static_cast<int>((m / 256) % 256) - 128;
    const int h = static_cast<int>((m / 65536) % 256) - 128, w = static_cast<int>((m / 16777216) % 8);
    r.refl_label[u] = Label(h, k, l, r.refl_phase[u], r.refl_kindex[u], w, r, vectors > 0, "]    Lambda: ");
  }
  float my = 0, mc = 0;
  p.ymin = std::numeric_limits<float>::max();
  for (int i = 0; i < npts; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // This layout stores no x, so it is worked out from the index: start 10 and step 0.02 put
    // point 100 at 12. Multiplying, rather than adding the step each time, keeps rounding errors
    // from building up.
    const float nominal = xstart + static_cast<float>(i) * step;
    p.x[u] = correct(nominal);
    if (!In_Excluded(r, p.x[u])) {
      my = std::max(my, p.y[u]);
      mc = std::max(mc, p.ycalc[u]);
    }
    // The minimum is taken from the observed values alone, excluded points included; the maximum
    // leaves those out and looks at both curves.
    p.ymin = std::min(p.ymin, p.y[u]);
  }
  p.ymax = std::max(my, mc);
  p.scattering_variable = Pad(tof ? "TOF" : "2theta", 20);
  return true;
}

// ---- fit files, reflection lists and distance files

bool Word_Real(std::string_view w, float& v) {
  double x = 0;
  if (fortio::detail::Parse_Real(w, 0, 0, false, true, x) != fortio::detail::Parse_Result::Ok) return false;
  // Keeps the conversion to float finite, as the largest 4-byte real is about 3.4e38.
  if (!std::isfinite(x) || std::abs(x) > 3.0e38) return false;
  v = static_cast<float>(x);
  return true;
}
// One free-format read of n reals.
bool Free_Reals(Lines& lines, int n, std::vector<float>& out) { return Free_Values(lines, n, out, Word_Real); }
// n reals from one text only.
bool Text_Reals(std::string_view text, int n, std::vector<float>& out) {
  // Does not go on to another line: a text with fewer than n numbers is refused. Words after the
  // nth are not parsed, so a label may follow the numbers.
  out.clear();
  for (std::string_view w : Words(text)) {
    if (static_cast<int>(out.size()) >= n) break;
    float v = 0;
    if (!Word_Real(w, v)) return Word_Refused(out.size(), w);
    out.push_back(v);
  }
  return static_cast<int>(out.size()) >= n || Word_Refused(out.size());
}
// One integer in free format from the text after the first ":".
bool Int_After_Colon(std::string_view line, int& v) {
  // A line without a colon fails without a recorded refusal; Read_Fit_File tests for the colon
  // first to give that case its own message.
  const std::size_t c = line.find(':');
  if (c == std::string_view::npos) return false;
  const auto w = Words(line.substr(c + 1));
  if (w.empty()) return Word_Refused(0);
  return Word_Int(w[0], v) || Word_Refused(0, w[0]);
}

// Here each reflection starts in phase 1, whereas Set_Phase_Tables starts at 0 and leaves the
// phase to be found. The caller sets r.nrefl.
void Reflection_Arrays(Prf_Record& r, int n) {
  const std::size_t u = static_cast<std::size_t>(n);
  r.refl_code.assign(u, 0);
  r.refl_kindex.assign(u, 0);
  r.refl_phase.assign(u, 1);
  r.refl_pos.assign(u, 0.0f);
  r.refl_label.assign(u, std::string(80, ' '));
}

// Needs at least one point, because the minimum of an empty range would be read through its end
// iterator. Excluded regions play no part here.
void Limits(Diffraction_Pattern_Type& p, bool ycalc_in_min) {
  const std::size_t n = static_cast<std::size_t>(p.npts);
  p.xmin = *std::min_element(p.x.begin(), p.x.begin() + static_cast<std::ptrdiff_t>(n));
  p.xmax = *std::max_element(p.x.begin(), p.x.begin() + static_cast<std::ptrdiff_t>(n));
  p.ymax = std::max(*std::max_element(p.y.begin(), p.y.end()), *std::max_element(p.ycalc.begin(), p.ycalc.end()));
  p.ymin = *std::min_element(p.y.begin(), p.y.end());
  if (ycalc_in_min) p.ymin = std::min(p.ymin, *std::min_element(p.ycalc.begin(), p.ycalc.end()));
}

// For the layouts that carry a sigma and no background. It only sets the flags; the callers fill
// the arrays by push_back.
void Use_Sigma_Arrays(Diffraction_Pattern_Type& p) {
  p.x_allocated = p.y_allocated = p.ycalc_allocated = p.sigma_allocated = true;
  p.has_y = p.has_ycalc = p.has_sigma = true;
}

bool Read_Fit_File(Lines& lines, Diffraction_Pattern_Type& p, Prf_Record& r, std::string& msg) {
  std::string_view line;
  if (!lines.Next(line)) {
    msg = "ERROR: Reading line 3 in LNT file";
    return false;
  }
  // The x-space words are lower case: a fit file in 2theta joins the other profiles.
  std::string var = "2theta";
  // The label is 20 characters long, hence the offset. Only "2theta" is brought to lower case, so
  // "2Theta" becomes "2theta" while another word keeps its spelling. Without the label the default
  // stays.
  if (const std::size_t at = line.find("Scattering Variable:"); at != std::string_view::npos) {
    std::string t(line.substr(at + 20));
    const std::size_t s = t.find_first_not_of(' ');
    var = s == std::string::npos ? std::string() : ftext::Trimmed(t.substr(s)).substr(0, 20);
    std::string lower = ftext::Lower(var);
    if (lower == "2theta") var = lower;
  }
  p.scattering_variable = Pad(var, 20);
  p.legend_y = Pad("Intensity (arb.units)", 40);
  if (var == "Distance") p.legend_x = Pad("Distance (Pixels)", 40);
  if (!lines.Next(line)) {
    msg = "ERROR: Reading line 4 in LNT file containing npts";
    return false;
  }
  if (line.find(':') == std::string_view::npos) {
    msg = "ERROR: Reading npts in LNT file, ':' is missing!";
    return false;
  }
  int npts = 0, npeaks = 0;
  if (!Int_After_Colon(line, npts)) {
    msg = "ERROR: Reading npts in LNT file";
    return false;
  }
  // At the end of the text Next leaves the old view, and the npts line would then be read again as
  // the number of peaks. Emptying it leads to the error below.
  if (!lines.Next(line)) line = std::string_view();
  if (line.find(':') == std::string_view::npos) {
    msg = "ERROR: Reading npeaks in LNT file, ':' is missing!";
    return false;
  }
  if (!Int_After_Colon(line, npeaks)) {
    msg = "ERROR: Reading npeaks in LNT file";
    return false;
  }
  if (npts < 1) {
    msg = "ERROR: No points in LNT file";
    return false;
  }
  (void)lines.Next(line);
  // Peaks beyond the points are never read: the ticks are those of the peak lines.
  const int nrefl = std::max(0, std::min(npeaks, npts));
  Lambda1(p) = Lambda2(p) = 1.0f;
  r.nphases = 1;
  r.nrefl = nrefl;
  r.nexcl = 0;
  if (nrefl >= 1) Reflection_Arrays(r, nrefl);
  p.x.clear();
  p.y.clear();
  p.ycalc.clear();
  p.background.clear();
  std::vector<float> v;
  for (int i = 1; i <= npts; ++i) {
    bool ok = false;
    // The first npeaks lines describe a point and a peak together. After them come points alone,
    // five values each, which may run over several lines.
    if (i > npeaks) {
      ok = Free_Reals(lines, 5, v);
      // A read that ran out of lines names where the file ends.
      if (!ok && lines.at == lines.v.size() && Field_Refusal().empty()) Ends_Before_Points(lines, i - 1, npts);
    } else if (!lines.Next(line)) {
      Ends_Before_Points(lines, i - 1, npts);
    } else {
      const std::string text(line.substr(0, std::min<std::size_t>(line.size(), 200)));
      // A peak line must hold its ten numbers within its first 200 characters. The first five are
      // the point, the sixth the position of the peak, and the last three the intensity, width and
      // eta shown in its label.
      ok = Text_Reals(text, 10, v);
      if (ok) {
        const std::size_t open = text.find('(');
        const std::string label =
            open == std::string::npos ? std::string() : ftext::Trimmed(text.substr(open)).substr(0, 60);
        const std::size_t k = static_cast<std::size_t>(i - 1);
        r.refl_pos[k] = v[5];
        r.refl_label[k] = Pad(fortio::Format("(A,F10.1,A,F8.2,A,F7.3)", " " + label + " Int.:", v[7], " Fwhm:", v[8], " Eta:", v[9]), 80);
      }
    }
    if (!ok) {
      msg = fortio::Format("(A,I6,A)", "ERROR: Reading numeric line #", i, " in LNT file");
      return false;
    }
    // Both kinds of line start with the same five values. The fourth must be a number but is not
    // kept.
    p.x.push_back(v[0]);
    p.y.push_back(v[1]);
    p.ycalc.push_back(v[2]);
    p.background.push_back(v[4]);
  }
  p.npts = npts;
  p.x_allocated = p.y_allocated = p.ycalc_allocated = p.background_allocated = true;
  p.has_y = p.has_ycalc = p.has_background = true;
  // Only the y limits of this call remain: the next two lines replace the x limits with the first
  // and last points.
  Limits(p, true);
  p.xmin = p.x.front();
  p.xmax = p.x.back();
  r.file_kind = Pad("PRF", 40);
  return true;
}

bool Read_Reflection_List(Lines& lines, Diffraction_Pattern_Type& p, Prf_Record& r) {
  std::vector<std::array<int, 3>> hkl;
  std::vector<float> v;
  p.x.clear();
  p.y.clear();
  p.ycalc.clear();
  p.sigma.clear();
  std::string_view line;
  // One reflection a line; the values are read from the line itself (a line that does not
  // hold them gives zeros, as the count of lines already fixed the number of points).
  while (lines.Next(line)) {
    std::vector<std::string_view> w = Words(line);
    float f[5] = {0, 0, 0, 0, 0};
    int h[3] = {0, 0, 0};
    // Words 1-5 are reals and words 6-8 the indices. The fifth real has no use below but keeps its
    // place, so the indices start at the sixth word. A blank line gives a point of zeros.
    for (std::size_t j = 0; j < 5 && j < w.size(); ++j)
      if (!Word_Real(w[j], f[j])) f[j] = 0;
    for (std::size_t j = 0; j < 3 && j + 5 < w.size(); ++j)
      if (!Word_Int(w[j + 5], h[j])) h[j] = 0;
    p.x.push_back(f[0]);
    p.y.push_back(f[1]);
    p.ycalc.push_back(f[2]);
    p.sigma.push_back(f[3]);
    hkl.push_back({std::clamp(h[0], -128, 127), std::clamp(h[1], -128, 127), std::clamp(h[2], -128, 127)});
  }
  const int n = static_cast<int>(p.x.size());
  p.npts = n;
  r.nrefl = n;
  r.nphases = 1;
  Use_Sigma_Arrays(p);
  g_last_phase_code = 1;
  // With no lines after the heading this is skipped: the read still succeeds, with no points, no
  // limits and file_kind left at "PRF".
  if (n >= 1) {
    Reflection_Arrays(r, n);
    for (int k = 0; k < n; ++k) {
      const std::size_t u = static_cast<std::size_t>(k);
      const auto& m = hkl[u];
      r.refl_pos[u] = p.x[u];
      r.refl_label[u] = Pad(fortio::Format("(A,3I3,A,I2)", " (", m[0], m[1], m[2], ") ph:", 1), 80);
      // The same packing as in Read_Current, with phase 1 and 1 in the bits from 2^24 up. The
      // indices were clamped when stored, so each fits its byte.
      r.refl_code[u] = (1 << 27) + (1 << 24) + (m[0] + 128) * 65536 + (m[1] + 128) * 256 + (m[2] + 128);
    }
    Limits(p, false);
    p.scattering_variable = Pad("mono", 20);
    r.file_kind = Pad("MONO", 40);
  }
  return true;
}

bool Read_Distance_File(Lines& lines, Diffraction_Pattern_Type& p, Prf_Record& r, std::string& msg) {
  std::vector<std::string> pairs;
  std::string_view line;
  for (;;) {
    // The end of the text before a line without "Pairs" fails the read. The message is set only if
    // pair files were already named; otherwise it stays as the caller passed it.
    if (!lines.Next(line)) {
      if (!pairs.empty()) msg = "ERROR: end of the distance file in its pair-file lines";
      return false;
    }
    if (line.find("Pairs") == std::string_view::npos) break;
    if (pairs.size() >= 16) {
      msg = "ERROR: more than 16 pair files in the distance file";
      return false;
    }
    // Cuts at the last colon, so a name that itself holds a colon loses the part before it.
    const std::size_t c = line.find_last_of(':');
    std::string name(c == std::string_view::npos ? line : line.substr(c + 1));
    const std::size_t s = name.find_first_not_of(' ');
    pairs.push_back(s == std::string::npos ? std::string() : ftext::Trimmed(name.substr(s)).substr(0, 200));
  }
  int npts = 0;
  if (!Int_After_Colon(line, npts)) return false;   // silent: the flag stays -1
  std::string_view skip;
  (void)lines.Next(skip);
  (void)lines.Next(skip);
  p.x.clear();
  p.y.clear();
  p.ycalc.clear();
  p.sigma.clear();
  std::vector<float> v;
  // A line that does not read ends the list without failing the file; the points before it are
  // kept and npts becomes their number.
  for (int i = 1; i <= npts; ++i) {
    if (!Free_Reals(lines, 4, v)) break;
    p.x.push_back(v[0]);
    // The observed, sigma and calculated values are all scaled by 1000, which keeps them
    // comparable with each other.
    p.y.push_back(1000.0f * v[1]);
    p.sigma.push_back(1000.0f * v[2]);
    p.ycalc.push_back(1000.0f * v[3]);
  }
  p.npts = static_cast<int>(p.x.size());
  Use_Sigma_Arrays(p);
  // Pair files: the counts of their groups, then their distances.
  struct Tick { float d; int file, group; std::string label; };
  std::vector<Tick> ticks;
  // A pair file that is missing or cannot be read is passed over, but it keeps its number: if the
  // first of two is missing, the ticks of the second still belong to phase 2.
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    // Only a plain file: a device or a folder named there is passed over like a missing one.
    std::error_code ec;
    if (ftext::Trimmed(pairs[j]).empty() || !std::filesystem::is_regular_file(pairs[j], ec)) continue;
    std::string text;
    if (!units::Read_Whole_Text(pairs[j], text)) continue;
    Lines pl = Split(text);
    std::string_view l;
    int groups = 0;
    // The number of groups follows the colon on the second line; the first is only skipped.
    if (!pl.Next(l) || !pl.Next(l) || !Int_After_Colon(l, groups) || groups < 0) continue;
    (void)pl.Next(l);
    std::vector<int> counts;
    bool ok = true;
    // All the counts come before the first group, so they are collected here and used below. One
    // bad count drops the whole pair file, since without it the start of the next group cannot be
    // found.
    for (int g = 0; g < groups && ok; ++g) {
      int c = 0;
      ok = pl.Next(l) && Int_At(l, 1, 8, c) && c >= 0;
      counts.push_back(c);
    }
    if (!ok) continue;
    // Each group is a skipped line, a title line whose first word names it, another skipped line,
    // then as many distance lines as its count.
    for (int g = 0; g < groups; ++g) {
      std::string_view gt;
      (void)pl.Next(l);
      if (!pl.Next(gt)) gt = std::string_view();
      (void)pl.Next(l);
      std::string group(gt.substr(0, std::min<std::size_t>(gt.size(), 60)));
      const std::size_t s = group.find_first_not_of(' ');
      group = s == std::string::npos ? std::string() : group.substr(s);
      group.resize(60, ' ');
      const std::size_t blank = group.find(' ');
      group = blank == std::string::npos ? std::string() : group.substr(0, blank);
      for (int d = 0; d < counts[static_cast<std::size_t>(g)]; ++d) {
        float dist = 0;
        int mult = 0;
        // The second word is the distance and the fourth the multiplicity. A word or line that is
        // missing or does not read gives 0, yet the tick is still added, so the number of ticks
        // follows the counts.
        if (pl.Next(l)) {
          const auto w = Words(l);
          if (w.size() >= 2 && !Word_Real(w[1], dist)) dist = 0;
          if (w.size() >= 4 && !Word_Int(w[3], mult)) mult = 0;
        }
        ticks.push_back({dist, static_cast<int>(j) + 1, g + 1,
                         fortio::Format("(A,F8.4,A,I4)", " d=", dist, " " + group + " mult=", mult)});
      }
    }
  }
  r.nrefl = static_cast<int>(ticks.size());
  // Counts the named pair files, those passed over included, so that each phase number stored from
  // file stays within nphases.
  r.nphases = r.nrefl != 0 ? static_cast<int>(pairs.size()) : 1;
  if (r.nrefl >= 1) {
    Reflection_Arrays(r, r.nrefl);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      r.refl_pos[k] = ticks[k].d;
      r.refl_phase[k] = ticks[k].file;
      r.refl_code[k] = ticks[k].group;
      r.refl_label[k] = Pad(ticks[k].label, 80);
    }
  }
  // Tested before Limits, which cannot work without points.
  if (p.npts < 1) return false;   // silent
  Limits(p, false);
  p.scattering_variable = Pad("Distance", 20);
  r.file_kind = Pad("PRF", 40);
  return true;
}

}  // namespace

// The amount to take off a position, from the angle 2theta in degrees; cosine and sine act on
// theta, hence the half. For x = 60, zero 0.1, cosine 0.02 and sine 0.04 it is 0.1 + 0.01732 +
// 0.02 = 0.13732, so the corrected position is 59.86268.
float Calc_Position_Shift(float x, float zero, float cosine, float sine, bool zero_only) {
  if (zero_only) return zero;
  constexpr float to_rad = 0.017453292f;
  return zero + cosine * std::cos(0.5f * x * to_rad) + sine * std::sin(0.5f * x * to_rad);
}

// Counts the steps from a blank to another character, that is the words after the first: "3  1500
// 1.54" gives 2. Only blanks separate here, so a tab joins its neighbours and two fields that
// touch count as one.
int Count_Separators(std::string_view text) {
  const std::size_t s = text.find_first_not_of(' ');
  if (s == std::string_view::npos) return 0;
  std::string_view t = ftext::Trim(text.substr(s));
  int n = 0;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i] != ' ' && t[i - 1] == ' ') ++n;
  return n;
}

namespace {
// Line of the last failure, 1-based. It is 0 after a good read and when the file could not be
// opened, and Prf_Failure_Text then leaves the line number out.
int g_failure_line = 0;
}  // namespace

int Last_Prf_Failure_Line() { return g_failure_line; }

std::string Prf_Failure_Text(std::string_view file, std::string_view message) {
  const std::string name(ftext::Trim(file));
  if (g_failure_line <= 0) return "The file " + name + " cannot be read: " + std::string(ftext::Trim(message));
  return "The file " + name + " cannot be read (line " + std::to_string(g_failure_line) +
         "): " + std::string(ftext::Trim(message));
}

// Sets status to 0 on success and -1 otherwise. msg is written only on failure, and a few failures
// of a distance file leave it as it came, so go by status and not by msg. After a failure p and r
// may be partly filled.
void Read_Prf_Text(std::string_view name, std::string_view text, Diffraction_Pattern_Type& p, Prf_Record& r,
                   int& status, std::string& msg) {
  // State from the previous read must go first, or its refusal would be added to the message of
  // this one.
  g_failure_line = 0;
  Field_Refusal().clear();
  Notes().clear();
  Clear_Data_Profile(p);
  p = Diffraction_Pattern_Type{};
  r = Prf_Record{};
  status = -1;
  const std::string fname(ftext::Trim(name));
  const std::size_t sep = fname.find_last_of('/');
  // "data/run.prf" is split into "data" and "run.prf". A slash in first place does not count, so
  // "/run.prf" is kept whole as the file name.
  if (sep != std::string::npos && sep >= 1) {
    r.prf_dir = Pad(fname.substr(0, sep), 250);
    r.prf_file = Pad(fname.substr(sep + 1), 250);
  } else {
    r.prf_file = Pad(fname, 250);
  }
  r.file_kind = Pad("PRF", 40);
  // The lines are views into the caller's text, which must stay unchanged until the reader
  // returns.
  Lines lines = Split(text);
  std::string_view line1, line2;
  if (!lines.Next(line1)) {
    msg = "ERROR: Reading line 1";
    g_failure_line = 1;
    return;
  }
  if (line1.substr(0, 4) == "IGOR") {
    msg = "ERROR: file type IGOR";
    g_failure_line = 1;
    return;
  }
  std::string t(line1.substr(0, std::min<std::size_t>(line1.size(), 256)));
  const std::size_t lead = t.find_first_not_of(' ');
  t = lead == std::string::npos ? std::string() : t.substr(lead);
  if (t.rfind("Title:", 0) == 0) t = t.substr(6);
  p.title = Pad(ftext::Trim(t), 180);
  // The number may follow at any distance after the colon. One that cannot be read does not fail
  // the file: the temperature becomes 0 and a note says why. The title keeps the TEMP: part.
  if (const std::size_t at = t.find("TEMP:"); at != std::string::npos) {
    const std::string after = t.substr(at + 5);
    const auto w = Words(after);
    double v = 0;
    const bool read = !w.empty() && fortio::detail::Parse_Real(w[0], 0, 0, false, true, v) == fortio::detail::Parse_Result::Ok &&
                      std::isfinite(v) && std::abs(v) < 3e38;
    p.tsample = read ? static_cast<float>(v) : 0.0f;
    if (!read) {
      const std::string why = w.empty() ? "it ends before value 1" : "value 1, '" + ftext::Visible(w[0]) + "', is no number";
      Notes().push_back("line 1 of " + ftext::Trimmed(r.prf_file) + ": the temperature after TEMP: cannot be read (" + why +
                        "): it is taken as 0");
    }
  }
  if (!lines.Next(line2)) {
    msg = "ERROR: Reading line 2";
    g_failure_line = 2;
    return;
  }
  std::string two(line2.substr(0, std::min<std::size_t>(line2.size(), 256)));
  const std::size_t dot = fname.find_last_of('.');
  // A name ending in exactly ".lnt", in lower case, selects the fit-file reader whatever the
  // second line holds.
  if (dot != std::string::npos && fname.compare(dot, 4, ".lnt") == 0 && fname.size() - dot == 4) two = "lntt";
  // Compared with its leading blanks, as the one in " Sin" is part of the mark. A line with none
  // of the four marks goes to Read_Current, which takes it as its header and rejects it if it has
  // the wrong number of words.
  const std::string_view head = std::string_view(two).substr(0, 4);
  bool ok = false;
  if (head == "lntt") ok = Read_Fit_File(lines, p, r, msg);
  else if (head == "3111") ok = Read_Old(lines, p, r, msg);
  else if (head == " Sin") ok = Read_Reflection_List(lines, p, r);
  else if (head == "# R ") ok = Read_Distance_File(lines, p, r, msg);
  else ok = Read_Current(two, lines, p, r, msg);
  if (ok) {
    status = 0;
  } else {
    // The cursor stands after the last line taken, so its value is that line's 1-based number.
    g_failure_line = static_cast<int>(std::max<std::size_t>(lines.at, 1));
    // Adds the exact cause to the reader's general message, for example " (value 2, 'abc', is no
    // number)".
    if (!Field_Refusal().empty()) msg += " (" + Field_Refusal() + ")";
  }
}

// Refers to the live list, not a copy: the next read empties it, so copy the texts to keep them.
const std::vector<std::string>& Prf_Notes() { return Notes(); }

void Read_Prf_File(std::string_view file, Diffraction_Pattern_Type& p, Prf_Record& r, int& status,
                   std::string& msg) {
  const std::string name(ftext::Trim(file));
  std::string text;
  if (!units::Read_Whole_Text(name, text)) {
    // Cleared here as well, since Read_Prf_Text is not reached and the caller would otherwise go
    // on with the data of the file before.
    p = Diffraction_Pattern_Type{};
    r = Prf_Record{};
    status = -1;
    g_failure_line = 0;
    Notes().clear();
    msg = "ERROR 00: File not found";
    return;
  }
  Read_Prf_Text(name, text, p, r, status, msg);
}

}  // namespace grafel
