#pragma once
// A SQLite database file held by one process: WAL journal, prepared
// statements only (cached by their text), and an exclusive advisory lock on
// the file for as long as it is open, so that a second program on the same
// file is refused at once instead of writing beside the first.
//
// Failures throw SqliteError; a transaction (Transaction below) rolls back
// when one leaves it. Not thread-safe: the caller serialises its use.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace cv {

class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters count from 1. Each returns the statement, for chaining.
  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindBlob(int index, std::string_view bytes);
  // True while there is a row to read; false once the statement is done.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;
  // Ready to run again, its parameters cleared.
  void Reset();

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_;
};

class SqliteDatabase {
 public:
  enum class OpenStatus { Opened, Locked, Failed };

  // Opens (making it when missing) and locks the file. Locked: another
  // process holds it.
  static std::unique_ptr<SqliteDatabase> Open(const std::filesystem::path& file, OpenStatus& status,
                                              std::string* error = nullptr);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // A statement prepared once and kept; reset before it is handed out.
  SqliteStatement& Prepare(const std::string& sql);
  // Runs statements of fixed text (the schema), none with parameters.
  void ExecScript(const std::string& sql);
  std::int64_t Changes() const;
  const std::filesystem::path& File() const { return file_; }

  // BEGIN IMMEDIATE ... COMMIT; a destroyed transaction that did not commit rolls back.
  class Transaction {
   public:
    explicit Transaction(SqliteDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

   private:
    SqliteDatabase& db_;
    bool done_ = false;
  };

 private:
  SqliteDatabase(std::filesystem::path file, sqlite3* db, int lockFd) : file_(std::move(file)), db_(db), lockFd_(lockFd) {}

  std::filesystem::path file_;
  sqlite3* db_;
  int lockFd_;
  std::map<std::string, std::unique_ptr<SqliteStatement>> statements_;
};

}  // namespace cv
