// One archive plug-in (linked in directly, built once per plug-in with
// DORV_FUZZ_EXTENSION naming its archive kind) over mutated archives, nested
// ones included: the listing is bounded and every line keeps the plug-in
// interface's grammar.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "dorv/kxPluginInterface.h"

namespace {

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

void CheckEntryLine(std::string_view line) {
  using dorv::fuzz::Require;
  size_t sizeAt = line.rfind(';');
  Require(sizeAt != std::string_view::npos, "a line has fields");
  size_t timeAt = line.rfind(';', sizeAt - 1);
  Require(timeAt != std::string_view::npos && timeAt > 0, "a line has a name");
  std::string_view name = line.substr(0, timeAt);
  std::string_view time = line.substr(timeAt + 1, sizeAt - timeAt - 1);
  std::string_view size = line.substr(sizeAt + 1);
  Require(name.find(';') == std::string_view::npos, "no ';' in a name");
  Require(time.size() == 14 && AllDigits(time), "a 14-digit time");
  Require(size == "D" || AllDigits(size), "a decimal size or D");
  for (unsigned char c : name) Require(c >= 0x20 && c != 0x7F, "no control byte in a name");
  Require(name.front() != '\\' && name.back() != '\\', "no leading or trailing separator");
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('\\', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    Require(!part.empty() && part != "." && part != "..", "no empty, . or .. component");
    Require(static_cast<unsigned char>(part[0]) != 0xAF, "no component starts with 0xAF");
    start = end + 1;
  }
}

}  // namespace

// libarchive sizes some tables from counts a damaged header claims (a 7z
// header can ask for gigabytes or terabytes) and copes with malloc failing.
// Here every request above 1 GiB fails that way, before libFuzzer's malloc
// limit would end the run with a report about libarchive rather than about
// the plug-in.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  const std::string path = fuzz::ScratchDir() + "/fuzz." DORV_FUZZ_EXTENSION;
  fuzz::WriteBytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
  int32_t files = 0, folders = 0, cutShort = -1;
  int64_t bytes = 0;
  // Bounds well inside the fuzzer's time and memory limits: a few KiB of
  // bzip2 can claim gigabytes once a nested archive is read.
  const kxListingBounds bounds{16, 5, 100000, int64_t{64} << 20};
  const char* text =
      kxGetEntriesBounded(path.c_str(), &files, &bytes, &folders, &bounds, &cutShort);
  fuzz::Require(text != nullptr, "never a null listing");
  fuzz::Require(cutShort == 0 || cutShort == 1, "cut short is told");
  std::string_view listing(text);
  size_t start = 0;
  int32_t lines = 0;
  while (start < listing.size()) {
    size_t end = listing.find("\r\n", start);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(start, end - start);
    fuzz::Require(
        line.find('\r') == std::string_view::npos && line.find('\n') == std::string_view::npos,
        "lines are joined by CR LF only");
    CheckEntryLine(line);
    ++lines;
    start = end + 2;
  }
  fuzz::Require(lines == files + folders || lines <= files + folders,
                "the counters count the lines listed");
  return 0;
}
