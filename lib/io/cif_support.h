// Helpers shared by the CIF readers: lines made ready for the line-based searches (tabs
// turned to blanks, the insides of multi-line text fields hidden), the values of a CIF
// record split by the CIF rules, symbol values with or without quotes, the value of an
// item given on its own line or on the next one, and the columns of a loop.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gemlat::io_detail {

// A copy of the lines with tabs turned to blanks; with mask_text_fields, every line of a
// text field (from a line beginning with ";" to the next one, both included) becomes a
// comment line "#" of the same length, so that its content is not taken for items; the
// field's opening line becomes "#;", so that a loop counts the field as one value.
std::vector<std::string> Cif_Prepared_Lines(std::span<const std::string> lines,
                                            bool mask_text_fields);

// The same lines without a copy when nothing needs changing (no tab, and with
// mask_text_fields no line beginning with ";"): view is the lines to read.
struct Cif_Lines {
  std::vector<std::string> own;
  std::span<const std::string> view;
};
Cif_Lines Cif_Prepare(std::span<const std::string> lines, bool mask_text_fields);

// The values of a record: blank-separated words; a word that begins with a single or a
// double quote runs to the same quote followed by a blank or the end (the quotes are
// dropped); a word that begins with "#" starts a comment that ends the record. An
// unclosed quote takes the rest of the record.
std::vector<std::string> Cif_Values(std::string_view record);

// The value of a symbol item (space-group symbols, operators): "?", "." and "#" give an
// empty text; a quoted value gives the text between the quotes; an unquoted one the text
// up to a comment, trimmed.
std::string Cif_Symbol_Value(std::string_view rest);

// The line without its leading blanks, as a view (trailing blanks kept).
std::string_view Left_Adjusted_View(std::string_view line);
// 1-based position of the lower-case key in the line compared in lower case, 0 if absent;
// a '.' of the line matches a '_' of the key (the dot form of a data name).
int Index_Nocase(std::string_view line, std::string_view lower_key);

// True for the opening line of a masked text field ("#;").
bool Is_Text_Field_Start(std::string_view adjusted_line);

// True for the lines that end a loop's values or a list: a name ("_..."), "loop_",
// "data_", "save_", "global_" or "stop_" at the start of the left-adjusted line.
bool Is_Cif_Reserved_Start(std::string_view adjusted_line);

// The rest of the first line of first..last holding the item (as Read_Key_String finds
// it) and, when that rest is blank, the next line that holds a value (blank and comment
// lines between passed over; none when a name or a reserved word comes first). found_line
// is the item's line, 0 when absent.
std::string Cif_Item_Text(std::span<const std::string> lines, int first, int last,
                          std::string_view item, int& found_line, bool next_line = true);

// The loop column of the item found on line item_line: when the item belongs to a loop,
// column is its position (1-based) among the loop's names, ncol their number and
// first_value the line after the last name; otherwise column is 0.
void Cif_Loop_Column(std::span<const std::string> lines, int item_line, int last, int& column,
                     int& ncol, int& first_value);

// The records of the loop whose values begin on line first_value: a record is the next ncol
// values, however the lines break them (a record may run over several lines and a line may
// end one record and begin the next). Blank lines and comment lines are white space; the
// loop ends at the next data name, "loop_", "data_", "save_", "global_" or "stop_", or at
// the end of the range. take receives each record and the line where it begins. With
// glue_commas, words joined by a comma at the end of one or the start of the next are one
// value (an unquoted operator written with blanks, "x, y, z"); with skip_unknown_lines, a
// line that begins a record and holds nothing but "?" is passed over (a placeholder row).
// Values that are not a whole number of records set the module error state with a message
// naming the loop and the line, after the complete records were given to take. The result
// is the line where the loop ended.
int Cif_Loop_Records(std::span<const std::string> lines, int first_value, int last, int ncol,
                     const std::function<void(std::vector<std::string>&, int)>& take,
                     bool glue_commas = true, bool skip_unknown_lines = false);

// The first data name of the loop whose values begin on line first_value (the name after
// its "loop_" line), trimmed; empty when there is none.
std::string Cif_Loop_Name(std::span<const std::string> lines, int first_value);

// The faults of the syntax of the data blocks of lines first..last that a reader of items
// would pass over without a word: a data name given twice in a block (names compared in
// any case, the dot form as the underscore form; a save frame's names apart from its
// block's), which a reader would take once, and a text field (from a line beginning with
// ";") that no such line closes, which hides every line after it. The message names the
// item and both lines, or the line of the field; empty when there is none.
std::string Cif_Block_Fault(std::span<const std::string> lines, int first, int last);

// What a word that should hold a number holds: a number with an optional deviation in
// parentheses, "?" (unknown), "." (inapplicable), nothing (no such column), or a text that
// is no finite number ("nan", "inf", "0.18820(5").
enum class Cif_Number_Kind { Number, Unknown, Inapplicable, Absent, Not_A_Number };
Cif_Number_Kind Cif_Number(std::string_view word, float& value, float& sigma);

// The texts of one loop column from the records of Cif_Loop_Records. stop_line is the line
// where the list ended.
std::vector<std::string> Cif_Loop_Column_Values(std::span<const std::string> lines,
                                                int first_value, int last, int column, int ncol,
                                                int* stop_line = nullptr);

}  // namespace gemlat::io_detail
