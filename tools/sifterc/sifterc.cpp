#include "tools/sifterc/sifterc.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace sifterc {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Left(const std::string& s) {
  const auto p = s.find_first_not_of(" \t");
  return p == std::string::npos ? std::string() : s.substr(p);
}

std::string Trim(const std::string& s) {
  const auto p = s.find_last_not_of(" \t\r");
  return p == std::string::npos ? std::string() : s.substr(0, p + 1);
}

std::string From(const std::string& s, std::size_t col) {
  return s.size() > col ? s.substr(col) : std::string();
}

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

}  // namespace

bool Read_Reals(const std::string& text, int n, float* out) {
  std::size_t i = 0;
  int got = 0;
  while (got < n) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t' ||
                               text[i] == '\r'))
      ++i;
    if (i >= text.size()) return false;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '\t' &&
           text[j] != '\r')
      ++j;
    const std::string item = text.substr(i, j - i);
    char* end = nullptr;
    const double v = std::strtod(item.c_str(), &end);
    if (end != item.c_str() + item.size() || !std::isfinite(v)) return false;
    if (std::fabs(v) > 3.0e38) return false;
    out[got++] = static_cast<float>(v);
    i = j;
  }
  return true;
}

void Read_Twin_Block(const std::vector<std::string>& lines, std::size_t& pos, Twin_Law& twin,
                     std::ostream& screen) {
  twin.n_domains = 0;
  twin.complete = false;
  auto fail = [&](const std::string& msg) { screen << " => Message Error:  => " << msg << "\n"; };
  while (pos < lines.size()) {
    const std::string line = Left(lines[pos].substr(0, std::min<std::size_t>(132, lines[pos].size())));
    ++pos;
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const std::string item = line.substr(0, std::min<std::size_t>(8, line.size()));
    const std::string value = From(line, 8);
    float v[9];
    if (item == "TWIN_nam") {
      twin.name = Trim(Left(value)).substr(0, 80);
    } else if (item == "TWIN_typ") {
      if (!Read_Reals(value, 1, v) || v[0] != std::floor(v[0])) {
        fail("Error reading the TWIN law file, item: TWIN_typ");
        return;
      }
      if (v[0] < 1 || v[0] > 4) {
        fail("Illegal TWIN_typ: It should be 1,2 or 3!");
        return;
      }
      twin.kind = static_cast<int>(v[0]);
      if (twin.kind == 4) twin.n_domains = 1;
    } else if (item == "TWIN_trf" || item == "TWIN_ubm") {
      if (!Read_Reals(value, 9, v)) {
        fail("Error reading the TWIN law file, item: " + item);
        return;
      }
      auto& dst = item == "TWIN_trf" ? twin.trf : twin.ubm;
      std::copy(v, v + 9, dst.begin());
      (item == "TWIN_trf" ? twin.has_trf : twin.has_ubm) = true;
    } else if (item == "TWIN_rot" || item == "TWIN_mat") {
      const int n = item == "TWIN_rot" ? 4 : 9;
      if (!Read_Reals(value, n, v)) {
        fail("Error reading the TWIN law file, item: " + item);
        return;
      }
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
      twin.instrument = Trim(Left(value)).substr(0, 6);
    } else if (item == "TWIN_spg") {
      twin.spg = Trim(Left(value)).substr(0, 20);
      twin.has_spg = true;
    } else if (item == "TWIN_end") {
      twin.complete = true;
      return;
    }
  }
  twin.complete = true;
}

