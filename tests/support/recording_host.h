// recording_host.h: a host whose output routines record every call, and a session that drives a
// drawing.
#pragma once

#include "host_file.h"
#include "lines.h"

#include <drawfilter/drawfilter.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HostEvent {
    enum Kind { Break, SectionKind, DrawingHeader, DrawItem, StateItem } kind = Break;
    uint16_t code = 0; // break kind, section kind, or item code
    uint16_t size = 0;
    bool payloadNull = false;
    std::vector<uint8_t> payload; // a copy; the header's 20 bytes for DrawingHeader
    uint32_t info = 0;            // the break routine's second argument
    uint32_t user1 = 0;
    uint32_t user2 = 0;
};

// One line per event: "break 10", "section 6", "header <hex>",
// "draw 0300 16 <hex>", "state 0102 12 <hex>"; a null payload reads "null".
std::string Describe(const HostEvent &event);

struct RecordingHost {
    std::vector<HostEvent> events;
    // The answer to each break call; by default go on after objects (0) and stop
    // at the end of the drawing (1).
    std::function<int16_t(uint16_t kind)> breakAnswer;
    uint32_t user1;
    uint32_t user2;

    RecordingHost();
    ~RecordingHost();
    RecordingHost(const RecordingHost &) = delete;
    RecordingHost &operator=(const RecordingHost &) = delete;

    // Installs the five routines and the user values (after VwLocalUp).
    void Install(VwInstance *instance) const;
    std::vector<std::string> Lines() const;
    std::vector<std::string> ItemLines() const; // draw and state items only
    void Clear() { events.clear(); }
};

// One document: instance, stream over a memory file, recording host installed.
struct Session {
    MemoryHostFile file;
    RecordingHost host;
    VwInstance *instance = nullptr;
    VwInputStream *stream = nullptr;
    VwOpenInfo openInfo{};

    explicit Session(std::vector<uint8_t> bytes);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    int16_t Open(uint16_t fileTypeId = VW_FILE_TYPE_ID);
    void Section();
    void OpenAndSection(); // asserts that the open succeeds
    void Read();           // one VwStreamRead
    // VwStreamRead until the host stops at a kind-2 break; returns the calls made.
    int ReadToEnd(int maxCalls = 100000);
};

// Opens a drawing, starts its section and reads it to its end; the lines after the
// drawing header.
std::vector<std::string> ReadWholeDrawing(std::vector<uint8_t> bytes);

// The same for a drawing that reads in one call (the host goes on after every object),
// without the call's opening item 0x107 and the closing break of kind 2, both checked.
std::vector<std::string> ReadSliceLines(std::vector<uint8_t> bytes);
