// Input side: filled in by read_format.cpp and read_list.cpp.
#include "platform/fortio/fortio.h"

namespace fortio {
Status Read_Records(Record_Source&, std::string_view, std::span<Target>) {
  return Status{Status::IOSTAT_BAD_FORMAT, "formatted input not available"};
}
Status Read_List_Records(Record_Source&, std::span<Target>) {
  return Status{Status::IOSTAT_BAD_FORMAT, "list-directed input not available"};
}
}  // namespace fortio
