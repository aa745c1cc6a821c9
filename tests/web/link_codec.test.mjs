// The address's fragment as the page's settings (web/page/link_codec.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {LINK_TEXT, decodeLink, encodeLink} from "../../web/page/link_codec.js";

const defaults = {choices: {range: "entered", gain: "db", spacing: "log"},
                  fields: {from: "0.01", to: "100", points: "61"}};
const known = {range: ["entered", "default"], gain: ["db", "linear"], spacing: ["log", "linear"]};

test("the defaults make an empty fragment, and an empty fragment is no link", () => {
    assert.equal(encodeLink({text: "", digits: 3, ...defaults}, defaults), "");
    assert.equal(decodeLink("", defaults, known), null);
    assert.equal(decodeLink("table-section", defaults, known), null);
});

test("texts and settings come back as they went", () => {
    const texts = ["1 2 3", "1e300 0 1e-300 1\n2 x", "a&b=c#d%e+f g", "\t\v\f\r\n", "é 😀 <b>", "x".repeat(LINK_TEXT)];
    for (const text of texts) {
        const settings = {text, digits: 2, choices: {range: "default", gain: "linear", spacing: "linear"},
                          fields: {from: "0", to: "2.5", points: "6"}};
        const fragment = encodeLink(settings, defaults);
        assert.deepEqual(decodeLink(fragment, defaults, known), settings);
        assert.deepEqual(decodeLink(new URL("http://h/p#" + fragment).hash.slice(1), defaults, known), settings);
    }
});

test("a text too long for the link, or held, is left out; the settings stay", () => {
    for (const text of ["x".repeat(LINK_TEXT + 1), null]) {
        const fragment = encodeLink({text, digits: 3, choices: {...defaults.choices, gain: "linear"},
                                     fields: defaults.fields}, defaults);
        assert.equal(fragment, "gain=linear");
        assert.equal(decodeLink(fragment, defaults, known).text, "");
    }
});

test("unknown choices are their defaults; missing fields too", () => {
    const link = decodeLink("gain=loud&range=default&points=7", defaults, known);
    assert.deepEqual(link.choices, {range: "default", gain: "db", spacing: "log"});
    assert.deepEqual(link.fields, {from: "0.01", to: "100", points: "7"});
    assert.equal(link.digits, 3);
});
