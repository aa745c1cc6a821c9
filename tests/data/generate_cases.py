#!/usr/bin/env python3
"""Writes the hard reader and formatter cases beside this script (or into
the folder given as its argument).

The expected results come from exact rational arithmetic here (and Python's
own correctly rounded float()), not from the C library, so the unit tests
that read these files hold the program to an outside reference on every
platform, including those whose long double is not the x87 format.

  reader_cases.txt     TEXT BITS   BITS: the double's 64 bits in hex, or
                                   out_of_range
  formatter_cases.txt  EXPONENT SIGNIFICAND TEXT3 TEXT2: the x87 fields
                       (sign and biased exponent, 16 bits; significand with
                       its integer bit, 64 bits) in hex, then the text with
                       the three- and the two-digit exponent minimum
"""
import os
import random
import struct
import sys
from fractions import Fraction

if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)

HERE = os.path.dirname(os.path.abspath(__file__))


# The reader: decimal texts next to and exactly on halfway points.

def double_bits(text):
    value = float(text)
    if value in (float("inf"), float("-inf")):
        return "out_of_range"
    return "%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]


def double_value(bits):
    """The exact value of a positive finite double given by its bits."""
    exponent = bits >> 52
    fraction = bits & ((1 << 52) - 1)
    if exponent == 0:
        return Fraction(fraction, 1 << 1074)
    return Fraction(fraction | (1 << 52)) * Fraction(2) ** (exponent - 1075)


def exact_decimal(value):
    """All the digits of a dyadic rational: (digits, exponent) with
    value = 0.DIGITS x 10^exponent and no trailing zero."""
    scale = 0
    while value.denominator != 1:
        value *= 10
        scale += 1
    digits = str(value.numerator).rstrip("0")
    return digits, len(str(value.numerator)) - scale


def scientific(digits, exponent):
    return digits[0] + ("." + digits[1:] if len(digits) > 1 else "") + "e%d" % (exponent - 1)


def plain(digits, exponent):
    if exponent <= 0:
        return "0." + "0" * -exponent + digits
    if exponent >= len(digits):
        return digits + "0" * (exponent - len(digits))
    return digits[:exponent] + "." + digits[exponent:]


def lowered(digits):
    """The same number of digits, one unit less in the last place."""
    return str(int(digits) - 1).rjust(len(digits), "0")


def reader_cases(rng):
    # Pairs of neighbouring doubles whose halfway points are hard: the
    # longest ones (between the largest subnormal and the smallest normal,
    # 768 significant digits), ties either way, and random ones.
    lows = [0x000FFFFFFFFFFFFF, 0x0010000000000000, 0x000FFFFFFFFFFFFE, 0x0000000000000001,
            0x0000000000000000, 0x3FF0000000000000, 0x3FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFE,
            0x7FEFFFFFFFFFFFFF, 0x0000000000000002, 0x4340000000000000]
    for _ in range(24):
        exponent = rng.choice([0, 1, rng.randrange(1, 60), rng.randrange(1, 2047)])
        lows.append((exponent << 52) | rng.getrandbits(52))
    for low in lows:
        below = double_value(low)
        above = double_value(low + 1) if low != 0x7FEFFFFFFFFFFFFF else Fraction(2) ** 1024
        digits, exponent = exact_decimal((below + above) / 2)
        form = plain if exponent < 30 and exponent > -330 and low % 2 else scientific
        yield form(digits, exponent)                              # on the point: to even
        yield form(digits + "0" * 1000 + "1", exponent)           # past it, far out
        yield form(lowered(digits), exponent)                     # just short of it
        yield form(digits + "0" * 300, exponent)                  # zeros change nothing
        yield "-" + scientific(lowered(digits) + "9" * 900, exponent)


# The formatter: x87 values next to the points where six digits change.

X87_BIAS = 16383


def x87_value(biased, significand):
    exponent = max(biased, 1) - X87_BIAS - 63
    return Fraction(significand) * Fraction(2) ** exponent


def decimal_exponent(value):
    """floor(log10(value)) for a positive rational, exactly."""
    bits = value.numerator.bit_length() - value.denominator.bit_length()
    guess = bits * 30103 // 100000
    while Fraction(10) ** guess > value:
        guess -= 1
    while Fraction(10) ** (guess + 1) <= value:
        guess += 1
    return guess


