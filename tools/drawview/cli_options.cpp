// cli_options.cpp: value checks in plain words, and the bash completion written from the
// option table.
#include "cli_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace drawview {

namespace {

// The whole of text as a whole number, or false.
bool ParseWhole(const std::string &text, long &value) {
    // strtol would skip a leading space, so it is refused here; empty text has no number to read.
    if (text.empty() || text[0] == ' ') {
        return false;
    }
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number. The end checks then refuse text without digits and text with
    // a tail, such as "12x".
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == 0;
}

// The sentence starts with "must be" because PlainError looks for those words after the option's
// name. Kind "a number", bounds 1 and 5 and the text 9 give "must be a number between 1 and 5 (not
// '9')".
std::string Between(const std::string &kind, const std::string &lo, const std::string &hi,
                    const std::string &given) {
    return "must be " + kind + " between " + lo + " and " + hi + " (not '" + given + "')";
}

// Stream formatting drops trailing zeros, so 0.5 reads "0.5" where std::to_string would give
// "0.500000".
std::string Shown(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// What an option's value is, for completion: one of a few words, a number, or a file.
enum class ValueKind { None, Words, Number, File };

// Judges by the option's value name alone. words is written only when the result is Words, with
// the bars turned into the spaces that compgen -W splits on: "svg|png|pdf" becomes "svg png pdf".
ValueKind KindOf(const CLI::Option &option, std::string &words) {
    if (option.get_items_expected_max() == 0) {
        return ValueKind::None; // a flag
    }
    const std::string name = option.get_type_name();
    if (name.find('|') != std::string::npos) {
        words = name;
        for (char &c : words) {
            c = c == '|' ? ' ' : c;
        }
        return ValueKind::Words;
    }
    if (name == "N" || name == "PX" || name == "DPI" || name == "WxH" || name == "K") {
        return ValueKind::Number;
    }
    return ValueKind::File;
}

// The names of the options a subcommand takes: its own and, through fallthrough, its
// parent's.
std::vector<const CLI::Option *> OptionsOf(const CLI::App &command) {
    std::vector<const CLI::Option *> options =
        command.get_options([](const CLI::Option *o) { return o->nonpositional(); });
    if (const CLI::App *parent = command.get_parent(); parent != nullptr) {
        for (const CLI::Option *o :
             parent->get_options([](const CLI::Option *o) { return o->nonpositional(); })) {
            // A parent's option is dropped as a whole when one of its long names is already taken.
            // A clash of short names alone does not drop it; NamesOf then leaves out just that
            // short name.
            bool shadowed = false;
            for (const CLI::Option *own : options) {
                for (const std::string &l : o->get_lnames()) {
                    for (const std::string &ownName : own->get_lnames()) {
                        shadowed = shadowed || l == ownName;
                    }
                }
            }
            if (!shadowed) {
                options.push_back(o);
            }
        }
    }
    return options;
}

std::vector<std::string> NamesOf(const CLI::Option &option, const CLI::App &command) {
    std::vector<std::string> names;
    for (const std::string &s : option.get_snames()) {
        // A short name the subcommand gives an option of its own (render's -h, the height)
        // is not the parent's (-h, help) there.
        const CLI::Option *owner = command.get_option_no_throw("-" + s);
        // Kept when the lookup finds nothing, as for a name only the parent has, or finds this
        // very option.
        if (owner == nullptr || owner == &option) {
            names.push_back("-" + s);
        }
    }
    for (const std::string &l : option.get_lnames()) {
        names.push_back("--" + l);
    }
    return names;
}

std::string Join(const std::vector<std::string> &words) {
    std::string out;
    for (const std::string &w : words) {
        out += (out.empty() ? "" : " ") + w;
    }
    return out;
}

// Fills two sets of bash case arms first, one for the values of options and one for the option
// names of each command, then sets both into a fixed function body. The names come from the live
// option table, so a new option or subcommand shows up without a change here. Subcommands with an
// empty group are left out.
std::string BashScript(const CLI::App &app) {
    std::vector<const CLI::App *> commands =
        app.get_subcommands([](const CLI::App *c) { return !c->get_group().empty(); });
    std::vector<std::string> commandNames;
    for (const CLI::App *c : commands) {
        commandNames.push_back(c->get_name());
    }
    std::ostringstream words, values, top;
    // The options of each subcommand, and what each one's value is.
    auto describe = [&](const CLI::App &command, const std::string &key) {
        std::vector<std::string> all;
        for (const CLI::Option *o : OptionsOf(command)) {
            std::vector<std::string> names = NamesOf(*o, command);
            all.insert(all.end(), names.begin(), names.end());
            std::string choice;
            ValueKind kind = KindOf(*o, choice);
            // A flag is offered among the option names but gets no value arm, since the word after
            // it is not its value.
            if (kind == ValueKind::None) {
                continue;
            }
            for (const std::string &n : names) {
                // The arm matches the command and the previous word together, so the same name can
                // mean different things in two subcommands. For -h in render the pattern is
                // 'render:-h'.
                values << "        '" << key << ":" << n << "') ";
                switch (kind) {
                case ValueKind::Words:
                    values << "COMPREPLY=($(compgen -W '" << choice << "' -- \"$cur\"))";
                    break;
                case ValueKind::Number:
                    values << "COMPREPLY=()";
                    break;
                default:
                    values << "COMPREPLY=($(compgen -f -- \"$cur\"))";
                    break;
                }
                // The return matters: without it the script would go on to the general completion
                // below and replace the value's choices.
                values << "; return ;;\n";
            }
        }
        words << "        '" << key << "') options='" << Join(all) << "' ;;\n";
    };
    describe(app, "");
    for (const CLI::App *c : commands) {
        describe(*c, c->get_name());
    }
    // In the script, the loop finds the first word that is a subcommand, then the value arms run
    // before the option names are chosen. What is left is completed by position: option names
    // after a dash, subcommand names while none is typed, and files otherwise.
    std::ostringstream out;
    out << "# bash completion for " << app.get_name() << ", written by `" << app.get_name()
        << " completion bash` from its option table.\n"
        << "_" << app.get_name() << "() {\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        << "    local command='' options='' i\n"
        << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        << "        case ${COMP_WORDS[i]} in\n"
        << "        " <<
        [&] {
            // Joined with bars because the names form one bash case pattern, such as
            // render|completion.
            std::string alternatives;
            for (const std::string &n : commandNames) {
                alternatives += (alternatives.empty() ? "" : "|") + n;
            }
            return alternatives;
        }()
        << ") command=${COMP_WORDS[i]}; break ;;\n"
        << "        esac\n"
        << "    done\n"
        << "    case \"$command:$prev\" in\n"
        << values.str() << "    esac\n"
        << "    case \"$command\" in\n"
        << words.str() << "    esac\n"
        << "    if [[ $cur == -* ]]; then\n"
        << "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        << "    elif [[ -z $command ]]; then\n"
        << "        COMPREPLY=($(compgen -W '" << Join(commandNames) << "' -- \"$cur\"))\n"
        << "    else\n"
        << "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        << "    fi\n"
        << "}\n"
        << "complete -o filenames -o bashdefault -F _" << app.get_name() << " " << app.get_name()
        << "\n";
    return out.str();
}

} // namespace

// The validator returns an empty string for accepted text and the complaint otherwise. The range
// is checked as long, so a value too big for int is refused and not cut short.
CLI::Validator WholeNumber(long lo, long hi) {
    return CLI::Validator(
        [lo, hi](std::string &text) {
            long v = 0;
            if (ParseWhole(text, v) && v >= lo && v <= hi) {
                return std::string();
            }
            // An upper bound of the largest int is treated as no real limit in the wording, though
            // it is still enforced. With lo 1, the text 0 gives "must be a whole number, 1 or more
            // (not '0')".
            if (hi == std::numeric_limits<int>::max()) {
                return "must be a whole number, " + std::to_string(lo) + " or more (not '" + text +
                       "')";
            }
            return Between("a whole number", std::to_string(lo), std::to_string(hi), text);
        },
        "");
}

CLI::Validator RealNumber(double lo, double hi) {
    return CLI::Validator(
        [lo, hi](std::string &text) {
            char *end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            // strtod also reads "inf" and "nan" and turns an overflow such as 1e400 into infinity;
            // isfinite refuses them all. The test on end refuses a tail, as in "5mm".
            if (end != text.c_str() && *end == 0 && std::isfinite(v) && v >= lo && v <= hi) {
                return std::string();
            }
            return Between("a number", Shown(lo), Shown(hi), text);
        },
        "");
}

// The words are copied into the validator, so it does not depend on the caller's list. The match
// is exact, case included.
CLI::Validator OneOf(std::vector<std::string> words) {
    return CLI::Validator(
        [words](std::string &text) {
            std::string list;
            for (size_t i = 0; i < words.size(); ++i) {
                if (text == words[i]) {
                    return std::string();
                }
                // The list is built while comparing and is used only if nothing matches. Three
                // words come out as "svg, png or pdf": no separator, then a comma, then "or"
                // before the last.
                list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
            }
            return "must be " + list + " (not '" + text + "')";
        },
        "");
}

CLI::Validator BoxSize(int hi) {
    return CLI::Validator(
        [hi](std::string &text) {
            const size_t x = text.find_first_of("xX");
            long w = 0, h = 0;
            // The order of the tests matters: without an x there is no position to split at. The
            // first x splits, so "800x600" gives 800 and 600, while "8x6x4" fails on its second
            // half "6x4" and "800x" on an empty one.
            if (x != std::string::npos && ParseWhole(text.substr(0, x), w) &&
                ParseWhole(text.substr(x + 1), h) && w >= 1 && w <= hi && h >= 1 && h <= hi) {
                return std::string();
            }
            return "must be WIDTHxHEIGHT, each a whole number between 1 and " + std::to_string(hi) +
                   " (not '" + text + "')";
        },
        "");
}

// Does no checks of its own, so the text must have passed BoxSize first; its int bound also
// ensures that both sides fit an int. Text without an x would be read whole for both sides.
void SplitBox(const std::string &text, int &width, int &height) {
    const size_t x = text.find_first_of("xX");
    width = std::atoi(text.substr(0, x).c_str());
    height = std::atoi(text.substr(x + 1).c_str());
}

std::string PlainError(const CLI::ParseError &error) {
    std::string what = error.what();
    // Only the first match loses its colon, and an error without these words, such as one not
    // raised by the checks above, is returned unchanged.
    if (size_t at = what.find(": must be "); at != std::string::npos) {
        what.erase(at, 1);
    }
    return what;
}

std::string CompletionScript(const CLI::App &app, const std::string &shell) {
    return shell == "bash" ? BashScript(app) : std::string();
}

} // namespace drawview
