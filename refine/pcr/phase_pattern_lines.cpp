/*
 * Reads and writes the per-pattern part of a phase: scale factors, profile or extinction terms,
 * cell, orientation, peak shifts, size and strain, further parameters and special reflections,
 * then the propagation vectors. Read_Phase_Pattern_Parameters walks the patterns and
 * Read_Pattern_Block takes the lines in a fixed order, because the models and counts just read
 * decide which lines come next. Numbers go to the shared parameter array under (phase, slot,
 * pattern), each with a value and a code, while models, axes and counts go to the phase and
 * profile records. Complete_Cell runs once the axes are read and puts metric terms in the cell
 * slots, so the writers take the cell from Constrained_Cell. The Write_ functions repeat the
 * reader's conditions and order, so a change on one side needs its match on the other.
 */
#include "refine/pcr/phase_pattern_lines.h"

#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/resolution_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "lib/magnetic/kvector_groups.h"
#include "lib/magnetic/magnetic_structure_types.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/laue_cell_constraints.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {
namespace {

using namespace pcr;
namespace ps = phase_slot;

// Phases count from 1 here and in the messages, from 0 in the vector. Phase 0 would wrap to a huge
// index, so callers pass 1 or more.
Phase_Record& Ph(int iph) { return Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)]; }
// The array is addressed by phase, slot and pattern, all counted from 1. V is the value, C its
// refinement code, and N a third integer entry that this code touches only when Read_Kept_Block
// saves and restores it.
Phase_Pattern_Parameter_Array& PP() { return Pcr_Model_State().Phase_Pattern_Parameters; }
// Turns a pattern number counted from 1 into an index counted from 0; 0 is not a valid argument,
// since the cast would wrap it.
std::size_t Ix(int q) { return static_cast<std::size_t>(q - 1); }

// Members from..from+n-1 of the scale-factor sequence (those that exist).
std::vector<int> Scale_Slots(int from, int n) {
  // The start is counted from 0 and the sequence has 24 members, so Scale_Slots(18, 6) gives
  // members 18 to 23, while a start of 20 with n = 6 stops after four. The slots are looked up
  // because the sequence does not run through adjacent slot numbers all the way.
  std::vector<int> s;
  for (int k = from; k < from + n && k < 24; ++k)
    s.push_back(phase_slot::Scale_Factor_Slots[static_cast<std::size_t>(k)]);
  return s;
}

// The slots of the powder lines, in the order of their fields: the first profile line, the
// half-width line, and the preferred-orientation and asymmetry line (with S_L and D_L for
// Npr 7).
const std::vector<int> kProfileLine = {ps::Scale, ps::Shape1, ps::Bov, ps::Strain, ps::Strain + 1, ps::Strain + 2};
// The order is that of the fields on the line, and Write_Profile relies on it: it clears Lor_Size
// by its position, index 6. A new entry must go into the reader's pattern, the field names and the
// formats as well.
const std::vector<int> kWidthsLine = {ps::U, ps::V, ps::W, ps::X_Tan, ps::Y_Cos, ps::Gau_Size, ps::Lor_Size};
const std::vector<int> kOrientationLine = {ps::Pref1, ps::Pref2, ps::Asy1, ps::Asy2, ps::Asy3, ps::Asy4};
const std::vector<int> kOrientationAxialLine = {ps::Pref1, ps::Pref2, ps::Asy1,  ps::Asy2,
                                                ps::Asy3,  ps::Asy4,  ps::Axial, ps::Axial + 1};

// Reads one line of pattern into the values (or the codes) of the given slots of (p, q):
// each "f" of the pattern takes the next slot, an "i" the next integer target; fields
// beyond the slots are read and dropped.
// A line of values (its fields named by values) or, with codes, the codes line that follows it.
bool Read_Slot_Line(const Pcr_Fields& values, std::string_view pattern, int p, int q, const std::vector<int>& slots,
                    bool codes, std::vector<int*> ints = {}, std::string* line = nullptr) {
  // The values land in this buffer first and reach the slots only after the whole line has read
  // well, so a faulty line leaves the slots alone. It is sized before the loop because the targets
  // point at its elements, and growing it later would move them.
  std::vector<float> f(pattern.size(), 0.0f);
  // Catches each integer field for which the caller gave no target, so that the field is still
  // consumed.
  std::vector<int> spare(pattern.size(), 0);
  fortio::Targets t;
  std::size_t nf = 0, ni = 0;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] == 'i') {
      // Integer targets are bound directly to the caller's variables, unlike the floats, which
      // pass through the buffer.
      t.Add(ni < ints.size() ? *ints[ni] : spare[k]);
      ++ni;
    } else {
      t.Add(f[nf++]);
    }
  }
  // Values and codes share one routine so that both lines are taken with the same slot list; the
  // flag changes the field names used in messages and the half of the array that is filled.
  if (!Read_Data_Line(codes ? Codes_Of(values) : values, pattern, t, line)) return false;
  // Copies as many fields as both sides have. With "ffffffi" and six slots all six floats are
  // stored; with more fields than slots the surplus stays in the buffer and is dropped.
  for (std::size_t k = 0; k < slots.size() && k < nf; ++k)
    (codes ? PP().C(p, slots[k], q) : PP().V(p, slots[k], q)) = f[k];
  return true;
}

// Adjacent slots from first on: Range(64, 3) gives 64, 65, 66. A count of 0 gives an empty list.
std::vector<int> Range(int first, int n) {
  std::vector<int> s;
  for (int k = 0; k < n; ++k) s.push_back(first + k);
  return s;
}

// A values line and its codes line with the same pattern.
bool Read_Slot_Pair(const Pcr_Fields& values, std::string_view pattern, int p, int q, const std::vector<int>& slots) {
  // The values line comes first in the file and the codes line straight after it. The && keeps
  // that order and stops at a fault in the first line, so the codes line is not read after a
  // failed values line.
  return Read_Slot_Line(values, pattern, p, q, slots, false) && Read_Slot_Line(values, pattern, p, q, slots, true);
}
// For parameters in adjacent slots: n_fields of 3 makes the pattern "fff" for both lines and fills
// first to first + 2.
bool Read_Slot_Run(const Pcr_Fields& values, int n_fields, int p, int q, int first) {
  return Read_Slot_Pair(values, std::string(static_cast<std::size_t>(n_fields), 'f'), p, q, Range(first, n_fields));
}
// The fields of a line of phase p in pattern q.
Pcr_Fields Line_Of(std::string names, int p, int q) { return {std::move(names), Of_Phase_Pattern(p, q)}; }

// Collects in the order of the given list, not of the slot numbers, so the same list that guided
// the reading puts the fields back in their places.
std::vector<float> Values(int p, int q, const std::vector<int>& slots) {
  std::vector<float> v;
  for (int s : slots) v.push_back(PP().V(p, s, q));
  return v;
}
// The counterpart of Values for the codes; using the same list for both keeps each code under its
// value.
std::vector<float> Codes(int p, int q, const std::vector<int>& slots) {
  std::vector<float> v;
  for (int s : slots) v.push_back(PP().C(p, s, q));
  return v;
}
// Values, a record break and codes in one statement (the format holds the "/").
void Put_Pair(Pcr_Text& out, std::string_view fmt, int p, int q, const std::vector<int>& slots) {
  // The format must hold as many value fields as there are slots, then the break, then as many
  // code fields. Otherwise values and codes would slide into each other's line.
  out.Put(fmt, Values(p, q, slots), Codes(p, q, slots));
}

// The G field of a scale factor: four significant digits, and more where the value has them
// (up to the seven of a single-precision value), so that a scale such as 12345 is written
// 12345. and not 0.1235E+05.
std::string Scale_Field(float v) {
  // Tries G12.4, G13.5 and G14.6 and takes the first whose text reads back as exactly the same
  // float. For 12345 the first gives 0.1235E+05, which reads as 12350, so the second is chosen and
  // gives 12345.
  for (int d = 4; d < 7; ++d) {
    const std::string field = "G" + std::to_string(d + 8) + "." + std::to_string(d);
    const std::string text = fortio::Format("(" + field + ")", v);
    // strtof skips the leading blanks and stops at the trailing ones a G field may leave. The
    // comparison is exact on purpose: a near match would let the scale drift with each writing. A
    // NaN never matches and ends at G15.7.
    if (std::strtof(text.c_str(), nullptr) == v) return field;
  }
  return "G15.7";
}

// The G fields of scale values, joined: "G12.4,G13.5,...".
std::string Scale_Fields(const std::vector<float>& values) {
  // Each value gets its own width, so a line of scales may have fields of differing widths; the
  // reader takes fields one after the other and does not depend on the columns.
  std::string f;
  for (float v : values) f += (f.empty() ? "" : ",") + Scale_Field(v);
  return f;
}

// A line of scale factors in G fields, with the count of scale factors after them (I6) when
// given, and the line of their codes.
void Put_Scales(Pcr_Text& out, int p, int q, const std::vector<int>& slots, std::optional<int> count = std::nullopt) {
  // The format is built for these very values, which is why they are fetched first and then used
  // both for the format and for the output. The codes keep a fixed F12.2, six to a line, whatever
  // the widths above them.
  const std::vector<float> v = Values(p, q, slots);
  const std::string fmt = "(" + Scale_Fields(v) + (count ? ",I6" : "") + ",/,6F12.2)";
  if (count)
    out.Put(fmt, v, *count, Codes(p, q, slots));
  else
    out.Put(fmt, v, Codes(p, q, slots));
}

// ---------------------------------------------------------------- Laue-class tables
struct Term_Group {
  // The heading printed above the group. Group_Names also takes the field names for the reader's
  // messages from it, so its words up to the first parenthesis must stand in slot order.
  const char* comment;
  // Slot of the first term; the others follow it without gaps.
  int first;
  int terms;      // terms the writer writes
  int fields;     // fields the reader takes
  // Holds values, record break and codes for Write_Groups. It is empty in the shift table because
  // Write_Shift_Block uses formats of its own.
  const char* fmt;
};
using Group_List = std::vector<Term_Group>;

// Finds the terms of a peak-shift model by its number. The quadratic terms start at slot 64 and
// the quartic ones at slot 70 in each row, so a class with two quadratic terms leaves 66 to 69
// unused rather than moving the quartic ones up.
const Group_List& Shift_Groups(int mods) {
  static const Group_List none;
  // Rows 0 to 13 stand for models 101 to 114 in order, and row 14 for -102. The order is the
  // lookup key, so a new row must not be put in between.
  static const std::array<Group_List, 15> t = {{
      {{"!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)", 64, 6, 6, ""},
       {"!   D4_400      D4_040      D4_004      D4_220      D4_202", 70, 5, 5, ""},
       {"!   D4_022      D4_211      D4_121      D4_112      D4_310", 75, 5, 5, ""},
       {"!   D4_301      D4_130      D4_103      D4_013      D4_031", 80, 5, 5, ""}},
      {{"!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ", 64, 4, 4, ""},
       {"!   D4_400      D4_040      D4_004      D4_220      D4_202", 70, 5, 5, ""},
       {"!   D4_022      D4_121      D4_301      D4_103", 75, 4, 4, ""}},
      {{"!   D2_200      D2_020      D2_002    (Laue:mmm)", 64, 3, 3, ""},
       {"!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022", 70, 6, 6, ""}},
      {{"!   D2_200      D2_002     (Laue:4/m)", 64, 2, 2, ""}, {"!   D4_400      D4_004      D4_220      D4_202 ", 70, 4, 4, ""}},
      {{"!   D2_200      D2_002     (Laue:4/mmm) ", 64, 2, 2, ""}, {"!   D4_400      D4_004      D4_220      D4_202 ", 70, 4, 4, ""}},
      {{"!   D2_200      D2_002     (Laue:-3 R)  ", 64, 2, 2, ""}, {"!   D4_400      D4_004      D4_112      D4_211", 70, 4, 4, ""}},
      {{"!   D2_200      D2_002     (Laue:-3m R)", 64, 2, 2, ""}, {"!   D4_400      D4_004      D4_112      D4_211", 70, 4, 4, ""}},
      {{"!   D2_200      D2_002     (Laue:-3 H)", 64, 2, 2, ""}, {"!   D4_400      D4_004      D4_112", 70, 3, 3, ""}},
      {{"!   D2_200      D2_002     (Laue:-3m1)", 64, 2, 2, ""}, {"!   D4_400      D4_004      D4_112", 70, 3, 3, ""}},
      {{"!   D2_200      D2_002     (Laue:-31m)", 64, 2, 2, ""}, {"!   D4_400      D4_004      D4_112", 70, 3, 3, ""}},
      {{"!   D2_200      D2_002     (Laue:6/m)", 64, 2, 2, ""}, {"!   D4_400      D4_004      D4_112", 70, 3, 3, ""}},
      {{"!   D2_200      D2_002     (Laue:6/mmm)", 64, 2, 2, ""}, {"!   D4_400      D4_004      D4_112", 70, 3, 3, ""}},
      {{"!   D2_200     (Laue: m3)", 64, 1, 1, ""}, {"!   D4_400      D4_220    ", 70, 2, 2, ""}},
      {{"!   D2_200     (Laue: m3m)", 64, 1, 1, ""}, {"!   D4_400      D4_220    ", 70, 2, 2, ""}},
      {{"!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)", 64, 4, 4, ""},
       {"!   D4_400      D4_040      D4_004      D4_220      D4_202", 70, 5, 5, ""},
       {"!   D4_022      D4_112      D4_310      D4_130", 75, 4, 4, ""}},
  }};
  // The one negative model with a table, for 2/m with c as unique axis; it has to be picked out
  // before the arithmetic on positive numbers.
  if (mods == -102) return t[14];
  if (mods == 101) return t[0];
  if (mods == 102) return t[1];
  // Model 103 gives 103 - 101 = row 2, the mmm terms, and 114 gives row 13.
  if (mods >= 103 && mods <= 114) return t[static_cast<std::size_t>(mods - 101)];
  return none;
}

