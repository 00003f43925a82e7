/*
 * Prints one group of the database as text, in a long report with an optional change of setting
 * and in two short forms. write_magnetic_data composes the long report itself and sends headings,
 * operators, translations and sites through a Report_Writer, which gathers entries into lines. The
 * short forms share Walk, which goes through the group in a fixed order and hands each item to a
 * Short_Items object that decides the layout. Both paths print no group when the table is not
 * allocated or g is out of range. Both also hold a Family_Guard, which sets the shared
 * Hexagonal_Setting for the group and restores it at the end.
 */
#include "lib/magnetic/magnetic_database_reports.h"

#include <algorithm>

#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_support.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace magnetic_detail;

namespace {

// Text right-aligned in w columns, cut to its first w characters when longer.
std::string A(std::string_view s, std::size_t w) {
  // With w = 5, abc gets two blanks in front and abcdefg becomes abcde.
  if (s.size() >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), ' ') + std::string(s);
}
std::string I(int n, int w) { return fortio::Format("(i" + std::to_string(w) + ")", n); }
std::string Tr(std::string_view s) { return std::string(ftext::Trim(s)); }

// Lines built from entries several to a line; a line left open is finished by the next
// full line written.
class Report_Writer {
 public:
  explicit Report_Writer(int lun) : lun_(lun) {}
  // Writes a line still open at the end of the report, such as the last positions of a site whose
  // count is no multiple of three.
  ~Report_Writer() { Flush(); }
  void Line(const std::string& s) {
    units::Write_Record(lun_, pending_ + s);
    pending_.clear();
    open_ = false;
  }
  void Entry(const std::string& s) {
    pending_ += s;
    open_ = true;
  }
  void Flush() {
    if (open_) Line("");
  }

 private:
  int lun_;
  std::string pending_;
  bool open_ = false;
};

// The point-operator tables are chosen by the family of group g; the choice is undone
// when the report ends.
class Family_Guard {
 public:
  // saved_ is initialised before the body changes the flag, so the destructor can put the old
  // value back on every return from the report.
  explicit Family_Guard(int g) : saved_(Hexagonal_Setting) { Hexagonal_Setting = Mag_Db_Hexagonal_Group(g); }
  ~Family_Guard() { Hexagonal_Setting = saved_; }

 private:
  bool saved_;
};

Vec3f Frac(const Vec3i& n, int d) {
  // A denominator of 0, which is the default of an unfilled entry, counts as 1 to keep the
  // division defined. Numerators (1, 0, 1) over 2 give (0.5, 0, 0.5).
  const float f = static_cast<float>(d == 0 ? 1 : d);
  return {static_cast<float>(n[0]) / f, static_cast<float>(n[1]) / f, static_cast<float>(n[2]) / f};
}

std::string Op_Text(const Mag_Db_Operator& op) { return Get_Seitz_Symbol(op.Point, op.Time, Frac(op.Trans_Num, op.Trans_Den)); }
std::string Lat_Text(const Mag_Db_Translation& t) { return Get_Translation_Text(Frac(t.Num, t.Den)); }
std::string Pos_Text(const Mat3i& x, const Mat3i& w, const Vec3f& t) { return Get_Shubnikov_Op_Text(x, w, t); }
Vec3f Pos_Tr(const Mag_Db_Position& p) { return Frac(p.Num, p.Den); }

std::string Heading(const Mag_Db_Group_Entry& e, bool trim_labels, bool og) {
  const std::string label = og ? e.Og_Number_Label : e.Bns_Number_Label;
  const std::string sym = og ? e.Og_Symbol : e.Bns_Symbol;
  const std::string lab = trim_labels ? Tr(label) : ftext::Fixed(label, 12);
  // The prefixes are both four characters long and the result is fixed to 34, so the BNS and OG
  // headings line up side by side. An untrimmed label gives at most 4 + 12 + 1 + 14 = 31
  // characters, which leaves a gap between them.
  return ftext::Fixed(std::string(og ? " OG:" : "BNS:") + lab + " " + Tr(sym), 34);
}

