TITLE    three blanks typed before the title
INPFIL nio.hkl
OUTFIL nio
CELL 4.17 4.17 4.17 90 90 90
SPGR   F m -3 m
HKL_T 1
TWIN
TWIN_nam   two domains
TWIN_typ 1
TWIN_mat 1 0 0 0 1 0 0 0 1
TWIN_mac  D10
TWIN_spg  F m -3 m
TWIN_end
