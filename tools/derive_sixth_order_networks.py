#!/usr/bin/env python3
"""Expands the two sixth-order tone networks (YselCleanGainTS and DornTS) into
their transfer-function polynomials, as polynomials in the pot legs, and writes
them as a C++ header (dsp/amps/SixthOrderNetworks.h).

The expansion is a modified nodal analysis with exact rational component values:
each pot leg is a branch with its own current, whose equation
V(a) - V(b) - R * I = 0 stays valid for R = 0 (a short), so no coefficient ever
divides by a leg. Fixed resistors are stamped as conductances and capacitors as
admittances s * C. The transfer function is a ratio of determinants; common
factors are cancelled and the pair is scaled so that den[0] is the stated sum of
resistances.

Needs sympy (a developer tool only; the build uses the committed header):

    python3 tools/derive_sixth_order_networks.py > dsp/amps/SixthOrderNetworks.h
"""
import sys

import sympy as sp

s = sp.Symbol("s")


def R(x):
    return sp.Rational(x)


class Network:
    """Unknowns are node voltages and leg currents; fixed nodes are given values."""

    def __init__(self, nodes, fixed, legs):
        self.nodes = list(nodes)          # unknown node voltages
        self.fixed = dict(fixed)          # node -> fixed voltage (0 or vin)
        self.legs = list(legs)            # (symbol, a, b)
        self.kcl = {n: 0 for n in self.nodes}
        self.extra_kcl = {}

    def volt(self, n):
        if n in self.fixed:
            return self.fixed[n]
        return sp.Symbol("V_" + n)

    def _inject(self, n, current):
        # current leaving node n
        if n in self.kcl:
            self.kcl[n] += current
        else:
            self.extra_kcl[n] = self.extra_kcl.get(n, 0) + current

    def admittance(self, a, b, y):
        i = y * (self.volt(a) - self.volt(b))
        self._inject(a, i)
        self._inject(b, -i)

    def resistor(self, a, b, ohms):
        self.admittance(a, b, 1 / R(ohms))

    def capacitor(self, a, b, farads):
        self.admittance(a, b, s * R(farads))

    def solve(self, out, kcl_nodes, extra_equations=()):
        unknowns = [sp.Symbol("V_" + n) for n in self.nodes]
        for sym, a, b in self.legs:
            i = sp.Symbol("I_" + str(sym))
            unknowns.append(i)
            self._inject(a, i)
            self._inject(b, -i)
        eqs = [self.kcl[n] for n in kcl_nodes] + [self.extra_kcl[n] for n in extra_equations]
        for sym, a, b in self.legs:
            eqs.append(self.volt(a) - self.volt(b) - sym * sp.Symbol("I_" + str(sym)))
        assert len(eqs) == len(unknowns), (len(eqs), len(unknowns))
        A, rhs = sp.linear_eq_to_matrix([sp.expand(e) for e in eqs], unknowns)
        k = unknowns.index(sp.Symbol("V_" + out))
        Ak = A.copy()
        Ak[:, k] = rhs
        gens = [s] + [sym for sym, _, _ in self.legs]
        den = sp.Poly(A.det(method="berkowitz"), *gens)
        num = sp.Poly(Ak.det(method="berkowitz"), *gens)
        return num, den


def normalise(num, den, den0_target, gens):
    g = sp.gcd(num, den)
    num = sp.Poly(sp.quo(num, g), *gens)
    den = sp.Poly(sp.quo(den, g), *gens)
    den0 = sum(c * sp.Mul(*[x**e for x, e in zip(gens[1:], m[1:])])
               for m, c in den.terms() if m[0] == 0)
    ratio = sp.cancel(sp.expand(den0) / sp.expand(den0_target))
    assert ratio.free_symbols == set(), ratio
    return sp.Poly(num.as_expr() / ratio, *gens), sp.Poly(den.as_expr() / ratio, *gens)


def coefficient_list(poly, order, legs):
    out = []
    for k in range(order + 1):
        expr = 0
        for m, c in poly.terms():
            if m[0] == k:
                expr += c * sp.Mul(*[x**e for x, e in zip(legs, m[1:])])
        out.append(sp.expand(expr))
    return out