std::string Og_Bns_Text(const Mag_Db_Group_Entry& e) {
  const float d = static_cast<float>(e.Og_Bns_Origin_Den == 0 ? 1 : e.Og_Bns_Origin_Den);
  const Vec3f o{static_cast<float>(e.Og_Bns_Origin[0]) / d, static_cast<float>(e.Og_Bns_Origin[1]) / d,
                static_cast<float>(e.Og_Bns_Origin[2]) / d};
  return Get_Setting_String(e.Og_Bns_Matrix, o);
}

void Operators(Report_Writer& w, const Mag_Db_Group_Entry& e, const Mag_Db_Description& d) {
  for (int k = 1; k <= e.Op_Count; ++k) {
    w.Entry("   #" + I(k, 3) + ": " + A(Tr(Op_Text(d.Ops[k - 1])), 25));
    // Four entries make a line, and the Line after the loop closes a partial one. Six operators
    // give rows of four and two; with eight, both rows are already closed and that last call
    // writes a blank line.
    if (k % 4 == 0) w.Line("  ");
  }
  w.Line("  ");
}

void Translations(Report_Writer& w, const Mag_Db_Description& d, bool unit_given) {
  for (int k = 1; k <= d.Lattice_Count; ++k) {
    const Mag_Db_Translation& t = d.Lattice[k - 1];
    const std::string e = "   #" + I(k, 3) + ": " + A(Tr(Lat_Text(t)), 20);
    // With a unit given, each translation gets its own line with its decimal values. Otherwise
    // four share a line, and a partial row stays open until the caller's next Line finishes it.
    if (unit_given) {
      const Vec3f v = Frac(t.Num, t.Den);
      w.Line(e + "    " + fortio::Format("(3f8.4)", v[0], v[1], v[2]));
    } else {
      w.Entry(e);
      if (k % 4 == 0) w.Line("  ");
    }
  }
}

// The change of setting for the long report. While on is false the matrices are not used and the
// group is printed in its standard setting.
struct Transform {
  bool on = false, direct = true;
  Mat3i mi{};   // integer copy of M
  // r holds the transpose of M, and ri is the inverse of r, not of M itself.
  Mat3f r{}, ri{};
  Vec3f p{};
};

void Sites(Report_Writer& w, const Mag_Db_Group_Entry& e, const Mag_Db_Description& d, const Transform& tf,
           bool unit_given, bool og) {
  for (int j = 1; j <= e.Site_Count; ++j) {
    const Mag_Db_Site& s = e.Sites[j - 1];
    w.Line("  ");
    w.Line("   Wyckoff site #" + I(j, 3) + ": " + I(s.Orbit_Count, 4) + I(s.Multiplicity, 4) + std::string(1, s.Letter));
    // Orbit_Count is shared by the BNS and OG descriptions while the position lists are separate.
    // Taking the smaller of count and list length keeps the index in range, and a site without a
    // list prints no positions.
    const int np = std::min<int>(s.Orbit_Count, j - 1 < static_cast<int>(d.Positions.size())
                                                    ? static_cast<int>(d.Positions[j - 1].size())
                                                    : 0);
    for (int i = 1; i <= np; ++i) {
      const Mag_Db_Position& q = d.Positions[j - 1][i - 1];
      Mat3i x = q.Xyz, wm = q.Moment;
      Vec3f t = Pos_Tr(q);
      if (tf.on) {
        Mat3f xr{}, wr{};
        // Both matrices go through the same product, ri * X * r when direct and r * X * ri
        // otherwise, so apart from rounding the two directions undo each other.
        if (tf.direct) {
          xr = Mul(Mul(tf.ri, To_Real(x)), tf.r);
          wr = Mul(Mul(tf.ri, To_Real(wm)), tf.r);
        } else {
          xr = Mul(Mul(tf.r, To_Real(x)), tf.ri);
          wr = Mul(Mul(tf.r, To_Real(wm)), tf.ri);
        }
        // The products are real-valued; rounding brings them back to the integer matrices that
        // Pos_Text takes.
        x = Nint(xr);
        wm = Nint(wr);
        Mat3f imx{};
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) imx[a][b] = (a == b ? 1.0f : 0.0f) - static_cast<float>(x[a][b]);
        const Vec3f ip = Mul(imx, tf.p);
        const Vec3f sv = tf.direct ? Sub(t, ip) : Add(t, ip);
        t = Reduce_Modulo_Lattice(Mul(tf.direct ? tf.ri : tf.r, sv));
      }
      const std::string text = Tr(Pos_Text(x, wm, t));
      // Without a unit, three entries of 35 columns share a line. With one, each position has its
      // own line, where OG texts are right-aligned and cut at 35 columns and BNS texts keep their
      // full length.
      if (!unit_given) {
        w.Entry("   #" + I(i, 3) + ": " + A(text, 35));
        if (i % 3 == 0) w.Line("  ");
      } else if (og) {
        w.Line("   #" + I(i, 3) + ": " + A(text, 35));
      } else {
        w.Line("   #" + I(i, 3) + ": " + text);
      }
    }
  }
}

