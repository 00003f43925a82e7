import numpy as np, sys
from cctbx import xray, crystal, miller
from cctbx.array_family import flex
def make(name, cell, sg, sites, dmin, grid):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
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
    # the map from the same (rounded) coefficients, on the whole P1 sphere
    vals=[]
    for line in open(name+'.fou'):
        w=line.split()
        if len(w)>=6 and not line.startswith('!'):
            vals.append((int(w[0]),int(w[1]),int(w[2]),float(w[4]),float(w[5])))
    idx = flex.miller_index([(v[0],v[1],v[2]) for v in vals])
    data = flex.complex_double([complex(v[3]*np.cos(np.radians(v[4])), v[3]*np.sin(np.radians(v[4]))) for v in vals])
    ma = miller.array(miller.set(cs, idx, anomalous_flag=False), data).expand_to_p1().generate_bijvoet_mates()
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
