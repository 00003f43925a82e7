#!/usr/bin/env python3
"""Writes the case list that the oracle program runs (tests/data/oracle_cases.txt).

Hand-picked edge cases of every descriptor, then seeded random values across the whole
range of magnitudes with random widths, so the file is the same on every run.
"""
import random
import struct
import sys

out = []


def W(typ, fmt, *values):
    out.append("\t".join(["W", typ, fmt] + [str(v) for v in values]))


def R(typ, n, length, fmt, *records):
    out.append("\t".join(["R", typ, str(n), str(length), fmt] + list(records)))


def f32(x):
    """Shortest text of the nearest single-precision value."""
    v = struct.unpack("f", struct.pack("f", x))[0]
    for p in range(1, 12):
        s = "%.*g" % (p, v)
        if struct.unpack("f", struct.pack("f", float(s)))[0] == v:
            return s
    return repr(v)


def f64(x):
    return repr(float(x))


rng = random.Random(20261219)

edge = [0.0, -0.0, 0.5, -0.5, 0.05, 0.005, 0.125, 0.375, 2.5, 3.5, 0.25, 0.35, -0.001, 1.0, 9.9999,
        99.95, 99.949, 0.099999, 0.09995, 0.0999949, 123456.789, -123456.789, 1e-10, 1e10, 1e20,
        1e-20, 1e100, 1e-100, 1e300, 1e-300, 999.5, 999.4999, 9.5, 0.95, 0.995, 1.5e6, 3.14159265358979,
        -2.718281828, 1e-5, 12345678.9, 0.1, 0.2, 0.3, 7.0, 1e15, 1e16, 1e17]
inf_nan = ["Inf", "-Inf", "NaN"]

# ---------------------------------------------------------------- F
for fmt in ["(F10.4)", "(F8.3)", "(F5.2)", "(F4.2)", "(F4.3)", "(F5.3)", "(F3.0)", "(F2.0)", "(F1.0)",
            "(F6.1)", "(F12.6)", "(F0.3)", "(F0.0)", "(F0.5)", "(F20.10)", "(SP,F8.2)", "(2PF10.3)",
            "(-1PF10.3)", "(-2PF10.1)", "(1PF8.2)", "(F3.1)", "(F7.0)"]:
    for typ, conv in (("d", f64), ("r", f32)):
        W(typ, fmt.replace(")", ",:,'|')").replace("(", "(99(", 1) + ")",
          *[conv(v) for v in edge if abs(v) < 1e25 or typ == "d"])
for fmt in ["(F8.3)", "(F9.3)", "(F3.1)", "(F2.1)", "(F4.1)", "(F0.1)", "(SP,F8.3)", "(SP,F9.3)", "(SP,F4.1)",
            "(E10.3)", "(ES10.3)", "(EN10.3)", "(G10.3)", "(G0)", "(E3.1)", "(E8.1)", "(E9.1)", "(D10.3)"]:
    W("d", fmt.replace("(", "(99(", 1) + ")", *inf_nan)
    W("r", fmt.replace("(", "(99(", 1) + ")", *inf_nan)

# ---------------------------------------------------------------- E ES EN D
for fmt in ["(E12.4)", "(E10.3)", "(E9.3)", "(E8.3)", "(E12.4E3)", "(E12.4E1)", "(E14.5E4)", "(ES12.4)",
            "(ES10.3E1)", "(ES15.6E3)", "(EN12.4)", "(EN12.1)", "(EN15.3E3)", "(D12.4)", "(D15.6)",
            "(1PE12.4)", "(-1PE12.4)", "(3PE12.4)", "(2PE14.3)", "(1PD12.4)", "(E0.3)", "(SP,E12.4)",
            "(E10.0)", "(1PE10.0)", "(ES10.0)", "(EN10.0)", "(-3PE12.4)", "(6PE12.4)"]:
    for typ, conv in (("d", f64), ("r", f32)):
        W(typ, fmt.replace("(", "(99(", 1).replace(")", ",:,'|')") + ")",
          *[conv(v) for v in edge if abs(v) < 1e25 or typ == "d"])

