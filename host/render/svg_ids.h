// svg_ids.h: an SVG of cairo's with its ids numbered again per document, as it streams past.
#pragma once

#include "host/output/byte_sink.h"

#include <map>
#include <string>
#include <vector>

namespace drawview {

// cairo numbers the ids of surfaces, images and patterns from a counter of the whole process,
// so the same drawing would get other ids after other renders. Every id of the form letters
// and digits (surface7, image12, pattern3) is numbered again per prefix, in the order of first
// appearance, wherever it is defined (id="...") or referred to (href="#...", url(#...)). Ids
// with other shapes (glyph0-1) are numbered per document by cairo already. The SVG holds no
// text of the drawing: glyphs are paths.
//
// The document comes in pieces of any size and goes on to out as it is renumbered: only a
// possible id cut between two pieces is held back. Finish ends the document.
class SvgIdStream final : public ByteSink {
  public:
    explicit SvgIdStream(ByteSink &out) : out_(out) {}
    bool Write(const uint8_t *data, size_t size) override;
    bool Finish();

  private:
    void Step(char c);
    void Renamed();
    bool Flush();

    ByteSink &out_;
    bool failed_ = false;
    int lead_ = -1;       // which of the leads is being matched, or -1
    size_t matched_ = 0;  // its characters matched so far
    bool inName_ = false; // a whole lead is matched: the id's characters follow
    std::string name_;    // the id so far
    size_t letters_ = 0;  // how many of its characters are the prefix's letters
    std::string done_;    // renumbered, not yet handed on
    std::map<std::string, std::string> renamed_;
    std::map<std::string, int> next_;
};

// The whole document at once: the same bytes as the stream gives.
void StableSvgIds(std::vector<uint8_t> &svg);

} // namespace drawview
