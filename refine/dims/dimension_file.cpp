#include "refine/dims/dimension_file.h"

#include <array>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"

namespace rivano {
namespace {

constexpr int DIM_UNIT = 99;
constexpr std::size_t LINE_FIELD = 80;
constexpr std::size_t PATH_FIELD = 256;

struct Limit_Line {
  int Dimension_Limits_Type::*limit;
  const char* warning;
  const char* adopted;
};

// The four lines of the file, by position.
const std::array<Limit_Line, 4> kLines = {{
    {&Dimension_Limits_Type::MaxPOINT, "=>       WARNING: error reading MaxPOINT in file rivano.dim",
     "                  Standard value MaxPOINT = 70000 adopted"},
    {&Dimension_Limits_Type::MaxREFLX, "=>       WARNING: error reading MaxREFLX  in file rivano.dim",
     "                  Standard value MaxREFLX = 20000 adopted"},
    {&Dimension_Limits_Type::MaxPARAM, "=>       WARNING: error reading MaxPARAM  in file rivano.dim",
     "                  Standard value MaxPARAM = 500 adopted"},
    {&Dimension_Limits_Type::MaxOVERL, "=>       WARNING: error reading MaxOVERL  in file rivano.dim",
     "                  Standard value MaxOVERL = 2024 adopted"},
}};

// The atom limit of the run; the fixed arrays' share of the memory total follows it.
void Set_Atom_Limit(int nats) {
  Dims_State& d = Dims();
  d.Array_Memory_Total += Static_Array_Memory_For(nats) - Static_Array_Memory_For(d.Dimension_Limits.NATS);
  d.Dimension_Limits.NATS = nats;
}

void Adopt_Standard_Values(Dimension_Limits_Type& lim) {
  for (const Limit_Line& l : kLines) lim.*l.limit = Standard_Dimension_Limits.*l.limit;
  Set_Atom_Limit(Standard_NATS);
}

// The dimension file to read: the working directory's, else the one in the suite's folder;
// empty when there is none. Anything of that name counts as there (a directory of that
// name then fails to open and is reported).
bool Exists(const std::string& name) { return osys::Get_Attributes(name).exists; }

std::string Find_Dimension_File() {
  if (Exists("rivano.dim")) return "rivano.dim";
  const std::optional<std::string> env = osys::Get_Env("RIVANO");
  if (!env) return {};
  std::string folder(ftext::Trim(ftext::Fixed(*env, PATH_FIELD)));
  if (folder.empty()) return {};
  const std::string& tag = Short_OS_Tag();
  if (tag == "WIN") {
    if (folder.back() != '\\') folder += '\\';
  } else if (tag == "LIN" || tag == "SOL" || tag == "MAC") {
    if (folder.back() != '/') folder += '/';
  }
  std::string name(ftext::Trim(ftext::Fixed(folder + "rivano.dim", PATH_FIELD)));
  if (!Exists(name)) return {};
  return name;
}

// The value between the first "=" and the first "!" of the first 80 characters, read as
// one integer in free form. False when it cannot be read; why then says what the read met.
bool Read_Limit_Value(const std::string& record, int& value, std::string* why = nullptr) {
  const std::string field = ftext::Fixed(record, LINE_FIELD);
  const std::size_t i = ftext::Index(field, "=");
  const std::size_t j = ftext::Index(field, "!");
  const std::string text = j > i + 1 ? std::string(ftext::Sub(field, i + 1, j - 1)) : std::string();
  if (ftext::Trim(text).empty()) {
    if (why) *why = "it ends before value 1";
    return false;
  }
  int v = value;
  // The file is a list of settings in the Fortran way ("MaxPARAM = 1200,"), not data.
  if (const fortio::Status st = fortio::Read_List_Each_Fortran(text, v); !st.ok()) {
    if (why) *why = fortio::List_Failure_Why(st);
    return false;
  }
  value = v;
  return true;
}

// The atom limit from the fifth line when that line is named NATS (the text before its
// "=", blanks and case aside); any other fifth line, or none, leaves the standard limit,
// as files of four lines always had it. A NATS line whose value cannot be read or lies
// outside 1 to Largest_NATS gives the two warning lines and the standard limit.
void Read_Atom_Limit(const std::string& record, bool present) {
  int nats = Standard_NATS;
  if (present) {
    const std::string field = ftext::Fixed(record, LINE_FIELD);
    const std::size_t i = ftext::Index(field, "=");
    const std::string name = i > 1 ? ftext::Upper(ftext::Trim(ftext::Adjustl(ftext::Sub(field, 1, i - 1)))) : std::string();
    if (name == "NATS") {
      int v = 0;
      if (Read_Limit_Value(record, v) && v >= 1 && v <= Largest_NATS) {
        nats = v;
      } else {
        Write_Screen_Line("=>       WARNING: error reading NATS  in file rivano.dim");
        Write_Screen_Line("                  Standard value NATS = 830 adopted");
      }
    }
  }
  Set_Atom_Limit(nats);
}

}  // namespace

void Read_Dimension_File() {
  Dimension_Limits_Type& lim = Dims().Dimension_Limits;
  const std::string name = Find_Dimension_File();
  if (name.empty()) {
    Adopt_Standard_Values(lim);
    return;
  }
  units::Open_Options opt;
  opt.status = "old";
  opt.action = "read";
  if (units::Open(DIM_UNIT, name, opt) != 0) {
    Write_Screen_Line("=>       WARNING: error opening file rivano.dim");
    Write_Screen_Line("                  Standard dimensions are adopted");
    units::Close(DIM_UNIT);
    Adopt_Standard_Values(lim);
    return;
  }
  // A file shorter than four lines gives each missing limit its warning and standard
  // value, as an unreadable one does.
  bool at_end = false;
  int line = 0;
  for (const Limit_Line& l : kLines) {
    std::string record;
    if (!at_end && units::Read_Record(DIM_UNIT, record) != 0) at_end = true;
    if (!at_end) ++line;
    std::string why;
    if (at_end || !Read_Limit_Value(record, lim.*l.limit, &why)) {
      Write_Screen_Line(l.warning);
      // The line and why, where the file has the line.
      if (!at_end) Write_Screen_Line("                  (line " + std::to_string(line) + " of " + name + ": " + why + ")");
      Write_Screen_Line(l.adopted);
      lim.*l.limit = Standard_Dimension_Limits.*l.limit;
    }
  }
  std::string record;
  const bool fifth = !at_end && units::Read_Record(DIM_UNIT, record) == 0;
  Read_Atom_Limit(record, fifth);
  units::Close(DIM_UNIT);
}

}  // namespace rivano
