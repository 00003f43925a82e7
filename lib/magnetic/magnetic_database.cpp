// Loading, saving and releasing the magnetic space-group database tables.
#include "lib/magnetic/magnetic_database.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"

namespace gemlat {

// True while the group table exists. The binary writer and reader refuse to work while it is
// false, and the reports return without printing a group.
bool Mag_Db_Allocated = false;
bool Mag_Db_Loaded = false;
bool Mag_Db_Error = false;
std::string Mag_Db_Message(256, ' ');

std::array<Mag_Db_Point_Op, Mag_Db_Nonhex_Ops> Nonhex_Point_Ops;
std::array<Mag_Db_Point_Op, Mag_Db_Hex_Ops> Hex_Point_Ops;

namespace {

// Owns the entries of all groups, group g at index g - 1. It is null before allocation and after
// release, so references handed out by Mag_Db_Group must not be kept across
// Free_Magnetic_Database.
std::unique_ptr<std::vector<Mag_Db_Group_Entry>> g_groups;

// Raises the error flag and withdraws Mag_Db_Loaded in the same step, because a read that stops
// midway has already overwritten part of the tables.
void Set_Db_Error(std::string_view message) {
  Mag_Db_Error = true;
  Mag_Db_Loaded = false;
  Mag_Db_Message = ftext::Fixed(message, 256);
}

// ---------------------------------------------------------------- free-format records
// One value of a record: an integer, or a character variable of a fixed length.
struct Slot {
  // One of the two pointers is set: a non-null i marks an integer, otherwise the value goes to s
  // at a fixed length of len. So {&seq} is an integer and {nullptr, &op.Symbol, 8} a text of eight
  // characters.
  int* i = nullptr;
  std::string* s = nullptr;
  std::size_t len = 0;
};

// The lines of the file read as list-directed records: each record starts on a new line,
// takes the values it needs from as many lines as it needs, and the rest of its last line
// is skipped. Plain integers and quoted texts are scanned here directly; anything else
// (repeat counts, slashes, commas, unquoted texts, bad values) goes through the run time's
// list-directed reader, which knows the full free format.
class Record_Reader {
 public:
  // Keeps a reference to the caller's lines, which are themselves views into the text of the file,
  // so both must outlive the reader.
  explicit Record_Reader(const std::vector<std::string_view>& lines) : lines_(lines) {}

  // False on a malformed record or the end of the file; message() says which.
  bool Read(std::span<const Slot> slots) {
    // next_ moves only after a complete record. The scan works on the local li and pos, so a
    // Fallback from any point below reads the same record again from its first line and stores
    // over the values already set.
    if (next_ >= lines_.size()) return Fail("end of file reached early");
    std::size_t li = next_, pos = 0;
    for (const Slot& slot : slots) {
      // Next value: blanks and line ends separate values.
      for (;;) {
        const std::string_view line = lines_[li];
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
        if (pos < line.size()) break;
        // The lines ran out in the middle of a record. The full reader goes over the record once
        // more and decides on the result and the message.
        if (++li >= lines_.size()) return Fallback(slots);
        pos = 0;
      }
      const std::string_view line = lines_[li];
      if (slot.i) {
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
        const char* b = line.data() + pos;
        const char* e = line.data() + end;
        // from_chars does not accept a leading plus sign, so it is stepped over first.
        if (b < e && *b == '+') ++b;
        int v = 0;
        auto r = std::from_chars(b, e, v);
        // The whole word has to be consumed and has to fit an int. With 3*0 the conversion stops
        // at the star and with 12, it stops at the comma, so both go to the full reader.
        if (r.ec != std::errc() || r.ptr != e) return Fallback(slots);
        *slot.i = v;
        pos = end;
      } else {
        const char q = line[pos];
        if (q != '"' && q != '\'') return Fallback(slots);
        const std::size_t close = line.find(q, pos + 1);
        // Inside a quoted text a doubled quote stands for one quote character, so a text such as
        // 'a''b' must not be cut at the first closing quote. A text that does not close on its own
        // line is passed on as well.
        if (close == std::string::npos || (close + 1 < line.size() && line[close + 1] == q)) return Fallback(slots);
        *slot.s = ftext::Fixed(line.substr(pos + 1, close - pos - 1), slot.len);
        pos = close + 1;
        // A closing quote has to be followed by a separator or the end of the line; "P1"5 would
        // otherwise be taken as two values.
        if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') return Fallback(slots);
      }
    }
    // This drops what is left of line li: a record of three values on a line that holds five
    // ignores the last two, and the next record starts on the line below.
    next_ = li + 1;
    return true;
  }

