/*
 * Turns the lines of an instruction file into Reduction_Options and a Twin_Law, and merges a list
 * of reflections into weighted group averages with agreement factors. Read_Red_Lines takes three
 * fixed head lines, then acts on five-character keywords; at TWIN it lends its line position to
 * Read_Twin_Block, which moves it past the block. Errors go to the screen stream, and notes about
 * defaults or surplus values are also kept in opt.notes. Reduce_Equivalents stands apart from the
 * parsing: it needs a list already in order of two-theta and ties each reflection to its group
 * through owner.
 */
#include "tools/sifterc/sifterc.h"

#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <sstream>

namespace sifterc {
namespace {

// Writes the matrix row by row for column vectors, turning by angle_deg about the axis, which may
// have any length. Axis (0, 0, 2) with 90 degrees gives the rows 0 -1 0, 1 0 0 and 0 0 1, so (1,
// 0, 0) goes to (0, 1, 0). The work is in double and is rounded to float only at the end.
void Rotation(const float* axis, float angle_deg, float* m) {
  double x = axis[0], y = axis[1], z = axis[2];
  const double r = std::sqrt(x * x + y * y + z * z);
  if (r > 0) { x /= r; y /= r; z /= r; }
  const double a = angle_deg * 3.14159265358979323846 / 180.0;
  const double c = std::cos(a), s = std::sin(a), t = 1 - c;
  const double v[9] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
                       t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
                       t * x * z - s * y, t * y * z + s * x, t * z * z + c};
  for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(v[i]);
}

// A value as its shortest decimal text ("1", "0.25").
std::string Shortest(float x) {
  char buf[32];
  // to_chars writes no closing NUL, so the string has to be cut at r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

}  // namespace

// An n of 0 or less succeeds and leaves out alone. The text in why, when the caller wants one, is
// written only on failure.
bool Read_Reals(const std::string& in, int n, float* out, std::string* why) {
  // Read list-directed (blanks, commas, repeat counts), each value a number by the rule:
  // "TRANS 1 0 0, 0 1 0, 0 0 1" groups its rows by commas. The variables hold no value to
  // keep: a null, or a slash before the last value, is refused.
  if (n <= 0) return true;
  fortio::String_Source src(in);
  src.As_File();
  const fortio::Status st = fortio::Read_List_Each_Records(src, std::span<float>(out, static_cast<std::size_t>(n)));
  if (!st.ok() && why) *why = fortio::List_Failure_Why(st);
  return st.ok();
}

bool Free_Number(const std::string& word, double& v, std::string* why) {
  double x = 0;
  fortio::Number_Verdict verdict = fortio::Read_Real_Token(word, false, x);
  // The word is read as a double but must also fit a float: 1e39 is a fine double, yet lies above
  // the float limit of about 3.4e38 and is refused as too large.
  if (verdict == fortio::Number_Verdict::Number && std::fabs(x) > std::numeric_limits<float>::max())
    verdict = fortio::Number_Verdict::Too_Large;
  if (verdict != fortio::Number_Verdict::Number) {
    if (why) *why = "'" + ftext::Visible(word) + "' " + std::string(fortio::Number_Verdict_Text(verdict));
    return false;
  }
  // Reached only by an accepted number, so v keeps its old value after a refusal.
  v = x;
  return true;
}

// On entry pos is the index of the first line after TWIN; on return it is the line after the last
// one used, where the caller goes on. An error ends the block at once, with its message written
// and complete still false.
void Read_Twin_Block(const std::vector<std::string>& lines, std::size_t& pos, Twin_Law& twin,
                     std::ostream& screen, const std::string& file) {
  // Only the domain count and complete are reset; the other fields keep what twin held until a
  // line sets them.
  twin.n_domains = 0;
  twin.complete = false;
  std::string why;   // what the values of the line lack, said after the message with the line
  auto fail = [&](const std::string& msg) {
    screen << " => Message Error:  => " << msg << "\n";
    if (!why.empty())
      screen << " => line " << pos << (file.empty() ? std::string() : " of " + file) << " ('"
             << ftext::Visible(ftext::Trim_Line(lines[pos - 1])) << "'): " << why << "\n";
  };
  while (pos < lines.size()) {
    // Blanks before an item are dropped first, so an indented item still fills the first eight
    // characters compared below. The comparison minds case, unlike that of the keywords in
    // Read_Red_Lines, and an unknown item is passed over.
    const std::string line = ftext::Left_Line(lines[pos].substr(0, std::min<std::size_t>(132, lines[pos].size())));
    ++pos;
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const std::string item = line.substr(0, std::min<std::size_t>(8, line.size()));
    const std::string value = ftext::From(line, 8);
    float v[9];
    if (item == "TWIN_nam") {
      twin.name = ftext::Trim_Line(ftext::Left_Line(value)).substr(0, 80);
    } else if (item == "TWIN_typ") {
      // A value such as 1.5 is read without trouble but fails the floor test; why is then empty
      // and fail writes its first message only.
      if (!Read_Reals(value, 1, v, &why) || v[0] != std::floor(v[0])) {
        fail("Error reading the TWIN law file, item: TWIN_typ");
        return;
      }
      if (v[0] < 1 || v[0] > 4) {
        fail("Illegal TWIN_typ: It should be 1,2 or 3!");
        return;
      }
      twin.kind = static_cast<int>(v[0]);
      // Kind 4 sets the count instead of raising it: a TWIN_rot or TWIN_mat after this line fills
      // index 1, while domains read before it no longer count beyond the first.
      if (twin.kind == 4) twin.n_domains = 1;
    } else if (item == "TWIN_trf" || item == "TWIN_ubm") {
      if (!Read_Reals(value, 9, v, &why)) {
        fail("Error reading the TWIN law file, item: " + item);
        return;
      }
      auto& dst = item == "TWIN_trf" ? twin.trf : twin.ubm;
      std::copy(v, v + 9, dst.begin());
      (item == "TWIN_trf" ? twin.has_trf : twin.has_ubm) = true;
    } else if (item == "TWIN_rot" || item == "TWIN_mat") {
      // Four values are an axis and an angle in degrees, nine are the matrix itself; both forms
      // end up in dmat.
      const int n = item == "TWIN_rot" ? 4 : 9;
      if (!Read_Reals(value, n, v, &why)) {
        fail("Error reading the TWIN law file, item: " + item);
        return;
      }
      // This must come before the count is raised, because the old count becomes the index into
      // axis_angle and dmat.
      if (twin.n_domains >= Max_Domains) {
        fail("Too many twin domains: at most 24");
        return;
      }
      const int d = twin.n_domains++;
      if (n == 4) {
        std::copy(v, v + 4, twin.axis_angle[d].begin());
        Rotation(v, v[3], twin.dmat[d].data());
      } else {
        std::copy(v, v + 9, twin.dmat[d].begin());
      }
    } else if (item == "TWIN_mac") {
      twin.instrument = ftext::Trim_Line(ftext::Left_Line(value)).substr(0, 6);
    } else if (item == "TWIN_spg") {
      twin.spg = ftext::Trim_Line(ftext::Left_Line(value)).substr(0, 20);
      twin.has_spg = true;
    } else if (item == "TWIN_end") {
      twin.complete = true;
      return;
    }
  }
  // Running out of lines closes the block just as TWIN_end does.
  twin.complete = true;
}

// Returns 0 when all lines are taken and 1 at the first error, whose message is then on the
// screen. Settings made by earlier lines stay in opt in that case. A line with an unknown keyword
// is passed over without a message.
int Read_Red_Lines(const std::vector<std::string>& lines, Reduction_Options& opt,
                   Twin_Law& twin, std::ostream& screen, const std::string& file) {
  if (lines.size() < 3) {
    const std::size_t n = lines.size();
    screen << " => The control file" << (file.empty() ? std::string() : " " + file)
           << (n == 0 ? std::string(" is empty") : " holds " + std::to_string(n) + (n == 1 ? " line" : " lines"))
           << ": it needs a title, the reflection file and the output code\n";
    return 1;
  }
  // A NUL byte is no character of a text: inside a key it hides the key, inside a name it
  // cuts the name of a file the run opens or writes, inside a value it makes it no number.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (const std::size_t nul = lines[i].find('\0'); nul != std::string::npos) {
      screen << " => Line " << i + 1 << (file.empty() ? std::string() : " of " + file) << " holds a NUL byte at its column "
             << nul + 1 << ": '" << ftext::Visible(ftext::Trim_Line(lines[i])).substr(0, 80) << "'\n";
      return 1;
    }
  opt.title = ftext::Trim_Line(lines[0]).substr(0, std::min<std::size_t>(132, ftext::Trim_Line(lines[0]).size()));
  opt.reflection_file = ftext::Trim_Line(ftext::Left_Line(ftext::From(lines[1], 6))).substr(0, 256);
  opt.output_code = ftext::Trim_Line(ftext::Left_Line(ftext::From(lines[2], 6))).substr(0, 256);
  screen << " => Name of the input file: " << opt.reflection_file << "\n";
  screen << " => Code of the output file: " << opt.output_code << "\n";
  std::size_t pos = 3;
  bool hkl_type_given = false, warn_given = false;   // a line of the keyword read
  while (pos < lines.size()) {
    // After this step pos is both the index of the next line and the number, counted from 1, of
    // the line in hand; the messages and Read_Twin_Block rely on that.
    std::string line = lines[pos++];
    for (char& c : line)
      if (c == '\t') c = ' ';   // a tab parts the keyword and its values as a blank does
    if (line.size() > 132) line.resize(132);
    if (!line.empty() && line[0] == '!') continue;
    // Case is folded and short keys are padded to five characters, so "cell 5 5 5 90 90 90" gives
    // "CELL " and "STATISTICS" gives "STATI". A longer word does not match a padded key: "WARNING"
    // becomes "WARNI", not "WARN ".
    std::string key = ftext::Upper(line.substr(0, std::min<std::size_t>(5, line.size())));
    key.resize(5, ' ');
    const std::string value = ftext::From(line, 5);
    float v[9];
    // A line of more values than its keyword reads: the rest is passed over, and said.
    auto more = [&](const std::string& values, std::size_t read) {
      const std::size_t held = fortio::Count_List_Numbers(values);
      if (held <= read) return;
      const std::string note = " => " + fortio::Extra_Values_Note(file.empty() ? std::string("the control file") : file,
                                                                   static_cast<long long>(pos), held, read,
                                                                   fortio::Has_Digit_Comma(values));
      screen << note << "\n";
      opt.notes.push_back(note);
    };
    const std::string where = "line " + std::to_string(pos) + (file.empty() ? std::string() : " of " + file) + " ('" +
                              ftext::Visible(ftext::Trim_Line(line)) + "')";
    std::string why;
    auto bad = [&](const char* what) {
      screen << " => Error reading the value of " << what << " in " << where << (why.empty() ? "" : ": " + why) << "\n";
      return 1;
    };
    // The n values of the keyword into v, list-directed; v holds what its variables held
    // before the line: a value the line does not give (a null, one after a slash) keeps it,
    // said when it is the program's default (defaulted), refused (false, why telling which)
    // when the keyword has none to keep (held false).
    auto values = [&](const std::string& text, int n, bool held, bool defaulted, const char* const* names = nullptr) {
      fortio::String_Source src(text);
      src.As_File();
      fortio::List_Given given;
      const fortio::Status st = fortio::Read_List_Records(src, std::span<float>(v, static_cast<std::size_t>(n)), given);
      if (!st.ok()) {
        why = fortio::List_Failure_Why(st);
        if (st.end_of_file() && st.item > 0 && names) why += " (" + std::string(names[st.item - 1]) + ")";
        return false;
      }
      // In "CELL 5,,5 90 90 90" the second value is a null. On the first CELL line there is no b
      // to keep and the line is refused; on a later one the b of the line before stays.
      for (std::size_t k = 0; k < given.given.size(); ++k) {
        if (given.given[k]) continue;
        const std::string missing = fortio::No_Value_Why(given, k, names ? names[k] : "");
        if (!held) {
          why = missing + ", and nothing before it gives one to keep";
          return false;
        }
        // Once the keyword has been read, the value kept is the user's own and no longer a
        // default, so nothing is said.
        if (defaulted) {
          const std::string note = " => " + where + ": " + missing + ": its default " +
                                   Shortest(v[k]) + " is taken";
          screen << note << "\n";
          opt.notes.push_back(note);
        }
      }
      more(text, static_cast<std::size_t>(n));
      return true;
    };
    static constexpr const char* cell_names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    if (key == "KVEC ") {
      // The present values go into v first, since a null leaves its place in v unchanged. They
      // return to opt only after a full read, so a refused line alters nothing; the keywords below
      // work the same way.
      std::copy(opt.kvec.begin(), opt.kvec.end(), v);
      if (!values(value, 3, opt.has_kvec, false)) {
        screen << " => Error reading the propagation vector in " << where << ": " << why << "\n";
        return 1;
      }
      std::copy(v, v + 3, opt.kvec.begin());
      opt.has_kvec = true;
    } else if (key == "TRANS") {
      std::copy(opt.trans.begin(), opt.trans.end(), v);
      if (!values(ftext::From(line, 6), 9, opt.has_trans, false)) return bad("TRANS");
      // Stored row by row, as Read_Reflection_Lines applies it: "0 1 0 0 0 1 1 0 0" turns the
      // indices (1, 2, 3) into (2, 3, 1).
      std::copy(v, v + 9, opt.trans.begin());
      opt.has_trans = true;
    } else if (key == "SCALE") {
      v[0] = opt.scale;
      if (!values(value, 1, true, !opt.has_scale)) return bad("SCALE");
      // Every intensity and sigma is multiplied by it: a factor of 0 or below leaves no data.
      if (!(v[0] > 0)) {
        screen << " => The scale factor must be positive: " << ftext::Trim_Line(line) << "\n";
        return 1;
      }
      opt.scale = v[0];
      opt.has_scale = true;
    } else if (key == "STATI") {
      opt.statistics = true;
    } else if (key == "SPGR ") {
      opt.spgr = ftext::Trim_Line(ftext::Left_Line(value)).substr(0, 20);
    } else if (key == "EPSIL") {
      // This is the largest distance from a whole number at which Read_Reflection_Lines still
      // takes an index as integral: with 0.05, 1.04 passes and 1.06 does not.
      v[0] = opt.epsil;
      if (!values(value, 1, true, !opt.has_epsil)) return bad("EPSIL");
      opt.epsil = v[0];
      opt.has_epsil = true;
    } else if (key == "NFRDL") {
      opt.friedel = false;
    } else if (key == "CELL ") {
      std::copy(opt.cell.begin(), opt.cell.end(), v);
      if (!values(value, 6, opt.has_cell, false, cell_names)) return bad("CELL");
      // The test is put as "not above zero" so that a NaN fails too. "CELL 5 5 0 90 90 90" stops
      // at i = 2 and is reported as value 3 (c).
      for (int i = 0; i < 6; ++i)
        if (!(v[i] > 0)) {
          why = "value " + std::to_string(i + 1) + " (" + cell_names[i] + ") is not positive";
          return bad("CELL");
        }
      std::copy(v, v + 6, opt.cell.begin());
      opt.has_cell = true;
    } else if (key == "WAVE ") {
      v[0] = opt.wave;
      if (!values(value, 1, opt.has_wave, false)) return bad("WAVE");
      // A reflection file of kind 3 later replaces this with the wavelength in its own head.
      opt.wave = v[0];
      opt.has_wave = true;
    } else if (key == "HKL_T") {
      v[0] = static_cast<float>(opt.hkl_type);
      if (!values(value, 1, true, !hkl_type_given)) return bad("HKL_T");
      if (v[0] != std::floor(v[0])) {
        why = "value 1 is no whole number";
        return bad("HKL_T");
      }
      // Read_Reflection_Lines returns an empty list and no message for a kind outside this range,
      // so it has to be caught here.
      if (v[0] < 0 || v[0] > 9) {
        screen << " => The kind of reflection file must be 0 to 9: " << ftext::Trim_Line(line) << "\n";
        return 1;
      }
      opt.hkl_type = static_cast<int>(v[0]);
      hkl_type_given = true;
    } else if (key == "WARN ") {
      v[0] = opt.warn;
      if (!values(value, 1, true, !warn_given)) return bad("WARN");
      opt.warn = v[0];
      warn_given = true;
    } else if (key == "POWDE") {
      opt.powder = true;
    } else if (key == "DOMAI") {
      opt.domain = true;
    } else if (key == "TWIN ") {
      opt.twin = true;
      Read_Twin_Block(lines, pos, twin, screen, file);
      // The wavelength copied is the one held at this moment, so it comes from a WAVE line above
      // the TWIN line.
      if (twin.has_ubm) twin.wave = opt.wave;
    }
  }
  return 0;
}

}  // namespace sifterc

