"""Random frequencies in many written forms, for the differential tests of
the console (tests/e2e) and of the page (tests/browser)."""


def random_number(rng, within_double=False):
    """A random frequency in one of many written forms and magnitudes: plain
    and exponent forms, signs, long digit runs, integers beyond 2^64, and
    values next to the circuit's minimum, 1, and the ends of double's range.
    within_double keeps every number within double's range (the page stops
    at its first failure; the console's tests take the failures too)."""
    kind = rng.randrange(6)
    if kind == 0:
        return repr(rng.uniform(0, 5))
    if kind == 1:
        return "%.*e" % (rng.randrange(0, 20), 10 ** rng.uniform(-320, 308))
    if kind == 2:
        return "%d" % rng.randrange(0, 10 ** rng.randrange(1, 25))
    if kind == 3:
        return ("-" if rng.random() < 0.5 else "+") + "%.*f" % (rng.randrange(0, 8),
                                                               10 ** rng.uniform(-6, 12))
    if kind == 4:
        mantissa = "".join(rng.choice("0123456789") for _ in range(rng.randrange(1, 60)))
        point = rng.randrange(len(mantissa) + 1)
        # Within the range of double, where asked: the point's place plus the
        # exponent stays below 300.
        top = 300 - point if within_double else 300
        return mantissa[:point] + "." + mantissa[point:] + rng.choice("eE") + str(rng.randrange(-330, top))
    near = rng.choice([0.9168, 0.9384, 1.0, 1e-300, 1.7976931348623157e308])
    return repr(near * rng.uniform(0.999, 1.0 if within_double and near > 1e308 else 1.001))
