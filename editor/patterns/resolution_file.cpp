/*
 * Turns an Irf_Data into the text of a resolution file and such text back into an Irf_Data. The
 * writer picks its blocks by the kind in ireso and, within a block, writes the keywords whose
 * flags are set. The reader takes the kind from the title line first, because the D2TOF keyword
 * depends on it, and then goes by the keyword of a line, whatever the kind. Lines without a known
 * keyword are told apart by how many numbers they start with. The functions share no state between
 * calls.
 */
#include "editor/patterns/resolution_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace cardel {

namespace {

// Prints the first n values one after another, each right-aligned in w columns, so n must not
// exceed N. With w 12 and d 4 the value 1.5 becomes six blanks and "1.5000".
template <std::size_t N>
std::string Fixed(const std::array<float, N>& v, int w, int d, std::size_t n = N) {
  std::string s;
  // The longest finite float needs a sign, 39 digits, a point and at most 6 decimals here, 47
  // characters, which fits.
  char b[64];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%*.*f", w, d, static_cast<double>(v[i]));
    s += b;
  }
  return s;
}
std::string Fixed1(float v, int w, int d) { return Fixed(std::array<float, 1>{v}, w, d); }
// The numbers of a text (blanks and commas between them), up to the first word that is no
// number (kept in stop when given).
std::vector<double> Numbers(std::string_view s, std::string* stop = nullptr) {
  std::vector<double> out;
  std::string t(s);
  // Commas become blanks before the split, so "1.5,2 ! note" gives 1.5 and 2 and leaves "!" in
  // stop.
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream in(t);
  for (std::string w; in >> w;) {
    double v = 0;
    // A value that parses but is infinite or not a number ends the list just as a word does. When
    // the whole text reads, stop is not touched, so a caller that reuses it has to clear it first.
    if (!kit::Parse_Real(w, v) || !std::isfinite(v)) {
      if (stop) *stop = w;
      break;
    }
    out.push_back(v);
  }
  return out;
}
// Whether the line holds six values split by blanks or commas, all of them numbers but the one
// after the first `read` numbers.
bool Six_Values_But_One_Word(std::string_view s, std::size_t read) {
  std::string t(s);
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream in(t);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  // The size test comes first because words[read] is indexed next, and the caller passes a read
  // below 6. A "!" at that place starts a comment, so such a line is not taken for a misspelt row.
  if (words.size() != 6 || words[read][0] == '!') return false;
  // The words before `read` were already read as numbers by the caller, so the check goes on
  // behind the odd one. For "0.1 0.2 O.3 0.4 0.5 0.6" read is 2 and the last three words are
  // tested.
  for (std::size_t i = read + 1; i < words.size(); ++i) {
    double v = 0;
    if (!kit::Parse_Real(words[i], v) || !std::isfinite(v)) return false;
  }
  return true;
}
template <std::size_t N>
bool Take(const std::vector<double>& v, std::array<float, N>& a, std::size_t n = N) {
  // A list that is too short leaves the array as it was; values beyond n are ignored.
  if (v.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<float>(v[i]);
  return true;
}

// The title without an "ireso" word and what follows it.
std::string Title_Without_Ireso(std::string_view title) {
  std::string t = ftext::Trimmed_Line(title);
  const std::size_t at = t.find("ireso");
  // Cutting before the word leaves the blank in front of it, hence the second trim: "My file ireso
  // 5" becomes "My file".
  if (at != std::string::npos) t = ftext::Trimmed_Line(t.substr(0, at));
  return t;
}

}  // namespace

int Ireso_Of_Title(std::string_view line) {
  const std::size_t at = line.find("ireso");
  if (at == std::string_view::npos) return 0;
  std::string rest(line.substr(at));
  // The cut is at the first blank after the word, which drops anything glued to it: "ireso: 5"
  // leaves " 5" and gives 5.
  const std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) return 0;
  const std::vector<double> v = Numbers(rest.substr(blank));
  // Numbers stops at the first word, so the words are counted apart: "5 abc" has one number but
  // two words and gives 0. "5,6" is one word but two numbers and gives 0 too.
  std::istringstream words(rest.substr(blank));
  int count = 0;
  for (std::string w; words >> w;) ++count;
  // The bound keeps the conversion to int in range; a fraction is cut off, so 4.7 gives 4.
  if (v.size() != 1 || count != 1 || !(std::fabs(v[0]) < 1000.0)) return 0;
  return static_cast<int>(v[0]);
}

