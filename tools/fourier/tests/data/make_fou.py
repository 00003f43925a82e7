import itertools
import numpy as np, sys
from cctbx import xray, crystal, miller
from cctbx.array_family import flex
from scipy.optimize import minimize
def write_fou(name, cs, sites, dmin):
    scat = flex.xray_scatterer([xray.scatterer(label=l, site=s, u=0.005, scattering_type=t) for l,t,s in sites])
    xs = xray.structure(crystal_symmetry=cs, scatterers=scat)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=dmin)
    f = ms.structure_factors_from_scatterers(xs, algorithm='direct').f_calc()
    amp = flex.abs(f.data()); ph = f.phases(deg=True).data()
    with open(name+'.fou','w') as out:
        out.write('! structure factors of %s, made for the tests\n' % name)
        out.write('  %s  \n' % name)
        for (h,k,l),a,p in zip(f.indices(), amp, ph):
            if (h,k,l)==(0,0,0): continue
            out.write('%4d%4d%4d %12.5f %12.5f %10.4f\n' % (h,k,l,a,a,p))

def read_fou(name, cs):
    # every P1 equivalent and Friedel mate of the written (rounded) coefficients
    vals=[]
    for line in open(name+'.fou'):
        w=line.split()
        if len(w)>=6 and not line.startswith('!'):
            vals.append((int(w[0]),int(w[1]),int(w[2]),float(w[4]),float(w[5])))
    idx = flex.miller_index([(v[0],v[1],v[2]) for v in vals])
    data = flex.complex_double([complex(v[3]*np.cos(np.radians(v[4])), v[3]*np.sin(np.radians(v[4]))) for v in vals])
    return vals, miller.array(miller.set(cs, idx, anomalous_flag=False), data).expand_to_p1().generate_bijvoet_mates()

def make(name, cell, sg, sites, dmin, grid):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    write_fou(name, cs, sites, dmin)
    # the map from the same (rounded) coefficients, on the whole P1 sphere
    vals, ma = read_fou(name, cs)
    C = np.zeros(grid, dtype=complex)
    for (h,k,l),c in zip(ma.indices(), ma.data()):
        C[h%grid[0],k%grid[1],l%grid[2]] = c
    V = cs.unit_cell().volume()
    rho = np.real(np.fft.fftn(C))/V
    print(name, 'V', V, 'max', rho.max(), 'min', rho.min(), 'argmax', np.unravel_index(rho.argmax(), rho.shape))
    pts=[(0,0,0),(1,2,3),(5,5,0),(10,10,0),(grid[0]//2,grid[1]//2,grid[2]//2),(3,7,1)]
    for p in pts: print('  {%d, %d, %d, %.6f},' % (p[0],p[1],p[2],rho[p]))
    # Patterson from |F|^2
    P = np.zeros(grid, dtype=complex)
    for (h,k,l),c in zip(ma.indices(), ma.data()):
        P[h%grid[0],k%grid[1],l%grid[2]] = abs(c)**2
    pat = np.real(np.fft.fftn(P))/V
    print('  patt max', pat.max(), 'at', np.unravel_index(pat.argmax(), pat.shape))
    for p in pts: print('  P {%d, %d, %d, %.6f},' % (p[0],p[1],p[2],pat[p]))
    print('  asu reflections', len(vals), 'p1', ma.size())
make('rutile', (4.594,4.594,2.959,90,90,90), 'P 42/m n m', [('Ti1','Ti',(0,0,0)),('O1','O',(0.3053,0.3053,0))], 0.8, (32,32,16))
make('mono', (5.5,7.2,9.1,90,104.5,90), 'P 1 21/c 1', [('Fe1','Fe',(0.21,0.13,0.34)),('O1','O',(0.62,0.41,0.08)),('C1','C',(0.85,0.27,0.66))], 1.0, (32,32,64))

# The local extrema of |rho| of the Fourier series itself (the map between the grid points),
# for the peak search: every local maximum above 0 and minimum below 0 on a grid twice as
# fine as fourier's,
# taken to the extremum of the sum by trust-region Newton steps (steps of at most 0.01 in
# fractional coordinates, so that each stays by its own extremum), symmetry images within 0.01 A
# dropped; the strongest first, as {x, y, z, rho} literals (fourier_test.cpp,
# PeaksAreTheExtremaOfTheSynthesis).
def extrema(name, cell, sg, sites, dmin, grid, keep):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    write_fou(name, cs, sites, dmin)
    vals, ma = read_fou(name, cs)
    H = np.array(ma.indices(), dtype=float); C = np.array(ma.data()); V = cs.unit_cell().volume()
    def f(x): return float(np.real(np.sum(C*np.exp(-2j*np.pi*(H@x))))/V)
    def df(x): return np.real(-2j*np.pi*(H.T@(C*np.exp(-2j*np.pi*(H@x)))))/V
    def d2f(x): return np.real(-(2*np.pi)**2*np.einsum('ni,nj,n->ij', H, H, C*np.exp(-2j*np.pi*(H@x))))/V
    n = [2*g for g in grid]
    G = np.zeros(n, dtype=complex)
    for h,c in zip(H.astype(int), C): G[h[0]%n[0],h[1]%n[1],h[2]%n[2]] = c
    rho = np.real(np.fft.fftn(G))/V
    # maxima of rho above 0 and minima below, so that no flank of a peak hides a hole
    ismax = rho > 0
    ismin = rho < 0
    for d in itertools.product((-1,0,1), repeat=3):
        if d != (0,0,0):
            ismax &= rho >= np.roll(rho, d, axis=(0,1,2))
            ismin &= rho <= np.roll(rho, d, axis=(0,1,2))
    a = np.abs(rho)
    pts = sorted(np.argwhere(ismax | ismin), key=lambda p: -a[tuple(p)])
    uc = cs.unit_cell(); ops = cs.space_group().all_ops()
    found = []
    for p in pts:
        x0 = np.array(p)/np.array(n); s = np.sign(rho[tuple(p)])
        r = minimize(lambda x: -s*f(x), x0, jac=lambda x: -s*df(x), hess=lambda x: -s*d2f(x), method='trust-exact',
                     options={'gtol':1e-9, 'initial_trust_radius':0.002, 'max_trust_radius':0.01})
        x = r.x - np.floor(r.x)
        x[np.abs(x - 1) < 1e-6] = 0
        x[np.abs(x) < 1e-6] = 0
        def near(y):
            for op in ops:
                d = np.array(op*tuple(x)) - y
                if uc.length(tuple(d - np.round(d))) < 0.01: return True
            return False
        if any(near(y) for y, _ in found): continue
        found.append((x, f(x)))
    found.sort(key=lambda e: -abs(e[1]))
    found = found[:keep]
    print(name, 'extrema of |rho|, V', V)
    for x, v in found: print('  {%.5f, %.5f, %.5f, %.4f},' % (x[0], x[1], x[2], v))
extrema('corundum', (4.7589,4.7589,12.991,90,90,120), 'R -3 c:H', [('Al1','Al',(0,0,0.35216)),('O1','O',(0.30624,0,0.25))], 0.8, (32,32,64), 24)
extrema('zro2', (5.1507,5.2028,5.3156,90,99.196,90), 'P 1 21/c 1', [('Zr1','Zr',(0.2754,0.0395,0.2083)),('O1','O',(0.0703,0.3359,0.3406)),('O2','O',(0.4423,0.7549,0.4789))], 0.8, (32,32,32), 24)
