// batch.cpp: the work queue, the worker threads, the progress bar and the summary.
#include "batch.h"

#include "progress.h"

#include "host/output/output_file.h"
#include "host/render/page_budget.h"
#include "host/session/host_session.h"
#include "host/text/printable.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace drawview {

namespace fs = std::filesystem;

namespace {

// Turns a list of inputs into one rendered output each, on several threads, and counts how each
// one ended. All output names and refusals are settled on the calling thread before a worker
// starts, so the job list is only read while the workers run. Each worker takes the next index
// from a shared atomic counter, converts that job and adds its outcome to one of four atomic
// tallies. Messages go through one shared Progress, and the tallies are copied to the summary
// after the workers are joined.
enum class Outcome { Written, InPart, Damaged, Failed };

// What one file of the batch is to become, decided before any is drawn.
struct Job {
    std::string input;
    std::string output;
    std::string refusal; // set: the file is not drawn, for this reason
};

// No output may replace an input; the other names go by the batch's claims.
std::vector<Job> PlanJobs(const std::vector<BatchFile> &files, const BatchOptions &options) {
    std::vector<Job> jobs(files.size());
    std::vector<FileIdentity> inputs;
    for (size_t i = 0; i < files.size(); ++i) {
        jobs[i].input = files[i].path;
        jobs[i].output = OutputPath(options.outDir, files[i].path, options.render.format);
        // An error already found for the input becomes the job's refusal, so the checks below
        // leave it alone and Convert reports it.
        jobs[i].refusal = files[i].error;
        inputs.push_back(IdentityOf(files[i].path));
    }
    for (Job &job : jobs) {
        if (!job.refusal.empty()) {
            continue;
        }
        FileIdentity out = IdentityOf(job.output);
        // Compared with every input, not just the job's own: the output of one drawing may be the
        // file another job still has to read.
        for (size_t k = 0; k < files.size(); ++k) {
            if (out == inputs[k]) {
                job.refusal = "its output " + Printable(job.output) + " is the input " +
                              Printable(files[k].path) + "; not overwritten";
                break;
            }
        }
    }
    std::vector<OutputClaim> claims;
    for (const Job &job : jobs) {
        // One claim per job, refused ones included, so that index i means the same job in claims,
        // in refusals and in the callback.
        claims.push_back({job.input, job.output, !job.refusal.empty()});
    }
    std::vector<std::string> refusals =
        ClaimOutputNames(claims, [&](size_t i) { return StartsAsDrawing(jobs[i].input); });
    for (size_t i = 0; i < jobs.size(); ++i) {
        // The first reason found is kept; a clash of names is reported only for a job that had no
        // refusal yet.
        if (jobs[i].refusal.empty()) {
            jobs[i].refusal = refusals[i];
        }
    }
    return jobs;
}

// Every path that returns Failed has said why first, so the caller only counts. Exceptions are not
// handled here but in the worker loop.
Outcome Convert(const Filter &filter, const Job &job, const RenderOptions &render,
                const BatchOptions &options, Progress &progress) {
    const std::string name = Printable(job.input);
    if (!job.refusal.empty()) {
        progress.Say(name + ": " + job.refusal);
        return Outcome::Failed;
    }
    std::string error;
    std::unique_ptr<DrawingSource> source = OpenInput(job.input, error);
    if (source == nullptr) {
        progress.Say(error);
        return Outcome::Failed;
    }
    OutputFile out(job.output); // put in place when whole
    RenderResult result = RenderDrawing(filter, *source, render, out);
    source.reset();
    // When the output itself has failed, control goes on to Commit, so that the message comes from
    // there and not from the render.
    if (!result.Ok() && !out.Failed()) {
        progress.Say(name + ": " + result.error);
        return Outcome::Failed;
    }
    for (const std::string &note : options.quiet ? std::vector<std::string>() : result.notes) {
        progress.Say(name + ": " + note);
    }
    // A drawing drawn in part is still written: it is the part the budget allowed.
    if (!out.Commit(error)) {
        progress.Say(error);
        return Outcome::Failed;
    }
    if (options.verbose) {
        progress.Say(name + ": written to " + Printable(job.output) + " (" +
                     std::to_string(out.Size()) + " bytes)");
    }
    return result.status == RenderStatus::Drawn     ? Outcome::Written
           : result.status == RenderStatus::Damaged ? Outcome::Damaged
                                                    : Outcome::InPart;
}

} // namespace