# ---------------------------------------------------------------- G
gvals = list(edge)
for d in range(1, 8):
    for k in range(-2, d + 2):
        b = 10.0 ** k
        half = 0.5 * 10.0 ** (k - d)
        for x in (b - half, b - half * 1.0001, b - half * 0.9999, b, b * (1 - 1e-12), b * (1 + 1e-12)):
            gvals.append(x)
for fmt in ["(G10.3)", "(G12.4)", "(G14.6)", "(G12.3E3)", "(G15.7)", "(G8.1)", "(G9.2)", "(G5.1)",
            "(G4.1)", "(G6.2)", "(G11.4E1)", "(1PG12.4)", "(2PG14.5)", "(-1PG12.4)", "(G0)", "(G0.3)",
            "(G0.1)", "(G0.7)", "(SP,G12.4)", "(G25.17)", "(G16.9)", "(G10.0)", "(1PG10.0)"]:
    for typ, conv in (("d", f64), ("r", f32)):
        vals = [conv(v) for v in gvals if abs(v) < 1e25 or typ == "d"]
        for start in range(0, len(vals), 40):
            W(typ, fmt.replace("(", "(99(", 1).replace(")", ",:,'|')") + ")", *vals[start:start + 40])

# ---------------------------------------------------------------- random reals
kinds = ["F", "E", "ES", "EN", "G", "D"]
for n in range(1500):
    typ = "d" if n % 2 == 0 else "r"
    e = rng.uniform(-12, 12) if typ == "r" else rng.uniform(-40, 40)
    x = 10.0 ** e * rng.choice([1, -1])
    if rng.random() < 0.2:
        x = round(x, rng.randint(0, 6))
    kind = rng.choice(kinds)
    d = rng.randint(0, 9)
    w = rng.randint(d + 1, d + 16)
    extra = ""
    if kind in ("E", "ES", "EN", "G") and rng.random() < 0.3:
        extra = "E%d" % rng.randint(1, 4)
    scale = ""
    if kind in ("E", "D", "G", "F") and rng.random() < 0.2:
        scale = "%dP," % rng.randint(-2, 3)
    conv = f64 if typ == "d" else f32
    W(typ, "(%s%s%d.%d%s)" % (scale, kind, w, d, extra), conv(x))
for n in range(300):
    typ = "d" if n % 2 == 0 else "r"
    x = rng.choice([1, -1]) * 10.0 ** rng.uniform(-8, 12)
    d = rng.randint(0, 8)
    conv = f64 if typ == "d" else f32
    W(typ, "(F0.%d,'|',G0,'|',G0.%d)" % (d, max(d, 1)), conv(x), conv(x), conv(x))

# ---------------------------------------------------------------- integers, logicals, characters
ints = [0, 1, -1, 7, 42, -17, 123, 99999, -99999, 2147483647, -2147483647, 1000000]
for fmt in ["(I5)", "(I5.3)", "(I0)", "(I5.0)", "(I2)", "(I1)", "(I12)", "(I0.4)", "(SP,I6)", "(SS,I6)",
            "(B12)", "(B0)", "(B12.10)", "(O8)", "(O0)", "(Z8)", "(Z0)", "(Z10.6)", "(G8.3)", "(G0)", "(G12.4)"]:
    W("i", fmt.replace("(", "(99(", 1).replace(")", ",:,'|')") + ")", *ints)
W("j", "(99(I0,:,'|'))", 9223372036854775807, -9223372036854775807, 123456789012, -5)
W("j", "(99(I20,:,'|'))", 9223372036854775807, -9223372036854775807, 123456789012, -5)
for fmt in ["(L1)", "(L3)", "(G5.2)", "(G0)"]:
    W("l", fmt.replace("(", "(99(", 1).replace(")", ",:,'|')") + ")", "T", "F")