int Read_Red_Lines(const std::vector<std::string>& lines, Reduction_Options& opt,
                   Twin_Law& twin, std::ostream& screen) {
  if (lines.size() < 3) {
    screen << " => The control file needs a title, the reflection file and the output code\n";
    return 1;
  }
  opt.title = Trim(lines[0]).substr(0, std::min<std::size_t>(132, Trim(lines[0]).size()));
  opt.reflection_file = Trim(Left(From(lines[1], 6))).substr(0, 256);
  opt.output_code = Trim(Left(From(lines[2], 6))).substr(0, 256);
  screen << " => Name of the input file: " << opt.reflection_file << "\n";
  screen << " => Code of the output file: " << opt.output_code << "\n";
  std::size_t pos = 3;
  while (pos < lines.size()) {
    std::string line = lines[pos++];
    if (line.size() > 132) line.resize(132);
    if (!line.empty() && line[0] == '!') continue;
    std::string key = Upper(line.substr(0, std::min<std::size_t>(5, line.size())));
    key.resize(5, ' ');
    const std::string value = From(line, 5);
    float v[9];
    auto bad = [&](const char* what) {
      screen << " => Error reading the value of " << what << " in the line: " << Trim(line)
             << "\n";
      return 1;
    };
    if (key == "KVEC ") {
      if (!Read_Reals(value, 3, v)) {
        screen << " => Error reading the propagation vector\n";
        return 1;
      }
      std::copy(v, v + 3, opt.kvec.begin());
      opt.has_kvec = true;
    } else if (key == "TRANS") {
      if (!Read_Reals(From(line, 6), 9, v)) return bad("TRANS");
      std::copy(v, v + 9, opt.trans.begin());
      opt.has_trans = true;
    } else if (key == "SCALE") {
      if (!Read_Reals(value, 1, v)) return bad("SCALE");
      opt.scale = v[0];
      opt.has_scale = true;
    } else if (key == "STATI") {
      opt.statistics = true;
    } else if (key == "SPGR ") {
      opt.spgr = Trim(Left(value)).substr(0, 20);
    } else if (key == "EPSIL") {
      if (!Read_Reals(value, 1, v)) return bad("EPSIL");
      opt.epsil = v[0];
      opt.has_epsil = true;
    } else if (key == "NFRDL") {
      opt.friedel = false;
    } else if (key == "CELL ") {
      if (!Read_Reals(value, 6, v)) return bad("CELL");
      for (int i = 0; i < 6; ++i)
        if (!(v[i] > 0)) return bad("CELL");
      std::copy(v, v + 6, opt.cell.begin());
      opt.has_cell = true;
    } else if (key == "WAVE ") {
      if (!Read_Reals(value, 1, v)) return bad("WAVE");
      opt.wave = v[0];
      opt.has_wave = true;
    } else if (key == "HKL_T") {
      if (!Read_Reals(value, 1, v) || v[0] != std::floor(v[0])) return bad("HKL_T");
      if (v[0] < 0 || v[0] > 9) {
        screen << " => The kind of reflection file must be 0 to 9: " << Trim(line) << "\n";
        return 1;
      }
      opt.hkl_type = static_cast<int>(v[0]);
    } else if (key == "WARN ") {
      if (!Read_Reals(value, 1, v)) return bad("WARN");
      opt.warn = v[0];
    } else if (key == "POWDE") {
      opt.powder = true;
    } else if (key == "DOMAI") {
      opt.domain = true;
    } else if (key == "TWIN ") {
      opt.twin = true;
      Read_Twin_Block(lines, pos, twin, screen);
      if (twin.has_ubm) twin.wave = opt.wave;
    }
  }
  return 0;
}

}  // namespace sifterc

