// drawview.js: the web modules' entry points as JavaScript calls: a drawing's items (the lines
// of `drawview dump --json`) and its renders to SVG, PNG and PDF. Runs in a page, a worker and
// Node alike; it holds no drawing logic of its own.
(function (root) {
    'use strict';
    // The modules' status numbers, in the order of the engine's ReadStatus and RenderStatus.
    const READ_STATUS = ['ok', 'damaged', 'not-a-drawing', 'failed'];
    const RENDER_STATUS = ['drawn', 'drawn-in-part', 'damaged', 'not-a-drawing', 'failed'];
    // The formats come from the engine's own table (web_formats); these are only the media
    // types a download is labelled with.
    const MIME = { svg: 'image/svg+xml', png: 'image/png', pdf: 'application/pdf' };

    // Wraps an instantiated module (drawfilter-web or drawview-web).
    function wrap(module) {
        // Hands the drawing in, makes the call, and copies the output out before the next
        // call (or a memory growth) can move it.
        function call(fn, bytes, extra) {
            const at = module._web_alloc(bytes.length);
            module.HEAPU8.set(bytes, at);
            try {
                const status = fn(at, bytes.length, ...extra);
                const start = module._web_output();
                const output = module.HEAPU8.slice(start, start + module._web_output_size());
                return { status, output, message: module.UTF8ToString(module._web_message()) };
            } finally {
                module._web_free(at);
            }
        }
        // A string handed in for the call's length.
        function withString(text, fn) {
            const size = module.lengthBytesUTF8(text) + 1;
            const at = module._web_alloc(size);
            module.stringToUTF8(text, at, size);
            try {
                return fn(at);
            } finally {
                module._web_free(at);
            }
        }
        const api = {
            // The line of `drawview info --json` (name as its "file"), and the check
            // verdict: 'ok' is whole.
            info(bytes, name) {
                const r = withString(String(name || ''), (at) => call(module._web_info, bytes, [at]));
                return { status: READ_STATUS[r.status], line: new TextDecoder().decode(r.output),
                         message: r.message };
            },
            dump(bytes) {
                const r = call(module._web_dump, bytes, []);
                return { status: READ_STATUS[r.status], lines: new TextDecoder().decode(r.output),
                         message: r.message };
            },
        };
        if (module._web_render) {
            api.formats = module.UTF8ToString(module._web_formats()).split(',');
            // options: format (one of api.formats), width (pixels), dpi; as drawview's.
            api.render = function (bytes, options) {
                const o = options || {};
                const format = String(o.format || 'png');
                // Passed on as given, for the engine to hold to drawview's bounds; 0 or left
                // out is the default. A width that is no whole number is the caller's slip.
                const width = o.width == null ? 0 : Number(o.width);
                const dpi = o.dpi == null ? 0 : Number(o.dpi);
                if (!Number.isInteger(width)) throw new Error('the width must be a whole number: ' + o.width);
                const r = withString(format, (at) => call(module._web_render, bytes, [at, width, dpi]));
                return { status: RENDER_STATUS[r.status], bytes: r.output, message: r.message,
                         format, mime: MIME[format] || 'application/octet-stream' };
            };
        }
        return api;
    }

    // A render wrote a file when the engine says a page was drawn (wholly, in part or up to
    // the damage).
    function wrote(status) {
        return status === 'drawn' || status === 'drawn-in-part' || status === 'damaged';
    }

    const exported = { wrap, wrote, READ_STATUS, RENDER_STATUS, MIME };
    if (typeof module === 'object' && module.exports) {
        module.exports = exported;
    } else {
        root.Drawview = exported;
    }
})(typeof self !== 'undefined' ? self : this);