for fmt in ["(A)", "(A1)", "(A3)", "(A5)", "(A8)", "(G8.2)", "(G0)", "(G2.1)"]:
    W("c", fmt.replace("(", "(99(", 1).replace(")", ",:,'|')") + ")", "abc", "hello", " lead")

# ---------------------------------------------------------------- wrong types
W("i", "(F8.3)", 5)
W("i", "(E8.3)", 5)
W("d", "(I5)", 1.5)
W("c", "(I5)", "abc")
W("l", "(F5.1)", "T")

# ---------------------------------------------------------------- positioning and control
W("i", "('[',I3,T2,'X',TR3,'Y',TL2,'Z',10X,']')", 123)
W("i", "('[',I3,5X)", 1)
W("i", "('[',I3,T10,I2,T1,'<')", 123, 45)
W("i", "('abcdef',TL3,I2,TR4,'x')", 12)
W("i", "('abcdef',T20,'x',T3,'yy')", 12)
W("i", "(2(I3,:,','))", 1, 2, 3)
W("i", "(2(I3,','))", 1, 2, 3)
W("i", "(I3,2(I2,'x'))", 1, 2, 3, 4, 5, 6, 7)
W("i", "('a',2('b',I1),'c')", 1, 2, 3, 4, 5)
W("i", "('h',(I2,'x'),'t',(I2,'y'))", 1, 2, 3, 4, 5)
W("i", "('h',2(I2,'x',(I1,'z')),'t')", 1, 2, 3, 4, 5, 6, 7, 8, 9)
W("i", "(1X,3(2X,I1),/,'next')", 1, 2, 3, 4, 5, 6, 7)
W("i", "(3I3)")
W("i", "(I3,/,I3,2/,I3)", 1, 2, 3)
W("i", "(I3,/)", 1, 2)
W("i", "(/,I3)", 1)
W("i", "(5Hhello,1X,\"it\"\"s\",' a''b',I2)", 1)
W("i", "('x',:,I3,'y')")
W("i", "(I3,:,'tail')", 4)
W("i", "(I3,'tail')", 4)
W("i", "(1X,I3,1X,I3)", 1, 2, 3, 4, 5)
W("i", "(SP,I3,SS,I3,S,I3,SP,I3)", 1, 2, 3, 4)
W("i", "(I3,3X)", 4)
W("i", "(I3,TR3,'|')", 4)
W("i", "(3X,I3)", 4)
W("i", "(T5,I3)", 4)
W("i", "(T5,I3,TL7,I1)", 4, 5)
W("d", "(1PE12.4,F8.3,E12.4)", 1.5, 1.5, 1.5)
W("d", "(1P,2(E12.4,F8.3))", 1.5, 2.5, 3.5, 4.5, 5.5, 6.5)
W("d", "(F8.3,1P,F8.3,0P,F8.3)", 1.5, 2.5, 3.5)
W("d", "(3F6.2)", 1, 2, 3, 4, 5, 6, 7)
W("d", "(2(F6.2,1X),'|')", 1, 2, 3, 4, 5)
W("z", "(2F6.2)", "1,2", "3,-4")
W("z", "(F6.2)", "1,2", "3,-4")
W("w", "(4(G0,:,'|'))", "1,2", "3,-4")
W("w", "(ES12.4)", "1e-300,-2e300")

# ---------------------------------------------------------------- list-directed output
for typ, conv, rngv in (("r", f32, 12), ("d", f64, 40)):
    vals = [conv(v) for v in edge if abs(v) < 1e25 or typ == "d"]
    W(typ, "*", *vals[:30])
    W(typ, "*", *vals[30:])
    W(typ, "*", *inf_nan)
    for n in range(20):
        W(typ, "*", *[conv(rng.choice([1, -1]) * 10.0 ** rng.uniform(-rngv, rngv)) for _ in range(8)])