namespace sifterc {

Reduction_Summary Reduce_Equivalents(std::vector<Reflection>& list, const Reduction_Options& opt,
                                     const std::function<bool(int)>& absent,
                                     const std::function<bool(int, int)>& equivalent) {
  Reduction_Summary out;
  const int n = static_cast<int>(list.size());
  for (auto& r : list) r.owner = -1;
  double sigma_sum = 0, sum_i = 0, sum_a = 0, num = 0, den = 0;
  for (int f = 0; f < n; ++f) {
    if (list[f].owner >= 0) continue;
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
      if (std::fabs(list[f].two_theta - list[e].two_theta) > 0.2f) break;
      if (!equivalent(f, e)) continue;
      list[e].owner = f;
      g.last = e;
      g.positions.push_back(e);
      w += 1.0 / (double(list[e].sigma) * list[e].sigma);
    }
    g.members = static_cast<int>(g.positions.size());
    double avg = 0;
    for (int j : g.positions) avg += (1.0 / (double(list[j].sigma) * list[j].sigma)) / w * list[j].intensity;
    double s1 = 0, q2 = 0, q3 = 0;
    for (int j : g.positions) {
      const double d = list[j].intensity - avg;
      s1 += (1.0 / (double(list[j].sigma) * list[j].sigma)) / w * d * d;
      q2 += double(list[j].sigma) * list[j].sigma;
      q3 += list[j].sigma;
      if (std::fabs(d) > opt.warn * std::fabs(avg)) g.dubious = 1;
    }
    const double m = g.members;
    const double s2 = std::sqrt(q2) / m, s3 = q3 / m;
    g.average = static_cast<float>(avg);
    g.sigma = static_cast<float>(opt.statistics ? s2 : std::max(std::sqrt(s1), s3));
    sigma_sum += g.sigma;
    if (g.members >= 2) {
      for (int j : g.positions) {
        const double sj = list[j].sigma, ij = list[j].intensity;
        sum_i += ij;
        sum_a += std::fabs(avg - ij);
        num += (avg - ij) * (avg - ij) / (w * sj * sj);
        den += (ij / sj) * (ij / sj) / w;
        ++out.observations_with_equivalents;
      }
    }
    out.groups.push_back(std::move(g));
  }
  const double groups = static_cast<double>(out.groups.size());
  out.r_internal = 100.0 * sum_a / std::max(1.0, sum_i);
  out.r_weighted = 100.0 * std::sqrt(num / std::max(1.0, den));
  out.average_intensity = groups > 0 ? sum_i / groups : 0.0;
  out.average_sigma = groups > 0 ? sigma_sum / groups : 0.0;
  return out;
}

}  // namespace sifterc

#include <algorithm>
#include <cstdio>