bool Irf_Text(const Irf_Data& d, std::string& text, std::string& error) {
  text.clear();
  // Kind 4, the table, is neither of the two, and a kind outside the known ones gets nothing but
  // its title line.
  const bool tof = d.ireso == 5 || d.ireso == 6, cw = d.ireso == -1 || (d.ireso >= 1 && d.ireso <= 3);
  // An empty job goes with either kind. The test stands before any output, and text was cleared
  // above, so a refusal leaves it empty.
  if (d.jobt && !d.job.empty()) {
    const bool job_tof = d.job == "TOF" || d.job == "TOFC";
    if ((tof && !job_tof) || (cw && job_tof)) {
      error = "JOBT and IRESO are incompatibles!";
      return false;
    }
  }
  std::ostringstream o;
  char b[32];
  // The number is padded to four columns: the title "My file ireso 5" of data of kind 3 is written
  // as "My file ireso    3", which Ireso_Of_Title reads back as 3.
  std::snprintf(b, sizeof b, "%4d", d.ireso);
  // The kind named is the data's: an older "ireso" of the title gives way to it.
  o << Title_Without_Ireso(d.title) << " ireso " << b << "\n";
  if (d.ireso != 4 && (tof || cw) && d.jobt) {
    o << "!       JOBT\n";
    if (!d.job.empty()) o << "JOBT " << d.job << "\n";
  }
  if (cw) {
    if (d.prof) {
      std::snprintf(b, sizeof b, "%6d", d.nprof);
      o << "!      Profile      Shape_1     Shape_2     Shape_3\nPROF " << b << "   " << Fixed(d.shape, 12, 4) << "\n";
    }
    if (d.wave) o << "!         Lambda_1    Lambda_2    Ratio\nWAVE " << Fixed(d.lambda, 12, 4) << "\n";
    if (d.geom) {
      o << "!   Geometry Type\nGEOM " << d.geometry;
      if (d.geometry == "SYNC" || d.geometry == "PSD" || d.geometry == "TRMF") o << " " << Fixed1(d.geometry_value, 12, 4);
      o << "\n";
    }
    if (d.thrg) o << "!         Th_min       Step        Th_max\nTHRG " << Fixed(d.range, 12, 4) << "\n";
    if (d.cthm) o << "!       Cos(TwoThetaMonochromator)^2\nCTHM " << Fixed1(d.cos2, 12, 4) << "\n";
    if (d.rkk) o << "!     Polarization factor\nRKK " << Fixed1(d.polarisation, 12, 4) << "\n";
    if (d.asym) o << "!         S_L         S_D\nASYM " << Fixed(d.asymmetry, 12, 4) << "\n";
    if (!d.instrumental.empty()) {
      // The kind changes just the heading: a row has six values in both cases, as the reader
      // recognises an instrumental line by that number.
      o << (d.ireso == -1 ? "!    U-inst      V-inst      W-inst      Eta-inst   X-inst\n"
                          : "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst\n");
      for (std::size_t i = 0; i < d.instrumental.size() && i < 2; ++i) o << Fixed(d.instrumental[i], 12, 5) << "\n";
    }
  } else if (tof) {
    if (d.twoth) o << "!     TwoThetaBank\nTWOTH " << Fixed1(d.bank, 14, 5) << "\n";
    if (d.tofrg) o << "!         Tof_min       Step        Tof_max\nTOFRG " << Fixed(d.tof_range, 12, 4) << "\n";
    if (d.d2tof) {
      // Kind 5 has two terms and kind 6 one; the reader asks for the same number.
      if (d.ireso == 5) o << "!      Dtt1_i         Dtt2_i\nD2TOF " << Fixed(d.dtt, 14, 5) << "\n";
      else o << "!      Dtt1_i\nD2TOF " << Fixed1(d.dtt[0], 14, 5) << "\n";
    }
    if (d.sigma) o << "!      Sig2_i        Sig1_i        Sig0_i\nSIGMA " << Fixed(d.sig, 14, 5) << "\n";
    if (d.gamma) o << "!      Gamma2_i      Gamma1_i      Gamma0_i\nGAMMA " << Fixed(d.gam, 14, 5) << "\n";
    if (d.d2tot) o << "!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i\nD2TOT " << Fixed(d.tot, 14, 5) << "\n";
    if (d.alfbe) o << "!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i\nALFBE " << Fixed(d.ab, 14, 5) << "\n";
    if (d.alfbt) o << "!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i\nALFBT " << Fixed(d.abt, 14, 5) << "\n";
  } else if (d.ireso == 4) {
    // The count comes from the points themselves, so it matches the rows written below it.
    std::snprintf(b, sizeof b, "%4d", static_cast<int>(d.points.size()));
    // The column heading goes before the count: the rows follow the count directly, as the
    // refinement program reads them.
    o << "!   Points\n!     2-Theta     Gaussian-HW   Lorentzian-HW\n" << b << "\n";
    for (const auto& p : d.points) o << Fixed1(p[0], 15, 4) << Fixed(std::array<float, 2>{p[1], p[2]}, 15, 6) << "\n";
  }
  text = o.str();
  return true;
}