std::string Setting_Text(const Transform& tf) {
  if (tf.direct) return Get_Setting_String(tf.mi, tf.p);
  Mat3f m = To_Real(tf.mi), mi{};
  int ifail = 0;
  Invert_Matrix3(m, mi, ifail);
  return Get_Setting_String(Nint(mi), Vec3f{-tf.p[0], -tf.p[1], -tf.p[2]});
}

}  // namespace

void write_magnetic_data(int g, const int* unit, const Mat3f* M, const Vec3f* p, const bool* direct,
                         const std::string* kind_in) {
  Transform tf;
  // Both pointers are needed for a transformation; with only one of them the report stays in the
  // standard setting.
  if (M && p) {
    tf.mi = Nint(*M);
    tf.r = Transpose(*M);
    int ifail = 0;
    Invert_Matrix3(tf.r, tf.ri, ifail);
    // A matrix that cannot be inverted ends the call before anything is written to the chosen
    // unit; the notice itself goes to unit 6.
    if (ifail != 0) {
      units::Write_Record(6, " => Inversion Matrix Failed in: write_magnetic_data!");
      return;
    }
    tf.on = true;
    tf.p = *p;
  }
  tf.direct = direct ? *direct : true;
  if (!Mag_Db_Allocated || g < 1 || g > Mag_Db_Num_Groups) return;
  const Mag_Db_Group_Entry& e = Mag_Db_Group(g);
  const bool t4 = e.Magnetic_Type == 4;
  std::string kind = "BNS";
  // Only type 4 groups have an OG description, so for other types kind_in is ignored and the kind
  // stays BNS. Fixing to three characters and trimming lets OG with trailing blanks still match.
  if (t4 && kind_in) kind = ftext::Fixed(*kind_in, 3);
  const std::string kt(ftext::Trim(kind));
  const int lun = unit ? *unit : 6;
  // Passing a unit also selects the layout: a pointer to 6 gives one item per line, while a null
  // pointer writes to the same unit with several items to a line.
  const bool unit_given = unit != nullptr;
  Family_Guard family(g);
  // Declared after the guard and so destroyed before it, which means the last open line is written
  // before the family setting is restored.
  Report_Writer w(lun);
  w.Line(" ");
  w.Line("");
  w.Line(" Group Ordering Number (BNS): " + I(g, 4));
  w.Line("         Magnetic Group type: " + I(e.Magnetic_Type, 4));
  w.Line("      Magnetic Group Symbols: " + Heading(e, false, false) + Heading(e, false, true));
  const std::string dashes = "   ----------------------------------------------------------- ";
  // In the standard setting the operators and translations are printed whatever the kind, which
  // selects only whose Wyckoff sites follow. With a transformation they are left out, and the
  // sites of the chosen kind appear in the new setting.
  if (!tf.on) {
    if (t4) w.Line("       OG-BNS transformation: " + Tr(Og_Bns_Text(e)));
    w.Line("");
    if (t4) {
      w.Line("   ----------------------------------- ");
      w.Line("   Belov-Neronova-Smirnova Description ");
      w.Line("   ----------------------------------- ");
      w.Line("");
      w.Line("   Number of BNS operators: " + I(e.Op_Count, 3));
    } else {
      w.Line("   ------------------------- ");
      w.Line("   Common BNS-OG Description ");
      w.Line("   ------------------------- ");
      w.Line("");
      w.Line("   Number of operators: " + I(e.Op_Count, 3));
    }
    Operators(w, e, e.Bns);
    w.Line((t4 ? "  Number of BNS lattice translations: " : "  Number of lattice translations: ") +
           I(e.Bns.Lattice_Count, 3));
    Translations(w, e.Bns, unit_given);
  } else if (kt == "BNS") {
    w.Line("");
    w.Line(dashes);
    w.Line(t4 ? "   Belov-Neronova-Smirnova Description in non-standard setting "
              : "   Common BNS/OG Description in non-standard setting ");
    w.Line(dashes);
    w.Line("");
    w.Line("   The operators are transformed from the standard setting to: " + Tr(Setting_Text(tf)));
  }
  if (kt == "BNS") {
    w.Line("  ");
    w.Line((t4 ? "  Number of BNS Wyckoff positions: " : "  Number of Wyckoff positions: ") + I(e.Site_Count, 3));
    Sites(w, e, e.Bns, tf, unit_given, false);
  }
  if (t4) {
    if (!tf.on) {
      w.Line("  ");
      w.Line("");
      w.Line("   ------------------------------- ");
      w.Line("   Opechowski-Guccione Description ");
      w.Line("   ------------------------------- ");
      w.Line("");
      w.Line("   Number of OG operators: " + I(e.Op_Count, 3));
      Operators(w, e, e.Og);
      w.Line("  Number of OG lattice translations: " + I(e.Og.Lattice_Count, 3));
      Translations(w, e.Og, unit_given);
    } else if (kt == "OG") {
      w.Line("");
      w.Line("   --------------------------------------------------------- ");
      w.Line("   Opechowski-Guccione Description in a non-standard setting ");
      w.Line("   --------------------------------------------------------- ");
      w.Line("");
      w.Line("   The operators are transformed from the standard setting to: " + Tr(Setting_Text(tf)));
    }
    if (kt == "OG") {
      w.Line("  ");
      w.Line("  Number of OG Wyckoff positions: " + I(e.Site_Count, 3));
      Sites(w, e, e.Og, tf, unit_given, true);
    }
    // Also finishes a row that the OG translations or positions left open.
    w.Line("  ");
  }
}