def yselClean():
    T1, T2, LB, M1, G1, G2 = sp.symbols("T1 T2 LB M1 G1 G2")
    vin = sp.Integer(1)
    net = Network("T X N B M W O".split(), {"in": vin, "gnd": 0},
                  [(T2, "T", "W"), (T1, "W", "B"), (LB, "B", "M"), (M1, "M", "gnd"),
                   (G2, "W", "O"), (G1, "O", "gnd")])
    net.capacitor("in", "T", "250e-12")
    net.capacitor("T", "X", "1e-9")
    net.resistor("X", "in", 10_000_000)
    net.resistor("in", "N", 150_000)
    net.capacitor("N", "B", "100e-9")
    net.capacitor("N", "M", "47e-9")
    net.capacitor("W", "O", "120e-12")
    net.capacitor("O", "gnd", "250e-12")
    num, den = net.solve("O", net.nodes)
    legs = [T1, T2, LB, M1, G1, G2]
    num, den = normalise(num, den, T1 + LB + M1 + G1 + G2, [s] + legs)
    return legs, coefficient_list(den, 6, legs), coefficient_list(num, 6, legs)


def dornTS():
    L1, L2, L3, L4, L5 = sp.symbols("L1 L2 L3 L4 L5")
    vin = sp.Integer(1)
    # The inverting input V is held at 0 V; the amplifier's output O supplies
    # whatever current is needed, so O has no current equation and V's stands.
    net = Network("P A D E O F Y".split(), {"in": vin, "gnd": 0, "V": 0},
                  [(L1, "P", "A"), (L2, "A", "D"), (L4, "D", "E"), (L3, "A", "V"), (L5, "V", "F")])
    net.resistor("in", "P", 18_000)
    net.capacitor("P", "A", "10e-9")
    net.capacitor("A", "D", "47e-9")
    net.capacitor("D", "E", "4.7e-9")
    net.capacitor("E", "O", "220e-9")
    net.resistor("F", "Y", 3300)
    net.capacitor("Y", "in", "4.7e-9")
    net.resistor("O", "V", 1_000_000)
    net.capacitor("O", "V", "100e-12")
    num, den = net.solve("O", "P A D E F Y".split(), extra_equations=["V"])
    legs = [L1, L2, L3, L4, L5]
    num, den = normalise(num, den, 18000 + L1 + L3, [s] + legs)
    return legs, coefficient_list(den, 6, legs), coefficient_list(num, 6, legs)


def cpp_number(c):
    v = float(c)
    return repr(v) if "e" in repr(v) or "." in repr(v) else repr(v) + ".0"


def cpp_expr(expr, legs):
    if expr == 0:
        return "0.0"
    poly = sp.Poly(expr, *legs)
    terms = []
    for m, c in sorted(poly.terms(), key=lambda t: t[0], reverse=True):
        factors = []
        for x, e in zip(legs, m):
            factors += [str(x)] * e
        term = cpp_number(abs(c))
        if factors:
            term += " * " + " * ".join(factors)
        terms.append(("- " if c < 0 else "+ ") + term)
    text = " ".join(terms)
    return text[2:] if text.startswith("+ ") else "-" + text[2:]


def emit(name, comment, legs, den, num, out):
    out.write(comment)
    params = ", ".join("double " + str(x) for x in legs)
    out.write(f"inline void {name} ({params}, double* den, double* num) noexcept\n{{\n")
    for label, coeffs in (("den", den), ("num", num)):
        for k, c in enumerate(coeffs):
            out.write(f"    {label}[{k}] = {cpp_expr(c, legs)};\n")
    out.write("}\n\n")


def main():
    out = sys.stdout
    out.write("#pragma once\n\n"
              "// Generated by tools/derive_sixth_order_networks.py; do not edit.\n"
              "// Polynomials in the pot legs (ohms), ascending powers of s; a leg of 0 is\n"
              "// a short and needs no special case.\n\n")
    legs, den, num = yselClean()
    emit("yselCleanGainTSPolynomials",
         "// Tone network with the gain pot after it; den[0] = T1 + LB + M1 + G1 + G2.\n",
         legs, den, num, out)
    legs, den, num = dornTS()
    emit("dornTSPolynomials",
         "// Inverting tone amplifier; den[0] = 18 kOhm + L1 + L3, num[0] = -1 MOhm.\n",
         legs, den, num, out)


if __name__ == "__main__":
    main()