W("i", "*", *ints)
W("j", "*", 9223372036854775807, -9223372036854775807, 123456789012)
W("l", "*", "T", "F", "T")
W("c", "*", "ab", "cd", "efg")
W("z", "*", "1,2", "-0.5,1e10", "1e-20,0")
W("w", "*", "1,2", "-0.5,1e10", "1e-200,0")

# ---------------------------------------------------------------- formatted input
for fmt, rec in [("(F5.2)", "1234"), ("(F5.2)", "1.5E3"), ("(F5.2)", "1.5+3"), ("(F5.2)", "15D3 "),
                 ("(F5.2)", "     "), ("(BZ,F5.2)", "1 2  "), ("(F5.2)", "1 2  "), ("(E5.1)", "12   "),
                 ("(F3.1)", "-  "), ("(F5.2)", "1 . 5"), ("(F6.2)", "1.5e 3"), ("(F7.2)", "  1.5q3"),
                 ("(2PF5.2)", "123"), ("(2PF5.2)", "1.5"), ("(2PF5.2)", "1.5e1"), ("(-1PF5.2)", "1.5"),
                 ("(F6.0)", "1.5-03"), ("(F3.0)", "-.5"), ("(F3.4)", "15"), ("(F5.2)", "Inf"),
                 ("(F5.2)", "-Inf"), ("(F5.2)", "NaN"), ("(F5.0)", "1e400"), ("(F5.0)", "1e-50"),
                 ("(F5.2)", "abc"), ("(F5.2)", "1.2.3"), ("(F5.2)", "1.5E"), ("(F3.0)", "e5"),
                 ("(F3.0)", "."), ("(G10.3)", "  1.25e-2"), ("(ES10.3)", "  -1.25"), ("(D10.3)", "1.25D+02"),
                 ("(EN10.3)", "125"), ("(E10.3)", "0.1"), ("(E10.3)", "0.3"), ("(F20.0)", "0.1000000000000000055511151231257827"),
                 ("(F25.0)", "3.4028235677973366e38"), ("(F8.3)", "  -0.0  "), ("(BN,F8.3)", "1 2 3"),
                 ("(BZ,F8.3)", "1 2 3"), ("(F4.1)", "1,5")]:
    R("r", 1, 1, fmt, rec)
    R("d", 1, 1, fmt, rec)
for fmt, rec in [("(I5)", " 1 2 "), ("(BZ,I5)", " 1 2 "), ("(I5)", "     "), ("(I5)", "  -12"),
                 ("(I5)", "+12  "), ("(I3)", "1e5"), ("(I3)", "1.5"), ("(I2)", "- "), ("(2I5)", "1,2"),
                 ("(B3)", "  5"), ("(B3)", "101"), ("(O3)", "777"), ("(Z4)", "ff0A"), ("(I11)", "99999999999"),
                 ("(I11)", "-2147483648"), ("(I11)", "2147483648"), ("(G5.0)", "12"), ("(I5)", "abc"),
                 ("(I5)", ""), ("(I2,I5)", "12"), ("(I2,2X,I2)", "12345678"), ("(T5,I2,TL4,I2)", "12345678"),
                 ("(I2,TR2,I2)", "12345678"), ("(I2,T1,I2)", "12345678"), ("(I2,/,I2)", "1 2 3|4 5 6"),
                 ("(2I2)", "1 2 3|4 5 6|7 8 9"), ("(I2,2(I2))", "1 2 3|4 5 6|7 8 9"),
                 ("(I2,/,/,/,I2)", "1 2 3|4 5 6|7 8 9"), ("(I2,I2,T1,I2)", "1 2 3"), ("(I5)", "  12 |"),
                 ("(1X,I2,:,'x',I2)", "123456")]:
    n = 6 if "(2I2)" in fmt or "2(I2)" in fmt else 3 if "T1,I2" in fmt and "I2,I2" in fmt else 2
    if fmt in ("(I5)", "(BZ,I5)", "(I3)", "(I2)", "(B3)", "(O3)", "(Z4)", "(I11)", "(G5.0)"):
        n = 1
    R("i", n, 1, fmt, *rec.split("|"))
