// Sifter: the .red document, its dialog, and its reader and writer.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/kit/message_windows.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/units/text_file.h"
#include "tools/sifter/sifter.h"

namespace sifter {
namespace {

Red_Document g_doc;
Program_State g_state;

// Controls of dialog 102.
enum : int {
  kDialog = 102,
  kCode = 1004, kTitle = 1002, kCell = 1006, kSpaceGroup = 1008, kWave = 1016, kReflections = 1011,
  kBrowse = 1012, kKind = 1014, kTrans = 1019, kFriedel = 1017, kScale = 1045, kPowder = 1024,
  kKvec = 1021, kDomain = 1022, kTwin = 1025, kTwinName = 1027, kTwinKind = 1030, kTwinSpg = 1032,
  kDiffractometer = 1034, kDomains = 1037, kGrid = 1038, kUb = 1042, kTwinTrf = 1043,
};
const int kTwin_Controls[] = {1026, 1033, 1029, 1031, 1035, 1040, 1041, kTwinName, kDiffractometer,
                              kTwinKind, kTwinSpg, kDomains, kGrid, kUb, kTwinTrf};

// Numbers written with a format, without trailing blanks.
template <class... A>
std::string Text(std::string_view fmt, const A&... a) {
  return ftext::Trim_Line(fortio::Format(fmt, a...));
}

// A line of the file (of_file) whose values a decimal comma would make more than are read
// ("SCALE 0,5" reads 0 and leaves 5) is refused: the values read from it are no values the
// user wrote.
bool Read_Free(const std::string& text, int n, float* v, std::string* why = nullptr, bool of_file = false) {
  fortio::Targets t;
  for (int i = 0; i < n; ++i) {
    v[i] = std::numeric_limits<float>::quiet_NaN();
    t.Add(v[i]);
  }
  fortio::String_Source src(text);
  fortio::List_Rest rest;
  if (const fortio::Status st = fortio::Read_List_Each_Records(src, t.view(), &rest); !st.ok()) {
    if (why) *why = fortio::List_Failure_Why(st);
    return false;
  }
  if (of_file && fortio::Has_Digit_Comma(rest.record)) {
    const std::size_t left = fortio::Count_List_Numbers(rest.rest) + rest.repeated;
    if (left > 0) {
      if (why)
        *why = "it holds " + std::to_string(static_cast<std::size_t>(n) + left) + " values where " + std::to_string(n) +
               (n == 1 ? " is read" : " are read") + ": is a decimal comma meant?";
      return false;
    }
  }
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) {
      if (why) *why = "value " + std::to_string(i + 1) + " is no finite number";
      return false;
    }
  return true;
}

// Numbers for the file: the edit descriptor given, or, when a value does not fit it (the
// field would be asterisks, or fill its field and run into the next one: texts no reader
// takes back), every value in exponent form, short enough for the 132 columns the reader
// takes.
template <std::size_t N>
std::string File_Numbers(std::string_view fmt, const std::array<float, N>& v) {
  std::string t = Text(fmt, v);
  float back[N];
  if (t.find('*') != std::string::npos || !Read_Free(t, static_cast<int>(N), back))
    t = Text("(" + std::to_string(N) + "(1X,1PE12.5))", v);
  return t;
}
std::string File_Number(std::string_view fmt, float v) { return File_Numbers(fmt, std::array<float, 1>{v}); }

std::string Domain_Label(int n) { return "Domain " + std::to_string(n); }

// The text of a line after its key of `key` columns: the writer puts one blank between
// the key and the text, and that blank is no part of the text. Blanks typed before the
// text are, so a save and reload gives back exactly the text saved, and a file read again
// and again keeps it as it is.
std::string Text_After_Key(const std::string& line, std::size_t key) {
  std::string text = ftext::From(line, key);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

// The numbers of a dialog text; false unless exactly n are found.
bool Numbers(const std::string& text, int n, float* out) {
  std::array<float, 32> reals{};
  std::array<int, 32> ints{};
  int count = 0;
  gemlat::GETNUM(text, reals, ints, count);
  if (count != n) return false;
  std::copy(reals.begin(), reals.begin() + n, out);
  return true;
}

void Twin_Controls(bool on) {
  for (int id : kTwin_Controls) kit::WDialogFieldState(id, on ? kit::Field_Enabled : kit::Field_Disabled);
}

// Free-format numbers of a text (a list-directed read); every one of the n must be there
// and finite (a slash or null values leave none unread here).
void Fail(const std::string& message, int end_request) {
  gemlat::Error_Message(message);
  g_state.end_request = end_request;
}

// A line of a .red file as the reader takes it: without its CR, its first 132 characters,
// left-justified.
std::string Red_Line(std::string raw) {
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  return ftext::Left_Line(ftext::Cut(raw, 132));
}
// Its key: the first five characters in upper case, blank-filled; none ("") for an empty
// line or a comment.
std::string Red_Key(const std::string& line) {
  if (line.empty() || line[0] == '!') return {};
  std::string key = ftext::Upper(ftext::Cut(line, 5));
  key.resize(5, ' ');
  return key;
}
// The item of a line of a TWIN block: its first eight characters as they stand; none for an
// empty line or a comment ("!" or "#").
std::string Twin_Item(const std::string& line) {
  if (line.empty() || line[0] == '!' || line[0] == '#') return {};
  return ftext::Cut(line, 8);
}

// ---- Save: the file read, with what the form changed.
//
// A file holds lines the form does not show (comments, STATI, WARN, keys of other versions,
// TWIN_rot lines) and writes the ones it shows in its own way. Save keeps every line of a
// key the form left as it was, as the file had it, and puts the form's record in place of
// the lines of a key it changed: at the last of them (sifterc takes the last), the others
// dropped; a key new to the file goes before the first line of a key the writer puts after
// it. The first three lines are the title, the reflection file and the output code, as
// sifterc reads them by their place.

// One key's lines: a record, or a whole TWIN block (its TWIN line first).
struct Unit {
  std::string key;
  std::vector<std::string> lines;
};

// The units the lines of a file make at its top level.
std::vector<Unit> File_Units(const std::vector<std::string>& lines) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Red_Line(lines[i]);
    std::string key = Red_Key(line);
    // A name line without a blank gives the reader no name: the form does not hold it.
    if ((key == "INPFI" || key == "OUTFI") && ftext::Left_Line(lines[i]).find(' ') == std::string::npos) key = "?" + key;
    Unit u{key, {lines[i]}};
    if (key == "TWIN ")
      while (i + 1 < lines.size()) {
        u.lines.push_back(lines[++i]);
        if (Twin_Item(Red_Line(lines[i])) == "TWIN_end") break;
      }
    units.push_back(std::move(u));
  }
  return units;
}
// The units of a TWIN block after its TWIN line, by item.
std::vector<Unit> Block_Units(const std::vector<std::string>& block) {
  std::vector<Unit> units;
  for (std::size_t i = 1; i < block.size(); ++i) units.push_back({Twin_Item(Red_Line(block[i])), {block[i]}});
  return units;
}