// Must accept exactly the numbers for which Shift_Groups returns a row. A number accepted here
// without a row would be read and written with no terms at all and no message.
bool Has_Laue_Shift(int mods) { return (mods >= 101 && mods <= 114) || mods == -102; }

// Size harmonics of |Size-Model| 15..22: the groups written; the reader takes six fields
// into 51-56 and, for 15, 16 and 21, three into 57-59.
const Group_List& Size_Harmonic_Groups(int s) {
  // Returned for models without harmonic lines, so that the loops of Read_Groups and Write_Groups
  // simply do nothing.
  static const Group_List none;
  static const std::array<Group_List, 8> t = {{
      {{"!   Y00        Y20         Y22+       Y22-        Y40       Y42+", 51, 6, 6, "(6F11.6,/,6F11.2)"},
       {"!   Y42-       Y44+        Y44-", 57, 3, 3, "(3F11.6,/,3F11.2)"}},
      {{"!   Y00        Y20         Y40        Y43-        Y60       Y63 ", 51, 6, 6, "(6F11.6,/,6F11.2)"},
       {"!   Y66+ ", 57, 1, 3, "(F11.6,/,F11.2)"}},
      {{"!   K00        K41         K61        K62         K81 ", 51, 5, 6, "(5F11.6,/,5F11.2)"}},
      {{"!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", 51, 6, 6, "(6F11.6,/,6F11.2)"}},
      {{"!   Y00        Y20         Y40        Y60         Y66+      Y66- ", 51, 6, 6, "(6F11.6,/,6F11.2)"}},
      {{"!   Y00        Y20         Y40        Y43+        Y43- ", 51, 5, 6, "(5F11.6,/,5F11.2)"}},
      {{"!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", 51, 6, 6, "(6F11.6,/,6F11.2)"},
       {"!   Y64+       Y64-+ ", 57, 2, 3, "(2F11.6,/,2F11.2)"}},
      {{"!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", 51, 6, 6, "(6F11.6,/,6F11.2)"}},
  }};
  // Models beyond the harmonic table (|s| 23 and more, 30 aside) are read as one pair of
  // six terms in 51-56, and written as that pair so that they come back.
  static const Group_List other = {
      {"!   Size1      Size2       Size3      Size4       Size5     Size6 ", 51, 6, 6, "(6F11.6,/,6F11.2)"}};
  // The sign is dropped for the harmonic rows: 16 and -16 both give row 16 - 15 = 1.
  const int a = std::abs(s);
  if (a >= 15 && a <= 22) return t[static_cast<std::size_t>(a - 15)];
  // Model 30 is left out because Read_Microstructure takes its six terms as the quadratic size
  // form; listing it here too would read those lines twice.
  if (a >= 23 && s != 30) return other;
  return none;
}

// Laue-class strain terms (Str 1 and -1: S_hkl; Str 4: harmonics), by Strain-Model.
const Group_List& Strain_Groups(int model, bool harmonics) {
  // An unknown strain model gives this empty list: no strain lines are then read or written.
  static const Group_List none;
  struct Entry {
    int model;
    Group_List s, h;
  };
  // Searched by model number and not by position, since the numbers include -2 beside 2: the two
  // differ in their terms, so the sign counts here. Each entry holds the S_hkl groups first and
  // the harmonics second, both starting at slot 18.
  static const std::vector<Entry> t = {
      {1,
       {{"!   S_400         S_040         S_004         S_220         S_202", 18, 5, 5, "(5F14.6,/,5F14.2)"},
        {"!   S_022         S_211         S_121         S_112         S_310", 23, 5, 5, "(5F14.6,/,5F14.2)"},
        {"!   S_301         S_130         S_103         S_013         S_031", 28, 5, 5, "(5F14.6,/,5F14.2)"}},
       {{"!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)", 18, 5, 5, "(5F14.6,/,5F14.2)"},
        {"!     Y22-                                                         (Strain)", 23, 1, 5, "(F14.6,/,F14.2)"}}},
      {2,
       {{"!   S_400         S_040         S_004         S_220         S_202", 18, 5, 5, "(5F14.6,/,5F14.6)"},
        {"!       S_022         S_121         S_301         S_103", 23, 4, 4, "(4F14.6,/,4F14.2)"}},
       {{"!       Y00           Y20           Y22+          Y22-          Y40  (Strain)", 18, 5, 5, "(5F14.6,/,5F14.2)"},
        {"!       Y42+          Y42-          Y44+          Y44-               (Strain)", 23, 4, 4, "(4F14.6,/,4F14.2)"}}},
      {-2,
       {{"!       S_400         S_040         S_004         S_220         S_202", 18, 5, 5, "(5F14.6,/,5F14.2)"},
        {"!       S_022         S_112         S_310         S_130", 23, 4, 4, "(4F14.6,/,4F14.2)"}},
       {{"!     Y00           Y20          Y22+          Y22-           Y40  (Strain)", 18, 5, 5, "(5F14.6,/,5F14.2)"},
        {"!     Y42+          Y42-         Y44+          Y44-                (Strain)", 23, 4, 4, "(4F14.6,/,4F14.2)"}}},
      {3,
       {{"!      S_400        S_040        S_004        S_220        S_202        S_022", 18, 6, 6, "(6F13.6,/,6F13.2)"}},
       {{"!      Y00          Y20          Y22+         Y40          Y42+         Y44+  (Strain)", 18, 6, 6, "(6F13.6,/,6F13.2)"}}},
      {4,
       {{"!       S_400         S_004         S_220         S_202", 18, 4, 4, "(4F14.6,/,4F14.2)"}},
       {{"!       Y00           Y20           Y40           Y44+  (Strain)", 18, 4, 4, "(4F14.6,/,4F14.2)"},
        {"!       Y44-          Y60           Y64+          Y64-  (Strain)", 22, 4, 4, "(4F14.6,/,4F14.2)"}}},
      {5,
       {{"!       S_400         S_004         S_220         S_202", 18, 4, 4, "(4F14.6,/,4F14.2)"}},
       {{"!       Y00           Y20           Y40           Y44+   (Strain)", 18, 4, 4, "(4F14.6,/,4F14.2)"},
        {"!       Y60           Y64+                               (Strain)", 22, 2, 4, "(2F14.6,/,2F14.2)"}}},
      {6,
       {{"!       S_400         S_004         S_112         S_211", 18, 4, 4, "(4F14.6,/,4F14.2)"}},
       {{"!       Y00           Y20           Y40           Y43+   (Strain)", 18, 4, 4, "(4F14.6,/,4F14.2)"},
        {"!       Y43-                                             (Strain)", 22, 1, 4, "(F14.6,/,F14.2)"}}},
      {7,
       {{"!       S_400         S_004         S_112         S_211", 18, 4, 4, "(4F14.6,/,4F14.2)"}},
       {{"!       Y00           Y20           Y40           Y43-  (Strain)", 18, 4, 4, "(4F14.6,/,4F14.2)"},
        {"!       Y60           Y63-          Y66+                (Strain)", 22, 3, 4, "(3F14.6,/,3F14.2)"}}},
      {8,
       {{"!       S_400         S_004         S_112", 18, 3, 3, "(3F14.6,/,3F14.2)"}},
       {{"!       Y00           Y20           Y40           Y43+   (Strain)", 18, 4, 4, "(4F14.6,/,4F14.2)"},
        {"!       Y43-                                             (Strain)", 22, 1, 4, "(F14.6,/,F14.2)"}}},
      {9,
       {{"!       S_400         S_004         S_112", 18, 3, 3, "(3F14.6,/,3F14.2)"}},
       {{"!       Y00           Y20           Y40           Y43-  (Strain)", 18, 4, 4, "(4F14.6,/,4F14.2)"},
        {"!       Y60           Y63-          Y66+                (Strain)", 22, 3, 4, "(3F14.6,/,3F14.2)"}}},
      {10,
       {{"!       S_400         S_004         S_112", 18, 3, 3, "(3F14.6,/,3F14.2)"}},
       {{"!       Y00           Y20           Y40           Y43-  (Strain)", 18, 4, 4, "(4F14.6,/,4F14.2)"},
        {"!       Y60           Y63-          Y66+                (Strain)", 22, 3, 4, "(3F14.6,/,3F14.2)"}}},
      {11,
       {{"!       S_400         S_004         S_112", 18, 3, 3, "(3F14.6,/,3F14.2)"}},
       {{"!       Y00           Y20           Y40           Y60     (Strain)", 18, 4, 4, "(4F14.6,/,4F14.2)"},
        {"!       Y66+          Y66-                                (Strain)", 22, 2, 4, "(2F14.6,/,2F14.2)"}}},
      {12,
       {{"!       S_400         S_004         S_112", 18, 3, 3, "(3F14.6,/,3F14.2)"}},
       {{"!       Y00           Y20           Y40           Y60      (Strain)", 18, 4, 4, "(4F14.6,/,4F14.2)"},
        {"!       Y66+                                               (Strain)", 22, 1, 4, "(F14.6,/,F14.2)"}}},
      {13,
       {{"!       S_400         S_220", 18, 2, 5, "(2F14.6,/,2F14.2)"}},
       {{"!         K00            K41           K61           K62           K81   (Strain)", 18, 5, 5, "(5F14.6,/,5F14.2)"}}},
      {14,
       {{"!       S_400         S_220", 18, 2, 5, "(2F14.6,/,2F14.2)"}},
       {{"!          K00           K41           K61           K81   (Strain)", 18, 4, 5, "(4F14.6,/,4F14.2)"}}},
  };
  // The flag picks between the two lists of the same model. For model 4 the S list has one group
  // of four terms, while the harmonics list has two groups in slots 18 to 21 and 22 to 25.
  for (const Entry& e : t)
    if (e.model == model) return harmonics ? e.h : e.s;
  return none;
}

// The terms a group's heading names, as many as the reader takes (the text after "!", up to
// a parenthesis).
std::string Group_Names(const Term_Group& t) {
  // Takes the names from the printed heading, so that messages and file use the same words. The
  // cut at the parenthesis keeps notes such as "(Laue:mmm)" out of the names.
  std::string_view c = t.comment;
  if (!c.empty() && c.front() == '!') c.remove_prefix(1);
  c = c.substr(0, c.find('('));
  std::string names;
  int n = 0;
  // Stops at the field count or when the heading runs out of words. A group that reads more fields
  // than it names therefore yields fewer names than fields, for example one name for three fields.
  for (std::size_t at = 0; n < t.fields;) {
    const std::size_t b = c.find_first_not_of(' ', at);
    if (b == std::string_view::npos) break;
    // The last word may end the text without a blank after it; find then gives npos, and the min
    // turns that into the end of the text.
    const std::size_t e = std::min(c.find(' ', b), c.size());
    names += (names.empty() ? "" : " ") + std::string(c.substr(b, e - b));
    ++n;
    at = e;
  }
  return names;
}

// Reads the groups in table order, a values line and a codes line for each, and stops at the first
// fault. It takes the reader's field count, where Write_Groups uses the count of terms.
bool Read_Groups(const Group_List& g, int p, int q) {
  for (const Term_Group& t : g)
    if (!Read_Slot_Run(Line_Of(Group_Names(t), p, q), t.fields, p, q, t.first)) return false;
  return true;
}
// Gives each group its heading, then its values and codes. The headings start with "!", so the
// reader passes over them and they need no counterpart in Read_Groups.
void Write_Groups(Pcr_Text& out, const Group_List& g, int p, int q) {
  for (const Term_Group& t : g) {
    out.Line(t.comment);
    Put_Pair(out, t.fmt, p, q, Range(t.first, t.terms));
  }
}

// ---------------------------------------------------------------- layout and selectors
bool Integrated_Layout(int p, int q) { return std::abs(Ph(p).Irf[Ix(q)]) == 4 || H().Cry == 4; }
// Chooses time-of-flight names, formats and extra lines for the pattern; reader and writer both
// ask here, so they agree on the layout.
bool Is_Tof(int q) { return Pat(q).Uni == 1; }
// The profile function belongs to the phase and the pattern together, so two patterns of one phase
// may have different lines.
int Npr_Of(int p, int q) { return Ph(p).Pp[Ix(q)].Npr; }

// Size-model lines go with Str below 2 or 4, in reading and in writing: with other Str
// values slots 51-56 hold the generalised size.
bool Size_Lines_Present(int str) { return str < 2 || str == 4; }
// The Lorentzian strain line: with a strain model and Npr 7 or more, both ways.
bool Lorentzian_Strain_Present(int p, int q) { return Profile_Of(p).Strain_Model != 0 && Npr_Of(p, q) >= 7; }
// The peak-shift block: every Sol other than 0, both ways.
bool Shift_Block_Present(int p) { return Ph(p).Sol != 0; }
// The three values of Str whose strain terms follow the Laue class. With a strain model of 0 they
// fall back to twelve general strain terms.
bool Strain_Terms_Str(int str) { return str == 1 || str == -1 || str == 4; }

