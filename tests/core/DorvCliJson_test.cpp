// --json of every command that lists or shows something: each line one JSON object with
// the keys the manual page names, read back by a strict parser.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "CliDataTest.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/store/kxTextOrder.h"

using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::TestMedia;

namespace {

// A JSON value read back: its kind and, for strings and numbers, its text.
struct TJsonValue {
  char kind = 0;  // 's' string, 'n' number, 'b' true/false, '0' null, 'o' object, 'a' array
  std::string text;
};

// A strict reader of one JSON object (RFC 8259), for checking output: what it does not
// accept fails the test.
class TJsonReader {
 public:
  explicit TJsonReader(const std::string& text) : s_(text) {}
  // True only when the whole text is one object with nothing but blanks after it. A comma must be
  // followed by another key, so {"a":1,} is refused. On false, members may already hold the pairs
  // read before the error.
  bool Object(std::map<std::string, TJsonValue>& members) {
    Blank();
    if (!Take('{')) return false;
    Blank();
    if (Take('}')) return End();
    do {
      Blank();
      TJsonValue key, value;
      // Order matters here: key, blanks, colon, value, each step starting where the last one
      // stopped. The comma operator skips the blanks before the colon is tried.
      if (!String(key) || (Blank(), !Take(':')) || !Value(value)) return false;
      if (members.count(key.text)) return false;  // a key twice
      members[key.text] = value;
      Blank();
    } while (Take(','));
    return Take('}') && End();
  }

 private:
  bool End() {
    Blank();
    return i_ == s_.size();
  }
  // Line breaks are not skipped, so a stray '\r' at the end of a line makes End fail.
  void Blank() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  // Moves on only when c is next; on false the position is unchanged, so a caller can try
  // something else.
  bool Take(char c) {
    if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
    return false;
  }
  // Does not look at what follows the word: for "truex" it takes "true", and the caller then fails
  // on the x, where it needs a comma or a closing brace.
  bool Word(const char* w) {
    if (s_.compare(i_, std::strlen(w), w) != 0) return false;
    i_ += std::strlen(w);
    return true;
  }
  bool String(TJsonValue& v) {
    v.kind = 's';
    if (!Take('"')) return false;
    while (i_ < s_.size() && s_[i_] != '"') {
      // Unsigned, because the bytes of UTF-8 letters are 0x80 and above; as negative chars they
      // would pass for control characters in the next test.
      const unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c < 0x20) return false;  // control characters must be escaped
      if (c != '\\') {
        v.text += char(c);
        continue;
      }
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      if (e == 'u') {
        if (i_ + 4 > s_.size()) return false;
        for (int k = 0; k < 4; ++k) {
          if (!std::isxdigit(static_cast<unsigned char>(s_[i_ + k]))) return false;
        }
        v.text += "\\u" + s_.substr(i_, 4);
        i_ += 4;
      } else if (std::strchr("\"\\/bfnrt", e) != nullptr) {
        v.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      } else {
        return false;
      }
    }
    return Take('"');
  }
  bool Value(TJsonValue& v) {
    Blank();
    if (i_ >= s_.size()) return false;
    if (s_[i_] == '"') return String(v);
    for (const char* word : {"true", "false"}) {
      if (Word(word)) {
        v.kind = 'b';
        v.text = word;
        return true;
      }
    }
    if (Word("null")) return v.kind = '0', true;
    // A leading zero ends the number: of 012 only the 0 matches, and the caller then refuses the
    // 12. The ^ keeps a number further along the line from matching.
    static const std::regex number(R"(^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
    std::smatch m;
    // A named copy, since m keeps iterators into the string it searched and is read afterwards.
    const std::string rest = s_.substr(i_, 40);
    if (std::regex_search(rest, m, number)) {
      v.kind = 'n';
      v.text = m.str();
      i_ += v.text.size();
      return true;
    }
    if (Take('[')) return Texts(v);
    return false;  // nested objects are not part of these lines
  }
  // An array of strings (a list of tags), its items joined by '\n' in text.
  bool Texts(TJsonValue& v) {
    v.kind = 'a';
    Blank();
    if (Take(']')) return true;
    do {
      Blank();
      TJsonValue item;
      if (!String(item)) return false;
      v.text += (v.text.empty() ? "" : "\n") + item.text;
      Blank();
    } while (Take(','));
    return Take(']');
  }
  // A reference, not a copy: the string given to the constructor must outlive the reader.
  const std::string& s_;
  size_t i_ = 0;
};

// A line that fails to parse is reported but still adds an entry, so the result has one entry per
// line and the line counts stay meaningful.
std::vector<std::map<std::string, TJsonValue>> JsonLines(const std::string& out) {
  std::vector<std::map<std::string, TJsonValue>> objects;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::map<std::string, TJsonValue> members;
    EXPECT_TRUE(TJsonReader(line).Object(members)) << line;
    EXPECT_TRUE(dorv::IsValidUtf8(line)) << line;
    objects.push_back(members);
  }
  return objects;
}

struct DorvCliJson : dorv::test::TCliDataTest {};

