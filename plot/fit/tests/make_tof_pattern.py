# Writes the synthetic time-of-flight pattern of the peak-fit tests (noise-free): three
# back-to-back exponentials convoluted with a Gaussian (scipy erfc), the variance from
# sigma^2 = (Sig-2 d^2 + Sig-1) d^2 + Sig-0, d = T / d2tof, on a linear background.
#   python3 make_tof_pattern.py > tof_b2b.xy
import numpy as np
from scipy.special import erfc
d2tof, alpha, beta = 6000.0, 0.1, 0.03
sig2c, sig1c, sig0c = 0.0, 40.0, 5.0
peaks = [(6000.0, 1000.0), (7200.0, 1500.0), (8100.0, 800.0)]
def b2b(dt, a, b, s2):
    n = a * b / (2 * (a + b))
    u = a / 2 * (a * s2 + 2 * dt)
    v = b / 2 * (b * s2 - 2 * dt)
    y = (a * s2 + dt) / np.sqrt(2 * s2)
    z = (b * s2 - dt) / np.sqrt(2 * s2)
    with np.errstate(over="ignore", invalid="ignore"):
        t1 = np.where(erfc(y) > 0, np.exp(u) * erfc(y), 0.0)
        t2 = np.where(erfc(z) > 0, np.exp(v) * erfc(z), 0.0)
    return n * (np.nan_to_num(t1) + np.nan_to_num(t2))
x = np.arange(5000.0, 9000.0 + 1e-9, 2.0)
y = 50.0 + (40.0 - 50.0) * (x - 5000.0) / 4000.0
for T, I in peaks:
    d = T / d2tof
    s2 = (sig2c * d * d + sig1c) * d * d + sig0c
    H = 2.35482 * np.sqrt(s2)
    dt = x - T
    reach = np.where(dt <= 0, np.abs(dt) <= 15 * (1.3862944 / alpha + H), dt <= 15 * (1.3862944 / beta + H))
    y += np.where(reach, I * b2b(dt, alpha, beta, s2), 0.0)
for a, b in zip(x, y):
    print("%10.2f %14.6f %14.6f" % (a, b, b))
