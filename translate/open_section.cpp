// open_section.cpp: recognising a drawing, choosing its data-byte reader, and the header scan.
#include "translate/translate.h"

#include <cstring>

namespace {

constexpr uint32_t kFirstRecord = 9; // after 0x01 0xFF, the version byte and 6 unread bytes
constexpr char kFormatName[] = "Structured Graphics Format";
static_assert(sizeof(kFormatName) == 27);

// The drawing header before any header record: a page of 3836 by 5035 units at 480
// units per inch, on white.
constexpr VwDrawingHeader kHeaderAtOpen = {20, 0, 0, 3836, 5035, 480, 480, 1, 0xFFFFFF};

// Record types at which the header records are over: the drawing proper has begun.
bool EndsHeaderScan(uint8_t type) {
    switch (type) {
    case RecExtentSize:
    case RecPointData:
    case RecObject:
    case RecTextString:
    case RecHeaderEnd:
    case RecTextHeader:
    case RecTextLine:
    case RecEndOfDrawing:
        return true;
    default:
        return false;
    }
}

// Reads the header fields of one record; returns the body bytes consumed.
int32_t HeaderRecordRead(uint8_t type, VwInputStream *stream, VwInstance *instance) {
    VwDrawingHeader &header = instance->s.drawingHeader;
    switch (type) {
    case RecBackgroundColour: {
        uint8_t red = DataByteReader(instance);
        uint8_t green = DataByteReader(instance);
        uint8_t blue = DataByteReader(instance);
        DataByteReader(instance); // read, not used
        header.backgroundColour = ColourOf(red, green, blue);
        return 4;
    }
    case RecExtent: {
        // Origin x and y in the low and high halves of one 32-bit number, width and
        // height in the next; right and bottom wrap at 16 bits.
        uint32_t origin = ReadNumber32(stream, instance);
        header.left = static_cast<int16_t>(origin & 0xFFFF);
        header.top = static_cast<int16_t>(origin >> 16);
        uint32_t size = ReadNumber32(stream, instance);
        header.right = Add16(header.left, static_cast<int16_t>(size & 0xFFFF));
        header.bottom = Add16(header.top, static_cast<int16_t>(size >> 16));
        return 8;
    }
    case RecExtentSize: {
        // The size alone, from the origin the header holds now.
        int16_t width = static_cast<int16_t>(ReadNumber16(stream, instance));
        header.right = Add16(header.left, width);
        int16_t height = static_cast<int16_t>(ReadNumber16(stream, instance));
        header.bottom = Add16(header.top, height);
        return 4;
    }
    default:
        return 0;
    }
}

// Scans the header records for the extent and the background colour, then goes
// back to the first record so that the drawing is read from there.
void HeaderScan(VwInputStream *stream, VwInstance *instance) {
    // The scan reads bodies through the run-length decoder like any reader, but the
    // drawing must be read from the first record exactly as the scan began: a run
    // the scan left half delivered would otherwise spill into the first bodies the
    // record loop reads. The return therefore restores the decoder's state.
    const uint8_t runByteAtStart = instance->s.save.runByte;
    for (;;) {
        instance->s.bodyConsumed = 0;
        RecordFrame frame;
        // A file that ends before any record that ends the scan ends it there.
        bool framed = RecordFrameRead(stream, &frame);
        bool ends = !framed || EndsHeaderScan(frame.type);
        if (framed) {
            instance->s.bodyConsumed = HeaderRecordRead(frame.type, stream, instance);
            if (frame.length > instance->s.bodyConsumed) {
                DropDataBytes(frame.length - instance->s.bodyConsumed, instance);
            }
        }
        if (ends) {
            StreamSeek(stream, kFirstRecord, 0); // a failure is not reported
            instance->s.save.runCount = 0;
            instance->s.save.runByte = runByteAtStart;
            return;
        }
    }
}

} // namespace

extern "C" VW_API int16_t VW_CDECL VwStreamOpen(VwInputStream *stream, uint16_t fileTypeId,
                                                const void *, void *openInfo,
                                                VwInstance *instance) {
    if (fileTypeId != VW_FILE_TYPE_ID) {
        return VW_OPEN_WRONG_TYPE;
    }
    VwInstanceOwn &s = instance->s;
    s.stream = stream;

    // The information block: 6, 3 and the format's name with its zero, 31 bytes.
    auto *info = static_cast<uint8_t *>(openInfo);
    const uint16_t numbers[2] = {VW_SECTION_KIND, 3};
    std::memcpy(info, numbers, sizeof numbers);
    std::memcpy(info + sizeof numbers, kFormatName, sizeof kFormatName);

    // Read from where the stream stands: the start of the file for a new stream.
    if (StreamReadByte(stream) != 0x01 || StreamReadByte(stream) != 0xFF) {
        return VW_OPEN_NOT_A_DRAWING;
    }
    // Version 0 or 1 stores bodies plain, 2 and above run-length encoded. A version
    // byte past the end of a two-byte file reads as 0xFF.
    uint8_t version = static_cast<uint8_t>(StreamReadByte(stream));
    s.dataByteReader = version >= 2 ? &RunLengthByteReader : &PlainByteReader;
    StreamSeek(stream, kFirstRecord, 0); // a failure is not reported

    s.drawingHeader = kHeaderAtOpen;
    s.save.runCount = 0;
    s.save.pendingPoints = 0;
    s.save.groupLevel = -1;
    s.save.spanTop = -1;
    s.save.spanStateLevel = -1;
    s.pendingSpan.objectCount = 0;
    s.objectVersion = 5;
    s.fontDescription.width = 0;
    s.fontDescription.charSet = 0;
    s.fontDescription.outPrecision = 0;
    s.fontDescription.clipPrecision = 0;
    s.fontDescription.quality = 1;
    return VW_OPEN_OK;
}

extern "C" VW_API int16_t VW_CDECL VwStreamSection(VwInputStream *stream, VwInstance *instance) {
    instance->s.stream = stream;
    HeaderScan(stream, instance);
    CallSectionKind(instance, VW_SECTION_KIND);
    CallDrawingHeader(instance);
    return 0;
}
