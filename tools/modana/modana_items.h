// The items of one formatted record built piece by piece: texts are kept with the list, so
// a text made on the fly outlives the write.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/fortio/fortio.h"

namespace modana {

class Record_Items {
 public:
  Record_Items() = default;
  template <class T>
  explicit Record_Items(const T& first) {
    Add(first);
  }
  template <class T>
  Record_Items& Add(const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      keep_.emplace_back(std::string_view(v));
      items_.Add(std::string_view(keep_.back()));
    } else {
      items_.Add(v);
    }
    return *this;
  }
  std::span<const fortio::Item> view() const { return items_.view(); }

 private:
  std::deque<std::string> keep_;
  fortio::Items items_;
};

}  // namespace modana
