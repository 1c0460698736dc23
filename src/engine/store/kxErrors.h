// Exceptions raised by the engine.
//
// Every failure the user may see is an exception carrying an English message;
// the user interface shows the message in its error box and stays usable.
// EkxError is a general failure with a message of its own. EInOutError is a
// failure of the operating system (open, read, write, seek, rename...): its
// message is the system's text for the errno value, naming the file.
#pragma once

#include <stdexcept>
#include <string>

namespace dorv {

class EkxError : public std::runtime_error {
 public:
  explicit EkxError(const std::string& message) : std::runtime_error(message) {}
};

class EInOutError : public EkxError {
 public:
  // errorCode is an errno value; path names the file concerned (may be empty).
  EInOutError(int errorCode, const std::string& path);
  // A failure with a message of its own, such as "Unable to write to %s".
  EInOutError(int errorCode, const std::string& path, const std::string& message);
  int ErrorCode() const { return errorCode_; }
  const std::string& Path() const { return path_; }

 private:
  int errorCode_;
  std::string path_;
};

// Throws EInOutError for the current errno and path.
[[noreturn]] void RaiseLastOSError(const std::string& path);

}  // namespace dorv