// ---------------------------------------------------------------- reader pieces
bool Read_Further_Scale_Lines(int p, int q, bool sx) {
  // Reads scale lines two to four. The first six members have been read by the caller, and the
  // counts tested here must already be in the records.
  const Phase_Record& ph = Ph(p);
  const int nsf = Profile_Of(p).Pp[Ix(q)].Num_ScaleFact;
  // Domains count for integrated intensities alone; a 0 here leaves the decision to the
  // scale-factor count.
  const int nd = sx ? ph.N_Domains : 0;
  // Domain names start one lower than scale names because the overall scale fills member 0: member
  // 6 is Domain6 but Sc7.
  const auto names = [&](int from) {
    return Line_Of(nd != 0 ? Numbered_Names("Domain", from, 6) : Numbered_Names("Sc", from + 1, 6), p, q);
  };
  // Lines come in full sixes. With 14 scale factors this reads members 6 to 11 and then 12 to 17,
  // including the four unused ones, and skips the last line. Write_Integrated_Scale uses the same
  // limits, written as 7, 13 and 19.
  if (nsf > 6 || nd > 6) {
    if (!Read_Slot_Pair(names(6), "ffffff", p, q, Scale_Slots(6, 6))) return false;
    if ((nsf > 12 || nd > 12) && !Read_Slot_Pair(names(12), "ffffff", p, q, Scale_Slots(12, 6))) return false;
  }
  if ((nsf > 18 || nd > 18) && !Read_Slot_Pair(names(18), "ffffff", p, q, Scale_Slots(18, 6))) return false;
  return true;
}

// Reads the first part of the block. Integrated data have scales or domain fractions and then
// extinction; powder data have the profile line and then the half-widths. The strain and size
// models found here decide which lines the later readers expect.
bool Read_Scale_And_Profile(int p, int q, bool sx) {
  Phase_Record& ph = Ph(p);
  Phase_Profile_Record& pr = Profile_Of(p);
  auto& pp = PP();
  const int npr = Npr_Of(p, q);
  if (sx) {
    // The integrated layout has no field for the strain model, so it is cleared here, and the size
    // model below, lest values held before steer Read_Microstructure.
    pr.Strain_Model = 0;
    // Checked before any scale line is read, since the count decides how many lines there are and
    // the slot sequence has 24 members.
    if (ph.N_Domains < 0 || ph.N_Domains > 24) {
      Reject_Count(fortio::Format("(A,I0,A)", "Number of domains of phase ", p, ":"), ph.N_Domains, 0, 24);
      return false;
    }
    int& nsf = pr.Pp[Ix(q)].Num_ScaleFact;
    // Cleared first because the layout with domains has no count field, and
    // Read_Further_Scale_Lines looks at both counts.
    nsf = 0;
    const Pcr_Fields scales = Line_Of(ph.N_Domains != 0 ? "Scale Domain1 Domain2 Domain3 Domain4 Domain5"
                                                        : "Sc1 Sc2 Sc3 Sc4 Sc5 Sc6 Num_ScaleFact",
                                      p, q);
    if (ph.N_Domains != 0) {
      if (!Read_Slot_Line(scales, "ffffff", p, q, Scale_Slots(0, 6), false)) return false;
    } else {
      if (!Read_Slot_Line(scales, "ffffffi", p, q, Scale_Slots(0, 6), false, {&nsf})) return false;
      // The count is refused outside 0 to 24 before the codes line and the further lines are
      // taken, so a wrong count is reported as itself and not as a fault in a later line.
      if (nsf < 0 || nsf > 24) {
        Reject_Count(fortio::Format("(A,I0,A,I0,A)", "Number of scale factors of phase ", p, " in pattern ", q, ":"), nsf,
                     0, 24);
        return false;
      }
    }
    if (!Read_Slot_Line(scales, "ffffff", p, q, Scale_Slots(0, 6), true)) return false;
    if (!Read_Further_Scale_Lines(p, q, true)) return false;
  } else {
    const Pcr_Fields profile = Line_Of("Scale Shape1 Bov Str1 Str2 Str3 Strain-Model", p, q);
    if (!Read_Slot_Line(profile, "ffffffi", p, q, kProfileLine, false, {&pr.Strain_Model})) return false;
    // Profile functions below 4 and function 7 run with no Shape1, so a number in that field is
    // read but not kept.
    if (npr < 4 || npr == 7) pp.V(p, ps::Shape1, q) = 0.0f;
    // [bound: read-shape1-pearson] The shape of profile function 5 is at least 1e-5 (for a
    // run; the model read for editing keeps the file's).
    if (npr == 5 && pp.V(p, ps::Shape1, q) < 1.0e-5f && Reading_For_Run()) {
      // The note is made before the value is replaced, because it shows the value the file gave
      // beside the one put in its place.
      Note_Replaced_Value("Shape1", Of_Phase_Pattern(p, q), pp.V(p, ps::Shape1, q), 1.0e-5f, pp.C(p, ps::Shape1, q),
                          "the shape of the profile function 5 is at least 1.E-5, the value the run uses");
      pp.V(p, ps::Shape1, q) = 1.0e-5f;
    }
    if (!Read_Slot_Line(profile, "ffffff", p, q, kProfileLine, true)) return false;
    if (npr < 4)
      for (int s = phase_slot::Shape1; s <= phase_slot::Strain + 2; ++s) pp.C(p, s, q) = 0.0f;
    // The further scale lines belong to integrated intensities only: a powder block of
    // this phase and pattern has no scale-factor count and no domains to count.
  }
  // For this phase type with time-of-flight data Shape1 is emptied, value and code alike, whatever
  // the profile line held. It comes after the codes line so that the code just read is cleared
  // too.
  if (std::abs(ph.Jbt) == 2 && Is_Tof(q)) {
    pp.V(p, ps::Shape1, q) = 0.0f;
    pp.C(p, ps::Shape1, q) = 0.0f;
  }
  if (sx) {
    pr.Size_Model = 0;
    const Pcr_Fields extinction = Line_Of("Ext1 Ext2 Ext3 Ext4 Ext5 Ext6 Ext7 Ext-Model", p, q);
    if (!Read_Slot_Line(extinction, "fffffffi", p, q, Range(ps::Extinction, 7), false, {&pr.Ext_Model})) return false;
    if (!Read_Slot_Line(extinction, "fffffff", p, q, Range(ps::Extinction, 7), true)) return false;
    // A code on Ext1 with model 0 would refine a term that no model uses, so model 1 is taken. A
    // code of 11.00 with model 0 gives model 1; a model set on the line stays as it is.
    if (std::fabs(pp.C(p, ps::Extinction, q)) > 0.001f && pr.Ext_Model == 0) pr.Ext_Model = 1;
    return true;
  }
  const std::vector<int>& widths = kWidthsLine;
  const Pcr_Fields width_names =
      Line_Of(Is_Tof(q) ? "Sig-2 Sig-1 Sig-0 Xt Yt Z1 Z0 Size-Model" : "U V W X Y GauSiz LorSiz Size-Model", p, q);
  if (!Read_Slot_Line(width_names, "fffffffi", p, q, widths, false, {&pr.Size_Model})) return false;
  if (!Flag_In_Range("Size-Model", pr.Size_Model, -30, 30)) return false;
  // Adds up the sizes of all seven width terms, size terms included. Without a resolution file a
  // sum below 1e-6 means peaks with no width at all, which is refused here, before the codes line
  // is read.
  float sum = 0.0f;
  for (int s : widths) sum += std::fabs(pp.V(p, s, q));
  if (sum < 1.0e-6f && Pat(q).Res == 0) {
    Set_Pcr_Error({fortio::Format("(A,I2,A)", " Zero half-width parameters for phase", p, " and NO resolution-file provided! "),
                   " Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y .."});
    return false;
  }
  if (!Read_Slot_Line(width_names, "fffffff", p, q, widths, true)) return false;
  // The second width line is present for the split function 11 and for each time-of-flight
  // pattern; the names follow the kind of pattern and the slots are the same five.
  if (npr == 11 || Is_Tof(q))
    if (!Read_Slot_Run(Line_Of(Is_Tof(q) ? "Gam-2 Gam-1 Gam-0 LStr LSiz" : "Ur Vr Wr Etar0 Xr", p, q), 5, p, q,
                       ps::Right_Widths))
      return false;
  return true;
}

// Reads the cell and what follows it. Integrated data have the line of x-Lambda/2 after the cell
// and end there; powder data go on to orientation, asymmetry, phase shifts and the axes of the
// multi-axial model.
bool Read_Cell_And_Orientation(int p, int q, bool sx) {
  Phase_Record& ph = Ph(p);
  Phase_Profile_Record& pr = Profile_Of(p);
  auto& pp = PP();
  auto& pq = pr.Pp[Ix(q)];
  const int npr = Npr_Of(p, q);
  std::string line;
  const Pcr_Fields cell = Line_Of("a b c alpha beta gamma", p, q);
  if (!Read_Slot_Line(cell, "ffffff", p, q, Range(ps::Cell, 6), false, {}, &line)) return false;
  // Kept so that Complete_Cell, which runs many lines later, can still name the line of the cell
  // in a refusal.
  pq.Cell_Line = gemlat::FindFMT_Line_Number;
  if (q == 1) {
    // The text from "#" on, at most 80 characters, is kept as the cell remark. There is one remark
    // for each phase, so the line of pattern 1 decides and those of later patterns are ignored.
    const std::size_t h = line.find('#');
    pr.Cell_Info = h == std::string::npos ? std::string() : ftext::Trimmed(line.substr(h, 80));
  }
  const std::string hkl_file = ftext::Trimmed(Commands_Of(p).Hkl_File_Name[Ix(q)]);
  // Phases of this type with a reflection file can take their cell from it. This comes before the
  // codes line, which is read the same way whichever cell was kept.
  if (std::abs(ph.Jbt) == 3 && !hkl_file.empty()) {
    std::array<float, 6> file{};
    bool found = false;
    if (!Hkl_File_Cell(hkl_file, file, found)) return false;
    if (found) {
      // Lengths and angles are summed together, and the file's cell wins only above 4. A file with
      // 5.1 for 5.0 on three edges gives 0.3 and changes nothing; one with gamma 120 for 90 gives
      // 30 and replaces all six values.
      float diff = 0.0f;
      for (int k = 0; k < 6; ++k) diff += std::fabs(pp.V(p, ps::Cell + k, q) - file[static_cast<std::size_t>(k)]);
      if (diff > 4.0f)
        for (int k = 0; k < 6; ++k) pp.V(p, ps::Cell + k, q) = file[static_cast<std::size_t>(k)];
    }
  }
  if (!Read_Slot_Line(cell, "ffffff", p, q, Range(ps::Cell, 6), true)) return false;
  const Pcr_Fields lambda_half = Line_Of("x-Lambda/2 Unused1 Unused2 Unused3 Unused4", p, q);
  if (sx) {
    // The cell is not refined from integrated intensities in this layout, so the codes just read
    // are cleared.
    for (int s = phase_slot::Cell; s <= phase_slot::Cell + 5; ++s) pp.C(p, s, q) = 0.0f;
    // Slots 36-38 are also the last three of the scale-factor sequence. When the scale
    // lines gave them (more than 18 domains or scale factors) they keep those values,
    // written there with one decimal more, and this line only gives slots 35 and 39.
    if (ph.N_Domains <= 18 && pq.Num_ScaleFact <= 18) return Read_Slot_Run(lambda_half, 5, p, q, ps::X_Lambda_Half);
    // Saves the three shared slots, values and codes, before the line is read. Reading straight
    // over them would replace the scale factors or fractions of members 21 to 23.
    std::array<float, 3> v{}, c{};
    for (int k = 0; k < 3; ++k) {
      v[static_cast<std::size_t>(k)] = pp.V(p, ps::X_Lambda_Half + 1 + k, q);
      c[static_cast<std::size_t>(k)] = pp.C(p, ps::X_Lambda_Half + 1 + k, q);
    }
    if (!Read_Slot_Run(lambda_half, 5, p, q, ps::X_Lambda_Half)) return false;
    for (int k = 0; k < 3; ++k) {
      pp.V(p, ps::X_Lambda_Half + 1 + k, q) = v[static_cast<std::size_t>(k)];
      pp.C(p, ps::X_Lambda_Half + 1 + k, q) = c[static_cast<std::size_t>(k)];
    }
    return true;
  }
  if (npr == 7) {
    if (!Read_Slot_Pair(Line_Of(Is_Tof(q) ? "Pref1 Pref2 alph0 beta0 alph1 beta1 Abs1 Abs2"
                                          : "Pref1 Pref2 Asy1 Asy2 Asy3 Asy4 S_L D_L",
                                p, q),
                        "ffffffff", p, q, kOrientationAxialLine))
      return false;
    // With function 7 in a time-of-flight pattern the line is read for its two orientation terms;
    // the exponential and absorption terms beside them are cleared, value and code alike.
    if (Is_Tof(q))
      for (int k : {ps::Alpha0, ps::Beta0, ps::Alpha1, ps::Beta1, ps::Tof_Absorption, ps::Tof_Absorption + 1})
        pp.V(p, k, q) = pp.C(p, k, q) = 0.0f;
  } else if (!Read_Slot_Pair(Line_Of(!Is_Tof(q)   ? "Pref1 Pref2 Asy1 Asy2 Asy3 Asy4"
                                      : npr == 13 ? "Pref1 Pref2 alph0 beta0 alph1 Kappa"
                                                  : "Pref1 Pref2 alph0 beta0 alph1 beta1",
                                      p, q),
                              "ffffff", p, q, kOrientationLine)) {
    return false;
  }
  if (Is_Tof(q) && npr == 10 &&
      !Read_Slot_Pair(Line_Of("alph0t beta0t alph1t beta1t", p, q), "ffffff", p, q, Range(ps::Tof_Thermal_Widths, 4)))
    return false;
  // The three phase-own shift terms have lines only when the header switched them on for this
  // pattern; the writer tests the same flag.
  if (ph.Pp[Ix(q)].Ph_Shift != 0 &&
      !Read_Slot_Run(Line_Of("Zero_ph SyCos_ph SySin_ph", p, q), 3, p, q, ps::Phase_Zero))
    return false;
  const int nor = Pat(q).Nor;
  // [bound: read-md-g1] A March-Dollase G1 below 1e-5 has no meaning: 1, no preferred
  // orientation, takes its place (for a run; the model read for editing keeps the file's).
  if (nor == 1 && pp.V(p, ps::Pref1, q) < 1.0e-5f && Reading_For_Run()) {
    Note_Replaced_Value("Pref1", Of_Phase_Pattern(p, q), pp.V(p, ps::Pref1, q), 1.0f, pp.C(p, ps::Pref1, q),
                        "a March-Dollase G1 below 1.E-5 has no meaning, the run uses 1.0 (no preferred orientation)");
    pp.V(p, ps::Pref1, q) = 1.0f;
  }
  // The multi-axial forms: first the counts, then one line for each axis with its values and codes
  // side by side, unlike the separate codes lines used elsewhere.
  if (nor == 2 || nor == 3) {
    if (!Read_Data(Line_Of("naxes N_Int_steps", p, q), "ii", pq.naxes, pq.N_Int_steps)) return false;
    // Form 3 integrates over steps and cannot run with none, so 0 stands for 20.
    if (nor == 3 && pq.N_Int_steps == 0) pq.N_Int_steps = 20;
    // Both limits are tested before the loop because Pref_hkl and the slots are sized for five
    // axes. A count of 0 passes and reads no axis lines.
    if (pq.naxes > 5) {
      Set_Pcr_Error({"  Maximum 5 preferred orientation directions"}, -2);
      return false;
    }
    if (pq.naxes < 0) {
      Reject_Count("Number of preferred orientation directions:", pq.naxes, 0, 5);
      return false;
    }
    for (int i = 1; i <= pq.naxes; ++i) {
      auto& ax = pq.Pref_hkl[static_cast<std::size_t>(i - 1)];
      // Each axis owns two adjacent slots, r and fraction: axis 1 has 85 and 86, axis 5 has 93 and
      // 94. The writer reaches the same slots through Multi_Axial_Base.
      const int md = 83 + 2 * i, fr = 84 + 2 * i;
      if (!Read_Data({"h k l MD-r Code(MD-r) Fraction Code(Fraction)",
                      "of preferred-orientation axis " + std::to_string(i) + " " + Of_Phase_Pattern(p, q)},
                     "fffffff", ax[0], ax[1], ax[2], pp.V(p, md, q), pp.C(p, md, q), pp.V(p, fr, q), pp.C(p, fr, q)))
        return false;
      // [bound: read-md-r] So does an r of a multi-axial direction; a refined r starts at least
      // at the floor the cycles keep.
      if (pp.V(p, md, q) < 1.0e-5f && Reading_For_Run()) {
        Note_Replaced_Value("MD-r of axis " + std::to_string(i), Of_Phase_Pattern(p, q), pp.V(p, md, q), 1.0f, pp.C(p, md, q),
                            "a March-Dollase r below 1.E-5 has no meaning, the run uses 1.0 (no preferred orientation)");
        pp.V(p, md, q) = 1.0f;
      } else if (pp.C(p, md, q) != 0.0f && pp.V(p, md, q) < Multi_Axial_R_Floor && Reading_For_Run()) {
        Note_Replaced_Value("MD-r of axis " + std::to_string(i), Of_Phase_Pattern(p, q), pp.V(p, md, q), Multi_Axial_R_Floor,
                            pp.C(p, md, q), "a refined March-Dollase r starts at its floor of 0.1, where the cycles keep it");
        pp.V(p, md, q) = Multi_Axial_R_Floor;
      }
      // The first axis doubles as the phase's single orientation axis, which Complete_Cell uses
      // for Pr_Length.
      if (i == 1)
        for (int k = 0; k < 3; ++k) ph.Pp[Ix(q)].Pr[static_cast<std::size_t>(k)] = ax[static_cast<std::size_t>(k)];
    }
    // The fraction of the last axis loses its code, so it is not refined on its own. With two axes
    // that is slot 83 + 1 + 4 = 88. With no axes there is nothing to clear.
    if (pq.naxes > 0) pp.C(p, ps::Multi_Axial_Base + 1 + 2 * pq.naxes, q) = 0.0f;
  }
  return true;
}