// What the writer writes for each key, in its order.
using Records = std::vector<Unit>;
Records Writer_Records(const std::vector<Unit>& units) {
  Records r;
  for (const Unit& u : units) {
    if (!r.empty() && r.back().key == u.key) r.back().lines.insert(r.back().lines.end(), u.lines.begin(), u.lines.end());
    else r.push_back(u);
  }
  return r;
}
const std::vector<std::string>* Lines_Of(const Records& r, const std::string& key) {
  for (const Unit& u : r)
    if (u.key == key) return &u.lines;
  return nullptr;
}

// The file's units with the changes between the writer's records of the document read and
// of the form; `order` is the writer's order of the keys the form holds.
std::vector<Unit> Merge_Units(const std::vector<Unit>& file, const Records& read, const Records& now,
                              const std::vector<std::string>& order,
                              const std::function<std::vector<std::string>(const Unit&, const std::string&)>& replace) {
  auto rank = [&](const std::string& key) {
    const auto it = std::find(order.begin(), order.end(), key);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
  };
  static const std::vector<std::string> none;
  auto lines = [&](const Records& r, const std::string& key) -> const std::vector<std::string>& {
    const auto* l = Lines_Of(r, key);
    return l ? *l : none;
  };
  auto changed = [&](const std::string& key) { return lines(read, key) != lines(now, key); };
  std::vector<int> last(order.size(), -1);
  int last_held = -1;
  for (std::size_t i = 0; i < file.size(); ++i)
    if (const int k = rank(file[i].key); k >= 0) {
      last[static_cast<std::size_t>(k)] = static_cast<int>(i);
      last_held = static_cast<int>(i);
    }
  // Keys the form gives that the file has not: before the first unit of a key written after
  // them, or after the last unit of a key the form holds.
  std::vector<std::vector<Unit>> before(file.size() + 1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (last[k] >= 0 || !changed(order[k]) || lines(now, order[k]).empty()) continue;
    std::size_t at = static_cast<std::size_t>(last_held + 1);
    for (std::size_t i = 0; i < file.size(); ++i)
      if (rank(file[i].key) > static_cast<int>(k)) {
        at = i;
        break;
      }
    before[at].push_back({order[k], lines(now, order[k])});
  }
  std::vector<Unit> out;
  for (std::size_t i = 0; i <= file.size(); ++i) {
    out.insert(out.end(), before[i].begin(), before[i].end());
    if (i == file.size()) break;
    const Unit& u = file[i];
    const int k = rank(u.key);
    if (k < 0 || !changed(u.key)) {
      out.push_back(u);
    } else if (last[static_cast<std::size_t>(k)] == static_cast<int>(i)) {
      std::vector<std::string> l = replace(u, u.key);
      if (!l.empty()) out.push_back({u.key, std::move(l)});
    }
  }
  return out;
}

std::vector<Unit> Writer_Units(const std::string& text) { return File_Units(ftext::Text_Lines(text)); }

}  // namespace

