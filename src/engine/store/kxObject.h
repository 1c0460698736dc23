// Base of the engine objects that work on one catalog's files at a time.
#pragma once

namespace dorv {

// The owner destroys these objects explicitly; being registered as a catalog
// client neither extends nor ends their life. ClassName() names the class in
// error messages ("... TkxMediaBase.VerifyDatFile").
class TkxObject {
 public:
  virtual ~TkxObject() = default;
  virtual const char* ClassName() const = 0;
};

}  // namespace dorv
