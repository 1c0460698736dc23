// Who makes Dorv and where to find it: the texts of the splash, the about box
// and the main window's web page entry. Change them here and only here.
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
  const char* WebAddressText;  // the about box's web link as shown
  const char* WebAddress;      // the page that link and the web page entry open
  const char* WebPageCaption;  // the main window's menu entry for the web page
};

inline constexpr TDorvInfo DorvInfo{
    "Dorv",
    DORV_VERSION,
    "The Dorv project",
    "The Dorv project",
    "dorv@example.org",
    "The Dorv test suite",
    "Early users of Dorv",
    "www.example.org/dorv",
    "https://www.example.org/dorv",
    "Dorv on the &Web",
};

}  // namespace dorv