std::string Merged_Red_Text(const std::string& file, const std::string& read, const std::string& now) {
  static const std::vector<std::string> order = {"TITLE", "INPFI", "OUTFI", "CELL ", "SPGR ", "WAVE ", "HKL_T", "TRANS",
                                                 "NFRDL", "SCALE", "POWDE", "EPSIL", "KVEC ", "DOMAI", "TWIN "};
  static const std::vector<std::string> items = {"TWIN_nam", "TWIN_typ", "TWIN_trf", "TWIN_mat",
                                                 "TWIN_ubm", "TWIN_mac", "TWIN_spg", "TWIN_end"};
  // The file as its reader takes it: a block of NULs that ends it (a file not written whole)
  // ends its text, and is not written back.
  const std::size_t tail = ftext::Nul_Tail(file);
  const std::vector<Unit> units = File_Units(ftext::Text_Lines(tail == std::string::npos ? file : file.substr(0, tail)));
  const Records read_r = Writer_Records(Writer_Units(read)), now_r = Writer_Records(Writer_Units(now));
  auto count = [&](const std::string& key) {
    return std::count_if(units.begin(), units.end(), [&](const Unit& u) { return u.key == key; });
  };
  auto replace = [&](const Unit& u, const std::string& key) -> std::vector<std::string> {
    const auto* l = Lines_Of(now_r, key);
    if (!l) return {};
    if (key != "TWIN " || count(key) != 1) return *l;
    // The one block of the file: its lines merged item by item, its TWIN line kept.
    const auto* was = Lines_Of(read_r, key);
    const std::vector<std::string> empty;
    const Records read_items = Writer_Records(Block_Units(was ? *was : empty)), now_items = Writer_Records(Block_Units(*l));
    std::vector<std::string> block{u.lines.front()};
    for (const Unit& b : Merge_Units(Block_Units(u.lines), read_items, now_items, items,
                                     [&](const Unit&, const std::string& item) {
                                       const auto* n = Lines_Of(now_items, item);
                                       return n ? *n : std::vector<std::string>{};
                                     }))
      block.insert(block.end(), b.lines.begin(), b.lines.end());
    return block;
  };
  // The first three lines by their place: the file's own line of the key when the form left
  // it and the file has one; the file's line in that place when it is no line the form
  // holds (sifterc takes the title, and the names after six columns, whatever the line
  // says); the form's record otherwise.
  std::vector<bool> used(units.size(), false);
  std::vector<Unit> out;
  const char* const first[] = {"TITLE", "INPFI", "OUTFI"};
  for (std::size_t place = 0; place < 3; ++place) {
    const std::string key = first[place];
    const auto* r = Lines_Of(read_r, key);
    const auto* n = Lines_Of(now_r, key);
    const bool left = r && n && *r == *n;
    const auto own = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return u.key == key; });
    // Units before a block are the file's lines one by one.
    const bool in_place = place < units.size() && units[place].lines.size() == 1 &&
                          std::none_of(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(place),
                                       [](const Unit& u) { return u.lines.size() != 1; });
    if (left && own != units.end() && count(key) == 1) {
      out.push_back(*own);
      used[static_cast<std::size_t>(own - units.begin())] = true;
    } else if (left && own == units.end() && in_place && !used[place] &&
               std::find(order.begin(), order.end(), units[place].key) == order.end()) {
      out.push_back(units[place]);
      used[place] = true;
    } else if (n) {
      out.push_back({key, *n});
    }
  }
  std::vector<Unit> rest;
  for (std::size_t i = 0; i < units.size(); ++i)
    if (!used[i] && units[i].key != "TITLE" && units[i].key != "INPFI" && units[i].key != "OUTFI") rest.push_back(units[i]);
  const std::vector<std::string> held(order.begin() + 3, order.end());
  const std::vector<Unit> merged = Merge_Units(rest, read_r, now_r, held, replace);
  out.insert(out.end(), merged.begin(), merged.end());
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (const std::string& l : out[i].lines) text += l + "\n";
    // A block that ran to the end of the file ends where lines follow it.
    if (out[i].key == "TWIN " && i + 1 < out.size() && Twin_Item(Red_Line(out[i].lines.back())) != "TWIN_end")
      text += "TWIN_end \n";
  }
  return text;
}

Red_Document& Document() { return g_doc; }
Program_State& State() { return g_state; }

void Clear_Red_Document() {
  g_doc = Red_Document{};
  g_state.file_text.clear();
  g_state.file_source.clear();
}

