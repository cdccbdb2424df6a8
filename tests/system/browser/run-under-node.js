// SPDX-License-Identifier: GPL-3.0-or-later
// Usage: node run-under-node.js PROGRAM.js [ARG...]
//
// Runs a test program of the browser build under Node. Qt builds each
// program as a module whose entry function a page calls, so loading the
// file alone would run nothing and end with 0; this starts it with the
// arguments given and ends with the program's own exit status.
"use strict";

const path = require("path");

const program = process.argv[2];
if (!program) {
    console.error("usage: run-under-node.js PROGRAM.js [ARG...]");
    process.exit(2);
}
// Qt reads the user's language from the browser's navigator, which Node 20
// lacks; the programs get a browser's, English unless
// QUIVELLA_BROWSER_LANGUAGES (a comma-separated list, "de-DE,en") says.
if (typeof globalThis.navigator === "undefined" || !globalThis.navigator.languages) {
    const languages = (process.env.QUIVELLA_BROWSER_LANGUAGES || "en-US").split(",");
    Object.defineProperty(globalThis, "navigator", {
        value: { language: languages[0], languages: languages },
        configurable: true,
    });
}
const entry = require(path.resolve(program));
if (typeof entry !== "function") {
    console.error(`run-under-node.js: ${program} exports no entry function`);
    process.exit(2);
}
let exited = false;
const finish = (status) => {
    exited = true;
    process.exit(status);
};
// Qt's programs are built not to start main on their own (the page's
// loader calls it), so it is called here, as the loader does.
entry({
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onExit: finish,
    quit: (status) => finish(status),
    onAbort: (what) => {
        console.error(`run-under-node.js: ${program} aborted: ${what}`);
        finish(134);
    },
}).then((instance) => {
    let status;
    try {
        status = instance.callMain(process.argv.slice(3));
    } catch (error) {
        if (error && error.name === "ExitStatus")
            status = error.status;
        else
            throw error;
    }
    finish(status);
}).catch((error) => {
    console.error(`run-under-node.js: ${program} failed: ${error && error.stack ? error.stack : error}`);
    finish(1);
});
// A program that returns from main without ending the runtime has still
// run to its end once Node has nothing more to do.
process.on("beforeExit", () => {
    if (!exited) {
        console.error(`run-under-node.js: ${program} ended without an exit status`);
        process.exit(1);
    }
});
