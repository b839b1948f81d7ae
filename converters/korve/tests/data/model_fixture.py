# Offline: writes the model fixture and the perturbed orbitals it must give
# (never run by the tests; the outputs are stored):
#   python3 model_fixture.py        (Debian python3 with numpy 1.24)
# model.fchk: H2 (2 electrons, NOCC = 1) in a Cartesian basis of 10
# functions, with chosen MO coefficients and three excited states of
# excitation energy 1 hartree, R the unit vectors, V = -dE R, L = 0, so that
# the sum rules hold exactly with Ne = 2.  model_hv.fchk differs in V_y of
# state 2 (-0.5): the only hypervirial deviation.  model_sp.fchk: atom 1's
# s and p shells of one primitive each as one sp shell of two.  model.log: the amplitude
# lines of the three states, no orientation table and no dipole.
# model_pmo.fchk: the model with generic transition moments (every R, V and
# L component and every excitation energy different).  model_pmo.txt: C1(i, m)
# of its four first-order files at omega = 0.25, by the sum over states, for
# fort.21, fort.22, fort.28, fort.23 and x, y, z.
import numpy as np

NB, NOCC = 10, 1
NV = NB - NOCC
OMEGA = 0.25
E0 = -1.0
rng = np.random.RandomState(20261231)
C = rng.uniform(-1.0, 1.0, (NB, NB))  # column j: orbital j
eps = np.sort(rng.uniform(-1.0, 2.0, NB))

# Amplitude lines: (state, i, a, arrow, coefficient)
AMPS = [
    (1, 1, 2, "->", 0.7), (1, 1, 2, "<-", 0.1), (1, 1, 3, "->", 0.2),
    (2, 1, 4, "->", 0.6), (2, 1, 5, "<-", -0.15), (2, 1, 4, "->", 0.65),
    (3, 1, 6, "->", 0.5), (3, 1, 10, "->", -0.3), (3, 1, 6, "<-", 0.05),
]
EV = [27.21138386, 27.21138386, 27.21138386]


# Generic moments for the perturbed orbitals: every position differs, the
# excitation energies too.
GENERIC = [
    [-0.55, 0.3, -0.2, 0.7, 0.15, -0.35, 0.4, -0.6, 0.25, -0.45],
    [-0.62, -0.1, 0.45, 0.2, -0.3, 0.05, 0.6, 0.35, -0.15, 0.5],
    [0.05, 0.25, 0.1, -0.4, 0.55, 0.2, -0.3, -0.25, 0.65, 0.1],
]


def etran(vy2, generic=False):
    v = []
    if generic:
        for row in GENERIC:
            v += row + [0.1, 0.2, 0.3, -0.1, 0.0, 0.05]
        return v
    for n in range(3):
        R = [0.0, 0.0, 0.0]
        R[n] = 1.0
        V = [-x for x in R]
        if n == 1:
            V[1] = vy2
        Q = [0.1 * (n + 1), 0.2, 0.3, -0.1, 0.0, 0.05]
        v += [0.0] + R + V + [0.0, 0.0, 0.0] + Q
    return v


def arr(lines, label, kind, vals):
    lines.append("%-40s   %s   N=%12d" % (label, kind, len(vals)))
    per = 6 if kind == "I" else 5
    fmt = "%12d" if kind == "I" else "%24.16e"
    for k in range(0, len(vals), per):
        lines.append("".join(fmt % x for x in vals[k:k + per]))


def scalar(lines, label, kind, v):
    lines.append("%-40s   %s     %s" % (label, kind, ("%12d" % v) if kind == "I" else ("%24.16e" % v)))


