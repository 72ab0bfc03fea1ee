// cli_options.h: the checks on drawview's option values, in plain words, and the shell
// completion that is written from the same option table.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace drawview {

// A whole number from lo to hi. Its message reads "--name must be ..." once the option's
// name is put before it (PlainError).
CLI::Validator WholeNumber(long lo, long hi);

// A finite number from lo to hi (NaN passes every comparison, so it is refused by name).
CLI::Validator RealNumber(double lo, double hi);

// One of the words.
CLI::Validator OneOf(std::vector<std::string> words);

// A box WIDTHxHEIGHT, each side a whole number from 1 to hi.
CLI::Validator BoxSize(int hi);

// The sides of a box that BoxSize accepted.
void SplitBox(const std::string &text, int &width, int &height);

// A parse error as one plain sentence: "--jobs: must be ..." reads "--jobs must be ...".
std::string PlainError(const CLI::ParseError &error);

// The completion script for the shell ("bash"), from the options and subcommands of app;
// empty for a shell it cannot complete for. An option whose value names one of a few words
// shows them as its value name ("svg|png|pdf"); a value named N, PX, DPI or WxH is a
// number, and any other value is a file.
std::string CompletionScript(const CLI::App &app, const std::string &shell);

} // namespace drawview
