/*
 * Stores named collections in one text file: a mark line, then a C line for each hand-picked
 * collection followed by its E lines, and an S line for each search. Line order carries the
 * structure, since an E line names no collection. Changes go through ChangeCollections, which
 * locks, reads, lets the callback edit the list and writes the whole file anew; ReadCollections
 * alone takes no lock.
 */
#include "engine/collections/kxCollections.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaFolders.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

constexpr std::string_view kMark = "Dorv collections 1";

// The fields of a line, split at ';' and decoded.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t semi = line.find(';', start);
    // Splitting before decoding keeps a ';' that decoding brings back inside its field. Without a
    // further ';' the count is huge and substr cuts it to the rest of the line, so even an empty
    // line gives one field.
    fields.push_back(DecodeDriveField(line.substr(start, semi - start)));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return fields;
}

void PutLine(std::string& out, std::initializer_list<std::string_view> fields,
             const std::vector<std::string>& more = {}) {
  bool first = true;
  auto put = [&](std::string_view field, bool encode) {
    if (!first) out += ';';
    first = false;
    out += encode ? EncodeDriveField(field) : std::string(field);
  };
  // The argument !first is evaluated before put clears the flag, so the leading letter is written
  // as it is and later fields are encoded.
  for (std::string_view f : fields) put(f, !first);
  for (const std::string& f : more) put(f, true);
  out += '\n';
}

// An exclusive flock() on the data directory's lock file while it lives.
class TCollectionsLock {
 public:
  explicit TCollectionsLock(const std::string& dataDir) {
    const std::string path = dataDir + "/.Collections.lock";
    // The lock has a file of its own because Collections.txt is itself rewritten by a change.
    // O_CLOEXEC keeps a program started meanwhile from holding the lock on.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) RaiseLastOSError(path);
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        // close() may overwrite errno, which the error raised below reports. The destructor does
        // not run when the constructor throws, so the descriptor is closed here.
        const int error = errno;
        ::close(fd_);
        errno = error;
        RaiseLastOSError(path);
      }
    }
  }
  ~TCollectionsLock() { ::close(fd_); }
  TCollectionsLock(const TCollectionsLock&) = delete;
  TCollectionsLock& operator=(const TCollectionsLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::string CollectionsFile(const std::string& dataDir) { return dataDir + "/Collections.txt"; }

std::vector<TkxCollection> ParseCollections(const std::string& text, const std::string& file) {
  std::vector<TkxCollection> collections;
  size_t pos = 0;
  bool marked = false;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    // A last line without its LF was never written whole.
    if (end == std::string::npos) break;
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!marked) {
      if (line != kMark) break;
      marked = true;
      continue;
    }
    const std::vector<std::string> f = Fields(line);
    if (f[0] == "C" && f.size() == 2 && !f[1].empty()) {
      collections.push_back({f[1], false, {}, {}});
    } else if (f[0] == "S" && f.size() >= 3 && !f[1].empty()) {
      collections.push_back({f[1], true, {}, {f.begin() + 2, f.end()}});
    } else if (f[0] == "E" && f.size() == 4 && !collections.empty() &&
               !collections.back().IsSearch) {
      // The entry joins the collection opened last; the test above drops entries that come before
      // any collection or follow a search.
      collections.back().Entries.push_back({f[1], f[2], f[3]});
    }
  }
  // An empty file and a first line without its LF also end here. Raising stops ChangeCollections
  // before it writes over a file it could not read.
  if (!marked) {
    throw EkxError("The file " + file + " is no collections file (its first line is not \"" +
                   std::string(kMark) + "\"); it was left as it is.");
  }
  return collections;
}

std::string FormatCollections(const std::vector<TkxCollection>& collections) {
  std::string out(kMark);
  out += '\n';
  for (const TkxCollection& c : collections) {
    if (c.IsSearch) {
      PutLine(out, {"S", c.Name}, c.SearchArgs);
      continue;
    }
    PutLine(out, {"C", c.Name});
    for (const TkxCollectionEntry& e : c.Entries) PutLine(out, {"E", e.Catalog, e.Media, e.Path});
  }
  return out;
}

std::vector<TkxCollection> ReadCollections(const std::string& dataDir) {
  const std::string file = CollectionsFile(dataDir);
  if (!PathExists(file)) return {};
  return ParseCollections(ReadWholeFile(file), file);
}

// The pointer leads into the vector, so adding or removing collections can invalidate it.
TkxCollection* FindCollection(std::vector<TkxCollection>& collections, std::string_view name) {
  const auto it = std::find_if(collections.begin(), collections.end(),
                               [&](const TkxCollection& c) { return SameTextAscii(c.Name, name); });
  return it == collections.end() ? nullptr : &*it;
}

void ChangeCollections(const std::string& dataDir,
                       const std::function<bool(std::vector<TkxCollection>&)>& change) {
  // Reading under the lock keeps two writers from losing each other's changes. The callback must
  // not call ChangeCollections for the same directory: the second flock(), on a descriptor of its
  // own, would wait for ever.
  TCollectionsLock lock(dataDir);
  std::vector<TkxCollection> collections = ReadCollections(dataDir);
  if (!change(collections)) return;
  WriteFileAtomically(CollectionsFile(dataDir), FormatCollections(collections));
}

void CheckCollectionName(std::string_view name) {
  if (name.empty()) throw EkxError("A collection needs a name.");
  if (name.size() > 100) throw EkxError("A collection's name has at most 100 bytes.");
  for (const char c : name) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and be refused as below 0x20.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      throw EkxError("A collection's name holds no control characters.");
    }
  }
}

}  // namespace dorv