def fchk(name, vy2, sp=False, generic=False):
    L = ["model H2 for KORVE", "SP        RHF                                                         model"]
    scalar(L, "Number of atoms", "I", 2)
    scalar(L, "Charge", "I", 0)
    scalar(L, "Number of electrons", "I", 2)
    scalar(L, "Number of basis functions", "I", NB)
    arr(L, "Atomic numbers", "I", [1, 1])
    arr(L, "Current cartesian coordinates", "R", [0.0, 0.0, -0.7, 0.0, 0.0, 0.7])
    # With sp: the s and p shells of atom 1 become one sp shell of two
    # primitives, the same functions in the same order.
    scalar(L, "Number of contracted shells", "I", 5 if sp else 6)
    scalar(L, "Number of primitive shells", "I", 8)
    scalar(L, "Pure/Cartesian d shells", "I", 1)
    scalar(L, "Pure/Cartesian f shells", "I", 1)
    scalar(L, "Highest angular momentum", "I", 1)
    arr(L, "Shell types", "I", ([0, -1] if sp else [0, 0, 1]) + [0, 0, 1])
    arr(L, "Number of primitives per shell", "I", ([2, 2] if sp else [2, 1, 1]) + [2, 1, 1])
    arr(L, "Shell to atom map", "I", ([1, 1] if sp else [1, 1, 1]) + [2, 2, 2])
    arr(L, "Primitive exponents", "R", [3.0, 0.5, 0.25, 0.8] * 2)
    arr(L, "Contraction coefficients", "R", ([0.4, 0.7, 0.6, 0.5] if sp else [0.4, 0.7, 1.0, 1.0]) +
        [0.4, 0.7, 1.0, 1.0])
    if sp:
        arr(L, "P(S=P) Contraction coefficients", "R", [0.0, 0.0, 0.3, 0.9, 0.0, 0.0, 0.0, 0.0])
    arr(L, "Coordinates of each shell", "R", [0.0, 0.0, -0.7] * (2 if sp else 3) + [0.0, 0.0, 0.7] * 3)
    scalar(L, "SCF Energy", "R", E0)
    arr(L, "Alpha Orbital Energies", "R", list(eps))
    arr(L, "Alpha MO coefficients", "R", list(C.T.reshape(-1)))
    arr(L, "ETran state values", "R", etran(vy2, generic))
    open(name, "w").write("\n".join(L) + "\n")


def log():
    L = [" Entering Gaussian System, Link 0=g16",
         " ******************************************",
         " Gaussian 16:  ES64L-G16RevC.01  3-Jul-2019",
         " ******************************************",
         " NAtoms=    2 NActive=    2 NUniq=    1 SFac= 2.25D+00 NAtFMM=   60 NAOKFM=F Big=F",
         " NBasis=    10 NAE=     1 NBE=     1 NFC=     0 NFV=     0",
         " NROrb=     10 NOA=     1 NOB=     1 NVA=     9 NVB=     9",
         "",
         " Excitation energies and oscillator strengths:",
         ""]
    for n in range(3):
        L.append(" Excited State   %d:      Singlet-A     %7.4f eV   45.56 nm  f=0.1000  <S**2>=0.000"
                 % (n + 1, EV[n]))
        for (s, i, a, arrow, c) in AMPS:
            if s == n + 1:
                L.append("%8d %s%3d %15.5f" % (i, arrow, a, c))
        L.append("")
    L.append(" Normal termination of Gaussian 16")
    open("model.log", "w").write("\n".join(L) + "\n")


def pmo():
    n = NOCC * NV
    S = np.zeros((3, n))
    T = np.zeros((3, n))
    for l in range(3):
        X = np.zeros(n)
        Y = np.zeros(n)
        for (s, i, a, arrow, c) in AMPS:
            if s == l + 1:
                k = (i - 1) * NV + (a - NOCC - 1)
                (X if arrow == "->" else Y)[k] = c
        S[l] = np.sqrt(2.0) * (X + Y)
        T[l] = np.sqrt(2.0) * (X - Y)
    E = np.array(etran(-1.0, generic=True)).reshape(3, 16)
    out = []
    for unit, first, useS, fac, withdE in ((21, 1, False, 1.414213562373095, False),
                                           (22, 1, True, -1.414213562373095, True),
                                           (28, 4, False, -0.7071067811865475, True),
                                           (23, 7, False, -0.7071067811865475, True)):
        for c in range(3):
            C2 = np.zeros(n)
            for l in range(3):
                dE = E[l, 0] - E0
                D = dE * dE - OMEGA * OMEGA
                f = fac * (dE if withdE else 1.0) * E[l, first + c] / D
                C2 += f * (S[l] if useS else T[l])
            C1 = C2.reshape(NOCC, NV) @ C[:, NOCC:].T  # (NOCC, NB)
            for i in range(NOCC):
                out.append("%d %d %d " % (unit, c, i) + " ".join("%24.16e" % x for x in C1[i]))
    open("model_pmo.txt", "w").write(
        "# unit component occupied C1(i, 1..NBASIS) at omega = %g, all states\n" % OMEGA + "\n".join(out) + "\n")


fchk("model.fchk", -1.0)
fchk("model_hv.fchk", -0.5)
fchk("model_sp.fchk", -1.0, sp=True)
fchk("model_pmo.fchk", -1.0, generic=True)
log()
pmo()
