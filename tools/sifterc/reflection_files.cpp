// sifterc: the ten kinds of reflection files and their ordering by two-theta.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <sstream>

#include "platform/text/line_text.h"
#include "lib/cell/cell_types.h"
#include "lib/math/general_maths.h"
#include "lib/reflections/reflections.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "tools/sifterc/sifterc.h"

namespace sifterc {
namespace {

constexpr int Max_Kvectors = 48;

// One line read in a layout, as a line of a file; false when it cannot be read.
// A field the rule for numbers refuses leaves its columns and text in why.
bool Read_Line(const std::string& line, const std::string& layout, fortio::Targets& t, std::string& why) {
  fortio::String_Source src(line);
  src.As_File();
  const fortio::Status st = fortio::Read_Records(src, layout, t.view());
  why = std::string(fortio::Refusal_Detail(st));
  return st.ok();
}

// The lines of a file from one of them on, as the records of a read; Taken() counts those
// the read took.
class Line_Records : public fortio::Record_Source {
 public:
  Line_Records(const std::vector<std::string>& lines, std::size_t from) : lines_(lines), next_(from) {}
  bool Next(std::string& record) override {
    if (next_ >= lines_.size()) return false;
    record = lines_[next_++];
    return true;
  }
  std::size_t Taken() const { return next_; }

