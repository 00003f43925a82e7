/*
 * Holds the plot settings in one object shared by the whole program, moves them to and from a text
 * file, and loads their colours into the palette. Reading overwrites that object in place, and the
 * palette follows only once Apply_Settings_Colours has run. The reader relies on the order in
 * which the writer lays out its lines, so the two have to change together. Last_Directory stands
 * apart from the settings and works on files of its own.
 */
#include "tools/ondara/settings_file.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace ondara {

namespace {

// Collects the whole numbers at the start of a line and stops at the first word that is not one:
// "12 7 x 9" gives {12, 7}. Callers judge a line by how many numbers came back.
std::vector<long> Numbers(const std::string& s) {
  std::vector<long> v;
  std::istringstream in(s);
  std::string w;
  while (in >> w) {
    char* end = nullptr;
    const long x = std::strtol(w.c_str(), &end, 10);
    if (*end != '\0') break;
    v.push_back(x);
  }
  return v;
}
std::string Home() { return ftext::Trimmed_Both_Tabs_Cr(kit::IOsVariable("HOME")); }

}  // namespace

Settings_Type& Settings() {
  static Settings_Type s;
  return s;
}
bool& Settings_Changed() {
  static bool changed = false;
  return changed;
}

const std::array<std::array<int, 3>, 20>& Built_In_Level_Colours(int set) {
  static const std::array<std::array<int, 3>, 20> one = {{{128, 255, 255}, {55, 255, 255}, {0, 255, 255}, {181, 218, 255},
                                                          {77, 166, 255}, {6, 131, 255}, {153, 153, 255}, {94, 94, 255},
                                                          {0, 0, 249}, {0, 0, 170}, {231, 81, 16}, {241, 107, 50},
                                                          {255, 128, 0}, {255, 152, 49}, {230, 169, 9}, {247, 189, 36},
                                                          {249, 205, 89}, {206, 191, 2}, {251, 232, 2}, {254, 240, 73}}};
  static const std::array<std::array<int, 3>, 20> two = {{{68, 120, 57}, {73, 150, 57}, {76, 186, 54}, {44, 252, 3},
                                                          {166, 163, 72}, {199, 194, 55}, {224, 218, 33}, {250, 242, 0},
                                                          {120, 48, 6}, {158, 67, 14}, {214, 91, 19}, {250, 144, 82},
                                                          {238, 167, 242}, {223, 99, 230}, {226, 50, 235}, {242, 3, 255},
                                                          {31, 95, 115}, {37, 132, 161}, {18, 161, 204}, {3, 204, 255}}};
  // Every value other than 2 gets the first set, so the reference returned is valid for any
  // argument.
  return set == 2 ? two : one;
}

void Default_Settings() {
  Settings_Type& s = Settings();
  s = Settings_Type{};
  // Level j owns palette entry 197 + j, the entry Apply_Settings_Colours fills; line type 0 and
  // width 1 go with it.
  for (int j = 0; j < 20; ++j) s.Level_Style[static_cast<std::size_t>(j)] = {197 + j, 0, 1};
}

std::string Settings_File_Name(const std::string& variable, bool unix_layout) {
  if (unix_layout) return Home() + "/.rvs/ondara.set";
  const std::string folder = ftext::Trimmed_Both_Tabs_Cr(kit::IOsVariable(variable));
  return folder.empty() ? std::string("ondara.set") : folder + kit::Os_Separator() + "ondara.set";
}

bool Write_Settings_File(const std::string& variable, bool unix_layout) {
  const Settings_Type& s = Settings();
  const std::string name = Settings_File_Name(variable, unix_layout);
  // Done before the write because the folder may not exist yet; whether the file could be written
  // is told by the return value at the end.
  if (unix_layout) kit::IOsDirMake(Home() + "/.rvs");
  std::string t;
  t += "!---- Background /Foreground ----!\n";
  t += fortio::Format("(2I20)", s.Back_Colour, s.Fore_Colour) + "\n";
  t += "!---- Levels ----!\n";
  t += fortio::Format("(I3)", s.Level_Colour_Set) + "\n";
  for (int j = 0; j < 20; ++j) {
    const auto& st = s.Level_Style[static_cast<std::size_t>(j)];
    // Set 3 puts the colour in front of type and width, as one number: {255, 128, 0} becomes 255 +
    // 256 * 128 = 33023. The reader tells the two layouts apart by the set number, which therefore
    // has to be written before the levels.
    if (s.Level_Colour_Set == 3) {
      const auto& c = s.User_Colours[static_cast<std::size_t>(j)];
      t += fortio::Format("(I15,2I5)", c[0] + 256 * c[1] + 65536 * c[2], st.Line_Type, st.Line_Width) + "\n";
    } else {
      t += fortio::Format("(2I5)", st.Line_Type, st.Line_Width) + "\n";
    }
  }
  if (unix_layout) {
    t += "!---- Browser for Linux version ----!\n";
    std::string b = s.Browser_Command;
    // Pads the command with blanks to 150 characters, or cuts a longer one there; the blanks are
    // trimmed off again on reading.
    b.resize(150, ' ');
    t += "  Browser = " + b + "\n";
    t += " \n";
  }
  return osys::Write_File_Atomically(name, t);
}

