// module.cpp: the native half of the Python package: the filter, stepping reads, rendering.
#include "stepping_reader.h"

#include "host/dump/item_decoder.h"
#include "host/output/output_file.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"
#include "host/session/host_session.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>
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

// A source that owns its bytes (a copy of a mutable buffer).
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

// A path (str) opens through drawview's own input route; bytes are read in place; any
// other buffer is copied. Returns null and sets error when the input cannot be had.
std::unique_ptr<DrawingSource> MakeSource(const py::object &source, std::string &error) {
    std::unique_ptr<DrawingSource> made;
    if (py::isinstance<py::str>(source)) {
        std::string path = source.cast<std::string>();
        py::gil_scoped_release release;
        made = drawview::OpenInput(path, error);
    } else if (py::isinstance<py::bytes>(source)) {
        made = std::make_unique<BytesSource>(source.cast<py::bytes>());
    } else {
        py::buffer_info info = source.cast<py::buffer>().request();
        const auto *data = static_cast<const uint8_t *>(info.ptr);
        size_t size = static_cast<size_t>(info.size * info.itemsize);
        made = std::make_unique<OwnedSource>(std::vector<uint8_t>(data, data + size));
    }
    if (made != nullptr && made->Size() > drawview::kMaxDrawingBytes) {
        error = "too large: a drawing has at most 2 GB";
        made.reset();
    }
    return made;
}