namespace sifterc {
namespace {

// A fixed-width field: blank is 0; without a written point, d implied decimals.
bool Field(const std::string& line, std::size_t& col, int w, int d, bool integer, double& v) {
  std::string f = line.size() > col ? line.substr(col, w) : std::string();
  col += w;
  const auto a = f.find_first_not_of(' '), b = f.find_last_not_of(" \r");
  if (a == std::string::npos) { v = 0; return true; }
  f = f.substr(a, b - a + 1);
  char* end = nullptr;
  v = std::strtod(f.c_str(), &end);
  if (end != f.c_str() + f.size() || !std::isfinite(v) || std::fabs(v) > 3e38) return false;
  if (integer) return f.find_first_of(".eE") == std::string::npos;
  if (f.find('.') == std::string::npos && f.find_first_of("eE") == std::string::npos)
    v /= std::pow(10.0, d);
  return true;
}

double Sin_Theta_Over_Lambda(const std::array<float, 6>& c, const std::array<float, 3>& h) {
  const double r = 3.14159265358979323846 / 180;
  const double ca = std::cos(c[3] * r), cb = std::cos(c[4] * r), cg = std::cos(c[5] * r);
  const double g[3][3] = {{c[0] * c[0], c[0] * c[1] * cg, c[0] * c[2] * cb},
                          {c[0] * c[1] * cg, c[1] * c[1], c[1] * c[2] * ca},
                          {c[0] * c[2] * cb, c[1] * c[2] * ca, c[2] * c[2]}};
  // Reciprocal metric as the inverse of the direct one.
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  if (!(det > 0)) return 0;
  double gi[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      gi[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  double q = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += h[i] * gi[i][j] * h[j];
  return 0.5 * std::sqrt(std::max(0.0, q));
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

}  // namespace

int Read_Reflection_Lines(const std::vector<std::string>& lines, Reduction_Options& opt,
                          std::vector<Reflection>& list, std::ostream& screen) {
  list.clear();
  const int kind = opt.hkl_type;
  if (kind != 0 && kind != 1 && kind != 4) {
    screen << " => This kind of reflection file is not read here: " << kind << "\n";
    return 1;
  }
  const bool computed = kind == 0 || kind == 1;
  if (computed && !opt.has_cell) {
    screen << "  => UNIT CELL not GIVEN! Modify your input file.\n";
    return 1;
  }
  if (computed && !opt.has_wave) {
    screen << "  => WAVELENGTH not GIVEN! Modify your input file.\n";
    return 1;
  }
  std::vector<double> free_numbers;
  std::size_t free_pos = 0;
  if (kind == 1) {
    for (const auto& line : lines) {
      std::string t = line;
      for (char& c : t) if (c == ',' || c == '\t' || c == '\r') c = ' ';
      std::istringstream in(t);
      std::string item;
      bool stop = false;
      while (in >> item) {
        char* end = nullptr;
        const double v = std::strtod(item.c_str(), &end);
        if (end != item.c_str() + item.size() || !std::isfinite(v) || std::fabs(v) > 3e38) {
          stop = true;
          break;
        }
        free_numbers.push_back(v);
      }
      if (stop) break;
    }
  }
  std::size_t line_no = 0;
  for (;;) {
    Reflection r;
    double v[10];
    if (kind == 1) {
      if (free_pos + 5 > free_numbers.size()) break;
      for (int i = 0; i < 5; ++i) v[i] = free_numbers[free_pos + i];
      free_pos += 5;
      r.h = {float(v[0]), float(v[1]), float(v[2])};
      r.intensity = float(v[3]);
      r.sigma = float(v[4]);
    } else {
      if (line_no >= lines.size()) break;
      const std::string& line = lines[line_no++];
      std::size_t col = 0;
      bool ok = true;
      if (kind == 0) {
        for (int i = 0; i < 3 && ok; ++i) ok = Field(line, col, 4, 0, true, v[i]);
        for (int i = 3; i < 5 && ok; ++i) ok = Field(line, col, 8, 2, false, v[i]);
        if (!ok || (v[0] == 0 && v[1] == 0 && v[2] == 0)) break;
        r.h = {float(v[0]), float(v[1]), float(v[2])};
        r.intensity = float(v[3]);
        r.sigma = float(v[4]);
      } else {
        ok = Field(line, col, 6, 0, true, v[0]);
        for (int i = 1; i < 4 && ok; ++i) ok = Field(line, col, 4, 0, true, v[i]);
        for (int i = 4; i < 6 && ok; ++i) ok = Field(line, col, 10, 2, false, v[i]);
        for (int i = 6; i < 10 && ok; ++i) ok = Field(line, col, 8, 2, false, v[i]);
        if (!ok || v[0] == 0) break;
        r.numor = static_cast<int>(v[0]);
        r.h = {float(v[1]), float(v[2]), float(v[3])};
        r.intensity = float(v[4]);
        r.sigma = float(v[5]);
        r.two_theta = float(v[6]);
        r.angles = {float(v[7]), float(v[8]), float(v[9])};
      }
    }
    if (kind == 1) {
      if (Integral(r.h, opt.epsil)) {
        if (opt.has_trans) r.h = Apply(opt.trans, r.h);
        else for (float& x : r.h) x = std::round(x);
      } else if (opt.has_kvec) {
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
    } else if (opt.has_trans) {
      r.h = Apply(opt.trans, r.h);
    }
    if (opt.has_cell && opt.has_wave) {
      const double s = opt.wave * Sin_Theta_Over_Lambda(opt.cell, r.h);
      r.two_theta = s >= 1 ? 180.0f : float(2 * std::asin(s) * 180 / 3.14159265358979323846);
    }
    if (kind == 0 || kind == 1) {
      if (r.intensity < 0.0001f) r.intensity = 0.0001f;
      if (r.sigma < 0.00001f) r.sigma = std::sqrt(std::fabs(r.intensity));
    }
    if (r.intensity <= 0) r.intensity = 0.001f;
    if (r.sigma <= 0) r.sigma = 0.004f;
    if (static_cast<int>(list.size()) >= Max_Reflections) {
      screen << " => The reflection file holds more than 400000 reflections: the rest is not read\n";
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
