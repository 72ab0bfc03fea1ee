// recording_host.cpp: the recording host's routines, line formatting and the session driver.
#include "recording_host.h"

#include "payloads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// user1 finds the host again; routines are plain C functions.
std::vector<RecordingHost *> &Hosts() {
    // A local static exists from the first call on, so a host can register whenever it is
    // constructed.
    static std::vector<RecordingHost *> hosts;
    return hosts;
}

RecordingHost *Find(uint32_t user1) {
    // The low 16 bits are the slot: 0x5A000002 finds slot 2. An index past the end, or the slot of
    // a destroyed host, gives null.
    uint32_t index = user1 & 0xFFFF;
    return index < Hosts().size() ? Hosts()[index] : nullptr;
}

HostEvent Event(HostEvent::Kind kind, uint32_t user1, uint32_t user2) {
    HostEvent e;
    e.kind = kind;
    e.user1 = user1;
    e.user2 = user2;
    return e;
}

int16_t VW_CDECL OnBreak(uint16_t kind, uint32_t info, uint32_t user1, uint32_t user2) {
    RecordingHost *host = Find(user1);
    HostEvent e = Event(HostEvent::Break, user1, user2);
    e.code = kind;
    e.info = info;
    // Recorded before breakAnswer runs, so an answer that looks at the events already finds this
    // break among them.
    host->events.push_back(e);
    return host->breakAnswer(kind);
}

void VW_CDECL OnSectionKind(uint16_t kind, uint32_t user1, uint32_t user2) {
    HostEvent e = Event(HostEvent::SectionKind, user1, user2);
    e.code = kind;
    Find(user1)->events.push_back(e);
}

void VW_CDECL OnDrawingHeader(const void *header, uint32_t user1, uint32_t user2) {
    HostEvent e = Event(HostEvent::DrawingHeader, user1, user2);
    auto *bytes = static_cast<const uint8_t *>(header);
    // This routine is given no size, so the length copied is that of the header structure.
    e.payload.assign(bytes, bytes + sizeof(VwDrawingHeader));
    Find(user1)->events.push_back(e);
}

// Common to draw and state items. The bytes are copied because tests read the event after the
// routine has returned. The size is kept apart from the payload, so a null pointer still shows
// which size came with it.
void Item(HostEvent::Kind kind, uint16_t code, uint16_t size, const void *payload, uint32_t user1,
          uint32_t user2) {
    HostEvent e = Event(kind, user1, user2);
    e.code = code;
    e.size = size;
    e.payloadNull = payload == nullptr;
    if (payload != nullptr) {
        auto *bytes = static_cast<const uint8_t *>(payload);
        e.payload.assign(bytes, bytes + size);
    }
    Find(user1)->events.push_back(e);
}

void VW_CDECL OnDrawItem(uint16_t code, uint16_t size, const void *payload, uint32_t user1,
                         uint32_t user2) {
    Item(HostEvent::DrawItem, code, size, payload, user1, user2);
}

void VW_CDECL OnStateItem(uint16_t code, uint16_t size, const void *payload, uint32_t user1,
                          uint32_t user2) {
    Item(HostEvent::StateItem, code, size, payload, user1, user2);
}

} // namespace

std::string Describe(const HostEvent &e) {
    switch (e.kind) {
    case HostEvent::Break:
        return "break " + std::to_string(e.code);
    case HostEvent::SectionKind:
        return "section " + std::to_string(e.code);
    case HostEvent::DrawingHeader:
        return "header " + Hex(e.payload);
    case HostEvent::DrawItem:
    case HostEvent::StateItem:
        // Both item kinds leave the switch for the shared format below, where payloadNull
        // separates "null" from an empty payload.
        break;
    }
    std::string line = (e.kind == HostEvent::DrawItem ? "draw " : "state ") + CodeText(e.code) +
                       " " + std::to_string(e.size) + " ";
    return line + (e.payloadNull ? "null" : Hex(e.payload));
}

RecordingHost::RecordingHost() {
    breakAnswer = [](uint16_t kind) -> int16_t { return kind == SoBreakDrawingEnd ? 1 : 0; };
    // The size is read before push_back, so it is the slot this host is about to take. The upper
    // halves of the two values differ, so a mix-up of user1 and user2 shows in the events.
    user1 = 0x5A000000u | static_cast<uint32_t>(Hosts().size());
    user2 = 0xC0DE0000u | static_cast<uint32_t>(Hosts().size());
    Hosts().push_back(this);
}