// Reads three general shifts and the model number, and then what the model asks for: an axis, the
// terms of a Laue class, or up to ten conditions. Other numbers, such as 0 or 2, have no further
// lines.
bool Read_Shift_Block(int p, int q) {
  Phase_Profile_Record& pr = Profile_Of(p);
  auto& pp = PP();
  const Pcr_Fields shifts = Line_Of("Shift1 Shift2 Shift3 ModS", p, q);
  if (!Read_Slot_Line(shifts, "fffi", p, q, Range(ps::Shift, 3), false, {&pr.ModS})) return false;
  if (!Read_Slot_Line(shifts, "fff", p, q, Range(ps::Shift, 3), true)) return false;
  const int m = pr.ModS;
  if (m == 1 || m == -1)
    return Read_Data(Line_Of("h k l", p, q), "fff", pr.Shift_Axis[0], pr.Shift_Axis[1], pr.Shift_Axis[2]);
  // Tested before the range of negative models, since -102 is also below -2 and would be refused
  // there as 102 conditions.
  if (Has_Laue_Shift(m)) {
    if (!Read_Groups(Shift_Groups(m), p, q)) return false;
    // The strain arguments are passed as zeros, which keeps the strain warning out and leaves the
    // two about shift terms.
    for (const std::string& w :
         Changed_Term_Warnings(p, 0, 0, 0.0f, m, pp.V(p, ps::Laue_Shift, q), pp.V(p, ps::Laue_Quartic_Shift + 3, q)))
      Write_Screen_Line(w);
    return true;
  }
  if (m <= -2) {
    // A model of -m means m conditions, and there is room for ten of them; -10 is accepted and -11
    // refused.
    if (m < -10) {
      Set_Pcr_Error({" Too many shift conditions! "});
      return false;
    }
    // Condition i keeps its five integers in the profile record, and its shift and code in slot
    // Peak_Shift_Base + i.
    for (int i = 1; i <= -m; ++i) {
      auto& n = pr.Shift_Conditions[static_cast<std::size_t>(i - 1)];
      if (!Read_Data({"n1 n2 n3 n4 n5 Shift-par Code", "of shift condition " + std::to_string(i) + " " + Of_Phase_Pattern(p, q)},
                     "iiiiiff", n, pp.V(p, ps::Peak_Shift_Base + i, q), pp.C(p, ps::Peak_Shift_Base + i, q)))
        return false;
    }
  }
  return true;
}

// Reads the size lines first, then strain, then the Lorentzian strain. Str and the two models
// together decide which lines exist, so each test here has its twin in Write_Microstructure.
bool Read_Microstructure(int p, int q) {
  Phase_Record& ph = Ph(p);
  Phase_Profile_Record& pr = Profile_Of(p);
  auto& pp = PP();
  const int s = pr.Size_Model;
  if (Size_Lines_Present(ph.Str)) {
    if (s == 1 || s == -1) {
      if (!Read_Data(Line_Of("h k l", p, q), "fff", pr.Size_Axis[0], pr.Size_Axis[1], pr.Size_Axis[2])) return false;
    } else if (s <= -2 && s >= -9) {
      // Counted afresh at each reading, so that an earlier pattern of the phase does not add to
      // it.
      pr.Null_Size_Conditions = 0;
      for (int i = 1; i <= -s; ++i) {
        Size_Condition_Line& c = pr.Size_Conditions[static_cast<std::size_t>(i - 1)];
        if (!Read_Data({"h k l n1 n2 n3 n4 n5 Size-par Code", "of size condition " + std::to_string(i) + " " + Of_Phase_Pattern(p, q)},
                       "iiifffffff", c.s, c.n, pp.V(p, ps::Size_Base + i, q), pp.C(p, ps::Size_Base + i, q)))
          return false;
        // Counts conditions whose three index factors are all zero, that is, those that put no
        // demand on h, k and l.
        if (c.n[0] == 0.0f && c.n[1] == 0.0f && c.n[2] == 0.0f) ++pr.Null_Size_Conditions;
      }
    } else if (!Read_Groups(Size_Harmonic_Groups(s), p, q)) {
      return false;
    }
  }
  const int sm = pr.Strain_Model;
  const Pcr_Fields size_form = Line_Of("h2 k2 l2 2hk 2hl 2kl", p, q);
  const Pcr_Fields strain_1 = Line_Of(Numbered_Names("Strain", 1, 6), p, q);
  const Pcr_Fields strain_2 = Line_Of(Numbered_Names("Strain", 7, 6), p, q);
  // Without generalised strain, model 7 brings an axis line and models above 8 bring five more
  // strain terms. Model 8 itself brings neither.
  if (ph.Str == 0) {
    if (sm == 7 && !Read_Data(Line_Of("h k l", p, q), "fff", pr.Strain_Axis[0], pr.Strain_Axis[1], pr.Strain_Axis[2]))
      return false;
    if (sm > 8 && !Read_Slot_Run(Line_Of(Numbered_Names("Strain", 1, 5), p, q), 5, p, q, ps::Further_Strain)) return false;
  }
  // The six quadratic size terms are due with Str 2, or with size model 30 whatever Str is. For
  // model 30 the harmonic branch above gave an empty list, so no lines have been taken for it yet.
  if ((ph.Str == 2 || s == 30) && !Read_Slot_Run(size_form, 6, p, q, ps::Size_Base + 1)) return false;
  if (ph.Str == 3) {
    if (!Read_Slot_Run(size_form, 6, p, q, ps::Size_Base + 1) || !Read_Slot_Run(strain_1, 6, p, q, ps::Further_Strain) ||
        !Read_Slot_Run(strain_2, 6, p, q, ps::Further_Strain + 6))
      return false;
  } else if (Strain_Terms_Str(ph.Str)) {
    // No strain model means the general form: twelve terms in two runs of six, each run with its
    // own codes line.
    if (sm == 0) {
      if (!Read_Slot_Run(strain_1, 6, p, q, ps::Further_Strain) || !Read_Slot_Run(strain_2, 6, p, q, ps::Further_Strain + 6))
        return false;
    } else {
      // With Str -1 the six size terms stand before the strain groups; reading the groups first
      // would put size values into strain slots.
      if (ph.Str == -1 && !Read_Slot_Run(size_form, 6, p, q, ps::Size_Base + 1)) return false;
      if (!Read_Groups(Strain_Groups(sm, ph.Str == 4), p, q)) return false;
      for (const std::string& w : Changed_Term_Warnings(p, ph.Str, sm, pp.V(p, ps::Further_Strain, q), 0, 0.0f, 0.0f))
        Write_Screen_Line(w);
    }
  }
  // Value and code stand on one line here, so it is read in one go and not as a pair of lines.
  if (Lorentzian_Strain_Present(p, q) &&
      !Read_Data(Line_Of("Lorentzian-strain Code", p, q), "ff", pp.V(p, ps::Lor_Strain, q), pp.C(p, ps::Lor_Strain, q)))
    return false;
  return true;
}

// The squared length of a reciprocal vector from the metric terms. The cross terms are added once
// each, so the off-diagonal entries must already hold their full factor. With 0.04 on the diagonal
// and zeros elsewhere, (1, 1, 0) gives 0.08.
float Squared_Length(const gemlat::Mat3f& Q, float h1, float h2, float h3) {
  float s = 0.0f;
  s += Q[0][0] * h1 * h1 + Q[1][1] * h2 * h2 + Q[2][2] * h3 * h3;
  s += Q[1][2] * h2 * h3 + Q[0][2] * h1 * h3 + Q[0][1] * h1 * h2;
  return s;
}


// A cell value as the refusals show it.
std::string Cell_Value_Text(float v) { return ftext::Trimmed_Both(fortio::Format("(F10.4)", v)); }

// The operator of the phase's group that is no isometry of the cell, if any, with its line
// (that of the symbol for a group given by its symbol, else that of the cell): for operators
// given on the file the first such one given (their products are isometries when they all
// are), else one of the group the symbol builds.
struct Misfit_Operator {
  // The rotation and translation are kept together so that the refusal can print the operator as
  // text.
  gemlat::Mat3i Rot{};
  gemlat::Vec3f Tr{};
  int Line = 0;
};
// Gives nothing when the operators all keep the cell. Which list is searched depends on Isy:
// operators read from the file, if there are some, else those built from the space-group symbol.
std::optional<Misfit_Operator> Operator_Off_Cell(int p, const std::array<float, 6>& cell, int cell_line) {
  const Phase_Record& ph = Ph(p);
  const Phase_Symmetry& s = Symmetry_Of(p);
  if (ph.Isy != 0 && !s.Ops.empty()) {
    // An operator that knows no line of its own is reported with the line of the cell.
    for (const Phase_Operator& o : s.Ops)
      if (!Keeps_Cell_Metric(o.Rot, cell))
        return Misfit_Operator{o.Rot, {o.Tr[0], o.Tr[1], o.Tr[2]}, o.Line > 0 ? o.Line : cell_line};
    return std::nullopt;
  }
  const gemlat::Space_Group_Type& g = ph.Space_Group;
  // The span covers the operators in use and not the whole array; the clamp keeps a negative or
  // too large multiplicity from reaching outside it.
  const std::span<const gemlat::Sym_Oper_Type> ops(g.Operators.data(),
                                                   static_cast<std::size_t>(std::clamp(g.Multiplicity, 0, static_cast<int>(g.Operators.size()))));
  const int k = Operator_Off_Cell_Metric(ops, cell);
  // A negative result means that no operator breaks the metric.
  if (k < 0) return std::nullopt;
  const gemlat::Sym_Oper_Type& o = ops[static_cast<std::size_t>(k)];
  return Misfit_Operator{o.Rot, o.Tr, s.Symbol_Line > 0 ? s.Symbol_Line : cell_line};
}

