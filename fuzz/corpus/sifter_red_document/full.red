TITLE nickel oxide
INPFIL nio.hkl
OUTFIL nio_out
CELL 4.17 4.17 4.17 90 90 90
SPGR F m -3 m
WAVE 0.8
HKL_T 1
! a comment
KVEC 0.5 0.5 0.5
DOMAIN
WARN 0.3
TWIN
  TWIN_nam  two domains ! the law
TWIN_typ 1
TWIN_mat 1 0 0 0 1 0 0 0 1
TWIN_mac D10
TWIN_spg P 1
TWIN_ubm 1 0 0 0 1 0 0 0 1
TWIN_trf 1 0 0 0 1 0 0 0 1
TWIN_end
NFRDL
POWDER
EPSIL 0.02
SCALE 2
TRANSF 1 0 0 0 1 0 0 0 1
