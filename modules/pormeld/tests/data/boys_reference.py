# Reference values of the Boys function F_m(T) = int_0^1 t^(2m) exp(-T t^2) dt
# through the lower incomplete gamma function, F_m(T) = gamma(m+1/2, T) /
# (2 T^(m+1/2)), at 40 significant digits.  Made with:
#   python3 boys_reference.py > boys_reference.txt
import mpmath as mp

mp.mp.dps = 40
orders = list(range(0, 13))
args = ["0", "1e-6", "0.001", "0.3", "1", "2.5", "5", "7.5", "9.99", "10", "10.01", "12", "15", "20",
        "30", "50", "80", "120", "179.9", "180", "180.5", "250", "400"]
print("# m T F_m(T)   (python3 boys_reference.py > boys_reference.txt, mpmath %s)" % mp.__version__)
for m in orders:
    for a in args:
        T = mp.mpf(a)
        if T == 0:
            F = mp.mpf(1) / (2 * m + 1)
        else:
            F = mp.gammainc(m + mp.mpf(1) / 2, 0, T) / (2 * T ** (m + mp.mpf(1) / 2))
        print(m, a, mp.nstr(F, 25, min_fixed=-1, max_fixed=-1))
