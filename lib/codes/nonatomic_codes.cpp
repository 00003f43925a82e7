// The GFIX/GVARY reader of the non-atomic parameters.
#include "lib/codes/nonatomic_codes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "lib/codes/atom_codes.h"
#include "lib/math/general_maths.h"
#include "lib/math/int_range.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

// Turns GFIX and GVARY lines into refinement codes on the entries of a
// NonAtomic_Parameter_List_Type. Read_NonAtomic_Refinement_Codes cuts a line into segments,
// Read_Segment resolves keywords, labels and numbers, and Set_NonAtomic_Codes picks the entries to
// free or fix. A Code of 0 means not refined, and entries with equal codes share one parameter.
// Ref_Count, the refinable parameters and Codes_Error are shared state; Set_NonAtomic_Codes clears
// the error when it starts, so a caller must test it before the next call.
constexpr std::array<std::string_view, 87> kNonAtomic_Names = {
    "Scalef", "Cell-a", "Cell-b", "Cell-c", "C-alpha", "C-beta", "C-gamma", "Cell", "Up",
    "Vp", "Wp", "Xp", "Yp", "Xfract", "Size", "Gsize", "Strain", "LStrain", "Qbroad",
    "Qdamp", "delta1", "delta2", "Lratio", "Sharpf", "Sratio", "Zero", "Diff1", "Diff2",
    "eta", "sig2", "sig1", "sig0", "gamm2", "gamm1", "gamm0", "alph0", "alph1", "beta0",
    "beta1", "kappa", "Bover", "Abs1", "Abs2", "Extinct", "BCExt1", "BCExt2", "Ext11",
    "Ext22", "Ext33", "Ext12", "Ext13", "Ext23", "S400", "S040", "S004", "S220", "S202",
    "S022", "S211", "S121", "S112", "S310", "S301", "S130", "S103", "S013", "S031", "Sizh2",
    "Sizk2", "Sizl2", "Siz2hk", "Siz2hl", "Siz2kl", "kx", "ky", "kz", "bkg", "bkg_", "kx_",
    "ky_", "kz_", "Sc_", "sycos", "sysin", "Dom_", "sycos_", "sysin_"};

// The order matters: position plus one is the key that Set_NonAtomic_Codes tests, so "bkg" is 1,
// "cell" 2 and "all" 8. A keyword added or moved here needs the matching change there; key 0 means
// a parameter name.
constexpr std::array<std::string_view, 8> kKeywords = {"bkg", "cell", "uvw", "asize",
                                                       "astrain", "extinct", "scalefs", "all"};

bool Starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool Contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// Two digits with a leading zero, so phase 3 becomes "03". The clamp keeps the result to two
// characters.
std::string Phase_Text(int phase) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", std::clamp(phase, 0, 99));
  return buf;
}

// Entry numbers run from 1 while Par is indexed from 0. Names come back trimmed and in lower case,
// so text compared with them must be in lower case too.
std::string Entry_Name(const NonAtomic_Parameter_List_Type& list, int e) {
  return ftext::Lower(ftext::Trim(list.Par[static_cast<std::size_t>(e - 1)].Name));
}

// The smaller of NPar and the size of Par, so that loops bounded by it stay inside the vector even
// when NPar is larger.
int Entry_Count(const NonAtomic_Parameter_List_Type& list) {
  return std::min<int>(list.NPar, static_cast<int>(list.Par.size()));
}

// A phase of 0 or less accepts the cell of whichever phase. Otherwise the two phase digits must
// occur somewhere in the name, as in "cell-a_03" for phase 3.
bool Is_Cell_Entry(const std::string& name, int phase) {
  return Contains(name, "cell") && (phase <= 0 || Contains(name, Phase_Text(phase)));
}

// Gives the first match in list order, or 0 when there is none. Free_Cell takes the five entries
// after it by position, not by name, so the list must hold a, b, c, alpha, beta, gamma in a row.
int First_Cell_Entry(const NonAtomic_Parameter_List_Type& list, int phase) {
  for (int e = 1; e <= Entry_Count(list); ++e)
    if (Is_Cell_Entry(Entry_Name(list, e), phase)) return e;
  return 0;
}

