/*
 * Puts the outcome of list-directed reads into words. The failure functions only return text, so
 * the caller decides whether the read stops the run. The notes all end in Report_Read_Note, which
 * writes to the screen and, when it is open, to the listing.
 */
#include "refine/base/read_notes.h"

#include <algorithm>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_units.h"

namespace rivano {
namespace {

std::string First_Line(const std::string& m) { return m.substr(0, m.find('\n')); }

}  // namespace

std::string Read_Failure_Why(const fortio::Status& st, std::size_t wanted) {
  const std::string_view detail = fortio::Refusal_Detail(st);
  if (!detail.empty()) return std::string(detail);
  // A status that carries both a refusal and an end of file is told by its refusal, tested above.
  // With 6 values wanted and item 4 the text is "it holds fewer than 6 values: value 4 is
  // missing"; item 0 leaves out the part after the colon.
  if (st.end_of_file())
    return "it holds fewer than " + std::to_string(wanted) + " values" +
           (st.item > 0 ? ": value " + std::to_string(st.item) + " is missing" : std::string());
  return First_Line(st.message);
}

std::string File_Ends(std::string_view file, long long last_line) {
  return "the file " + std::string(file) +
         (last_line < 1 ? std::string(" is empty") : " ends after its line " + std::to_string(last_line));
}

Read_Failure_Place Read_Failure_At(std::string_view file, long long line, long long last_line, const fortio::Status& st,
                                   std::size_t wanted) {
  // The same precedence as in Read_Failure_Why: a refused value is placed by its line even at the
  // end of the file. An item of 0 is told as value 1.
  if (st.end_of_file() && fortio::Refusal_Detail(st).empty())
    return {File_Ends(file, last_line), "it ends before value " + std::to_string(std::max(st.item, 1))};
  return {"line " + std::to_string(line) + " of " + std::string(file), Read_Failure_Why(st, wanted)};
}

void Report_Read_Note(std::string_view text) {
  const std::string line = " => WARNING: " + std::string(text);
  Write_Screen_Line(line);
  if (units::Inquire_Unit(Listing_Unit).opened) units::Write_Record(Listing_Unit, line);
}

bool Note_Extra_Values(std::string_view file, long long line, std::string_view text, std::size_t read) {
  const std::size_t held = fortio::Count_List_Numbers(text);
  if (held <= read) return false;
  Report_Read_Note(fortio::Extra_Values_Note(file, line, held, read, fortio::Has_Digit_Comma(text)));
  return true;
}

bool Note_List_Rest(std::string_view file, long long line, const fortio::List_Rest& rest) {
  const std::string note = fortio::List_Rest_Note(file, line, rest);
  if (!note.empty()) Report_Read_Note(note);
  return !note.empty();
}

void Report_Nul_Tails() {
  // The lambda captures nothing, so it stays valid after this function returns.
  units::Set_Nul_Tail_Reporter([](const std::string& file, long long line, long long nuls) {
    Report_Read_Note(ftext::Nul_Tail_Note(file, line, nuls));
  });
}

void Note_Value_Taken(std::string_view file, long long line, std::string_view what) {
  Report_Read_Note("line " + std::to_string(line) + " of " + std::string(file) + ": " + std::string(what));
}

int Note_Values_Kept(std::string_view file, long long line, std::string_view what, const fortio::List_Given& given,
                     const std::function<std::string(std::size_t)>& name, const std::function<std::string(std::size_t)>& kept) {
  int n = 0;
  for (std::size_t k = 0; k < given.given.size(); ++k) {
    // Indices count from 0. For flags true, false, true only k = 1 is told and 1 is returned. An
    // empty name function is allowed and gives an empty name, but kept must be callable as soon as
    // one value is missing.
    if (given.given[k]) continue;
    Note_Value_Taken(file, line, std::string(what) + ", " + fortio::No_Value_Why(given, k, name ? name(k) : std::string()) +
                                     ": " + kept(k));
    ++n;
  }
  return n;
}

}  // namespace rivano
