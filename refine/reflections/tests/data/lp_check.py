#!/usr/bin/python3
# One-off check of the generated positions and Lorentz-polarization weights of a
# constant-wavelength X-ray pattern: pymatgen's XRD calculator (Debian python3-pymatgen)
# on a primitive cubic cell of one atom at the origin, so that |F|^2 is the atom's
# form factor squared. Its intensity divided by f^2 is (1 + cos^2 2theta)/(sin^2 theta
# cos theta) times the multiplicity; printed relative to the first peak, with 2theta.
# The printed rows are the table of reflection_generation_test.cpp.
import math
from pymatgen.core import Lattice, Structure
from pymatgen.analysis.diffraction.xrd import XRDCalculator, ATOMIC_SCATTERING_PARAMS

a, lam = 3.35, 1.5406
s = Structure(Lattice.cubic(a), ["Po"], [[0, 0, 0]])
calc = XRDCalculator(wavelength=lam)
pat = calc.get_pattern(s, scaled=False, two_theta_range=(10, 90))
coeffs = ATOMIC_SCATTERING_PARAMS["Po"]
rows = []
for tth, inten, hkls in zip(pat.x, pat.y, pat.hkls):
    if len(hkls) != 1:
        continue
    st = math.sin(math.radians(tth / 2)) / lam
    f = 84 - 41.78214 * st * st * sum(c[0] * math.exp(-c[1] * st * st) for c in coeffs)
    rows.append((tth, inten / (f * f), hkls[0]["hkl"], hkls[0]["multiplicity"]))
base = rows[0][1]
for tth, w, hkl, m in rows[:7]:
    print("    {%.4f, %.6f, %d},  // %s" % (tth, w / base, m, hkl))
