// viewer.js: the page: open a drawing (file picker, drop, ?src=), show it with zoom and pan,
// list its items, download it as SVG, PNG or PDF. Every render happens in a worker.
'use strict';
/* global Drawview */
(function () {
    const $ = (id) => document.getElementById(id);
    const view = $('view');
    const picture = $('picture');
    const statusLine = $('status');
    // A render that takes longer than this is given up: the worker is ended and replaced,
    // so that no drawing holds the viewer. The engine's budgets bound every render long
    // before, at native speed; this catches what they cannot.
    const RENDER_LIMIT_MS = 30000;
    // The picture is drawn at the view's size times this, so zooming in stays sharp a while;
    // zoomed in further, it is drawn again at the size shown, up to the widest below.
    const OVERSAMPLE = 2;
    const WIDEST = 8192;

    let worker = null;
    let workerReady = null;
    let nextId = 1;
    const pending = new Map();
    let drawing = null; // { name, bytes }
    let pictureUrl = null;
    let scale = 1; // screen pixels to a picture pixel
    let sharpenTimer = null;
    let panX = 0;
    let panY = 0;

    function say(text, bad) {
        statusLine.textContent = text;
        statusLine.className = bad ? 'bad' : '';
    }

    function startWorker() {
        // A page from file:// may start no worker from a file: the bundled build carries
        // the worker's whole source, the wasm inside, and starts it from a Blob.
        if (typeof window.DRAWVIEW_WORKER_SOURCE === 'string') {
            const blob = new Blob([window.DRAWVIEW_WORKER_SOURCE], { type: 'text/javascript' });
            worker = new Worker(URL.createObjectURL(blob));
        } else {
            worker = new Worker('worker.js');
        }
        workerReady = new Promise((resolve, reject) => {
            worker.onmessage = (event) => {
                const message = event.data;
                if ('ready' in message) {
                    if (message.ready) {
                        resolve();
                    } else {
                        reject(new Error(message.error));
                    }
                    return;
                }
                const job = pending.get(message.id);
                if (job) {
                    pending.delete(message.id);
                    clearTimeout(job.timer);
                    if (message.error) {
                        restartWorker();
                        job.reject(new Error(message.error));
                    } else {
                        job.resolve(message);
                    }
                }
            };
            worker.onerror = (event) => reject(new Error(event.message || 'the worker failed'));
        });
        workerReady.then(() => { if (!drawing) say('Ready. Nothing you open leaves this machine.'); },
                         (error) => say('The renderer did not start: ' + error.message, true));
    }

    function restartWorker() {
        worker.terminate();
        for (const job of pending.values()) {
            clearTimeout(job.timer);
            job.reject(new Error('the render was given up'));
        }
        pending.clear();
        startWorker();
    }

    async function ask(op, bytes, options, name) {
        await workerReady;
        const id = nextId++;
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                pending.delete(id);
                restartWorker();
                reject(new Error(`the render took longer than ${RENDER_LIMIT_MS / 1000} s and was given up`));
            }, RENDER_LIMIT_MS);
            pending.set(id, { resolve, reject, timer });
            // A copy goes over: the page keeps its bytes for downloads.
            worker.postMessage({ id, op, bytes: bytes.slice(), options, name });
        });
    }

    // The width a picture is drawn at: the view's, oversampled, within the engine's own cap.
    function pictureWidth() {
        return Math.min(WIDEST, Math.max(64, Math.round(view.clientWidth * OVERSAMPLE)));
    }

    function describe(result) {
        const message = (result.message || '').trim();
        return message ? ' (' + message.replace(/\n/g, '; ') + ')' : '';
    }

    function showPicture(result) {
        if (pictureUrl) URL.revokeObjectURL(pictureUrl);
        pictureUrl = URL.createObjectURL(new Blob([result.bytes], { type: result.mime }));
        picture.dataset.status = result.status;
        picture.src = pictureUrl;
    }

    async function open(name, bytes) {
        // A drawing still being read is dropped: its worker may be busy for long.
        if (pending.size) restartWorker();
        drawing = { name, bytes };
        setDownloads(false);
        $('hint').textContent = '';
        say('Reading ' + name + '\u2026');
        delete picture.dataset.status;
        try {
            const answer = await ask('open', bytes, { format: 'png', width: pictureWidth() }, name);
            if (drawing.bytes !== bytes) return; // another drawing was opened meanwhile
            showInfo(answer.info);
            const lines = answer.dump.lines;
            $('items').textContent = lines;
            $('count').textContent = lines ? lines.trimEnd().split('\n').length : 0;
            const pic = answer.picture;
            if (Drawview.wrote(pic.status)) {
                picture.onload = () => { fit(); picture.onload = null; };
                showPicture(pic);
                setDownloads(true);
                say(name + ': ' + pic.status.replace(/-/g, ' ') + describe(pic), pic.status !== 'drawn');
            } else {
                picture.removeAttribute('src');
                picture.dataset.status = pic.status;
                say(name + ': ' + pic.status.replace(/-/g, ' ') + describe(pic), true);
            }
        } catch (error) {
            if (drawing.bytes !== bytes) return;
            picture.removeAttribute('src');
            picture.dataset.status = 'given-up';
            say(name + ': ' + error.message, true);
        }
    }

    // The check verdict and the facts of `drawview info`, the main ones in words.
    function showInfo(info) {
        let record = {};
        try {
            record = JSON.parse(info.line);
        } catch (error) {
            record = {};
        }
        const rows = [['check', record.verdict + (info.message ? ': ' + info.message.trim() : '')]];
        if (record.extent) {
            rows.push(['size', `${record['size-inches'].width} \u00d7 ${record['size-inches'].height} in` +
                       ` (${record.extent.width} \u00d7 ${record.extent.height} units)`]);
        }
        for (const key of ['version', 'coding', 'records', 'groups', 'text-strings']) {
            if (key in record) rows.push([key, String(record[key])]);
        }
        if (record.fonts && record.fonts.length) {
            rows.push(['fonts', record.fonts.map((f) => `${f.face || '(none)'} \u2192 ${f.resolved}`).join(', ')]);
        }
        $('info').textContent = rows.map(([k, v]) => `${k}: ${v}`).join('\n');
        $('info').dataset.verdict = record.verdict || 'failed';
    }

    function setDownloads(enabled) {
        for (const button of document.querySelectorAll('.download')) button.disabled = !enabled;
    }

    async function download(format) {
        if (!drawing) return;
        const { name, bytes } = drawing;
        say('Rendering ' + name + ' as ' + format.toUpperCase() + '\u2026');
        try {
            const answer = await ask('render', bytes, { format });
            const result = answer.picture;
            if (!Drawview.wrote(result.status)) {
                say(name + ': ' + result.status.replace(/-/g, ' ') + describe(result), true);
                return;
            }
            const link = document.createElement('a');
            link.href = URL.createObjectURL(new Blob([result.bytes], { type: result.mime }));
            link.download = name.replace(/\.[^./]*$/, '') + '.' + format;
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(link.href), 60000);
            say(name + ': ' + link.download + ' saved' + describe(result));
        } catch (error) {
            say(name + ': ' + error.message, true);
        }
    }

    // ---- Zoom and pan: a transform on the picture; a sharper picture once zoomed in.
    function place() {
        picture.style.transform = `translate(${panX}px, ${panY}px) scale(${scale})`;
    }

    function fit() {
        if (!picture.naturalWidth) return;
        scale = Math.min(view.clientWidth / picture.naturalWidth,
                         view.clientHeight / picture.naturalHeight, 1);
        panX = (view.clientWidth - picture.naturalWidth * scale) / 2;
        panY = (view.clientHeight - picture.naturalHeight * scale) / 2;
        place();
    }

    function zoomBy(factor, cx, cy) {
        if (!picture.naturalWidth) return;
        const x = cx === undefined ? view.clientWidth / 2 : cx;
        const y = cy === undefined ? view.clientHeight / 2 : cy;
        // The page shown between a sixteenth of the view's width and 64 times it.
        const shown = picture.naturalWidth * scale * factor;
        const bounded = Math.min(64 * view.clientWidth, Math.max(view.clientWidth / 16, shown));
        const next = bounded / picture.naturalWidth;
        panX = x - (x - panX) * (next / scale);
        panY = y - (y - panY) * (next / scale);
        scale = next;
        place();
        clearTimeout(sharpenTimer);
        sharpenTimer = setTimeout(sharpen, 300);
    }

    // Once the zoom rests with the picture enlarged, draws it again at the width shown (the
    // engine's own bounds on the page still hold), and swaps it in at the same place.
    async function sharpen() {
        if (!drawing || scale <= 1 || picture.naturalWidth >= WIDEST || pending.size) return;
        const { bytes } = drawing;
        const width = Math.min(WIDEST, Math.round(picture.naturalWidth * scale));
        try {
            const answer = await ask('render', bytes, { format: 'png', width });
            const result = answer.picture;
            if (drawing.bytes !== bytes || !Drawview.wrote(result.status)) return;
            const shownWidth = picture.naturalWidth * scale;
            picture.onload = () => {
                picture.onload = null;
                scale = shownWidth / picture.naturalWidth;
                place();
            };
            showPicture(result);
        } catch (error) {
            // A sharper picture is a nicety: the one shown stays.
        }
    }

    view.addEventListener('wheel', (event) => {
        event.preventDefault();
        const box = view.getBoundingClientRect();
        zoomBy(event.deltaY < 0 ? 1.25 : 0.8, event.clientX - box.left, event.clientY - box.top);
    }, { passive: false });
    let drag = null;
    view.addEventListener('pointerdown', (event) => {
        drag = { x: event.clientX - panX, y: event.clientY - panY };
        view.setPointerCapture(event.pointerId);
    });
    view.addEventListener('pointermove', (event) => {
        if (!drag) return;
        panX = event.clientX - drag.x;
        panY = event.clientY - drag.y;
        place();
    });
    view.addEventListener('pointerup', () => { drag = null; });
    $('zoom-in').onclick = () => zoomBy(1.25);
    $('zoom-out').onclick = () => zoomBy(0.8);
    $('fit').onclick = fit;
    document.addEventListener('keydown', (event) => {
        if (event.target.tagName === 'INPUT') return;
        if (event.key === '+' || event.key === '=') zoomBy(1.25);
        else if (event.key === '-') zoomBy(0.8);
        else if (event.key === '0') fit();
    });

    // ---- Opening: the file picker, a drop, or ?src= on the same origin.
    async function openFile(file) {
        open(file.name, new Uint8Array(await file.arrayBuffer()));
    }
    $('file').addEventListener('change', (event) => {
        if (event.target.files.length) openFile(event.target.files[0]);
    });
    view.addEventListener('dragover', (event) => {
        event.preventDefault();
        view.classList.add('drop');
    });
    view.addEventListener('dragleave', () => view.classList.remove('drop'));
    view.addEventListener('drop', (event) => {
        event.preventDefault();
        view.classList.remove('drop');
        if (event.dataTransfer.files.length) openFile(event.dataTransfer.files[0]);
    });
    for (const button of document.querySelectorAll('.download')) {
        button.onclick = () => download(button.dataset.format);
    }

    async function openSource(src) {
        let url;
        try {
            url = new URL(src, location.href);
        } catch (error) {
            say('?src= is not an address: ' + src, true);
            return;
        }
        // Drawings come from this page's own server only: nothing is asked of anyone else.
        if (location.protocol === 'file:' || url.origin !== location.origin) {
            say('?src= opens drawings from this page\'s own server only', true);
            return;
        }
        say('Fetching ' + url.pathname + '\u2026');
        try {
            const response = await fetch(url, { credentials: 'same-origin' });
            if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
            open(decodeURIComponent(url.pathname.split('/').pop()) || 'drawing',
                 new Uint8Array(await response.arrayBuffer()));
        } catch (error) {
            say('Could not fetch ' + url.pathname + ': ' + error.message, true);
        }
    }

    startWorker();
    const src = new URLSearchParams(location.search).get('src');
    if (src) openSource(src);
    // For the tests: the page's own state, read without guessing at the DOM.
    window.drawviewPage = { open, get drawing() { return drawing; } };
})();
