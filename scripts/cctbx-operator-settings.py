#!/usr/bin/python3
# The reference of the test of every tabulated setting given by its operators
# (refine/export/tests/operator_settings_test.cpp), run by hand with the system Python, where
# cctbx is installed; make test never runs it:
#
#   /usr/bin/python3 scripts/cctbx-operator-settings.py . > refine/export/tests/data/operator_settings_reference.txt
#
# For each of the 612 rows of lib/tables/spgr_settings_rows.cpp, the group of its Hall symbol
# in cctbx, and per row four lines:
#   S row, general multiplicity, centrosymmetric (0/1), lattice points, centring letter, the
#     SHELX LATT number of the row's own frame (positive with the centre at the origin), the
#     FNV-1a hash of the sorted operator keys ("R11,..,R33|t1,t2,t3", t in 24ths modulo 1,
#     one a line), the symbol of the primitive group of the Laue class (blanks as "_");
#   C the cell: a triclinic cell averaged over the group's rotations;
#   A the atoms: Fe on a general position, O on the least special Wyckoff position (on a
#     general one where the group has none), each with its site multiplicity;
#   H every reflection orbit with sin(theta)/lambda below sin(20 deg)/1.54056 that is not
#     systematically absent: the largest index triple of the orbit (rotations and Friedel's
#     law), its multiplicity and the F2 of the atoms (neutron scattering lengths of our
#     table in lib/tables, B 0.5, direct summation).
import os, re, sys, struct
from cctbx import sgtbx, uctbx, crystal, xray, miller
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

ROOT = sys.argv[1]
LAMBDA, TTH_MAX = 1.54056, 40.0
import math
S_MAX = math.sin(math.radians(TTH_MAX / 2)) / LAMBDA


def f32(x):
    return struct.unpack("f", struct.pack("f", float(x)))[0]


def floats(text):
    return [float(v.rstrip("f")) for v in re.findall(r"-?\d+(?:\.\d*)?(?:[eE][-+]?\d+)?f?", text)]


def read_lengths():
    row = r'\{"([^"]*)",\s*"[^"]*",\s*(\d+),\s*([^{]*)\{[^}]*\},\s*\{[^}]*\},\s*([-0-9.eEf+]+),'
    text = open(os.path.join(ROOT, "lib", "tables", "element_table_data.cpp")).read()
    return {m.group(1).strip(): floats(m.group(4))[0] for m in re.finditer(row, text)}


LENGTHS = read_lengths()
rows = []
for line in open(os.path.join(ROOT, 'lib/tables/spgr_settings_rows.cpp')):
    m = re.match(r'\s*\{\s*(\d+),\s*"([^"]*)",\s*"((?:[^"\\]|\\.)*)"', line)
    if m:
        rows.append((int(m.group(1)), m.group(2), m.group(3).replace('\\"', '"')))
assert len(rows) == 612

BASE = uctbx.unit_cell((5.3, 6.1, 6.9, 83.0, 97.0, 104.0))
GENERAL = (0.1234, 0.2871, 0.3619)
LATT = {'P': 1, 'I': 2, 'R': 3, 'F': 4, 'A': 5, 'B': 6, 'C': 7}


def key(op):
    r = op.r().num()
    t = op.t().mod_positive()
    den = op.t().den()
    t24 = [(v * 24 // den) % 24 for v in t.num()]
    return ','.join(str(x) for x in r) + '|' + ','.join(str(x) for x in t24)


def fnv(text):
    h = 0xcbf29ce484222325
    for b in text.encode():
        h ^= b
        h = (h * 0x100000001b3) & 0xffffffffffffffff
    return '%016x' % h


def laue_symbol(g):
    lg = sgtbx.space_group()
    for op in g.all_ops():
        lg.expand_smx(sgtbx.rt_mx(op.r()))
    lg.expand_inv(sgtbx.tr_vec((0, 0, 0)))
    s = sgtbx.space_group_info(group=lg).type().lookup_symbol()
    return s.replace(' :', ':')


def main():
    out = sys.stdout
    out.write("# Made by scripts/cctbx-operator-settings.py with python3-cctbx (direct summation).\n")
    for k, (n, hm, hall) in enumerate(rows):
        g = sgtbx.space_group(hall)
        sgi = sgtbx.space_group_info(group=g)
        cell = g.average_unit_cell(BASE)
        par = [f32(round(v, 4)) for v in cell.parameters()]
        cell = uctbx.unit_cell(par)
        keys = sorted(key(op) for op in g.all_ops())
        letter = g.conventional_centring_type_symbol()
        latt = LATT[letter] * (1 if g.is_origin_centric() else -1)
        # The special atom: the least special Wyckoff position with site symmetry above 1.
        wt = sgi.wyckoff_table()
        special = None
        for i in range(wt.size()):
            p = wt.position(i)
            if p.multiplicity() < g.order_z() and (special is None or p.multiplicity() > special.multiplicity()):
                special = p
        atoms = [('FE', GENERAL, g.order_z())]
        if special is not None:
            site = special.special_op() * (0.3141, 0.1592, 0.6535)
            site = tuple(float(v) % 1.0 for v in site)
            atoms.append(('O', site, special.multiplicity()))
        else:
            atoms.append(('O', (0.6180, 0.0577, 0.8415), g.order_z()))
        cs = crystal.symmetry(unit_cell=cell, space_group=g)
        sps = crystal.special_position_settings(cs, min_distance_sym_equiv=0.001)
        sc = flex.xray_scatterer()
        custom = {}
        for el, site, mult in atoms:
            s = xray.scatterer(label=el, site=tuple(f32(round(v, 5)) for v in site), b=0.5, occupancy=1.0,
                               scattering_type=el)
            custom[el] = xray_scattering.gaussian(LENGTHS[el])
            sc.append(s)
        xs = xray.structure(special_position_settings=sps, scatterers=sc)
        for s, (_, _, mult) in zip(xs.scatterers(), atoms):
            assert s.multiplicity() == mult, (hm, s.multiplicity(), mult)
        xs.scattering_type_registry(custom_dict=custom)
        ms = miller.build_set(cs, anomalous_flag=False, d_min=0.5 / S_MAX * (1 - 1e-9))
        ms = ms.remove_systematic_absences()
        f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        mult = ms.multiplicities().data()
        rots = [op.r().as_list() if hasattr(op.r(), 'as_list') else op.r().num() for op in g.all_ops()]
        entries = []
        for h, m, fc in zip(ms.indices(), mult, f.data()):
            orbit = []
            for r in rots:
                hr = tuple(sum(h[i] * r[3 * i + j] for i in range(3)) for j in range(3))
                orbit += [hr, tuple(-v for v in hr)]
            rep = max(orbit)
            entries.append((rep, m, abs(fc) ** 2))
        entries.sort()
        out.write("S %d %d %d %d %s %d %s %s\n" % (k + 1, g.order_z(), int(g.is_centric()), g.order_z() // g.order_p(),
                                                letter, latt, fnv('\n'.join(keys)), laue_symbol(g).replace(' ', '_')))
        out.write("C" + ''.join(" %.4f" % v for v in par) + "\n")
        out.write("A" + ''.join(" %s %.5f %.5f %.5f %d" % (el, *site, m) for el, site, m in atoms) + "\n")
        out.write("H" + ''.join(" %d %d %d %d %.5g" % (*h, m, v) for h, m, v in entries) + "\n")


main()