RecordingHost::~RecordingHost() {
    for (RecordingHost *&h : Hosts()) {
        if (h == this) {
            // The slot is emptied, not erased: erasing would shift later hosts down and their
            // user1 would find the wrong one.
            h = nullptr;
        }
    }
}

void RecordingHost::Install(VwInstance *instance) const {
    // The casts hide the signatures from the compiler, so each routine's parameters must be kept
    // in step with its slot by hand.
    VwSetSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(&OnBreak), instance);
    VwSetSoRtn(SoRtnSectionKind, reinterpret_cast<VwRoutine>(&OnSectionKind), instance);
    VwSetSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(&OnDrawingHeader), instance);
    VwSetSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&OnDrawItem), instance);
    VwSetSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&OnStateItem), instance);
    VwSetUser(user1, user2, instance);
}

std::vector<std::string> RecordingHost::Lines() const {
    std::vector<std::string> lines;
    for (const HostEvent &e : events) {
        lines.push_back(Describe(e));
    }
    return lines;
}

std::vector<std::string> RecordingHost::ItemLines() const {
    std::vector<std::string> lines;
    for (const HostEvent &e : events) {
        if (e.kind == HostEvent::DrawItem || e.kind == HostEvent::StateItem) {
            lines.push_back(Describe(e));
        }
    }
    return lines;
}

Session::Session(std::vector<uint8_t> bytes) : file(std::move(bytes)) {
    instance = VwAllocProc();
    // The stream needs both the file and the instance, and the routines go in only after this
    // call.
    VwLocalUp(file.host(), &stream, instance);
    host.Install(instance);
}

Session::~Session() {
    VwHostFile *back = nullptr;
    // The stream goes down while its instance still exists. The file is a member, destroyed after
    // this body, so back needs no release.
    VwLocalDown(stream, &back);
    VwFreeProc(instance);
}

int16_t Session::Open(uint16_t fileTypeId) {
    return VwStreamOpen(stream, fileTypeId, nullptr, &openInfo, instance);
}

void Session::Section() { VwStreamSection(stream, instance); }

void Session::OpenAndSection() {
    // A failed ASSERT returns from this function only: the section is not started, but the calling
    // test goes on.
    ASSERT_EQ(Open(), 0);
    Section();
}

void Session::Read() { VwStreamRead(stream, instance); }

int Session::ReadToEnd(int maxCalls) {
    for (int calls = 1; calls <= maxCalls; ++calls) {
        // Marks where this call's events begin, so that an earlier closing break is not taken for
        // a new one.
        size_t before = host.events.size();
        Read();
        for (size_t i = before; i < host.events.size(); ++i) {
            const HostEvent &e = host.events[i];
            // Breaks of other kinds do not count; they only end one call's share of the drawing,
            // and the loop reads on.
            if (e.kind == HostEvent::Break && e.code == SoBreakDrawingEnd) {
                return calls;
            }
        }
    }
    // Marks the test as failed without stopping it, so a drawing that never ends cannot hang the
    // run.
    ADD_FAILURE() << "the drawing did not end within " << maxCalls << " calls";
    return maxCalls;
}

std::vector<std::string> ReadWholeDrawing(std::vector<uint8_t> bytes) {
    Session session(std::move(bytes));
    session.OpenAndSection();
    // Drops the section and header events, leaving only what the reads deliver.
    session.host.Clear();
    session.ReadToEnd();
    return session.host.Lines();
}

std::vector<std::string> ReadSliceLines(std::vector<uint8_t> bytes) {
    Session session(std::move(bytes));
    session.OpenAndSection();
    session.host.Clear();
    EXPECT_EQ(session.ReadToEnd(), 1);
    std::vector<std::string> lines = session.host.Lines();
    EXPECT_GE(lines.size(), 2u);
    // EXPECT_GE does not stop the function; with a single line the range returned at the end would
    // run backwards.
    if (lines.size() < 2) {
        return {};
    }
    EXPECT_EQ(lines.front(), StateLine(0x107, payload::Value16(1)));
    EXPECT_EQ(lines.back(), BreakLine(2));
    // Cuts off the two lines just checked: of five lines the middle three remain, and of two none.
    return {lines.begin() + 1, lines.end() - 1};
}