// Whatever the file does not supply keeps its present value, since each early return leaves the
// remaining settings alone. Defaults therefore belong in place before the call.
void Read_Settings_File(const std::string& variable, bool unix_layout) {
  Settings_Type& s = Settings();
  std::vector<std::string> lines;
  if (!units::Read_Whole_Lines(Settings_File_Name(variable, unix_layout), lines)) return;
  std::size_t at = 0;
  // Moves on to the next line that is neither blank nor a '!' comment and leaves `at` just behind
  // it, where the level lines are then read from.
  auto next_data = [&](std::string& out) {
    while (at < lines.size()) {
      const std::string t = ftext::Trimmed_Both_Tabs_Cr(lines[at++]);
      if (t.empty() || t[0] == '!') continue;
      out = lines[at - 1];
      return true;
    }
    return false;
  };
  std::string line;
  if (!next_data(line)) return;
  auto v = Numbers(line);
  if (v.size() >= 1) s.Back_Colour = static_cast<int>(v[0]);
  if (v.size() >= 2) s.Fore_Colour = static_cast<int>(v[1]);
  if (!next_data(line)) return;
  v = Numbers(line);
  // Anything but a single number from 1 to 3 leaves the current set in force, and that set then
  // decides how the level lines below are read.
  if (v.size() == 1 && v[0] >= 1 && v[0] <= 3) s.Level_Colour_Set = static_cast<int>(v[0]);
  for (int j = 0; j < 20; ++j) {
    if (at >= lines.size()) return;
    // Taken without next_data: a blank or '!' line among the twenty yields too few numbers and
    // ends the reading, the browser command included.
    v = Numbers(lines[at++]);
    auto& st = s.Level_Style[static_cast<std::size_t>(j)];
    if (s.Level_Colour_Set == 3) {
      if (v.size() < 3) return;
      const long rgb = v[0];
      // Unpacks the writer's number, red in the lowest byte: 33023 is 0x80FF, so red 255, green
      // 128, blue 0.
      s.User_Colours[static_cast<std::size_t>(j)] = {static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                                                     static_cast<int>((rgb >> 16) & 0xFF)};
      st.Line_Type = static_cast<int>(v[1]);
      st.Line_Width = static_cast<int>(v[2]);
      // Set only at the twentieth level, so a list that breaks off earlier does not count as a
      // defined set.
      if (j == 19) s.User_Colours_Defined = true;
    } else {
      if (v.size() < 2) return;
      st.Line_Type = static_cast<int>(v[0]);
      st.Line_Width = static_cast<int>(v[1]);
    }
  }
  if (unix_layout)
    for (; at < lines.size(); ++at)
      if (lines[at].compare(0, 4, "Brow") == 0 || ftext::Trimmed_Both_Tabs_Cr(lines[at]).compare(0, 4, "Brow") == 0) {
        // The first '=' ends the name, so a command that contains '=' itself is kept whole.
        const std::size_t eq = lines[at].find('=');
        if (eq != std::string::npos) s.Browser_Command = ftext::Trimmed_Both_Tabs_Cr(lines[at].substr(eq + 1));
        break;
      }
}

void Apply_Settings_Colours() {
  const Settings_Type& s = Settings();
  // Splits the packed colour of the settings, red lowest, into the three components the palette
  // call takes.
  auto put = [](int index, int rgb) { kit::IGrPaletteRGB(index, rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); };
  put(0, s.Back_Colour);
  put(120, s.Fore_Colour);
  for (int j = 0; j < 20; ++j) {
    const auto& c = s.Level_Colour_Set == 3 ? s.User_Colours[static_cast<std::size_t>(j)]
                                            : Built_In_Level_Colours(s.Level_Colour_Set)[static_cast<std::size_t>(j)];
    kit::IGrPaletteRGB(197 + j, c[0], c[1], c[2]);
  }
}

// Reading also makes the directory it finds the current one; writing stores the current one.
// Outside the Unix layout the folder comes from RIVANO, then from ONDARA, and with both blank
// nothing is read or written.
std::string Last_Directory(const std::string& mode, bool unix_layout) {
  std::string dir_file, toolbar;
  if (unix_layout) {
    dir_file = Home() + "/.ondara_dir";
    toolbar = Home() + "/.rvs/trv.set";
  } else {
    std::string folder = ftext::Trimmed_Both_Tabs_Cr(kit::IOsVariable("RIVANO"));
    if (folder.empty()) folder = ftext::Trimmed_Both_Tabs_Cr(kit::IOsVariable("ONDARA"));
    if (folder.empty()) return {};
    dir_file = folder + kit::Os_Separator() + "ondara.dir";
    toolbar = folder + kit::Os_Separator() + "trv.set";
  }
  if (!mode.empty() && std::tolower(static_cast<unsigned char>(mode[0])) == 'w') {
    osys::Write_File_Atomically(dir_file, ftext::Trimmed_Both_Tabs_Cr(kit::IOsDirName()) + "\n");
    return {};
  }
  // If this file exists it alone decides: the first LastD line with a value wins, and without one
  // the result is blank even when dir_file holds a directory.
  if (kit::IOsFileExists(toolbar)) {
    std::vector<std::string> lines;
    units::Read_Whole_Lines(toolbar, lines);
    for (const std::string& l : lines) {
      if (l.find("LastD") == std::string::npos) continue;
      const std::size_t eq = l.find('=');
      const std::string d = eq == std::string::npos ? std::string() : ftext::Trimmed_Both_Tabs_Cr(l.substr(eq + 1));
      if (d.empty()) continue;
      kit::IOsDirChange(d);
      return d;
    }
    return {};
  }
  std::vector<std::string> lines;
  if (units::Read_Whole_Lines(dir_file, lines) && !lines.empty() && !ftext::Trimmed_Both_Tabs_Cr(lines[0]).empty()) {
    kit::IOsDirChange(ftext::Trimmed_Both_Tabs_Cr(lines[0]));
    return ftext::Trimmed_Both_Tabs_Cr(lines[0]);
  }
  return {};
}

}  // namespace ondara
