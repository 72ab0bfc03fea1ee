// odf_xml.h: the XML text of one ODF stream, from the document generator's element events.
#pragma once

#include <libodfgen/libodfgen.hxx>

#include <cstdint>
#include <vector>

namespace drawview {

// Serialises the generator's events as XML: attributes in the order the generator gives
// them, text and attribute values escaped, empty elements closed in place. The generator's
// events carry no whitespace, so neither does the text.
class OdfXmlWriter final : public OdfDocumentHandler {
  public:
    void startDocument() override;
    void endDocument() override;
    void startElement(const char *name, const librevenge::RVNGPropertyList &attributes) override;
    void endElement(const char *name) override;
    void characters(const librevenge::RVNGString &text) override;

    std::vector<uint8_t> &Bytes() { return bytes_; }

  private:
    void Append(const char *text);
    void AppendEscaped(const char *text);
    void CloseStartTag();
    std::vector<uint8_t> bytes_;
    bool startTagOpen_ = false;
};

} // namespace drawview
