// Loads an EDS file with an independent CANopen EDS parser and prints what it understood as one
// JSON object: {"ok":true, "rx":[cob-id, ...], "tx":[...], "objects":{"1400":4, ...}, "warnings":[...]}.
// A file the parser rejects prints {"ok":false,"error":"..."} and exits with 1.
'use strict';
// The EDS part alone: the package's index also loads a native CRC module that is not built here.
const { Eds } = require('canopen/source/eds');

const warnings = [];
process.on('warning', (w) => warnings.push(String(w.message || w)));
const originalWarn = console.warn;
console.warn = (...args) => warnings.push(args.join(' '));

const path = process.argv[2];
if (!path) {
    originalWarn('usage: node check.js FILE.eds');
    process.exit(2);
}

let eds;
try {
    eds = Eds.fromFile(path);
} catch (e) {
    console.log(JSON.stringify({ ok: false, error: String(e && e.message ? e.message : e) }));
    process.exit(1);
}

const result = { ok: true, rx: [], tx: [], objects: {}, warnings };
for (const [key, entry] of eds.entries()) {
    const n = typeof key === 'number' ? key : parseInt(key, 16);
    const index = n.toString(16).toUpperCase().padStart(4, '0');
    result.objects[index] = entry.subNumber === undefined ? 0 : entry.subNumber;
}
try {
    result.rx = eds.getReceivePdos().map((p) => p.cobId);
    result.tx = eds.getTransmitPdos().map((p) => p.cobId);
} catch (e) {
    warnings.push('PDO decoding: ' + String(e && e.message ? e.message : e));
}
console.log(JSON.stringify(result));
