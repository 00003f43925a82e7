#include "refine/pcr/written_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> w;
  std::istringstream in{std::string(line)};
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

bool Comment(const std::string& l) {
  const std::size_t at = l.find_first_not_of(' ');
  return at == std::string::npos || l[at] == '!';
}

// A comment line that names the lines after it: more than "!" and dashes, and not one of the
// writer's comments that carry a value of the run (the chi-square, the files of the run).
bool Heading(const std::string& l) {
  const std::size_t bang = l.find('!');
  if (bang == std::string::npos || l.find_first_not_of("! -", bang) == std::string::npos) return false;
  return l.find("Current global Chi2") == std::string::npos && l.find("Files => DAT-file") == std::string::npos;
}

// The head of a phase block ("!  Data for PHASE number:   2  ==> Current R_Bragg ..."): the
// R-factor it shows is the run's.
bool Phase_Head(const std::string& l) { return l.find("Data for PHASE number") != std::string::npos; }

// The field names of a heading comment: its words after the "!" up to one that begins with
// "<", "/" or "(", "->" ending the line; a name loses a closing "." or ":".
std::vector<std::string> Heading_Words(const std::string& heading) {
  std::string h = heading.substr(heading.find('!') + 1);
  if (const std::size_t at = h.find("->"); at != std::string::npos) h.resize(at);
  std::vector<std::string> out;
  for (std::string w : Words(h)) {
    if (w[0] == '<' || w[0] == '/' || w[0] == '(') break;
    while (w.size() > 1 && (w.back() == '.' || w.back() == ':')) w.pop_back();
    out.push_back(w);
  }
  return out;
}

// What of a data line is data: the line before a "!" of a remark and before the writer's
// markers ("<--Space group symbol", "<-Betas", "-> Current calculated value").
std::string Data_Of(const std::string& line) {
  std::string d = line;
  for (const char* mark : {"!", "<-", "->"})
    if (const std::size_t at = d.find(mark); at != std::string::npos) d.resize(at);
  return d;
}

bool Number(const std::string& w, double& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  v = std::strtod(w.c_str(), &end);
  return *end == '\0';
}

bool Real_Word(const std::string& w) {
  double v = 0;
  return Number(w, v) && w.find_first_of(".eE") != std::string::npos;
}

bool Masked(const std::string& w) {
  return w.find(kMasked_Word) != std::string::npos ||
         (!w.empty() && w.find_first_not_of('*') == std::string::npos);
}

// The words of the data of a line without the comment of an atom after its "#".
std::size_t Field_Count(const std::string& line) {
  std::string d = Data_Of(line);
  if (const std::size_t at = d.find('#'); at != std::string::npos) d.resize(at);
  return Words(d).size();
}

// The heading of the block that names a values line: the one the writer marks it with
// (betas, magnetic parameters), else the first that names as many fields as the line holds,
// else the n-th for the n-th pair of lines under the block (values and codes), else the last.
std::size_t Heading_For(const std::vector<std::string>& headings, int under, const std::string& line) {
  if (headings.empty()) return 0;
  auto first_is = [&](std::string_view prefix) -> std::optional<std::size_t> {
    for (std::size_t k = 0; k < headings.size(); ++k) {
      const std::vector<std::string> w = Heading_Words(headings[k]);
      if (!w.empty() && w[0].compare(0, prefix.size(), prefix) == 0) return k;
    }
    return std::nullopt;
  };
  if (line.find("<-Betas") != std::string::npos)
    if (const auto k = first_is("beta")) return *k;
  if (line.find("<-MagPar") != std::string::npos && headings.size() >= 2) return 1;
  const std::size_t n = Field_Count(line);
  for (std::size_t k = 0; k < headings.size(); ++k)
    if (Heading_Words(headings[k]).size() == n) return k;
  const std::size_t pair = static_cast<std::size_t>(under / 2);
  return pair < headings.size() ? pair : headings.size() - 1;
}

}  // namespace

