// Small pieces shared by the formatted readers and writers.
#pragma once

#include "platform/fortio/fortio.h"

namespace fortio::detail {

// The Fortran type name of an item's kind, as the run time's messages give it.
inline const char* Type_Name(Kind k) {
  switch (k) {
    case Kind::Integer: return "INTEGER";
    case Kind::Real4:
    case Kind::Real8: return "REAL";
    case Kind::Logical: return "LOGICAL";
    case Kind::Character: return "CHARACTER";
    case Kind::Complex4:
    case Kind::Complex8: return "COMPLEX";
  }
  return "UNKNOWN";
}

// Real or complex: the kinds a real edit descriptor takes.
inline bool Is_Real(Kind k) {
  return k == Kind::Real4 || k == Kind::Real8 || k == Kind::Complex4 || k == Kind::Complex8;
}

}  // namespace fortio::detail