NonAtomic_Parameter_Type& Entry(NonAtomic_Parameter_List_Type& list, int e) {
  return list.Par[static_cast<std::size_t>(e - 1)];
}

// Frees entry e unless it is refined already; returns false on an error.
bool Free_Entry(NonAtomic_Parameter_List_Type& list, int e, float lower, float upper,
                float step, int condition) {
  // An entry that has a code keeps its parameter and limits, and this counts as success.
  if (Entry(list, e).Code != 0) return true;
  Add_NonAtomic_Parameter(lower, upper, step, condition, list, e, true);
  return !Codes_Error;
}

// Ties entry e to the code of entry a (when a is refined and e is not).
void Tie_Entry(NonAtomic_Parameter_List_Type& list, int e, int a) {
  // An entry with its own code keeps it, and nothing is tied to an unrefined entry. The order of
  // calls therefore matters: entry a must be freed before others are tied to it.
  if (Entry(list, e).Code != 0 || Entry(list, a).Code == 0) return;
  Entry(list, e).Code = Entry(list, a).Code;
  Entry(list, e).Multiplier = 1.0f;
}

// The crystal-system rule on the six cell entries starting at c0. Entries already refined
// keep their codes: freeing them again would leave parameters that no field holds.
void Free_Cell(NonAtomic_Parameter_List_Type& list, int c0, std::string_view system,
               float lower, float upper, float step, int condition) {
  // Also covers the 0 that First_Cell_Entry returns when no cell is found. An incomplete block of
  // six at the end of the list is left untouched.
  if (c0 <= 0 || c0 + 5 > Entry_Count(list)) return;
  const int a = c0, b = c0 + 1, c = c0 + 2, al = c0 + 3, be = c0 + 4, ga = c0 + 5;
  // The system name is the text before the first blank and the axis is what follows, cut to 5
  // characters: "Monoclinic b" gives "Monoclinic" and "b". A text with no blank gives an empty
  // name, which matches no branch. Both comparisons are case-sensitive.
  std::size_t blank = system.find(' ');
  std::string cs(system.substr(0, blank == std::string_view::npos ? 0 : blank));
  std::string axis = blank == std::string_view::npos ? std::string() : ftext::Trimmed_Left(system.substr(blank));
  axis = axis.substr(0, std::min<std::size_t>(axis.size(), 5));
  cs = std::string(ftext::Trim(cs.substr(0, std::min<std::size_t>(cs.size(), 15))));
  auto set = [&](int e, float v) { Entry(list, e).Value = v; };
  auto fr = [&](int e) { return Free_Entry(list, e, lower, upper, step, condition); };
  if (cs == "Triclinic") {
    for (int e = a; e <= ga; ++e)
      if (!fr(e)) return;
  } else if (cs == "Monoclinic") {
    int angle = 0;
    // The letters are tested in the order b, c, a, so an axis text holding several of them goes to
    // the first match. With none of them angle stays 0, and the three lengths are freed but no
    // angle.
    if (Contains(axis, "b")) {
      set(al, 90.0f), set(ga, 90.0f), angle = be;
    } else if (Contains(axis, "c")) {
      set(al, 90.0f), set(be, 90.0f), angle = ga;
    } else if (Contains(axis, "a")) {
      set(be, 90.0f), set(ga, 90.0f), angle = al;
    }
    if (!fr(a) || !fr(b) || !fr(c)) return;
    if (angle) fr(angle);
  } else if (cs == "Orthorhombic") {
    set(al, 90.0f), set(be, 90.0f), set(ga, 90.0f);
    // Stops at the first failure; entries freed before it keep their new codes.
    if (!fr(a) || !fr(b)) return;
    fr(c);
  } else if (cs == "Trigonal" && Contains(axis, "R")) {
    // Rhombohedral axes: a = b = c and alpha = beta = gamma, the length and the angle free.
    set(b, Entry(list, a).Value), set(c, Entry(list, a).Value);
    set(be, Entry(list, al).Value), set(ga, Entry(list, al).Value);
    if (!fr(a)) return;
    Tie_Entry(list, b, a);
    Tie_Entry(list, c, a);
    if (!fr(al)) return;
    Tie_Entry(list, be, al);
    Tie_Entry(list, ga, al);
  } else if (cs == "Tetragonal" || cs == "Trigonal" || cs == "Hexagonal") {
    set(b, Entry(list, a).Value);
    set(al, 90.0f), set(be, 90.0f), set(ga, cs == "Tetragonal" ? 90.0f : 120.0f);
    // Entry a comes first because Tie_Entry copies its code to b. The length c gets a parameter of
    // its own, and the angles have received their fixed values above without a code.
    if (!fr(a)) return;
    Tie_Entry(list, b, a);
    fr(c);
  } else if (cs == "Cubic") {
    set(b, Entry(list, a).Value), set(c, Entry(list, a).Value);
    set(al, 90.0f), set(be, 90.0f), set(ga, 90.0f);
    // If none of the lengths is refined yet and the new parameter is number 5, then a, b and c all
    // end with code 5, so one parameter moves the three lengths together.
    if (!fr(a)) return;
    Tie_Entry(list, b, a);
    Tie_Entry(list, c, a);
  }
}

}  // namespace

