// odg_target.cpp: finds and loads the ODG writer's module once, and hands it the figures.
#include "host/odg/odg_target.h"

#include "host/render/figure_cost.h"
#include "host/text/printable.h"

#if !DRAWHOST_ODG_LINKED
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace drawview {

// Finds the ODG writer's table of functions and drives one document through it. Where the writer
// is linked in, the table comes straight from its entry point; otherwise the candidate paths are
// tried in order, and the first module that loads and answers for the right version serves the
// whole process. A target pairs that table with one writer handle, flattens figures and text runs
// into plain structs, and passes them on in call order. The finished bytes belong to the writer,
// so they are copied out before the destructor closes it.
const char *const kOdgModuleName = DRAWHOST_ODG_MODULE_NAME;

#if DRAWHOST_ODG_LINKED

std::vector<std::string> OdgModulePaths() { return {}; }

const OdgWriterTable *OdgWriterLoaded(std::string &) { return DrawOdgWriter(kOdgWriterVersion); }

#else

namespace {

// Given no buffer, realpath allocates its result with malloc, hence the free. A path that cannot
// be resolved gives an empty string, which callers take as no place at all.
std::string RealPath(const std::string &path) {
    char *real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return {};
    }
    std::string out(real);
    std::free(real);
    return out;
}

// The file that holds this engine: a shared object by the name the loader opened it with, the
// program itself by /proc/self/exe (the loader would name it by argv[0], which its caller
// chose).
std::string EngineFile() {
    Dl_info info{};
    struct link_map *map = nullptr;
    // The address of a function defined here picks out the object that holds it; the link map then
    // gives the name that object was opened by.
    if (dladdr1(reinterpret_cast<void *>(&OdgModulePaths), &info, reinterpret_cast<void **>(&map),
                RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        return {};
    }
    if (map->l_name == nullptr || map->l_name[0] == 0) {
        return RealPath("/proc/self/exe");
    }
    // A relative name would be taken from the working directory as it is now, not as it was
    // when the engine was loaded.
    return map->l_name[0] == '/' ? RealPath(map->l_name) : std::string{};
}

std::string DirOf(const std::string &file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string{} : file.substr(0, slash);
}

} // namespace

std::vector<std::string> OdgModulePaths() {
    std::vector<std::string> paths;
    const std::string engine = EngineFile();
    const std::string dir = DirOf(engine);
    if (!dir.empty()) {
        paths.push_back(dir + "/" + kOdgModuleName);
        // The size of a literal counts its terminator, so this holds only when the relative path
        // is not empty.
        if (sizeof(DRAWHOST_ODG_FROM_BINDIR) > 1) {
            paths.push_back(dir + "/" DRAWHOST_ODG_FROM_BINDIR "/" + kOdgModuleName);
        }
    }
    const std::string build = RealPath(DRAWHOST_ODG_BUILD_DIR);
    // Both paths are resolved, so symlinks do not matter, and the added slash keeps the match to
    // whole names: a build tree /b/out does not claim an engine in /b/out2.
    if (!build.empty() && engine.rfind(build + "/", 0) == 0) {
        paths.push_back(DRAWHOST_ODG_BUILD_MODULE);
    }
    paths.push_back(DRAWHOST_ODG_INSTALL_MODULE);
    return paths;
}

namespace {

struct Loaded {
    const OdgWriterTable *table = nullptr;
    std::string error;
};

// A failure at one path adds a line to the message and the search goes on, so a stale module does
// not hide a good one further down the list.
Loaded Load() {
    Loaded loaded;
    std::string tried;
    for (const std::string &path : OdgModulePaths()) {
        if (access(path.c_str(), R_OK) != 0) {
            tried += "\n  " + Printable(path) + ": not found";
            continue;
        }
        // Kept for the process: documents of later renders use the same table.
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char *raw = dlerror();
            std::string why = raw != nullptr ? raw : "cannot be loaded";
            // The loader's message may itself begin with the path, which the line below already
            // shows; the 2 covers the colon and the space.
            if (why.rfind(path + ": ", 0) == 0) {
                why.erase(0, path.size() + 2);
            }
            tried += "\n  " + Printable(path) + ": " + Printable(why);
            continue;
        }
        auto entry = reinterpret_cast<OdgWriterEntry>(dlsym(handle, kOdgWriterSymbol));
        const OdgWriterTable *table = entry != nullptr ? entry(kOdgWriterVersion) : nullptr;
        // A shorter table lacks entries this engine would call, and reading them would run past
        // its end; a longer one is accepted.
        if (table == nullptr || table->size < sizeof(OdgWriterTable)) {
            tried += "\n  " + Printable(path) + ": not an ODG writer of version " +
                     std::to_string(kOdgWriterVersion);
            dlclose(handle);
            continue;
        }
        loaded.table = table;
        return loaded;
    }
    loaded.error = std::string("cannot load the ODG writer (") + kOdgModuleName + "):" + tried;
    return loaded;
}

} // namespace

