// module.cpp: the native half of the Python package: the filter, the host session, rendering.
#include "host/batch/batch_inputs.h"
#include "host/dump/item_decoder.h"
#include "host/inspect/drawing_report.h"
#include "host/output/output_file.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"
#include "host/session/host_session.h"
#include "host/text/printable.h"

#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace py = pybind11;
using drawview::DrawingSource;

namespace drawfilter_py {

namespace {

// The filter library, loaded once for the life of the process (as drawview loads it).
std::unique_ptr<drawview::Filter> loadedFilter;

const drawview::Filter &TheFilter() {
    if (loadedFilter == nullptr) {
        throw std::runtime_error("the filter library is not loaded");
    }
    return *loadedFilter;
}

// A source that owns its bytes (a copy of a mutable buffer, or a file object read whole).
class OwnedSource final : public DrawingSource {
  public:
    explicit OwnedSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    int64_t ReadAt(uint64_t offset, void *dest, uint32_t count) override {
        return drawview::MemorySource(bytes_).ReadAt(offset, dest, count);
    }

  private:
    std::vector<uint8_t> bytes_;
};

// A bytes object is immutable, so its buffer is read in place while a reference holds it.
// The reference is dropped with the source, which the module does only under the GIL.
class BytesSource final : public DrawingSource {
  public:
    explicit BytesSource(py::bytes bytes) : bytes_(std::move(bytes)) {
        char *data = nullptr;
        Py_ssize_t size = 0;
        PyBytes_AsStringAndSize(bytes_.ptr(), &data, &size);
        memory_ = std::make_unique<drawview::MemorySource>(reinterpret_cast<const uint8_t *>(data),
                                                           static_cast<size_t>(size));
    }
    uint64_t Size() const override { return memory_->Size(); }
    int64_t ReadAt(uint64_t offset, void *dest, uint32_t count) override {
        return memory_->ReadAt(offset, dest, count);
    }

  private:
    py::bytes bytes_;
    std::unique_ptr<drawview::MemorySource> memory_;
};

// A buffer export, released however the copy ends.
struct BufferView {
    Py_buffer view{};
    bool held = false;
    ~BufferView() {
        if (held) {
            PyBuffer_Release(&view);
        }
    }
};

// Any other buffer is copied, and only a C-contiguous one: its len bytes from buf are then
// the buffer's bytes in order, whatever its item size or shape. A strided view's len is
// also its size in bytes, but they lie apart (or backwards) from buf, so copying len bytes
// from there would read beside the buffer; such a view is refused rather than gathered.
std::unique_ptr<DrawingSource> CopyBuffer(const py::object &source) {
    BufferView held;
    if (PyObject_GetBuffer(source.ptr(), &held.view, PyBUF_FULL_RO) != 0) {
        PyErr_Clear();
        throw py::type_error("a drawing is a path, bytes, a buffer or a binary file object, not " +
                             std::string(Py_TYPE(source.ptr())->tp_name));
    }
    held.held = true;
    if (PyBuffer_IsContiguous(&held.view, 'C') == 0) {
        throw py::type_error("a drawing's buffer must be C-contiguous; this one has strides "
                             "(copy it first, with bytes(view) or view.tobytes())");
    }
    if (static_cast<uint64_t>(held.view.len) > drawview::kMaxDrawingBytes) {
        return nullptr;
    }
    const auto *data = static_cast<const uint8_t *>(held.view.buf);
    return std::make_unique<OwnedSource>(
        std::vector<uint8_t>(data, data + static_cast<size_t>(held.view.len)));
}

// A path (str) opens through drawview's own input route; bytes are read in place; any
// other buffer is copied. Returns null and sets error when the input cannot be had: why,
// without the input's name, which the package gives in its own form.
std::unique_ptr<DrawingSource> MakeSource(const py::object &source, std::string &error) {
    std::unique_ptr<DrawingSource> made;
    if (py::isinstance<py::str>(source)) {
        std::string path = source.cast<std::string>();
        {
            py::gil_scoped_release release;
            made = drawview::OpenInput(path, error);
        }
        const std::string named = drawview::Printable(path) + ": ";
        if (made == nullptr && error.compare(0, named.size(), named) == 0) {
            error.erase(0, named.size());
        }
        return made;
    }
    if (py::isinstance<py::bytes>(source)) {
        made = std::make_unique<BytesSource>(source.cast<py::bytes>());
    } else {
        made = CopyBuffer(source);
    }
    if (made == nullptr || made->Size() > drawview::kMaxDrawingBytes) {
        error = "larger than the 2 GiB a drawing can hold";
        made.reset();
    }
    return made;
}

py::object ToPython(const drawview::Value &v) {
    using Kind = drawview::Value::Kind;
    switch (v.kind) {
    case Kind::Int:
        return py::int_(v.number);
    case Kind::Decimal:
        return py::float_(std::stod(v.text)); // as a JSON reader takes the written digits
    case Kind::Word:
    case Kind::Text: {
        PyObject *s =
            PyUnicode_DecodeUTF8(v.text.data(), static_cast<Py_ssize_t>(v.text.size()), "replace");
        if (s == nullptr) {
            throw py::error_already_set();
        }
        return py::reinterpret_steal<py::object>(s);
    }
    case Kind::Point: {
        // A list, as the JSON dump gives it, so the two compare equal.
        py::list point;
        point.append(v.x);
        point.append(v.y);
        return point;
    }
    case Kind::List: {
        py::list list;
        for (const drawview::Value &item : v.items) {
            list.append(ToPython(item));
        }
        return list;
    }
    case Kind::Object: {
        py::dict object;
        for (const drawview::Field &field : v.fields) {
            object[py::str(field.first)] = ToPython(field.second);
        }
        return object;
    }
    }
    return py::none();
}

// One item as the filter delivered it; the payload is copied, since the filter lends it.
struct RawItem {
    bool state; // SoRtnStateItem (attributes) rather than SoRtnDrawItem (figures)
    uint16_t code;
    std::vector<uint8_t> payload;
};

// What a read call gives Python: the section's start, then each call's items.
class CollectSink final : public drawview::ItemSink {
  public:
    void SectionKind(uint16_t kind) override { sectionKind = kind; }
    void DrawingHeader(const VwDrawingHeader &h) override { header = h; }
    void Item(bool state, uint16_t code, uint16_t size, const uint8_t *payload) override {
        RawItem item{state, code, {}};
        if (payload != nullptr && size > 0) {
            item.payload.assign(payload, payload + size);
        }
        items.push_back(std::move(item));
    }