namespace {

// The items of the two short reports, in their order.
struct Short_Items {
  virtual ~Short_Items() = default;
  virtual void Head(int g, const Mag_Db_Group_Entry& e) = 0;
  virtual void Transformation(const std::string& t) = 0;
  // Called ahead of the items it counts, also when n is 0. The label is only a heading, and Dump
  // leaves it out.
  virtual void Count(const char* label, int n) = 0;
  virtual void Text(const std::string& t) = 0;   // operator, translation or position text
  virtual void Site(int j, const Mag_Db_Site& s) = 0;
};

void Walk(int g, Short_Items& out) {
  if (!Mag_Db_Allocated || g < 1 || g > Mag_Db_Num_Groups) return;
  const Mag_Db_Group_Entry& e = Mag_Db_Group(g);
  Family_Guard family(g);
  out.Head(g, e);
  if (e.Magnetic_Type == 4) out.Transformation(Tr(Og_Bns_Text(e)));
  // Used for both descriptions. The operator and site counts come from the group entry, the
  // lattice count from d, so only d and the labels change between the two calls.
  auto block = [&](const Mag_Db_Description& d, const char* ops, const char* lat, const char* sites) {
    out.Count(ops, e.Op_Count);
    // Texts are handed over at a fixed width, 30 here and 35 for positions. Summary trims them
    // again, while Dump passes them on padded.
    for (int k = 0; k < e.Op_Count; ++k) out.Text(ftext::Fixed(Op_Text(d.Ops[k]), 30));
    out.Count(lat, d.Lattice_Count);
    for (int k = 0; k < d.Lattice_Count; ++k) out.Text(ftext::Fixed(Lat_Text(d.Lattice[k]), 30));
    out.Count(sites, e.Site_Count);
    for (int j = 0; j < e.Site_Count; ++j) {
      out.Site(j + 1, e.Sites[j]);
      const int np = std::min<int>(e.Sites[j].Orbit_Count,
                                   j < static_cast<int>(d.Positions.size()) ? static_cast<int>(d.Positions[j].size()) : 0);
      for (int i = 0; i < np; ++i) {
        const Mag_Db_Position& q = d.Positions[j][i];
        out.Text(ftext::Fixed(Pos_Text(q.Xyz, q.Moment, Pos_Tr(q)), 35));
      }
    }
  };
  block(e.Bns, "# Operators:", "# Lattice vectors:", "# Wyckoff sites:");
  if (e.Magnetic_Type == 4) block(e.Og, "# Operators (OG) :", "# Lattice vectors (OG):", "# Wyckoff sites (OG):");
}

// The labelled form, with one record per item and the numbers in columns.
struct Summary : Short_Items {
  int lun;
  explicit Summary(int u) : lun(u) {}
  void Line(const std::string& s) { units::Write_Record(lun, s); }
  void Head(int g, const Mag_Db_Group_Entry& e) override {
    Line("Group Number:" + I(g, 5) + " " + Tr(Heading(e, true, false)) + " " + Tr(Heading(e, true, true)));
    Line("Group Type:" + I(e.Magnetic_Type, 5));
  }
  void Transformation(const std::string& t) override { Line(t); }
  void Count(const char* label, int n) override { Line(label + I(n, 4)); }
  void Text(const std::string& t) override { Line(Tr(t)); }
  void Site(int j, const Mag_Db_Site& s) override {
    Line("Wyckoff site #" + I(j, 3) + ": " + I(s.Orbit_Count, 4) + I(s.Multiplicity, 4) + std::string(1, s.Letter));
  }
};

// The bare form: list-directed values without labels or site numbers. Since Walk announces each
// list by its count, the length of what follows can still be told.
struct Dump : Short_Items {
  int lun;
  explicit Dump(int u) : lun(u) {}
  void Head(int g, const Mag_Db_Group_Entry& e) override {
    units::Write_List(lun, g);
    units::Write_List(lun, e.Magnetic_Type);
    units::Write_List(lun, Heading(e, false, false));
    units::Write_List(lun, Heading(e, false, true));
  }
  void Transformation(const std::string& t) override { units::Write_List(lun, t); }
  void Count(const char*, int n) override { units::Write_List(lun, n); }
  void Text(const std::string& t) override { units::Write_List(lun, t); }
  void Site(int, const Mag_Db_Site& s) override {
    units::Write_List(lun, s.Orbit_Count, s.Multiplicity, std::string(1, s.Letter));
  }
};

}  // namespace

void Write_Magnetic_Group_Summary(int g, int unit) {
  Summary s(unit);
  Walk(g, s);
}

void Dump_Magnetic_Group(int g, int unit) {
  Dump d(unit);
  Walk(g, d);
}

}  // namespace gemlat
