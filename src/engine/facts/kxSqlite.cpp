/*
 * Opens the side store's database and turns SQLite's errors into EkxError; Exec reports through
 * Fail, while OpenDatabase raises its own error after releasing the handle.
 */
#include "engine/facts/kxSqlite.h"

#include "engine/store/kxErrors.h"

namespace dorv::sqlite {

namespace {

// A second process writing the store makes this one wait up to so long.
constexpr int kBusyTimeoutMs = 10000;

}  // namespace

[[noreturn]] void Fail(sqlite3* db, const std::string& path, const char* what) {
  throw EkxError("The side store " + path + " cannot be " + what + ": " +
                 (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

void Exec(sqlite3* db, const std::string& path, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, path, "written");
}

sqlite3* OpenDatabase(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  // NOMUTEX leaves out the connection's lock, so two threads must not use one handle at once.
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // Copied before the close because the text belongs to the handle, which SQLite usually returns
    // even when opening fails.
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw EkxError("The side store " + path + " cannot be opened: " + message);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  return db;
}

}  // namespace dorv::sqlite
