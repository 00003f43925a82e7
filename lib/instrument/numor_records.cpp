// Numor records, lists and the frame-to-image copy.
#include "lib/instrument/numor_records.h"

#include "platform/text/fixed_text.h"

namespace gemlat {

// Holds the error state the numor readers set and gives records and lists their zeroed starting
// shape. An ordinary error can be cleared when the next block is read, but a refused value latches
// a private flag that only Reset_Numor_Error drops, so a reader resets once per numor, before its
// first block. Get_Frame_Image takes the image shape from the current instrument and not from the
// record, so that instrument must be set first.
bool Numor_Error = false;
std::string Numor_Error_Message(150, ' ');
bool Header_Only = false;

namespace {
bool Value_Refused = false;
}  // namespace

void Reset_Numor_Error() {
  Numor_Error = false;
  Value_Refused = false;
  Numor_Error_Message = std::string(150, ' ');
}

void Set_Numor_Error(const std::string& message) {
  Numor_Error = true;
  // A later general message still raises the flag but leaves the refusal's more exact text in
  // place.
  if (!Value_Refused) Numor_Error_Message = ftext::Fixed(message, 150);
}

void Refuse_Numor_Value(const std::string& message) {
  if (Value_Refused) return;
  // The message goes in before the latch is set; the other way round Set_Numor_Error would drop
  // this text.
  Set_Numor_Error(message);
  Value_Refused = true;
}

void Clear_Numor_Error() { Numor_Error = Value_Refused; }

namespace {
template <class R> void Init_Record(R& r, const int* na, const int* np, const int* nf) {
  r = R{};
  r.n_angles = na ? *na : 0;
  r.n_pixels = np ? *np : 0;
  r.n_frames = nf ? *nf : 0;
  if (na && nf && *na > 0 && *nf > 0) Allocate_Frame_Values(r, *na, *nf);
  if (np && nf && *np > 0 && *nf > 0) Allocate_Counts(r, *np, *nf);
}
}  // namespace

void Init_Powder_Numor(Powder_Numor_Type& r, const int* n_angles, const int* n_pixels, const int* n_frames) {
  Init_Record(r, n_angles, n_pixels, n_frames);
}
void Init_SXTAL_Numor(SXTAL_Numor_Type& r, const int* n_angles, const int* n_pixels, const int* n_frames) {
  Init_Record(r, n_angles, n_pixels, n_frames);
}

void Allocate_Powder_Numors(int n, int n_pixels, int n_angles, int n_frames, std::vector<Powder_Numor_Type>& list) {
  list.clear();
  list.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (auto& r : list) Init_Powder_Numor(r, &n_angles, &n_pixels, &n_frames);
}
void Allocate_SXTAL_Numors(int n, int n_pixels, int n_angles, int n_frames, std::vector<SXTAL_Numor_Type>& list) {
  list.clear();
  list.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (auto& r : list) Init_SXTAL_Numor(r, &n_angles, &n_pixels, &n_frames);
}

bool Get_Frame_Image(int frame, int orientation, const SXTAL_Numor_Type& r, std::vector<float>& image,
                     bool apply_alphas) {
  const int nx = Current_Instrument.horiz_pxel, ny = Current_Instrument.vert_pxel;
  if (nx <= 0 || ny <= 0) return true;
  // An image that already has this size keeps its old pixels, which matters when the orientation
  // copies nothing.
  image.resize(static_cast<std::size_t>(nx) * ny, 0.0f);
  if (orientation < 1 || orientation > 4) return true;
  // The frame must be a column of counts holding a whole detector image.
  if (frame < 1 || frame > r.counts_cols || static_cast<long long>(nx) * ny > r.counts_rows) return false;
  auto c = [&](long long k) { return r.cnt(static_cast<int>(k), frame); };
  auto img = [&](int x, int y) -> float& { return image[static_cast<std::size_t>(y - 1) * nx + x - 1]; };
  for (int y = 1; y <= ny; ++y)
    for (int x = 1; x <= nx; ++x) {
      // With nx = 3 and ny = 2, orientation 3 takes image (1, 1) from count (3 - 1) * 2 + 1 = 5,
      // and orientation 4 takes it from count 3 + 2 + 1 = 6, the last one.
      if (orientation <= 2) img(x, y) = c(static_cast<long long>(y - 1) * nx + x);
      else if (orientation == 3) img(x, y) = c(static_cast<long long>(nx - x) * ny + y);
      else img(x, y) = c(static_cast<long long>(ny - y) * nx + (nx - x) + 1);
    }
  if (apply_alphas) {
    const Diffractometer_Type& in = Current_Instrument;
    // Both bounds apply, so pixels outside a smaller alpha table stay unscaled.
    for (int y = 1; y <= ny && y <= in.det_alphas_ny; ++y)
      for (int x = 1; x <= nx && x <= in.det_alphas_nx; ++x)
        img(x, y) *= in.det_alphas[static_cast<std::size_t>(y - 1) * in.det_alphas_nx + x - 1];
  }
  return true;
}

}  // namespace gemlat
