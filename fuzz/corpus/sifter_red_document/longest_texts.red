TITLE TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTe
INPFIL nio.hkl
OUTFIL nio
CELL 4.17 4.17 4.17 90 90 90
SPGR F m -3 m            ssssssssssssssssssssssssssssssssssssssss
HKL_T 1
TWIN
TWIN_nam nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn
TWIN_typ 1
TWIN_mac dddddddddddddddddddd
TWIN_spg F m -3 m            gggggggggggggggggggg
TWIN_end
