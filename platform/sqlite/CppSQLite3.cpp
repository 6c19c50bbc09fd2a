/*
 * Runs SQL through SQLite's C interface and turns its failure codes into exceptions. The
 * connection compiles text into statements. A statement is bound, stepped and reset for reuse, and
 * a query walks the rows of one run. ExecQuery has already taken the first step when it returns,
 * so the caller tests Eof, reads the fields and then calls NextRow. Statements and queries have to
 * be destroyed before their connection closes, because Close finalizes whatever is still compiled
 * on it.
 */
#include "platform/sqlite/CppSQLite3.h"

#include <cstring>
#include <utility>

#include <sqlite3.h>

namespace {

// Codes of this layer's own errors, outside SQLite's range.
const int kLayerError = 1000;

// The connection's own text names the table or column concerned; without a connection the general
// text for the code has to do.
std::string Message(sqlite3* db, int code)
{
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

// For failures that leave no statement to reset or free, such as a refused bind.
[[noreturn]] void ThrowFromDb(sqlite3* db, int code)
{
    throw CppSQLite3Exception(code, Message(db, code));
}

// The message is taken before the statement is reset or freed, which may
// replace it.
[[noreturn]] void ThrowAndRelease(sqlite3* db, sqlite3_stmt* statement, int code, bool finalize)
{
    // A copy, since the text belongs to the connection and the next call on it may overwrite it.
    const std::string message = Message(db, code);
    if (finalize)
        sqlite3_finalize(statement);
    else
        sqlite3_reset(statement);
    throw CppSQLite3Exception(code, message);
}

} // namespace

CppSQLite3Exception::CppSQLite3Exception(int code, const std::string& message)
    : code(code), message(message)
{
}

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof, bool owned)
    : db(db), statement(statement), eof(eof), owned(owned)
{
}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db(other.db), statement(other.statement), eof(other.eof), owned(other.owned)
{
    // The source gives up the handle, so that one object alone finalizes it; at eof it also
    // refuses field reads.
    other.statement = nullptr;
    other.eof = true;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept
{
    if (this != &other) {
        // The statement held so far is released first, or its handle would be lost.
        Finalize();
        db = other.db;
        statement = other.statement;
        eof = other.eof;
        owned = other.owned;
        other.statement = nullptr;
        other.eof = true;
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query()
{
    Finalize();
}

// A borrowed statement is merely forgotten, not reset: its CppSQLite3Statement still has to do
// that. Calling this twice is harmless, as the handle is null after the first call.
void CppSQLite3Query::Finalize()
{
    if (statement && owned)
        sqlite3_finalize(statement);
    statement = nullptr;
    eof = true;
}

void CppSQLite3Query::NextRow()
{
    if (!statement)
        throw CppSQLite3Exception(kLayerError, "Null query");
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW)
        return;
    // Set before a possible throw, so that after a failed step CheckField refuses to read the row.
    eof = true;
    if (result != SQLITE_DONE)
        ThrowAndRelease(db, statement, result, false);
}

int CppSQLite3Query::NumFields() const
{
    return statement ? sqlite3_column_count(statement) : 0;
}

// SQLite leaves a column read undefined without a current row or with an index out of range, so
// both are ruled out before each read.
void CppSQLite3Query::CheckField(int field) const
{
    if (!statement || eof)
        throw CppSQLite3Exception(kLayerError, "No row to read");
    if (field < 0 || field >= sqlite3_column_count(statement))
        throw CppSQLite3Exception(kLayerError, "Invalid field index requested");
}

// Compares exactly, case included, and takes the first of several columns with the same name. It
// searches on every call, so a loop over many rows does better with the index. Names are found
// even at eof; it is the field read that then fails.
int CppSQLite3Query::FieldIndex(const char* name) const
{
    if (statement && name) {
        const int count = sqlite3_column_count(statement);
        for (int i = 0; i < count; ++i) {
            const char* const column = sqlite3_column_name(statement, i);
            if (column && std::strcmp(column, name) == 0)
                return i;
        }
    }
    throw CppSQLite3Exception(kLayerError, std::string("Invalid field name requested: ") + (name ? name : ""));
}

bool CppSQLite3Query::FieldIsNull(int field) const
{
    CheckField(field);
    return sqlite3_column_type(statement, field) == SQLITE_NULL;
}

bool CppSQLite3Query::FieldIsNull(const char* name) const
{
    return FieldIsNull(FieldIndex(name));
}

std::string CppSQLite3Query::GetStringField(int field, const std::string& nullValue) const
{
    if (FieldIsNull(field))
        return nullValue;
    // The text is fetched before its size: the fetch may convert the value, and the size must be
    // that of the converted text. Taking the size from SQLite keeps zero bytes inside the value.
    const unsigned char* const text = sqlite3_column_text(statement, field);
    const int size = sqlite3_column_bytes(statement, field);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : nullValue;
}

std::string CppSQLite3Query::GetStringField(const char* name, const std::string& nullValue) const
{
    return GetStringField(FieldIndex(name), nullValue);
}

int CppSQLite3Query::GetIntField(int field, int nullValue) const
{
    if (FieldIsNull(field))
        return nullValue;
    return sqlite3_column_int(statement, field);
}

int CppSQLite3Query::GetIntField(const char* name, int nullValue) const
{
    return GetIntField(FieldIndex(name), nullValue);
}

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement)
    : db(db), statement(statement)
{
}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db(other.db), statement(other.statement)
{
    // Leaves the source with a null statement, which its destructor skips and CheckStatement
    // reports.
    other.statement = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept
{
    if (this != &other) {
        Finalize();
        db = other.db;
        statement = other.statement;
        other.statement = nullptr;
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement()
{
    Finalize();
}

void CppSQLite3Statement::CheckStatement() const
{
    if (!statement)
        throw CppSQLite3Exception(kLayerError, "Null statement");
}

void CppSQLite3Statement::CheckBind(int result) const
{
    if (result != SQLITE_OK)
        ThrowFromDb(db, result);
}

void CppSQLite3Statement::Bind(int parameter, const std::string& value)
{
    CheckStatement();
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before the
    // statement runs. The length is passed along, so zero bytes are stored too.
    CheckBind(sqlite3_bind_text(statement, parameter, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
}

// A null pointer binds NULL, while an empty string binds an empty text.
void CppSQLite3Statement::Bind(int parameter, const char* value)
{
    if (!value) {
        BindNull(parameter);
        return;
    }
    CheckStatement();
    CheckBind(sqlite3_bind_text(statement, parameter, value, -1, SQLITE_TRANSIENT));
}

void CppSQLite3Statement::Bind(int parameter, int value)
{
    CheckStatement();
    CheckBind(sqlite3_bind_int(statement, parameter, value));
}

void CppSQLite3Statement::BindNull(int parameter)
{
    CheckStatement();
    CheckBind(sqlite3_bind_null(statement, parameter));
}

int CppSQLite3Statement::ExecDML()
{
    CheckStatement();
    const int result = sqlite3_step(statement);
    // A statement that yields a row is accepted as well; the row is dropped by the reset below.
    if (result != SQLITE_DONE && result != SQLITE_ROW)
        ThrowAndRelease(db, statement, result, false);
    const int changes = sqlite3_changes(db);
    // SQLite refuses new bindings on a statement that has been stepped and not reset. The old
    // bindings survive the reset, so a parameter not bound again keeps its value.
    sqlite3_reset(statement);
    return changes;
}

CppSQLite3Query CppSQLite3Statement::ExecQuery()
{
    CheckStatement();
    const int result = sqlite3_step(statement);
    // The last argument marks the statement as borrowed: the query's destructor leaves it alone,
    // and it must outlive the query.
    if (result == SQLITE_ROW)
        return CppSQLite3Query(db, statement, false, false);
    if (result == SQLITE_DONE)
        return CppSQLite3Query(db, statement, true, false);
    ThrowAndRelease(db, statement, result, false);
}

void CppSQLite3Statement::Reset()
{
    if (statement)
        sqlite3_reset(statement);
}

void CppSQLite3Statement::Finalize()
{
    if (statement)
        sqlite3_finalize(statement);
    statement = nullptr;
}

CppSQLite3DB::~CppSQLite3DB()
{
    Close();
}

void CppSQLite3DB::Open(const std::string& path)
{
    Close();
    sqlite3* opened = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const int result = sqlite3_open_v2(path.c_str(), &opened, flags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. It carries the message
        // and still has to be closed, in that order.
        const std::string message = opened ? sqlite3_errmsg(opened) : sqlite3_errstr(result);
        sqlite3_close(opened);
        throw CppSQLite3Exception(result, message);
    }
    // Stored on success only, so IsOpen stays false after a failed Open.
    db = opened;
}

void CppSQLite3DB::Close()
{
    if (!db)
        return;
    // Statements still compiled on the connection would keep it open.
    while (sqlite3_stmt* const statement = sqlite3_next_stmt(db, nullptr))
        sqlite3_finalize(statement);
    sqlite3_close(db);
    db = nullptr;
}

void CppSQLite3DB::CheckOpen() const
{
    if (!db)
        throw CppSQLite3Exception(kLayerError, "Database not open");
}

void CppSQLite3DB::SetBusyTimeout(int milliseconds)
{
    CheckOpen();
    sqlite3_busy_timeout(db, milliseconds);
}

// Gives null without an error when the text holds no statement, such as a blank or a comment; both
// callers turn that into an exception. Of several statements joined by ';' just the first is
// compiled.
sqlite3_stmt* CppSQLite3DB::Compile(const std::string& sql)
{
    CheckOpen();
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (result != SQLITE_OK)
        ThrowAndRelease(db, statement, result, true);
    return statement;
}

int CppSQLite3DB::ExecDML(const std::string& sql)
{
    CheckOpen();
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        // The text comes from SQLite's allocator: it is copied first, then given back with
        // sqlite3_free.
        const std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw CppSQLite3Exception(result, message);
    }
    // Counts the last INSERT, UPDATE or DELETE, not the sum: two joined one-row INSERTs give 1.
    return sqlite3_changes(db);
}

CppSQLite3Query CppSQLite3DB::ExecQuery(const std::string& sql)
{
    sqlite3_stmt* const statement = Compile(sql);
    if (!statement)
        throw CppSQLite3Exception(kLayerError, "Empty statement");
    const int result = sqlite3_step(statement);
    // The query owns this statement, as nobody else holds the handle.
    if (result == SQLITE_ROW)
        return CppSQLite3Query(db, statement, false, true);
    if (result == SQLITE_DONE)
        return CppSQLite3Query(db, statement, true, true);
    ThrowAndRelease(db, statement, result, true);
}

int CppSQLite3DB::ExecScalar(const std::string& sql, int nullValue)
{
    // The local query finalizes its statement on return, which also ends the read and its lock on
    // the file.
    CppSQLite3Query query = ExecQuery(sql);
    if (query.Eof() || query.NumFields() < 1)
        return nullValue;
    return query.GetIntField(0, nullValue);
}

CppSQLite3Statement CppSQLite3DB::CompileStatement(const std::string& sql)
{
    sqlite3_stmt* const statement = Compile(sql);
    if (!statement)
        throw CppSQLite3Exception(kLayerError, "Empty statement");
    return CppSQLite3Statement(db, statement);
}

bool CppSQLite3DB::IsThreadSafe()
{
    return sqlite3_threadsafe() != 0;
}
