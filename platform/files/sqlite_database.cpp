/*
 * Wraps SQLite's C handles so that failures become SqliteError and destructors release what was
 * opened. Open locks the file, opens the database, applies the settings and probes it, reporting
 * SQLite's failures through the status instead of throwing. After that, Prepare hands out cached
 * statements to bind, step and read, and Transaction sends its own BEGIN, COMMIT and ROLLBACK
 * through the same cache. Preparing the same text again resets the statement already handed out,
 * so one text cannot be in use twice at once.
 */
#include "platform/files/sqlite_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cv {

namespace {

// The message belongs to the connection's latest failure, so this must run before any other SQLite
// call on it.
[[noreturn]] void SqliteFail(sqlite3* db, const std::string& what) {
  throw SqliteError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) SqliteFail(db_, "bind");
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text need not outlive the call.
  if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    SqliteFail(db_, "bind");
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes) {
  if (sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    SqliteFail(db_, "bind");
  return *this;
}

bool SqliteStatement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  SqliteFail(db_, std::string("statement \"") + sqlite3_sql(statement_) + "\"");
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

std::int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

// Copies by size, so zero bytes survive, and at once, because SQLite's pointer lasts only until
// the next step or reset. NULL and empty both give an empty string; IsNull tells them apart.
std::string SqliteStatement::Text(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

void SqliteStatement::Reset() {
  sqlite3_reset(statement_);
  // A reset alone keeps the old parameters; once cleared, one left unbound is NULL instead of the
  // last caller's value.
  sqlite3_clear_bindings(statement_);
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::Open(const std::filesystem::path& file, OpenStatus& status,
                                                     std::string* error) {
  status = OpenStatus::Failed;
  auto fail = [&](const std::string& why) -> std::unique_ptr<SqliteDatabase> {
    if (error) *error = why;
    return nullptr;
  };
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // flock is apart from the POSIX locks SQLite takes, and this descriptor stays open while the database is:
  // closing any descriptor of the file would drop SQLite's own locks.
  const int lockFd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return fail("cannot open " + file.string() + ": " + std::strerror(errno));
  // The lock belongs to this opening of the file, so a second Open within the same process is
  // refused too.
  if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may change errno.
    const int why = errno;
    ::close(lockFd);
    if (why == EWOULDBLOCK) {
      status = OpenStatus::Locked;
      return fail(file.string() + " is in use by another process");
    }
    return fail("cannot lock " + file.string() + ": " + std::strerror(why));
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // A failed open can still return a handle; it holds the message and must be closed after that
    // is copied.
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    ::close(lockFd);
    return fail("cannot open the database " + file.string() + ": " + why);
  }
  // From here the object owns both handles, so a failure below releases them through its
  // destructor.
  std::unique_ptr<SqliteDatabase> out(new SqliteDatabase(file, db, lockFd));
  try {
    // WAL: a commit is one append; synchronous NORMAL keeps every commit through a crash of the process.
    out->ExecScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    sqlite3_busy_timeout(db, 5000);
    // A file that is not a database fails here, not at the first request.
    out->ExecScript("SELECT count(*) FROM sqlite_master;");
  } catch (const SqliteError& e) {
    return fail("cannot use the database " + file.string() + ": " + e.what());
  }
  status = OpenStatus::Opened;
  return out;
}

SqliteDatabase::~SqliteDatabase() {
  // SQLite will not close a connection that has unfinalised statements, so they go first. The file
  // lock goes last, so no other process gets in while the database is closing.
  statements_.clear();
  sqlite3_close(db_);
  ::close(lockFd_);
}

// Entries are keyed by the exact text and kept until the database closes, so values should be
// bound, not written into the SQL.
SqliteStatement& SqliteDatabase::Prepare(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK)
      SqliteFail(db_, "prepare \"" + sql + "\"");
    it = statements_.emplace(sql, std::make_unique<SqliteStatement>(db_, statement)).first;
  }
  it->second->Reset();
  return *it->second;
}

void SqliteDatabase::ExecScript(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string why = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw SqliteError(why);
  }
}

std::int64_t SqliteDatabase::Changes() const { return sqlite3_changes64(db_); }

// IMMEDIATE takes the write lock now, so a conflict shows here and not at the first write.
SqliteDatabase::Transaction::Transaction(SqliteDatabase& db) : db_(db) { db_.Prepare("BEGIN IMMEDIATE").Run(); }

SqliteDatabase::Transaction::~Transaction() {
  if (done_) return;
  try {
    db_.Prepare("ROLLBACK").Run();
  } catch (const SqliteError&) {
    // Nothing was begun, or SQLite rolled back already.
  }
}

void SqliteDatabase::Transaction::Commit() {
  db_.Prepare("COMMIT").Run();
  // Set only after COMMIT succeeds; if it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace cv