  // A record of integers only: the common case, without slots.
  bool Read_Ints(std::span<int> v) {
    if (next_ >= lines_.size()) return Fail("end of file reached early");
    std::size_t li = next_;
    const char* q = lines_[li].data();
    const char* end = q + lines_[li].size();
    for (int& x : v) {
      for (;;) {
        while (q < end && (*q == ' ' || *q == '\t')) ++q;
        if (q < end) break;
        if (++li >= lines_.size()) return Fallback_Ints(v);
        q = lines_[li].data();
        end = q + lines_[li].size();
      }
      // Up to nine digits with an optional sign; anything else is left to the full reader.
      const bool neg = *q == '-';
      if (neg || *q == '+') ++q;
      const char* first = q;
      // Nine digits give at most 999999999, which fits a 32-bit int, so the loop needs no overflow
      // test. With ten digits it stops before the tenth, and the test after it sends the record to
      // the full reader.
      const char* stop = end - q > 9 ? q + 9 : end;
      int value = 0;
      while (q < stop && static_cast<unsigned>(*q - '0') < 10u) value = value * 10 + (*q++ - '0');
      // Catches a sign without digits and a word that goes on after its digits, such as 3*0 or
      // 1.5. Nothing is lost by giving up here, since next_ still points at the start of the
      // record.
      if (q == first || (q < end && *q != ' ' && *q != '\t')) return Fallback_Ints(v);
      x = neg ? -value : value;
    }
    // With an empty span the loop above does not run, yet one line is still consumed. A count of 0
    // operators or lattice translations in the file is therefore followed by a line for the empty
    // list.
    next_ = li + 1;
    return true;
  }

  const std::string& message() const { return message_; }
  // Counts from 1 and names the line where the next record starts. After a failed read it still
  // names the first line of the record that failed, because next_ has not moved.
  std::size_t line() const { return next_ + 1; }

 private:
  // Hands the full reader one line at a time, starting at index first. Afterwards at() is the
  // index of the next unread line and at the same time, counted from 1, the number of the last
  // line used.
  class Line_Source : public fortio::Record_Source {
   public:
    Line_Source(const std::vector<std::string_view>& lines, std::size_t first) : lines_(lines), at_(first) {}
    bool Next(std::string& record) override {
      if (at_ >= lines_.size()) return false;
      record = lines_[at_++];
      return true;
    }
    std::size_t at() const { return at_; }
    // The database shipped with the suite is written in the Fortran way (repeat counts 3*0).
    bool Fortran_List() const override { return true; }

   private:
    const std::vector<std::string_view>& lines_;
    std::size_t at_;
  };

  bool Fallback_Ints(std::span<int> v) {
    std::vector<Slot> slots;
    for (int& x : v) slots.push_back({&x});
    return Fallback(slots);
  }

  // Reads the record at next_ again with the run time's reader. Success moves next_ past the lines
  // taken; failure leaves it in place and sets the message, so the position never ends up inside a
  // record.
  bool Fallback(std::span<const Slot> slots) {
    fortio::Targets targets;
    for (const Slot& slot : slots) {
      if (slot.i)
        targets.Add(*slot.i);
      else
        targets.Add(fortio::Chars{*slot.s, slot.len});
    }
    // Every item of a record takes a value of the file: a null, or a slash before the last
    // item, leaves one with none to keep (the loader's zero), and is refused naming the line.
    Line_Source src(lines_, next_);
    const fortio::Status st = fortio::Read_List_Each_Records(src, targets.view());
    if (!st.ok()) {
      message_ = st.end_of_file() ? "end of file reached early"
                                  : "line " + std::to_string(src.at()) + ", " + Why(st, src.at(), slots);
      return false;
    }
    next_ = src.at();
    return true;
  }

  // Why the read of the record ending at line `last` failed; a word where an integer stands
  // is told as the word, as every reader tells a value that is no number.
  std::string Why(const fortio::Status& st, std::size_t last, std::span<const Slot> slots) const {
    // The item number of the status counts the values of the record from 1, hence slots[k - 1].
    const std::size_t k = static_cast<std::size_t>(st.item);
    // A bad value in an integer slot is quoted in the message. The lines of the record are joined
    // with blanks and split into words to find word k; if there are fewer than k words, the
    // general text at the end is used.
    if (st.iostat == fortio::Status::IOSTAT_BAD_VALUE && k >= 1 && k <= slots.size() && slots[k - 1].i) {
      std::string text;
      for (std::size_t l = next_; l < last && l < lines_.size(); ++l) text += std::string(lines_[l]) + " ";
      const fortio::List_Words_Type w = fortio::List_Words(text, k);
      if (w.words.size() >= k)
        return "'" + ftext::Visible(w.words[k - 1]) + "' is no number, for value " + std::to_string(k) +
               " of the record, an integer";
    }
    return fortio::List_Failure_Why(st);
  }

