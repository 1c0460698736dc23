/*
 * Builds the fake tree with root.Root in front of each relative path. Put and Link create the
 * parent folder first, since neither opening a file nor making a link does so. MountLine touches
 * no disk and only returns text.
 */
#include "FakeVolumeRoot.h"

#include <filesystem>

#include "TestSupport.h"

namespace dorv::test {

namespace fs = std::filesystem;

void FakeVolumeRoot::Dir(const std::string& rel) const {
  fs::create_directories(root.Root + "/" + rel);
}

void FakeVolumeRoot::Put(const std::string& rel, const std::string& text) const {
  fs::create_directories(fs::path(root.Root + "/" + rel).parent_path());
  WriteFile(root.Root + "/" + rel, text);
}

void FakeVolumeRoot::Link(const std::string& rel, const std::string& target) const {
  fs::create_directories(fs::path(root.Root + "/" + rel).parent_path());
  // The target need not exist, but an entry already at the link's path makes this throw.
  fs::create_symlink(target, root.Root + "/" + rel);
}

std::string FakeVolumeRoot::MountLine(int id, const std::string& majorMinor,
                                      const std::string& mountPoint, const std::string& fsType,
                                      const std::string& source) {
  std::string escaped;
  // Blanks separate the fields, so "/media/My Disc" must become "/media/My\040Disc" to remain one
  // field.
  for (char c : mountPoint) escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
  return std::to_string(id) + " 27 " + majorMinor + " / " + escaped + " rw - " + fsType + " " +
         source + " rw\n";
}

}  // namespace dorv::test
