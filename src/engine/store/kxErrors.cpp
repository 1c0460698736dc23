/*
 * Builds the text of operating system failures from an errno value, adding ": " and the path when
 * one is given.
 */
#include "engine/store/kxErrors.h"

#include <cerrno>
#include <cstring>

namespace dorv {

namespace {
std::string OsMessage(int errorCode, const std::string& path) {
  std::string message = std::strerror(errorCode);
  if (!path.empty()) message += ": " + path;
  return message;
}
}  // namespace

EInOutError::EInOutError(int errorCode, const std::string& path)
    : EkxError(OsMessage(errorCode, path)), errorCode_(errorCode), path_(path) {}

EInOutError::EInOutError(int errorCode, const std::string& path, const std::string& message)
    : EkxError(message), errorCode_(errorCode), path_(path) {}

void RaiseLastOSError(const std::string& path) {
  // errno must still hold the failure's code here; 0 becomes EIO so that the message does not
  // report success.
  int code = errno != 0 ? errno : EIO;
  throw EInOutError(code, path);
}

}  // namespace dorv
