// odf_xml.cpp: XML text from the document generator's element events.
#include "host/odg/odf_xml.h"

#include <cstring>

namespace drawview {

// Turns a stream of element events into XML text, appended to one byte buffer. A start tag is left
// without its closing bracket until the next event shows whether the element has content, and one
// flag carries that state between calls.
void OdfXmlWriter::Append(const char *text) {
    bytes_.insert(bytes_.end(), text, text + std::strlen(text));
}

// Works byte by byte; the bytes of a multi-byte UTF-8 character never equal these ASCII marks, so
// they pass through unchanged.
void OdfXmlWriter::AppendEscaped(const char *text) {
    for (const char *p = text; *p != '\0'; ++p) {
        switch (*p) {
        case '<':
            Append("&lt;");
            break;
        case '>':
            Append("&gt;");
            break;
        case '&':
            Append("&amp;");
            break;
        case '"':
            Append("&quot;");
            break;
        case '\'':
            Append("&apos;");
            break;
        default:
            bytes_.push_back(static_cast<uint8_t>(*p));
            break;
        }
    }
}

// Must run before any content is appended, or that content would land inside the tag.
void OdfXmlWriter::CloseStartTag() {
    if (startTagOpen_) {
        Append(">");
        startTagOpen_ = false;
    }
}

void OdfXmlWriter::startDocument() { Append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"); }

void OdfXmlWriter::endDocument() { CloseStartTag(); }

void OdfXmlWriter::startElement(const char *name, const librevenge::RVNGPropertyList &attributes) {
    CloseStartTag();
    Append("<");
    Append(name);
    librevenge::RVNGPropertyList::Iter it(attributes);
    for (it.rewind(); it.next();) {
        if (it.child() != nullptr) {
            continue; // nested lists are not attributes
        }
        Append(" ");
        Append(it.key());
        Append("=\"");
        AppendEscaped(it()->getStr().cstr());
        Append("\"");
    }
    startTagOpen_ = true;
}

void OdfXmlWriter::endElement(const char *name) {
    // Nothing came since the start tag, so "<a" becomes "<a/>".
    if (startTagOpen_) {
        Append("/>");
        startTagOpen_ = false;
        return;
    }
    Append("</");
    Append(name);
    Append(">");
}

void OdfXmlWriter::characters(const librevenge::RVNGString &text) {
    // Even empty text closes the tag, giving "<a></a>" rather than "<a/>".
    CloseStartTag();
    AppendEscaped(text.cstr());
}

} // namespace drawview
