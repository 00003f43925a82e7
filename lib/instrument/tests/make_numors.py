# Writes small numor files of the five powder instruments (fuzz seeds and test fixtures):
#   python3 make_numors.py <folder>
import sys, os
def marker(c): return [c*80]
def counts(f): return ["".join("%8d" % v for v in f)]
class W:
    def __init__(s): s.l=[]
    def R(s,n): s.l+=marker('R')+counts([n,0,0])
    def A(s,c): s.l+=marker('A')+counts([len(c),0])+[c[i:i+80] for i in range(0,len(c),80)]
    def S(s): s.l+=marker('S')+counts([0]*6)
    def F(s,v): s.l+=marker('F')+counts([len(v),0])+["".join("%16.8E"%x for x in v[i:i+5]) for i in range(0,len(v),5)]
    def I(s,v,k='I'):
        n=10 if k=='I' else 8; w=8 if k=='I' else 10
        s.l+=marker(k)+counts([len(v),0])+["".join("%*d"%(w,x) for x in v[i:i+n]) for i in range(0,len(v),n)]
    def save(s,p): open(p,'w').write("\n".join(s.l)+"\n")
def hdr(n, at):
    v=[0]*n
    for k,x in at.items(): v[k-1]=x
    return v
a1=lambda i: (i+" "*(4-len(i))+"24-Jun-15  user      local     ")
out=sys.argv[1]
# R7A, two frames of 25 cells
w=W(); w.R(4711); w.A(a1("R7A")); w.A("Silicon standard"); w.S()
w.I(hdr(31,{4:1,5:2,7:2,24:25})); w.F(hdr(50,{18:1.594,46:300,47:301,48:302}))
d=[]
for j in (1,2): d+= [1000*j,60000,10000+50*j,10001+50*j]+[100*j+k for k in range(1,26)]
w.I(d); w.save(out+"/r7a_004711")
# R7B layout b
w=W(); w.R(102577); w.A(a1("R7B")); w.A("layout b"); w.S(); w.I(hdr(31,{8:5})); w.F(hdr(50,{18:2.4}))
w.I([5000,30000,12000]+list(range(40))); w.save(out+"/r7b_102577")
# R8B two frames
w=W(); w.R(99); w.A(a1("R8B")); w.A("Nickel powder"+" "*59+"2theta  "); w.S()
w.I(hdr(31,{5:1,7:2,24:3})); w.F(hdr(50,{18:2.52,36:4,37:0.1,38:60}))
for j in (1,2): w.F([1000.*j,500.*j,7,20000.+j]); w.I([j,j+1,j+2])
w.save(out+"/r8b_000099")
# R6 nine detectors
w=W(); w.R(600); w.A(a1("R6")); w.A("Title : Water  Subtitle: none")
w.F(hdr(40,{1:4000,2:30,5:0.7,11:1.5,12:2.0})); w.F([290,295,300])
for j in range(1,10): w.I([j]*64)
w.save(out+"/r6_000600")
# R52
w=W(); w.R(12345); w.A(a1("R52")); a2="Title : vanadium Local"; w.A(a2+" "*(80-len(a2))+"SAMPLE             : V  Experimentalist"); w.S()
w.F(hdr(5,{4:0.5})); w.F([1]); w.F([1]); w.F([1]); w.F(hdr(52,{51:1e6,52:600})); w.F(hdr(5,{2:4,3:5,4:6,5:1.5}))
w.I([3]*40,'J'); w.save(out+"/r52_012345")
