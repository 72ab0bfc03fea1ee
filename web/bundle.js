// bundle.js: the page for file://, one HTML file: the scripts inline, and the worker's whole
// source (wrapper, module with its wasm inside, worker) as a string the page starts it from.
//   node web/bundle.js SOURCE_WEB_DIR SINGLE_FILE_MODULE_JS OUTPUT_HTML
'use strict';
const fs = require('fs');
const path = require('path');

const [webDir, singleModule, output] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');
// Inside a <script> element nothing may read as its end tag.
const inline = (code) => code.replace(/<\/(script)/gi, '<\\/$1');

const workerSource = [read(path.join(webDir, 'drawview.js')), read(singleModule),
                      read(path.join(webDir, 'worker.js'))].join('\n;\n');
let html = read(path.join(webDir, 'index.html'));
const scripts = `<script>window.DRAWVIEW_WORKER_SOURCE = ${inline(JSON.stringify(workerSource))};</script>\n`;
html = html.replace('<script src="drawview.js"></script>', () =>
    scripts + `<script>${inline(read(path.join(webDir, 'drawview.js')))}</script>`);
html = html.replace('<script src="viewer.js"></script>', () =>
    `<script>${inline(read(path.join(webDir, 'viewer.js')))}</script>`);
if (html.includes('<script src=')) throw new Error('a script was left out of the bundle');
fs.writeFileSync(output, html);
