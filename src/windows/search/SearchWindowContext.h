// What the search window and the windows that go from a catalogued entry to
// the explorer or the real file (the duplicates window) work with.
#pragma once

#include "engine/acquisition/kxDrives.h"

namespace dorv {

class IDialogs;
class IMediaLocator;
class TFormImages;
class TLanguageManager;
class TkxImages;
class TkxMessages;
class TkxProgram;
class TkxSettings;

// What the windows work with; everything must outlive it.
struct TSearchWindowContext {
  TkxProgram& Program;
  TkxImages& Images;
  TFormImages& FormImages;
  const TkxMessages& Messages;
  TkxSettings& Settings;
  IDialogs& Dialogs;
  // Finds and asks for absent medias; null uses a TInsertMediaLocator over
  // VolumeRoot.
  IMediaLocator* MediaLocator = nullptr;
  // Where the mounted volumes are read ("/" in the program).
  TkxVolumeRoot VolumeRoot{};
  // "Write to Text" ends lines with CR LF instead of LF.
  bool WriteTextCrLf = false;
  // Keeps the window and the explorers it opens in the chosen language; null
  // leaves them in English.
  TLanguageManager* Languages = nullptr;
};

}  // namespace dorv
