/*
 * Reads and writes the symmetry-mode block of a phase, keeping vectors, states and names in a
 * table per phase and the amplitude values and codes in the shared parameter array. Reading
 * follows file order: vectors, magnetic vectors when Jbt is -6, the amplitude line with its packed
 * states, an optional limit, then the amplitudes; magnetic amplitudes take the slots after the
 * structural ones. Later steps rely on counts checked earlier, and a false return leaves what was
 * stored so far in place. Amplitude_State_Text packs the states again for the writer, which keeps
 * the same order.
 */
#include "refine/pcr/mode_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/base/read_notes.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {
namespace {

// The amplitude line is read as at most this many integers after the count, so a list code and its
// entries share these 100 places.
constexpr int kStatesOnLine = 100;

Phase_Record& Ph(int iph) { return Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)]; }
Phase_Pattern_Parameter_Array& PP() { return Pcr_Model_State().Phase_Pattern_Parameters; }

// Appends to the error messages within their five lines: a sixth replaces the fifth, and a
// negative count is taken as none.
void Add_Message(const std::string& text) {
  auto& m = gemlat::FindFMT_Messages;
  if (m.Count < 0) m.Count = 0;
  if (m.Count < 5) ++m.Count;
  m.Lines[static_cast<std::size_t>(m.Count - 1)] = ftext::Fixed(text, 132);
}

// The keyword goes into a scratch buffer and is not compared here or handed back, so the callers
// go by the order of the lines and not by the keyword.
bool Read_Count(const Pcr_Fields& fields, int& n) {
  std::string key(8, ' ');
  return Read_Data(fields, "8i", fortio::Chars{key, 8}, n);
}

// Fills the table afresh; after a failure it holds the m - 1 vectors read before the bad line. A
// count of 0 leaves it empty and succeeds.
bool Read_Vectors(int iph, std::vector<Mode_Vector>& table, int n, bool magnetic) {
  table.clear();
  for (int m = 1; m <= n; ++m) {
    Mode_Vector v;
    std::string atm(6, ' '), irrep(12, ' ');
    const Pcr_Fields fields{magnetic ? "Nm Atm Irrep Mx My Mz Coeff" : "Nm Atm Irrep Vx Vy Vz Coeff",
                            std::string(magnetic ? "of magnetic mode vector " : "of mode vector ") + std::to_string(m) +
                                " " + Of_Phase(iph)};
    if (!Read_Data(fields, "i6cffff", v.Nm, fortio::Chars{atm, 6}, fortio::Chars{irrep, 12}, v.V, v.Coeff)) {
      Add_Message(fortio::Format("(A,I6)",
                                 magnetic ? " Is the number of given magnetic polarisation vectors correct? Reading mag.vec. # "
                                          : " Is the number of given polarisation vectors correct? Reading pol.vec. # ",
                                 m));
      return false;
    }
    v.Atm = ftext::Trimmed(atm);
    v.Irrep = ftext::Trimmed(irrep);
    table.push_back(v);
  }
  return true;
}

