// What the dorv program does with its command line before any window exists.
//
// --help and --version print and end the program without a display; without any display to
// open (no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM and no -platform argument) the
// program says so and ends with status 1 instead of letting Qt abort. Every other argument is
// left to Qt (-platform, -style, ...).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dorv {

enum class TStartAction { Run, PrintHelp, PrintVersion, NoDisplay };

// Reads an environment variable; empty when it is not set.
using TEnvironment = std::function<std::string(const char* name)>;

// args: the command line without the program name.
TStartAction StartActionFor(const std::vector<std::string>& args, const TEnvironment& env);

// The --help text (ends with a newline).
std::string ProgramUsage();
// The --version line, "dorv <version>" (ends with a newline).
std::string ProgramVersionLine();
// The message for TStartAction::NoDisplay (ends with a newline).
std::string NoDisplayMessage();

}  // namespace dorv