  bool Fail(std::string m) {
    message_ = std::move(m);
    return false;
  }

  const std::vector<std::string_view>& lines_;
  std::size_t next_ = 0;
  std::string message_;
};

// The values the consumers divide by or index with: point-operator indices within the
// group's table, and non-zero denominators.
bool Check_Description(int g, const Mag_Db_Group_Entry& e, const Mag_Db_Description& d, std::string& what) {
  // Groups 1231 to 1502 index the table of 24 operators, the others the table of 48. Point
  // operator 30 is thus accepted in group 1 and refused in group 1300.
  const int max_point = Mag_Db_Hexagonal_Group(g) ? Mag_Db_Hex_Ops : Mag_Db_Nonhex_Ops;
  for (int k = 0; k < e.Op_Count; ++k) {
    if (d.Ops[k].Point < 1 || d.Ops[k].Point > max_point) {
      what = "point operator " + std::to_string(d.Ops[k].Point) + " of operator " + std::to_string(k + 1) +
             " is outside 1.." + std::to_string(max_point);
      return false;
    }
    if (d.Ops[k].Trans_Den == 0) {
      what = "operator " + std::to_string(k + 1) + " has a zero denominator";
      return false;
    }
  }
  for (int k = 0; k < d.Lattice_Count; ++k)
    if (d.Lattice[k].Den == 0) {
      what = "lattice translation " + std::to_string(k + 1) + " has a zero denominator";
      return false;
    }
  // The per-site counts are shared by both descriptions while each has its own position lists, so
  // the index is held against the list length too.
  for (int j = 0; j < e.Site_Count; ++j)
    for (int i = 0; i < e.Sites[j].Orbit_Count && i < static_cast<int>(d.Positions[j].size()); ++i)
      if (d.Positions[j][i].Den == 0) {
        what = "position " + std::to_string(i + 1) + " of site " + std::to_string(j + 1) + " has a zero denominator";
        return false;
      }
  return true;
}

// The group loader; returns false with a description of the fault.
class Loader {
 public:
  explicit Loader(const std::vector<std::string_view>& lines) : rec_(lines) {}

  // Text of the failure, without the path. Read_Magnetic_Database_File puts the path and the
  // section in front, unless numbering is set.
  std::string fault;
  bool numbering = false;   // the fault is a point-operator numbering error (message as is)

  bool Point_Ops(std::span<Mag_Db_Point_Op> ops, const char* numbering_message, const std::string& file) {
    // A record is a sequence number, two texts and nine matrix values, twelve values in all.
    // Comparing the sequence number with n is how a file that has slipped by a value or a line is
    // noticed.
    for (std::size_t n = 1; n <= ops.size(); ++n) {
      Mag_Db_Point_Op& op = ops[n - 1];
      int seq = 0;
      std::array<int, 9> m{};
      std::vector<Slot> s{{&seq}, {nullptr, &op.Symbol, 8}, {nullptr, &op.Xyz, 10}};
      for (int& v : m) s.push_back({&v});
      // Taken before the read, which moves the reader on to the next record.
      const std::size_t first_line = rec_.line();
      if (!Record(s)) return false;
      // These matrices are filled row by row: k = 5 goes to [1][2]. The position and OG-BNS
      // matrices use [k % 3][k / 3] instead, where k = 5 goes to [2][1], so the two loops must not
      // be interchanged.
      for (int k = 0; k < 9; ++k) op.Matrix[k / 3][k % 3] = m[k];
      if (seq != static_cast<int>(n)) {
        // A line one value short before takes the first value of the next line: the
        // numbering fails on the record after it.
        fault = std::string(numbering_message) + ": operator " + std::to_string(n) + " is numbered " +
                std::to_string(seq) + " at line " + std::to_string(first_line) + " of " + file +
                " (a line before it may be one value short)";
        numbering = true;
        return false;
      }
    }
    return true;
  }

