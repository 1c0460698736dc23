// Helpers every test uses: temporary folders and paths of fixtures and
// built artefacts.
#pragma once

#include <functional>
#include <string>

namespace dorv::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// tests/fixtures/archives/<name>, in the checkout
std::string ArchiveFixture(const std::string& name);
// The build's bin folder (dorv-cli, plugins/)
std::string BinDir();
std::string PluginsDir();

void WriteFile(const std::string& path, const std::string& data);
std::string ReadFile(const std::string& path);

// Waits until done() holds, asking again every few milliseconds; false when it
// still does not after limitMs (a bound for a test that would hang, not a
// measure of speed).
bool WaitUntil(const std::function<bool()>& done, int limitMs = 60000);

}  // namespace dorv::test
