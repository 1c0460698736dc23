/*
 * Gives tests scratch folders, whole-file reading and writing, fixture paths and a bounded wait.
 * Set-up that fails throws std::runtime_error, while the clean-up in the TempDir destructor
 * collects its errors in an error_code and goes on.
 */
#include "TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace dorv::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dorv-test-XXXXXX";
  // mkdtemp replaces the six X in place and creates the folder, so it needs the string's own
  // writable buffer. An empty TMPDIR counts as unset.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave folders without permissions behind; give them back first.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so without the second check a link would change the permissions
    // of a folder outside the tree. The increment enters a folder only after this step has opened
    // it.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

std::string ArchiveFixture(const std::string& name) {
  return std::string(DORV_FIXTURES_DIR) + "/archives/" + name;
}

std::string BinDir() { return DORV_BIN_DIR; }
std::string PluginsDir() { return std::string(DORV_BIN_DIR) + "/plugins"; }

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << data;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WaitUntil(const std::function<bool()>& done, int limitMs) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // The condition is asked before the clock, so even a limit of 0 asks once.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace dorv::test
