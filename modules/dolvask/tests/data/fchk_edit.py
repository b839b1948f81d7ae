#!/usr/bin/env python3
"""Edits of psi4's fchk files for the fchk guess tests.

  fchk_edit.py scf IN OUT   adds the "SCF Energy" line that psi4 1.3 does not
                            write: its "Total Energy" line (the RHF energy)
                            under that key
  fchk_edit.py sp IN OUT    merges every s shell followed by a p shell of the
                            same atom and exponents into one SP shell, with
                            the "P(S=P) Contraction coefficients" section
"""
import sys


def read(path):
    """The file as a list of sections: (key, kind, count or value, values)."""
    lines = open(path).read().splitlines()
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        if i < 2 or len(line) < 44 or line[43] not in "IRC" or line[:40].strip() == "":
            out.append(("raw", line))
            i += 1
            continue
        key, kind, rest = line[:40].rstrip(), line[43], line[44:].split()
        if rest and rest[0] == "N=":
            n = int(rest[1])
            per = 6 if kind == "I" else 5
            vals = []
            i += 1
            while len(vals) < n:
                vals += lines[i].split()
                i += 1
            vals = [int(v) for v in vals] if kind == "I" else [float(v) for v in vals]
            out.append(("array", key, kind, vals))
        else:
            out.append(("scalar", key, kind, rest[0]))
            i += 1
    return out


def write(path, secs):
    with open(path, "w") as f:
        for s in secs:
            if s[0] == "raw":
                f.write(s[1] + "\n")
            elif s[0] == "scalar":
                _, key, kind, v = s
                if kind == "I":
                    f.write("%-40s   I     %12d\n" % (key, int(v)))
                else:
                    f.write("%-40s   R     %22.15E\n" % (key, float(v)))
            else:
                _, key, kind, vals = s
                f.write("%-40s   %s   N=%12d\n" % (key, kind, len(vals)))
                per = 6 if kind == "I" else 5
                for k in range(0, len(vals), per):
                    chunk = vals[k:k + per]
                    if kind == "I":
                        f.write("".join("%12d" % v for v in chunk) + "\n")
                    else:
                        f.write("".join("%16.8E" % v for v in chunk) + "\n")


def find(secs, key):
    for k, s in enumerate(secs):
        if s[0] != "raw" and s[1] == key:
            return k
    raise KeyError(key)


def add_scf(src, dst):
    """Only the new line: the rest of the file stays as psi4 wrote it."""
    lines = open(src).read().splitlines(True)
    for k, line in enumerate(lines):
        if line.startswith("Total Energy "):
            lines.insert(k, "%-40s" % "SCF Energy" + line[40:])
            break
    else:
        raise KeyError("Total Energy")
    open(dst, "w").write("".join(lines))


def merge_sp(secs):
    get = lambda key: secs[find(secs, key)][3]
    types, nprim, atom = get("Shell types"), get("Number of primitives per shell"), get("Shell to atom map")
    expo, coef, xyz = get("Primitive exponents"), get("Contraction coefficients"), get("Coordinates of each shell")
    t2, n2, a2, e2, c2, p2, x2 = [], [], [], [], [], [], []
    s, o = 0, 0
    while s < len(types):
        n = nprim[s]
        if (s + 1 < len(types) and types[s] == 0 and types[s + 1] == 1 and nprim[s + 1] == n
                and atom[s + 1] == atom[s] and expo[o:o + n] == expo[o + n:o + 2 * n]):
            t2.append(-1)
            e2 += expo[o:o + n]
            c2 += coef[o:o + n]
            p2 += coef[o + n:o + 2 * n]
            skip = 2
        else:
            t2.append(types[s])
            e2 += expo[o:o + n]
            c2 += coef[o:o + n]
            p2 += [0.0] * n
            skip = 1
        n2.append(n)
        a2.append(atom[s])
        x2 += xyz[3 * s:3 * s + 3]
        for _ in range(skip):
            o += nprim[s]
            s += 1
    put = lambda key, v: secs.__setitem__(find(secs, key), ("array", key, secs[find(secs, key)][2], v))
    put("Shell types", t2)
    put("Number of primitives per shell", n2)
    put("Shell to atom map", a2)
    put("Primitive exponents", e2)
    put("Contraction coefficients", c2)
    put("Coordinates of each shell", x2)
    secs.insert(find(secs, "Contraction coefficients") + 1, ("array", "P(S=P) Contraction coefficients", "R", p2))
    secs[find(secs, "Number of contracted shells")] = ("scalar", "Number of contracted shells", "I", str(len(t2)))
    secs[find(secs, "Number of primitive shells")] = ("scalar", "Number of primitive shells", "I", str(len(e2)))


if __name__ == "__main__":
    what, src, dst = sys.argv[1:4]
    if what == "scf":
        add_scf(src, dst)
    else:
        secs = read(src)
        merge_sp(secs)
        write(dst, secs)
