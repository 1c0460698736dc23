// The small layer over SQLite that every table of the side store is written
// through: one prepared statement whose outside values go in only by binding,
// a transaction that rolls back unless committed, and the opening of a
// database with the store's busy timeout. Every failure raises EkxError
// naming the store's file.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <variant>

#include "engine/facts/kxFacts.h"

namespace dorv::sqlite {

// Raises the error "The side store PATH cannot be WHAT: <SQLite's message>".
[[noreturn]] void Fail(sqlite3* db, const std::string& path, const char* what);
// Runs sql, which binds nothing.
void Exec(sqlite3* db, const std::string& path, const char* sql);
// Opens the database at path with flags (SQLITE_OPEN_*), with the store's busy
// timeout and extended result codes.
sqlite3* OpenDatabase(const std::string& path, int flags);

// One prepared statement; every outside value goes in through Bind.
class TStatement {
 public:
  TStatement(sqlite3* db, const std::string& path, const char* sql) : db_(db), path_(path) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail(db, path, "read");
  }
  ~TStatement() { sqlite3_finalize(stmt_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int i, const std::string& text) {
    Check(sqlite3_bind_text(stmt_, i, text.data(), int(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  TStatement& Bind(int i, int64_t value) {
    Check(sqlite3_bind_int64(stmt_, i, value));
    return *this;
  }
  TStatement& Bind(int i, double value) {
    Check(sqlite3_bind_double(stmt_, i, value));
    return *this;
  }
  TStatement& BindBlob(int i, const std::string& bytes) {
    Check(sqlite3_bind_blob(stmt_, i, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT));
    return *this;
  }
  std::string Blob(int column) {
    const void* data = sqlite3_column_blob(stmt_, column);
    return data != nullptr ? std::string(static_cast<const char*>(data),
                                         size_t(sqlite3_column_bytes(stmt_, column)))
                           : std::string();
  }
  TStatement& Bind(int i, const TkxFactValue& value) {
    std::visit([&](const auto& v) { Bind(i, v); }, value);
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(db_, path_, "read or written");
    return false;
  }
  void Run() {
    while (Step()) {
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  int64_t Integer(int column) { return sqlite3_column_int64(stmt_, column); }
  double Real(int column) { return sqlite3_column_double(stmt_, column); }
  std::string Text(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text != nullptr ? std::string(text, size_t(sqlite3_column_bytes(stmt_, column)))
                           : std::string();
  }
  TkxFactValue Value(int column) {
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_INTEGER:
        return Integer(column);
      case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
      default:
        return Text(column);
    }
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail(db_, path_, "written");
  }
  sqlite3* db_;
  const std::string& path_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Rolls back a transaction that did not reach its commit.
class TTransaction {
 public:
  TTransaction(sqlite3* db, const std::string& path) : db_(db), path_(path) {
    // IMMEDIATE: the write lock is taken now (waiting up to the busy
    // timeout), not half-way through.
    Exec(db, path, "BEGIN IMMEDIATE");
  }
  ~TTransaction() {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Exec(db_, path_, "COMMIT");
    done_ = true;
  }

 private:
  sqlite3* db_;
  const std::string& path_;
  bool done_ = false;
};

}  // namespace dorv::sqlite
