// odg_target.h: the renderer's figures handed to the ODG writer, found and loaded on first use.
#pragma once

#include "host/odg/odg_module.h"
#include "host/render/renderer.h"

#include <drawfilter/drawfilter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drawview {

// The file the ODG writer's module is, as the build and the install name it.
extern const char *const kOdgModuleName;

// The places the module is looked for, in order: beside the file that holds this engine
// (drawview, the Python module) and that file's install libdir; the build tree's module,
// only when the engine's own file lies inside the build tree; the install libdir's. Nothing
// from outside (the drawing, options, the environment) enters them.
std::vector<std::string> OdgModulePaths();

// The writer's table, loaded once for the process (the first ODG render pays for the
// document generator's libraries, no other render does); null with error naming every file
// tried when no module loads or none speaks this engine's version.
const OdgWriterTable *OdgWriterLoaded(std::string &error);

// One ODG document as the renderer's figure target.
class OdgTarget final : public FigureTarget {
  public:
    // Null, with error, when the writer cannot be loaded or the document not begun.
    static std::unique_ptr<OdgTarget> Open(const VwDrawingHeader &header, bool flat,
                                           uint64_t maxBytes, std::string &error);
    ~OdgTarget() override;
    OdgTarget(const OdgTarget &) = delete;
    OdgTarget &operator=(const OdgTarget &) = delete;

    void Figure(const drawview::Figure &figure) override;
    void Text(const TextRun &run, const TextLayout &layout) override;
    void OpenGroup() override;
    void CloseGroup() override;

    // The figures and text runs left out past the bound on the document's bytes.
    uint64_t LeftOut() const;
    // The document's bytes (see OdgWriterTable::finish).
    bool Finish(int64_t unixTime, std::vector<uint8_t> &out, std::string &error);

  private:
    OdgTarget(const OdgWriterTable &table, OdgWriter *writer) : table_(table), writer_(writer) {}
    const OdgWriterTable &table_;
    OdgWriter *writer_;
};

} // namespace drawview
