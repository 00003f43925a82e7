! made by hand
WAVE 0.8
TITLE late title
INPFIL
INPFIL a b.hkl
OUTFIL job
SCALE 2
TWIN
TWIN_typ 2
TWIN_mat 1 0 0 0 1 0 0 0 1
! the block runs to the end
