// inspect.cpp: drawview check, info and text over the engine's drawing reports.
#include "inspect.h"

#include "commands.h"
#include "progress.h"

#include "host/batch/batch_inputs.h"
#include "host/dump/dump_format.h"
#include "host/inspect/drawing_report.h"
#include "host/output/output_file.h"
#include "host/session/filter_loader.h"
#include "host/text/printable.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace drawview {

namespace {

// What one file came to: its report, or why it could not be read at all.
using Each =
    std::function<void(const std::string &path, DrawingSource *source, const std::string &error)>;

// Loads the filter and runs each over every file the inputs stand for (directories as a
// batch walks them), with a progress bar on a terminal when there are several. False when
// the filter cannot be loaded.
bool ForEachFile(const InspectRequest &request, Filter &filter, bool progressBar,
                 const Each &each) {
    std::string error;
    if (!LoadFilter(request.filter, filter, error)) {
        std::fprintf(stderr, "drawview: %s\n", error.c_str());
        return false;
    }
    // An input that could not be expanded comes back as an entry with its error set, so it still
    // gets its own report and its own step of the progress bar.
    std::vector<BatchFile> files = ExpandInputs(request.inputs);
    Progress progress(files.size(), progressBar && files.size() > 1 && isatty(STDERR_FILENO));
    for (const BatchFile &file : files) {
        if (!file.error.empty()) {
            each(file.path, nullptr, file.error);
        } else {
            // The source lives only until the end of this branch, so a callback must not keep the
            // pointer. error is shared by all the files and may still hold an earlier file's text
            // after a successful open; callbacks may use it only when source is null.
            std::unique_ptr<DrawingSource> source = OpenInput(file.path, error);
            each(file.path, source.get(), error);
        }
        progress.Step(file.path);
    }
    progress.End();
    // True says only that the filter loaded. Files that failed are counted by the callbacks, in
    // variables they capture.
    return true;
}

// Keeps "-" as it was given, where the function of the same name in commands.cpp spells out
// standard input. Both sit in unnamed namespaces, so they do not clash.
std::string Shown(const std::string &path) { return path == "-" ? "-" : Printable(path); }

// Writes text to standard output; false (with a message) when it cannot be written.
bool Out(const std::string &text) {
    // This catches only what fwrite notices while it fills the buffer; a failure that shows up
    // later is left to the flush in Finish.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        std::fprintf(stderr, "drawview: cannot write to standard output\n");
        return false;
    }
    return true;
}

// Flushes before choosing the status, since buffered output can still fail here and a lost report
// must not end in status 0. written carries the failures that Out has already announced.
int Finish(bool allWhole, bool written) {
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "drawview: cannot write to standard output\n");
        return kExitFailed;
    }
    return allWhole && written ? kExitOk : kExitFailed;
}

} // namespace

// The callback captures filter by reference while it is still empty; ForEachFile loads it before
// the first call.
int CheckFilesCommand(const InspectRequest &request) {
    Filter filter;
    bool allWhole = true, written = true;
    bool loaded = ForEachFile(
        request, filter, true,
        [&](const std::string &path, DrawingSource *source, const std::string &error) {
            // Starts as a failure with the open's error, which stands unless there is a source to
            // check.
            CheckReport check{ReadStatus::Failed, error};
            if (source != nullptr) {
                check = CheckDrawing(filter, *source);
            }
            allWhole = allWhole && check.status == ReadStatus::Ok;
            // An open's error names the file already; the line names it once.
            const std::string named = Shown(path) + ": ";
            // A match at position 0 is a test for a prefix: for the path a, the reason "a: no such
            // file" is cut to "no such file".
            if (check.reason.rfind(named, 0) == 0) {
                check.reason.erase(0, named.size());
            }
            std::string line;
            if (request.json) {
                std::vector<Field> fields{{"file", Value::Text(Shown(path))},
                                          {"verdict", Value::Word(VerdictWord(check.status))}};
                // A whole drawing has no reason key at all, rather than an empty one.
                if (check.status != ReadStatus::Ok) {
                    fields.emplace_back("reason", Value::Text(check.reason));
                }
                Value v;
                v.kind = Value::Kind::Object;
                v.fields = std::move(fields);
                line = FormatValue(DumpFormat::Json, v);
            } else if (check.status == ReadStatus::Ok) {
                line = named + "whole";
            } else if (check.status == ReadStatus::Damaged) {
                line = named + "damaged: " + check.reason;
            } else if (check.status == ReadStatus::NotADrawing &&
                       check.reason.rfind("not a drawing", 0) == 0) {
                // The reason already opens with the verdict, so it is not put in front a second
                // time.
                line = named + check.reason;
            } else {
                line = named +
                       (check.status == ReadStatus::NotADrawing ? "not a drawing: " : "failed: ") +
                       check.reason;
            }
            // Once a write has failed, Out is not called again, so its message appears once. The
            // remaining files are still checked.
            written = written && Out(line + "\n");
        });
    return loaded ? Finish(allWhole, written) : kExitFailed;
}

