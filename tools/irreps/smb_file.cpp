/*
 * Turns the input state of the representation analysis into the keyword lines of a .smb file and
 * parses such a file back. Smb_File_Lines builds the lines in memory, so Write_Smb_File hands the
 * whole text over in one call. Read_Smb_File fills a copy of the state, choosing the action by the
 * first four characters of a line, and assigns the copy back only after the last check. Writing
 * takes its file name from code, reading from path. Both directions stop at the ten atoms the
 * state can hold.
 */
#include "tools/irreps/smb_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace modanaw {

namespace {

// A number wider than w becomes w asterisks, so the columns keep their place: F(-1234.5, 8, 4)
// needs ten characters and gives eight stars, which Numbers refuses on reading.
std::string F(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  std::string s = b;
  return static_cast<int>(s.size()) > w ? std::string(w, '*') : s;
}
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

// "Fe_1" gives "Fe". A label without an underscore gives an empty name, so neighbouring labels of
// that kind fall into one group when the file is written.
std::string Sublattice(const std::string& label) {
  const std::size_t u = label.find('_');
  return u == std::string::npos ? std::string() : label.substr(0, u);
}

// the text without its first blank-separated word, left-adjusted
std::string Cut_First_Word(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const std::size_t b = s.find(' ', a);
  if (b == std::string::npos) return "";
  const std::size_t c = s.find_first_not_of(' ', b);
  return c == std::string::npos ? "" : s.substr(c);
}
std::string First_Word(const std::string& s) {
  std::istringstream w(s);
  std::string x;
  w >> x;
  return x;
}

// every blank- or comma-separated number of the text; false when a word is not one
bool Numbers(const std::string& s, std::vector<double>& out) {
  out.clear();
  std::string t = s;
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream w(t);
  std::string x;
  while (w >> x) {
    char* end = nullptr;
    const double v = std::strtod(x.c_str(), &end);
    // strtod must have used up the whole word, so "0.5x" is refused. A blank text still returns
    // true with an empty list, which is why the callers also ask for exactly three values.
    if (*end != '\0') return false;
    out.push_back(v);
  }
  return true;
}

}  // namespace

std::vector<std::string> Smb_File_Lines(const Smb_Input_Type& in, const Irreps_Block_Writer& irreps) {
  std::vector<std::string> l;
  l.push_back("TITLE " + T(in.title));
  if (in.short_output) l.push_back("SHORT_OUTPUT");
  const std::string sg = T(in.space_group);
  l.push_back((sg.find(',') != std::string::npos ? "GEN  " : "SPGR  ") + sg);
  // full_pir wins when both flags are set, because the writer gets its negation as extended. The
  // lines go to a separate block first, so those of a writer that then fails are dropped.
  if (in.full_pir || in.extended_little_group) {
    std::vector<std::string> block;
    if (irreps && irreps(in, !in.full_pir, block))
      l.insert(l.end(), block.begin(), block.end());
    else
      l.push_back("! Warning! The writing of the Irreps from the database PIR_data failed! ");
  }
  l.push_back("KVEC " + F(in.kvec[0], 8, 4) + F(in.kvec[1], 8, 4) + F(in.kvec[2], 8, 4) + " " +
              ftext::Fixed(in.zone_label, 2));
  l.push_back(std::string("BASIR") + (in.polar ? "" : " AXIAL") + (in.atoms_in_cell ? " CEL" : ""));
  const int n = std::min(in.natoms, 10);
  if (!in.explicit_sublattices) {
    for (int i = 0; i < n; ++i) {
      const std::string lab = ftext::Fixed(in.atoms[i].label, 4);
      l.push_back("ATOM " + lab + " " + lab + F(in.atoms[i].x[0], 9, 5) + F(in.atoms[i].x[1], 9, 5) +
                  F(in.atoms[i].x[2], 9, 5));
    }
  } else {
    // Each run of neighbouring atoms with the same sublattice name becomes one SUBL line with its
    // count, followed by the positions alone: Fe_1, Fe_2, O_1 gives Fe with 2, then O with 1. A
    // name that comes back after another one starts a new SUBL line.
    int i = 0;
    while (i < n) {
      const std::string name = Sublattice(T(in.atoms[i].label));
      int j = i;
      while (j < n && Sublattice(T(in.atoms[j].label)) == name) ++j;
      char b[16];
      std::snprintf(b, sizeof b, "%6d", j - i);
      l.push_back("SUBL " + ftext::Fixed(name, 4) + b);
      for (int a = i; a < j; ++a)
        l.push_back("At   " + F(in.atoms[a].x[0], 9, 5) + F(in.atoms[a].x[1], 9, 5) + F(in.atoms[a].x[2], 9, 5));
      i = j;
    }
  }
  return l;
}

bool Write_Smb_File(const Smb_Input_Type& in, std::string& message, const Irreps_Block_Writer& irreps) {
  std::string text;
  for (const std::string& s : Smb_File_Lines(in, irreps)) text += s + "\n";
  const std::string name = T(in.code) + ".smb";
  if (!osys::Write_File_Atomically(name, text)) {
    message = "The file " + name + " cannot be written: " + osys::Last_Error();
    return false;
  }
  return true;
}

