// The side store over real SQLite files: values of every type come back as
// written, a media's facts are replaced whole, facts of medias that are no
// live record go with the next write, a later or foreign file is refused.
#include "engine/facts/kxFactsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "TestSupport.h"
#include "engine/store/kxErrors.h"

using namespace dorv;
using dorv::test::TempDir;
using dorv::test::WriteFile;

namespace {

MediaRecord Media(const std::string& serial, double added, bool deleted = false) {
  MediaRecord r;
  r.Name = "m" + serial;
  r.SerialNumber = serial;
  r.DateAdded = added;
  r.Deleted = deleted;
  return r;
}

void Sql(const std::string& db, const char* sql) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(handle);
}

TEST(kxFactsStore, WritesEveryTypeAndReplacesAMediaWhole) {
  TempDir dir;
  const std::string base = dir / "C";
  EXPECT_EQ(TkxFactsStore::OpenToRead(base), nullptr);  // no store: no facts
  const MediaRecord a = Media("1234-ABCD", 45000.123456789);
  const TkxFactList facts = {{"taken", std::string("2019-07-14T12:30:05")},
                             {"width", int64_t(6000)},
                             {"latitude", -33.8688},
                             {"camera", std::string("Édith's \"K-1\"; DROP TABLE facts")}};
  TkxFactsStore::OpenToWrite(base)->WriteMediaFacts(a, {{"Photos\\a.jpg", facts}}, {a});
  auto store = TkxFactsStore::OpenToRead(base);
  ASSERT_NE(store, nullptr);
  const TkxFactList back = store->FactsOf(a, "Photos\\a.jpg");
  // In the order of the keys' table.
  EXPECT_EQ(back, (TkxFactList{facts[0], facts[3], facts[1], facts[2]}));
  EXPECT_TRUE(store->FactsOf(a, "Photos\\b.jpg").empty());
  // Another date added is another media (the same volume catalogued again).
  EXPECT_TRUE(store->FactsOf(Media("1234-ABCD", 45000.5), "Photos\\a.jpg").empty());

  TkxFactsStore::OpenToWrite(base)->WriteMediaFacts(
      a, {{"b.mp3", {{"artist", std::string("Nina")}}}}, {a});
  EXPECT_TRUE(store->FactsOf(a, "Photos\\a.jpg").empty());
  ASSERT_EQ(store->AllFactsOf(a).size(), 1u);
  EXPECT_EQ(store->AllFactsOf(a)[0].Path, "b.mp3");
}

TEST(kxFactsStore, FactsOfMediasNoLongerInTheCatalogGoWithTheNextWrite) {
  TempDir dir;
  const std::string base = dir / "C";
  const MediaRecord gone = Media("1", 1.0), kept = Media("2", 2.0), fresh = Media("3", 3.0);
  // A writer that crashed after the store's commit but before the catalog's
  // would leave facts of a media the table does not hold; likewise a media
  // deleted since.
  TkxFactsStore::OpenToWrite(base)->WriteMediaFacts(gone, {{"x.jpg", {{"width", int64_t(1)}}}},
                                                    {gone});
  TkxFactsStore::OpenToWrite(base)->WriteMediaFacts(kept, {{"y.jpg", {{"width", int64_t(2)}}}},
                                                    {gone, kept});
  // The table now holds kept and fresh, and gone only marked deleted.
  const MediaRecord goneDeleted = Media("1", 1.0, true);
  TkxFactsStore::OpenToWrite(base)->WriteMediaFacts(fresh, {{"z.jpg", {{"width", int64_t(3)}}}},
                                                    {goneDeleted, kept, fresh});
  auto store = TkxFactsStore::OpenToRead(base);
  EXPECT_TRUE(store->AllFactsOf(gone).empty());
  EXPECT_EQ(store->AllFactsOf(kept).size(), 1u);
  EXPECT_EQ(store->AllFactsOf(fresh).size(), 1u);
}

TEST(kxFactsStore, AnUpdateCarriesTheFactsStillTrue) {
  TempDir dir;
  const std::string base = dir / "C";
  const MediaRecord before = Media("1", 1.0), after = Media("1", 9.0);
  TkxFactsStore::OpenToWrite(base)->WriteMediaFacts(
      before, {{"same.jpg", {{"width", int64_t(1)}}}, {"changed.jpg", {{"width", int64_t(2)}}}},
      {before});
  TkxFactsStore::OpenToWrite(base)->CarryMediaFacts(
      before, after, {"same.jpg"}, {{"new.jpg", {{"width", int64_t(3)}}}}, {after});
  auto store = TkxFactsStore::OpenToRead(base);
  const auto files = store->AllFactsOf(after);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Path, "new.jpg");
  EXPECT_EQ(files[1].Path, "same.jpg");
  EXPECT_TRUE(store->AllFactsOf(before).empty());
}

TEST(kxFactsStore, ALaterVersionIsNeitherShownNorWritten) {
  TempDir dir;
  const std::string base = dir / "C";
  const MediaRecord a = Media("1", 1.0);
  TkxFactsStore::OpenToWrite(base)->WriteMediaFacts(a, {{"x.jpg", {{"width", int64_t(1)}}}}, {a});
  Sql(base + ".db", "UPDATE store_version SET version=2");
  EXPECT_EQ(TkxFactsStore::OpenToRead(base), nullptr);
  EXPECT_THROW(TkxFactsStore::OpenToWrite(base), EkxError);
}

TEST(kxFactsStore, AFileThatIsNoStoreIsAClearError) {
  TempDir dir;
  const std::string base = dir / "C";
  WriteFile(base + ".db", std::string(4096, 'x'));
  EXPECT_THROW(TkxFactsStore::OpenToRead(base), EkxError);
  EXPECT_THROW(TkxFactsStore::OpenToWrite(base), EkxError);
}

}  // namespace
