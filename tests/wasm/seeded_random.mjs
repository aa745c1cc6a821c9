// A small seeded generator (mulberry32), for the module's tests and its
// benchmark: every run of either sees the same texts.
export function generator(seed) {
    let a = seed >>> 0;
    const next = () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    return {
        random: next,
        below: (n) => Math.floor(next() * n),
        uniform: (a0, b0) => a0 + (b0 - a0) * next(),
        choice: (list) => list[Math.floor(next() * list.length)],
    };
}
