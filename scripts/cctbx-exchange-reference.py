#!/usr/bin/python3
# Reference values for the check of the files the engine writes for other programs
# (scripts/check-exchange-files): run by hand with the system Python, where cctbx is
# installed; make test never runs it:
#
#   /usr/bin/python3 scripts/cctbx-exchange-reference.py BUILD/bin/rivanoc \
#       > refine/console/tests/data/exchange/cctbx_reference.txt
#
# 1. Structure factors F(h) = A + iB of the true models of two examples, computed by cctbx
#    (direct summation) with the scattering data our program uses (read from lib/tables as
#    scripts/cctbx-reference.py does): the rutile example's model with Cu K-alpha1 X-rays
#    (anomalous terms included) and the perovskite example's with neutrons. The check
#    compares them with the calculation runs' reflection file (Hkl 3: A and B) and Fourier
#    files (Fou 4 and 1: |F| and the phase).
# 2. The SHELX instruction file of the rutile calculation (Fou 2), read by cctbx's own SHELX
#    reader: its cell, its atoms (site, occupancy, Uiso) and the F that cctbx computes from
#    that model with our scattering data, against the reference F of 1 (the largest relative
#    difference is written on the "ins" line, and must stay below 4e-4).
#
# The output is a plain table: "F <case> h k l A B |F| phase(degrees)" lines, then
# "ins ..." lines.

import importlib.util
import io
import math
import os
import shutil
import subprocess
import sys
import tempfile

from cctbx import miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
found = importlib.util.spec_from_file_location("cctbx_reference", os.path.join(ROOT, "scripts", "cctbx-reference.py"))
ref = importlib.util.module_from_spec(found)
found.loader.exec_module(ref)

CASES = [("rutile", ref.STRUCTURES[0]), ("perovskite", ref.STRUCTURES[1])]
COUNT = 30


def f_calc(xs, hkls):
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(hkls), anomalous_flag=True)
    return list(ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data())


def ins_of_calculation(rivanoc):
    """The .ins of the rutile calculation with Fou 2, written by our program."""
    work = tempfile.mkdtemp(prefix="exchange_reference_")
    try:
        src = os.path.join(ROOT, "examples", "rutile")
        for f in ("rutile_sim.pcr", "rutile.dat"):
            shutil.copy(os.path.join(src, f), work)
        pcr = os.path.join(work, "rutile_sim.pcr")
        lines = open(pcr).read().split("\n")
        i = next(k for k, l in enumerate(lines) if l.startswith("!Ipr")) + 1
        v = lines[i].split()
        v[14] = "2"
        lines[i] = "".join("%4s" % x for x in v)
        open(pcr, "w").write("\n".join(lines))
        subprocess.run([os.path.abspath(rivanoc), "rutile_sim"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        return open(os.path.join(work, "rutile_sim.ins")).read()
    finally:
        shutil.rmtree(work)


def main():
    out = sys.stdout
    out.write("# Made by scripts/cctbx-exchange-reference.py (cctbx, direct summation, our scattering data).\n")
    out.write("# F case h k l A B |F| phase(degrees, 0..360)\n")
    reference = {}
    for name, s in CASES:
        xs = ref.build(s)
        hkls = ref.reflections(xs, COUNT, 0.8)
        for h, f in zip(hkls, f_calc(xs, hkls)):
            reference[(name, tuple(h))] = f
            phase = math.degrees(math.atan2(f.imag, f.real)) % 360.0
            out.write("F %s %d %d %d %.6f %.6f %.6f %.4f\n" % (name, h[0], h[1], h[2], f.real, f.imag, abs(f), phase))
    if len(sys.argv) > 1:
        text = ins_of_calculation(sys.argv[1])
        xs = xray.structure.from_shelx(file=io.StringIO(text))
        # Our scattering data for the species cctbx read, as in part 1.
        custom = {}
        for sc in xs.scatterers():
            el = sc.scattering_type
            a, b, c, _ = ref.XRAY[el.lower()]
            custom[el] = xray_scattering.gaussian(a, b, c)
            fp, fpp = ref.ANOMALOUS[el.lower()]
            sc.fp, sc.fdp = fp[ref.CU_COLUMN - 1], fpp[ref.CU_COLUMN - 1]
        xs.scattering_type_registry(custom_dict=custom)
        hkls = [h for (n, h) in reference if n == "rutile"]
        worst = max(abs(f - reference[("rutile", h)]) / abs(reference[("rutile", h)])
                    for h, f in zip(hkls, f_calc(xs, hkls)))
        assert worst < 4e-4, worst
        uc = xs.unit_cell().parameters()
        out.write("# ins cell a b c alpha beta gamma, space group, largest relative F difference\n")
        out.write("ins cell %.5f %.5f %.5f %.4f %.4f %.4f\n" % uc)
        out.write("ins group %s\n" % xs.space_group_info().symbol_and_number().replace(" ", "_"))
        out.write("ins worst %.2e\n" % worst)
        out.write("# ins atom label element x y z occupancy(of the site) Uiso\n")
        for sc in xs.scatterers():
            out.write("ins atom %s %s %.5f %.5f %.5f %.5f %.5f\n" % (sc.label, sc.scattering_type, sc.site[0],
                                                                    sc.site[1], sc.site[2], sc.occupancy, sc.u_iso))


if __name__ == "__main__":
    main()
