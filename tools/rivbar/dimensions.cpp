// The refinement program's dimension file rivano.dim: four sizes (points per pattern,
// reflections, free parameters, reflections contributing to a point) in lines 1-4, between
// the "=" and the "!" of each line, and the fraction of the screen of the windowed build in
// the first later line holding "shorten" before its "=". The values are rewritten in place; every other
// character of the file stays. The file is replaced whole.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/kit/message_windows.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "tools/rivbar/toolbar.h"

namespace rivbar {

namespace {

constexpr int kDialog = 101;
constexpr int kMaxLines = 34;
const char* const kDefaultLines[5] = {
    "MaxPOINT  = 50000     ! Maximum number of data points per pattern",
    "MaxREFLX  = 20000     ! Maximum number of reflections",
    "MaxPARAM  =   300     ! Maximum number of free parameters",
    "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point",
    "shorten   =  0.7      ! Control the size of the window corresponding to the rivanow program"};
constexpr long long kDefaults[4] = {50000, 20000, 300, 2000};

Dimension_Values Defaults() {
  Dimension_Values v;
  for (const char* l : kDefaultLines) v.Lines.emplace_back(l);
  v.Shorten_Line = 4;
  return v;
}

}  // namespace

Dimension_Values Parse_Dimensions(std::string_view text, bool exists, std::string_view name) {
  if (!exists) return Defaults();
  Dimension_Values v;
  // A value that does not read takes its default, and says so.
  const auto note = [&](std::size_t line, const std::string& taken, const fortio::Status* st = nullptr) {
    v.Notes.push_back("Line " + std::to_string(line + 1) + " of " + std::string(name) + " (" +
                      ftext::Trimmed_Both(ftext::Visible(v.Lines[line])) + ") does not read" +
                      (st ? " (" + fortio::List_Failure_Why(*st) + ")" : std::string()) + ": " + taken + " is taken");
  };
  // CR, LF and CR LF end a line alike: no line keeps a CR that the next reading would see
  // as a line end.
  for (const std::string& l : ftext::Text_Lines(text)) {
    if (static_cast<int>(v.Lines.size()) >= kMaxLines) break;
    v.Lines.push_back(l.substr(0, std::min<std::size_t>(l.size(), 512)));
  }
  if (v.Lines.size() < 4) {
    Dimension_Values d = Defaults();
    d.Notes.push_back("The file " + std::string(name) + " holds " + std::to_string(v.Lines.size()) +
                      " lines, fewer than the four of its dimensions: the defaults are taken");
    return d;
  }
  for (int k = 0; k < 4; ++k) {
    const std::string& l = v.Lines[static_cast<std::size_t>(k)];
    const std::size_t e = l.find('='), j = l.find('!');
    v.Max[static_cast<std::size_t>(k)] = kDefaults[k];
    if (e == std::string::npos) {
      note(static_cast<std::size_t>(k), std::to_string(kDefaults[k]));
      continue;
    }
    // Between the "=" and the "!" (one character when the line has no "!").
    const std::size_t len = j == std::string::npos || j <= e ? 1 : std::max<std::size_t>(j - e - 1, 1);
    long long n = 0;
    // The dimension file's settings are read as the engine reads them (in the Fortran way).
    if (const fortio::Status st = fortio::Read_List_Each_Fortran(l.substr(e + 1, len), n); st.ok())
      v.Max[static_cast<std::size_t>(k)] = n;
    else
      note(static_cast<std::size_t>(k), std::to_string(kDefaults[k]), &st);
  }
  for (std::size_t k = 4; k < v.Lines.size(); ++k) {
    const std::string& l = v.Lines[k];
    // The word names the value after its "=": a "shorten" inside a value is no such line (the
    // value written there would take the word away).
    const std::size_t e = l.find('='), w = l.find("shorten");
    if (w == std::string::npos || (e != std::string::npos && w > e)) continue;
    v.Shorten_Line = static_cast<int>(k);
    float f = 0;
    const fortio::Status st = e != std::string::npos ? fortio::Read_List_Each_Fortran(l.substr(e + 1), f) : fortio::Status{};
    const bool read = e != std::string::npos && st.ok();
    v.Shorten = read ? f : 0.7;
    if (!read) note(k, "0.7", e != std::string::npos ? &st : nullptr);
    break;
  }
  return v;
}

std::string Check_Dimensions(const Dimension_Values& v) {
  static const char* names[4] = {"Maximum number of data points per pattern", "Maximum number of reflections",
                                 "Maximum number of free parameters", "Maximum number of reflections contributing to a point"};
  for (int k = 0; k < 4; ++k)
    if (v.Max[static_cast<std::size_t>(k)] < 1 || v.Max[static_cast<std::size_t>(k)] > 9999999)
      return std::string(names[k]) + ": a value from 1 to 9999999 is expected";
  if (!(v.Shorten > 0 && v.Shorten <= 1)) return "Fractional size of the windows reserved for rivanow: a value above 0 and at most 1 is expected";
  return {};
}

std::string Dimension_Text(const Dimension_Values& v) {
  std::string out;
  for (std::size_t k = 0; k < v.Lines.size(); ++k) {
    std::string l = v.Lines[k];
    if (k < 4) {
      char value[16];
      std::snprintf(value, sizeof value, "%7lld", v.Max[k]);
      const std::size_t e = l.find('='), j = l.find('!');
      if (e == std::string::npos || j == std::string::npos || j < e) {
        // A line that lost its "=" or its "!" is written as the default line of its place.
        l = kDefaultLines[k];
        l = l.substr(0, 11) + value + l.substr(18);
      } else if (j >= e + 9) {
        // Everything between the "=" and the "!" is the value's room: a character left
        // before the "!" would join the number when the file is read.
        for (std::size_t c = e + 1; c < j; ++c) l[c] = ' ';
        l.replace(e + 1, 7, value);
      } else {
        // Too little room before the "!": the value field and four blanks are made.
        l = l.substr(0, e + 1) + value + "    " + l.substr(j);
      }
    } else if (static_cast<int>(k) == v.Shorten_Line) {
      const std::size_t e = l.find('=');
      if (e != std::string::npos) {
        char f[16];
        std::snprintf(f, sizeof f, "%6.3f", v.Shorten);
        const std::size_t j = l.find('!', e);
        if (j != std::string::npos && j < e + 9) {
          // The comment starts inside the value field: it moves after the value.
          l = l.substr(0, e + 1) + " " + f + "  " + l.substr(j);
        } else if (j != std::string::npos) {
          // Everything between the "=" and the "!" is the value's room: nothing of the old
          // value may stay beside the new one.
          for (std::size_t c = e + 1; c < j; ++c) l[c] = ' ';
          l.replace(e + 2, 6, f);
        } else {
          // No comment: the old value, up to the blank after it, gives way to the new one.
          const std::size_t p = l.find_first_not_of(' ', e + 1);
          const std::size_t stop = p == std::string::npos ? l.size() : std::min(l.find(' ', p), l.size());
          l = l.substr(0, e + 1) + " " + f + l.substr(stop);
        }
      }
    }
    out += ftext::Trimmed(l) + "\n";
  }
  return out;
}

Dimension_Values Read_Dimension_File(const std::string& path) {
  const bool exists = osys::File_Exists(path);
  std::string text;
  if (exists) units::Read_Whole_Text(path, text);
  return Parse_Dimensions(text, exists, path);
}

void Edit_Dimensions() {
  const Toolbar_State& s = State();
  Dimension_Values v = Read_Dimension_File(s.Dimension_File_Name);
  if (!v.Notes.empty()) {
    std::string said;
    for (const std::string& n : v.Notes) said += (said.empty() ? "" : "\n") + n;
    gemlat::Info_Message(said);
  }
  kit::WDialogLoad(kDialog);
  for (int k = 0; k < 4; ++k) kit::WDialogPutInteger(1048 + k, static_cast<int>(std::clamp<long long>(v.Max[static_cast<std::size_t>(k)], -2147483647LL, 2147483647LL)));
  kit::WDialogPutReal(1052, v.Shorten, "(F8.5)");
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  for (;;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    if (kind == kit::Msg_Close_Request && m.win == kDialog) break;
    if (kind != kit::Msg_Push_Button || m.win != kDialog) continue;
    if (m.value1 == 2) break;
    if (m.value1 != 1) continue;
    kit::WDialogSelect(kDialog);
    kit::Kit_Clear_Error();
    for (int k = 0; k < 4; ++k) {
      int n = 0;
      kit::WDialogGetInteger(1048 + k, n);
      v.Max[static_cast<std::size_t>(k)] = n;
    }
    double f = 0;
    kit::WDialogGetReal(1052, f);
    v.Shorten = f;
    std::string bad = kit::Kit_Error() != kit::Err_None ? "Some fields are undefined" : Check_Dimensions(v);
    if (bad.empty() && !osys::Write_File_Atomically(s.Dimension_File_Name, Dimension_Text(v)))
      bad = "The file " + s.Dimension_File_Name + " could not be written: " + osys::Last_Error();
    if (bad.empty()) break;
    gemlat::Error_Message(bad);
    kit::WDialogSelect(kDialog);
  }
  kit::WDialogUnload(kDialog);
}

}  // namespace rivbar