R("j", 1, 1, "(I20)", "9223372036854775807")
R("j", 1, 1, "(I20)", "9223372036854775808")
for fmt, rec in [("(L6)", ".TRUE."), ("(L4)", "  .f"), ("(L2)", "tx"), ("(L1)", "x"), ("(L3)", "   "),
                 ("(L3)", " T "), ("(2L2)", "T F"), ("(G3.0)", " F")]:
    R("l", 2 if "2L2" in fmt else 1, 1, fmt, rec)
for length, fmt, rec in [(5, "(A7)", "abcdefg"), (5, "(A3)", "abc"), (3, "(A)", "abcdefg"), (3, "(A)", "ab"),
                         (3, "(2A1)", "ab"), (4, "(A4,1X,A4)", "abcd efgh"), (4, "(A4,T2,A2)", "abcd"),
                         (6, "(A)", "  x   "), (2, "(G0)", "xyz"), (3, "(A5)", "12345")]:
    R("c", 2 if ("2A1" in fmt or "A4," in fmt) else 1, length, fmt, rec)
R("z", 1, 1, "(2F5.1)", "  1.5 -2.5")
R("r", 2, 1, "(2F5.1)", "  1.5")

# ---------------------------------------------------------------- list-directed input
for rec, n in [("1 2,3,,5", 6), ("1 2 / 4", 6), ("3*7 2* 9", 6), ("1, , 3 ,  ,,6", 6), (",2 3", 3),
               ("1.5", 1), ("abc", 1), ("12abc", 1), ("1 2", 3), ("   ", 1), ("2*", 2), ("+5 -0 1/", 3),
               ("99999999999", 1), ("1|2||3 4", 4), ("1,|,3", 3), ("4*1", 2), ("1 2 3", 2), ("0*5", 1),
               ("5,", 2), (",,", 2), ("/", 2), ("1/2", 2), ("  ,  ,", 3), ("1;2", 2)]:
    R("i", n, 1, "*", *rec.split("|"))
for rec, n in [("1.5e3 2d-1 -.5 3 1+2", 5), ("inf nan -Infinity 1e400", 4), ("abc", 1), ("1.5.5", 1),
               (".5 5. -0 +1.e+1", 4), ("3*2.5", 3), ("1e-50", 1), ("1.0000000000000000000001", 1),
               ("0.1 0.2|0.3", 3), ("1 2 3", 3), ("1.5q2", 1)]:
    R("r", n, 1, "*", *rec.split("|"))
    R("d", n, 1, "*", *rec.split("|"))
for rec, n in [(".true. F .t fred tx", 2), ("T,,F", 3), ("x", 1), ("2*T F", 3), ("'T'", 1)]:
    R("l", n, 1, "*", rec)
for rec, n, length in [("'it''s' \"a\"\"b\" plain, c3", 4, 8), ("abcdefghijk,x", 2, 8), ("2*ab", 2, 8),
                       ("'a b c' next", 2, 8), ("'first|second' x", 2, 12), ("a/b", 2, 4), ("'a/b' c", 2, 4),
                       ("'a,b',c", 2, 4), ("'never closed", 1, 4), ("12 3.5", 2, 4), ("\"\" 'x'", 2, 3)]:
    R("c", n, length, "*", *rec.split("|"))
for rec, n in [("(1.5, -2) (3,4)", 2), ("(1.5,|-2)", 1), ("( 1 , 2 )", 1), ("2*(1,2)", 2), ("(1,2", 1),
               ("(a,b)", 1)]:
    R("z", n, 1, "*", *rec.split("|"))
    R("w", n, 1, "*", *rec.split("|"))


