// The codewords of a phase's parameters in one pattern, at the end of its profile block in
// the conditions report: scale and extinction (integrated intensities) or profile codewords,
// additional strain, further parameters (TLS names or symmetry-mode limits), generalized
// strain and size, Lorentzian strain. The symmetry-mode amplitudes are clamped into their
// interval on the way.
#pragma once

namespace rivano {

void Write_Profile_Codewords(int p, int n);

}  // namespace rivano