const OdgWriterTable *OdgWriterLoaded(std::string &error) {
    // Initialised once, even with several threads calling. A failure is kept as well: a module
    // installed later is not noticed until the process restarts.
    static const Loaded loaded = Load();
    if (loaded.table == nullptr) {
        error = loaded.error;
    }
    return loaded.table;
}

#endif

std::unique_ptr<OdgTarget> OdgTarget::Open(const VwDrawingHeader &header, bool flat,
                                           uint64_t maxBytes, std::string &error) {
    const OdgWriterTable *table = OdgWriterLoaded(error);
    if (table == nullptr) {
        return nullptr;
    }
    OdgWriter *writer = table->open(&header, flat ? 1 : 0, maxBytes);
    if (writer == nullptr) {
        error = "the ODG writer could not begin the document";
        return nullptr;
    }
    // The constructor is private, so make_unique could not reach it. From here on the target's
    // destructor closes the writer.
    return std::unique_ptr<OdgTarget>(new OdgTarget(*table, writer));
}

OdgTarget::~OdgTarget() { table_.close(writer_); }

void OdgTarget::Figure(const drawview::Figure &figure) {
    // The shape borrows the figure's path, so it is good only for the length of the call.
    const OdgShape shape{figure.path.data(),
                         figure.path.size(),
                         static_cast<uint8_t>(figure.closed),
                         static_cast<uint8_t>(figure.Fills()),
                         figure.pen,
                         figure.fill,
                         figure.transform};
    table_.figure(writer_, &shape);
}

void OdgTarget::Text(const TextRun &run, const TextLayout &layout) {
    if (!layout.Usable()) {
        return;
    }
    // The values follow the field order of OdgText; many neighbours are doubles, so two swapped
    // ones would still compile.
    const OdgText text{run.utf8.data(),
                       run.utf8.size(),
                       run.font->family.c_str(),
                       run.at,
                       run.angle,
                       run.colour,
                       static_cast<uint8_t>(run.bold),
                       static_cast<uint8_t>(run.italic),
                       static_cast<uint8_t>(run.underline),
                       static_cast<uint8_t>(run.strikeOut),
                       layout.k,
                       layout.font.ascent,
                       layout.font.descent,
                       layout.text.x_advance,
                       layout.dx,
                       layout.dy};
    table_.text(writer_, &text);
}

void OdgTarget::OpenGroup() { table_.openGroup(writer_); }

void OdgTarget::CloseGroup() { table_.closeGroup(writer_); }

uint64_t OdgTarget::LeftOut() const { return table_.leftOut(writer_); }

bool OdgTarget::Finish(int64_t unixTime, std::vector<uint8_t> &out, std::string &error) {
    const uint8_t *bytes = nullptr;
    size_t size = 0;
    const char *why = nullptr;
    // On failure the caller's bytes are left as they were, and the message is copied because the
    // writer owns it.
    if (table_.finish(writer_, unixTime, &bytes, &size, &why) == 0) {
        error = why != nullptr ? why : "the ODG writer failed";
        return false;
    }
    out.assign(bytes, bytes + size);
    return true;
}

} // namespace drawview