void Register_Sifter_Resources() {
  using namespace kit;
  std::vector<std::string> kinds = {
      "h, k, l, F^2, sigma(F^2) (Shelx Format, HKL_T=0)",
      "h, k, l, Int, Sigma (Free Format, HKL_T=1)",
      "Numor, h, k, l, Int, Sigma, Gamma, Nu, Phi (VARN7 - R55,Two lines/reflection, HKL_T=2)",
      "h, k, l, Int, Sigma, Code, 2Theta, Omega, Chi, Phi (Rivano,HKL_T=3)",
      "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (VARN7 - hkl Integers, HKL_T=4)",
      "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (VARN7 - hkl reals, HKL_T=5)",
      "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (VARN7 - 8K9, HKL_T=6)",
      "h, k, l, F^2, Sigma(F^2), Code,  Lambda, 2Theta, Absorpt, Tbar (SXD-ISIS, HKL_T=7)",
      "Flipping Ratios - R5 (HKL_T=8)",
      "Numor,h,k,l,F2,SF2,Gamma,Omega,Chi,Phi (Quenta, HKL_T=9)"};
  static const std::vector<Dialog_Resource> dialogs = {
      {.id = kDialog,
       .caption = "",
       .rows = {{.id = 1003, .kind = Ctl_Group_Box, .caption = "CodeFile"},
                {.id = kCode, .kind = Ctl_Edit, .rows = 40},
                {.id = 1028, .kind = Ctl_Group_Box, .caption = "General Information"},
                {.id = 1001, .kind = Ctl_Label, .caption = "Title:"},
                {.id = kTitle, .kind = Ctl_Edit, .rows = 80},
                {.id = 1005, .kind = Ctl_Label, .caption = "Cell Parameters:"},
                {.id = kCell, .kind = Ctl_Edit},
                {.id = 1007, .kind = Ctl_Label, .caption = "Space Group:"},
                {.id = kSpaceGroup, .kind = Ctl_Edit, .rows = 60},
                {.id = 1015, .kind = Ctl_Label, .caption = "Wavelength:"},
                {.id = kWave, .kind = Ctl_Real_Edit, .caption = ""},
                {.id = kPowder, .kind = Ctl_Check_Box,
                 .caption = "Create Output File for Powder Pattern Simulation in Rivano"},
                {.id = 1009, .kind = Ctl_Group_Box, .caption = "Reflections Information"},
                {.id = 1010, .kind = Ctl_Label, .caption = "File:"},
                {.id = kReflections, .kind = Ctl_Edit, .rows = 256},
                {.id = kBrowse, .kind = Ctl_Push_Button, .caption = "Browse..."},
                {.id = 1013, .kind = Ctl_Label, .caption = "Format:"},
                {.id = kKind, .kind = Ctl_Menu, .items = kinds, .value = 1},
                {.id = 1018, .kind = Ctl_Label, .caption = "Transf. Matrix:"},
                {.id = kTrans, .kind = Ctl_Edit},
                {.id = kFriedel, .kind = Ctl_Check_Box, .caption = "Friedel Law is satisfied", .value = 1},
                {.id = 1044, .kind = Ctl_Label, .caption = "Scale Factor:"},
                {.id = kScale, .kind = Ctl_Real_Edit, .caption = ""},
                {.id = 1036, .kind = Ctl_Group_Box, .caption = "Magnetic Information"},
                {.id = 1020, .kind = Ctl_Label, .caption = "K-vector:"},
                {.id = kKvec, .kind = Ctl_Edit},
                {.id = kDomain, .kind = Ctl_Check_Box, .caption = "Average K-domains"},
                {.id = 1023, .kind = Ctl_Group_Box, .caption = "TWIN Information"},
                {.id = kTwin, .kind = Ctl_Check_Box, .caption = "Twin"},
                {.id = 1026, .kind = Ctl_Label, .caption = "Name:"},
                {.id = kTwinName, .kind = Ctl_Edit, .rows = 80},
                {.id = 1033, .kind = Ctl_Label, .caption = "Diffractometer:"},
                {.id = kDiffractometer, .kind = Ctl_Edit, .rows = 20},
                {.id = 1029, .kind = Ctl_Label, .caption = "Type:"},
                {.id = kTwinKind, .kind = Ctl_Menu, .items = {"Type 1", "Type 2", "Type 3"}, .value = 1},
                {.id = 1031, .kind = Ctl_Label, .caption = "Space Group:"},
                {.id = kTwinSpg, .kind = Ctl_Edit, .rows = 40},
                {.id = 1035, .kind = Ctl_Label, .caption = "N. Domains:"},
                {.id = kDomains, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 24, .value = 0},
                {.id = kGrid, .kind = Ctl_Grid, .columns = {{.kind = Col_String, .caption = ""}}, .rows = 5},
                {.id = 1040, .kind = Ctl_Label, .caption = "UB-Matrix:"},
                {.id = kUb, .kind = Ctl_Edit},
                {.id = 1041, .kind = Ctl_Label, .caption = "UB-Matrix Transformation:"},
                {.id = kTwinTrf, .kind = Ctl_Edit},
                {.id = 9, .kind = Ctl_Push_Button, .caption = "Help"}},
       .width = 520,
       .height = 400},
      {.id = 103,
       .caption = "About...",
       .rows = {{.id = 1031, .kind = Ctl_Label, .caption = "GUI sifterc Program"},
                {.id = 1032, .kind = Ctl_Label, .caption = "Version"},
                {.id = 1033, .kind = Ctl_Label, .caption = "Authors:"},
                {.id = 1034, .kind = Ctl_Label, .caption = "The Rivano Suite developers"},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default}},
       .width = 200,
       .height = 100}};
  Register_Dialogs(dialogs);
}

