// odg_document.h: figures and text runs as an editable ODF drawing, through the document
// generator's drawing interface.
#pragma once

#include "host/odg/odg_module.h"

#include <drawfilter/drawfilter.h>

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OdgGenerator;

namespace drawview {

class OdfXmlWriter;

// One drawing's page: its extent and units per inch give the physical size, and the page
// matrix maps drawing units to inches from the page's top left corner.
class OdgDocument final {
  public:
    // flat: one XML document (.fodg); else the parts of a zipped package (.odg). Once the
    // drawing's XML passes maxBytes, later figures and text runs are left out (counted).
    OdgDocument(const VwDrawingHeader &header, bool flat, uint64_t maxBytes);
    ~OdgDocument();
    OdgDocument(const OdgDocument &) = delete;
    OdgDocument &operator=(const OdgDocument &) = delete;

    // A shape: a native rectangle or ellipse where its transform is a shift and a scale, a
    // path of lines and Béziers otherwise; its pen as a stroke (dashes as stroke dashes), its
    // fill as a colour or a hatch with the hatch's angle, spacing and colour.
    void Figure(const OdgShape &figure);
    // A text run as real text: a box placed and turned as the run is, one span with the face
    // and size, bold, italic, underline and strike-out; layout gives the width and the
    // alignment with the same metrics as the drawn glyphs.
    void Text(const OdgText &run);
    void OpenGroup();
    void CloseGroup();

    // The figures and text runs left out past the bound on the document's bytes.
    uint64_t LeftOut() const { return leftOut_; }

    // The document's bytes: the flat XML, or the package with its mimetype first. dosTime is
    // the package entries' time (PackageTime).
    bool Finish(uint32_t dosTime, std::vector<uint8_t> &out, std::string &error);

  private:
    void Style(const FigurePen &pen, const FigureFill &fill, bool closed, double linear);
    bool Native(const OdgShape &figure);
    bool Room(); // false, and counted, once the document is past its bound
    std::unique_ptr<OdgGenerator> generator_;
    std::vector<std::unique_ptr<OdfXmlWriter>> parts_;
    bool flat_;
    cairo_matrix_t page_{};
    double hatchSpacing_ = 0.1; // inches between hatch lines
    int groups_ = 0;
    uint64_t maxBytes_;
    uint64_t bytes_ = 0; // what the shapes so far will write, at most
    uint64_t leftOut_ = 0;
    bool finished_ = false;
};

} // namespace drawview