// The optional "Max_Amplitude" line: the value after the keyword (2.0 when it does not
// read), or the line given back. A negative limit is refused, naming the line: the amplitudes
// are held within -limit..+limit.
bool Peek_Max_Amplitude(float& value, bool& given, int iph, bool magnetic) {
  std::string l;
  // A line that cannot be read is not refused here, since the limit is optional; the flag just
  // says none was given.
  if (!Read_Whole_Line(l)) {
    given = false;
    return true;
  }
  const std::string low = gemlat::To_Lower_Case(ftext::Fixed(l, 80));
  const std::size_t k = low.find("max_amplitude");
  if (k == std::string::npos) {
    given = false;
    Give_Back_Line();
    return true;
  }
  // Counted only once the line is known to be the limit; a line given back is left for whatever
  // reads next.
  gemlat::Advance_Line_Counter(1);
  given = true;
  // A null or a slash gives no value, as a value that does not read: 2.0 is taken.
  float v = 0.0f;
  const std::string_view rest = std::string_view(low).substr(k + 13);
  const std::string file = Pcr_Context().Code + ".pcr";
  fortio::Targets t(v);
  fortio::String_Source src(rest);
  fortio::List_Rest left;
  fortio::List_Given read;
  const fortio::Status st = fortio::Read_List_Records(src, t.view(), left, read);
  value = st.ok() && read.given[0] ? v : 2.0f;
  if (!st.ok())
    Note_Value_Taken(file, gemlat::FindFMT_Line_Number,
                     "the value of Max_Amplitude cannot be read (" + Read_Failure_Why(st, 1) + "): it is taken as 2.0");
  else if (!read.given[0])
    Note_Value_Taken(file, gemlat::FindFMT_Line_Number,
                     "the value of Max_Amplitude, " + fortio::No_Value_Why(read, 0) + ": it is taken as 2.0");
  else
    Note_Extra_Values(file, gemlat::FindFMT_Line_Number, rest, 1);
  if (!(value < 0.0f)) return true;
  Set_Pcr_Error({" The Max_Amplitude " + Noted_Value(value) + std::string(magnetic ? " of the magnetic amplitudes " : " of the amplitudes ") +
                     Of_Phase(iph) + " is negative: the amplitudes are held within -Max_Amplitude..+Max_Amplitude",
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return false;
}

// Reads n amplitudes to follow the `first` ones already stored. Amplitude_Names must have been
// sized to at least first + n before the call, as names are stored by index.
bool Read_Amplitudes(int iph, int first, int n, bool magnetic) {
  Phase_Modes& md = Modes_Of(iph);
  for (int m = 1; m <= n; ++m) {
    // Structural amplitude 1 takes slot 98; with 4 structural ones, first is 4 and magnetic
    // amplitude 1 takes slot 102.
    const int slot = 97 + first + m;
    std::string name(14, ' ');
    float v = 0, c = 0;
    const Pcr_Fields fields{"Name Amplitude Code", std::string(magnetic ? "of magnetic amplitude " : "of amplitude ") +
                                                           std::to_string(m) + " " + Of_Phase(iph)};
    if (!Read_Data(fields, "eff", fortio::Chars{name, 14}, v, c)) {
      Add_Message(fortio::Format("(A,I6)",
                                 magnetic ? " Is the number of given magnetic amplitudes correct? Reading amplitude # "
                                          : " Is the number of given amplitudes correct? Reading amplitude # ",
                                 m));
      return false;
    }
    PP().V(iph, slot, 1) = v;
    PP().C(iph, slot, 1) = c;
    md.Amplitude_Names[static_cast<std::size_t>(first + m - 1)] = ftext::Trimmed(name);
    // Only ever raised here: one magnetic amplitude with both value and code above 0.001 in size
    // is enough. Reset_Mode_Blocks puts it back to false.
    if (magnetic && std::fabs(v) > 0.001f && std::fabs(c) > 0.001f) md.Magnetic_Refined = true;
  }
  return true;
}

// Must pass before states or slots are filled, because kMaxAmplitudes is both the size of States
// and the number of parameters from 98 on.
bool Too_Many(int total) {
  if (total <= kMaxAmplitudes) return false;
  Set_Pcr_Error({fortio::Format("(A,I6)", " Too many amplitudes ! Maximum number: ", kMaxAmplitudes),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return true;
}

std::string Ints(const std::vector<int>& v, const char* each) {
  std::string s;
  for (int x : v) s += fortio::Format(each, x);
  return s;
}

}  // namespace

Mode_Block_State& Mode_Blocks() {
  static Mode_Block_State s;
  return s;
}

void Reset_Mode_Blocks() {
  // A phase is written only when it holds anything: the 55 KB of a state no file has
  // filled are then left as the program was loaded, rather than copied page by page.
  // (Its only real members with a value of their own, the two maxima of 2, compare
  // exactly; every other real is in a table that must then be empty.)
  Mode_Block_State& s = Mode_Blocks();
  static const Phase_Modes fresh{};
  for (auto& p : s.Phases)
    if (!(p == fresh)) p = Phase_Modes{};
  if (s.Mode_Phase_Flag) s.Mode_Phase_Flag = false;
}

bool Read_Symmetry_Mode_Block(int iph) {
  Phase_Record& ph = Ph(iph);
  Phase_Modes& md = Modes_Of(iph);
  Mode_Blocks().Mode_Phase_Flag = true;
  if (!Read_Count({"V_MODES Count", Of_Phase(iph)}, md.N_vector_modes)) return false;
  if (md.N_vector_modes < 1) {
    Set_Pcr_Error({" Number of vector modes equal to ZERO ! "});
    return false;
  }
  if (!Read_Vectors(iph, md.Vectors, md.N_vector_modes, false)) return false;
  if (ph.Jbt == -6) {
    if (!Read_Count({"M_MODES Count", Of_Phase(iph)}, md.N_magnetic_modes)) return false;
    if (md.N_magnetic_modes < 0) {
      Reject_Count("Number of magnetic mode vectors:", md.N_magnetic_modes, 0, lim::NATS * 3);
      return false;
    }
    if (!Read_Vectors(iph, md.Magnetic_Vectors, md.N_magnetic_modes, true)) return false;
  }
  // Amplitude line: keyword, count and the states of the first 100 amplitudes.
  std::string key(8, ' ');
  std::array<int, kStatesOnLine> line{};
  int& n = md.N_amplitudes;
  // One integer for the count and 100 for the states, hence the 101 i's after the 8-character
  // keyword.
  if (!Read_Data({"A_MODES Count State*", Of_Phase(iph)}, "8" + std::string(kStatesOnLine + 1, 'i'), fortio::Chars{key, 8},
                 n, line))
    return false;
  if (n < 0) {
    Reject_Count("Number of mode amplitudes:", n, 0, kMaxAmplitudes);
    return false;
  }
  if (Too_Many(n)) return false;
  auto& st = md.States;
  st.fill(0);
  for (int k = 0; k < std::min(n, kStatesOnLine); ++k) st[static_cast<std::size_t>(k)] = line[static_cast<std::size_t>(k)];
  // A line with no state other than 0 is handled as if it held the code -3.
  if (std::all_of(st.begin(), st.end(), [](int s) { return s == 0; })) st[0] = -3;
  const int B = st[0];
  auto set_all = [&](int v) { std::fill(st.begin(), st.begin() + n, v); };
  // A first number of size 3 or more is a code for the whole line, not a state. With n = 5, 5 sets
  // all to 1, -5 all to 0 and -3 all to -1. The tests against n come first, so for n = 3 a -3
  // means all 0. Smaller numbers are left as the states themselves.
  if (std::abs(B) >= 3) {
    if (B == n) {
      set_all(1);
    } else if (B == -n) {
      set_all(0);
    } else if (B == -3) {
      set_all(-1);
    } else {
      std::vector<int> list;
      if (B > 0) {
        // A list of B modes follows the code on the line: +m refined, -m fixed.
        if (B >= n || B > std::min(n, kStatesOnLine) - 1) {
          Reject_Count("Length of the list of selected modes on the amplitude line:", B, 3,
                       std::max(3, std::min(n, kStatesOnLine) - 1));
          return false;
        }
        // Copied out before set_all overwrites the same array. With n = 5, "3 1 -2 4" gives the
        // list 1, -2, 4 and the states 1, 0, -1, 1, -1.
        list.assign(st.begin() + 1, st.begin() + 1 + B);
        for (int e : list)
          if (e == 0 || std::abs(e) > n) {
            Reject_Count("Mode number in the list of selected modes:", e, 1, n);
            return false;
          }
      }
      set_all(-1);
      // A mode listed twice takes the state of its last entry, so the repeated entries the writer
      // may add change nothing.
      for (int e : list) st[static_cast<std::size_t>(std::abs(e) - 1)] = e > 0 ? 1 : 0;
    }
  }
  // Furth of a phase given by symmetry modes is the count of its modes, for the run and the
  // editor alike; the file's is kept for the comparison of the written file with the file.
  ph.Furth_Given = ph.Furth;
  // This counts the structural modes only; nm is added further down when Jbt is -6.
  ph.Furth = n;
  Note_Written_Value("Furth", Of_Phase(iph), "a phase given by symmetry modes has Furth the count of its modes");
  md.Amplitude_Names.assign(static_cast<std::size_t>(n), std::string());
  if (!Peek_Max_Amplitude(md.Max_Amplitude, md.Max_Given, iph, false)) return false;
  if (!Read_Amplitudes(iph, 0, n, false)) return false;
  ph.Last_Further_Slot = 97 + n;
  if (ph.Jbt == -6) {
    int& nm = md.N_magnetic_amplitudes;
    if (!Read_Count({"MA_MODES Count", Of_Phase(iph)}, nm)) return false;
    if (nm < 0) {
      Reject_Count("Number of magnetic mode amplitudes:", nm, 0, kMaxAmplitudes - n);
      return false;
    }
    // Both kinds share the slots from 98 on, so the limit applies to the sum.
    if (Too_Many(n + nm)) return false;
    ph.Furth += nm;
    // resize keeps the structural names already read, where assign would drop them.
    md.Amplitude_Names.resize(static_cast<std::size_t>(n + nm));
    if (!Peek_Max_Amplitude(md.Max_Magnetic_Amplitude, md.Max_Magnetic_Given, iph, true)) return false;
    if (!Read_Amplitudes(iph, n, nm, true)) return false;
    ph.Last_Further_Slot = 97 + ph.Furth;
  }
  return true;
}

// Tries the special forms first and the general list last, each test relying on the earlier ones
// having failed. For the states 1, 0, -1, 1, -1 the result is 3, 1, -2, 4, which the reader
// expands to the same states.
std::string Amplitude_State_Text(const int* states, int n) {
  std::vector<int> s(states, states + std::max(n, 0));
  auto all = [&](int v) { return !s.empty() && std::all_of(s.begin(), s.end(), [v](int x) { return x == v; }); };
  auto one_by_one = [&] { return Ints(s, "(I3)"); };
  // 2 and -2 lie below the code range, so the reader stores them as the first state; here that
  // number alone stands for the line.
  if (!s.empty() && (s[0] == 2 || s[0] == -2)) return fortio::Format("(I2)", s[0]);
  if (all(1)) {
    // The count as a code means "all refined" from 3 amplitudes on; 1 or 2 are states.
    if (n < 3) return Ints(s, "(I2)");
    return fortio::Format(n < 100 ? "(I2)" : "(I5)", n);
  }
  if (all(0)) return fortio::Format("(I5)", -n);
  // The first number is then 0 or 1, which the reader cannot take for a code.
  if (std::all_of(s.begin(), s.end(), [](int x) { return x == 0 || x == 1; })) return Ints(s, "(I2)");
  // -3 as a code means "all -1", but with three amplitudes it is read as "all 0".
  if (all(-1)) return n == 3 ? one_by_one() : fortio::Format("(I5)", -3);
  // Some state here is neither 0 nor 1, so the list starts out shorter than n, as the reader
  // demands.
  std::vector<int> list;
  for (int m = 1; m <= n; ++m)
    if (s[static_cast<std::size_t>(m - 1)] == 0 || s[static_cast<std::size_t>(m - 1)] == 1)
      list.push_back(s[static_cast<std::size_t>(m - 1)] == 1 ? m : -m);
  // The list form is read only from three entries on: a shorter list repeats its last
  // entry, and with three amplitudes or fewer the states are written one by one.
  if (list.size() < 3) {
    if (n <= 3) return one_by_one();
    while (list.size() < 3) list.push_back(list.back());
  }
  // The code takes one of the 100 places, leaving 99 for entries.
  if (static_cast<int>(list.size()) > kStatesOnLine - 1) return one_by_one();
  std::vector<int> out{static_cast<int>(list.size())};
  out.insert(out.end(), list.begin(), list.end());
  return Ints(out, "(I5)");
}

void Write_Symmetry_Mode_Block(Pcr_Text& out, int iph) {
  const Phase_Record& ph = Ph(iph);
  const Phase_Modes& md = Modes_Of(iph);
  auto vectors = [&](const std::vector<Mode_Vector>& t) {
    for (const auto& v : t)
      out.Put("(I4,2X,A,2X,A,2X,3F10.6,F12.6)", v.Nm, ftext::Fixed(v.Atm, 6), ftext::Fixed(v.Irrep, 12), v.V, v.Coeff);
  };
  auto amplitudes = [&](int first, int n) {
    for (int m = 1; m <= n; ++m) {
      const std::size_t k = static_cast<std::size_t>(first + m - 1);
      const std::string name = k < md.Amplitude_Names.size() ? md.Amplitude_Names[k] : std::string();
      // Values and codes come from the parameter array of pattern 1, so changes made there since
      // the reading are written.
      out.Put("(6X,A,2F14.6)", ftext::Fixed(name, 14), PP().V(iph, phase_slot::Further_Base + first + m, 1),
              PP().C(iph, phase_slot::Further_Base + first + m, 1));
    }
  };
  out.Line("! Polarisation Vectors of Symmetry Modes for each atom ");
  out.Put("(A,I4)", "V_MODES ", md.N_vector_modes);
  out.Line("! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff");
  vectors(md.Vectors);
  if (ph.Jbt == -6) {
    out.Line("! Basis Vectors of Magnetic Symmetry Modes for each atom ");
    out.Put("(A,I4)", "M_MODES ", md.N_magnetic_modes);
    out.Line("! Nm  Atm     Irrep               Mx        My        Mz         Coeff");
    vectors(md.Magnetic_Vectors);
  }
  out.Line("! Amplitudes of Symmetry Modes  ");
  out.Line(fortio::Format("(A,I4,4X)", "A_MODES ", md.N_amplitudes) +
           Amplitude_State_Text(md.States.data(), md.N_amplitudes));
  // Written only if the file gave the line, so the default of 2.0 does not turn into an explicit
  // limit.
  if (md.Max_Given) out.Put("(A,F9.4)", "Max_Amplitude ", md.Max_Amplitude);
  amplitudes(0, md.N_amplitudes);
  if (ph.Jbt == -6) {
    out.Line("! Amplitudes of Magnetic Symmetry Modes  ");
    out.Put("(A,I4)", "MA_MODES ", md.N_magnetic_amplitudes);
    if (md.Max_Magnetic_Given) out.Put("(A,F9.4)", "Max_Amplitude ", md.Max_Magnetic_Amplitude);
    amplitudes(md.N_amplitudes, md.N_magnetic_amplitudes);
  }
}

}  // namespace rivano