py::object ToPython(const drawview::Value &v) {
    using Kind = drawview::Value::Kind;
    switch (v.kind) {
    case Kind::Int:
        return py::int_(v.number);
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

// A reader as Python holds it: the stepping reader and the character set of the latest
// font item, which the text items after it are decoded in.
class Reader {
  public:
    explicit Reader(const py::object &source) {
        std::string error;
        std::unique_ptr<DrawingSource> made = MakeSource(source, error);
        if (made == nullptr) {
            throw std::invalid_argument(error);
        }
        reader_ = std::make_unique<SteppingReader>(TheFilter(), std::move(made));
    }

    // 0 opened, 1 not a drawing, 2 refused; and why.
    std::pair<int, std::string> Open() {
        std::string error;
        OpenStatus status;
        {
            py::gil_scoped_release release;
            std::lock_guard<std::mutex> guard(reader_->Lock());
            status = reader_->Open(error);
        }
        return {status == OpenStatus::Ok ? 0 : status == OpenStatus::NotADrawing ? 1 : 2, error};
    }

    py::object SectionKind() const {
        return reader_->HaveSectionKind() ? py::object(py::int_(reader_->SectionKind()))
                                          : py::none();
    }

    py::object Header() const {
        if (!reader_->HaveHeader()) {
            return py::none();
        }
        const VwDrawingHeader &h = reader_->Header();
        return py::make_tuple(h.size, h.left, h.top, h.right, h.bottom, h.unitsX, h.unitsY, h.flag,
                              drawview::ColourText(h.backgroundColour));
    }

    // One read call: a list of (call, code, name, fields, payload), or None once ended.
    py::object ReadCall(int stopEvery) {
        std::vector<RawItem> items;
        bool called;
        {
            py::gil_scoped_release release;
            std::lock_guard<std::mutex> guard(reader_->Lock());
            called = reader_->ReadCall(stopEvery, items);
        }
        if (!called) {
            return py::none();
        }
        py::list out;
        for (const RawItem &item : items) {
            const uint8_t *p = item.payload.empty() ? nullptr : item.payload.data();
            uint16_t size = static_cast<uint16_t>(item.payload.size());
            if (item.code == VW_ITEM_FONT && p != nullptr && size >= 50) {
                charSet_ = p[13];
            }
            drawview::DecodedLine line =
                drawview::DecodeItem(item.state, item.code, size, p, charSet_);
            py::dict fields;
            for (const auto &[key, value] : line.fields) {
                fields[py::str(key)] = ToPython(value);
            }
            out.append(py::make_tuple(
                line.call, item.code, line.name, fields,
                py::bytes(reinterpret_cast<const char *>(p), p == nullptr ? 0 : size)));
        }
        return out;
    }

    bool Ended() const { return reader_->Ended(); }
    int Calls() const { return reader_->Calls(); }
    uint64_t Size() const { return reader_->Size(); }

    uint32_t Tell() {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> guard(reader_->Lock());
        return reader_->Tell();
    }

    // (position, saved state bytes, character set)
    py::tuple Save() {
        SavedPosition saved;
        {
            py::gil_scoped_release release;
            std::lock_guard<std::mutex> guard(reader_->Lock());
            saved = reader_->Save();
        }
        return py::make_tuple(
            saved.position,
            py::bytes(reinterpret_cast<const char *>(saved.state.data()), saved.state.size()),
            charSet_);
    }

    bool Restore(uint32_t position, const py::bytes &state, uint8_t charSet) {
        std::string bytes = state;
        SavedPosition saved{position, std::vector<uint8_t>(bytes.begin(), bytes.end())};
        bool ok;
        {
            py::gil_scoped_release release;
            std::lock_guard<std::mutex> guard(reader_->Lock());
            ok = reader_->Restore(saved);
        }
        if (ok) {
            charSet_ = charSet;
        }
        return ok;
    }

  private:
    std::unique_ptr<SteppingReader> reader_;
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
    options.format = format == "svg"   ? drawview::Format::Svg
                     : format == "pdf" ? drawview::Format::Pdf
                                       : drawview::Format::Png;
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
    {
        py::gil_scoped_release release;
        result = drawview::RenderDrawing(filter, *input, options, out);
        bool partial = result.status == drawview::RenderStatus::DrawnInPart ||
                       result.status == drawview::RenderStatus::Damaged;
        if (result.Ok() && path.has_value() && (writePartial || !partial)) {
            written = drawview::WriteOutput(*path, out, error);
        }
    }
    input.reset();
    py::list notes;
    for (const std::string &note : result.notes) {
        notes.append(note);
    }
    int outcome = kDrawn;
    if (!result.Ok()) {
        outcome = result.status == drawview::RenderStatus::NotADrawing ? kNotADrawing : kRefused;
        error = result.error;
    } else if (!written) {
        outcome = kNotWritten;
    } else if (result.status == drawview::RenderStatus::DrawnInPart) {
        outcome = kDrawnInPart;
    } else if (result.status == drawview::RenderStatus::Damaged) {
        outcome = kDamaged;
    }
    py::object bytes = py::none();
    if (result.Ok() && !path.has_value()) {
        bytes = py::bytes(reinterpret_cast<const char *>(out.data()), out.size());
    }
    return py::make_tuple(outcome, bytes, notes, error, bytesIn, out.size());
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
        .def_property_readonly("section_kind", &Reader::SectionKind)
        .def_property_readonly("header", &Reader::Header)
        .def("read_call", &Reader::ReadCall, py::arg("stop_every"))
        .def_property_readonly("ended", &Reader::Ended)
        .def_property_readonly("calls", &Reader::Calls)
        .def_property_readonly("size", &Reader::Size)
        .def("tell", &Reader::Tell)
        .def("save", &Reader::Save)
        .def("restore", &Reader::Restore, py::arg("position"), py::arg("state"),
             py::arg("charset"));

    m.def("render", &Render, py::arg("source"), py::arg("format"), py::arg("width"), py::arg("dpi"),
          py::arg("path"), py::arg("write_partial"),
          "Renders a drawing: (outcome, bytes, notes, error, bytes in, bytes out).");
    m.attr("DRAWN") = static_cast<int>(kDrawn);
    m.attr("DRAWN_IN_PART") = static_cast<int>(kDrawnInPart);
    m.attr("NOT_A_DRAWING") = static_cast<int>(kNotADrawing);
    m.attr("REFUSED") = static_cast<int>(kRefused);
    m.attr("NO_INPUT") = static_cast<int>(kNoInput);
    m.attr("NOT_WRITTEN") = static_cast<int>(kNotWritten);
    m.attr("DAMAGED") = static_cast<int>(kDamaged);
}