// Fits the cell to the Laue class, refuses it when an operator does not keep it, and then stores
// it as metric terms. It needs the axes read before it, since their squared lengths are worked out
// here.
bool Complete_Cell(int p, int q) {
  Phase_Record& ph = Ph(p);
  Phase_Profile_Record& pr = Profile_Of(p);
  auto& pp = PP();
  Laue_Working_Cell& w = Working_Cell();
  // The constraints act on a shared working cell, so the values of this phase and pattern must be
  // put there before the call.
  for (int k = 0; k < 6; ++k) w.Cell[static_cast<std::size_t>(k)] = pp.V(p, ps::Cell + k, q);
  // A copy taken before the constraints change the working cell. Both the test of the operators
  // and the notes on changed values need the cell as it was typed.
  const std::array<float, 6> typed = w.Cell;
  if (!Apply_Laue_Cell_Constraints(p, q)) return false;
  const std::string laue = ftext::Trimmed(ph.Space_Group.Laue_Class);
  const std::string of_class = laue.empty() ? "the Laue class of the phase" : "the Laue class " + laue;
  // Without a recorded cell line the current position of the reader serves in the messages.
  const int cell_line = pr.Pp[Ix(q)].Cell_Line > 0 ? pr.Pp[Ix(q)].Cell_Line : gemlat::FindFMT_Line_Number;
  // The operators of the phase are isometries of the cell as the file gives it: a cell they do
  // not keep is refused, naming the values the Laue class of the group holds otherwise (P 4
  // with b 5.3 for a 5.0 was run as 5.0 5.0, P 6 with gamma 90 as 120), and then those of the
  // cell the run takes (the file's Laue class is not the operators').
  const std::array<const std::array<float, 6>*, 2> cells{&typed, &w.Cell};
  // The typed cell is tested first, so a contradiction between file and group is reported even
  // where the constraints would have hidden it.
  for (const std::array<float, 6>* cell : cells) {
    const std::optional<Misfit_Operator> off = Operator_Off_Cell(p, *cell, cell_line);
    if (!off) continue;
    std::vector<std::string> lines{
        fortio::Format("(A,I2,A,I3)",
                       " The operator " + ftext::Trimmed(gemlat::Get_Symop_Text(off->Rot, off->Tr)) +
                           (ph.Isy == 0 ? " of the group '" + ftext::Trimmed(ph.Space_Group_Symbol) + "'" : std::string()) +
                           " of phase ",
                       p, " is no isometry of its cell in pattern", q),
        fortio::Format("(A,6F10.4)", " Cell: ", *cell)};
    // Lists the differing values side by side. A b typed as 5.3 and held at 5.0 shows as 5.3000 in
    // the one list and 5.0000 in the other; equal values are left out.
    std::string given, held;
    for (std::size_t k = 0; k < 6; ++k) {
      if (Cell_Value_Text(typed[k]) == Cell_Value_Text(w.Cell[k])) continue;
      given += (given.empty() ? "" : ", ") + std::string(Cell_Value_Name(k)) + " " + Cell_Value_Text(typed[k]);
      held += (held.empty() ? "" : ", ") + std::string(Cell_Value_Name(k)) + " " + Cell_Value_Text(w.Cell[k]);
    }
    // The comparison with the class makes sense only if the typed cell failed and the constraints
    // changed something; otherwise the message names just the line the cell came from.
    if (cell == &typed && !given.empty()) {
      lines.push_back(fortio::Format("(A,I6,A)", " => The cell line (line", cell_line, ") gives " + given));
      // Puts a capital at the start of the sentence, which works because both forms of of_class
      // begin with a small "t".
      lines.push_back(" => T" + of_class.substr(1) + " of the operators holds " + held);
    } else {
      lines.push_back(fortio::Format("(A,I6,A)", " => The cell is that of line", cell_line,
                                     cell == &typed ? std::string() : ", made to fit " + of_class));
    }
    lines.push_back(fortio::Format("(A,I6,A)", " => Please check your input file at line: ", off->Line, " !"));
    Set_Pcr_Error(lines);
    return false;
  }
  // Values the class changed within the rounding of the file, as the cell line is written
  // (F11.6), kept with the value as the file gave it for the closing lines.
  for (std::size_t k = 0; k < 6; ++k) {
    // Two values count as equal when they print the same with six decimals, since a rewritten file
    // could not show the difference either.
    if (fortio::Format("(F11.6)", w.Cell[k]) == fortio::Format("(F11.6)", typed[k])) continue;
    std::array<char, 32> given{};
    // to_chars gives the shortest text that reads back as the same float, so a typed 120.001 is
    // quoted as 120.001 without stray digits.
    const auto end = std::to_chars(given.data(), given.data() + given.size(), typed[k]).ptr;
    Pcr_Model_State().Fitted_Cell_Values.push_back(
        {p, q, static_cast<int>(k), std::string(given.data(), end), of_class + " of the phase holds it " + Cell_Value_Held_As(k, w.Cell)});
  }
  // From here on this is the cell in its usual form; Write_Cell_And_Orientation prints it, because
  // the cell slots are about to lose theirs.
  ph.Constrained_Cell[Ix(q)] = w.Cell;
  const int aj = std::abs(ph.Jbt);
  // For these phase types a cell with angles 90, 90 and 120 and a code on gamma is handled as Laue
  // number 10, unless the class is already in the range 8 to 12. The angles may be off by less
  // than 0.001 in total.
  if ((aj == 1 || aj == 5 || aj == 10 || aj == 15) && (ph.Laue < 8 || ph.Laue > 12)) {
    const float d = std::fabs(w.Cell[3] - 90.0f) + std::fabs(w.Cell[4] - 90.0f) + std::fabs(w.Cell[5] - 120.0f);
    if (d < 0.001f && std::fabs(pp.C(p, ps::Cell + 5, q)) > 0.5f) ph.Laue = 10;
  }
  const gemlat::Mat3f& Q = w.Q;
  // The slots change their meaning here: the first three take the diagonal terms, the next three
  // those of kl, hl and hk, in the order of alpha, beta and gamma. The codes stay as read. Code
  // that needs a, b or c after this point must use Constrained_Cell.
  pp.V(p, ps::Cell, q) = Q[0][0];
  pp.V(p, ps::Cell + 1, q) = Q[1][1];
  pp.V(p, ps::Cell + 2, q) = Q[2][2];
  pp.V(p, ps::Cell + 3, q) = Q[1][2];
  pp.V(p, ps::Cell + 4, q) = Q[0][2];
  pp.V(p, ps::Cell + 5, q) = Q[0][1];
  auto& pq = pr.Pp[Ix(q)];
  const auto& pr3 = ph.Pp[Ix(q)].Pr;
  pq.Pr_Length = Squared_Length(Q, pr3[0], pr3[1], pr3[2]);
  // The fourth element of each axis holds its squared length. The axes are worked out whether or
  // not a model uses them; an axis of zeros gives 0.
  for (auto* a : {&pr.Strain_Axis, &pr.Size_Axis, &pr.Shift_Axis}) (*a)[3] = Squared_Length(Q, (*a)[0], (*a)[1], (*a)[2]);
  // The axis list is filled only for these two orientation forms, so its lengths are set under the
  // same condition.
  if (Pat(q).Nor == 2 || Pat(q).Nor == 3)
    for (int i = 0; i < pq.naxes; ++i) {
      auto& ax = pq.Pref_hkl[static_cast<std::size_t>(i)];
      ax[3] = Squared_Length(Q, ax[0], ax[1], ax[2]);
    }
  return true;
}

// Reads the vectors of a phase once, after the blocks of its patterns. For phase type 1 it goes on
// to test whether the vectors differ from their negatives, which decides about a chiral fraction.
bool Read_Propagation_Vectors(int p) {
  Phase_Record& ph = Ph(p);
  Phase_Profile_Record& pr = Profile_Of(p);
  if (ph.Nvk <= 0) return true;
  // Refused before the lists are sized, so a wild count cannot ask for a huge allocation.
  if (ph.Nvk > gemlat::Max_Mag_Kvec) {
    Reject_Count(fortio::Format("(A,I0,A)", "Number of propagation vectors of phase ", p, ":"), ph.Nvk, 0,
                 gemlat::Max_Mag_Kvec);
    return false;
  }
  // Nvk is positive here, and the three lists get equal lengths so that one index serves them all.
  ph.Propagation_Vectors.assign(static_cast<std::size_t>(ph.Nvk), {});
  ph.Propagation_Vector_Codes.assign(static_cast<std::size_t>(ph.Nvk), {});
  ph.Propagation_Vector_Numbers.assign(static_cast<std::size_t>(ph.Nvk), {});
  // Each vector has its line of values followed at once by its line of codes, and not all vectors
  // first and the codes after.
  for (std::size_t k = 0; k < ph.Propagation_Vectors.size(); ++k)
    if (!Read_Data({"kx ky kz", "of propagation vector " + std::to_string(k + 1) + " " + Of_Phase(p)}, "fff",
                   ph.Propagation_Vectors[k]) ||
        !Read_Data({"Code(kx) Code(ky) Code(kz)", "of propagation vector " + std::to_string(k + 1) + " " + Of_Phase(p)},
                   "fff", ph.Propagation_Vector_Codes[k]))
      return false;
  if (std::abs(ph.Jbt) != 1) return true;
  pr.Chirality_Flag = false;
  // The lattice letter matters because k and -k may differ by a lattice vector in a centred cell
  // and not in a primitive one; a group without a letter is taken as primitive.
  const std::string latt = ph.Space_Group.Lattice_Letter.empty() ? std::string("P") : ph.Space_Group.Lattice_Letter.substr(0, 1);
  // One vector that is not equivalent to its negative is enough to set the flag.
  for (const auto& k : ph.Propagation_Vectors)
    if (!gemlat::Is_K_Equiv_Minus_K(k, latt)) {
      pr.Chirality_Flag = true;
      break;
    }
  // Such a k needs its partner -k. A single vector without it is refused; with more vectors given,
  // the pairing is left to the file.
  if (pr.Chirality_Flag && ph.Nvk == 1 && ph.Minus_K == 'N') {
    Set_Pcr_Error({"  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!"}, -2);
    return false;
  }
  if (pr.Chirality_Flag) {
    std::string l;
    // The chiral lines are optional, so one line is looked at in advance. At the end of the text
    // there is none, and the flag is taken back.
    if (!Read_Whole_Line(l)) {
      pr.Chirality_Flag = false;
    } else if (l.find("Chiral") != std::string::npos) {
      // The heading was taken as a raw line, so it is added to the line counter by hand; otherwise
      // later messages would name a line too low.
      gemlat::Advance_Line_Counter(1);
      for (int m = 1; m <= H().NPATT; ++m)
        if (!Read_Data(Line_Of("Chiral-fraction Code", p, m), "ff", PP().V(p, ps::Chiral_Fraction, m),
                       PP().C(p, ps::Chiral_Fraction, m)))
          return false;
    } else {
      pr.Chirality_Flag = false;
      // The line belongs to whatever follows, so it is returned and the next reader sees it as if
      // it had not been touched.
      Give_Back_Line();
    }
  }
  // Done for a run only: a model read for editing keeps its Irf of 0. Other values of Irf are left
  // as they are.
  for (int m = 1; m <= H().NPATT && Reading_For_Run(); ++m)
    if (ph.Irf[Ix(m)] == 0) {
      ph.Irf[Ix(m)] = -1;
      Note_Written_Value("Irf", Of_Phase_Pattern(p, m),
                         "the reflections of a magnetic phase with propagation vectors are its satellites alone");
    }
  return true;
}