void Show_Red_Document() {
  const Red_Document& d = g_doc;
  kit::WDialogSelect(kDialog);
  kit::WDialogPutString(kCode, d.code);
  kit::WDialogPutString(kTitle, d.title);
  kit::WDialogPutCheckBox(kPowder, d.powder ? 1 : 0);
  kit::WDialogPutString(kCell, d.has_cell ? Text("(3F12.6,2X,3F12.4)", d.cell) : std::string());
  kit::WDialogPutString(kSpaceGroup, d.space_group);
  // A wavelength or scale factor the file does not give is shown blank and written only
  // once the user types one.
  if (d.has_wave) kit::WDialogPutReal(kWave, d.wave, "(f12.5)");
  else kit::WDialogPutString(kWave, "");
  kit::WDialogPutString(kReflections, d.reflection_file);
  kit::WDialogPutOption(kKind, std::clamp(d.kind, 0, 9) + 1);
  kit::WDialogPutString(kTrans, d.has_trans ? Text("(9F12.4)", d.trans) : std::string());
  kit::WDialogPutCheckBox(kFriedel, d.friedel ? 1 : 0);
  if (d.has_scale) kit::WDialogPutReal(kScale, d.scale, "(g12.4)");
  else kit::WDialogPutString(kScale, "");
  kit::WDialogPutString(kKvec, d.has_kvec ? Text("(3F10.4)", d.kvec) : std::string());
  if (!d.domain) kit::WDialogPutCheckBox(kDomain, 0);
  else if (d.has_kvec) kit::WDialogPutCheckBox(kDomain, 1);
  const int n = std::clamp(d.n_domains, 0, Max_Domains);
  kit::WGridRows(kGrid, std::max(n, 3));
  // rows without a domain of the file keep the labels the grid starts with
  for (int r = n + 1; r <= std::min(std::max(n, 3), 5); ++r) kit::WGridLabelRow(kGrid, r, Domain_Label(r));
  if (!d.twin) {
    kit::WDialogPutCheckBox(kTwin, 0);
    Twin_Controls(false);
    return;
  }
  kit::WDialogPutCheckBox(kTwin, 1);
  Twin_Controls(true);
  kit::WDialogPutString(kTwinName, d.twin_name);
  kit::WDialogPutString(kDiffractometer, d.diffractometer);
  kit::WDialogPutOption(kTwinKind, std::clamp(d.twin_kind, 1, 3));
  if (d.has_twin_spg) kit::WDialogPutString(kTwinSpg, d.twin_spg);
  if (d.has_ub) kit::WDialogPutString(kUb, Text("(9F10.4)", d.ub));
  if (d.has_twin_trf) kit::WDialogPutString(kTwinTrf, Text("(9F10.4)", d.twin_trf));
  kit::WDialogPutInteger(kDomains, n);
  if (n == 0) {
    kit::WDialogFieldState(kGrid, kit::Field_Disabled);
    return;
  }
  kit::WDialogFieldState(kGrid, kit::Field_Enabled);
  for (int r = 1; r <= std::max(n, 3); ++r) {
    if (r <= n) {
      kit::WGridLabelRow(kGrid, r, Domain_Label(r));
      kit::WGridStateCell(kGrid, 1, r, kit::Field_Enabled);
      kit::WGridPutCellString(kGrid, 1, r, Text("(9F10.4)", d.domain_matrix[r - 1]));
    } else {
      kit::WGridLabelRow(kGrid, r, r <= 5 ? Domain_Label(r) : "");
      kit::WGridStateCell(kGrid, 1, r, kit::Field_Disabled);
    }
  }
}

void Handle_Field_Change(int first, int second) {
  kit::WDialogSelect(kDialog);
  if (first == kKvec) {
    std::string text;
    kit::WDialogGetString(kKvec, text);
    float k[3];
    g_doc.has_kvec = Numbers(text, 3, k);
  }
  for (int command : {40004, 40005, 40008}) kit::WMenuSetState(command, kit::Menu_Enabled, 1);   // Save As, Save, Run
  if (first != second) return;
  if (first == kDomain) {
    int on = 0;
    kit::WDialogGetCheckBox(kDomain, on);
    if (!on || !g_doc.has_kvec) kit::WDialogPutCheckBox(kDomain, 0);
  } else if (first == kTwin) {
    int on = 0;
    kit::WDialogGetCheckBox(kTwin, on);
    Twin_Controls(on != 0);
    if (on) {
      const int n = g_doc.n_domains;
      for (int r = 1; r <= std::max(n, 3); ++r) {
        kit::WGridLabelRow(kGrid, r, r <= n ? Domain_Label(r) : "");
        kit::WGridStateCell(kGrid, 1, r, r <= n ? kit::Field_Enabled : kit::Field_Disabled);
      }
    }
  } else if (first == kDomains) {
    int m = 0;
    kit::WDialogGetInteger(kDomains, m);
    m = std::clamp(m, 0, Max_Domains);
    const int n = g_doc.n_domains;
    if (m == 0 && n == 0) return;
    if (m < n) {
      if (m < 3 && n <= 3) {
        kit::WGridPutCellString(kGrid, 1, n, "");
        kit::WGridStateCell(kGrid, 1, n, kit::Field_Disabled);
        kit::WGridLabelRow(kGrid, n, "");
      } else {
        kit::WGridDeleteRows(kGrid, n, 1);
      }
    } else if (m > n) {
      if (m > kit::Grid_Rows(kGrid)) kit::WGridRows(kGrid, std::max(m, 3));
      kit::WDialogFieldState(kGrid, kit::Field_Enabled);
      kit::WGridStateCell(kGrid, 1, m, kit::Field_Enabled);
      kit::WGridLabelRow(kGrid, m, Domain_Label(m));
    }
    g_doc.n_domains = m;
  }
}

