TITLE NiO reflections of our own, a twelvefold cell and a propagation vector
INPFIL nio.hkl
OUTFIL keys
HKL_T 1
SPGR F m -3 m
CELL 4.17 4.17 4.17 90 90 90
WAVE 1.2
TRANSF 2.0 0.0 0.0 0.0 2.0 0.0 0.0 0.0 3.0
SCALE 0.5
EPSIL 0.2
KVEC 0.5 0.5 0.0