TEST_F(DorvCliJson, EveryListingCommandWritesOneObjectALineWithItsKeys) {
  TestMedia one{"Disc 1"}, two{"Disc 2"};
  // The expected totals of Disc 1 come from here and from the block below: 1536 + 7 + 20 = 1563
  // bytes in 3 files, with 1 folder. The tab and the quotes in the third name force the writer to
  // escape.
  one.root = {FolderLine("Docs"), FileLine("a.txt", 1536), FileLine("tab\there \"q\".txt", 7)};
  one.blocks = {{"Docs", {FileLine("b.txt", 20)}}};
  one.record.Comments = "line\r\nbreak";
  one.label = "LABEL";
  two.root = {FileLine("a.txt", 1536)};
  dorv::test::WriteCatalog(data / "Catalogs/Home", {one, two});
  dorv::test::WriteCatalog(data / "Catalogs/Win/Old", {dorv::test::Windows1252Media()});
  struct Case {
    std::vector<std::string> args;
    // 0 leaves the number of lines unchecked, as for volumes, whose output depends on the machine.
    size_t lines;
    // Keys that every object must have; others may be present too.
    std::vector<std::string> keys;
    std::map<std::string, std::string> first;  // values of the first line's keys
  };
  const std::vector<std::string> mediaKeys = {
      "name",     "size",        "files", "folders",    "type",      "serial",   "label",
      "comments", "catalog",     "free",  "date_added", "type_text", "archives", "type_number",
      "location", "auto_update", "tags",  "note",       "rating"};
  const std::vector<std::string> hitKeys = {"name",     "size",    "media",    "path",
                                            "modified", "catalog", "is_folder"};
  // The counts follow from the medias above. "txt" hits a.txt twice, b.txt and the tab file, so 4
  // lines; the two a.txt of 1536 bytes form duplicate group 1, and the other two files are the
  // unique ones.
  const std::vector<Case> cases = {
      {{"catalogs"},
       4,
       {"name", "path", "medias", "is_folder"},
       {{"name", "Catalogs"}, {"path", "Catalogs"}, {"medias", "3"}}},
      {{"medias", "Home"},
       2,
       mediaKeys,
       {{"name", "Disc 1"},
        {"size", "1563"},
        {"files", "3"},
        {"folders", "1"},
        {"label", "LABEL"},
        {"comments", "line\r\nbreak"},
        {"catalog", "Catalogs\\Home"}}},
      {{"props", "Home", "Disc 2"}, 1, mediaKeys, {{"name", "Disc 2"}, {"size", "1536"}}},
      {{"props", "Win/Old", "Fotos F\xC3\xA9rias"},
       1,
       mediaKeys,
       {{"name", "Fotos F\xC3\xA9rias"}, {"label", "F\xC3\x89RIAS"}}},
      {{"ls", "Home", "Disc 1"},
       3,
       {"name", "size", "modified", "is_folder", "tags", "note", "rating"},
       {{"name", "Docs"}, {"is_folder", "true"}, {"tags", ""}, {"rating", "0"}}},
      {{"ls", "Win/Old", "Fotos F\xC3\xA9rias", "F\xC3\xA9rias"}, 3, {"name", "size"}, {}},
      {{"search", "Home", "txt"}, 4, hitKeys, {}},
      {{"search", "Home", "--", "tab"},
       1,
       hitKeys,
       {{"name", "tab\there \"q\".txt"}, {"size", "7"}, {"path", ""}}},
      {{"search", "Win", "--field", "path", "r"}, 0, hitKeys, {}},
      {{"duplicates", "Home"},
       2,
       {"group", "name", "size", "media", "path", "catalog"},
       {{"group", "1"}, {"name", "a.txt"}, {"size", "1536"}}},
      {{"unique", "Home"}, 2, hitKeys, {}},
      {{"volumes"}, 0, {"mount_point", "kind", "label", "serial", "size", "free"}, {}},
  };
  // An offset from UTC is required, as in 2024-05-01T12:00:00+02:00; a time without one, or ending
  // in Z, fails.
  static const std::regex iso(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)");
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Directly after the command name, so that it comes before the "--" in one of the search
    // cases.
    args.insert(args.begin() + 1, "--json");
    std::string what;
    for (const std::string& a : args) what += a + " ";
    SCOPED_TRACE(what);
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto objects = JsonLines(run.out);
    if (c.lines > 0) {
      EXPECT_EQ(objects.size(), c.lines) << run.out;
    }
    for (const auto& object : objects) {
      for (const std::string& key : c.keys) EXPECT_EQ(object.count(key), 1u) << key << run.out;
      for (const auto& [key, value] : object) {
        EXPECT_TRUE(std::regex_match(key, std::regex("[a-z]+(_[a-z]+)*"))) << key;
        if (key == "modified" || key == "date_added") {
          // A date may be null; otherwise its text must have the full form.
          EXPECT_TRUE(value.kind == '0' || std::regex_match(value.text, iso)) << value.text;
        }
        if (key == "size" || key == "files" || key == "free") {
          EXPECT_TRUE(value.kind == 'n' || value.kind == '0') << key << run.out;
        }
      }
    }
    // The cases with 0 lines may print nothing, and objects[0] below needs at least one entry.
    if (objects.empty()) continue;
    for (const auto& [key, text] : c.first) {
      // Asserted, not expected: at() would throw on a missing key. Only text is compared, so the
      // number 1563 and the string "1563" would both match.
      ASSERT_EQ(objects[0].count(key), 1u) << key;
      EXPECT_EQ(objects[0].at(key).text, text) << key << "\n" << run.out;
    }
  }
}

}  // namespace