// With fresh set, or when no parameter exists yet, the entry gets a new parameter. Otherwise it
// shares the latest one, whose number is Ref_Count. An entry number outside the list is ignored
// without an error.
void Add_NonAtomic_Parameter(float lower, float upper, float step, int condition,
                             NonAtomic_Parameter_List_Type& list, int e, bool fresh) {
  if (e < 1 || e > Entry_Count(list)) return;
  NonAtomic_Parameter_Type& p = Entry(list, e);
  if (fresh || Ref_Count == 0) {
    int n = Append_Refinable_Parameter(p.Value, p.Name, "", lower, upper, step, condition, e);
    // A result of 0 means nothing was appended, so the entry keeps the code and multiplier it had.
    if (n == 0) return;
    p.Code = n;
  } else {
    p.Code = Ref_Count;
  }
  p.Multiplier = 1.0f;
}

// Clears code n wherever the list holds it and closes the gap in the numbering. Deleting 3 from
// the codes 2, 3, 3, 5 leaves 2, 0, 0, 4, so entries tied to the same parameter are released
// together.
void Delete_NonAtomic_Parameter(int n, NonAtomic_Parameter_List_Type& list) {
  if (n <= 0) return;
  bool held = false;
  for (int e = 1; e <= Entry_Count(list); ++e) {
    NonAtomic_Parameter_Type& p = Entry(list, e);
    if (p.Code == n) {
      p.Code = 0;
      p.Multiplier = 0.0f;
      held = true;
    } else if (p.Code > n) {
      --p.Code;
    }
  }
  // The call stands left of the || so that it runs even when held is already true; the other
  // holders must be renumbered in either case.
  held = Renumber_Other_Code_Holders(n, &list) || held;
  if (held) Delete_Refinable_Parameter(n);
}

