/*
 * Turns the host tool's argv into a HostOptions record and fails with a one-line message when any
 * part of the command line is wrong. ParseHostArguments looks up the command in a table that also
 * gives its operand count. It then walks the remaining arguments: anything not starting with "--"
 * is an operand, and each option is first filtered by Accepts for that command. Flags are set
 * directly, and options with values consume the next argument through ParseValueOption. The
 * operand count, and off Windows the editor's need for --png, are checked only after every
 * argument is read, so an unknown option is reported before a wrong operand count.
 */
#include "tools/zentrice-host/Arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// A whole decimal number within min..max, nothing else around it.
bool ParseInt(const char* text, long min, long max, long& out)
{
    // Null or empty text fails at once, before strtol sees it.
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // errno is cleared first because strtol only sets it, on overflow, and never clears an earlier
    // value; ERANGE after the call means the number did not fit a long.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // end == text catches text with no digits, and *end != '\0' catches trailing characters such
    // as "12x"; strtol skips leading whitespace itself, so " 12" is accepted.
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

// A finite number within min..max, nothing else around it.
bool ParseReal(const char* text, double min, double max, double& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // strtod also sets ERANGE on underflow, so a value like 1e-400 is refused; isfinite refuses
    // "inf" and "nan", which strtod accepts as numbers.
    if (errno == ERANGE || end == text || *end != '\0' || !std::isfinite(value) || value < min || value > max)
        return false;
    out = value;
    return true;
}

bool ParseSetting(const char* text, ParameterSetting& setting, std::string& error)
{
    // Only the first '=' splits: "3=0.5=1" gives index "3" and value "0.5=1", which ParseReal then
    // refuses.
    const char* equals = std::strchr(text, '=');
    if (!equals)
    {
        error = std::string("--set wants INDEX=VALUE, got \"") + text + "\"";
        return false;
    }
    // The index part is copied into its own string so ParseInt gets a terminated text; "=0.5"
    // gives an empty index, which ParseInt refuses.
    const std::string indexText(text, static_cast<std::size_t>(equals - text));
    long index = 0;
    // The upper bound of 1000000 keeps the cast to int below within range; whether the plug-in has
    // that many parameters is not checked here.
    if (!ParseInt(indexText.c_str(), 0, 1000000, index))
    {
        error = "parameter index \"" + indexText + "\" is not a non-negative whole number";
        return false;
    }
    double value = 0.0;
    if (!ParseReal(equals + 1, 0.0, 1.0, value))
    {
        error = std::string("parameter value \"") + (equals + 1) + "\" is not a number from 0 to 1";
        return false;
    }
    setting.index = static_cast<int>(index);
    setting.value = value;
    return true;
}

// Which options a command accepts.
bool Accepts(HostCommand command, const std::string& option)
{
    // --entry is accepted by every command, before any per-command rule is applied.
    if (option == "--entry")
        return true;
    if (command == HostCommand::Validate)
        return option == "--only";
    if (command == HostCommand::Info)
        return false;
    if (command == HostCommand::Editor)
        return option == "--png" || option == "--set";
    // Validate, Info and Editor have already returned, so only Render and Bench reach this shared
    // set; for example, render with --seconds falls through to the last line and is refused.
    if (option == "--rate" || option == "--block" || option == "--set")
        return true;
    if (command == HostCommand::Render)
        return option == "--double" || option == "--chunk-roundtrip" || option == "--announce-block";
    // Only Bench reaches this line.
    return option == "--seconds";
}

// The commands and how many operands each wants.
struct CommandEntry
{
    const char* name;
    HostCommand command;
    std::size_t operands;
};
// Every command wants at least one operand, and the parser requires the exact count, so
// operands[0] always exists after the count check.
constexpr CommandEntry kCommands[] = {
    {"info", HostCommand::Info, 1},         // PLUGIN
    {"render", HostCommand::Render, 3},     // PLUGIN IN OUT
    {"bench", HostCommand::Bench, 1},       // PLUGIN
    {"validate", HostCommand::Validate, 1}, // PLUGIN
    {"editor", HostCommand::Editor, 1},     // PLUGIN
};

// One option that takes a value.
bool ParseValueOption(const std::string& argument, const char* value, HostOptions& options, std::string& error)
{
    // Reached only for options that Accepts passed and that are not flags, so the fall-through at
    // the end handles --set alone.
    if (argument == "--entry")
    {
        // The compare is exact and case-sensitive: "Main" is refused.
        if (std::strcmp(value, "main") != 0 && std::strcmp(value, "VSTPluginMain") != 0)
        {
            error = std::string("--entry must be main or VSTPluginMain, got \"") + value + "\"";
            return false;
        }
        options.entry = value;
        return true;
    }
    if (argument == "--only")
    {
        if (!*value)
        {
            error = "--only wants a check name";
            return false;
        }
        // Each --only appends, so repeating it selects several checks.
        options.onlyChecks.push_back(value);
        return true;
    }
    if (argument == "--png")
    {
        if (!*value)
        {
            error = "--png wants a file name";
            return false;
        }
        // A repeated --png overwrites the earlier name; the last one wins.
        options.png = value;
        return true;
    }
    if (argument == "--rate")
    {
        // ParseReal writes into options.rate only on success.
        if (ParseReal(value, 1.0, 1000000.0, options.rate))
            return true;
        error = std::string("--rate \"") + value + "\" is not a sample rate from 1 to 1000000";
        return false;
    }
    if (argument == "--block" || argument == "--announce-block")
    {
        long block = 0;
        // 1 << 20 is 1048576, the upper bound named in the message; one parse serves both options,
        // and the conditional below picks which field receives the value.
        if (!ParseInt(value, 1, 1 << 20, block))
        {
            error = argument + " \"" + value + "\" is not a frame count from 1 to 1048576";
            return false;
        }
        (argument == "--block" ? options.block : options.announcedBlock) = static_cast<int>(block);
        return true;
    }
    if (argument == "--seconds")
    {
        // Durations run from 0.001 to 3600 seconds.
        if (ParseReal(value, 0.001, 3600.0, options.seconds))
            return true;
        error = std::string("--seconds \"") + value + "\" is not a duration from 0.001 to 3600";
        return false;
    }
    // --set
    ParameterSetting setting{};
    // Only --set can reach this point; ParseSetting writes its own message into error on failure.
    if (!ParseSetting(value, setting, error))
        return false;
    // Settings keep command-line order, and a repeated index is kept as a second entry.
    options.settings.push_back(setting);
    return true;
}
} // namespace

