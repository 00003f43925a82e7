// Record operations of a formatted sequential unit, driven by a script and checked
// against a model of the file as a list of records. Each line of the input is one step:
//   W<text>  write a record        R  read a record (compared with the model)
//   B  backspace    F  rewind    E  end file here    O  close and open again
//   P<text>  write a partial record and end it with an empty record write
#include <string>
#include <vector>

#include "fuzz/fuzz_units.h"
#include "platform/text/line_text.h"

namespace {

constexpr int kLun = 35;

struct Model {
  std::vector<std::string> recs;
  std::size_t pos = 0;
};

bool Open_Unit(const std::string& path, const char* status) {
  units::Open_Options o;
  o.status = status;
  return units::Open(kLun, path, o) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::Scratch_Dir() + "/records.txt";
  if (!Open_Unit(path, "replace")) return 0;
  Model m;
  for (const std::string& step : fuzz::Lines(fuzz::Text(data, size), 200)) {
    if (step.empty()) continue;
    // A record holds no line end: a CR inside the text would end it on reading (CRs at its
    // end make a CR LF line end with the LF written after it).
    std::string text = step.substr(1);
    const std::size_t last = text.find_last_not_of('\r');
    for (std::size_t k = 0; last != std::string::npos && k < last; ++k)
      if (text[k] == '\r') text[k] = ' ';
    switch (step[0]) {
      case 'W':
        FUZZ_CHECK(units::Write_Record(kLun, text) == 0);
        m.recs.resize(m.pos);
        m.recs.push_back(text);
        ++m.pos;
        break;
      case 'P':
        FUZZ_CHECK(units::Write_Partial(kLun, text) == 0);
        FUZZ_CHECK(units::Write_Record(kLun, "") == 0);
        m.recs.resize(m.pos);
        m.recs.push_back(text);
        ++m.pos;
        break;
      case 'R': {
        std::string rec = "unchanged";
        int rc = units::Read_Record(kLun, rec);
        if (m.pos < m.recs.size()) {
          std::string want = m.recs[m.pos];
          while (!want.empty() && want.back() == '\r') want.pop_back();   // CR LF line ends
          // The byte-order mark that begins a file is no character of its first record.
          if (m.pos == 0) want = std::string(ftext::Without_Byte_Order_Mark(want));
          // A block of NULs that ends the file ends the reading at its first NUL.
          if (const std::size_t nul = want.find('\0'); nul != std::string::npos) {
            std::string rest = want.substr(nul);
            for (std::size_t k = m.pos + 1; k < m.recs.size(); ++k) rest += "\n" + m.recs[k];
            if (ftext::Nul_Tail(rest) == 0) {
              FUZZ_CHECK_MSG(nul == 0 ? rc == -1 : rc == 0 && rec == want.substr(0, nul),
                             "record " + std::to_string(m.pos + 1) + " begins a block of NULs that ends the file");
              std::string again;
              FUZZ_CHECK(units::Read_Record(kLun, again) == -1);
              units::Close(kLun);
              return 0;
            }
          }
          FUZZ_CHECK_MSG(rc == 0 && rec == want,
                         "record " + std::to_string(m.pos + 1) + ": got '" + rec + "' want '" + want + "'");
          ++m.pos;
        } else {
          FUZZ_CHECK_MSG(rc == -1, "read past " + std::to_string(m.recs.size()) + " records gave " + std::to_string(rc));
          FUZZ_CHECK(units::Backspace(kLun) == 0);   // back before the end of file
        }
        break;
      }
      case 'B':
        FUZZ_CHECK(units::Backspace(kLun) == 0);
        if (m.pos > 0) --m.pos;
        break;
      case 'F':
        FUZZ_CHECK(units::Rewind(kLun) == 0);
        m.pos = 0;
        break;
      case 'E':
        FUZZ_CHECK(units::End_File(kLun) == 0);
        m.recs.resize(m.pos);
        break;
      case 'O': {
        FUZZ_CHECK(Open_Unit(path, "old"));
        int unit = -1;
        FUZZ_CHECK(units::Inquire_Name(path, unit) && unit == kLun);
        m.pos = 0;
        break;
      }
      default:
        break;
    }
  }
  FUZZ_CHECK(units::Close(kLun, "delete") == 0);
  return 0;
}
