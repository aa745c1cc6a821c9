// The address's fragment as the page's settings, and back: no DOM. The
// fragment keeps the text (up to LINK_TEXT characters), the two-digit
// switch, the curve's and the sweep's choices and the sweep's fields, each
// only where it is not its default.
export const LINK_TEXT = 2000;

// settings: {text (null: not kept), digits (2 or 3), choices: {name: value},
// fields: {name: value}}; defaults: the same names' defaults.
export function encodeLink(settings, defaults) {
    const params = new URLSearchParams();
    const text = settings.text;
    if (text !== null && text !== "" && text.length <= LINK_TEXT) {
        params.set("text", text);
    }
    if (settings.digits === 2) {
        params.set("digits", "2");
    }
    for (const group of ["choices", "fields"]) {
        for (const [name, value] of Object.entries(settings[group])) {
            if (value !== defaults[group][name]) {
                params.set(name, value);
            }
        }
    }
    return params.toString();
}

// The settings a fragment (without its "#") holds, or null where it holds
// none of the page's own (a link to a place in the page). A choice not among
// its known values, and a field or choice not given, are their defaults.
// known: {name: [values]} for the choices.
export function decodeLink(fragment, defaults, known) {
    const params = new URLSearchParams(fragment);
    const names = ["text", "digits", ...Object.keys(defaults.choices), ...Object.keys(defaults.fields)];
    if (!names.some((name) => params.has(name))) {
        return null;
    }
    const choices = {};
    for (const [name, value] of Object.entries(defaults.choices)) {
        const wanted = params.get(name);
        choices[name] = known[name].includes(wanted) ? wanted : value;
    }
    const fields = {};
    for (const [name, value] of Object.entries(defaults.fields)) {
        fields[name] = params.has(name) ? params.get(name) : value;
    }
    return {text: params.get("text") || "", digits: params.get("digits") === "2" ? 2 : 3, choices, fields};
}