// ---------------------------------------------------------------- writer pieces
void Write_Integrated_Scale(Pcr_Text& out, int p, int q) {
  // Writes the scale part for integrated intensities: one overall scale with domain fractions when
  // there are domains, else the list of scale factors. The line breaks fall after members 6, 12
  // and 18, as the reader expects.
  const Phase_Record& ph = Ph(p);
  const Phase_Profile_Record& pr = Profile_Of(p);
  const int h = ph.N_Domains;
  out.Put("(A,I3)", "!-------> Scale, Extinction and  Cell Parameters for Pattern #", q);
  if (h != 0) {
    out.Line("!  Scale Factor + Domain Fractions ");
    std::string c = "!    Scale   ";
    for (int i = 1; i <= std::min(h, 6 < h ? 5 : 6); ++i) c += fortio::Format("(A,I1)", "        Dom", i);
    out.Line(ftext::Trim(c));
    // The slot sequence ends at 24 members, so a larger count gives the headings and no numbers.
    if (h > 24) return;
    // Fractions f1..fh: the last is one minus the others as they are written (six
    // decimals), so that the file read back gives the same last fraction.
    std::vector<float> f;
    // Sums the fractions as they will print. For three domains with 0.3333333 twice, each counts
    // as 0.333333, so the last comes out as 0.333334 and the printed three add up to 1.
    double sum = 0.0;
    for (int i = 1; i < h; ++i) {
      const float v = PP().V(p, phase_slot::Scale_Factor_Slots[static_cast<std::size_t>(i)], q);
      f.push_back(v);
      sum += std::round(static_cast<double>(v) * 1e6) / 1e6;
    }
    f.push_back(static_cast<float>(1.0 - sum));
    const float scale = PP().V(p, ps::Scale, q);
    // Fractions are numbered from 1 and both ends are included: frac(6, 11) takes elements 5 to 10
    // of the vector.
    auto frac = [&](int from, int to) { return std::vector<float>(f.begin() + from - 1, f.begin() + to); };
    auto dom_comment = [&](int from, int to) {
      std::string t = "!";
      for (int i = from; i <= to; ++i) t += fortio::Format("(A,I2)", "       Dom", i);
      out.Line(ftext::Trim(t));
    };
    const std::string scale_field = Scale_Field(scale);
    // With six domains this line has seven numbers, the scale and six fractions, but codes for
    // six. The reader takes the first six, and the last fraction is worked out again at the next
    // writing.
    if (h <= 6) {
      out.Put("(1X," + scale_field + ",6F12.6)", scale, f);
      out.Put("(1X,6F12.2)", Codes(p, q, Scale_Slots(0, h)));
      return;
    }
    out.Put("(1X," + scale_field + ",5F12.6,/,1X,6F12.2)", scale, frac(1, 5), Codes(p, q, Scale_Slots(0, 6)));
    // With 12 domains f6 to f12 give seven numbers over six codes, for the same reason: the last
    // fraction has no slot. From 13 on the line is cut at f11 and the rest moves to the next one.
    if (h <= 12) {
      dom_comment(6, h);
      out.Put("(1X,7F12.6)", frac(6, h));
      out.Put("(1X,6F12.2)", Codes(p, q, Scale_Slots(6, h - 6)));
      return;
    }
    dom_comment(6, 11);
    out.Put("(1X,6F12.6,/,1X,6F12.2)", frac(6, 11), Codes(p, q, Scale_Slots(6, 6)));
    if (h <= 18) {
      dom_comment(12, h);
      out.Put("(1X,7F12.6)", frac(12, h));
      out.Put("(1X,6F12.2)", Codes(p, q, Scale_Slots(12, h - 12)));
      return;
    }
    dom_comment(12, 17);
    out.Put("(1X,6F12.6,/,1X,6F12.2)", frac(12, 17), Codes(p, q, Scale_Slots(12, 6)));
    // The last line may hold up to seven fractions, f18 to f24, while its codes line has all six
    // fields whatever the count.
    dom_comment(18, h);
    out.Put("(1X,7F12.6)", frac(18, h));
    out.Put("(1X,6F12.2)", Codes(p, q, Scale_Slots(18, 6)));
    return;
  }
  out.Line("!  Scale Factors ");
  const int nsf = pr.Pp[Ix(q)].Num_ScaleFact;
  // The count is printed only when it is not 0, at the end of the first line, where the reader's
  // seventh field takes it.
  if (nsf != 0) {
    out.Line("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact");
    Put_Scales(out, p, q, Scale_Slots(0, 6), nsf);
    if (nsf >= 7) {
      out.Line("!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  ");
      Put_Scales(out, p, q, Scale_Slots(6, 6));
    }
    if (nsf >= 13) {
      out.Line("!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  ");
      Put_Scales(out, p, q, Scale_Slots(12, 6));
    }
    if (nsf >= 19) {
      out.Line("!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  ");
      Put_Scales(out, p, q, Scale_Slots(18, 6));
    }
  } else {
    out.Line("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6");
    Put_Scales(out, p, q, Scale_Slots(0, 6));
  }
}

void Write_Extinction(Pcr_Text& out, int p, int q) {
  out.Line("!  Extinction Parameters ");
  out.Put("(A,A)", "! Ext1       Ext2       Ext3       Ext4", "       Ext5       Ext6       Ext7   Ext-Model");
  // Values and model on one line, then seven codes, matching the two lines Read_Scale_And_Profile
  // takes for extinction.
  out.Put("(7G11.4,I4,/,7F11.2)", Values(p, q, Range(ps::Extinction, 7)), Profile_Of(p).Ext_Model,
          Codes(p, q, Range(ps::Extinction, 7)));
}

void Write_Profile(Pcr_Text& out, int p, int q) {
  const Phase_Record& ph = Ph(p);
  const Phase_Profile_Record& pr = Profile_Of(p);
  const bool tof = Is_Tof(q);
  const int npr = Npr_Of(p, q);
  out.Put("(A,I3)", "!-------> Profile Parameters for Pattern #", q);
  // Copies, so that terms can be blanked for the output without touching the model.
  std::vector<float> v = Values(p, q, kProfileLine), c = Codes(p, q, kProfileLine);
  // The three strain fields of the profile line are in use with Str 0 and 3, and with Str 1 when
  // there is no strain model. In other cases they go out as 0.
  const bool str_terms = ph.Str == 0 || ph.Str == 3 || (ph.Str == 1 && pr.Strain_Model == 0);
  if (!str_terms)
    for (std::size_t k = 3; k < 6; ++k) v[k] = c[k] = 0.0f;
  if (!tof) {
    out.Put("(A,A)", "!  Scale        Shape1      Bov      Str1", "      Str2      Str3   Strain-Model");
    out.Put("(G12.5,5F10.5,I8,/,F12.5,5F10.3)", v, pr.Strain_Model, c);
  } else {
    out.Put("(A,A)", "!  Scale       Extinc      Bov     Str1", "     Str2     Str3    Strain-Model");
    out.Put("(G12.5,5F9.4,I8,/,F12.5,5F9.2)", v, pr.Strain_Model, c);
  }
  const std::vector<int>& widths = kWidthsLine;
  v = Values(p, q, widths);
  c = Codes(p, q, widths);
  const int s = pr.Size_Model;
  // LorSiz is written as 0 for the selective models -2 to -9 and for models of 15 and more. A
  // model of 1 or -1 keeps it, value and code.
  if (s >= 15 || (s >= -9 && s <= -2)) v[6] = c[6] = 0.0f;
  if (!tof) {
    if (npr != 11)
      out.Put("(A,A)", "!       U         V          W           X   ", "       Y        GauSiz   LorSiz Size-Model");
    else
      out.Put("(A,A)", "!       Ul        Vl         Wl          Xl  ", "       Y        GauSiz    LorSiz Size-Model");
    out.Put("(7F11.6,I5,/,7F11.3)", v, s, c);
    if (npr == 11) {
      out.Line("!       Ur        Vr         Wr        Etar0       Xr   ");
      Put_Pair(out, "(5F11.6,/,5F11.2)", p, q, Range(ps::Right_Widths, 5));
    }
    return;
  }
  // The instrumental widths of the resolution file are added to the shifts in the comment
  // lines, or named as tabulated there.
  const Resolution_Data& res = Resolution_Files()(q);
  const Tof_Resolution& t = res.Tof;
  out.Put("(A,A)", "!     Sig-2      Sig-1      Sig-0        Xt  ", "       Yt         Z1      Z0      Size-Model");
  // These are comment lines for the person reading the file: the parameters proper are shifts from
  // the instrument's values. With 5.0 from the resolution file and a shift of 0.2 the comment
  // shows 5.200, and the line below it 0.200.
  if (Pat(q).Res != 0) {
    if (res.Res_List_SigGam)
      out.Line("!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)");
    else
      out.Put("(A,F10.3,2F11.3,A)", "!", t.Sig2_i + v[0], t.Sig1_i + v[1], t.Sig0_i + v[2],
              " <- Instr. par. + shifts. Only shifts are refined");
  }
  out.Put("(7F11.3,I4,/,7F11.2)", v, s, c);
  out.Put("(A,A)", "!    Gam-2     Gam-1     Gam-0     LStr", "       LSiz  ");
  if (Pat(q).Res != 0) {
    if (res.Res_List_SigGam)
      out.Line("!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)");
    else
      out.Put("(A,F9.3,2F10.3,A)", "!", t.Gamma2_i + PP().V(p, ps::Gamma, q), t.Gamma1_i + PP().V(p, ps::Gamma + 1, q),
              t.Gamma0_i + PP().V(p, ps::Gamma + 2, q), " <- Instr. par. + shifts. Only shifts are refined");
  }
  Put_Pair(out, "(5F10.3,/,5F10.2)", p, q, Range(ps::Gamma, 5));
}