  bool Group(int g, Mag_Db_Group_Entry& e) {
    // A group consists of its numbers and symbols, the magnetic type, the OG-BNS transformation
    // for type 4, the BNS description and, again for type 4, the OG description. The binary writer
    // and reader follow the same order of fields.
    if (!Record({{&e.Bns_Number_Parts[0]},
                 {&e.Bns_Number_Parts[1]},
                 {nullptr, &e.Bns_Number_Label, 12},
                 {nullptr, &e.Bns_Symbol, 14},
                 {&e.Og_Number_Parts[0]},
                 {&e.Og_Number_Parts[1]},
                 {&e.Og_Number_Parts[2]},
                 {nullptr, &e.Og_Number_Label, 12},
                 {nullptr, &e.Og_Symbol, 14}}))
      return false;
    if (!Int(e.Magnetic_Type)) return false;
    if (e.Magnetic_Type == 4) {
      // Nine matrix values column by column, three origin numerators and one denominator common to
      // them.
      std::array<int, 13> v{};
      if (!Ints(v)) return false;
      for (int k = 0; k < 9; ++k) e.Og_Bns_Matrix[k % 3][k / 3] = v[k];
      e.Og_Bns_Origin = {v[9], v[10], v[11]};
      e.Og_Bns_Origin_Den = v[12];
      // Tested here because Check_Description does not look at this denominator.
      if (e.Og_Bns_Origin_Den == 0) return Bad(g, "the OG-BNS origin has a zero denominator");
    }
    if (!Description(g, e, e.Bns)) return false;
    // Op_Count, Site_Count and the per-site values belong to the group, not to a description, so
    // this second pass stores them again.
    if (e.Magnetic_Type == 4 && !Description(g, e, e.Og)) return false;
    return true;
  }

  std::size_t line() const { return rec_.line(); }

 private:
  bool Record(std::span<const Slot> s) {
    if (rec_.Read(s)) return true;
    fault = rec_.message();
    return false;
  }
  bool Record(std::initializer_list<Slot> s) { return Record(std::span<const Slot>(s.begin(), s.size())); }
  bool Int(int& v) { return Ints(std::span<int>(&v, 1)); }
  bool Ints(std::span<int> v) {
    if (rec_.Read_Ints(v)) return true;
    fault = rec_.message();
    return false;
  }

  bool Bad(int g, const std::string& what) {
    fault = what + " (group " + std::to_string(g) + ")";
    return false;
  }

  // Holds a count against its table limit before a list is sized with it or the fixed buffer in
  // Description is filled by it.
  bool Count(int g, int& n, int limit, const char* what) {
    if (!Int(n)) return false;
    if (n < 0 || n > limit)
      return Bad(g, std::string("the number of ") + what + " " + std::to_string(n) + " is outside 0.." +
                        std::to_string(limit));
    return true;
  }

  template <class T>
  static void Grow(std::vector<T>& v, std::size_t n) {
    // Never shrinks, so a second load reuses the storage. The stored counts, not size(), say how
    // many entries are valid.
    if (v.size() < n) v.resize(n);
  }

  bool Description(int g, Mag_Db_Group_Entry& e, Mag_Db_Description& d) {
    int n = 0;
    if (!Count(g, n, Mag_Db_Max_Ops, "operators")) return false;
    e.Op_Count = n;
    Grow(d.Ops, static_cast<std::size_t>(n));
    // One buffer serves operators, translations and positions in turn. The operators need the
    // most, 96 * 6 = 576 values, against 6 * 4 = 24 for the translations and 22 for a position.
    // The limits enforced by Count keep the reads inside it.
    std::array<int, 6 * Mag_Db_Max_Ops> v{};
    // All operators form a single record of 6 * n integers that may run over several lines.
    // Operator k takes six neighbours from v[6 * k] on, so k = 2 uses v[12] to v[17].
    if (!Ints(std::span<int>(v.data(), 6 * static_cast<std::size_t>(n)))) return false;
    for (int k = 0; k < n; ++k) {
      Mag_Db_Operator& op = d.Ops[k];
      const int* w = &v[6 * k];
      op = {w[0], {w[1], w[2], w[3]}, w[4], w[5]};
    }
    int m = 0;
    if (!Count(g, m, Mag_Db_Max_Lattice, "lattice translations")) return false;
    d.Lattice_Count = m;
    Grow(d.Lattice, static_cast<std::size_t>(m));
    if (!Ints(std::span<int>(v.data(), 4 * static_cast<std::size_t>(m)))) return false;
    for (int k = 0; k < m; ++k) d.Lattice[k] = {{v[4 * k], v[4 * k + 1], v[4 * k + 2]}, v[4 * k + 3]};
    int ns = 0;
    if (!Count(g, ns, Mag_Db_Max_Sites, "Wyckoff sites")) return false;
    e.Site_Count = ns;
    Grow(e.Sites, static_cast<std::size_t>(ns));
    Grow(d.Positions, static_cast<std::size_t>(ns));
    for (int j = 0; j < ns; ++j) {
      Mag_Db_Site& site = e.Sites[j];
      // A Slot can fill a string but not a char, so the letter makes a detour through a string of
      // length 1.
      std::string letter(1, site.Letter);
      if (!Record({{&site.Orbit_Count}, {&site.Multiplicity}, {nullptr, &letter, 1}})) return false;
      site.Letter = letter[0];
      // The limit is tested before the list grows and before any position is read, so a wrong
      // count stops the load here with the site named.
      const int p = site.Orbit_Count;
      if (p < 0 || p > Mag_Db_Max_Positions)
        return Bad(g, "the number of positions " + std::to_string(p) + " of site " + std::to_string(j + 1) +
                          " is outside 0.." + std::to_string(Mag_Db_Max_Positions));
      auto& pos = d.Positions[j];
      Grow(pos, static_cast<std::size_t>(p));
      for (int i = 0; i < p; ++i) {
        // Each position is a record of its own: v[0] to v[2] are the numerators, v[3] the
        // denominator, v[4] to v[12] the Xyz matrix and v[13] to v[21] the Moment matrix.
        if (!Ints(std::span<int>(v.data(), 22))) return false;
        Mag_Db_Position& q = pos[i];
        q.Num = {v[0], v[1], v[2]};
        q.Den = v[3];
        for (int k = 0; k < 9; ++k) {
          q.Xyz[k % 3][k / 3] = v[4 + k];
          q.Moment[k % 3][k / 3] = v[13 + k];
        }
      }
    }
    std::string what;
    // Comes last because the check walks the lists with the counts stored in e and d above.
    if (!Check_Description(g, e, d, what)) return Bad(g, what);
    return true;
  }