bool Read_Smb_File(Smb_Input_Type& state, std::string& message) {
  message.clear();
  if (T(state.path).empty()) return true;
  const std::string name = T(state.path) + ".smb";
  std::string whole;
  if (!units::Read_Whole_Text(name, whole)) {
    message = "File not exists";
    return false;
  }
  std::istringstream f(std::move(whole));
  // read into a copy: a file that is no symbol file leaves the state as it was
  Smb_Input_Type in = state;
  // Atoms are appended and these flags are only ever switched on below, so they must start
  // cleared. A field whose keyword is absent, such as the title or the k-vector, keeps the value
  // of the current state.
  in.natoms = 0;
  in.full_pir = in.extended_little_group = false;
  // SHORT_OUTPUT only when the file asks for it
  in.short_output = false;
  std::vector<std::string> lines;
  std::string raw;
  while (ftext::Get_Line(f, raw)) {
    // The unsigned parameter keeps bytes above 127 from turning negative, so accented letters pass
    // and only control characters other than the tab are refused.
    const auto odd = std::find_if(raw.begin(), raw.end(), [](unsigned char c) { return c < 32 && c != '\t'; });
    if (odd != raw.end()) {
      message = "The file " + name + " is not a symbol file: line " + std::to_string(lines.size() + 1) +
                " holds characters that are not text";
      return false;
    }
    lines.push_back(ftext::Fixed(raw, 80));
  }
  int keyword_lines = 0;
  std::vector<double> num;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const std::string line = T(ftext::Adjustl(lines[li]));
    // Four characters in upper case decide, so "title" and "TITLE" both match TITL. GEN needs the
    // blank after it to match. A line with another key is skipped without an error.
    const std::string key = ftext::Upper(line.substr(0, std::min<std::size_t>(4, line.size())));
    static const char* const kKeys[] = {"TITL", "SHOR", "SPGR", "GEN ", "FULL", "EXTE", "KVEC", "BASI", "ATOM", "SUBL"};
    if (std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys)) ++keyword_lines;
    if (key == "TITL") {
      in.title = ftext::Fixed(Cut_First_Word(line), 80);
    } else if (key == "SHOR") {
      in.short_output = true;
    } else if (key == "SPGR" || key == "GEN ") {
      in.space_group = ftext::Fixed(Cut_First_Word(line), 80);
    } else if (key == "FULL") {
      in.full_pir = true;
    } else if (key == "EXTE") {
      in.extended_little_group = true;
    } else if (key == "KVEC") {
      const std::string rest = T(Cut_First_Word(line));
      // The last word is the zone label and the text before it must be exactly three numbers;
      // otherwise both the k-vector and the label stay as they were.
      const std::size_t lb = rest.rfind(' ');
      if (lb == std::string::npos) continue;
      const std::string label = rest.substr(lb + 1);
      if (Numbers(rest.substr(0, lb), num) && num.size() == 3) {
        for (int k = 0; k < 3; ++k) in.kvec[k] = static_cast<float>(num[k]);
        in.zone_label = ftext::Fixed(label, 2);
      }
    } else if (key == "BASI") {
      // Searched in the line as typed: unlike the keyword, AXIAL and CEL count only in capitals.
      in.polar = line.find("AXIAL") == std::string::npos;
      in.atoms_in_cell = line.find("CEL") != std::string::npos;
    } else if (key == "ATOM") {
      in.explicit_sublattices = false;
      const std::string r1 = Cut_First_Word(line);
      const std::string label = First_Word(r1);
      // Drops two words, since the writer puts the label twice before the coordinates. Only the
      // first is kept as the label.
      const std::string r3 = Cut_First_Word(Cut_First_Word(r1));
      if (Numbers(r3, num) && num.size() == 3 && in.natoms < 10) {
        Smb_Atom& a = in.atoms[in.natoms++];
        a.label = ftext::Fixed(label, 4);
        for (int k = 0; k < 3; ++k) a.x[k] = static_cast<float>(num[k]);
      }
    } else if (key == "SUBL") {
      in.explicit_sublattices = true;
      const std::string r1 = Cut_First_Word(line);
      const std::string name = First_Word(r1).substr(0, 4);
      std::istringstream w(Cut_First_Word(r1));
      int m = 0;
      w >> m;
      // A missing or unreadable count leaves m at 0 and takes no lines. Otherwise the next m lines
      // are consumed here, whatever they hold, and the outer loop does not see them as keywords.
      for (int a = 1; a <= m && li + 1 < lines.size(); ++a) {
        const std::string at = lines[++li];
        if (Numbers(at.size() > 4 ? at.substr(4) : "", num) && num.size() == 3 && in.natoms < 10) {
          Smb_Atom& s = in.atoms[in.natoms++];
          // The file holds no labels for these atoms, so they are rebuilt from the position in the
          // list: the second line under Fe becomes Fe_2. A line that does not parse still uses up
          // its number.
          s.label = ftext::Fixed(name + "_" + std::to_string(a), 4);
          for (int k = 0; k < 3; ++k) s.x[k] = static_cast<float>(num[k]);
        }
      }
    }
  }
  if (keyword_lines == 0) {
    message = "The file " + name + " is not a symbol file: it has no TITLE, SPGR, GEN, KVEC, BASIR or ATOM line";
    return false;
  }
  state = in;
  return true;
}

}  // namespace modanaw
