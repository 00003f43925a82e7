TITLE nickel oxide
INPFIL nio.hkl
OUTFIL nio
! the reflections: h k l intensity sigma
HKL_T 1
CELL 4.1 4.1 4.1 90 90 90
SPGR F m -3 m
CELL 4.17 4.17 4.17 90 90 90
WAVE 1.2
STATI
WARN 0.3
KVECT 0.5 0 0
DOMAIN
TWIN
# the law
TWIN_nam two domains
TWIN_typ 1
TWIN_rot 0 0 1 90
TWIN_mat 1 0 0 0 1 0 0 0 1
twin_mat 2 0 0 0 2 0 0 0 2
TWIN_mac D10
TWIN_end
! end of the file
