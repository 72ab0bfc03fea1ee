// web_bench.js: the wasm half of web_bench.py: renders each drawing it is given with
// drawview-web, after one warm-up render, and prints each render's milliseconds as JSON.
//   node bench/web_bench.js WEB_BUILD ROUNDS FORMAT WIDTH DRAWING...
'use strict';
const fs = require('fs');
const path = require('path');

const [webBuild, rounds, format, width, ...drawings] = process.argv.slice(2);
const api = require(path.join(__dirname, '..', 'web', 'drawview.js'));
const dir = path.join(path.resolve(webBuild), 'web');
require(path.join(dir, 'drawview-web.js'))({
    wasmBinary: fs.readFileSync(path.join(dir, 'drawview-web.wasm')),
}).then((module) => {
    const viewer = api.wrap(module);
    const times = {};
    for (const file of drawings) {
        const bytes = fs.readFileSync(file);
        const options = { format, width: Number(width) };
        viewer.render(bytes, options); // the fonts and caches warm, as the native side's are
        times[file] = [];
        for (let i = 0; i < Number(rounds); i++) {
            const start = process.hrtime.bigint();
            viewer.render(bytes, options);
            times[file].push(Number(process.hrtime.bigint() - start) / 1e6);
        }
    }
    process.stdout.write(JSON.stringify(times));
});
