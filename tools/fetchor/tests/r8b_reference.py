# The numpy re-implementation behind the R8B test values of r8b_integration_test.cpp:
# re-binning of two frames of the 128 x 128 bank and the vertical integration, in double
# precision. Run with /usr/bin/python3.
import numpy as np, math
nf=2; banks=[160.0,160.5]; mons=[1000.0,2000.0]
# counts(p, j): pair p, odd detector cells 1..128 then even detector cells 128..1
def cell_count(d,k,j): return 10.0 + d + 0.1*k + 5.0*j
counts=np.zeros((16384,nf))
for j in range(nf):
    for p in range(64):
        d1,d2=2*p+1,2*p+2
        for k in range(1,129): counts[256*p+k-1,j]=cell_count(d1,k,j+1)
        for u in range(128): counts[256*p+128+u,j]=cell_count(d2,128-u,j+1)
Mn=mons[0]
A=np.zeros((nf,129,129)); B=np.zeros((nf,129))
for j in range(nf):
    f=Mn/mons[j]
    for p in range(64):
        d1,d2=2*p+1,2*p+2
        for k in range(1,129): A[j,k,d1]=counts[256*p+k-1,j]*f
        for u in range(128): A[j,128-u,d2]=counts[256*p+128+u,j]*f
    B[j,1]=banks[j]
    for d in range(2,129): B[j,d]=B[j,d-1]-1.25
Bmax=B[:,1:].max()
npts=nf*128
istep=round(Bmax*1000.0/(npts-1)); s=istep*0.001
X=np.array([0.001*(50+i*istep) for i in range(npts)])
def locate(v):
    # number of entries smaller than v, clamped to 1..n
    n=int(np.sum(X<v)); return min(max(n,1),npts)
Img=np.zeros((129,npts+1)); Cnt=np.zeros(npts+1)
for i in range(1,129):
    for jc in range(1,129):
        for k in range(1,nf+1):
            ip=locate(B[k-1,i]); kp=max(k-1,1)
            b0=B[kp-1,i]; dB=B[k-1,i]-b0
            v=A[k-1,jc,i]
            if abs(dB)>0.1: v=A[kp-1,jc,i]+(X[ip-1]-b0)/dB*(A[k-1,jc,i]-A[kp-1,jc,i])
            Img[jc,ip]+=v; Cnt[ip]+=1
Nc=128*128
Var=np.zeros_like(Img)
for ip in range(1,npts+1):
    g=Nc/max(Cnt[ip],1); Img[:,ip]*=g; Var[:,ip]=Img[:,ip]*g
T=[math.cos(math.atan2(-150.0+(j-1)*2.3622048,1500.0)) for j in range(1,129)]
y=np.zeros(npts+1); var=np.zeros(npts+1); cnt=np.zeros(npts+1)
for ip in range(1,npts):
    c=math.cos(math.radians(X[ip-1]))
    for jc in range(1,129):
        t=math.degrees(math.acos(T[jc-1]*c)); q=int(math.floor((t-0.05)/s+0.5)) if (t-0.05)/s>=0 else -int(math.floor(-(t-0.05)/s+0.5)); q+=1
        if 1<=q<=npts-1: y[q]+=Img[jc,ip]; var[q]+=Var[jc,ip]; cnt[q]+=1
for q in range(1,npts):
    w=1/max(cnt[q],1); y[q]*=w; var[q]*=w*w
print("npts",npts,"istep",istep,"s",s,"Bmax",Bmax)
nz=[q for q in range(1,npts) if cnt[q]>0]
for q in nz[:3]+nz[len(nz)//2:len(nz)//2+2]+nz[-3:]:
    print("q",q,"y",repr(y[q]),"var",repr(var[q]),"cnt",cnt[q])
for (jc,ip) in [(1,nz[0]),(64,nz[len(nz)//2]),(128,nz[-1])]:
    print("img",jc,ip,int(round(Img[jc,ip])))