BatchSummary RunBatch(const Filter &filter, const std::vector<std::string> &inputs,
                      const BatchOptions &options) {
    BatchSummary summary;
    std::vector<BatchFile> files = ExpandInputs(inputs);
    summary.files = files.size();
    if (files.empty()) {
        std::fprintf(stderr, "drawview: nothing to convert (no drawing files in %s)\n",
                     inputs.size() == 1 ? Printable(inputs[0]).c_str() : "the inputs");
        return summary;
    }
    const std::string outName = Printable(options.outDir);
    std::error_code ec;
    fs::create_directories(options.outDir, ec);
    // If create_directories failed, ec is kept for the message, because is_directory is then not
    // called. If the path exists but is no directory, ec may be empty, and not_a_directory stands
    // in for it.
    if (ec || !fs::is_directory(options.outDir, ec)) {
        std::fprintf(
            stderr, "drawview: %s: cannot create the output directory: %s\n", outName.c_str(),
            (ec ? ec : std::make_error_code(std::errc::not_a_directory)).message().c_str());
        summary.failed = files.size();
        return summary;
    }
    std::vector<Job> jobs = PlanJobs(files, options);
    // One budget is shared by all threads and outlives them, as they are joined before this
    // function returns. It goes into a copy of the render options, and a budget the caller set
    // there wins.
    PageBudget budget(options.budget != 0 ? options.budget : DefaultPageBudget());
    RenderOptions render = options.render;
    if (render.memory == nullptr) {
        render.memory = &budget;
    }
    Progress progress(jobs.size(), options.progress && !options.quiet);
    std::atomic<size_t> next{0}, written{0}, inPart{0}, damaged{0}, failed{0};
    auto work = [&] {
        // The atomic increment hands out each index once. With 3 jobs and 2 threads, 0, 1 and 2
        // are worked on, and the threads stop on 3 and 4.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            // Starts as Failed so that a job that throws is still counted. An exception that left
            // a thread's function would end the whole program.
            Outcome outcome = Outcome::Failed;
            try {
                outcome = Convert(filter, jobs[i], render, options, progress);
            } catch (const std::bad_alloc &) {
                progress.Say(Printable(jobs[i].input) + ": out of memory");
            } catch (const std::exception &e) {
                progress.Say(Printable(jobs[i].input) + ": " + e.what());
            }
            (outcome == Outcome::Failed    ? failed
             : outcome == Outcome::InPart  ? inPart
             : outcome == Outcome::Damaged ? damaged
                                           : written)++;
            progress.Step(jobs[i].input);
        }
    };
    // More threads than files would only wait; a thread that cannot be started leaves its
    // share to the others.
    size_t threads = std::min<size_t>(static_cast<size_t>(std::max(1, options.jobs)), jobs.size());
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread is a worker too, so the batch finishes even if no
    // other thread starts.
    for (size_t j = 1; j < threads; ++j) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (std::thread &t : workers) {
        t.join();
    }
    progress.End();
    summary.inPart = inPart;
    summary.damaged = damaged;
    // The tallies are disjoint, but the summary's written includes the partial ones: 5 whole, 2 in
    // part and 1 damaged make 8.
    summary.written = written + inPart + damaged;
    summary.failed = failed;
    if (options.quiet) {
        return summary;
    }
    std::fprintf(stderr, "drawview: %zu of %zu drawings converted to %s", summary.written,
                 summary.files, outName.c_str());
    if (summary.inPart > 0) {
        std::fprintf(stderr, ", %zu of them drawn in part", summary.inPart);
    }
    if (summary.damaged > 0) {
        std::fprintf(stderr, ", %zu of them damaged", summary.damaged);
    }
    if (summary.failed > 0) {
        std::fprintf(stderr, ", %zu failed", summary.failed);
    }
    std::fprintf(stderr, "\n");
    return summary;
}

} // namespace drawview
