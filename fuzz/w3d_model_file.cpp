// The kit's .w3d model reader on any bytes: a model whose facets name only its own vertices
// (3 to 64 of them), with finite coordinates, one material per facet and justifications
// 0 to 2, which its writer gives back and the reader takes again unchanged; or a refusal
// with a message and an empty model.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "platform/kit/gl/w3d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::W3d_Model m;
  std::string why;
  if (!kit::W3d_Parse(fuzz::Text(data, size), m, why)) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(m.vertices.empty() && m.facets.empty() && m.texts.empty());
    return 0;
  }
  FUZZ_CHECK(m.facets.size() == m.facet_material.size());
  for (const auto& v : m.vertices)
    for (float c : v) FUZZ_CHECK(std::isfinite(c));
  for (const auto& f : m.facets) {
    FUZZ_CHECK(f.size() >= 3 && f.size() <= 64);
    for (int v : f) FUZZ_CHECK(v >= 1 && static_cast<std::size_t>(v) <= m.vertices.size());
  }
  for (const auto& t : m.texts) FUZZ_CHECK(t.justify >= 0 && t.justify <= 2 && std::isfinite(t.height));
  // Written and read again: the same file.
  const std::string text = kit::W3d_Text_Of(m);
  kit::W3d_Model again;
  FUZZ_CHECK(kit::W3d_Parse(text, again, why));
  FUZZ_CHECK(kit::W3d_Text_Of(again) == text);
  return 0;
}