def general_text(negative, biased, significand, minimum):
    sign = "-" if negative else ""
    if biased == 0x7FFF:
        return "nan" if significand & ((1 << 63) - 1) else sign + "inf"
    value = x87_value(biased, significand)
    if value == 0:
        return sign + "0"
    x = decimal_exponent(value)
    n = round(value / Fraction(10) ** (x - 5))  # ties to even
    if n == 10 ** 6:
        n //= 10
        x += 1
    digits = str(n)
    if -4 <= x <= 5:
        if x >= 0:
            whole, fraction = digits[:x + 1], digits[x + 1:]
        else:
            whole, fraction = "0", "0" * (-x - 1) + digits
        fraction = fraction.rstrip("0")
        return sign + whole + ("." + fraction if fraction else "")
    fraction = digits[1:].rstrip("0")
    return "%s%s%s%se%s%0*d" % (sign, digits[0], "." if fraction else "", fraction,
                                "-" if x < 0 else "+", minimum, abs(x))


def nearest_x87(value, direction):
    """The x87 value just below (direction -1) or at or above (+1) a positive
    rational, as (biased exponent, significand)."""
    e = value.numerator.bit_length() - value.denominator.bit_length()
    while Fraction(2) ** e > value:
        e -= 1
    while Fraction(2) ** (e + 1) <= value:
        e += 1
    biased = e + X87_BIAS
    if biased < 1:
        biased = 1  # subnormal: the scale of the smallest normal, integer bit 0
    scale = Fraction(2) ** (max(biased, 1) - X87_BIAS - 63)
    significand = value / scale
    whole = significand.numerator // significand.denominator
    if direction > 0 and whole != significand:
        whole += 1
    if direction < 0 and whole == significand:
        whole -= 1
    if whole >= 1 << 64:
        whole >>= 1
        biased += 1
    if whole < 1 << 63 and biased > 1:
        whole = (whole << 1) | 1 if direction < 0 else whole << 1
        biased -= 1
    if biased == 1 and whole < 1 << 63:
        biased = 0  # a subnormal is written with the biased exponent 0
    return biased, whole


def formatter_fields(rng):
    fields = [(0, 0), (0, 1), (0, 1 << 62), (0, (1 << 63) - 1), (1, 1 << 63),
              (0x7FFE, (1 << 64) - 1), (0x7FFF, 1 << 63), (0x7FFF, (1 << 63) | 1),
              (0x3FFF, 1 << 63)]
    # Around every change of notation or of the exponent's width, and around
    # halfway points d.dddd5 x 10^x at the edges and across the whole range.
    points = []
    for x in [-4951, -4950, -4933, -1000, -100, -10, -6, -5, -4, -3, -1, 0, 1, 4, 5, 6, 7, 10,
              99, 100, 999, 1000, 1237, 4931]:
        points.append(Fraction(9999995) * Fraction(10) ** (x - 7))  # rounds to 10^x
        points.append(Fraction(10) ** x)
    for _ in range(60):
        x = rng.randrange(-4940, 4930)
        points.append(Fraction(rng.randrange(1000000, 10000000) * 10 + 5) * Fraction(10) ** (x - 7))
    for point in points:
        for direction in (-1, 1):
            biased, significand = nearest_x87(point, direction)
            if 0 < significand < 1 << 64 and biased < 0x7FFF:
                fields.append((biased, significand))
    # Exact ties that the format represents: to even, both ways.
    for n in [1234565, 1234575, 9999995, 1000005, 2478975]:
        for x in range(0, 13):
            value = Fraction(n) * Fraction(10) ** x
            if value.denominator == 1 and value < 1 << 64:
                fields.append(nearest_x87(value, 1))
    for n, x in [(1234565, -1), (1234575, -1), (9999995, -1), (5, -1), (125, -2)]:
        fields.append(nearest_x87(Fraction(n) * Fraction(10) ** x, 1))
    seen = set()
    for biased, significand in fields:
        for negative in (False, True) if biased in (0, 0x7FFF) or rng.random() < 0.2 else (False,):
            key = (negative, biased, significand)
            if key not in seen:
                seen.add(key)
                yield key


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    rng = random.Random(20261220)
    with open(os.path.join(folder, "reader_cases.txt"), "w") as out:
        for text in reader_cases(rng):
            out.write("%s %s\n" % (text, double_bits(text)))
    with open(os.path.join(folder, "formatter_cases.txt"), "w") as out:
        for negative, biased, significand in formatter_fields(rng):
            top = biased | (0x8000 if negative else 0)
            out.write("%04x %016x %s %s\n" % (top, significand,
                                              general_text(negative, biased, significand, 3),
                                              general_text(negative, biased, significand, 2)))


if __name__ == "__main__":
    main()
