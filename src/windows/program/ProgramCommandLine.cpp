/*
 * Decides from the arguments and the environment what the program does before any window is made,
 * and supplies the texts it prints when it does not run. StartActionFor takes the arguments first
 * and looks at the display only when no help or version option has already settled the answer.
 */
#include "windows/program/ProgramCommandLine.h"

#include "windows/forms/DorvInfo.h"

namespace dorv {

namespace {

// Qt takes its own options with one dash or two.
bool IsPlatformOption(const std::string& arg) {
  // rfind with position 0 tests for a prefix, so "-platform=xcb" matches while "-platformtheme"
  // does not.
  return arg == "-platform" || arg == "--platform" || arg.rfind("-platform=", 0) == 0 ||
         arg.rfind("--platform=", 0) == 0;
}

}  // namespace

TStartAction StartActionFor(const std::vector<std::string>& args, const TEnvironment& env) {
  bool platformChosen = false;
  // The first help or version option wins. A platform option is only noted and the loop goes on,
  // so "-platform xcb --help" still prints the help.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") return TStartAction::PrintHelp;
    if (arg == "-v" || arg == "--version") return TStartAction::PrintVersion;
    if (IsPlatformOption(arg)) platformChosen = true;
  }
  // An environment variable set to an empty string counts the same as one that is not set.
  if (platformChosen || !env("QT_QPA_PLATFORM").empty() || !env("DISPLAY").empty() ||
      !env("WAYLAND_DISPLAY").empty()) {
    return TStartAction::Run;
  }
  return TStartAction::NoDisplay;
}

std::string ProgramUsage() {
  return "usage: dorv [OPTION]...\n"
         "\n"
         "Dorv catalogues discs, drives and archives and searches them offline.\n"
         "\n"
         "options:\n"
         "  -h, --help             show this text and exit\n"
         "  -v, --version          show the version and exit\n"
         "  -platform NAME         the Qt platform to show the windows on (xcb, wayland, ...)\n"
         "\n"
         "Qt's other options, such as the widget style, are passed on to Qt.\n"
         "The command-line front end over the same catalogs is dorv-cli.\n";
}

std::string ProgramVersionLine() { return std::string("dorv ") + DorvInfo.VersionText + "\n"; }

std::string NoDisplayMessage() {
  return "dorv: no display to show the windows on: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
         "Start dorv in a desktop session, or choose a Qt platform with QT_QPA_PLATFORM or\n"
         "-platform (for example QT_QPA_PLATFORM=offscreen). dorv-cli works without a display.\n";
}

}  // namespace dorv
