// Low-pass Fourier filtering of a curve for the background filter of the cycles, and the
// two fast Fourier transforms it is built from. Single-precision data, twiddle factors
// advanced in double precision; everything in place.
#pragma once

#include <span>

namespace rivano {

// In-place radix-2 transform of nn complex values y = (re, im, re, im, ...); dir 1 uses
// exp(+2 pi i j k / nn), -1 the conjugate. nn must be a power of two; nothing for nn < 1.
void Complex_Fft(std::span<float> y, int nn, int dir);

// Transform of m real values (m a power of two, at least 4). dir 1: y becomes the packed
// half spectrum y(1) = F(0), y(2) = F(m/2), then re, im of F(1) .. F(m/2 - 1); any other
// dir: the inverse of such a spectrum, m/2 times the real sequence.
void Real_Fft(std::span<float> y, int m, int dir);

// Filters y(1 .. n) in place: padded with zeros to M, the smallest power of two not below
// n + 2 w (and not below 8), the first M/2 values transformed, each harmonic j damped by
// max(0, 1 - (w j / M)^2) (every later one 0 once the weight has vanished), transformed
// back at half scale. capacity is the room of y; an M above it ends the run through the
// stop box "=> Too many points for Fourier filtering!" (false is returned when the stop
// does not end it).
bool Fourier_Filter_Points(std::span<float> y, int n, float w, int capacity);

}  // namespace rivano