// Applies one action, "gfix" or "gvar", to the entries chosen by key; another action or a negative
// key does nothing. The name selects entries only for key 0 but must not be blank for the other
// keys either. The phase narrows just the choice of cell entries.
void Set_NonAtomic_Codes(int key, std::string_view action, std::string_view name, float lower,
                         float upper, float step, int condition,
                         NonAtomic_Parameter_List_Type& list, std::string_view system,
                         int phase) {
  Reset_Codes_Error();
  if (ftext::Trim(name).empty()) {
    Set_Codes_Error("No name for a parameter to be refined");
    return;
  }
  if (key >= 9) {
    Set_Codes_Error("Incompatible information for this Non-atomic parameter " +
                    std::string(ftext::Trim(name)));
    return;
  }
  if (key < 0) return;
  const bool fix = action == "gfix", var = action == "gvar";
  if (!fix && !var) return;
  const std::string lname = ftext::Lower(ftext::Trim(ftext::Trimmed_Left(name)));
  const int n = Entry_Count(list);
  // Deletes the whole parameter, so fixing one of several tied entries fixes them all: after a
  // cubic cell was freed, fixing b also releases a and c.
  auto fix_entry = [&](int e) {
    if (Entry(list, e).Code != 0) Delete_NonAtomic_Parameter(Entry(list, e).Code, list);
  };
  // Key 3 needs the exact names, while keys 4 to 7 go by how the name begins, so "siz" takes in
  // "size" and "sizh2" alike. Names beginning with "bcext" are chosen when fixing but not when
  // freeing.
  auto select = [&](const std::string& en) {
    switch (key) {
      case 3: return en == "up" || en == "vp" || en == "wp";
      case 4: return Starts(en, "siz") || Starts(en, "gsiz");
      case 5: return Starts(en, "str") || Starts(en, "lstr");
      case 6: return Starts(en, "ext") || (fix && Starts(en, "bcext"));
      case 7: return Starts(en, "sc");
      default: return false;
    }
  };
  if (key == 0) {
    for (int e = 1; e <= n; ++e) {
      if (Entry_Name(list, e) != lname) continue;
      if (fix) {
        fix_entry(e);
        return;
      }
      // When several entries bear the same name, the first one not yet refined is freed, so a
      // repeated request moves on to the next. If all of them are refined, nothing changes.
      if (Entry(list, e).Code == 0) {
        Add_NonAtomic_Parameter(lower, upper, step, condition, list, e, true);
        return;
      }
    }
    return;
  }
  if (key == 1) {
    for (int e = 1; e <= n; ++e) {
      if (!Starts(Entry_Name(list, e), "bkg")) continue;
      if (fix) {
        fix_entry(e);
        return;
      }
      if (!Free_Entry(list, e, lower, upper, step, condition)) return;
    }
    return;
  }
  if (key == 2) {
    // With a crystal system the cell is freed as a block under its constraints. Without one, the
    // loop below gives each matching entry its own independent parameter.
    if (var && !system.empty()) {
      Free_Cell(list, First_Cell_Entry(list, phase), system, lower, upper, step, condition);
      return;
    }
    for (int e = 1; e <= n; ++e) {
      if (!Is_Cell_Entry(Entry_Name(list, e), phase)) continue;
      if (fix) {
        fix_entry(e);
      } else if (!Free_Entry(list, e, lower, upper, step, condition)) {
        return;
      }
    }
    return;
  }
  if (key == 8) {
    // With a crystal system the cell of the phase is freed by its rule, not entry by entry.
    const int c0 = var && !system.empty() ? First_Cell_Entry(list, phase) : 0;
    for (int e = 1; e <= n; ++e) {
      if (fix) {
        fix_entry(e);
        continue;
      }
      // The whole block is handled when the loop reaches its first entry, and the other five are
      // skipped. Freeing them one by one would give tied lengths separate parameters and free
      // angles that the system holds fixed.
      if (c0 > 0 && e >= c0 && e <= c0 + 5) {
        if (e == c0) Free_Cell(list, c0, system, lower, upper, step, condition);
        if (Codes_Error) return;
        continue;
      }
      if (!Free_Entry(list, e, lower, upper, step, condition)) return;
    }
    return;
  }
  for (int e = 1; e <= n; ++e) {
    if (!select(Entry_Name(list, e))) continue;
    if (fix) {
      fix_entry(e);
    } else if (!Free_Entry(list, e, lower, upper, step, condition)) {
      return;
    }
  }
}

void Split_NonAtomic_Line(std::string_view line, int& count, std::vector<std::string>& segments) {
  segments.assign(kMax_NonAtomic_Segments, std::string());
  count = 0;
  std::string work = ftext::Upper(line);
  // The added blanks let a name at the very end of a line match its padded pattern. Offsets found
  // in work are then used on line itself.
  if (work.size() < 150) work.resize(150, ' ');
  std::vector<int> found;
  for (std::string_view nm : kNonAtomic_Names) {
    std::string pat = ftext::Upper(nm);
    // Names are sought padded to ten characters, so a name followed by fewer blanks is not a
    // cutting point. Its text then stays inside a segment, where Read_Segment can still read it as
    // a label. Only the first place of each name is found.
    pat.resize(10, ' ');
    std::size_t p = work.find(pat);
    if (p != std::string::npos && p < line.size()) found.push_back(static_cast<int>(p));
  }
  if (found.empty()) {
    count = 1;
    segments[0] = ftext::Trimmed_Left(line);
    return;
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  // Text before the first name becomes a segment of its own and counts towards the limit.
  if (found.front() > 0) ranges.emplace_back(0, static_cast<std::size_t>(found.front()));
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::size_t b = static_cast<std::size_t>(found[i]);
    std::size_t e = i + 1 < found.size() ? static_cast<std::size_t>(found[i + 1]) : line.size();
    ranges.emplace_back(b, e);
  }
  if (ranges.size() > static_cast<std::size_t>(kMax_NonAtomic_Segments)) {
    Set_Codes_Error("More than 5 parameter groups in the line: " + std::string(ftext::Trim(line)));
    return;
  }
  for (const auto& [b, e] : ranges) segments[static_cast<std::size_t>(count++)] =
      ftext::Trimmed_Left(line.substr(b, e - b));
}