  Record_Reader rec_;
};

// A free unit opened on path as an unformatted stream, for reading an old file or for
// writing a new one; -1 when no unit is free or the file does not open.
int Open_Stream_Unit(const std::string& path, bool write) {
  int lun = -1;
  Get_Free_Logical_Unit(lun);
  if (lun < 0) return -1;
  units::Open_Options opt;
  // In the Fortran sense of these words, "old" requires an existing file, while "replace" discards
  // the contents of a former one.
  opt.status = write ? "replace" : "old";
  opt.action = write ? "write" : "read";
  // Stream access has no record structure: the text file arrives as plain bytes with its line
  // ends, and the binary form is one value directly after another.
  opt.access = "stream";
  opt.form = "unformatted";
  return units::Open(lun, path, opt) == 0 ? lun : -1;
}

// The whole file in one buffer, cut into lines (line ends and a CR before them dropped).
bool Read_Lines(const std::string& path, std::string& text, std::vector<std::string_view>& lines) {
  const osys::File_Attributes att = osys::Get_Attributes(path);
  if (!att.exists || att.is_directory) return false;
  const int lun = Open_Stream_Unit(path, false);
  if (lun < 0) return false;
  // The buffer gets the size reported by the file attributes, and the read below asks for exactly
  // that many bytes.
  text.assign(static_cast<std::size_t>(att.size), ' ');
  const int rc = units::Read_Bytes(lun, text.data(), text.size());
  units::Close(lun);
  if (rc != 0) return false;
  // The lines are views into text, not copies, so text must stay alive and unchanged for as long
  // as lines is used.
  std::string_view all(text);
  // A guess of 32 bytes a line to save regrowing the vector; the result does not depend on it.
  lines.reserve(all.size() / 32 + 1);
  while (!all.empty()) {
    std::size_t lf = all.find('\n');
    std::string_view line = all.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Reached when the last line has no line end. If the file does end in one, all runs empty and
    // the loop stops without adding an empty line.
    if (lf == std::string_view::npos) break;
    all.remove_prefix(lf + 1);
  }
  return true;
}

}  // namespace

bool Mag_Db_Hexagonal_Group(int g) { return g >= 1231 && g <= 1502; }

// Neither the range of g nor the existence of the table is tested, so callers must make sure of
// both, as the reports do.
const Mag_Db_Group_Entry& Mag_Db_Group(int g) { return (*g_groups)[static_cast<std::size_t>(g - 1)]; }
Mag_Db_Group_Entry& Mag_Db_Group_Mutable(int g) { return (*g_groups)[static_cast<std::size_t>(g - 1)]; }

void Allocate_Magnetic_Database() {
  // A repeated call keeps the table and its contents.
  if (Mag_Db_Allocated) return;
  if (!g_groups) g_groups = std::make_unique<std::vector<Mag_Db_Group_Entry>>(Mag_Db_Num_Groups);
  Mag_Db_Allocated = true;
}

void Free_Magnetic_Database() {
  if (!Mag_Db_Allocated) return;
  // Releases the group entries; the two point-operator arrays are static and keep their values.
  g_groups.reset();
  Mag_Db_Allocated = false;
  Mag_Db_Loaded = false;
}

std::string Magnetic_Database_Path(std::string_view rivano) {
  const char sep = osys::Separator();
  std::string path(ftext::Trim(rivano));
  // Adds a separator only where none is present: with / as separator, both /suite and /suite/ lead
  // to /suite/Docs/magnetic_data.txt.
  if (path.empty() || path.back() != sep) path += sep;
  path += "Docs";
  path += sep;
  path += "magnetic_data.txt";
  return path;
}

void Read_Magnetic_Database_File(const std::string& path) {
  Mag_Db_Error = false;
  Mag_Db_Loaded = false;
  Mag_Db_Message = std::string(256, ' ');
  std::string text;
  std::vector<std::string_view> lines;
  if (!Read_Lines(path, text, lines)) {
    Set_Db_Error("     Error opening the data base: " + path);
    return;
  }
  // The table is created only once the file is in memory, so a file that cannot be read causes no
  // allocation. An existing table is overwritten in place.
  if (!Mag_Db_Allocated) Allocate_Magnetic_Database();
  Mag_Db_Error = false;
  Loader load(lines);
  // A numbering fault already names its line and file and is passed on as it stands; other faults
  // get the path and the section in front.
  auto failed = [&](const std::string& where) {
    if (load.numbering)
      Set_Db_Error(load.fault);
    else
      Set_Db_Error("Error reading the data base " + path + ": " + where + ": " + load.fault);
  };
  if (!load.Point_Ops(Nonhex_Point_Ops, "Error in numbering of nonhexagonal point operators", path)) {
    failed("nonhexagonal point operators");
    return;
  }
  if (!load.Point_Ops(Hex_Point_Ops, "Error in numbering of hexagonal point operators", path)) {
    failed("hexagonal point operators");
    return;
  }
  // The records carry no running group number, so the order in the file alone decides which entry
  // they fill.
  for (int g = 1; g <= Mag_Db_Num_Groups; ++g) {
    if (!load.Group(g, Mag_Db_Group_Mutable(g))) {
      failed("group " + std::to_string(g) + " near line " + std::to_string(load.line()));
      return;
    }
  }
  Mag_Db_Error = false;
  // Reached only after both operator tables and all groups were read and checked; each earlier
  // return leaves the flag false.
  Mag_Db_Loaded = true;
}

void Read_Magnetic_Database() {
  Mag_Db_Error = false;
  Mag_Db_Message = std::string(256, ' ');
  // RIVANO, or the installed data beside the programs.
  const std::string rivano = ftext::Fixed(osys::Suite_Data_Folder(), 512);
  // The folder name was brought to a fixed length just above, so a missing one shows as blanks and
  // not as an empty string.
  if (ftext::Len_Trim(rivano) == 0) {
    Set_Db_Error(" => The magnetic data base magnetic_data.txt was not found! \r\n"
                 "    It belongs in the Docs folder beside the programs of the suite,\r\n"
                 "    or in the Docs folder of the folder that RIVANO names");
    return;
  }
  Read_Magnetic_Database_File(Magnetic_Database_Path(rivano));
}

// ---------------------------------------------------------------- binary form
namespace {

// Writes integers as 32-bit values and texts at a fixed length, with no marker or length in front,
// so the layout is given by the order of the calls alone. The first failed write clears ok_ and
// turns later calls into no-ops, which lets callers test once at the end.
class Binary_Writer {
 public:
  explicit Binary_Writer(int lun) : lun_(lun) {}
  void I(int v) { ok_ = ok_ && units::Write_I32(lun_, v) == 0; }
  void T(const std::string& s, std::size_t len) {
    const std::string f = ftext::Fixed(s, len);
    ok_ = ok_ && units::Write_Bytes(lun_, f.data(), len) == 0;
  }
  bool ok() const { return ok_; }