    std::optional<uint16_t> sectionKind;
    std::optional<VwDrawingHeader> header;
    std::vector<RawItem> items;
};

// A drawing as Python holds it: its source, the host session over it, and the character
// set of the latest font item, which the text items after it are decoded in. Every call
// but the constructor lets the GIL go while the filter works, so calls of threads that
// share one drawing are serialised here, by Locked.
class Reader {
  public:
    explicit Reader(const py::object &source) {
        std::string error;
        source_ = MakeSource(source, error);
        if (source_ == nullptr) {
            throw std::invalid_argument(error);
        }
        session_ = std::make_unique<drawview::HostSession>(TheFilter(), *source_, sink_);
    }

    ~Reader() {
        // The bytes object a source may hold is let go under the GIL, which the owner holds.
        session_.reset();
        source_.reset();
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The status, and why when it is not Ok.
    std::pair<drawview::ReadStatus, std::string> Open() {
        std::string error;
        drawview::ReadStatus status =
            Locked([&](drawview::HostSession &session) { return session.Open(error); });
        return {status, error};
    }

    py::object SectionKind() {
        std::optional<uint16_t> kind =
            Locked([&](drawview::HostSession &) { return sink_.sectionKind; });
        return kind ? py::object(py::int_(*kind)) : py::none();
    }

    py::object Header() {
        std::optional<VwDrawingHeader> header =
            Locked([&](drawview::HostSession &) { return sink_.header; });
        if (!header) {
            return py::none();
        }
        const VwDrawingHeader &h = *header;
        return py::make_tuple(h.size, h.left, h.top, h.right, h.bottom, h.unitsX, h.unitsY, h.flag,
                              drawview::ColourText(h.backgroundColour));
    }

    // One read call: a list of (call, code, name, fields, payload), or None when no call
    // was made (the drawing has ended). The items are decoded under the lock too, since
    // the character set they are decoded in follows them call by call.
    py::object ReadCall(int stopEvery) {
        std::vector<std::pair<RawItem, drawview::DecodedLine>> decoded;
        std::string failure;
        bool called = Locked([&](drawview::HostSession &session) {
            sink_.items.clear();
            bool made = session.ReadCall(stopEvery);
            if (session.Status() != drawview::ReadStatus::Ok) {
                failure = session.Error();
                return false;
            }
            for (RawItem &item : sink_.items) {
                const uint8_t *p = item.payload.empty() ? nullptr : item.payload.data();
                uint16_t size = static_cast<uint16_t>(item.payload.size());
                charSet_ = drawview::CharSetAfter(item.code, size, p, charSet_);
                drawview::DecodedLine line =
                    drawview::DecodeItem(item.state, item.code, size, p, charSet_);
                decoded.emplace_back(std::move(item), std::move(line));
            }
            sink_.items.clear();
            return made;
        });
        if (!failure.empty()) {
            throw std::runtime_error(failure);
        }
        if (!called) {
            return py::none();
        }
        py::list out;
        for (const auto &[item, line] : decoded) {
            py::dict fields;
            for (const auto &[key, value] : line.fields) {
                fields[py::str(key)] = ToPython(value);
            }
            out.append(py::make_tuple(line.call, item.code, line.name, fields,
                                      py::bytes(reinterpret_cast<const char *>(item.payload.data()),
                                                item.payload.size())));
        }
        return out;
    }

    bool Ended() {
        return Locked([](drawview::HostSession &session) { return session.Ended(); });
    }
    // Why the drawing is damaged, once it has ended; empty for a whole one.
    std::string Damage() {
        return Locked([](drawview::HostSession &session) {
            return session.Ended() ? session.Damage() : std::string();
        });
    }
    int Calls() {
        return Locked([](drawview::HostSession &session) { return session.Calls(); });
    }
    long long CallLimit() {
        return Locked([](drawview::HostSession &session) { return session.CallLimit(); });
    }
    uint64_t Size() {
        return Locked([&](drawview::HostSession &) { return source_->Size(); });
    }
    uint32_t Tell() {
        return Locked([](drawview::HostSession &session) { return session.Tell(); });
    }

    // (position, saved state bytes, character set)
    py::tuple Save() {
        uint8_t charSet = 0;
        drawview::SavedPosition saved = Locked([&](drawview::HostSession &session) {
            charSet = charSet_;
            return session.Save();
        });
        return py::make_tuple(
            saved.position,
            py::bytes(reinterpret_cast<const char *>(saved.state.data()), saved.state.size()),
            charSet);
    }

    bool Restore(uint32_t position, const py::bytes &state, uint8_t charSet) {
        std::string bytes = state;
        drawview::SavedPosition saved{position, std::vector<uint8_t>(bytes.begin(), bytes.end())};
        return Locked([&](drawview::HostSession &session) {
            bool ok = session.Restore(saved);
            if (ok) {
                charSet_ = charSet;
            }
            return ok;
        });
    }

    // Lets the filter's instance and the source (a file's descriptor) go; once closed,
    // every call raises.
    void Close() {
        {
            py::gil_scoped_release release;
            std::lock_guard<std::mutex> guard(lock_);
            session_.reset();
        }
        source_.reset(); // under the GIL: a bytes source holds a reference
    }

    bool Closed() {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> guard(lock_);
        return session_ == nullptr;
    }

  private:
    // Runs call on the open session with the GIL let go and this drawing's lock held, so
    // that threads sharing one drawing take turns and the others run meanwhile.
    template <typename Call> std::invoke_result_t<Call, drawview::HostSession &> Locked(Call call) {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> guard(lock_);
        return call(Live());
    }

    drawview::HostSession &Live() const {
        if (session_ == nullptr) {
            throw std::invalid_argument("the drawing is closed");
        }
        return *session_;
    }

    std::unique_ptr<DrawingSource> source_;
    CollectSink sink_;
    std::unique_ptr<drawview::HostSession> session_;
    std::mutex lock_;
    uint8_t charSet_ = 0;
};

// Render outcomes, as the Python half tells them apart.
enum Outcome {
    kDrawn = 0,
    kDrawnInPart = 1,
    kNotADrawing = 2,
    kRefused = 3,
    kNoInput = 4,
    kNotWritten = 5,
    kDamaged = 6,
};

drawview::RenderOptions Options(const std::string &format, int width, double dpi) {
    drawview::RenderOptions options;
    // _api.py has checked the name against FORMATS, which is the same table's.
    options.format = drawview::FormatNamed(format).value_or(drawview::Format::Png);
    options.width = width;
    options.dpi = dpi;
    return options;
}

// Renders source; when path is given, writes the output there as drawview writes its
// outputs. Returns (outcome, bytes or None, notes, error, bytes in, bytes out).
// A drawing drawn in part, or damaged, is written only when writePartial is set.
py::tuple Render(const py::object &source, const std::string &format, int width, double dpi,
                 const std::optional<std::string> &path, bool writePartial) {
    std::string error;
    std::unique_ptr<DrawingSource> input = MakeSource(source, error);
    if (input == nullptr) {
        return py::make_tuple(static_cast<int>(kNoInput), py::none(), py::list(), error, 0, 0);
    }
    const drawview::Filter &filter = TheFilter();
    drawview::RenderOptions options = Options(format, width, dpi);
    std::vector<uint8_t> out;
    drawview::RenderResult result;
    bool written = true;
    uint64_t bytesIn = input->Size();
    uint64_t bytesOut = 0;
    {
        py::gil_scoped_release release;
        if (path.has_value()) {
            // Written as it is made, to a temporary file put in place when whole (or given
            // up, when a partial drawing is not wanted).
            drawview::OutputFile file(*path);
            result = drawview::RenderDrawing(filter, *input, options, file);
            bool partial = result.status == drawview::RenderStatus::DrawnInPart ||
                           result.status == drawview::RenderStatus::Damaged;
            if (file.Failed()) {
                written = false;
                error = file.Error();
            } else if (result.Ok() && (writePartial || !partial)) {
                written = file.Commit(error);
            }
            bytesOut = file.Size();
        } else {
            result = drawview::RenderDrawing(filter, *input, options, out);
            bytesOut = out.size();
        }
    }
    input.reset();
    py::list notes;
    for (const std::string &note : result.notes) {
        notes.append(note);
    }
    int outcome = kDrawn;
    if (!written) {
        outcome = kNotWritten;
    } else if (!result.Ok()) {
        outcome = result.status == drawview::RenderStatus::NotADrawing ? kNotADrawing : kRefused;
        error = result.error;
    } else if (result.status == drawview::RenderStatus::DrawnInPart) {
        outcome = kDrawnInPart;
    } else if (result.status == drawview::RenderStatus::Damaged) {
        outcome = kDamaged;
    }
    py::object bytes = py::none();
    if (result.Ok() && !path.has_value()) {
        bytes = py::bytes(reinterpret_cast<const char *>(out.data()), out.size());
    }
    return py::make_tuple(outcome, bytes, notes, error, bytesIn, bytesOut);
}

// check, info and text of a drawing, as drawview gives them: what is "check" gives
// (status, reason), "info" the record of info --json as a dict, "text" a list of the
// strings of text --json, and for both of these the status and reason too.
py::tuple Inspect(const py::object &source, const std::string &what, const std::string &name) {
    std::string error;
    std::unique_ptr<DrawingSource> input = MakeSource(source, error);
    drawview::DrawingReport report;
    report.check = {drawview::ReadStatus::Failed, error};
    if (input != nullptr) {
        py::gil_scoped_release release;
        if (what == "check") {
            report.check = drawview::CheckDrawing(TheFilter(), *input);
        } else {
            report = drawview::ReportDrawing(TheFilter(), *input);
        }
    }
    input.reset();
    py::object value = py::none();
    if (what == "info") {
        value = ToPython(drawview::InfoValue(report, name));
    } else if (what == "text") {
        py::list strings;
        for (const drawview::TextString &t : report.strings) {
            strings.append(ToPython(drawview::TextStringValue(t)));
        }
        value = strings;
    }
    return py::make_tuple(report.check.status, report.check.reason, value);
}

} // namespace

} // namespace drawfilter_py

PYBIND11_MODULE(_native, m) {
    using namespace drawfilter_py;
    m.doc() = "The native half of drawfilter: the filter library and drawview's core.";

    m.def(
        "load_filter",
        [](const std::string &path) {
            if (loadedFilter != nullptr) {
                return loadedFilter->path;
            }
            auto filter = std::make_unique<drawview::Filter>();
            std::string error;
            if (!drawview::LoadFilter(path, *filter, error)) {
                throw std::runtime_error(error);
            }
            loadedFilter = std::move(filter);
            return loadedFilter->path;
        },
        py::arg("path"),
        "Loads the filter library from path (empty: drawview's default places); once per "
        "process. Returns the path loaded.");
    m.def("default_filter_paths", &drawview::DefaultFilterPaths,
          "The places searched for the filter library when no path is given.");

    py::class_<Reader>(m, "Reader", "One drawing open in the filter, read a call at a time.")
        .def(py::init<const py::object &>(), py::arg("source"))
        .def("open", &Reader::Open)
        .def("close", &Reader::Close)
        .def_property_readonly("closed", &Reader::Closed)
        .def_property_readonly("section_kind", &Reader::SectionKind)
        .def_property_readonly("header", &Reader::Header)
        .def("read_call", &Reader::ReadCall, py::arg("stop_every"))
        .def_property_readonly("ended", &Reader::Ended)
        .def_property_readonly("damage", &Reader::Damage)
        .def_property_readonly("calls", &Reader::Calls)
        .def_property_readonly("call_limit", &Reader::CallLimit)
        .def_property_readonly("size", &Reader::Size)
        .def("tell", &Reader::Tell)
        .def("save", &Reader::Save)
        .def("restore", &Reader::Restore, py::arg("position"), py::arg("state"),
             py::arg("charset"));

    py::enum_<drawview::ReadStatus>(m, "ReadStatus", "How an open or a read ended.")
        .value("OK", drawview::ReadStatus::Ok)
        .value("DAMAGED", drawview::ReadStatus::Damaged)
        .value("NOT_A_DRAWING", drawview::ReadStatus::NotADrawing)
        .value("FAILED", drawview::ReadStatus::Failed);
    m.def(
        "check_leading_bytes",
        [](const py::bytes &first) {
            std::string bytes = first;
            std::string error;
            drawview::ReadStatus status =
                drawview::CheckLeadingBytes(reinterpret_cast<const uint8_t *>(bytes.data()),
                                            std::min<size_t>(bytes.size(), 2), error);
            return std::make_pair(status, error);
        },
        py::arg("first"),
        "Whether an input's first two bytes can start a drawing: (status, why), as drawview "
        "says it.");

    // The batch input rule, shared with drawview's batch: the listing is the caller's.
    m.def("has_output_extension", &drawview::HasOutputExtension, py::arg("name"),
          "Whether a name has an extension drawview writes (.svg, .png, .pdf, in any case): "
          "such a file in a listed directory is not an input.");
    m.def(
        "starts_as_drawing",
        [](const std::string &path) {
            py::gil_scoped_release release;
            return drawview::StartsAsDrawing(path);
        },
        py::arg("path"), "Whether a local file's first two bytes start a drawing.");
    m.def(
        "claim_output_names",
        [](const std::vector<std::pair<std::string, std::string>> &claims,
           const std::function<bool(size_t)> &startsAsDrawing) {
            std::vector<drawview::OutputClaim> made;
            for (const auto &[input, output] : claims) {
                made.push_back({input, output, false});
            }
            return drawview::ClaimOutputNames(made, startsAsDrawing);
        },
        py::arg("claims"), py::arg("starts_as_drawing"),
        "Gives out output names to (input, output) pairs in order; starts_as_drawing(i) is "
        "asked only of inputs whose name another wants. For each, '' when it may write its "
        "output, else why not.");

    m.def("inspect", &Inspect, py::arg("source"), py::arg("what"), py::arg("name"),
          "check, info or text of a drawing: (status, reason, value).");
    m.def("render", &Render, py::arg("source"), py::arg("format"), py::arg("width"), py::arg("dpi"),
          py::arg("path"), py::arg("write_partial"),
          "Renders a drawing: (outcome, bytes, notes, error, bytes in, bytes out).");
    // The formats' names and extensions in drawview's order, and the bounds its options check.
    py::tuple names(std::size(drawview::kFormats)), extensions(std::size(drawview::kFormats));
    for (size_t i = 0; i < std::size(drawview::kFormats); ++i) {
        names[i] = drawview::kFormats[i].name;
        extensions[i] = drawview::kFormats[i].extension;
    }
    m.attr("FORMATS") = names;
    m.attr("EXTENSIONS") = extensions;
    m.attr("MAX_PIXELS") = drawview::kMaxPixels;
    m.attr("MIN_DPI") = drawview::kMinDpi;
    m.attr("MAX_DPI") = drawview::kMaxDpi;
    m.attr("DRAWN") = static_cast<int>(kDrawn);
    m.attr("DRAWN_IN_PART") = static_cast<int>(kDrawnInPart);
    m.attr("NOT_A_DRAWING") = static_cast<int>(kNotADrawing);
    m.attr("REFUSED") = static_cast<int>(kRefused);
    m.attr("NO_INPUT") = static_cast<int>(kNoInput);
    m.attr("NOT_WRITTEN") = static_cast<int>(kNotWritten);
    m.attr("DAMAGED") = static_cast<int>(kDamaged);
}
