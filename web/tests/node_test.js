// node_test.js: the wasm modules against native drawview, with the same fonts: every example
// and a sample of the render corpus must render to the same SVG and PNG bytes (PDF: the same
// but for the font subset tag), and dump the same JSON lines.
//   node web/tests/node_test.js NATIVE_BUILD WEB_BUILD SOURCE_ROOT
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [nativeBuild, webBuild, sourceRoot] = process.argv.slice(2).map((p) => path.resolve(p));
const drawview = path.join(nativeBuild, 'tools/drawview/drawview');
const fontsConf = path.join(webBuild, 'web/fontroot/fonts.conf');
const api = require(path.join(sourceRoot, 'web/drawview.js'));
const nativeEnv = { ...process.env, FONTCONFIG_FILE: fontsConf };
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'drawview-web-test-'));

// The drawings: the examples as built, and every 20th input of the render corpus.
function drawings() {
    const examples = path.join(nativeBuild, 'examples');
    const list = fs.readdirSync(examples).filter((f) => f.endsWith('.sgf')).sort()
        .map((f) => ({ file: path.join(examples, f), example: true }));
    assert(list.length >= 4, 'the examples are not built in ' + examples);
    const corpus = path.join(sourceRoot, 'fuzz/corpus/render');
    fs.readdirSync(corpus).sort().filter((_, i) => i % 20 === 0)
        .forEach((f) => list.push({ file: path.join(corpus, f), example: false }));
    return list;
}

// Native drawview's render: the file's bytes, or null when it wrote none.
function nativeRender(file, format, width) {
    const out = path.join(scratch, 'native.' + format);
    fs.rmSync(out, { force: true });
    const args = ['render', file, '-o', out].concat(width ? ['--width', String(width)] : []);
    const run = childProcess.spawnSync(drawview, args, { env: nativeEnv });
    return { bytes: fs.existsSync(out) ? fs.readFileSync(out) : null, status: run.status };
}

function nativeDump(file) {
    const run = childProcess.spawnSync(drawview, ['dump', '--json', file],
                                       { env: nativeEnv, maxBuffer: 1 << 28 });
    return { lines: run.stdout.toString('utf8'), status: run.status };
}

// Drawings whose SVG path data differs between the builds: a whole-turn arc where the two
// maths libraries' trigonometry differs in the last place, and cairo then cuts the arc into
// a different number of curves. For these the outcome and everything outside the path data
// must agree (their PNGs are the same).
const ARC_SPLIT_ROUNDING = new Set(['2577fc0e6ca0b5fc8dd51b48c76482021b35f748']);
const withoutPathData = (svg) => Buffer.from(svg).toString('latin1').replace(/ d="[^"]*"/g, ' d=""');

// The PDF font subset tag is six random capitals and a plus sign before each face's name.
const withoutSubsetTags = (pdf) => Buffer.from(pdf).toString('latin1').replace(/\/[A-Z]{6}\+/g, '/TAG+');

function sameBytes(a, b, what) {
    if (Buffer.compare(Buffer.from(a), Buffer.from(b)) !== 0) {
        throw new Error(`${what}: wasm gave ${a.length} bytes, native ${b.length}, and they differ`);
    }
}

async function main() {
    const load = (name) => require(path.join(webBuild, 'web', name + '.js'))({
        // Emscripten's glue would fetch the wasm by path under recent Node; hand it over.
        wasmBinary: fs.readFileSync(path.join(webBuild, 'web', name + '.wasm')),
    });
    const viewer = api.wrap(await load('drawview-web'));
    const items = api.wrap(await load('drawfilter-web'));
    assert(!items.render, 'drawfilter-web renders nothing');
    // The formats are the engine's table's, less the editable drawing, which the web build
    // leaves out; a format or size outside drawview's bounds is refused, not drawn.
    assert.deepStrictEqual(viewer.formats, ['svg', 'png', 'pdf']);
    const house = fs.readFileSync(path.join(nativeBuild, 'examples/house.sgf'));
    for (const [options, said] of [[{ format: 'odg' }, /no such format: the formats are svg, png or pdf/],
                                   [{ width: 16385 }, /width must be 1 to 16384/],
                                   [{ format: 'svg', dpi: NaN }, /dpi must be 1 to 20000/],
                                   [{ dpi: 0.5 }, /dpi must be 1 to 20000/]]) {
        const refused = viewer.render(house, options);
        assert.strictEqual(refused.status, 'failed', JSON.stringify(options));
        assert.match(refused.message, said);
        assert.strictEqual(refused.bytes.length, 0);
    }
    let failures = 0;
    let checks = 0;
    const list = drawings();
    for (const { file, example } of list) {
        const name = path.relative(sourceRoot, file).startsWith('..') ? path.basename(file)
            : path.relative(sourceRoot, file);
        const bytes = fs.readFileSync(file);
        const formats = example ? ['svg', 'png', 'pdf'] : ['svg', 'png'];
        const attempt = (what, fn) => {
            checks++;
            try {
                fn();
            } catch (e) {
                failures++;
                console.log(`FAIL ${name} ${what}: ${e.message}`);
            }
        };
        for (const format of formats) {
            // The corpus at a small width, to keep its pages cheap; the examples as they come.
            const width = format === 'png' && !example ? 200 : 0;
            attempt(format, () => {
                const native = nativeRender(file, format, width);
                const wasm = viewer.render(bytes, { format, width });
                if (native.bytes === null) {
                    assert(!api.wrote(wasm.status), `native wrote nothing, wasm said ${wasm.status}`);
                    return;
                }
                assert(api.wrote(wasm.status), `native wrote a page, wasm said ${wasm.status}: ${wasm.message}`);
                assert.strictEqual(native.status === 0, wasm.status === 'drawn', 'the exit status');
                if (format === 'svg' && ARC_SPLIT_ROUNDING.has(path.basename(file))) {
                    assert.strictEqual(withoutPathData(wasm.bytes), withoutPathData(native.bytes));
                } else if (format === 'pdf') {
                    assert.strictEqual(withoutSubsetTags(wasm.bytes), withoutSubsetTags(native.bytes));
                } else {
                    sameBytes(wasm.bytes, native.bytes, format);
                }
            });
        }
        attempt('info', () => {
            const run = childProcess.spawnSync(drawview, ['info', '--json', file], { env: nativeEnv });
            const wasm = items.info(bytes, file);
            assert.strictEqual(wasm.line, run.stdout.toString('utf8'), 'the info line');
            assert.strictEqual(wasm.status === 'ok', run.status === 0, 'the verdict');
        });
        attempt('dump', () => {
            const native = nativeDump(file);
            for (const [module, label] of [[items, 'drawfilter-web'], [viewer, 'drawview-web']]) {
                const wasm = module.dump(bytes);
                assert.strictEqual(wasm.lines, native.lines, label + ' lines');
                assert.strictEqual(wasm.status === 'ok', native.status === 0, label + ' status');
            }
        });
    }
    fs.rmSync(scratch, { recursive: true, force: true });
    console.log(`${list.length} drawings, ${checks - failures} of ${checks} checks passed`);
    process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
    console.error(e);
    process.exit(1);
});