void Write_Cell_And_Orientation(Pcr_Text& out, int p, int q, bool sx) {
  const Phase_Record& ph = Ph(p);
  const Phase_Profile_Record& pr = Profile_Of(p);
  const auto& pq = pr.Pp[Ix(q)];
  const int npr = Npr_Of(p, q);
  out.Put("(A,A)", "!     a          b         c        alpha", "      beta       gamma      #Cell Info");
  // Taken from the constrained cell, since the cell slots hold metric terms once Complete_Cell has
  // run; printing those would write a cell that cannot be read back.
  out.Put("(6F11.6,3X,A)", ph.Constrained_Cell[Ix(q)], ftext::Trimmed(pr.Cell_Info));
  out.Put("(6F11.5)", Codes(p, q, Range(ps::Cell, 6)));  // a line of numbers alone: a code run into another is found
  if (sx) {
    out.Line("! x-Lambda/2  +          Not yet used parameters");
    Put_Pair(out, "(5F12.5,/,5F12.2)", p, q, Range(ps::X_Lambda_Half, 5));
    return;
  }
  if (!Is_Tof(q)) {
    if (npr != 7) {
      out.Line("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ");
      Put_Pair(out, "(6F9.5,/,6F9.2)", p, q, kOrientationLine);
    } else {
      out.Line("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
      Put_Pair(out, "(8F9.5,/,8F9.2)", p, q, kOrientationAxialLine);
    }
  } else {
    out.Line(npr == 13 ? "!      Pref1      Pref2        alph0       beta0       alph1       Kappa"
                       : "!      Pref1      Pref2        alph0       beta0       alph1       beta1");
    const Resolution_Data& res = Resolution_Files()(q);
    const Tof_Resolution& t = res.Tof;
    // As with the widths, the sums of instrument value and shift appear in a comment, or a remark
    // that they are interpolated; the line read back holds the shifts alone.
    if (Pat(q).Res != 0) {
      if (res.Res_List_AlfBet) {
        out.Line("!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
      } else {
        // A local copy takes the instrument values, so the stored shifts stay what they are.
        std::vector<float> sums = Values(p, q, {ps::Alpha0, ps::Beta0, ps::Alpha1, ps::Beta1});
        const std::array<float, 4> inst{t.Alpha0_i, t.Beta0_i, t.Alpha1_i, t.Beta1_i};
        for (std::size_t k = 0; k < 4; ++k) sums[k] += inst[k];
        out.Put("(A,4F12.6,A)", "!  Instr. par. + shifts:", sums, " <- Only shifts are refined");
      }
    }
    Put_Pair(out, "(6F12.6,/,6F12.2)", p, q, kOrientationLine);
    if (npr == 10) {
      out.Line("!     alph0t      beta0t      alph1t      beta1t");
      if (Pat(q).Res != 0) {
        std::vector<float> sums = Values(p, q, Range(ps::Tof_Thermal_Widths, 4));
        const std::array<float, 4> inst{t.Alpha0t_i, t.Beta0t_i, t.Alpha1t_i, t.Beta1t_i};
        for (std::size_t k = 0; k < 4; ++k) sums[k] += inst[k];
        out.Put("(A,4F12.6,A)", "!  Instr. par. + shifts:", sums, " <- Only shifts are refined");
      }
      Put_Pair(out, "(4F12.6,/,4F12.2)", p, q, Range(ps::Tof_Thermal_Widths, 4));
    }
  }
  if (ph.Pp[Ix(q)].Ph_Shift != 0) {
    out.Line("!      Zero_ph      SyCos_ph      SySin_ph ");
    out.Put("(3F14.6)", Values(p, q, Range(ps::Phase_Zero, 3)));
    out.Put("(3F14.6)", Codes(p, q, Range(ps::Phase_Zero, 3)));
  }
  const int nor = Pat(q).Nor;
  if (nor == 2 || nor == 3) {
    // The counts stand on a line of their own: after the "!" of the heading the reader
    // would skip them with it.
    if (nor == 2) {
      out.Line("!  March-Dollase multi-axial model for preferred orientation (naxes)");
      out.Put("(I6)", pq.naxes);
    } else {
      out.Line("!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
      out.Put("(2I6)", pq.naxes, pq.N_Int_steps);
    }
    out.Line("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    for (int i = 1; i <= pq.naxes; ++i) {
      const auto& ax = pq.Pref_hkl[static_cast<std::size_t>(i - 1)];
      // Names the fields by axis before the line is put, so that each number of an axis line can
      // be told from those of the other axes.
      const std::string axis = " of axis " + std::to_string(i);
      out.Names({"h" + axis, "k" + axis, "l" + axis, "MD-r" + axis, "Code(MD-r)" + axis, "Fraction" + axis,
                 "Code(Fraction)" + axis});
      out.Put("(3F6.2,2(F12.4,F9.3))", ax[0], ax[1], ax[2], PP().V(p, ps::Multi_Axial_Base + 2 * i, q),
              PP().C(p, ps::Multi_Axial_Base + 2 * i, q), PP().V(p, ps::Multi_Axial_Base + 1 + 2 * i, q),
              PP().C(p, ps::Multi_Axial_Base + 1 + 2 * i, q));
    }
  }
}

// Writes what Read_Shift_Block reads, with the same order of tests, so that -102 goes to the Laue
// table and not to the conditions.
void Write_Shift_Block(Pcr_Text& out, int p, int q) {
  const Phase_Profile_Record& pr = Profile_Of(p);
  out.Line("!   Shift1    Shift2    Shift3    ModS");
  out.Put("(3F10.5,i8/3F10.2)", Values(p, q, Range(ps::Shift, 3)), pr.ModS, Codes(p, q, Range(ps::Shift, 3)));
  const int m = pr.ModS;
  if (m == 1 || m == -1) {
    out.Put("(3F8.4,12X,A)", pr.Shift_Axis[0], pr.Shift_Axis[1], pr.Shift_Axis[2], " Shift-cos(1) or Shift-sin(-1) axis");
  } else if (Has_Laue_Shift(m)) {
    for (const Term_Group& g : Shift_Groups(m)) {
      out.Line(g.comment);
      out.Put("(6F12.5)", Values(p, q, Range(g.first, g.terms)));
      out.Put("(6F12.2)", Codes(p, q, Range(g.first, g.terms)));
    }
  } else if (m <= -2) {
    out.Line("! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ");
    // Stops at ten, the most the reader accepts, which also keeps the index inside the list of
    // conditions.
    for (int i = 1; i <= -m && i <= 10; ++i)
      out.Put("(13X,5I7,F12.5,F10.3)", pr.Shift_Conditions[static_cast<std::size_t>(i - 1)],
              PP().V(p, ps::Peak_Shift_Base + i, q), PP().C(p, ps::Peak_Shift_Base + i, q));
  }
}

// Follows Read_Microstructure step by step. Each heading here is a comment line; the order of the
// number lines and the conditions on them are what the reader depends on.
void Write_Microstructure(Pcr_Text& out, int p, int q) {
  const Phase_Record& ph = Ph(p);
  const Phase_Profile_Record& pr = Profile_Of(p);
  const int s = pr.Size_Model;
  if (Size_Lines_Present(ph.Str)) {
    if (s == 1 || s == -1) {
      out.Put("(3F8.4,12X,A)", pr.Size_Axis[0], pr.Size_Axis[1], pr.Size_Axis[2], " Platelet-Needle vector (Size)");
    } else if (s <= -2 && s >= -9) {
      out.Line("! Selective Size-Broadening:");
      out.Line("! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
      for (int i = 1; i <= -s; ++i) {
        const Size_Condition_Line& c = pr.Size_Conditions[static_cast<std::size_t>(i - 1)];
        out.Put("(3I3,4X,5F7.2,F12.5,F10.3)", c.s, c.n, PP().V(p, ps::Size_Base + i, q),
                PP().C(p, ps::Size_Base + i, q));
      }
    } else {
      Write_Groups(out, Size_Harmonic_Groups(s), p, q);
    }
  }
  const int sm = pr.Strain_Model;
  if (ph.Str == 0) {
    if (sm == 7)
      out.Put("(3F8.4,12X,A)", pr.Strain_Axis[0], pr.Strain_Axis[1], pr.Strain_Axis[2], " Axial vector for microstrains");
    if (sm > 8) {
      // Models above 8 have five extra strain terms when Str is 0; the heading is skipped at
      // reading, so the model number alone tells that the lines are there.
      out.Line("! 5 additional strain parameters (IstrainModel>8)");
      Put_Pair(out, "(5F14.5,/,5F14.2)", p, q, Range(ps::Further_Strain, 5));
    }
  }
  if (ph.Str == 2 || s == 30) {
    out.Line("! Generalised size parameters (quadratic form): ");
    out.Line("!      h2           k2           l2          2hk          2hl          2kl");
    Put_Pair(out, "(6G13.5,/,6F13.2)", p, q, Range(ps::Size_Base + 1, 6));
  }
  if (ph.Str == 3) {
    out.Line("! Generalised size parameters (quadratic form):");
    Put_Pair(out, "(6G13.5,/,6F13.2)", p, q, Range(ps::Size_Base + 1, 6));
    out.Line("! 12 Additional strain parameters:");
    Put_Pair(out, "(6G13.5,/,6F13.2)", p, q, Range(ps::Further_Strain, 6));
    Put_Pair(out, "(6G13.5,/,6F13.2)", p, q, Range(ps::Further_Strain + 6, 6));
  } else if (Strain_Terms_Str(ph.Str)) {
    if (sm == 0) {
      out.Line("! 12 General strain parameters:");
      Put_Pair(out, "(6G13.5,/,6F13.2)", p, q, Range(ps::Further_Strain, 6));
      Put_Pair(out, "(6G13.5,/,6F13.2)", p, q, Range(ps::Further_Strain + 6, 6));
    } else {
      if (ph.Str == -1) {
        out.Line("! Generalised size parameters (quadratic form):");
        Put_Pair(out, "(6G13.5,/,6F13.2)", p, q, Range(ps::Size_Base + 1, 6));
      }
      // Picks the harmonics for Str 4 and the S_hkl terms for 1 and -1, as the reader does; the
      // other choice would label the same slots with the wrong names.
      Write_Groups(out, Strain_Groups(sm, ph.Str == 4), p, q);
    }
  }
  if (Lorentzian_Strain_Present(p, q)) {
    out.Line("!  Lorentzian strain coeff.+ code ");
    out.Put("(2F14.5)", PP().V(p, ps::Lor_Strain, q), PP().C(p, ps::Lor_Strain, q));
  }
}

}  // namespace

// Looks for a cell on the second line of a reflection file. False means a file that could not be
// opened; a file without a usable cell returns true with found still false, and the caller then
// keeps its own cell untouched.
bool Hkl_File_Cell(const std::string& name, std::array<float, 6>& cell, bool& found) {
  found = false;
  // A look at the file that the reflection reader then reads, which tells a block of NULs.
  units::Text_Line_Reader in(name, false);
  if (!in && Reading_To_Check()) return true;   // a file of the folder, not of the text
  if (!in) {
    Set_Pcr_Error({" => Error opening the file " + name + " when checking cell parameters",
                   fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
    return false;
  }
  std::string l1, l2;
  if (!in.Next(l1) || !in.Next(l2)) return true;   // too short: cell kept
  const std::size_t c = l2.find("CELL:");
  if (c == std::string::npos) return true;
  // The blank the writer puts after the colon is passed over; a number written right after
  // the colon ("CELL:7.1") is read whole, not without its first digit.
  std::size_t from = c + 5;
  if (from < l2.size() && std::string_view("0123456789+-.").find(l2[from]) == std::string_view::npos) ++from;
  // Six values, or none: a cell that does not read whole (a word, a null, a slash, a line
  // that ends first, nothing after the colon) leaves the control file's cell, and the run
  // says so.
  const std::string_view values = std::string_view(l2).substr(from);
  const std::string what = "the cell after CELL:";
  // The numbers are read into a local array and copied to the caller only after all tests have
  // passed, so a half-read cell never gets out.
  std::array<float, 6> v{};
  fortio::Targets t(v);
  fortio::String_Source src(values);
  fortio::List_Rest left;
  fortio::List_Given given;
  const fortio::Status st = fortio::Read_List_Records(src, t.view(), left, given);
  if (!st.ok()) {
    Note_Value_Taken(name, 2, what + " cannot be read (" + Read_Failure_Why(st, 6) + "): the cell of the control file is kept");
    return true;
  }
  // A field left empty between commas keeps its old value in list reading. One such field here is
  // enough to drop the whole cell, after a note.
  if (Note_Values_Kept(name, 2, what, given, nullptr, [](std::size_t) { return std::string("the cell of the control file is kept"); }) > 0)
    return true;
  // Numbers after the sixth do no harm; they are noted and the cell is taken.
  Note_Extra_Values(name, 2, values, 6);
  cell = v;
  found = true;
  return true;
}


Phase_Profile_State& Phase_Profile() {
  // One state for the whole program, made at the first call; Profile_Of and the functions here
  // work on the same records.
  static Phase_Profile_State s;
  return s;
}

void Reset_Phase_Pattern_Lines() {
  Phase_Profile_State& s = Phase_Profile();
  // Drops the record of each phase, so a reference taken from one before this call must not be
  // used after it.
  for (auto& p : s.Phases) p.reset();
}

// Special reflections of all phases share one run of slots, placed after the further parameters.
// With Last_Further_Slot 97 and three special reflections in earlier phases the base is 97 + 15 =
// 112, and the first value goes to slot 113.
int Special_Reflection_Base(int iph, int q) {
  // counts of earlier phases were checked when read; summed wide all the same
  long long c = 0;
  for (int k = 1; k < iph; ++k) c += Ph(k).Pp[Ix(q)].Nsp_Ref;
  const long long b = Ph(iph).Last_Further_Slot + 5 * c;
  // Clamped before the cast so that a large sum fits an int. A base of MPAR + 1 is still past the
  // end, and the caller then refuses a positive count.
  return static_cast<int>(std::clamp<long long>(b, -1, lim::MPAR + 1));
}

bool Read_Special_Reflections(int iph, int q) {
  const int n = Ph(iph).Pp[Ix(q)].Nsp_Ref;
  if (n == 0) return true;
  const int b = Special_Reflection_Base(iph, q);
  // Each reflection takes five slots, so the last one used is b + 5n, which must not pass MPAR.
  // The product is formed in 64 bits so that a wild count cannot overflow and slip through.
  if (n < 0 || b + 5LL * n > lim::MPAR) {
    Reject_Count(fortio::Format("(A,I0,A,I0,A,I0,A)", "Number of special reflections of phase ", iph, " in pattern ", q,
                                " (their slots end at ", lim::MPAR, "):"),
                 n, 0, std::max(0, (lim::MPAR - b) / 5));
    return false;
  }
  Phase_Profile_State& st = Phase_Profile();
  // The flag keeps later phases and patterns from adding the same table again.
  if (!st.Special_Table_Counted) {
    // The index table is counted once in the memory total, with its first extents.
    const std::int64_t r = std::max(200, n);
    Dims().Array_Memory_Total += 16 * r * std::max(0, H().Nph) * std::max(0, H().NPATT);
    st.Special_Table_Counted = true;
  }
  auto& hkl = Profile_Of(iph).Pp[Ix(q)].Special_Hkl;
  hkl.assign(static_cast<std::size_t>(n), {});
  auto& pp = PP();
  for (int i = 1; i <= n; ++i) {
    // Reflection i uses slots s + 1 to s + 5; value and code alternate on the line, while the
    // indices and the vector number go to the profile record.
    const int s = b + 5 * (i - 1);
    if (!Read_Data({"h k l Ivk Value1 Code1 Value2 Code2 Value3 Code3 Value4 Code4 Value5 Code5",
                    "of special reflection " + std::to_string(i) + " " + Of_Phase_Pattern(iph, q)},
                   "iiiiffffffffff", hkl[static_cast<std::size_t>(i - 1)], pp.V(iph, s + 1, q), pp.C(iph, s + 1, q),
                   pp.V(iph, s + 2, q), pp.C(iph, s + 2, q), pp.V(iph, s + 3, q), pp.C(iph, s + 3, q), pp.V(iph, s + 4, q),
                   pp.C(iph, s + 4, q), pp.V(iph, s + 5, q), pp.C(iph, s + 5, q)))
      return false;
  }
  return true;
}

namespace {

// The block of phase iph in pattern q.
bool Read_Pattern_Block(int iph, int q) {
  Phase_Record& ph = Ph(iph);
  Phase_Profile_Record& pr = Profile_Of(iph);
  {
    // Worked out once and handed to the readers, so that scale, cell and orientation are all taken
    // in the same layout.
    const bool sx = Integrated_Layout(iph, q);
    // The order of the calls is the order of the lines in the file. The first call also sets the
    // size and strain models, on which Read_Microstructure depends.
    if (!Read_Scale_And_Profile(iph, q, sx)) return false;
    if (!Read_Cell_And_Orientation(iph, q, sx)) return false;
    if (Inst(q).Ratio_Sign == 1 && !Read_Slot_Run(Line_Of("U2 V2 W2", iph, q), 3, iph, q, ps::Lambda2_Widths)) return false;
    const int npr = Npr_Of(iph, q);
    // Shape terms for function 4 and for 8 and above; function 7 has its two axial terms on the
    // orientation line instead.
    if ((npr == 4 || npr >= 8) && !Read_Data(Line_Of("Shp1 CShp1 Shp2 CShp2", iph, q), "ffff", PP().V(iph, ps::Axial, q), PP().C(iph, ps::Axial, q),
                                             PP().V(iph, ps::Axial + 1, q), PP().C(iph, ps::Axial + 1, q)))
      return false;
    if (Shift_Block_Present(iph) && !Read_Shift_Block(iph, q)) return false;
    if (!Read_Microstructure(iph, q)) return false;
    if (ph.Furth != 0 && std::abs(ph.Jbt) == 4) {
      // The further parameters take the slots up to 97 + Furth, so the count is refused when that
      // passes MPAR.
      if (ph.Furth < 0 || 97 + ph.Furth > lim::MPAR) {
        Reject_Count(fortio::Format("(A,I0,A)", "Number of further parameters of phase ", iph, ":"), ph.Furth, 0,
                     lim::MPAR - 97);
        return false;
      }
      pr.Further_Names.assign(static_cast<std::size_t>(ph.Furth), std::string());
      for (int j = 1; j <= ph.Furth; ++j) {
        // The name is the first nine characters of the line, blanks included, and is trimmed when
        // stored; value and code follow it.
        std::string name(9, ' ');
        if (!Read_Data({"Name Value Code", "of further parameter " + std::to_string(j) + " " + Of_Phase_Pattern(iph, q)},
                       "9ff", fortio::Chars{name, 9}, PP().V(iph, ps::Further_Base + j, q),
                       PP().C(iph, ps::Further_Base + j, q)))
          return false;
        pr.Further_Names[static_cast<std::size_t>(j - 1)] = ftext::Trimmed(name);
      }
      // Sets where the special reflections start, so it has to come before
      // Read_Special_Reflections, which takes its base from this slot.
      ph.Last_Further_Slot = 97 + ph.Furth;
    }
    // Placed after the readers above because it needs the axes they store, and because it turns
    // the cell slots into metric terms.
    if (!Complete_Cell(iph, q)) return false;
    if (!Read_Special_Reflections(iph, q)) return false;
  }
  return true;
}

// The kept block of phase iph in pattern q, which it does not contribute to, read into the
// model as the block of a contributing pattern is (the editor's); on a fault the model is as
// it was and the lines stay as read.
void Read_Kept_Block(int iph, int q, int first) {
  Phase_Record& ph = Ph(iph);
  auto& pp = ph.Pp[Ix(q)];
  auto& ppp = PP();
  // Copies of both records, plus the slots below, since the block reader changes the model as it
  // goes and may stop halfway. The kept lines are already in the record, so restoring it does not
  // lose them.
  const Phase_Record before = ph;
  const Phase_Profile_Record profile_before = Profile_Of(iph);
  std::vector<float> v(lim::MPAR), c(lim::MPAR);
  std::vector<int> n(lim::MPAR);
  for (int s = 1; s <= lim::MPAR; ++s) {
    v[static_cast<std::size_t>(s - 1)] = ppp.V(iph, s, q);
    c[static_cast<std::size_t>(s - 1)] = ppp.C(iph, s, q);
    n[static_cast<std::size_t>(s - 1)] = ppp.N(iph, s, q);
  }
  // Set for the length of the reading so that the block is treated like that of a contributing
  // pattern, and set back right after, whether or not it succeeded.
  ph.Phase_Contribution[Ix(q)] = 1;
  std::string why;
  std::vector<std::string> rest;
  const bool ok = Read_Kept_Lines(pp.Kept_Block, [&] { return Read_Pattern_Block(iph, q); }, &why, &rest);
  ph.Phase_Contribution[Ix(q)] = 0;
  if (ok) {
    // Lines left over after the block are kept apart, so that the writer can put them out behind
    // the block it makes from the model.
    pp.Kept_Rest = std::move(rest);
    return;
  }
  Note_Unread_Kept_Lines(iph, q, first, "its block for the pattern", why);
  // Assigns whole records, so the entry of the pattern is looked up again below rather than
  // through the reference taken at the start.
  ph = before;
  Profile_Of(iph) = profile_before;
  for (int s = 1; s <= lim::MPAR; ++s) {
    ppp.V(iph, s, q) = v[static_cast<std::size_t>(s - 1)];
    ppp.C(iph, s, q) = c[static_cast<std::size_t>(s - 1)];
    ppp.N(iph, s, q) = n[static_cast<std::size_t>(s - 1)];
  }
  // With this off the writer falls back to the lines as they were read.
  ph.Pp[Ix(q)].Kept = false;
}

}  // namespace

// Reads the blocks of all patterns of one phase and then its propagation vectors. A pattern
// without a contribution has its kept lines taken from the text at this point, so that the next
// block starts at the right line.
bool Read_Phase_Pattern_Parameters(int iph) {
  Phase_Record& ph = Ph(iph);
  for (int q = 1; q <= H().NPATT; ++q) {
    if (ph.Phase_Contribution[Ix(q)] == 0) {
      auto& pp = ph.Pp[Ix(q)];
      // Taken before the kept lines are consumed, so that a later note can point at the first of
      // them.
      const int first = gemlat::FindFMT_Line_Number + 1;
      pp.Kept_Block = Take_Kept_Lines();
      pp.Kept_Rest.clear();
      // The editor takes the values of a block whose codes line it has taken.
      if (Editor_Model_Build() && pp.Kept) {
        // An entry marked as kept but without lines has nothing to read, so the mark is removed
        // and the writer does not make up a block for it.
        if (pp.Kept_Block.empty()) pp.Kept = false;
        else Read_Kept_Block(iph, q, first);
      }
      continue;
    }
    if (!Read_Pattern_Block(iph, q)) return false;
  }
  // The vectors stand once for each phase, after its last pattern block, and not inside the loop.
  return Read_Propagation_Vectors(iph);
}

void Note_Fitted_Cell_Values() {
  const Pcr_Model& m = Pcr_Model_State();
  for (const Pcr_Model::Fitted_Cell_Value& v : m.Fitted_Cell_Values) {
    // A refined value is written where the run takes it.
    if (std::fabs(PP().C(v.Phase, ps::Cell + v.Index, v.Pattern)) >= 10.0f) continue;
    Note_Written_Value(Cell_Value_Name(static_cast<std::size_t>(v.Index)), Of_Phase_Pattern(v.Phase, v.Pattern), v.Why);
  }
}

namespace {

// The block of phase iph in pattern q.
void Write_Pattern_Block(Pcr_Text& out, int iph, int q) {
  // Puts out the pieces in the order in which Read_Pattern_Block takes them. Headings may change
  // freely as long as they begin with "!", but moving a line of numbers shifts everything the
  // reader takes after it.
  const Phase_Record& ph = Ph(iph);
  const Phase_Profile_Record& pr = Profile_Of(iph);
  {
    const bool sx = Integrated_Layout(iph, q);
    if (sx) {
      Write_Integrated_Scale(out, iph, q);
      Write_Extinction(out, iph, q);
    } else {
      Write_Profile(out, iph, q);
    }
    Write_Cell_And_Orientation(out, iph, q, sx);
    if (Inst(q).Ratio_Sign == 1) {
      out.Line("!Additional U,V,W parameters for Lambda2");
      out.Put("(3F11.6,A,/,3F11.6)", Values(iph, q, Range(ps::Lambda2_Widths, 3)), "   <--  U2,V2,W2 for lambda(2) ",
              Codes(iph, q, Range(ps::Lambda2_Widths, 3)));
    }
    const int npr = Npr_Of(iph, q);
    if (npr == 4 || npr >= 8) {
      // Both branches write the line the reader takes as four numbers, value and code twice; for
      // absorption data only the heading, the trailing text and the slot names differ.
      if (Pat(q).Job == -1) {
        out.Line("!Absorption correction parameters");
        out.Put("(2(F10.5,F8.2),'            ABS: ABSCOR1  ABSCOR2')", PP().V(iph, ps::Tof_Absorption, q),
                PP().C(iph, ps::Tof_Absorption, q), PP().V(iph, ps::Tof_Absorption + 1, q),
                PP().C(iph, ps::Tof_Absorption + 1, q));
      } else {
        out.Line(npr != 12 ? "!Additional shape parameters" : "!Additional asymmetry parameters (S_L, D_L)");
        out.Put("(2(F10.5,F8.2),'            Shape: Shp1 CShp1 & Shp2 CShp2')", PP().V(iph, ps::Axial, q),
                PP().C(iph, ps::Axial, q), PP().V(iph, ps::Axial + 1, q), PP().C(iph, ps::Axial + 1, q));
      }
    }
    if (Shift_Block_Present(iph)) Write_Shift_Block(out, iph, q);
    Write_Microstructure(out, iph, q);
    if (ph.Furth != 0 && std::abs(ph.Jbt) == 4) {
      out.Line("! TLS parameters: ");
      for (int j = 1; j <= ph.Furth; ++j) {
        // A model filled in without names for all further parameters still writes a line for each,
        // with a blank name.
        const std::string name = static_cast<std::size_t>(j) <= pr.Further_Names.size()
                                     ? pr.Further_Names[static_cast<std::size_t>(j - 1)]
                                     : std::string();
        out.Names({"Name", "Value", "Code"});
        out.Put("(A,F14.6,F14.6)", ftext::Fixed(name, 14), PP().V(iph, ps::Further_Base + j, q),
                PP().C(iph, ps::Further_Base + j, q));
      }
    }
    const int n = ph.Pp[Ix(q)].Nsp_Ref;
    if (n != 0) {
      out.Line("! Special reflections: ");
      out.Line("!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift    Del_U/sig1      Code     Del_Y/gam2     Code");
      // Found from the counts of the earlier phases, as in reading, so those counts must be the
      // ones the file will carry.
      const int b = Special_Reflection_Base(iph, q);
      const auto& hkl = pr.Pp[Ix(q)].Special_Hkl;
      const char* fmt = Is_Tof(q) ? "(3i4,i5,2f12.3,4(f12.5,f12.3))" : "(3i4,i5,g13.5,f12.3,4(f12.5,f12.3))";
      // Stops at the end of the index list when it is shorter than the count, since a line without
      // its h, k, l could not be written.
      for (int i = 1; i <= n && static_cast<std::size_t>(i) <= hkl.size(); ++i) {
        std::vector<float> vc;
        for (int k = 1; k <= 5; ++k) {
          // Value and code are interleaved to match the fields of the line, ten numbers for each
          // reflection.
          vc.push_back(PP().V(iph, b + 5 * (i - 1) + k, q));
          vc.push_back(PP().C(iph, b + 5 * (i - 1) + k, q));
        }
        out.Put(fmt, hkl[static_cast<std::size_t>(i - 1)], vc);
      }
    }
  }
}

}  // namespace

// Writes all patterns of a phase and then its vectors. Patterns without a contribution are written
// as kept lines, so that their settings survive a save.
void Write_Phase_Pattern_Parameters(Pcr_Text& out, int iph) {
  Phase_Record& ph = Ph(iph);
  const Phase_Profile_Record& pr = Profile_Of(iph);
  for (int q = 1; q <= H().NPATT; ++q) {
    if (ph.Phase_Contribution[Ix(q)] != 0) {
      // Names the owner of the lines that follow; after the loop it is set back to the phase as a
      // whole for the vectors.
      out.Owner(Of_Phase_Pattern(iph, q));
      Write_Pattern_Block(out, iph, q);
      continue;
    }
    // A pattern the phase does not contribute to: the values the editor holds for it, or
    // the lines that kept them, as kept lines.
    const auto& pp = ph.Pp[Ix(q)];
    if (Editor_Model_Build() && pp.Kept) {
      // The block goes to a text of its own first, because it must be marked as kept lines before
      // it joins the output.
      Pcr_Text block;
      // The same short switch as in Read_Kept_Block: the phase counts as contributing while the
      // block is made, and the flag is back at 0 before the next pattern.
      ph.Phase_Contribution[Ix(q)] = 1;
      Write_Pattern_Block(block, iph, q);
      ph.Phase_Contribution[Ix(q)] = 0;
      Write_Kept_Lines(out, block);
      Write_Kept_Lines(out, pp.Kept_Rest);
    } else {
      Write_Kept_Lines(out, pp.Kept_Block);
    }
  }
  out.Owner(Of_Phase(iph));
  // With -k given as well (Nvk written negative) the list holds the vectors before the
  // -k ones were added.
  const int written = ph.Minus_K == 'Y' ? ph.Nvk / 2 : ph.Nvk;
  if (written != 0) {
    out.Line("! Propagation vectors: ");
    // The count may be negative, hence the abs; the second test keeps the loop inside the list.
    for (int k = 1; k <= std::abs(written) && static_cast<std::size_t>(k) <= ph.Propagation_Vectors.size(); ++k) {
      out.Put("(3F12.7,10X,A,I2)", ph.Propagation_Vectors[static_cast<std::size_t>(k - 1)], "Propagation Vector ", k);
      out.Put("(3F12.6)", ph.Propagation_Vector_Codes[static_cast<std::size_t>(k - 1)]);
    }
  }
  // The reader looks for "Chiral" in the first line after the vectors, so the heading is needed
  // here even though it is a comment. The headings before later patterns are passed over as
  // comments.
  if (pr.Chirality_Flag)
    for (int m = 1; m <= H().NPATT; ++m) {
      out.Line("! Chiral fraction + code");
      out.Put("(2F14.5)", PP().V(iph, ps::Chiral_Fraction, m), PP().C(iph, ps::Chiral_Fraction, m));
    }
}

std::vector<std::string> Changed_Term_Warnings(int phase, int str, int strain_model, float s_211, int mods,
                                               float d2_200, float d4_211) {
  // Collects the texts and leaves the output to the caller. Both readers share it, each passing
  // zeros for the part that does not concern it; the list is empty when no changed term is in use.
  std::vector<std::string> w;
  const std::string head = fortio::Format("(A,I0,A)", " => WARNING, phase ", phase, ": ");
  const std::string trig = " multiplies h^2kl - hk^2l + (h^3l - k^3l)/1.5 (was h^2kl - hk^2l + h^3l/1.5)";
  if (str == 1 && (strain_model == 6 || strain_model == 7) && s_211 != 0)
    w.push_back(head + "strain coefficient S_211" + trig);
  if ((mods == 106 || mods == 107) && d4_211 != 0) w.push_back(head + "shift coefficient D4_211" + trig);
  // For the two cubic models the quadratic term has a new form. A coefficient of 0 contributes
  // nothing in either form, so it gives no warning.
  if ((mods == 113 || mods == 114) && d2_200 != 0)
    w.push_back(head + "shift coefficient D2_200 multiplies h^2 + k^2 + l^2 (was h^2 + k^2 + l^2 + hk + hl + kl)");
  return w;
}

}  // namespace rivano
