#include "soft_extended.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

#include "platform_io.hpp"
#include "reference.hpp"
#include "wide_multiply.hpp"

#ifdef FREQRESP_HAVE_MPFR
#include <mpfr.h>
#endif

void PrintTo(SoftExtended x, std::ostream* os) {
    char text[64];
    std::snprintf(text, sizeof text, "{%c 0x%04X 0x%016llX}", x.negative ? '-' : '+',
                  static_cast<unsigned>(x.biased_exponent),
                  static_cast<unsigned long long>(x.significand));
    *os << text;
}

namespace {

using u64 = std::uint64_t;
constexpr u64 top = u64{1} << 63;

std::string show(SoftExtended x) {
    std::ostringstream out;
    PrintTo(x, &out);
    return out.str();
}

[[maybe_unused]] bool is_nan(SoftExtended x) {
    return x.biased_exponent == 0x7FFF && (x.significand << 1) != 0;
}

bool same(SoftExtended a, SoftExtended b) {
    return a.significand == b.significand && a.biased_exponent == b.biased_exponent &&
           a.negative == b.negative;
}

SoftExtended make(bool negative, int biased, u64 significand) {
    return {significand, biased, negative};
}

double double_from_bits(u64 bits) {
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

u64 bits_of(double d) {
    u64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

enum class Op { add, subtract, multiply, divide, root };
constexpr const char* op_names[] = {"+", "-", "*", "/", "sqrt"};

SoftExtended apply(Op op, SoftExtended a, SoftExtended b) {
    switch (op) {
        case Op::add:
            return a + b;
        case Op::subtract:
            return a - b;
        case Op::multiply:
            return a * b;
        case Op::divide:
            return a / b;
        case Op::root:
            break;
    }
    return square_root(a);
}

// The operation on the common path of a chain (soft_extended_detail's
// *_positive operations), for operands where it applies: both positive
// normal and, like every result, far from the ends of the range (the
// exponent within 8000 of the bias, as the circuit's model keeps them). The
// difference is a magnitude there: the sign is what the common path drops.
// Sets off where the common path leaves the work to the operators.
bool in_common_band(SoftExtended x) {
    return x.biased_exponent != 0 && x.biased_exponent != 0x7FFF &&
           x.biased_exponent > 16383 - 8000 && x.biased_exponent < 16383 + 8000;
}

SoftExtended apply_common(Op op, SoftExtended a, SoftExtended b, bool& off) {
    using namespace soft_extended_detail;
    const Unpacked x = magnitude(a);
    const Unpacked y = magnitude(b);
    off = false;
    switch (op) {
        case Op::add:
            return packed(add_positive(x, y));
        case Op::subtract:
            return packed(subtract_positive(x, y, off));
        case Op::multiply:
            return packed(multiply_positive(x, y));
        case Op::divide:
            return packed(divide_positive(x, y));
        case Op::root:
            break;
    }
    return packed(root_positive(x));
}

// Whether the common path applies to a and b (and the operation's own
// result want, the reference's): positive operands for all but the
// difference, which takes any signs as a magnitude of magnitudes.
bool common_applies(Op op, SoftExtended a, SoftExtended b, SoftExtended want) {
    return in_common_band(a) && in_common_band(b) &&
           (in_common_band(want) || (op == Op::subtract && want.significand == 0));
}

// The common path's result against want, the reference's result of op on
// |a| and |b| (the difference's sign dropped).
::testing::AssertionResult common_path_agrees(Op op, SoftExtended a, SoftExtended b,
                                              SoftExtended want) {
    bool off = false;
    const SoftExtended got = apply_common(op, a, b, off);
    if (op == Op::divide) {
        // The estimate's form too, where the processor's division is the
        // one used.
        using namespace soft_extended_detail;
        const SoftExtended portable =
            packed(rounded(quotient<divide_128_by_64_portable>(magnitude(a), magnitude(b))));
        want.negative = false;
        if (!same(portable, want)) {
            return ::testing::AssertionFailure()
                   << "common path, portable: " << show(a) << " / " << show(b) << ": got "
                   << show(portable) << ", want " << show(want);
        }
    }
    if (op == Op::divide || op == Op::root) {
        // The gain's root of a quotient, its estimate formed from the
        // operands: of a / b against the general root of the reference's
        // quotient, and of a / 1, an exact quotient, against the reference's
        // root of a, which reaches every root's hard case.
        using namespace soft_extended_detail;
        const Unpacked x = magnitude(a);
        const Unpacked y = magnitude(b);
        const Unpacked one{top, 16383};
        want.negative = false;
        const SoftExtended root_want = op == Op::divide ? square_root(want) : want;
        const SoftExtended root_got =
            packed(op == Op::divide ? root_of_quotient(x, y) : root_of_quotient(x, one));
        if (!same(root_got, root_want)) {
            return ::testing::AssertionFailure()
                   << "root of the quotient: " << show(a) << " / "
                   << show(op == Op::divide ? b : packed(one)) << ": got " << show(root_got)
                   << ", want " << show(root_want);
        }
    }
    if (op == Op::subtract && want.significand == 0) {
        if (off) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << show(a) << " - " << show(b) << ": an exact zero not left to the operators";
    }
    want.negative = false;
    if (!off && same(got, want)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "common path: " << show(a) << ' ' << op_names[static_cast<int>(op)] << ' ' << show(b)
           << ": got " << show(got) << (off ? " (off)" : "") << ", want " << show(want);
}

// Operands for the differential tests: every exponent, significands with the
// bit patterns where rounding goes wrong (a lone top bit, all ones, sparse
// bits, short significands), subnormals, zeros, infinities and NaNs, and
// pairs built to land exactly on or next to a rounding boundary.
class Operands {
public:
    explicit Operands(u64 seed) : rng_(seed) {}

    u64 next() { return rng_(); }

    u64 significand() {  // with the top bit set
        switch (rng_() % 8) {
            case 0:
                return top;
            case 1:
                return ~u64{0};
            case 2:
                return top | (rng_() & rng_() & rng_());  // sparse
            case 3:
                return top | ~(rng_() & rng_() & rng_());  // nearly all ones
            case 4:
                return top | (rng_() << 32);  // short: low half zero
            case 5:
                return top | (rng_() & 0xFFFF) | (~u64{0} << (rng_() % 64));
            default:
                return top | rng_();
        }
    }

    int exponent() {
        switch (rng_() % 16) {
            case 0:
                return 0;  // zero or subnormal
            case 1:
                return 1 + static_cast<int>(rng_() % 70);  // near the smallest normal
            case 2:
                return 0x7FFE - static_cast<int>(rng_() % 70);  // near the largest
            case 3:
                return 16383 - 1100 + static_cast<int>(rng_() % 2200);  // the double range
            case 4:
                return 16383 - 70 + static_cast<int>(rng_() % 140);  // near 1
            default:
                return 1 + static_cast<int>(rng_() % 0x7FFE);
        }
    }

    SoftExtended with_exponent(int biased) {
        const bool negative = (rng_() & 1) != 0;
        if (biased <= 0) {
            return make(negative, 0, significand() >> (1 + rng_() % 63));
        }
        return make(negative, biased, significand());
    }

    // A finite value of any magnitude, or now and then a zero, an infinity
    // or a NaN.
    SoftExtended any() {
        if (rng_() % 32 == 0) {
            const bool negative = (rng_() & 1) != 0;
            switch (rng_() % 4) {
                case 0:
                    return make(negative, 0, 0);
                case 1:
                    return make(negative, 0x7FFF, top);
                case 2:  // quiet NaN
                    return make(negative, 0x7FFF, top | (u64{1} << 62) | (rng_() >> 2));
                default:  // signalling NaN
                    return make(negative, 0x7FFF, top | (rng_() >> 2) | 1);
            }
        }
        return with_exponent(exponent());
    }

    // A value within 70 binary places of a.
    SoftExtended near(SoftExtended a) {
        int biased = a.biased_exponent + static_cast<int>(rng_() % 141) - 70;
        if (biased > 0x7FFE) {
            biased = 0x7FFE;
        }
        return with_exponent(biased);
    }

    SoftExtended normal_near_one() {
        return make((rng_() & 1) != 0, 16383 - 20 + static_cast<int>(rng_() % 40), significand());
    }

    // Hard pairs for each operation.
    void hard_pair(Op op, SoftExtended& a, SoftExtended& b) {
        a = rng_() % 4 == 0 ? any() : normal_near_one();
        if (a.biased_exponent == 0x7FFF || a.biased_exponent < 100) {
            a = normal_near_one();
        }
        switch (op) {
            case Op::add:
            case Op::subtract:
                if (rng_() % 2 == 0) {
                    // b at or next to half a unit in a's last place, or a quarter:
                    // ties, their neighbours, carries to the next power of two
                    const int gap = 62 + static_cast<int>(rng_() % 5);
                    const u64 patterns[] = {top, top | 1, ~u64{0}, top | rng_()};
                    b = make((rng_() & 1) != 0, a.biased_exponent - gap, patterns[rng_() % 4]);
                } else {
                    // cancellation: b's magnitude a few units from a's
                    const u64 change = rng_() % 3 == 0 ? rng_() : rng_() % 8;
                    b = a;
                    b.significand = (a.significand ^ change) | top;
                    b.biased_exponent += static_cast<int>(rng_() % 3) - 1;
                    if (b.biased_exponent > 0x7FFE) {
                        b.biased_exponent = 0x7FFE;
                    }
                    b.negative = (rng_() & 1) != 0;
                }
                break;
            case Op::multiply:
                if (rng_() % 2 == 0) {
                    // the product's significand exactly halfway (or exact):
                    // odd_a * 2^i times odd_b * 2^(63 - i)
                    const int i = 1 + static_cast<int>(rng_() % 62);
                    const u64 odd_a = ((top | rng_()) >> i) | 1;
                    const u64 odd_b = ((top | rng_()) >> (63 - i)) | 1;
                    a.significand = odd_a << i;
                    b = make((rng_() & 1) != 0, 16383 + static_cast<int>(rng_() % 20) - 10,
                             odd_b << (63 - i));
                } else {
                    // the product just under or over a power of two:
                    // (2^63 + x)(2^64 - 2x + k) = 2^127 + 2^63 k - 2x^2 + xk
                    const u64 x = rng_() >> (20 + rng_() % 44);
                    const u64 k = rng_() % 5;
                    a.significand = top + x;
                    b = make((rng_() & 1) != 0, 16383 + static_cast<int>(rng_() % 20) - 10,
                             ((~u64{0} - 2 * x) + k - 1) | top);
                }
                break;
            case Op::divide: {
                // exact quotients and their neighbours: a = q * b with short q and b
                const u64 q = (top | rng_()) >> 32;
                const u64 d = (top | rng_()) >> 32;
                u64 product = q * d;
                const int shift = std::countl_zero(product);
                product <<= shift;
                const u64 nudge = rng_() % 3;  // 0: exact, 1: one above, 2: one below
                a.significand = nudge == 1 ? product + 1 : nudge == 2 ? product - 1 : product;
                a.significand |= top;
                b = make((rng_() & 1) != 0, 16383 + static_cast<int>(rng_() % 20) - 10, d << 32);
                break;
            }
            case Op::root: {
                // exact squares and their neighbours, of both exponent parities
                const u64 s = (top | rng_()) >> 32;
                u64 sq = s * s;
                sq <<= std::countl_zero(sq);
                const u64 nudge = rng_() % 3;
                a.significand = (nudge == 1 ? sq + 1 : nudge == 2 ? sq - 1 : sq) | top;
                if (rng_() % 8 == 0) {
                    a.significand = rng_() % 2 ? ~u64{0} - rng_() % 4 : top + rng_() % 4;
                }
                a.negative = false;
                b = a;
                break;
            }
        }
    }

private:
    std::mt19937_64 rng_;
};

// The committed cases, their results taken from the x87 unit: they check the
// type where neither the unit nor the second oracle is there.
struct Case {
    Op op;
    bool a_negative;
    int a_exponent;
    u64 a_significand;
    bool b_negative;
    int b_exponent;
    u64 b_significand;
    bool r_negative;
    int r_exponent;
    u64 r_significand;
};

#include "soft_extended_cases.inc"

// Both committed tables, one after the other.
template <typename F>
void for_each_committed_case(F f) {
    for (const Case& c : hard_cases) {
        f(c);
    }
    for (const Case& c : sticky_cases) {
        f(c);
    }
}

TEST(SoftExtended, CommittedHardCases) {
    for_each_committed_case([](const Case& c) {
        const SoftExtended a = make(c.a_negative, c.a_exponent, c.a_significand);
        const SoftExtended b = make(c.b_negative, c.b_exponent, c.b_significand);
        const SoftExtended want = make(c.r_negative, c.r_exponent, c.r_significand);
        const SoftExtended got = apply(c.op, a, b);
        EXPECT_TRUE(same(got, want)) << show(a) << ' ' << op_names[static_cast<int>(c.op)] << ' '
                                     << show(b) << " gave " << show(got) << ", want " << show(want);
    });
}

// The common path on the committed cases that it applies to (of
// magnitudes: each case with positive operands, the difference with its
// signs): ties, carries to a power of two, exact quotients and roots, sticky
// bits, all with the x87 unit's results.
TEST(SoftExtended, CommonPathOnCommittedCases) {
    int applied = 0;
    for_each_committed_case([&applied](const Case& c) {
        // The magnitudes: a sum or difference of operands of like signs is
        // the common path's add or subtract of their magnitudes.
        const Op op =
            c.op == Op::add || c.op == Op::subtract
                ? ((c.op == Op::add) == (c.a_negative == c.b_negative) ? Op::add : Op::subtract)
                : c.op;
        const SoftExtended a = make(false, c.a_exponent, c.a_significand);
        const SoftExtended b = make(false, c.b_exponent, c.b_significand);
        const SoftExtended want = make(false, c.r_exponent, c.r_significand);
        if (c.op == Op::root && c.a_negative) {
            return;
        }
        if (common_applies(op, a, c.op == Op::root ? a : b, want)) {
            ++applied;
            EXPECT_TRUE(common_path_agrees(op, a, c.op == Op::root ? a : b, want));
        }
    });
    EXPECT_GT(applied, 100);
}

// The two forms of the 128-by-64-bit division behind the quotients: the
// portable one against the processor's (the same function where there is no
// such instruction, which the tests above then cover), and both against the
// definition, quotient * divisor + remainder = dividend with remainder below
// the divisor, on random words and at the edges of the conditions.
TEST(SoftExtended, WideDivisionForms) {
    using soft_extended_detail::Division;
    std::mt19937_64 rng(31);
    const auto check = [](u64 high, u64 low, u64 divisor) {
        const Division portable =
            soft_extended_detail::divide_128_by_64_portable(high, low, divisor);
        const Division fast = soft_extended_detail::divide_128_by_64(high, low, divisor);
        const Product128 back = multiply_64x64(portable.quotient, divisor);
        const u64 sum_low = back.low + portable.remainder;
        const u64 sum_high = back.high + static_cast<u64>(sum_low < back.low);
        return portable.quotient == fast.quotient && portable.remainder == fast.remainder &&
               portable.remainder < divisor && sum_low == low && sum_high == high;
    };
    for (int i = 0; i < 1'000'000; ++i) {
        const u64 divisor = i % 4 == 0   ? top | (rng() & 0xFF)
                            : i % 4 == 1 ? ~(rng() & 0xFF)
                                         : top | rng();
        u64 high = rng() % divisor;
        if (i % 8 == 2) {
            high = divisor - 1 - rng() % 4;  // quotients near 2^64
        } else if (i % 8 == 3) {
            high = rng() % 4;  // small quotients
        }
        const u64 low = i % 16 == 5 ? ~u64{0} : i % 16 == 6 ? 0 : rng();
        ASSERT_TRUE(check(high, low, divisor)) << std::hex << high << ' ' << low << ' ' << divisor;
    }
    // exact quotients and those one below: remainder 0 and divisor - 1
    for (int i = 0; i < 100'000; ++i) {
        const u64 divisor = top | rng();
        const u64 q = rng();
        const Product128 p = multiply_64x64(q, divisor);
        ASSERT_TRUE(check(p.high, p.low, divisor));
        const u64 below = p.low - 1;
        ASSERT_TRUE(check(p.high - static_cast<u64>(p.low == 0), below, divisor));
    }
}

// Conversions with their results written out: widening is exact, and the
// rounding to double covers ties at bit 53, the carry into the exponent,
// overflow, gradual underflow and NaNs.
TEST(SoftExtended, ConversionTable) {
    struct Widen {
        u64 double_bits;
        SoftExtended want;
    };
    const Widen widen[] = {
        {0x0000000000000000, make(false, 0, 0)},
        {0x8000000000000000, make(true, 0, 0)},
        {0x3FF0000000000000, make(false, 16383, top)},
        {0xBFF8000000000000, make(true, 16383, top | u64{1} << 62)},
        {0x7FEFFFFFFFFFFFFF, make(false, 16383 + 1023, ~u64{0} << 11)},
        {0x0010000000000000, make(false, 16383 - 1022, top)},
        {0x000FFFFFFFFFFFFF, make(false, 16383 - 1023, ~u64{0} << 12)},
        {0x0000000000000001, make(false, 16383 - 1074, top)},
        {0x7FF0000000000000, make(false, 0x7FFF, top)},
        {0xFFF8000000000000, make(true, 0x7FFF, top | u64{1} << 62)},
        {0x7FF0000000000001, make(false, 0x7FFF, top | u64{1} << 62 | u64{1} << 11)},
    };
    for (const Widen& w : widen) {
        EXPECT_TRUE(same(soft_extended(double_from_bits(w.double_bits)), w.want))
            << std::hex << w.double_bits;
    }

    struct Narrow {
        SoftExtended value;
        u64 want_bits;
    };
    const Narrow narrow[] = {
        {make(false, 16383, top | 0x400), 0x3FF0000000000000},           // tie, even: down
        {make(false, 16383, top | 0xC00), 0x3FF0000000000002},           // tie, odd: up
        {make(false, 16383, top | 0x401), 0x3FF0000000000001},           // above the tie
        {make(true, 16383, top | 0x3FF), 0xBFF0000000000000},            // below the tie
        {make(false, 16383, ~u64{0}), 0x4000000000000000},               // carries to 2
        {make(false, 16383 + 1023, ~u64{0} << 11), 0x7FEFFFFFFFFFFFFF},  // largest double
        {make(false, 16383 + 1023, (~u64{0} << 11) | 0x400), 0x7FF0000000000000},  // overflows
        {make(true, 16383 + 1024, top), 0xFFF0000000000000},
        {make(false, 16383 - 1023, top), 0x0008000000000000},                 // subnormal
        {make(false, 16383 - 1023, ~u64{0}), 0x0010000000000000},             // rounds up to normal
        {make(false, 16383 - 1074, top), 0x0000000000000001},                 // the smallest
        {make(false, 16383 - 1075, top), 0x0000000000000000},                 // half of it: to even
        {make(false, 16383 - 1075, top | 1), 0x0000000000000001},             // just above half
        {make(false, 16383 - 1074, top | u64{1} << 62), 0x0000000000000002},  // 1.5: to even
        {make(true, 16383 - 1076, ~u64{0}), 0x8000000000000000},              // below half
        {make(false, 1, top), 0x0000000000000000},
        {make(false, 0, 1), 0x0000000000000000},
        {make(true, 0x7FFF, top), 0xFFF0000000000000},
        {make(false, 0x7FFF, top | u64{1} << 62 | u64{0xABC} << 11), 0x7FF8000000000ABC},
        {make(false, 0x7FFF, top | 1), 0x7FF8000000000000},  // signalling: quieted
    };
    for (const Narrow& n : narrow) {
        EXPECT_EQ(bits_of(to_double(n.value)), n.want_bits) << show(n.value);
    }
}

// The special operands: the x87 unit's answers with its exceptions masked.
TEST(SoftExtended, SpecialOperands) {
    const SoftExtended one = soft_extended(1.0);
    const SoftExtended inf = make(false, 0x7FFF, top);
    const SoftExtended ninf = make(true, 0x7FFF, top);
    const SoftExtended zero = make(false, 0, 0);
    const SoftExtended nzero = make(true, 0, 0);
    const SoftExtended indefinite = make(true, 0x7FFF, top | u64{1} << 62);
    struct Row {
        Op op;
        SoftExtended a;
        SoftExtended b;
        SoftExtended want;
    };
    const Row rows[] = {
        {Op::add, inf, ninf, indefinite},
        {Op::subtract, inf, inf, indefinite},
        {Op::multiply, zero, ninf, indefinite},
        {Op::divide, zero, nzero, indefinite},
        {Op::divide, inf, ninf, indefinite},
        {Op::root, make(true, 16383, top), zero, indefinite},
        {Op::root, ninf, zero, indefinite},
        {Op::root, nzero, zero, nzero},
        {Op::root, inf, zero, inf},
        {Op::divide, one, nzero, ninf},
        {Op::divide, one, ninf, nzero},
        {Op::add, nzero, nzero, nzero},
        {Op::add, zero, nzero, zero},
        {Op::subtract, one, one, zero},
        {Op::subtract, nzero, zero, nzero},
        {Op::multiply, one, nzero, nzero},
        // the largest value doubled overflows; the smallest halved is a tie to zero
        {Op::add, make(false, 0x7FFE, ~u64{0}), make(false, 0x7FFE, ~u64{0}), inf},
        {Op::multiply, make(false, 0, 1), make(false, 16382, top), make(false, 0, 0)},
        {Op::multiply, make(false, 0, 3), make(false, 16382, top), make(false, 0, 2)},
        // two subnormals whose sum is the smallest normal
        {Op::add, make(false, 0, top >> 1), make(false, 0, top >> 1), make(false, 1, top)},
    };
    for (const Row& row : rows) {
        const SoftExtended got = apply(row.op, row.a, row.b);
        EXPECT_TRUE(same(got, row.want)) << show(row.a) << ' ' << op_names[static_cast<int>(row.op)]
                                         << ' ' << show(row.b) << " gave " << show(got);
    }
}

#if FREQRESP_X87_LONG_DOUBLE

constexpr Op binary_ops[] = {Op::add, Op::subtract, Op::multiply, Op::divide};

long double to_x87(SoftExtended x) {
    return make_extended(x.negative, static_cast<unsigned>(x.biased_exponent), x.significand);
}

SoftExtended from_x87(long double x) {
    const ExtendedBits b = extended_bits(x);
    return make(b.negative, b.biased_exponent, b.significand);
}

SoftExtended apply_x87(Op op, SoftExtended a, SoftExtended b) {
    volatile long double x = to_x87(a);
    volatile long double y = to_x87(b);
    long double r = 0;
    switch (op) {
        case Op::add:
            r = x + y;
            break;
        case Op::subtract:
            r = x - y;
            break;
        case Op::multiply:
            r = x * y;
            break;
        case Op::divide:
            r = x / y;
            break;
        case Op::root:
            r = std::sqrt(static_cast<long double>(x));
            break;
    }
    return from_x87(r);
}

::testing::AssertionResult agrees_with_x87(Op op, SoftExtended a, SoftExtended b) {
    const SoftExtended got = apply(op, a, b);
    const SoftExtended want = apply_x87(op, a, b);
    if (same(got, want)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << show(a) << ' ' << op_names[static_cast<int>(op)] << ' ' << show(b) << ": soft "
           << show(got) << ", x87 " << show(want);
}

class SoftExtendedX87 : public ::testing::Test {
protected:
    void SetUp() override { prepare_process(); }
};

TEST_F(SoftExtendedX87, OperationsOnOperandsOfEveryMagnitude) {
    Operands gen(11);
    for (const Op op : binary_ops) {
        for (int i = 0; i < 400'000; ++i) {
            const SoftExtended a = gen.any();
            const SoftExtended b = i % 2 == 0 ? gen.any() : gen.near(a);
            ASSERT_TRUE(agrees_with_x87(op, a, b));
        }
    }
    for (int i = 0; i < 400'000; ++i) {
        const SoftExtended a = gen.any();
        ASSERT_TRUE(agrees_with_x87(Op::root, a, a));
    }
}

TEST_F(SoftExtendedX87, OperationsOnHardCases) {
    Operands gen(12);
    for (const Op op : {Op::add, Op::subtract, Op::multiply, Op::divide, Op::root}) {
        for (int i = 0; i < 400'000; ++i) {
            SoftExtended a{};
            SoftExtended b{};
            gen.hard_pair(op, a, b);
            ASSERT_TRUE(agrees_with_x87(op, a, b));
        }
    }
}

// The common path of the circuit's chain against the x87 unit, on every
// operation's hard pairs and on operands of every magnitude within its band,
// of magnitudes (the signs dropped).
TEST_F(SoftExtendedX87, CommonPathOnHardCasesAndEveryMagnitude) {
    Operands gen(13);
    long applied = 0;
    for (const Op op : {Op::add, Op::subtract, Op::multiply, Op::divide, Op::root}) {
        for (int i = 0; i < 400'000; ++i) {
            SoftExtended a{};
            SoftExtended b{};
            if (i % 2 == 0) {
                gen.hard_pair(op, a, b);
            } else {
                a = gen.any();
                b = i % 4 == 1 ? gen.any() : gen.near(a);
            }
            a.negative = false;
            b.negative = false;
            if (op == Op::root) {
                b = a;
            }
            const SoftExtended want = apply_x87(op, a, b);
            if (common_applies(op, a, b, want)) {
                ++applied;
                ASSERT_TRUE(common_path_agrees(op, a, b, want));
            }
        }
    }
    EXPECT_GT(applied, 1'000'000);
}

// Quotients within a hair of a rounding boundary, where the estimates of the
// common path's division cannot decide and the exact remainder must: with
// d = 2^64 - c, x 2^64 is c x modulo d, so x near (2k + 1) d / 2c puts
// x 2^64 / d within about c / 2d of a half-integer.
TEST_F(SoftExtendedX87, CommonPathDivisionNearHalfwayQuotients) {
    // (high:low) / divisor for a divisor below 2^32 and a quotient below
    // 2^64, by long division in 32-bit limbs: 32-bit x86 has no 128-bit
    // integer.
    const auto divide_small = [](Product128 n, u64 divisor) {
        const u64 limbs[] = {n.high >> 32, n.high & 0xFFFFFFFF, n.low >> 32, n.low & 0xFFFFFFFF};
        u64 quotient = 0;
        u64 rest = 0;
        for (const u64 limb : limbs) {
            const u64 part = (rest << 32) | limb;
            quotient = (quotient << 32) | (part / divisor);
            rest = part % divisor;
        }
        return quotient;
    };
    long applied = 0;
    for (u64 c = 1; c < 200; c += 2) {
        const u64 d = ~u64{0} - c + 1;
        for (u64 odd = c; odd < 2 * c; odd += 2) {
            const u64 x = divide_small(multiply_64x64(odd, d), 2 * c);
            for (u64 nudge = 0; nudge < 5; ++nudge) {
                const u64 significand = x + nudge - 2;
                if (significand < top) {
                    continue;
                }
                for (const int exponent : {16383, 16383 - 3000, 16383 + 3000}) {
                    const SoftExtended a = make(false, exponent, significand);
                    const SoftExtended b = make(false, 16383, d);
                    const SoftExtended want = apply_x87(Op::divide, a, b);
                    ++applied;
                    ASSERT_TRUE(common_path_agrees(Op::divide, a, b, want));
                }
            }
        }
    }
    EXPECT_GT(applied, 10'000);
}

// Two NaNs with the same significand and any signs: the unit gives the
// positive one, whichever operand it is.
TEST_F(SoftExtendedX87, NaNsOfTheSameSignificand) {
    const u64 quiet = top | (u64{1} << 62);
    for (const u64 significand : {quiet, quiet | 1, quiet | 0x123456789, top | 1, top | 0xFFFF}) {
        for (const Op op : binary_ops) {
            for (int signs = 0; signs < 4; ++signs) {
                const SoftExtended a = make((signs & 1) != 0, 0x7FFF, significand);
                const SoftExtended b = make((signs & 2) != 0, 0x7FFF, significand);
                EXPECT_TRUE(agrees_with_x87(op, a, b));
            }
        }
    }
}

// The hard-case generator must hit what it is for, or the test above proves
// little: ties at the 64th bit, carries to a power of two, exact quotients
// and roots.
TEST_F(SoftExtendedX87, HardCasesHitTheirBoundaries) {
    Operands gen(13);
    int ties = 0;
    int carries = 0;
    int exact_quotients = 0;
    int exact_roots = 0;
    for (int i = 0; i < 20'000; ++i) {
        SoftExtended a{};
        SoftExtended b{};
        gen.hard_pair(Op::multiply, a, b);
        // a tie: the product rounded down and up differ, the exact one is between
        volatile long double x = to_x87(a);
        volatile long double y = to_x87(b);
        const SoftExtended p = from_x87(x * y);
        if (p.significand == top && p.biased_exponent != 0x7FFF) {
            ++carries;
        }
        const Product128 exact = multiply_64x64(a.significand, b.significand);
        if (exact.low == top && (exact.high >> 63) != 0) {
            ++ties;
        }
        gen.hard_pair(Op::divide, a, b);
        volatile long double q = to_x87(a) / to_x87(b);
        if (q * to_x87(b) == to_x87(a) && (from_x87(q).significand & 0xFFFF) == 0) {
            ++exact_quotients;
        }
        gen.hard_pair(Op::root, a, b);
        volatile long double r = std::sqrt(to_x87(a));
        if (r * r == to_x87(a)) {
            ++exact_roots;
        }
    }
    EXPECT_GT(ties, 1000);
    EXPECT_GT(carries, 500);
    EXPECT_GT(exact_quotients, 1000);
    EXPECT_GT(exact_roots, 1000);
}

TEST_F(SoftExtendedX87, WideningAndRoundingToDouble) {
    Operands gen(14);
    for (int i = 0; i < 1'000'000; ++i) {
        // any double, NaNs and subnormals included
        const double d = double_from_bits(gen.next());
        volatile long double wide = d;
        ASSERT_TRUE(same(soft_extended(d), from_x87(wide))) << std::hex << bits_of(d);
        // any extended value, and values at and next to a tie at bit 53
        SoftExtended x = gen.any();
        if (i % 2 == 0 && x.biased_exponent != 0x7FFF && x.biased_exponent != 0) {
            const u64 low[] = {0x400, 0x3FF, 0x401, 0xC00, 0x7FF, 0};
            x.significand = (x.significand & ~u64{0x7FF}) | low[i / 2 % 6];
        }
        volatile long double v = to_x87(x);
        const double want = static_cast<double>(v);
        const double got = to_double(x);
        if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(got)) << show(x);
        }
        ASSERT_EQ(bits_of(got), bits_of(want)) << show(x);
    }
}

// As make_coefficients rounds: a product of doubles to 64 bits, then to 53.
// Some of these products round to exactly halfway at bit 53 on the way.
TEST_F(SoftExtendedX87, DoubleRoundingOfProducts) {
    std::mt19937_64 rng(15);
    std::uniform_real_distribution<double> unit(1.0, 2.0);
    int halfway = 0;
    for (int i = 0; i < 2'000'000; ++i) {
        const double x = unit(rng);
        const double y = i % 2 == 0 ? unit(rng) : std::ldexp(unit(rng), -1060);  // subnormal too
        const SoftExtended p = soft_extended(x) * soft_extended(y);
        volatile long double px = x;
        volatile long double py = y;
        const long double q = px * py;
        ASSERT_TRUE(same(p, from_x87(q))) << x << " * " << y;
        ASSERT_EQ(bits_of(to_double(p)), bits_of(static_cast<double>(q))) << x << " * " << y;
        halfway += (p.significand & 0x7FF) == 0x400 ? 1 : 0;
    }
    EXPECT_GT(halfway, 200);
}

// The committed tables hold the unit's own answers.
TEST_F(SoftExtendedX87, CommittedHardCasesAreTheUnits) {
    for_each_committed_case([](const Case& c) {
        const SoftExtended a = make(c.a_negative, c.a_exponent, c.a_significand);
        const SoftExtended b = make(c.b_negative, c.b_exponent, c.b_significand);
        EXPECT_TRUE(same(apply_x87(c.op, a, b), make(c.r_negative, c.r_exponent, c.r_significand)))
            << show(a) << ' ' << op_names[static_cast<int>(c.op)] << ' ' << show(b);
    });
}

// Prints the committed table afresh from the x87 unit (run with
// --gtest_also_run_disabled_tests --gtest_filter=*PrintHardCases).
TEST_F(SoftExtendedX87, DISABLED_PrintHardCases) {
    Operands gen(16);
    const char* names[] = {"add", "subtract", "multiply", "divide", "root"};
    std::printf("constexpr Case hard_cases[] = {\n");
    for (const Op op : {Op::add, Op::subtract, Op::multiply, Op::divide, Op::root}) {
        for (int i = 0; i < 24; ++i) {
            SoftExtended a{};
            SoftExtended b{};
            gen.hard_pair(op, a, b);
            const SoftExtended r = apply_x87(op, a, b);
            std::printf(
                "    {Op::%s, %d, 0x%04X, 0x%016llX, %d, 0x%04X, 0x%016llX, %d, 0x%04X, "
                "0x%016llX},\n",
                names[static_cast<int>(op)], a.negative, static_cast<unsigned>(a.biased_exponent),
                static_cast<unsigned long long>(a.significand), b.negative,
                static_cast<unsigned>(b.biased_exponent),
                static_cast<unsigned long long>(b.significand), r.negative,
                static_cast<unsigned>(r.biased_exponent),
                static_cast<unsigned long long>(r.significand));
        }
    }
    std::printf("};\n");
}

#else

TEST(SoftExtendedX87, NeedsTheX87Unit) {
    GTEST_SKIP() << "no x87 unit here: the software type is checked against the committed hard "
                    "cases (SoftExtended.CommittedHardCases) and, where found, MPFR";
}

#endif  // FREQRESP_X87_LONG_DOUBLE

#ifdef FREQRESP_HAVE_MPFR

// The second oracle: MPFR at 64 bits, its exponent range cut to the x87
// format's and its subnormals emulated.
class Mpfr {
public:
    Mpfr() { mpfr_init2(v_, 64); }
    ~Mpfr() { mpfr_clear(v_); }
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;
    mpfr_ptr get() { return v_; }

private:
    mpfr_t v_;
};

constexpr int x87_bias = 16383;

class SoftExtendedMpfr : public ::testing::Test {
protected:
    void SetUp() override {
        // 2^-16445, the smallest subnormal, is 0.1 * 2^-16444 in MPFR's terms.
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
    }
    void TearDown() override {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }

    static void set(mpfr_ptr m, SoftExtended x) {
        if (x.significand == 0) {
            mpfr_set_zero(m, x.negative ? -1 : 1);
            return;
        }
        if (x.biased_exponent == 0x7FFF) {  // an infinity: NaNs are not given to it
            mpfr_set_inf(m, x.negative ? -1 : 1);
            return;
        }
        const int exponent = x.biased_exponent == 0 ? 1 : x.biased_exponent;
        mpfr_set_uj_2exp(m, x.significand, exponent - x87_bias - 63, MPFR_RNDN);
        if (x.negative) {
            mpfr_neg(m, m, MPFR_RNDN);
        }
    }

    // The oracle's result as fields; NaN results only as "a NaN".
    static SoftExtended get(mpfr_ptr m) {
        const bool negative = mpfr_signbit(m) != 0;
        if (mpfr_nan_p(m)) {
            return make(false, 0x7FFF, top | u64{1} << 62);
        }
        if (mpfr_inf_p(m)) {
            return make(negative, 0x7FFF, top);
        }
        if (mpfr_zero_p(m)) {
            return make(negative, 0, 0);
        }
        const long e = mpfr_get_exp(m);  // |m| in [2^(e-1), 2^e)
        int biased = static_cast<int>(e - 1 + x87_bias);
        Mpfr scaled;
        mpfr_abs(scaled.get(), m, MPFR_RNDN);
        if (biased >= 1) {
            mpfr_mul_2si(scaled.get(), scaled.get(), 64 - e, MPFR_RNDN);
        } else {
            mpfr_mul_2si(scaled.get(), scaled.get(), x87_bias + 62, MPFR_RNDN);
            biased = 0;
        }
        return make(negative, biased, static_cast<u64>(mpfr_get_uj(scaled.get(), MPFR_RNDN)));
    }

    static SoftExtended oracle(Op op, SoftExtended a, SoftExtended b) {
        Mpfr x;
        Mpfr y;
        Mpfr r;
        set(x.get(), a);
        set(y.get(), b);
        int t = 0;
        switch (op) {
            case Op::add:
                t = mpfr_add(r.get(), x.get(), y.get(), MPFR_RNDN);
                break;
            case Op::subtract:
                t = mpfr_sub(r.get(), x.get(), y.get(), MPFR_RNDN);
                break;
            case Op::multiply:
                t = mpfr_mul(r.get(), x.get(), y.get(), MPFR_RNDN);
                break;
            case Op::divide:
                t = mpfr_div(r.get(), x.get(), y.get(), MPFR_RNDN);
                break;
            case Op::root:
                t = mpfr_sqrt(r.get(), x.get(), MPFR_RNDN);
                break;
        }
        t = mpfr_check_range(r.get(), t, MPFR_RNDN);
        mpfr_subnormalize(r.get(), t, MPFR_RNDN);
        return get(r.get());
    }

    static ::testing::AssertionResult agrees(Op op, SoftExtended a, SoftExtended b) {
        const SoftExtended got = apply(op, a, b);
        const SoftExtended want = oracle(op, a, b);
        if (is_nan(got) ? is_nan(want) : same(got, want)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << show(a) << ' ' << op_names[static_cast<int>(op)] << ' ' << show(b) << ": soft "
               << show(got) << ", MPFR " << show(want);
    }
};

TEST_F(SoftExtendedMpfr, OperationsOnOperandsOfEveryMagnitude) {
    Operands gen(21);
    for (const Op op : {Op::add, Op::subtract, Op::multiply, Op::divide, Op::root}) {
        for (int i = 0; i < 150'000; ++i) {
            SoftExtended a = gen.any();
            SoftExtended b = i % 2 == 0 ? gen.any() : gen.near(a);
            if (!is_nan(a) && !is_nan(b)) {  // NaN payloads: the x87 tests cover those
                ASSERT_TRUE(agrees(op, a, b));
            }
            gen.hard_pair(op, a, b);
            ASSERT_TRUE(agrees(op, a, b));
        }
    }
}

TEST_F(SoftExtendedMpfr, WideningAndRoundingToDouble) {
    Operands gen(22);
    Mpfr m;
    for (int i = 0; i < 300'000; ++i) {
        const double d = double_from_bits(gen.next());
        if (!std::isnan(d)) {
            mpfr_set_d(m.get(), d, MPFR_RNDN);
            ASSERT_TRUE(same(soft_extended(d), get(m.get()))) << d;
        }
        SoftExtended x = gen.any();
        if (is_nan(x)) {
            continue;
        }
        if (i % 2 == 0 && x.biased_exponent != 0 && x.biased_exponent != 0x7FFF) {
            x.significand = (x.significand & ~u64{0x7FF}) | (i % 4 == 0 ? 0x400 : 0xC00);
        }
        set(m.get(), x);
        // mpfr_get_d rounds once to double, subnormals included.
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
        const double want = mpfr_get_d(m.get(), MPFR_RNDN);
        SetUp();
        ASSERT_EQ(bits_of(to_double(x)), bits_of(want)) << show(x);
    }
}

#if FREQRESP_X87_LONG_DOUBLE

// Cases whose rounding the bits far below the rounding bit decide: the exact
// result lies within a small fraction of a unit in the last place of a tie
// (above it or below), so that a sticky bit lost anywhere on the way turns
// it into the tie and rounds it the other way half the time. They cover each
// range of the alignment shift of a sum or difference (0, 1, 2 to 62, 63,
// 64, 65 to 126, 127, 128 and beyond), each range of the shift that makes a
// product or quotient subnormal, results normal and subnormal, and roots.
class SoftExtendedSticky : public SoftExtendedMpfr {
protected:
    static constexpr int wide = 512;  // enough for every exact sum and product here

    // A value of the form significand * 2^(exponent - bias - 63), exactly.
    static void set_wide(mpfr_ptr m, SoftExtended x) {
        const int exponent = x.biased_exponent == 0 ? 1 : x.biased_exponent;
        mpfr_set_uj_2exp(m, x.significand, exponent - x87_bias - 63, MPFR_RNDN);
        if (x.negative) {
            mpfr_neg(m, m, MPFR_RNDN);
        }
    }

    // How far the exact result lies from the nearest tie, in units of the
    // last place of the rounded result r (of the smaller unit where r is a
    // power of two and the exact result lies below it); 1 where r is exact.
    static double tie_distance(Op op, SoftExtended a, SoftExtended b, SoftExtended r) {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
        mpfr_t x, y, exact, rounded, gap;
        mpfr_inits2(wide, x, y, exact, rounded, gap, static_cast<mpfr_ptr>(nullptr));
        set_wide(x, a);
        set_wide(y, b);
        switch (op) {
            case Op::add:
                mpfr_add(exact, x, y, MPFR_RNDN);
                break;
            case Op::subtract:
                mpfr_sub(exact, x, y, MPFR_RNDN);
                break;
            case Op::multiply:
                mpfr_mul(exact, x, y, MPFR_RNDN);
                break;
            case Op::divide:
                mpfr_div(exact, x, y, MPFR_RNDN);
                break;
            case Op::root:
                mpfr_sqrt(exact, x, MPFR_RNDN);
                break;
        }
        set_wide(rounded, r);
        mpfr_sub(gap, exact, rounded, MPFR_RNDN);
        int unit = (r.biased_exponent == 0 ? 1 : r.biased_exponent) - x87_bias - 63;
        if (r.significand == top && r.biased_exponent > 1 && mpfr_cmpabs(exact, rounded) < 0) {
            --unit;
        }
        mpfr_abs(gap, gap, MPFR_RNDN);
        mpfr_mul_2si(gap, gap, -unit, MPFR_RNDN);  // |exact - r| in units, at most 1/2
        const bool exact_result = mpfr_zero_p(gap) != 0;
        mpfr_d_sub(gap, 0.5, gap, MPFR_RNDN);  // from the tie
        const double distance = exact_result ? 1.0 : mpfr_get_d(gap, MPFR_RNDN);
        mpfr_clears(x, y, exact, rounded, gap, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_emin(-16444);  // as SetUp leaves them
        mpfr_set_emax(16384);
        return distance;
    }
};

// Significands with long runs of zeros or ones, where exact results fall
// next to ties.
u64 sparse_significand(std::mt19937_64& rng) {
    switch (rng() % 6) {
        case 0:
            return top | (u64{1} << (rng() % 63));
        case 1:
            return top | (u64{1} << (rng() % 63)) | 1;
        case 2:
            return ~u64{0} << (rng() % 63);
        case 3:
            return top | (rng() & rng() & rng() & rng());
        case 4:
            return ~(rng() & rng() & rng() & rng());
        default:
            return top | (rng() >> (rng() % 64)) | 1;
    }
}

// Prints the table of sticky cases from the x87 unit, each checked against
// MPFR as well (run with --gtest_also_run_disabled_tests
// --gtest_filter=*PrintStickyCases).
TEST_F(SoftExtendedSticky, DISABLED_PrintStickyCases) {
    std::mt19937_64 rng(17);
    const char* names[] = {"add", "subtract", "multiply", "divide", "root"};
    struct Found {
        double distance = 2;
        SoftExtended a{};
        SoftExtended b{};
        SoftExtended r{};
    };
    constexpr int per_range = 3;
    // The range of a case: its alignment shift or the shift that makes its
    // result subnormal, and whether the result is subnormal.
    const auto range_of = [](Op op, SoftExtended a, SoftExtended b, SoftExtended r) {
        const bool subnormal = r.biased_exponent == 0;
        int shift = 0;
        if (op == Op::add || op == Op::subtract) {
            shift = std::abs((a.biased_exponent == 0 ? 1 : a.biased_exponent) -
                             (b.biased_exponent == 0 ? 1 : b.biased_exponent));
        } else if (op == Op::multiply || op == Op::divide) {
            // the exponent the result would have without the format's floor
            mpfr_set_emin(mpfr_get_emin_min());
            Mpfr x;
            Mpfr y;
            Mpfr q;
            set_wide(x.get(), a);
            set_wide(y.get(), b);
            if (op == Op::multiply) {
                mpfr_mul(q.get(), x.get(), y.get(), MPFR_RNDZ);
            } else {
                mpfr_div(q.get(), x.get(), y.get(), MPFR_RNDZ);
            }
            const long biased = mpfr_get_exp(q.get()) - 1 + x87_bias;
            shift = biased >= 1 ? 0 : static_cast<int>(1 - biased);
            mpfr_set_emin(-16444);
        }
        const int bounds[] = {0, 1, 2, 63, 64, 65, 127, 128, 129};
        int bucket = 0;
        for (int i = 0; i < 9; ++i) {
            if (shift >= bounds[i]) {
                bucket = i;
            }
        }
        return (static_cast<int>(op) * 2 + (subnormal ? 1 : 0)) * 9 + bucket;
    };
    static Found found[5 * 2 * 9][per_range];
    const auto consider = [&](Op op, SoftExtended a, SoftExtended b) {
        const SoftExtended r = apply_x87(op, a, b);
        if (r.biased_exponent == 0x7FFF) {
            return;
        }
        const double distance = tie_distance(op, a, b, r);
        Found* slots = found[range_of(op, a, b, r)];
        Found* worst = std::max_element(
            slots, slots + per_range,
            [](const Found& p, const Found& q) { return p.distance < q.distance; });
        // (a distance already there is almost always the same pair the
        // other way round)
        const bool seen = std::any_of(slots, slots + per_range,
                                      [&](const Found& f) { return f.distance == distance; });
        if (distance < worst->distance && !seen) {
            *worst = {distance, a, b, r};
        }
    };
    const auto sign = [&] { return (rng() & 1) != 0; };
    for (int i = 0; i < 600'000; ++i) {
        // Sums and differences: b below a by each shift, a normal near 1 or
        // at the bottom of the normal range (where differences turn
        // subnormal).
        const bool low_range = i % 3 == 0;
        const int a_exponent =
            low_range ? 1 + static_cast<int>(rng() % 3) : 16383 - 20 + static_cast<int>(rng() % 40);
        const int shifts[] = {0,   1,   2 + static_cast<int>(rng() % 61),
                              63,  64,  65 + static_cast<int>(rng() % 62),
                              127, 128, 129 + static_cast<int>(rng() % 80)};
        const int shift = shifts[rng() % 9];
        const SoftExtended a = make(sign(), a_exponent, sparse_significand(rng));
        SoftExtended b = make(sign(), a_exponent - shift, sparse_significand(rng));
        if (b.biased_exponent < 1) {
            const int down = 1 - b.biased_exponent;
            if (down >= 64) {
                continue;
            }
            b = make(b.negative, 0, b.significand >> down);
        }
        consider(rng() % 2 == 0 ? Op::add : Op::subtract, a, b);
        consider(rng() % 2 == 0 ? Op::add : Op::subtract, b, a);

        // Products and quotients, normal (near 1) and made subnormal by each
        // shift: the biased exponent the result would have, within one.
        const int result_shift = shifts[1 + rng() % 5] + static_cast<int>(rng() % 2);
        const int result_exponent =
            i % 4 == 0 ? 16383 - 20 + static_cast<int>(rng() % 40) : 1 - result_shift;
        // (x far below 1, so that y stays normal however small the product)
        const SoftExtended x =
            make(sign(), 16383 - 8000 + static_cast<int>(rng() % 60), sparse_significand(rng));
        const SoftExtended y =
            make(sign(), result_exponent - x.biased_exponent + x87_bias, sparse_significand(rng));
        if (y.biased_exponent >= 1) {
            consider(Op::multiply, x, y);
        }
        // A quotient next to a tie: the dividend made from the quotient's
        // bits wanted, those below the rounding bit zero, or a half below
        // the last bit for a normal result, times the divisor.
        const u64 d = sparse_significand(rng);
        const int s = i % 4 == 0 ? 0 : std::min(result_shift, 64);
        const u64 q = sparse_significand(rng);
        const u64 bits = s == 0 ? q : ((s == 64 ? 0 : (q >> s) << s) | (u64{1} << (s - 1)));
        Product128 wanted = multiply_64x64(bits, d);
        if (s == 0) {
            const u64 half = d >> 1;
            wanted.low += half;
            wanted.high += static_cast<u64>(wanted.low < half);
        }
        const bool full = (wanted.high >> 63) != 0;
        const u64 n =
            (full ? wanted.high : (wanted.high << 1) | (wanted.low >> 63)) + rng() % 3 - 1;
        const int divisor_exponent = 16383 + 8000 + static_cast<int>(rng() % 60);
        const SoftExtended dividend = make(
            sign(), result_exponent + divisor_exponent - x87_bias + static_cast<int>(rng() % 2),
            n | top);
        if (dividend.biased_exponent >= 1 && dividend.biased_exponent < 0x7FFF) {
            consider(Op::divide, dividend, make(sign(), divisor_exponent, d));
        }

        // A root next to a tie: the top of root^2 + root, the radicand
        // (root + 1/2)^2 but for its last quarter, at both exponent parities.
        if (i % 2 == 0) {
            const u64 root = sparse_significand(rng);
            Product128 square = multiply_64x64(root, root);
            square.low += root;
            square.high += static_cast<u64>(square.low < root);
            const bool odd = (square.high >> 63) != 0;
            const u64 radicand =
                (odd ? square.high : (square.high << 1) | (square.low >> 63)) + rng() % 3 - 1;
            const int exponent = 16383 - 40 + static_cast<int>(rng() % 80);
            consider(Op::root, make(false, exponent, radicand | top), {});
            consider(Op::root, make(false, exponent + 1, radicand | top), {});
        }
    }
    std::printf("constexpr Case sticky_cases[] = {\n");
    // Two found by removing the sticky bit of the subnormal shift below 64
    // places, and of the alignment shift of 64 to 127 places.
    const Case given[] = {
        {Op::divide,
         true,
         0x3FC3,
         0xFFFFDEF7FFFEFFFA,
         false,
         0x7FC6,
         0x87653594357779DA,
         {},
         {},
         {}},
        {Op::add, false, 0x4007, 0x8000000000000000, true, 0x3FC6, 0x8000000000000001, {}, {}, {}},
    };
    for (const Case& c : given) {
        const SoftExtended a = make(c.a_negative, c.a_exponent, c.a_significand);
        const SoftExtended b = make(c.b_negative, c.b_exponent, c.b_significand);
        const SoftExtended r = apply_x87(c.op, a, b);
        EXPECT_TRUE(same(r, oracle(c.op, a, b))) << show(a) << ' ' << show(b);
        std::printf(
            "    {Op::%s, %d, 0x%04X, 0x%016llX, %d, 0x%04X, 0x%016llX, %d, 0x%04X, 0x%016llX},\n",
            names[static_cast<int>(c.op)], a.negative, static_cast<unsigned>(a.biased_exponent),
            static_cast<unsigned long long>(a.significand), b.negative,
            static_cast<unsigned>(b.biased_exponent),
            static_cast<unsigned long long>(b.significand), r.negative,
            static_cast<unsigned>(r.biased_exponent),
            static_cast<unsigned long long>(r.significand));
    }
    for (const auto& slots : found) {
        for (const Found& f : slots) {
            if (f.distance > 1) {
                continue;  // a range no candidate reached
            }
            const int range = static_cast<int>(&slots - found);
            const int op_index = range / 18;
            const Op op = static_cast<Op>(op_index);
            const char* shift_names[] = {"0",      "1",   "2-62", "63",  "64",
                                         "65-126", "127", "128",  "129+"};
            EXPECT_TRUE(same(f.r, oracle(op, f.a, f.b))) << show(f.a) << ' ' << show(f.b);
            std::printf(
                "    {Op::%s, %d, 0x%04X, 0x%016llX, %d, 0x%04X, 0x%016llX, %d, 0x%04X, "
                "0x%016llX},  // %s%s, %s\n",
                names[op_index], f.a.negative, static_cast<unsigned>(f.a.biased_exponent),
                static_cast<unsigned long long>(f.a.significand), f.b.negative,
                static_cast<unsigned>(f.b.biased_exponent),
                static_cast<unsigned long long>(f.b.significand), f.r.negative,
                static_cast<unsigned>(f.r.biased_exponent),
                static_cast<unsigned long long>(f.r.significand),
                op == Op::root                        ? ""
                : op == Op::add || op == Op::subtract ? "shift "
                                                      : "shift to subnormal ",
                op == Op::root ? "root" : shift_names[range % 9],
                range % 18 >= 9 ? "subnormal" : "normal");
        }
    }
    std::printf("};\n");
}

#endif  // FREQRESP_X87_LONG_DOUBLE

#else

TEST(SoftExtendedMpfr, NeedsMpfr) {
    GTEST_SKIP() << "MPFR was not found when the build was configured";
}

#endif  // FREQRESP_HAVE_MPFR

}  // namespace