int InfoCommand(const InspectRequest &request) {
    Filter filter;
    bool allWhole = true, written = true, first = true;
    bool loaded =
        ForEachFile(request, filter, true,
                    [&](const std::string &path, DrawingSource *source, const std::string &error) {
                        DrawingReport report;
                        // Stands for a file that could not be opened: the report is then empty but
                        // for its failed status and the error.
                        report.check = {ReadStatus::Failed, error};
                        if (source != nullptr) {
                            report = ReportDrawing(filter, *source);
                        }
                        allWhole = allWhole && report.check.status == ReadStatus::Ok;
                        // Appended, not prepended: g++ 12 reports a false -Wrestrict for "\n" + a
                        // temporary.
                        std::string text;
                        if (request.json) {
                            text = FormatValue(DumpFormat::Json, InfoValue(report, Shown(path)));
                            text += '\n';
                        } else {
                            // Text reports are parted by a blank line, with none before the first;
                            // JSON gives one object per line and needs no separator.
                            text = first ? "" : "\n";
                            text += InfoText(report, Shown(path));
                        }
                        first = false;
                        written = written && Out(text);
                    });
    return loaded ? Finish(allWhole, written) : kExitFailed;
}

int TextCommand(const InspectRequest &request) {
    Filter filter;
    bool allWhole = true, written = true;
    bool loaded =
        ForEachFile(request, filter, false,
                    [&](const std::string &path, DrawingSource *source, const std::string &error) {
                        DrawingReport report;
                        report.check = {ReadStatus::Failed, error};
                        if (source != nullptr) {
                            report = ReportDrawing(filter, *source);
                        }
                        std::string text;
                        // Starts again at 0 for each file. Strings in blocks 0, 0, 1 get one blank
                        // line, before the third; a first string whose block is not 0 gets one
                        // before it too.
                        int block = 0;
                        for (const TextString &t : report.strings) {
                            // JSON gives each string a line of its own and skips the blank lines,
                            // which would not be JSON objects.
                            if (request.json) {
                                text += FormatValue(DumpFormat::Json, TextStringValue(t)) + "\n";
                                continue;
                            }
                            if (t.block != block) {
                                text += "\n"; // a blank line between text blocks
                                block = t.block;
                            }
                            text += t.text + "\n";
                        }
                        // Written before the status is looked at, so strings found in a drawing
                        // that turned out damaged are still given. The reason goes to standard
                        // error, which keeps standard output to the text alone.
                        written = written && Out(text);
                        if (report.check.status != ReadStatus::Ok) {
                            allWhole = false;
                            std::fprintf(stderr, "drawview: %s: %s\n", Shown(path).c_str(),
                                         report.check.reason.c_str());
                        }
                    });
    return loaded ? Finish(allWhole, written) : kExitFailed;
}

} // namespace drawview
