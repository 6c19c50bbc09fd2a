#pragma once

#include <exception>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// A small object layer over SQLite: a connection, compiled statements, the
// rows of a query and the exception every failure raises. Each object owns
// its SQLite handle and frees it when destroyed.

class CppSQLite3Exception : public std::exception
{
public:
    CppSQLite3Exception(int code, const std::string& message);

    int ErrorCode() const { return code; }
    const char* ErrorMessage() const { return message.c_str(); }
    const char* what() const noexcept override { return message.c_str(); }

private:
    int code;
    std::string message;
};

class CppSQLite3Statement;

// The rows of one run of a statement, read in order. A query made by the
// connection owns its statement; one made from a CppSQLite3Statement borrows it.
class CppSQLite3Query
{
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    ~CppSQLite3Query();

    bool Eof() const { return eof; }
    void NextRow();
    int NumFields() const;

    // Field by index or column name. A NULL value reads as the given default.
    bool FieldIsNull(int field) const;
    bool FieldIsNull(const char* name) const;
    std::string GetStringField(int field, const std::string& nullValue = std::string()) const;
    std::string GetStringField(const char* name, const std::string& nullValue = std::string()) const;
    int GetIntField(int field, int nullValue = 0) const;
    int GetIntField(const char* name, int nullValue = 0) const;

    void Finalize();

private:
    friend class CppSQLite3DB;
    friend class CppSQLite3Statement;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof, bool owned);

    int FieldIndex(const char* name) const;
    void CheckField(int field) const;

    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool eof = true;
    bool owned = false;
};

// A compiled statement with '?' parameters, numbered from 1.
class CppSQLite3Statement
{
public:
    CppSQLite3Statement() = default;
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    ~CppSQLite3Statement();

    void Bind(int parameter, const std::string& value);
    void Bind(int parameter, const char* value);
    void Bind(int parameter, int value);
    void BindNull(int parameter);

    // Runs a statement that returns no rows; the number of rows changed.
    int ExecDML();
    // The query keeps this statement: Reset it before binding again.
    CppSQLite3Query ExecQuery();
    void Reset();
    void Finalize();

private:
    friend class CppSQLite3DB;
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement);

    void CheckStatement() const;
    void CheckBind(int result) const;

    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
};

// One connection, opened in serialized mode so that several threads may use
// it at once.
class CppSQLite3DB
{
public:
    CppSQLite3DB() = default;
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    ~CppSQLite3DB();

    // Creates the file when missing. A file that is no database is noticed
    // only by the first statement.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const { return db != nullptr; }

    // Waits up to this long for a lock another connection holds.
    void SetBusyTimeout(int milliseconds);

    // Statements without parameters; several may be joined by ';'.
    int ExecDML(const std::string& sql);
    CppSQLite3Query ExecQuery(const std::string& sql);
    // The first field of the first row; nullValue when there is none or it is NULL.
    int ExecScalar(const std::string& sql, int nullValue = 0);
    CppSQLite3Statement CompileStatement(const std::string& sql);

    // Whether the SQLite library was built for use from several threads.
    static bool IsThreadSafe();

private:
    sqlite3_stmt* Compile(const std::string& sql);
    void CheckOpen() const;

    sqlite3* db = nullptr;
};
