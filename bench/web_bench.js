// web_bench.js: the wasm half of web_bench.py: reads one drawing's path a line on standard
// input, renders it with drawview-web, and answers the render's milliseconds on a line, so
// that the two halves' renders interleave.
//   node bench/web_bench.js WEB_BUILD FORMAT WIDTH
'use strict';
const fs = require('fs');
const path = require('path');
const readline = require('readline');

const [webBuild, format, width] = process.argv.slice(2);
const api = require(path.join(__dirname, '..', 'web', 'drawview.js'));
const dir = path.join(path.resolve(webBuild), 'web');
require(path.join(dir, 'drawview-web.js'))({
    wasmBinary: fs.readFileSync(path.join(dir, 'drawview-web.wasm')),
}).then((module) => {
    const viewer = api.wrap(module);
    const options = { format, width: Number(width) };
    const lines = readline.createInterface({ input: process.stdin });
    lines.on('line', (file) => {
        const bytes = fs.readFileSync(file);
        const start = process.hrtime.bigint();
        viewer.render(bytes, options);
        process.stdout.write(`${Number(process.hrtime.bigint() - start) / 1e6}\n`);
    });
});
