# Writes small numors of the single-crystal instruments (test fixtures and fuzz seeds):
#   python3 make_sxtal_numors.py <folder>
# Header: R block, two A blocks, I block (31 integers), F block (50 reals); each frame an S
# block, an F block (time and angles in thousandths, monitor, total counts) and an I block.
import sys
def marker(c): return [c*80]
def counts(f): return ["".join("%8d" % v for v in f)]
class W:
    def __init__(s): s.l=[]
    def R(s,n): s.l+=marker('R')+counts([n,0,0])
    def A(s,c): s.l+=marker('A')+counts([len(c),0])+[c[i:i+80] for i in range(0,len(c),80)]
    def S(s,k): s.l+=marker('S')+counts([k,0,0,0,0,0])
    def F(s,v): s.l+=marker('F')+counts([len(v),0])+["".join("%16.8E"%x for x in v[i:i+5]) for i in range(0,len(v),5)]
    def I(s,v): s.l+=marker('I')+counts([len(v),0])+["".join("%8d"%x for x in v[i:i+10]) for i in range(0,len(v),10)]
    def save(s,p): open(p,'w').write("\n".join(s.l)+"\n")
def numor(inst, num, n_angles, n_frames, n_pixels, scan, title, detector=2):
    w=W(); w.R(num)
    w.A((inst+" "*4)[:4]+"27-Dec-26 tester    local contact ")
    w.A((title+" "*72)[:72]+(scan+" "*8)[:8])
    iv=[0]*31; iv[1]=detector; iv[3]=1; iv[4]=n_angles; iv[6]=n_frames; iv[8]=1; iv[23]=n_pixels
    w.I(iv)
    f=[0.0]*50
    f[0:3]=[1,0,0]; f[3:8]=[10.0,20.0,5.0,30.0,0.0]
    f[8:17]=[0.1,0.0,0.0, 0.0,0.1,0.0, 0.0,0.0,0.1]; f[17]=0.8305
    f[21:24]=[1,0,0.5]; f[24:27]=[0,0,0.05]; f[35:38]=[5.0,0.1,2.0]; f[38]=1000; f[42]=1.0
    f[45:50]=[10,10.2,10.4,0,0]
    w.F(f)
    for k in range(1,n_frames+1):
        w.S(k)
        c=[1000*k+p for p in range(1,n_pixels+1)]
        w.F([1000.0*k, 5000.0+k, float(sum(c))]+[1000.0*(10+0.1*k)]+[1000.0*(20+a) for a in range(1,n_angles)])
        w.I(c)
    return w
out=sys.argv[1]
numor("R12",1200,4,2,1,"","YIG 0 0 4").save(out+"/r12_001200")
numor("R41",4100,1,2,16,"omega","Holmium reflection").save(out+"/r41_004100")
numor("R46",4600,2,2,16,"phi","Phi scan").save(out+"/r46_004600")
numor("R49",4900,2,2,32,"omega","Two-frame R49 numor").save(out+"/r49_004900")