namespace {

// The message that names the labels no entry holds, as they were written.
std::string Unknown_Labels_Message(const std::vector<std::string>& labels) {
  std::string m = " NonAtomic label not found for";
  for (const std::string& l : labels) m += " " + l;
  return m;
}

// One segment: every label an entry holds is applied, whatever the labels before it; those
// no entry holds are added to unknown. Other faults set the error and end the segment.
void Read_Segment(int key, std::string_view action, std::string_view segment, std::string_view word,
                  NonAtomic_Parameter_List_Type& list, std::string_view system, int phase,
                  std::vector<std::string>& unknown) {
  // Clears any earlier error, which is why labels without an entry are collected in unknown: an
  // error set for them would be wiped by the next call.
  Reset_Codes_Error();
  if (ftext::Trim(segment).empty()) {
    Set_NonAtomic_Codes(key, action, word, 0, 0, 0, 0, list, system, phase);
    return;
  }
  std::array<std::string, 30> words;
  int nw = 0;
  Split_Words_Quoted(segment, words, nw);
  nw = std::clamp(nw, 0, 30);
  std::array<bool, 30> is_num{};
  std::array<float, 5> reals{};
  std::array<int, 5> ints{};
  bool any_label = false;
  for (int i = 0; i < nw; ++i) {
    int c = 0;
    GETNUM(words[static_cast<std::size_t>(i)], reals, ints, c);
    // A word counts as a number when GETNUM reads exactly one value from it without an error;
    // otherwise it is a label.
    is_num[static_cast<std::size_t>(i)] = c == 1 && !Strings_Error;
    if (!is_num[static_cast<std::size_t>(i)]) any_label = true;
  }
  Reset_Strings_Error();
  if (!any_label) {
    int c = 0;
    GETNUM(segment, reals, ints, c);
    Reset_Strings_Error();
    if (c < 1 || c > 4) {
      Set_Codes_Error("Maximum of 4 numbers in " + std::string(ftext::Trim(word)));
      return;
    }
    // The numbers are lower, upper, step and condition, in that order. A single number serves as
    // both limits: "0.5" gives lower = upper = 0.5, with step and condition 0.
    float lower = reals[0], upper = c >= 2 ? reals[1] : reals[0];
    float step = c >= 3 ? reals[2] : 0.0f;
    int cond = c >= 4 ? gemlat::Whole_Int(reals[3]) : 0;
    Set_NonAtomic_Codes(key, action, word, lower, upper, step, cond, list, system, phase);
    return;
  }
  for (int i = 0; i < nw; ++i) {
    if (is_num[static_cast<std::size_t>(i)]) continue;
    std::string label = ftext::Upper(ftext::Trim(words[static_cast<std::size_t>(i)]));
    if (phase > 0) {
      std::string pt = Phase_Text(phase);
      // For phase 3 the label "SCALEF" becomes "SCALEF_03", while one that already contains "03"
      // is left alone.
      if (!Contains(label, pt)) label += "_" + pt;
    }
    int entry = 0;
    // The label need only be part of an entry's name, so a shortened label takes the first entry
    // in list order that contains it.
    for (int e = 1; e <= Entry_Count(list) && entry == 0; ++e)
      if (Contains(ftext::Upper(Entry(list, e).Name), label)) entry = e;
    if (entry == 0) {
      unknown.emplace_back(ftext::Trim(words[static_cast<std::size_t>(i)]));
      continue;
    }
    float v[4] = {0, 0, 0, 0};
    int k = 0;
    // Takes the numbers directly after the label, up to the next label. Those beyond the fourth
    // are passed over without an error.
    for (int j = i + 1; j < nw && is_num[static_cast<std::size_t>(j)]; ++j) {
      if (k < 4) {
        int c = 0;
        GETNUM(words[static_cast<std::size_t>(j)], reals, ints, c);
        v[k++] = reals[0];
      }
    }
    Reset_Strings_Error();
    float lower = v[0], upper = k >= 2 ? v[1] : v[0];
    int cond = k >= 4 ? gemlat::Whole_Int(v[3]) : 0;
    Set_NonAtomic_Codes(key, action, Entry(list, entry).Name, lower, upper, v[2], cond, list,
                        system, phase);
    if (Codes_Error) return;
  }
}

}  // namespace