const char* HostUsage()
{
    return "usage: zentrice-host info PLUGIN [--entry main|VSTPluginMain]\n"
           "       zentrice-host render PLUGIN IN OUT [--rate R] [--block N] [--set INDEX=VALUE]...\n"
           "                    [--double] [--entry main|VSTPluginMain] [--chunk-roundtrip] [--announce-block M]\n"
           "       zentrice-host bench PLUGIN [--seconds S] [--block N] [--rate R] [--set INDEX=VALUE]...\n"
           "       zentrice-host validate PLUGIN [--entry main|VSTPluginMain] [--only \"CHECK NAME\"]...\n"
           "       zentrice-host editor PLUGIN [--png FILE] [--set INDEX=VALUE]... [--entry main|VSTPluginMain]\n"
           "Without --entry the plug-in is entered through VSTPluginMain, or through main when it\n"
           "exports only that (as hosts do); --entry uses the one named and no other.\n"
           "--announce-block tells the plug-in a block size of M frames while blocks of N are sent\n"
           "(for testing plug-ins against hosts that send more than they announced).\n"
           "--only runs just the named checks (names as validate prints them).\n"
           "editor opens the plug-in's editor in a window of its own until the window is closed;\n"
           "--png writes a picture of it to FILE and closes it. The Linux build has no windows:\n"
           "there editor wants --png.\n"
           "VALUE is normalised (0..1). Audio files: .f32 (raw little-endian float32, interleaved\n"
           "stereo) everywhere, WAV and other libsndfile formats in the Linux build.\n";
}

bool ParseHostArguments(int argc, const char* const* argv, HostOptions& options, std::string& error)
{
    // A null argv[1] is treated like a missing command.
    if (argc < 2 || !argv[1])
    {
        error = "no command given (info, render, bench, validate or editor)";
        return false;
    }
    const std::string command = argv[1];
    const CommandEntry* entry = nullptr;
    // The loop does not stop at a match; the names are distinct, so at most one entry matches.
    for (const CommandEntry& candidate : kCommands)
        if (command == candidate.name)
            entry = &candidate;
    if (!entry)
    {
        error = "unknown command \"" + command + "\" (info, render, bench, validate or editor)";
        return false;
    }
    // The command is stored before the options are read, because Accepts decides by it; on later
    // failure options are left partly filled.
    options.command = entry->command;

    std::vector<std::string> operands;
    for (int i = 2; i < argc; ++i)
    {
        // A null argument becomes an empty string, which counts as an operand.
        const std::string argument = argv[i] ? argv[i] : "";
        // "-x" and "-1" are operands, while a bare "--" reaches Accepts and is refused as an
        // unknown option.
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0)
        {
            operands.push_back(argument);
            continue;
        }
        if (!Accepts(options.command, argument))
        {
            error = "unknown option " + argument + " for " + command;
            return false;
        }
        // The two flags take no value; Accepts lets them through only for render.
        if (argument == "--double" || argument == "--chunk-roundtrip")
        {
            (argument == "--double" ? options.useDouble : options.chunkRoundtrip) = true;
            continue;
        }
        // The value is simply the next argument, even when it starts with "--": "--rate --block"
        // makes "--block" the rate, which ParseReal refuses.
        if (i + 1 >= argc || !argv[i + 1])
        {
            error = "option " + argument + " needs a value";
            return false;
        }
        // The pre-increment consumes the value, so the loop does not read it again as an argument.
        if (!ParseValueOption(argument, argv[++i], options, error))
            return false;
    }

    if (operands.size() != entry->operands)
    {
        // "operand" is pluralised only when more than one is wanted, e.g. "render wants 3
        // operands, got 1".
        error = command + " wants " + std::to_string(entry->operands) + " operand" + (entry->operands > 1 ? "s" : "") +
                ", got " + std::to_string(operands.size());
        return false;
    }
    options.plugin = operands[0];
    // Only render has the input and output operands.
    if (options.command == HostCommand::Render)
    {
        options.input = operands[1];
        options.output = operands[2];
    }
#ifndef _WIN32
    // Off Windows the editor can only paint into a PNG file, so the missing --png is refused here
    // rather than at run time.
    if (options.command == HostCommand::Editor && options.png.empty())
    {
        error = "editor wants --png FILE here: this build has no window system";
        return false;
    }
#endif
    return true;
}