namespace sifterc {

// Both absent and equivalent must be callable and get positions in the list, so its order must not
// change during the call; progress may be empty. Each sigma must be nonzero, since the weights are
// 1/sigma². An empty list gives no groups and zero averages.
Reduction_Summary Reduce_Equivalents(std::vector<Reflection>& list, const Reduction_Options& opt,
                                     const std::function<bool(int)>& absent,
                                     const std::function<bool(int, int)>& equivalent,
                                     const std::function<void(int)>& progress) {
  Reduction_Summary out;
  const int n = static_cast<int>(list.size());
  for (auto& r : list) r.owner = -1;
  double sigma_sum = 0, sum_i = 0, sum_a = 0, num = 0, den = 0, sum_average = 0;
  for (int f = 0; f < n; ++f) {
    if (progress) progress(f);
    if (list[f].owner >= 0) continue;
    // An absent reflection keeps owner -1 for good, because groups claim only positions after
    // their first member.
    if (absent(f)) {
      ++out.absences;
      continue;
    }
    Equivalence_Group g;
    g.first = g.last = f;
    g.positions.push_back(f);
    list[f].owner = f;
    double w = 1.0 / (double(list[f].sigma) * list[f].sigma);
    for (int e = f + 1; e < n; ++e) {
      // Stopping here is right only in a list sorted by two-theta. The 0.2 is measured from the
      // group's first member, not from the last one added.
      if (std::fabs(list[f].two_theta - list[e].two_theta) > 0.2f) break;
      // The owner of e is not looked at, so equivalent has to be consistent across the list: a
      // reflection matching the heads of two groups would be counted in both.
      if (!equivalent(f, e)) continue;
      list[e].owner = f;
      g.last = e;
      g.positions.push_back(e);
      w += 1.0 / (double(list[e].sigma) * list[e].sigma);
    }
    g.members = static_cast<int>(g.positions.size());
    double avg = 0;
    // Weighted mean: intensities 100 and 110 with sigmas 1 and 2 have weights 1 and 0.25, so w is
    // 1.25 and the average (100 + 27.5) / 1.25 = 102.
    for (int j : g.positions) avg += (1.0 / (double(list[j].sigma) * list[j].sigma)) / w * list[j].intensity;
    double s1 = 0, q2 = 0, q3 = 0;
    for (int j : g.positions) {
      const double d = list[j].intensity - avg;
      s1 += (1.0 / (double(list[j].sigma) * list[j].sigma)) / w * d * d;
      q2 += double(list[j].sigma) * list[j].sigma;
      q3 += list[j].sigma;
      // With warn at 0.25 and an average of 100, a member of 130 marks the whole group and one of
      // 120 does not.
      if (std::fabs(d) > opt.warn * std::fabs(avg)) g.dubious = 1;
    }
    const double m = g.members;
    const double s2 = std::sqrt(q2) / m, s3 = q3 / m;
    g.average = static_cast<float>(avg);
    // In the example of 100 and 110, the weighted spread is sqrt(0.8 * 4 + 0.2 * 64) = 4 and the
    // mean sigma 1.5, so 4 is taken; with STATI it is sqrt(1 + 4) / 2, about 1.12, which ignores
    // the spread.
    g.sigma = static_cast<float>(opt.statistics ? s2 : std::max(std::sqrt(s1), s3));
    sigma_sum += g.sigma;
    sum_average += avg;
    // A lone reflection equals its own average; counting it would add to the denominators alone
    // and make the agreement look better.
    if (g.members >= 2) {
      for (int j : g.positions) {
        const double sj = list[j].sigma, ij = list[j].intensity;
        sum_i += ij;
        sum_a += std::fabs(avg - ij);
        // Dividing by w makes the weights of a group sum to 1, so a group with small sigmas does
        // not outweigh the others.
        num += (avg - ij) * (avg - ij) / (w * sj * sj);
        den += (ij / sj) * (ij / sj) / w;
        ++out.observations_with_equivalents;
      }
    }
    out.groups.push_back(std::move(g));
  }
  const double groups = static_cast<double>(out.groups.size());
  // For the pair above this is 100 * 10 / 210, about 4.76, and the weighted factor 100 * sqrt(16 /
  // 10420), about 3.92. The floor of 1 avoids a division by zero when no group has two members;
  // both factors are then 0.
  out.r_internal = 100.0 * sum_a / std::max(1.0, sum_i);
  out.r_weighted = 100.0 * std::sqrt(num / std::max(1.0, den));
  // The mean intensity of the independent reflections (the averages of all groups): a file
  // without equivalent reflections has one too.
  out.average_intensity = groups > 0 ? sum_average / groups : 0.0;
  out.average_sigma = groups > 0 ? sigma_sum / groups : 0.0;
  return out;
}

}  // namespace sifterc