# ---------------------------------------------------------------- random input and more list output
for n in range(400):
    typ = "d" if n % 2 == 0 else "r"
    mant = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 12)))
    if rng.random() < 0.6:
        k = rng.randint(0, len(mant))
        mant = mant[:k] + "." + mant[k:]
    text = rng.choice(["", "-", "+"]) + mant
    if rng.random() < 0.4:
        text += rng.choice(["E", "e", "D", "", "E+", "E-", "d-"]) + str(rng.randint(0, 60))
        if text[-1].isdigit() and text[-2:-1] in ("+", "-") and not any(c in text for c in "EeDd"):
            pass
    if rng.random() < 0.3:
        k = rng.randint(0, len(text))
        text = text[:k] + " " + text[k:]
    w = len(text) + rng.randint(0, 4)
    text = " " * (w - len(text)) + text if rng.random() < 0.5 else text
    d = rng.randint(0, 6)
    blank = rng.choice(["", "BN,", "BZ,"])
    scale = rng.choice(["", "", "1P,", "-2P,"])
    R(typ, 1, 1, "(%s%s%s%d.%d)" % (blank, scale, rng.choice(["F", "E", "G", "D", "ES"]), w, d), text)
for n in range(200):
    typ = rng.choice("ird")
    vals = []
    for _ in range(rng.randint(1, 6)):
        if typ == "i":
            v = str(rng.randint(-99999, 99999))
        else:
            v = repr(rng.choice([1, -1]) * 10.0 ** rng.uniform(-30, 30))
        r = rng.random()
        if r < 0.15:
            v = "%d*%s" % (rng.randint(1, 3), v)
        elif r < 0.2:
            v = "%d*" % rng.randint(1, 3)
        vals.append(v)
    seps = [rng.choice([" ", ",", " , ", "  ", ",,"]) for _ in vals]
    text = "".join(v + sp for v, sp in zip(vals, seps))
    records = [text]
    if rng.random() < 0.3 and " " in text:
        k = text.index(" ")
        records = [text[:k], text[k + 1:]]
    R(typ, rng.randint(1, 8), 1, "*", *records)
for typ, conv in (("r", f32), ("d", f64)):
    W(typ, "*", *[conv(v) for v in gvals[:60]])
    W(typ, "*", *[conv(v) for v in gvals[60:120]])
    W(typ, "*", *[conv(v) for v in gvals[120:180]])
for n in range(100):
    w = rng.randint(1, 12)
    m = rng.randint(0, w + 1)
    W("i", "(99(I%d.%d,:,'|'))" % (w, m), *[rng.randint(-10 ** rng.randint(0, 9), 10 ** rng.randint(0, 9)) for _ in range(5)])

# ---------------------------------------------------------------- list syntax of files' lines
# The forms a list-directed line of a file may take: commas, nulls across record ends, repeat
# counts of values and of nulls, a slash, a decimal comma (two values).
for rec, n in [("1.5,2.5,3.5", 3), ("1.5 , 2.5 ,3.5", 3), ("1.5,,3.5", 3), (",2.5", 2), ("1.5,|,3.5", 3),
               ("1.5|,2.5 3.5", 3), ("1.5,|2.5,3.5", 3), ("3*0.25", 3), ("2*|0.5", 3), ("2* 0.5", 3),
               ("6001*200.0", 4), ("1.5 2.5/ 3.5", 3), ("1.5,/", 3), ("0,0120 -0,0040 0,0030", 3),
               ("1.5 2.5 3.5 4.5", 3), ("3.000,1.000", 2),
               ("1.5,2.5,", 3), ("1.5e3,-2d-1,+.5", 3), ("2*1.5e1,7", 3)]:
    R("r", n, 1, "*", *rec.split("|"))
    R("d", n, 1, "*", *rec.split("|"))
for rec, n in [("1,0", 2), ("2 1,0", 3), ("1,,0", 3), ("3*1", 3), ("1 2*", 3), ("1,2/", 3)]:
    R("i", n, 1, "*", *rec.split("|"))
for rec, n, length in [("0.1,0,0,0,0,0.3333,refine", 7, 6), ("1.5,fixed", 2, 6), ("WAVE,1 2", 1, 6)]:
    R("c", n, length, "*", rec)

sys.stdout.write("\n".join(out) + "\n")
