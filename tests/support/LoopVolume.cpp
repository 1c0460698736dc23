/*
 * Runs system tools as child processes and ties the devices and mounts they make to the life of
 * C++ objects. Loop device, mount and ext4 volume all go through RunTool, and a tool that fails
 * leaves them unattached or unmounted, which callers must ask about. TExt4Volume declares its
 * mount after its loop device, so the mount is destroyed first and the device is free when it is
 * detached.
 */
#include "LoopVolume.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace dorv::test {

std::string FindTool(const std::string& name) {
  for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    const std::string path = std::string(folder) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

bool RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* out) {
  // A name with a slash is used as it is; a bare one is looked up, and a miss fails before
  // anything is spawned.
  const std::string exe = tool.find('/') == std::string::npos ? FindTool(tool) : tool;
  if (exe.empty()) return false;
  TempDir scratch;
  const std::string outPath = scratch / "out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  // argv holds pointers into the strings of all, so all must not grow or change after this loop.
  // The same goes for env and envp.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The tools read names and labels through the locale (mkfs.exfat refuses
  // "Été" without a UTF-8 one); C.UTF-8 is there even where none was set.
  std::vector<std::string> env{"LC_ALL=C.UTF-8"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).rfind("LC_ALL=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (out != nullptr) *out = ReadFile(outPath);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TLoopDevice::TLoopDevice(const std::string& image) {
  std::string out;
  if (!RunTool("losetup", {"-f", "--show", image}, &out)) return;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  path_ = out;
}

TLoopDevice::~TLoopDevice() {
  if (!path_.empty()) RunTool("losetup", {"-d", path_});
}

// Without a device rfind gives npos, npos + 1 wraps to 0, and the name is empty.
std::string TLoopDevice::Name() const { return path_.substr(path_.rfind('/') + 1); }

std::string TLoopDevice::MajorMinor() const {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return {};
  // st_rdev is the device the node stands for; st_dev would be the file system that holds the
  // node.
  return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

TMount::TMount(const std::string& tool, std::vector<std::string> args) {
  if (args.empty()) return;
  point_ = args.back();
  struct stat before {};
  if (::stat(point_.c_str(), &before) != 0) return;
  // FUSE programs return once the mount stands, so the device number has
  // changed by then.
  struct stat after {};
  // A tool that exits with 0 but leaves the device number as it was counts as not mounted, so the
  // destructor does not unmount what was there before.
  mounted_ =
      RunTool(tool, args) && ::stat(point_.c_str(), &after) == 0 && after.st_dev != before.st_dev;
}

TMount::~TMount() {
  if (mounted_) ::umount2(point_.c_str(), 0);
}

TExt4Volume::TExt4Volume(const std::string& image, const std::string& label) {
  // resize_file needs an existing file, so the comma expression writes an empty one first; 8 << 20
  // is 8388608 bytes.
  std::filesystem::resize_file((WriteFile(image, ""), image), uintmax_t(8) << 20);
  uuid_ = ReadFile("/proc/sys/kernel/random/uuid");
  while (!uuid_.empty() && uuid_.back() == '\n') uuid_.pop_back();
  if (RunTool("mkfs.ext4", {"-q", "-U", uuid_, "-L", label, image})) {
    loop_ = std::make_unique<TLoopDevice>(image);
  }
}

bool TExt4Volume::Mount(const std::string& at) {
  if (!Attached()) return false;
  std::filesystem::create_directories(at);
  mount_ =
      std::make_unique<TMount>("mount", std::vector<std::string>{"-t", "ext4", loop_->Path(), at});
  point_ = at;
  return mount_->Mounted();
}

}  // namespace dorv::test