void Read_NonAtomic_Segment(int key, std::string_view action, std::string_view segment,
                            std::string_view word, NonAtomic_Parameter_List_Type& list,
                            std::string_view system, int phase) {
  std::vector<std::string> unknown;
  Read_Segment(key, action, segment, word, list, system, phase, unknown);
  // An error set while reading the segment takes precedence over the message about unknown labels.
  if (!Codes_Error && !unknown.empty()) Set_Codes_Error(Unknown_Labels_Message(unknown));
}

void Read_NonAtomic_Refinement_Codes(const File_Line_List_Type& lines, int first, int last,
                                     NonAtomic_Parameter_List_Type& list,
                                     std::string_view system, int phase) {
  Reset_Codes_Error();
  // An out-of-range phase is treated as 0, meaning no restriction to one phase.
  if (phase < 0 || phase > 99) phase = 0;
  const int nl = std::min<int>(lines.Nlines, static_cast<int>(lines.Line.size()));
  first = std::max(first, 1);
  last = std::min(last, nl);
  std::vector<std::string> segments, unknown;
  for (int l = first; l <= last; ++l) {
    std::string line = ftext::Trimmed_Left(lines.Line[static_cast<std::size_t>(l - 1)]);
    if (line.size() > 132) line.resize(132);
    if (ftext::Trim(line).empty() || line[0] == '!') continue;
    if (std::size_t bang = line.find('!'); bang != std::string::npos) line.resize(bang);
    std::string head = ftext::Lower(line.substr(0, 5));
    // The padding lets a bare "gfix" match, since that keyword is compared with its trailing
    // blank. "gvary" fills all five characters and is passed on as the action "gvar".
    head.resize(5, ' ');
    const bool fix = head == "gfix ", var = head == "gvary";
    if (!fix && !var) continue;
    Cut_First_Word(line);
    int count = 0;
    Split_NonAtomic_Line(ftext::Trim(line), count, segments);
    if (Codes_Error) return;
    for (int s = 0; s < count; ++s) {
      std::string seg = segments[static_cast<std::size_t>(s)];
      std::string word = ftext::Lower(ftext::Trim(seg));
      // The whole trimmed segment, cut to 20 characters, is compared with the keywords, so "cell"
      // standing alone gives key 2. With no match the key stays 0 and the words are treated as
      // labels.
      word = word.substr(0, std::min<std::size_t>(word.size(), 20));
      int key = 0;
      std::string tw(ftext::Trim(word));
      for (std::size_t k = 0; k < kKeywords.size(); ++k)
        if (tw == kKeywords[k]) key = static_cast<int>(k) + 1;
      if (key != 0) Cut_First_Word(seg);
      Read_Segment(key, fix ? "gfix" : "gvar", seg, word, list, var ? system : std::string_view{}, phase,
                   unknown);
      // Ends the reading at once; codes set by earlier segments and lines remain in force.
      if (Codes_Error) return;
    }
  }
  // A misspelt name costs only itself: the others of its line and the lines after it are read.
  if (!unknown.empty()) Set_Codes_Error(Unknown_Labels_Message(unknown));
}

}  // namespace gemlat
