// Who makes Dorv and where to find it: the texts of the splash, the about box
// and the main window's entry for the guide. Change them here and only here.
#pragma once

#ifndef DORV_VERSION
#define DORV_VERSION "1.5"
#endif

namespace dorv {

struct TDorvInfo {
  const char* ProgramName;
  const char* VersionText;  // shown as "V 1.5" on the splash, after "Version: " in the about box
  const char* MakerLine;    // the line under the splash's logo
  const char* ContactName;  // the about box's "Programming:" link
  const char* ContactMail;  // opened as mailto: by that link
  const char* Tester1;      // the about box's "Testing:" names
  const char* Tester2;
  const char* GuideText;     // the about box's link to the guide (common/ReadmeQt.h)
  const char* GuideCaption;  // the main window's menu entry that opens the guide
};

inline constexpr TDorvInfo DorvInfo{
    "Dorv",
    DORV_VERSION,
    "The Dorv project",
    "The Dorv project",
    "dorv@example.org",
    "The Dorv test suite",
    "Early users of Dorv",
    "Dorv's guide (README)",
    "Dorv's &Guide (README)",
};

}  // namespace dorv