void Take_Red_Document() {
  Red_Document& d = g_doc;
  kit::WDialogSelect(kDialog);
  std::string text;
  int check = 0;
  kit::WDialogGetString(kCode, text);
  d.code = ftext::Cut(text, 40);
  kit::WDialogGetString(kTitle, text);
  d.title = ftext::Cut(text, 80);
  kit::WDialogGetCheckBox(kPowder, check);
  d.powder = check != 0;
  kit::WDialogGetString(kCell, text);
  if (!Numbers(text, 6, d.cell.data())) {
    d.has_cell = false;
    return Fail("Bad Cell Parameters were introduced!", 1);
  }
  d.has_cell = true;
  kit::WDialogGetString(kSpaceGroup, text);
  d.space_group = ftext::Cut(text, 60);
  kit::WDialogGetString(kWave, text);
  kit::Kit_Clear_Error();
  if (!ftext::Trim_Line(text).empty()) kit::WDialogGetReal(kWave, d.wave);
  d.has_wave = !ftext::Trim_Line(text).empty() && kit::Kit_Error() == 0;
  kit::WDialogGetString(kReflections, text);
  d.reflection_file = ftext::Cut(text, 256);
  int option = 1;
  kit::WDialogGetMenu(kKind, option);
  d.kind = std::clamp(option, 1, 10) - 1;
  kit::WDialogGetString(kTrans, text);
  if (ftext::Trim_Line(text).empty()) {
    d.has_trans = false;
  } else if (!Numbers(text, 9, d.trans.data())) {
    d.has_trans = false;
    return Fail("Incorrect Transformation Matrix!", 1);
  } else {
    d.has_trans = true;
  }
  kit::WDialogGetCheckBox(kFriedel, check);
  d.friedel = check != 0;
  kit::WDialogGetString(kScale, text);
  kit::Kit_Clear_Error();
  if (!ftext::Trim_Line(text).empty()) kit::WDialogGetReal(kScale, d.scale);
  d.has_scale = !ftext::Trim_Line(text).empty() && kit::Kit_Error() == 0;
  kit::WDialogGetString(kKvec, text);
  if (ftext::Trim_Line(text).empty()) {
    d.has_kvec = false;
  } else if (!Numbers(text, 3, d.kvec.data())) {
    d.has_kvec = false;
    return Fail("Incorrect Propagation Vector!", 1);
  } else {
    d.has_kvec = true;
    kit::WDialogGetCheckBox(kDomain, check);
    d.domain = check != 0;
  }
  kit::WDialogGetCheckBox(kTwin, check);
  if (!check) {
    d.twin = false;
    return;
  }
  kit::WDialogGetString(kTwinName, text);
  d.twin_name = ftext::Cut(text, 80);
  kit::WDialogGetString(kDiffractometer, text);
  d.diffractometer = ftext::Cut(text, 20);
  kit::WDialogGetString(kTwinSpg, text);
  d.has_twin_spg = !ftext::Trim_Line(text).empty();
  d.twin_spg = d.has_twin_spg ? ftext::Cut(text, 40) : std::string();
  kit::WDialogGetMenu(kTwinKind, option);
  d.twin_kind = std::clamp(option, 1, 3);
  int n = 0;
  kit::WDialogGetInteger(kDomains, n);
  d.n_domains = std::clamp(n, 0, Max_Domains);
  for (int r = 1; r <= d.n_domains; ++r) {
    kit::WGridGetCellString(kGrid, 1, r, text);
    text = ftext::Cut(text, 120);
    if (ftext::Trim_Line(text).empty()) d.domain_matrix[r - 1] = {};
    else if (!Numbers(text, 9, d.domain_matrix[r - 1].data())) return Fail("Bad TWIN Matrix parameters!", 1);
  }
  kit::WDialogGetString(kUb, text);
  d.has_ub = false;
  if (ftext::Trim_Line(text).empty()) d.ub = {};
  else if (!Numbers(text, 9, d.ub.data())) return Fail("Bad UB Matrix parameters!", 1);
  else d.has_ub = true;
  kit::WDialogGetString(kTwinTrf, text);
  d.has_twin_trf = false;
  if (ftext::Trim_Line(text).empty()) d.twin_trf = {};
  // A bad field cancels the save like the others do; the program goes on.
  else if (!Numbers(text, 9, d.twin_trf.data())) return Fail("Bad UB-Tranf Vector parameters!", 1);
  else d.has_twin_trf = true;
  d.twin = true;
}