std::vector<Layout_Line> Layout_Lines(const Pcr_Text& t) {
  const std::vector<std::string>& lines = t.Lines();
  const std::vector<std::string>& owners = t.Line_Owners();
  const std::vector<std::vector<std::string>>& given_names = t.Line_Names();
  std::vector<Layout_Line> out;
  std::vector<std::string> headings, atom_headings;
  bool block_open = false;   // the last line was a heading: the next one joins its block
  bool atom_block = false;
  std::map<std::string, int> seen;
  int under = 0;
  std::string last_owner;
  const Layout_Line* values_above = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const std::string owner = i < owners.size() ? owners[i] : std::string();
    const std::vector<std::string> named = i < given_names.size() ? given_names[i] : std::vector<std::string>();
    if (i > 0 && Comment(l)) {
      if (Heading(l)) {
        if (!block_open) headings.clear();
        headings.push_back(Phase_Head(l) ? l.substr(0, l.find("==>")) : l);
        // The headings of an atom list: its "!Atom" heading and those right after it.
        if (l.rfind("!Atom", 0) == 0) {
          atom_headings.clear();
          atom_block = true;
        }
        if (atom_block) atom_headings.push_back(l);
        block_open = true;
        under = 0;
        values_above = nullptr;
      }
      continue;
    }
    block_open = false;
    atom_block = false;
    const bool new_owner = owner != last_owner;
    if (new_owner) {
      under = 0;
      values_above = nullptr;
    }
    last_owner = owner;
    // The first line of an atom is its atom line, under the heading of the atom list, after
    // whatever lines of the atom before it.
    if (new_owner && owner.rfind("of atom ", 0) == 0 && !atom_headings.empty()) headings = atom_headings;
    Layout_Line dl;
    // The first heading of the block stands for it: the heading of the betas of an atom list
    // is written where the run found an anisotropic atom, and the lines are those of their
    // atoms.
    const std::string block = headings.empty() ? std::string() : headings.front() + " | ";
    dl.key = block + "#" + std::to_string(under) + " " + owner;
    dl.key += " @" + std::to_string(seen[dl.key]++);
    dl.owner = owner;
    dl.line = l;
    dl.index = i;
    const std::vector<std::string> w = Words(Data_Of(l));
    double v = 0;
    const bool after_phase_head = under == 0 && !headings.empty() && Phase_Head(headings.back());
    // A line taken whole: the title, a name, a symbol, a command, a file name. An atom line
    // and a line of limits begin with a label or a number and are read field by field.
    const std::vector<std::string> heads =
        !named.empty() ? named
        : headings.empty() ? std::vector<std::string>()
                           : Heading_Words(headings[Heading_For(headings, under, l)]);
    const bool fields = !w.empty() && (Number(w[0], v) || (!heads.empty() && (heads[0] == "Atom" || heads[0] == "Name")));
    if (i == 0 || after_phase_head || !fields) {
      dl.text = true;
      dl.words = {std::string(ftext::Trimmed_Both(l))};
      dl.names = {i == 0 ? "The title" : after_phase_head ? "The name" : named.empty() ? "The line" : named[0]};
      out.push_back(std::move(dl));
      ++under;
      values_above = nullptr;
      continue;
    }
    dl.words = w;
    // The codes line under a values line: numbers alone, no more than the values above, in a
    // block whose lines give their codes in their own words.
    const bool inline_codes = std::find(heads.begin(), heads.end(), "Code") != heads.end();
    bool all_numbers = true;
    for (const std::string& x : w) all_numbers = all_numbers && Number(x, v);
    dl.codes = named.empty() && under % 2 == 1 && values_above && !inline_codes && all_numbers &&
               w.size() <= values_above->words.size();
    if (!named.empty()) {
      dl.names = named;
    } else if (dl.codes) {
      // The codes of the values above, in order: of its reals, or of its words when the
      // counts differ.
      std::vector<std::string> of;
      for (std::size_t k = 0; k < values_above->words.size(); ++k)
        if (Real_Word(values_above->words[k]) && k < values_above->names.size()) of.push_back(values_above->names[k]);
      if (of.size() != w.size()) {
        of.clear();
        for (std::size_t k = 0; k < w.size(); ++k)
          of.push_back(k < values_above->names.size() ? values_above->names[k] : "field " + std::to_string(k + 1));
      }
      for (const std::string& n : of) dl.names.push_back("Code(" + n + ")");
    } else {
      dl.names = heads;
    }
    out.push_back(std::move(dl));
    values_above = out.back().codes ? nullptr : &out.back();
    ++under;
  }
  return out;
}

std::vector<Field_Difference> Field_Differences(const Pcr_Text& given, const Pcr_Text& written) {
  const std::vector<Layout_Line> a = Layout_Lines(given), b = Layout_Lines(written);
  std::map<std::string, const Layout_Line*> in_b;
  for (const Layout_Line& l : b) in_b[l.key] = &l;
  std::set<std::string> in_a;
  std::vector<Field_Difference> out;
  for (const Layout_Line& l : a) {
    in_a.insert(l.key);
    const auto it = in_b.find(l.key);
    if (it == in_b.end()) {
      out.push_back({"", l.owner, std::string(ftext::Trimmed_Both(l.line)), "", true});
      continue;
    }
    const Layout_Line& m = *it->second;
    for (std::size_t k = 0; k < std::max(l.words.size(), m.words.size()); ++k) {
      const std::string x = k < l.words.size() ? l.words[k] : "", y = k < m.words.size() ? m.words[k] : "";
      double u = 0, v = 0;
      if (x == y || Masked(x) || (Number(x, u) && Number(y, v) && u == v)) continue;   // -0.000 is 0.000
      const std::string name = k < m.names.size() ? m.names[k] : k < l.names.size() ? l.names[k] : "field " + std::to_string(k + 1);
      out.push_back({name, l.owner, x.empty() ? "none" : x, y.empty() ? "none" : y, false});
    }
  }
  for (const Layout_Line& l : b)
    if (!in_a.count(l.key)) out.push_back({"", l.owner, "", std::string(ftext::Trimmed_Both(l.line)), true});
  return out;
}