bool Irf_From_Text(std::string_view text, Irf_Data& d) { return Irf_From_Text(text, d, {}, nullptr); }

bool Irf_From_Text(std::string_view text, Irf_Data& d, std::string_view file, std::vector<std::string>* notes) {
  // The result is reset before anything is read, so a text without a title line leaves default
  // data and no values of an earlier file.
  d = Irf_Data{};
  std::istringstream in{std::string(text)};
  std::string line;
  if (!ftext::Get_Line(in, line)) return false;
  int number = 1;
  std::string stop;
  // The lines left out: the first few are told one by one, the others by their count and the
  // last of them.
  constexpr int Lines_Told = 5;
  int left_out = 0, last_left_out = 0;
  // Uses the current line number, so it has to be called while that line is being handled. Without
  // notes nothing is counted either.
  const auto note = [&](const std::string& what, const std::string& why) {
    if (!notes) return;
    if (++left_out <= Lines_Told)
      notes->push_back("line " + std::to_string(number) + " of " + std::string(file) + ": " + what + " cannot be read (" + why +
                       "): it is left out");
    else
      last_left_out = number;
  };
  // A keyword line whose values do not read is left out, and told.
  const auto told = [&](const std::string& what, std::size_t got, bool taken) {
    // Hands back taken so that a flag can be set from the result directly.
    if (taken) return taken;
    // "WAVE 1.54 abc" is told as value 2, 'abc', being no number; "WAVE 1.54 1.55" as ending
    // before value 3.
    note(what, !stop.empty() && got < 6 ? "value " + std::to_string(got + 1) + ", '" + ftext::Visible(stop) + "', is no number"
                                        : "it ends before value " + std::to_string(got + 1));
    return taken;
  };
  d.title = ftext::Trimmed_Line(line).substr(0, 150);
  // The kind is looked for in the whole line, not in the title cut to 150 characters, so an
  // "ireso" further on still counts.
  d.ireso = Ireso_Of_Title(line);
  while (ftext::Get_Line(in, line)) {
    ++number;
    // Numbers sets stop but does not clear it; without this a short line would be told with the
    // bad word of an earlier one.
    stop.clear();
    const std::string l = ftext::Trimmed_Line(line);
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    // Keywords have at most five letters, and a shorter one ends at its blank: "RKK 0.5" gives
    // "RKK 0" and then "RKK".
    std::string key = ftext::Upper(l.substr(0, 5));
    if (const std::size_t b = key.find(' '); b != std::string::npos) key = key.substr(0, b);
    const std::string rest = l.size() > key.size() ? l.substr(key.size()) : std::string();
    const std::vector<double> v = Numbers(rest, &stop);
    const std::string the_line = "the " + key + " line";
    if (key == "JOBT") {
      d.jobt = true;
      d.job = ftext::Upper(ftext::Trimmed_Line(rest)).substr(0, 4);
    } else if (key == "PROF") {
      if (told(the_line, v.size(), v.size() >= 4)) {
        d.prof = true;
        // A number too large for a profile is stored as 0, which keeps the conversion to int in
        // range; the line still counts as read.
        d.nprof = std::fabs(v[0]) < 1.0e6 ? static_cast<int>(v[0]) : 0;
        d.shape = {static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])};
      }
    } else if (key == "WAVE") {
      // Take fills the array before told sets the flag; a line with too few values leaves the
      // array alone and the flag false.
      d.wave = told(the_line, v.size(), Take(v, d.lambda));
    } else if (key == "THRG") {
      d.thrg = told(the_line, v.size(), Take(v, d.range));
    } else if (key == "GEOM") {
      d.geom = true;
      std::istringstream w(rest);
      w >> d.geometry;
      // Four letters are kept, so "BRAGG" is stored as "BRAG", the form the writer compares with.
      // The value behind it is optional and stays 0 when it is absent or does not read.
      d.geometry = ftext::Upper(d.geometry).substr(0, 4);
      double x = 0;
      std::string value;
      if (w >> value && kit::Parse_Real(value, x)) d.geometry_value = static_cast<float>(x);
    } else if (key == "CTHM") {
      if (told(the_line, v.size(), !v.empty())) {
        d.cthm = true;
        d.cos2 = static_cast<float>(v[0]);
      }
    } else if (key == "RKK") {
      if (told(the_line, v.size(), !v.empty())) {
        d.rkk = true;
        d.polarisation = static_cast<float>(v[0]);
      }
    } else if (key == "ASYM") {
      d.asym = told(the_line, v.size(), Take(v, d.asymmetry));
    } else if (key == "TWOTH") {
      if (told(the_line, v.size(), !v.empty())) {
        d.twoth = true;
        d.bank = static_cast<float>(v[0]);
      }
    } else if (key == "TOFRG") {
      d.tofrg = told(the_line, v.size(), Take(v, d.tof_range));
    } else if (key == "D2TOF") {
      // Relies on the kind from the title line: "D2TOF 7500" is enough for kind 6, while kind 5
      // needs a second value.
      d.d2tof = told(the_line, v.size(), Take(v, d.dtt, d.ireso == 5 ? 2 : 1));
    } else if (key == "SIGMA") {
      d.sigma = told(the_line, v.size(), Take(v, d.sig));
    } else if (key == "GAMMA") {
      d.gamma = told(the_line, v.size(), Take(v, d.gam));
    } else if (key == "D2TOT") {
      d.d2tot = told(the_line, v.size(), Take(v, d.tot));
    } else if (key == "ALFBE") {
      d.alfbe = told(the_line, v.size(), Take(v, d.ab));
    } else if (key == "ALFBT") {
      d.alfbt = told(the_line, v.size(), Take(v, d.abt));
    } else {
      // The line is read again from its start, since cutting off five characters as a keyword can
      // split a number: "0.12345" leaves "45" in rest.
      const std::vector<double> n = Numbers(l, &stop);
      // One number is the count of table points, three a table point, six the instrumental
      // values: a line of other numbers is left out, and told. Words after the numbers are a
      // comment, but a line of six values of which one alone is a word is an instrumental line
      // that cannot be read, not a count or a table point followed by a comment.
      const bool unread = !stop.empty() && n.size() < 6 && Six_Values_But_One_Word(l, n.size());
      if (unread)
        told("a line of instrumental values", n.size(), false);
      else if (n.size() > 6)
        note("a line of instrumental values", "it holds " + std::to_string(n.size()) + " values where 6 are read");
      else if (!n.empty() && n.size() != 1 && n.size() != 3 && n.size() != 6)
        told(n.size() < 3 ? "a table point" : "a line of instrumental values", n.size(), false);
      // The empty branch keeps an unreadable row out: "0.1 0.2 0.3 O.4 0.5 0.6" starts with three
      // numbers and would otherwise be stored as a table point. Points past Max_Irf_Points and a
      // third instrumental row are dropped without a note, and the count line is not stored.
      if (unread) {
      } else if (n.size() == 3 && static_cast<int>(d.points.size()) < Max_Irf_Points)
        d.points.push_back({static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])});
      else if (n.size() == 6 && d.instrumental.size() < 2)
        d.instrumental.push_back({static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                                  static_cast<float>(n[3]), static_cast<float>(n[4]), static_cast<float>(n[5])});
    }
  }
  // With seven bad lines five have their own note, and this one tells of 2 more and the line
  // number of the seventh.
  if (notes && left_out > Lines_Told)
    notes->push_back(std::to_string(left_out - Lines_Told) + " more lines of " + std::string(file) +
                     " cannot be read and are left out, the last of them line " + std::to_string(last_left_out));
  return true;
}

}  // namespace cardel