 private:
  int lun_;
  bool ok_ = true;
};

// Counterpart of Binary_Writer. After a failure I() returns 0 and T() still returns len
// characters, so callers can finish a run of reads and test ok() afterwards; taking T(1)[0] needs
// no test of its own.
class Binary_Reader {
 public:
  explicit Binary_Reader(int lun) : lun_(lun) {}
  int I() {
    std::int32_t v = 0;
    if (ok_ && units::Read_I32(lun_, v) != 0) ok_ = false;
    return ok_ ? v : 0;
  }
  std::string T(std::size_t len) {
    std::string s(len, ' ');
    if (ok_ && units::Read_Bytes(lun_, s.data(), len) != 0) ok_ = false;
    return s;
  }
  bool ok() const { return ok_; }
  // Lets a bad count or a failed check count like a read error, which ends the loop over the
  // groups.
  void Fail() { ok_ = false; }

 private:
  int lun_;
  bool ok_ = true;
};

void Write_Point_Ops(Binary_Writer& w, std::span<const Mag_Db_Point_Op> ops) {
  for (std::size_t n = 0; n < ops.size(); ++n) {
    // Read_Point_Ops skips this number, but it is part of the layout: dropping it on one side
    // alone would shift every value after it.
    w.I(static_cast<int>(n + 1));
    w.T(ops[n].Symbol, 8);
    w.T(ops[n].Xyz, 10);
    for (int k = 0; k < 9; ++k) w.I(ops[n].Matrix[k / 3][k % 3]);
  }
}

void Write_Description(Binary_Writer& w, const Mag_Db_Group_Entry& e, const Mag_Db_Description& d) {
  // Each count goes out before its list, because the reader learns from it how many values follow.
  // Op_Count and Site_Count are repeated in both descriptions although the group holds them once.
  w.I(e.Op_Count);
  for (int k = 0; k < e.Op_Count; ++k) {
    const Mag_Db_Operator& op = d.Ops[k];
    w.I(op.Point);
    for (int c : op.Trans_Num) w.I(c);
    w.I(op.Trans_Den);
    w.I(op.Time);
  }
  w.I(d.Lattice_Count);
  for (int k = 0; k < d.Lattice_Count; ++k) {
    for (int c : d.Lattice[k].Num) w.I(c);
    w.I(d.Lattice[k].Den);
  }
  w.I(e.Site_Count);
  for (int j = 0; j < e.Site_Count; ++j) {
    const Mag_Db_Site& s = e.Sites[j];
    w.I(s.Orbit_Count);
    w.I(s.Multiplicity);
    w.T(std::string(1, s.Letter), 1);
    for (int i = 0; i < s.Orbit_Count; ++i) {
      const Mag_Db_Position& p = d.Positions[j][i];
      for (int c : p.Num) w.I(c);
      w.I(p.Den);
      for (int k = 0; k < 9; ++k) w.I(p.Xyz[k % 3][k / 3]);
      for (int k = 0; k < 9; ++k) w.I(p.Moment[k % 3][k / 3]);
    }
  }
}

void Read_Point_Ops(Binary_Reader& r, std::span<Mag_Db_Point_Op> ops) {
  for (Mag_Db_Point_Op& op : ops) {
    r.I();   // sequence number, not checked
    op.Symbol = r.T(8);
    op.Xyz = r.T(10);
    for (int k = 0; k < 9; ++k) op.Matrix[k / 3][k % 3] = r.I();
  }
}

// Counts are checked against the table limits, so a damaged file cannot make the reader
// run away; a bad count ends the read as a failure.
bool Read_Description(int g, Binary_Reader& r, Mag_Db_Group_Entry& e, Mag_Db_Description& d) {
  const int n = r.I();
  // A failed read returns 0, which would pass as an empty list, so ok() is tested together with
  // the range.
  if (!r.ok() || n < 0 || n > Mag_Db_Max_Ops) return false;
  e.Op_Count = n;
  if (d.Ops.size() < static_cast<std::size_t>(n)) d.Ops.resize(n);
  for (int k = 0; k < n; ++k) {
    Mag_Db_Operator& op = d.Ops[k];
    op.Point = r.I();
    for (int& c : op.Trans_Num) c = r.I();
    op.Trans_Den = r.I();
    op.Time = r.I();
  }
  const int m = r.I();
  if (!r.ok() || m < 0 || m > Mag_Db_Max_Lattice) return false;
  d.Lattice_Count = m;
  if (d.Lattice.size() < static_cast<std::size_t>(m)) d.Lattice.resize(m);
  for (int k = 0; k < m; ++k) {
    for (int& c : d.Lattice[k].Num) c = r.I();
    d.Lattice[k].Den = r.I();
  }
  const int ns = r.I();
  if (!r.ok() || ns < 0 || ns > Mag_Db_Max_Sites) return false;
  e.Site_Count = ns;
  if (e.Sites.size() < static_cast<std::size_t>(ns)) e.Sites.resize(ns);
  if (d.Positions.size() < static_cast<std::size_t>(ns)) d.Positions.resize(ns);
  for (int j = 0; j < ns; ++j) {
    Mag_Db_Site& s = e.Sites[j];
    s.Orbit_Count = r.I();
    s.Multiplicity = r.I();
    s.Letter = r.T(1)[0];
    if (!r.ok() || s.Orbit_Count < 0 || s.Orbit_Count > Mag_Db_Max_Positions) return false;
    auto& pos = d.Positions[j];
    if (pos.size() < static_cast<std::size_t>(s.Orbit_Count)) pos.resize(s.Orbit_Count);
    for (int i = 0; i < s.Orbit_Count; ++i) {
      Mag_Db_Position& p = pos[i];
      for (int& c : p.Num) c = r.I();
      p.Den = r.I();
      for (int k = 0; k < 9; ++k) p.Xyz[k % 3][k / 3] = r.I();
      for (int k = 0; k < 9; ++k) p.Moment[k % 3][k / 3] = r.I();
    }
  }
  std::string what;
  // Applies the same index and denominator checks as the text form. The description of the fault
  // is dropped; the caller names just the group.
  return r.ok() && Check_Description(g, e, d, what);
}

}  // namespace

void Write_Magnetic_Database_Binary(const std::string& path) {
  Mag_Db_Error = false;
  Mag_Db_Message = std::string(256, ' ');
  if (!Mag_Db_Allocated) {
    Set_Db_Error("The magnetic data base is not loaded: " + path + " not written");
    return;
  }
  const int lun = Open_Stream_Unit(path, true);
  if (lun < 0) {
    Set_Db_Error("Error creating the binary data base: " + path);
    return;
  }
  Binary_Writer w(lun);
  Write_Point_Ops(w, Nonhex_Point_Ops);
  Write_Point_Ops(w, Hex_Point_Ops);
  for (int g = 1; g <= Mag_Db_Num_Groups && w.ok(); ++g) {
    const Mag_Db_Group_Entry& e = Mag_Db_Group(g);
    for (int v : e.Bns_Number_Parts) w.I(v);
    w.T(e.Bns_Number_Label, 12);
    w.T(e.Bns_Symbol, 14);
    for (int v : e.Og_Number_Parts) w.I(v);
    w.T(e.Og_Number_Label, 12);
    w.T(e.Og_Symbol, 14);
    w.I(e.Magnetic_Type);
    if (e.Magnetic_Type == 4) {
      for (int k = 0; k < 9; ++k) w.I(e.Og_Bns_Matrix[k % 3][k / 3]);
      for (int v : e.Og_Bns_Origin) w.I(v);
      w.I(e.Og_Bns_Origin_Den);
    }
    Write_Description(w, e, e.Bns);
    if (e.Magnetic_Type == 4) Write_Description(w, e, e.Og);
  }
  // Runs after a failed write too, since the loop above merely stops early; the error is reported
  // once the unit is closed.
  units::Close(lun);
  if (!w.ok()) Set_Db_Error("Error writing the binary data base: " + path);
}

void Read_Magnetic_Database_Binary(const std::string& path) {
  Mag_Db_Error = false;
  Mag_Db_Loaded = false;
  Mag_Db_Message = std::string(256, ' ');
  // Unlike the text reader, this one does not create the table, so Allocate_Magnetic_Database has
  // to be called first.
  if (!Mag_Db_Allocated) {
    Set_Db_Error("The magnetic data base tables are not allocated: " + path + " not read");
    return;
  }
  const int lun = Open_Stream_Unit(path, false);
  if (lun < 0) {
    Set_Db_Error("Error opening the binary data base: " + path);
    return;
  }
  Binary_Reader r(lun);
  Read_Point_Ops(r, Nonhex_Point_Ops);
  Read_Point_Ops(r, Hex_Point_Ops);
  // Declared outside the loop for the error message. The loop still adds 1 after the group that
  // failed, so damage in group 7 leaves g at 8 and g - 1 names 7. A failure in the point-operator
  // tables leaves g at 1 and is reported as group 0.
  int g = 1;
  for (; g <= Mag_Db_Num_Groups && r.ok(); ++g) {
    Mag_Db_Group_Entry& e = Mag_Db_Group_Mutable(g);
    for (int& v : e.Bns_Number_Parts) v = r.I();
    e.Bns_Number_Label = r.T(12);
    e.Bns_Symbol = r.T(14);
    for (int& v : e.Og_Number_Parts) v = r.I();
    e.Og_Number_Label = r.T(12);
    e.Og_Symbol = r.T(14);
    e.Magnetic_Type = r.I();
    if (e.Magnetic_Type == 4) {
      for (int k = 0; k < 9; ++k) e.Og_Bns_Matrix[k % 3][k / 3] = r.I();
      for (int& v : e.Og_Bns_Origin) v = r.I();
      e.Og_Bns_Origin_Den = r.I();
    }
    if (!Read_Description(g, r, e, e.Bns)) r.Fail();
    // The OG part is read only if the BNS part went through, since after a failure the place in
    // the stream no longer matches the layout.
    if (r.ok() && e.Magnetic_Type == 4 && !Read_Description(g, r, e, e.Og)) r.Fail();
  }
  units::Close(lun);
  if (!r.ok())
    Set_Db_Error("Error reading the binary data base " + path + ": damaged or short at group " + std::to_string(g - 1));
  else
    Mag_Db_Loaded = true;
}

}  // namespace gemlat