void Load_Red_Document() {
  const std::string name = g_state.file_name;
  if (!osys::File_Exists(name)) return Fail("Cannot Found the Input sifterc File " + name + "!", -1);
  std::string whole;
  if (!units::Read_Whole_Text(name, whole)) return Fail("Open procedure was impossible for the Input sifterc File " + name + "!", -1);
  std::istringstream in(whole);
  // The file is read into a document of its own: one that cannot be read leaves the
  // document shown as it was, and the box names the file and the line.
  Red_Document d;
  std::string raw;
  int number = 0;
  bool not_text = false;
  std::string source;
  auto next = [&](std::string& line) {
    if (not_text || !ftext::Get_Line(in, raw)) return false;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    source += raw + "\n";
    not_text = std::any_of(raw.begin(), raw.end(), [](unsigned char c) { return c < 32 && c != '\t'; });
    line = Red_Line(raw);
    return !not_text;
  };
  auto fail = [&](const std::string& message) {
    Fail("The file " + name + ", line " + std::to_string(number) + ": " + message, -1);
  };
  std::string why;   // why the values of a line do not read
  auto bad_value = [&](const std::string& line) {
    fail("A value cannot be read in the line: " + ftext::Trim_Line(line) + (why.empty() ? std::string() : " (" + why + ")"));
  };
  std::string line;
  int keywords = 0;
  while (next(line)) {
    const std::string key = Red_Key(line);
    if (key.empty()) continue;
    const auto blank = line.find(' ');
    float v[9];
    static const char* const kKeys[] = {"TITLE", "INPFI", "OUTFI", "KVEC ", "TRANS", "SCALE", "EPSIL", "SPGR ",
                                        "NFRDL", "CELL ", "WAVE ", "HKL_T", "WARN ", "POWDE", "DOMAI", "TWIN "};
    if (std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys)) ++keywords;
    if (key == "TITLE") {
      d.title = ftext::Cut(Text_After_Key(line, 5), 80);
    } else if (key == "INPFI" || key == "OUTFI") {
      // A name is taken from the whole line, not its first 132 columns: the field holds 256
      // characters, and sifterc reads them all.
      const std::string whole = ftext::Left_Line(raw);
      const auto gap = whole.find(' ');
      if (gap == std::string::npos) continue;
      (key == "INPFI" ? d.reflection_file : d.output_code) = ftext::Cut(ftext::Trim_Line(ftext::Left_Line(whole.substr(gap))), 256);
      // The code field is what OUTFIL is written from: it starts as the file's output code,
      // so saving a file read in keeps the code its runs are named by.
      if (key == "OUTFI") d.code = ftext::Cut(d.output_code, 40);
    } else if (key == "KVEC ") {
      if (!Read_Free(ftext::From(line, 5), 3, v, &why, true)) return fail("Error reading the propagation vector! (" + why + ")");
      std::copy(v, v + 3, d.kvec.begin());
      d.has_kvec = true;
    } else if (key == "TRANS") {
      if (!Read_Free(blank == std::string::npos ? std::string() : line.substr(blank), 9, v, &why, true))
        return bad_value(line);
      std::copy(v, v + 9, d.trans.begin());
      d.has_trans = true;
    } else if (key == "SCALE" || key == "EPSIL") {
      if (!Read_Free(ftext::From(line, 6), 1, v, &why, true)) return bad_value(line);
      (key == "SCALE" ? d.scale : d.epsil) = v[0];
      (key == "SCALE" ? d.has_scale : d.has_epsil) = true;
    } else if (key == "SPGR ") {
      d.space_group = ftext::Cut(Text_After_Key(line, 4), 60);
    } else if (key == "NFRDL") {
      d.friedel = false;
    } else if (key == "CELL ") {
      if (!Read_Free(ftext::From(line, 5), 6, v, &why, true)) return bad_value(line);
      std::copy(v, v + 6, d.cell.begin());
      d.has_cell = true;
    } else if (key == "WAVE ") {
      if (!Read_Free(ftext::From(line, 5), 1, v, &why, true)) return bad_value(line);
      d.wave = v[0];
      d.has_wave = true;
    } else if (key == "HKL_T") {
      int k = 0;
      fortio::Targets t(k);
      fortio::String_Source src(ftext::From(line, 5));
      if (!fortio::Read_List_Records(src, t.view()).ok() || k < 0 || k > 9) return bad_value(line);
      d.kind = k;
    } else if (key == "WARN ") {
      if (!Read_Free(ftext::From(line, 5), 1, v, &why, true)) return bad_value(line);
    } else if (key == "POWDE") {
      d.powder = true;
    } else if (key == "DOMAI") {
      d.domain = true;
    } else if (key == "TWIN ") {
      d.n_domains = 0;
      while (next(line)) {
        const std::string item = Twin_Item(line);
        if (item.empty()) continue;
        std::string value = Text_After_Key(line, 8);
        if (const auto bang = value.find('!'); bang != std::string::npos) value = value.substr(0, bang);
        value = ftext::Trim_Line(value);
        if (item == "TWIN_end") break;
        if (item == "TWIN_nam") {
          d.twin_name = ftext::Cut(Text_After_Key(line, 8), 80);
        } else if (item == "TWIN_typ") {
          int k = 0;
          fortio::Targets t(k);
          fortio::String_Source src(value);
          if (!fortio::Read_List_Records(src, t.view()).ok())
            return fail("Error reading the TWIN law file, item: TWIN_typ");
          if (k < 1 || k > 3) return fail("Illegal TWIN_typ: It should be 1,2 or 3!");
          d.twin_kind = k;
        } else if (item == "TWIN_trf" || item == "TWIN_mat" || item == "TWIN_ubm") {
          if (!Read_Free(value, 9, v)) return fail("Error reading the TWIN law file, item: " + item);
          if (item == "TWIN_trf") {
            std::copy(v, v + 9, d.twin_trf.begin());
            d.has_twin_trf = true;
          } else if (item == "TWIN_ubm") {
            std::copy(v, v + 9, d.ub.begin());
            d.has_ub = true;
          } else {
            if (d.n_domains >= Max_Domains) return fail("The twin law holds more than 24 domains!");
            std::copy(v, v + 9, d.domain_matrix[d.n_domains++].begin());
          }
        } else if (item == "TWIN_mac") {
          d.diffractometer = ftext::Cut(value, 20);
        } else if (item == "TWIN_spg") {
          d.twin_spg = ftext::Cut(value, 40);
          d.has_twin_spg = true;
        }
      }
      d.twin = true;
    }
  }
  if (not_text) return fail("the line holds characters that are not text");
  if (keywords == 0)
    return Fail("The file " + name + " is not a sifterc input file: it has no TITLE, INPFIL, OUTFIL, CELL, SPGR or HKL_T line", -1);
  g_doc = d;
  g_state.file_text = Red_Document_Text(d);
  g_state.file_source = source;
}