std::string Difference_Note(const Field_Difference& d) {
  const std::string owner = d.owner.empty() ? std::string() : " " + d.owner;
  if (d.line && d.written.empty()) return " => A line" + owner + " of the file is not written: " + d.given;
  if (d.line) return " => A line" + owner + " is written that the file does not give: " + d.written;
  return " => " + d.field + owner + " is written " + d.written + " (the file gave " + d.given + ")";
}

namespace {

// A code of the same parameter whose multiplier is the file's halved, once or more: the
// safeguard of a value that a shift took past its bound.
bool Halved_Multiplier(const std::string& was, const std::string& written) {
  double a = 0, b = 0;
  if (!Number(was, a) || !Number(written, b) || std::abs(b) >= std::abs(a)) return false;
  const double n = std::trunc(std::abs(a) / 10.0), m = std::abs(a) - 10.0 * n;
  for (double h = m / 2; h > 1e-3; h /= 2)
    if (std::abs(std::abs(b) - (10.0 * n + h)) < 1e-3) return true;
  return false;
}

std::optional<Pcr_Text>& Given() {
  static std::optional<Pcr_Text> given;
  return given;
}

}  // namespace

void Mask_Refined_Values() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Pcr_Model& m = Pcr_Model_State();
  auto mask = [nan](Refinable_Block& b) {
    for (std::size_t i = 0; i < b.Value.size(); ++i)
      if (b.Code[i] != 0.0f) b.Value[i] = nan;
  };
  mask(m.Atom_Parameters);
  mask(m.Phase_Pattern_Parameters);
  mask(m.Pattern_Global_Parameters);
  auto& pp = m.Phase_Pattern_Parameters;
  for (int p = 1; p <= lim::NPHT; ++p) {
    Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    for (int q = 1; q <= pp.patterns && q <= lim::NPATT; ++q)
      for (int k = 0; k < 6; ++k)
        if (pp.C(p, phase_slot::Cell + k, q) != 0.0f)
          ph.Constrained_Cell[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(k)] = nan;
    for (std::size_t v = 0; v < ph.Propagation_Vectors.size() && v < ph.Propagation_Vector_Codes.size(); ++v)
      for (std::size_t c = 0; c < 3; ++c)
        if (ph.Propagation_Vector_Codes[v][c] != 0.0f) ph.Propagation_Vectors[v][c] = nan;
  }
  for (auto& set : m.Domain_Sets)
    for (auto& d : set.domains)
      for (std::size_t k = 0; k < 2; ++k)
        if (d.code[k] != 0.0f) d.population[k] = nan;
  for (auto& f : m.Head.Files)
    if (f.Wght.refine) f.Wght.coeff.fill(nan);
  // A search adapts the steps of its parameters; the limits lines name the parameters as the
  // run does.
  auto& par = Dims().Arrays.Refinable_Parameters;
  if (par.DVX.Allocated() && par.NAMPAR.Allocated() && par.ILI.Allocated())
    for (int l = 1; l <= m.Head.Nre && l < par.DVX.Extent(0) && l < par.ILI.Extent(0); ++l) {
      if (std::abs(m.Head.Cry) >= 2) par.DVX(l) = nan;
      const int n = par.ILI(l);
      if (n >= 1 && n <= par.NAMPAR.Extent(0)) par.NAMPAR(n).Set(kMasked_Word);
    }
  // Values the run computes from refined ones: the positions of the atoms of a rigid group
  // and of a phase given by symmetry modes, and the orientation and origin that a satellite
  // group takes from its group.
  const int phases = std::min(m.Phase_Headers_Read, static_cast<int>(lim::NPHT));
  for (int p = 1; p <= phases; ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    const int jbt = std::abs(ph.Jbt);
    // A mode phase named "magphN" after its own number gives its positions to the atoms of the
    // same labels in the later phases.
    if (jbt == 6 && ph.Phase_Name.find("magph" + std::to_string(p)) != std::string::npos) {
      std::set<std::string> labels;
      for (int g = m.Atom_Offset(p) + 1; g <= m.Atom_Offset(p) + ph.Nat; ++g)
        labels.insert(m.Atoms[static_cast<std::size_t>(g - 1)].Label);
      for (int g = m.Atom_Offset(p + 1) + 1; g <= m.Atom_Offset(phases + 1); ++g)
        if (labels.count(m.Atoms[static_cast<std::size_t>(g - 1)].Label))
          for (int s = atom_slot::X; s <= atom_slot::Z; ++s) m.Atom_Parameters.V(g, s) = nan;
    }
    if (jbt != 4 && jbt != 6) continue;
    for (int g = m.Atom_Offset(p) + 1; g <= m.Atom_Offset(p) + ph.Nat; ++g) {
      for (int s = atom_slot::X; s <= atom_slot::Z; ++s) m.Atom_Parameters.V(g, s) = nan;
      if (jbt == 4 && m.Atom_Parameters.V(g, 16) != 0.0f)
        for (int s : {7, 8, 12, 13, 14, 15}) m.Atom_Parameters.V(g, s) = nan;
    }
  }
}

