NiO reduction from the conformance test
INPFIL nio_kind0.hkl
OUTFIL nio
SPGR F m -3 m
CELL 4.17 4.17 4.17 90 90 90
WAVE 1.2
HKL_T 0
