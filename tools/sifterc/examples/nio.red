TITLE NiO: 23 reflections in free format, averaged in F m -3 m
INPFIL nio.hkl
OUTFIL nio
! the reflections: h k l intensity sigma, free format
HKL_T 1
SPGR F m -3 m
CELL 4.17 4.17 4.17 90 90 90
WAVE 1.2
SCALE 0.5
STATI