std::string Red_Document_Text(const Red_Document& d) {
  std::string t;
  auto put = [&](const std::string& record) { t += record + "\n"; };
  put("TITLE " + ftext::Trim_Line(d.title));
  put("INPFIL " + ftext::Trim_Line(d.reflection_file));
  put("OUTFIL " + ftext::Trim_Line(d.code));
  if (d.has_cell) put("CELL " + File_Numbers("(3F12.6,3F12.4)", d.cell));
  if (!ftext::Trim_Line(d.space_group).empty()) put("SPGR " + ftext::Trim_Line(d.space_group));
  if (d.has_wave) put("WAVE " + File_Number("(F12.5)", d.wave));
  put(fortio::Format("(A,I4)", "HKL_T ", d.kind));
  if (d.has_trans) put("TRANSF " + File_Numbers("(9F12.4)", d.trans));
  if (!d.friedel) put("NFRDL ");
  if (d.has_scale) put(fortio::Format("(A,G12.4)", "SCALE ", d.scale));
  if (d.powder) put("POWDER ");
  if (d.has_epsil) put("EPSIL " + File_Number("(F12.4)", d.epsil));
  if (d.has_kvec) put("KVEC " + File_Numbers("(3F12.4)", d.kvec));
  if (d.domain) put("DOMAIN ");
  if (d.twin) {
    put("TWIN ");
    put("TWIN_nam " + ftext::Trim_Line(d.twin_name));
    put(fortio::Format("(A,I4)", "TWIN_typ ", std::clamp(d.twin_kind, 1, 3)));   // as the dialog shows it
    if (d.has_twin_trf) put("TWIN_trf " + File_Numbers("(9F12.4)", d.twin_trf));
    for (int n = 0; n < std::clamp(d.n_domains, 0, Max_Domains); ++n)
      put("TWIN_mat " + File_Numbers("(9F12.4)", d.domain_matrix[n]));
    if (d.has_ub) put("TWIN_ubm " + File_Numbers("(9F12.4)", d.ub));
    put("TWIN_mac " + ftext::Trim_Line(d.diffractometer));
    if (d.has_twin_spg) put("TWIN_spg " + ftext::Trim_Line(d.twin_spg));
    put("TWIN_end ");
  }
  return t;
}

void Save_Red_Document() {
  const std::string form = Red_Document_Text(g_doc);
  const std::string text = Merged_Red_Text(g_state.file_source, g_state.file_text, form);
  if (!osys::Write_File_Atomically(g_state.file_name, text)) {
    // The program goes on, so what the dialog holds is not lost.
    Fail("Save procedure was impossible for the Input sifterc File!", 1);
  } else {
    g_state.file_text = form;
    g_state.file_source = text;
  }
}

}  // namespace sifter
