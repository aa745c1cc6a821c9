// The address's fragment keeps the text and settings (link_codec.js), so
// that a reload or a link shows the same page. A fragment is never sent to
// any server.
import {$, say} from "./dom.js";
import {LINK_TEXT, decodeLink, encodeLink} from "./link_codec.js";
import {compute, release} from "./run.js";
import {state} from "./state.js";

const CHOICES = {range: "freq-range", axis: "freq-scale", gain: "gain-scale", spacing: "sweep-scale"};
const FIELDS = {from: "sweep-from", to: "sweep-to", points: "sweep-points",
                r1: "component-r1", r2: "component-r2", l: "component-l", c: "component-c",
                zoom: "zoom-range"};
let linkTimer = 0;

export function keepInLink() {
    clearTimeout(linkTimer);
    linkTimer = setTimeout(writeLink, 300);
}

function defaults() {
    const choices = {};
    for (const [name, id] of Object.entries(CHOICES)) {
        choices[name] = $(id).options[0].value;
    }
    const fields = {};
    for (const [name, id] of Object.entries(FIELDS)) {
        fields[name] = $(id).defaultValue;
    }
    return {choices, fields};
}

function settings() {
    const choices = {};
    for (const [name, id] of Object.entries(CHOICES)) {
        choices[name] = $(id).value;
    }
    const fields = {};
    for (const [name, id] of Object.entries(FIELDS)) {
        fields[name] = $(id).value;
    }
    return {text: state.held === null ? $("input").value : null,
            digits: $("two-digit-exponents").checked ? 2 : 3, choices, fields};
}

function writeLink() {
    const now = settings();
    const fragment = encodeLink(now, defaults());
    history.replaceState(null, "", fragment === "" ? location.pathname + location.search : "#" + fragment);
    say($("link-note"), now.text !== null && now.text.length <= LINK_TEXT
        ? "The page's address keeps this text and these settings, for a link or a reload."
        : "The page's address keeps the settings only: the text is longer than " +
          LINK_TEXT.toLocaleString("en") + " characters.");
}

function linked() {
    const known = {};
    for (const [name, id] of Object.entries(CHOICES)) {
        known[name] = [...$(id).options].map((option) => option.value);
    }
    return decodeLink(location.hash.slice(1), defaults(), known);
}

function readLink(link) {
    release();
    $("input").value = link.text;
    $("two-digit-exponents").checked = link.digits === 2;
    for (const [name, id] of Object.entries(CHOICES)) {
        $(id).value = link.choices[name];
    }
    for (const [name, id] of Object.entries(FIELDS)) {
        $(id).value = link.fields[name];
    }
}

// The settings of the address the page was opened with, before its first
// run; later, a fragment of the page's own settings put in the address (a
// link followed, an address typed). Back and Forward between two such
// addresses of the page change nothing: the text and settings are the
// user's latest, and the address is made to say them again (a text held
// by the worker is never in an address, and a text typed since would be
// lost).
export function initLink() {
    const link = linked();
    if (link !== null) {
        readLink(link);
    }
    let traversing = false;
    if (window.navigation) {
        window.navigation.addEventListener("navigate", (event) => {
            traversing = event.navigationType === "traverse";
        });
    }
    window.addEventListener("hashchange", () => {
        const back = traversing;
        traversing = false;
        if (back) {
            writeLink();
            return;
        }
        const changed = linked();
        if (changed !== null) {
            readLink(changed);
            compute();
        }
    });
    // The page's own links to its parts move the view and the focus, and
    // leave the address, which keeps the text and settings, as it is.
    for (const anchor of document.querySelectorAll('a[href^="#"]')) {
        anchor.addEventListener("click", (event) => {
            const target = document.getElementById(anchor.getAttribute("href").slice(1));
            if (target === null) {
                return;
            }
            event.preventDefault();
            target.scrollIntoView({block: "start"});
            const focusable = target.querySelector("[tabindex]") || target;
            focusable.focus({preventScroll: true});
        });
    }
}
