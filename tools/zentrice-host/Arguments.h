// Command line of zentrice-host: the command, its operands and its options.
#pragma once

#include <string>
#include <vector>

enum class HostCommand
{
    Info,
    Render,
    Bench,
    Validate,
    Editor
};

// One --set INDEX=VALUE: a parameter and its normalised value.
struct ParameterSetting
{
    int index;
    double value;
};

struct HostOptions
{
    HostCommand command = HostCommand::Info;
    std::string plugin;
    std::string input;
    std::string output;
    std::string png;   // editor --png: the file the editor's picture is written to; empty: none
    std::string entry; // --entry: the entry point forced; empty: VSTPluginMain, else main
    double rate = 0.0; // 0: the input file's rate, else 44100
    int block = 512;
    int announcedBlock = 0; // block size told to the plug-in; 0: the same as block
    double seconds = 5.0;
    bool useDouble = false;
    bool chunkRoundtrip = false;
    std::vector<ParameterSetting> settings;
    std::vector<std::string> onlyChecks; // validate --only NAME...: the checks to run; empty: all
};

// Reads argv into options. False with a one-line message in error when the
// command line is malformed (unknown command or option, missing operand,
// a number that does not parse or lies outside its range).
bool ParseHostArguments(int argc, const char* const* argv, HostOptions& options, std::string& error);

// The usage text printed for a missing or "--help" command.
const char* HostUsage();
