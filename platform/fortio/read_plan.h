// A format made ready once for reading many records of one layout.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/fortio/fortio.h"

namespace fortio {

// A format made ready for reading many records with it, such as the lines of a file of one
// layout: the format is looked up once, and a read whose items all fall in the first pass
// through the format (no reversion) takes its descriptors from a list made once. A read
// gives what Read_Records gives for a source whose first record is record, whose further
// records (for '/') come from more (none when null: end of file), and whose
// Comma_Ends_Field() is comma_ends_field. The plan holds no state of a read: one plan may
// serve reads on several threads at once.
class Read_Plan {
 public:
  explicit Read_Plan(std::string_view fmt);
  ~Read_Plan();
  Read_Plan(Read_Plan&&) noexcept;
  Read_Plan& operator=(Read_Plan&&) noexcept;

  Status Read(std::string_view record, std::span<Target> vars, bool comma_ends_field,
              Record_Source* more = nullptr) const;

 private:
  struct Impl;
  std::unique_ptr<const Impl> impl_;
};

// An internal read of the one record given, as Read_Records reads a String_Source of it,
// without a copy of the record.
Status Read_Internal(std::string_view record, std::string_view fmt, std::span<Target> vars);

}  // namespace fortio