 private:
  const std::vector<std::string>& lines_;
  std::size_t next_;
};

// The columns a layout of numeric fields spans; all of a line for any other layout.
std::size_t Layout_Columns(const std::string& layout) {
  int columns = 0;
  gemlat::Reset_Strings_Error();
  gemlat::NumCol_from_NumFmt(layout, columns);
  const bool spans = !gemlat::Strings_Error && columns > 0;
  gemlat::Reset_Strings_Error();
  return spans ? static_cast<std::size_t>(columns) : std::string_view::npos;
}

// Free-format numbers of one line, read list-directed (blanks or commas between them, each a
// number by the rule); false when fewer than n are read, or a null or a slash leaves one
// without a value.
bool Read_Free(const std::string& line, int n, double* v) {
  std::vector<fortio::Target> t;
  for (int i = 0; i < n; ++i) t.emplace_back(v[i]);
  fortio::String_Source src(line);
  src.As_File();
  return fortio::Read_List_Each_Records(src, t).ok();
}

bool Finite(std::initializer_list<float> v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

bool Integral(const std::array<float, 3>& h, float eps) {
  for (float x : h)
    if (std::fabs(x - std::round(x)) > eps) return false;
  return true;
}

std::array<float, 3> Apply(const std::array<float, 9>& m, const std::array<float, 3>& h) {
  return {m[0] * h[0] + m[1] * h[1] + m[2] * h[2], m[3] * h[0] + m[4] * h[1] + m[5] * h[2],
          m[6] * h[0] + m[7] * h[1] + m[8] * h[2]};
}

// The layout of a kind-5 file from its first line; empty when none can be built.
std::string Kind5_Layout(const std::string& first) {
  if (first.size() >= 10 && first[9] == '.') return "(i6,3f6.2,f8.0,f4.0,4f8.2)";
  const auto p0 = first.find('.');
  if (p0 == std::string::npos) return {};
  const auto q0 = first.find('.', p0 + 1);
  if (q0 == std::string::npos) return {};
  const int p = static_cast<int>(p0) + 1;   // position of the first point
  const int q = static_cast<int>(q0 - p0);  // distance to the next one
  const int d = q - p + 6;
  if (q > 99 || d < 0 || d > 9) return {};
  return "(i6,3f" + std::to_string(q) + "." + std::to_string(d) + ",2f10.2,4f8.2)";
}

}  // namespace

int Read_Reflection_Lines(const std::vector<std::string>& lines, Reduction_Options& opt,
                          std::vector<Reflection>& list, std::ostream& screen,
                          Reflection_File_Extras* extras) {
  list.clear();
  Reflection_File_Extras local;
  Reflection_File_Extras& ex = extras ? *extras : local;
  ex = Reflection_File_Extras{};
  const int kind = opt.hkl_type;
  const bool needs_cell = kind == 0 || kind == 1 || kind == 2 || kind == 7 || kind == 8;
  const bool needs_wave = kind == 0 || kind == 1 || kind == 2 || kind == 8;
  if (needs_cell && !opt.has_cell) {
    screen << "  => UNIT CELL not GIVEN! Modify your input file.\n";
    return 1;
  }
  if (needs_wave && !opt.has_wave) {
    screen << "  => WAVELENGTH not GIVEN! Modify your input file.\n";
    return 1;
  }
  if (kind < 0 || kind > 9) return 0;

  gemlat::Cell_Type cell;
  if (opt.has_cell)
    gemlat::Set_Cell_From_Params({opt.cell[0], opt.cell[1], opt.cell[2]},
                                 {opt.cell[3], opt.cell[4], opt.cell[5]}, cell);

  // The reading ends at line `at` (1-based) before the end of the file: the line and the
  // non-blank lines after it are kept for the run to name.
  auto stopped_at = [&](std::size_t at, std::string reason) {
    ex.stop_line = static_cast<int>(at);
    ex.stop_reason = std::move(reason);
    ex.unread_lines = 0;
    for (std::size_t i = at; i < lines.size(); ++i)
      if (!ftext::Trim_Line(lines[i]).empty()) ++ex.unread_lines;
  };
  std::size_t pos = 0;  // next line
  auto next = [&](std::string& line) {
    if (pos >= lines.size()) return false;
    line = ftext::Cut(lines[pos++], 256);
    ex.last_line = line;
    return true;
  };
  std::string layout;
  switch (kind) {
    case 0: layout = "(3i4,2f8.2)"; break;
    case 2: layout = "(i6,3f7.3,2f10.2,3f8.2)"; break;
    case 4: layout = "(i6,3i4,2f10.2,4f8.2)"; break;
    case 6: layout = "(i4,3f6.2,2f10.2,4f8.2)"; break;
    case 8: layout = "(i8,6f8.3,2f10.2)"; break;
    case 9: layout = "(i6,3f10.4,2f10.2,4f8.2)"; break;
    default: break;
  }
  // Heads of the kinds that carry their own layout.
  if (kind == 3) {
    std::string line;
    double w = 0;
    if (!next(line) || !next(line)) return 0;
    layout = ftext::Trim_Line(ftext::Left_Line(line));
    // The second line is the format of the reflection lines, the third gives the wavelength:
    // a file that does not hold them (another kind of file) is named at the line.
    if (std::string why; !fortio::Check_Format(layout, &why)) {
      stopped_at(2, "it is no format of the reflection lines, such as (3i4,2f14.4,i5,4f8.2) (" + why.substr(0, why.find('\n')) + ")");
      return 0;
    }
    if (!next(line) || !Read_Free(line, 1, &w)) {
      if (pos == 3) stopped_at(3, "it gives no wavelength as its first value");
      return 0;
    }
    opt.wave = static_cast<float>(w);
  } else if (kind == 5) {
    if (lines.empty()) return 0;
    layout = Kind5_Layout(ftext::Cut(lines[0], 256));
    if (layout.empty()) return 0;
    if (!(lines[0].size() >= 10 && lines[0][9] == '.'))
      screen << "=> Will use format " << layout << "\n";
  } else if (kind == 7) {
    std::string line;
    auto copy = [&](const std::string& l) {
      std::string c = ftext::Cut(l, 132);
      c.resize(132, ' ');
      ex.int_header.push_back(c);
    };
    for (;;) {
      if (!next(line)) return 0;
      line = ftext::Cut(line, 132);
      copy(line);
      if (!line.empty() && line[0] == '(') break;
    }
    layout = ftext::Cut(ftext::Trim_Line(line), 50);
    if (!next(line)) return 0;
    copy(line);
    if (opt.has_kvec) {
      double m = 0;
      if (!next(line)) return 0;
      copy(line);
      if (!Read_Free(line, 1, &m) || m != std::floor(m) || m < 0) return 0;
      if (m > Max_Kvectors) {
        screen << " => The reflection file gives more than 48 propagation vectors: nothing read\n";
        return 0;
      }
      for (int i = 0; i < static_cast<int>(m); ++i) {
        double v[4];
        if (!next(line)) return 0;
        copy(line);
        if (!Read_Free(line, 4, v)) return 0;
        ex.kvectors.push_back({float(v[1]), float(v[2]), float(v[3])});
      }
    }
  }
  ex.layout = layout;
  if (kind != 1 && !layout.empty() && !fortio::Check_Format(layout)) return 0;

  // Kind 1: five free-format numbers per reflection, one list-directed read each: blanks or
  // commas between the values, r*v for r of them, and the values may run on over the lines.
  // Each read begins on a new line; a slash ends its values, and a line that holds more
  // values than the read takes has the rest passed over, and said. A null, or a value after
  // the slash, keeps the value of its place in the reflection before; the first reflection
  // has none to keep, and such a line stops the reading.
  std::vector<std::array<float, 5>> free_reflections;
  if (kind == 1) {
    static constexpr const char* names[5] = {"h", "k", "l", "intensity", "sigma"};
    const std::string file = ftext::Trim_Line(opt.reflection_file);
    fortio::Extra_Value_Lines extra(file, [&](const std::string& note) {
      screen << " => " << note << "\n";
      opt.notes.push_back(" => " + note);
    });
    std::array<float, 5> before{};
    std::size_t at = 0;   // the next line (0-based)
    while (at < lines.size()) {
      Line_Records src(lines, at);
      std::array<float, 5> v = before;
      fortio::List_Rest rest;
      fortio::List_Given given;
      fortio::Targets t;
      t.Add(v);
      const fortio::Status st = fortio::Read_List_Records(src, t.view(), rest, given);
      const std::size_t last = src.Taken() - 1;   // the line the read ended on (0-based)
      ex.last_line = lines[last];
      if (st.end_of_file() && given.First_Missing() == 0 && !given.slash) break;   // the end of the file
      if (!st.ok()) {
        const std::string why = st.end_of_file() ? "the file ends before " + std::string("value ") +
                                                      std::to_string(st.item) + " (" + names[st.item - 1] + ") of its reflection"
                                                : fortio::List_Failure_Why(st);
        stopped_at(last + 1, why);
        break;
      }
      const std::size_t k = given.First_Missing();
      if (k < 5 && free_reflections.empty()) {
        stopped_at(last + 1, fortio::No_Value_Why(given, k, names[k]) + ", and no reflection before it gives one to keep");
        break;
      }
      // What the line holds past the values read: a text after them, or the values of a
      // repeat count that runs past the reflection's five.
      if (!rest.rest.empty() || rest.repeated > 0) {
        const std::size_t held = fortio::Count_List_Numbers(rest.record);
        const std::size_t left = fortio::Count_List_Numbers(rest.rest) + rest.repeated;
        extra.Line(static_cast<long long>(last + 1), rest.record, held > left ? held - left : 0);
      }
      free_reflections.push_back(v);
      before = v;
      at = last + 1;
    }
    extra.Finish();
  }

  std::size_t free_pos = 0;
  const bool real_kind = kind == 1 || kind == 2 || kind == 5 || kind == 6 || kind == 8 ||
                         kind == 9;
  for (;;) {
    Reflection r;
    std::array<int, 3> hi{};
    if (kind == 1) {
      if (free_pos >= free_reflections.size()) break;
      const std::array<float, 5>& v = free_reflections[free_pos++];
      r.h = {v[0], v[1], v[2]};
      r.intensity = v[3];
      r.sigma = v[4];
    } else {
      std::string line;
      if (!next(line)) break;
      if (kind == 7) {
        line = ftext::Cut(line, 132);
        if (!line.empty() && (line[0] == '#' || line[0] == '!')) {
          std::string c = line;
          c.resize(132, ' ');
          ex.int_header.push_back(c);
          continue;
        }
      }
      fortio::Targets t;
      float tth = 0, om = 0, ga = 0, nu = 0;
      int ignored = 0;
      switch (kind) {
        case 0: t.Add(hi).Add(r.intensity).Add(r.sigma); break;
        case 2:
          t.Add(r.numor).Add(r.h).Add(r.intensity).Add(r.sigma).Add(r.angles);
          break;
        case 3:
          t.Add(hi).Add(r.intensity).Add(r.sigma).Add(ignored).Add(tth).Add(r.angles);
          break;
        case 4:
          t.Add(r.numor).Add(hi).Add(r.intensity).Add(r.sigma).Add(tth).Add(r.angles);
          break;
        case 5:
        case 6:
        case 9:
          t.Add(r.numor).Add(r.h).Add(r.intensity).Add(r.sigma).Add(tth).Add(r.angles);
          break;
        case 7:
          t.Add(hi);
          if (opt.has_kvec) t.Add(r.arm);
          t.Add(r.intensity).Add(r.sigma).Add(r.code).Add(r.lambda).Add(r.file_two_theta)
              .Add(r.absorption).Add(r.tbar);
          break;
        case 8:
          t.Add(r.numor).Add(r.h).Add(om).Add(ga).Add(nu).Add(r.intensity).Add(r.sigma);
          break;
        default: break;
      }
      // A tab among the fixed columns (those the layout spans) shifts the fields after it to
      // other columns.
      if (const std::size_t tab = ftext::Tab_Among_Columns(line, Layout_Columns(layout))) {
        stopped_at(pos, "it holds a tab at column " + std::to_string(tab) + ", among the fixed columns of the format " +
                            layout + "; write blanks instead");
        break;
      }
      if (std::string why; !Read_Line(line, layout, t, why)) {
        stopped_at(pos, "it cannot be read in the format " + layout + (why.empty() ? "" : ": " + why));
        break;
      }
      if (kind == 8) r.angles = {om, nu, ga};  // omega, nu, gamma as angles 1, 2, 3
      if (!Finite({r.h[0], r.h[1], r.h[2], r.intensity, r.sigma, tth, r.angles[0], r.angles[1],
                   r.angles[2], r.lambda, r.file_two_theta, r.absorption, r.tbar})) {
        stopped_at(pos, "a value of it is no finite number in the format " + layout);
        break;
      }
      if (kind == 0 && hi[0] == 0 && hi[1] == 0 && hi[2] == 0) break;
      if (kind == 4 && r.numor == 0) break;
      if (kind == 7 && hi[0] == 0 && hi[1] == 0 && hi[2] == 0 && (!opt.has_kvec || r.arm == 0))
        break;
      if (kind == 2 && pos < lines.size()) ++pos;  // the second line of the pair
      if (!real_kind) r.h = {float(hi[0]), float(hi[1]), float(hi[2])};
      r.two_theta = tth;
    }

    if (real_kind) {
      if (Integral(r.h, opt.epsil)) {
        if (opt.has_trans) r.h = Apply(opt.trans, r.h);
        else
          for (float& x : r.h) x = std::round(x);
      } else if (opt.has_kvec && kind != 8) {
        if (opt.has_trans) r.h = Apply(opt.trans, r.h);
        opt.real_indices = true;
      } else {
        std::array<float, 3> shown = r.h;
        bool keep = false;
        if (opt.has_trans) {
          shown = Apply(opt.trans, r.h);
          keep = Integral(shown, opt.epsil);
          r.h = shown;
        }
        if (!keep) {
          char buf[64];
          std::snprintf(buf, sizeof buf, "%8.3f%8.3f%8.3f", shown[0], shown[1], shown[2]);
          screen << " => Removed reflection (non-integer): " << buf << "\n";
          continue;
        }
      }
    } else if (kind == 7) {
      if (opt.has_kvec) {
        if (r.arm < 1 || r.arm > static_cast<int>(ex.kvectors.size())) {
          screen << " => The propagation vector " << r.arm
                 << " of a reflection line is not in the file header: reading ends there\n";
          stopped_at(pos, "its propagation vector " + std::to_string(r.arm) + " is not in the file header");
          break;
        }
        for (int i = 0; i < 3; ++i) r.h[i] += ex.kvectors[r.arm - 1][i];
      }
      if (opt.has_trans) r.h = Apply(opt.trans, r.h);
    } else if (opt.has_trans) {
      r.h = Apply(opt.trans, r.h);
    }

    const bool computed = kind == 0 || kind == 1 || kind == 2 || kind == 8;
    if (kind == 7) {
      r.two_theta = gemlat::Calc_SinTh_Lda({r.h[0], r.h[1], r.h[2]}, cell);
    } else if (computed || (opt.has_cell && opt.has_wave)) {
      const float s = gemlat::Calc_SinTh_Lda({r.h[0], r.h[1], r.h[2]}, cell);
      r.two_theta = 2.0f * gemlat::Asind_sp(opt.wave * s);
    }
    if (kind == 0 || kind == 1 || kind == 7) {
      if (r.intensity < 0.0001f) r.intensity = 0.0001f;
      if (r.sigma < 0.00001f) r.sigma = std::sqrt(std::fabs(r.intensity));
    }
    if (r.intensity <= 0) r.intensity = 0.001f;
    if (r.sigma <= 0) r.sigma = 0.004f;
    if (static_cast<int>(list.size()) >= Max_Reflections) {
      screen << " => The reflection file holds more than 400000 reflections: the rest is not read\n";
      if (kind != 1) stopped_at(pos, "the file holds more than 400000 reflections");
      break;
    }
    list.push_back(r);
  }
  return 0;
}

void Order_By_Two_Theta(std::vector<Reflection>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Reflection& a, const Reflection& b) {
    return a.two_theta < b.two_theta;
  });
}

}  // namespace sifterc
