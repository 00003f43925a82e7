#!/usr/bin/python3
# One-off check of the reflection counts of the generation tests: the number of
# reflections of the asymmetric unit and the sum of their multiplicities (Friedel pairs
# counted) with d above the limit of a 2theta range 1-100 degrees at 1.5406 A, from the
# Debian cctbx package. The printed rows are the table of reflection_generation_test.cpp.
import math
from cctbx import crystal, miller

lam, two_theta_max = 1.5406, 100.0
d_min = lam / (2.0 * math.sin(math.radians(two_theta_max / 2.0)))
cases = [
    ("P -1", (5.1, 6.2, 7.3, 80, 95, 105)),
    ("P 1 2/m 1", (5.1, 6.2, 7.3, 90, 103, 90)),
    ("C 1 2/c 1", (9.1, 6.2, 7.3, 90, 110, 90)),
    ("P n m a", (5.5, 7.7, 5.4, 90, 90, 90)),
    ("F d d d", (8.1, 9.3, 10.7, 90, 90, 90)),
    ("P 4/m", (5.3, 5.3, 7.1, 90, 90, 90)),
    ("I 41/a m d", (4.6, 4.6, 8.9, 90, 90, 90)),
    ("R -3", (5.0, 5.0, 13.6, 90, 90, 120)),
    ("P -3 m 1", (4.3, 4.3, 6.1, 90, 90, 120)),
    ("P 63/m", (6.4, 6.4, 4.9, 90, 90, 120)),
    ("P 6/m m m", (3.9, 3.9, 5.2, 90, 90, 120)),
    ("P a -3", (5.4, 5.4, 5.4, 90, 90, 90)),
    ("I a -3 d", (12.3, 12.3, 12.3, 90, 90, 90)),
    ("F m -3 m", (4.05, 4.05, 4.05, 90, 90, 90)),
]
for symbol, cell in cases:
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min)
    d = ms.d_spacings().data()
    closest = min(abs(x - d_min) for x in d)
    assert closest > 1e-4, (symbol, closest)
    print('    {"%s", {%s}, %d, %d},' % (symbol, ", ".join("%sf" % repr(float(v)) for v in cell), ms.size(),
                                        sum(ms.multiplicities().data())))