bool Editor_Layout(Pcr_Text& out, bool masked) {
  if (!units::Inquire_Unit(kPcrUnit).opened) return false;
  const bool editor = Editor_Model_Build();
  if (!editor) Enter_Editor_Model_Build();
  // The run takes as many patterns as its dimensions allow: so does this reading.
  Dims().Pattern_Limit = lim::NPATT;
  bool ok = Read_Control_File_Editor();
  if (ok) {
    // The file's Furth of a phase given by modes, which the reader sets to their count, and
    // the cell values as the file gave them where the Laue class of a phase made them fit.
    Pcr_Model& m = Pcr_Model_State();
    for (Phase_Record& ph : m.Phases)
      if (ph.Furth_Given >= 0) ph.Furth = ph.Furth_Given;
    for (const Pcr_Model::Fitted_Cell_Value& v : m.Fitted_Cell_Values)
      if (v.Phase >= 1 && v.Phase <= lim::NPHT && v.Pattern >= 1 && v.Pattern <= lim::NPATT && v.Index >= 0 && v.Index < 6)
        m.Phases[static_cast<std::size_t>(v.Phase - 1)].Constrained_Cell[static_cast<std::size_t>(v.Pattern - 1)]
                [static_cast<std::size_t>(v.Index)] = std::strtof(v.Given.c_str(), nullptr);
    if (masked) Mask_Refined_Values();
    ok = Compose_Control_File(out);
  }
  if (!editor) Leave_Editor_Model_Build();
  else Dims().Pattern_Limit = Editor_Max_Patterns;
  return ok;
}

void Keep_Given_Layout() {
  Forget_Given_Layout();
  Pcr_Text t;
  if (Editor_Layout(t, true)) Given() = std::move(t);
  units::Rewind(kPcrUnit);
}

void Forget_Given_Layout() { Given().reset(); }

std::vector<std::string> Written_Value_Notes(const Pcr_Text& written) {
  std::vector<std::string> notes;
  if (!Given()) return notes;
  const auto& reasons = Pcr_Model_State().Written_Reasons;
  for (const Field_Difference& d : Field_Differences(*Given(), written)) {
    std::string line = Difference_Note(d);
    std::string why;
    for (const auto& r : reasons)
      if (!d.line && r.What == d.field && (r.Owner.empty() || r.Owner == d.owner)) {
        why = r.Why;
        break;
      }
    if (why.empty() && d.field.rfind("Code(", 0) == 0 && Halved_Multiplier(d.given, d.written))
      why = "the cycles halved the multiplier where a shift took the value past its bound";
    if (!why.empty()) line += ": " + why;
    if (std::find(notes.begin(), notes.end(), line) == notes.end()) notes.push_back(std::move(line));
  }
  return notes;
}

void Restore_Given_Digits(Pcr_Text& written) {
  if (!Given()) return;
  const Pcr_Text& given = *Given();
  std::map<std::string, Layout_Line> in_given;
  for (Layout_Line& l : Layout_Lines(given)) in_given.emplace(l.key, std::move(l));
  for (const Layout_Line& m : Layout_Lines(written)) {
    const auto it = in_given.find(m.key);
    if (m.text || it == in_given.end() || it->second.text) continue;
    const Layout_Line& l = it->second;
    const Pcr_Text::Fuller_Words& g = given.Fuller(l.index);
    const Pcr_Text::Fuller_Words& w = written.Fuller(m.index);
    // From the last word back, so that the places of the words before it hold.
    for (auto k = w.rbegin(); k != w.rend(); ++k) {
      const std::size_t at = k->first;
      if (at >= l.words.size() || at >= m.words.size() || l.words[at] != m.words[at]) continue;
      if (std::find(g.begin(), g.end(), *k) != g.end()) written.Replace_Word(m.index, at, k->second);
    }
  }
}

}  // namespace rivano
