# The noisy fixture cw_doublet_noisy.xy: Poisson counts of this pattern (numpy default_rng,
# seed 20261227), variances max(y, 1).
# Writes the synthetic constant-wavelength pattern of the peak-fit tests (noise-free): three
# pseudo-Voigt K-alpha doublets on a linear background, widths by the Caglioti law plus
# Z/cos(theta), eta = Eta0 + X 2theta.  python3 make_cw_pattern.py > cw_doublet.xy
import numpy as np
l1, l2, R = 1.5406, 1.5444, 0.5
U, V, W, Z, eta0, X = 0.02, -0.01, 0.01, 0.0, 0.3, 0.005
peaks = [(25.0, 1000.0), (30.0, 2000.0), (35.0, 1500.0)]
bx, by = [20.0, 30.0, 40.0], [100.0, 90.0, 80.0]
def widths(p):
    th = np.radians(p / 2)
    t = np.tan(th)
    return np.sqrt((U * t + V) * t + W) + Z / np.cos(th), X * p + eta0
def pv(x, p, H, eta):
    g = 2 / H * np.sqrt(np.log(2) / np.pi) * np.exp(-4 * np.log(2) * ((x - p) / H) ** 2)
    l = 2 / (np.pi * H) / (1 + 4 * ((x - p) / H) ** 2)
    # The fit's model reaches 40 FWHM on either side of a line.
    return np.where(np.abs(2 * (x - p) / H) < 80, eta * l + (1 - eta) * g, 0.0)
x = np.round(np.arange(20.0, 40.0 + 1e-9, 0.02), 4)
y = np.interp(x, bx, by)
for p, I in peaks:
    H, e = widths(p)
    y += I / (1 + R) * pv(x, p, H, e)
    p2 = 2 * np.degrees(np.arcsin(l2 / l1 * np.sin(np.radians(p / 2))))
    H2, e2 = widths(p2)
    y += I * R / (1 + R) * pv(x, p2, H2, e2)
for a, b in zip(x, y):
    print("%10.4f %14.6f %14.6f" % (a, b, b))
