// worker.js: the renderer's thread. The page hands it a drawing; it answers with the items and
// a picture, or a file to download. A hostile drawing can keep this thread busy, never the
// page's, and the page can end the worker and start another.
'use strict';
/* global Drawview, DrawviewWeb, importScripts */
if (typeof DrawviewWeb === 'undefined') {
    // Served: the module and its wrapper are files beside this one. From a Blob (a page opened
    // from file://) they came in the same source, the wasm inside.
    importScripts('drawview.js', 'drawview-web.js');
}

const ready = DrawviewWeb().then((module) => Drawview.wrap(module));

self.onmessage = async (event) => {
    const { id, op, bytes, options, name } = event.data;
    const viewer = await ready;
    try {
        if (op === 'open') {
            const info = viewer.info(bytes, name);
            const dump = viewer.dump(bytes);
            const picture = viewer.render(bytes, options);
            self.postMessage({ id, info, dump, picture }, [picture.bytes.buffer]);
        } else if (op === 'render') {
            const result = viewer.render(bytes, options);
            self.postMessage({ id, picture: result }, [result.bytes.buffer]);
        }
    } catch (error) {
        // The module aborted (out of memory, a trap): this worker is done for; the page
        // starts another.
        self.postMessage({ id, error: String(error && error.message || error) });
    }
};

ready.then(() => self.postMessage({ ready: true }),
           (error) => self.postMessage({ ready: false, error: String(error) }));
