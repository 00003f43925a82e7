// Small services of the kit: an integer read from text, and the attributes of a file
// (read-only, hidden) as the kit's file-information and IOsFileAttributes calls give and set
// them.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// The integer of text (leading and trailing blanks allowed); error is 0 on success and 1
// when the text is not an integer or does not fit 32 bits (value is then 0).
void IStringToInteger(std::string_view text, int& value, int& error);

enum : int { File_Read_Only = 1, File_Hidden = 2 };
// The attributes of a file (-1 when it does not exist).
int File_Attributes(const std::string& file);
// Sets them; false when the file does not exist or they cannot be set.
bool IOsFileAttributes(const std::string& file, int attributes);

}  // namespace kit
