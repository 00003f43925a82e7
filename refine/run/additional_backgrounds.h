// The additional background profiles of a pattern and the check of its
// Fourier-filtering window.
#pragma once

namespace rivano {

void Setup_Additional_Backgrounds(int n);

}  // namespace rivano
