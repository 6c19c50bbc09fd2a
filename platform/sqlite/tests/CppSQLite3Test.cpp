/*
 * Exercises the SQLite layer against real database files, each test in a temporary directory of
 * its own that is removed afterwards. The tests cover binding and reading back, reuse of a
 * statement, the errors raised and two connections on one file. In each test the connection is
 * declared before its statements and queries, so that these are destroyed first.
 */
#include "platform/sqlite/CppSQLite3.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class SQLiteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it chose over the X's, so this must be a writable array.
        char pattern[] = "/tmp/lumen-sqlite-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        path = directory + "/test.db3";
    }
    void TearDown() override
    {
        // The file goes first, because rmdir removes empty directories only.
        std::remove(path.c_str());
        ::rmdir(directory.c_str());
    }

    std::string directory;
    std::string path;
};

} // namespace

TEST_F(SQLiteTest, BoundParametersRoundTripAndNullsReadAsDefaults)
{
    ASSERT_TRUE(CppSQLite3DB::IsThreadSafe());
    CppSQLite3DB db;
    db.Open(path);
    db.ExecDML("CREATE TABLE t (a VARCHAR, b INTEGER)");
    CppSQLite3Statement insert = db.CompileStatement("INSERT INTO t (a, b) VALUES (?, ?)");
    // The length is given because the constructor would otherwise stop at the zero byte and keep
    // just "x".
    const std::string withZero("x\0y", 3);
    insert.Bind(1, withZero);
    insert.Bind(2, 7);
    EXPECT_EQ(insert.ExecDML(), 1);
    // Binding again works without a Reset because ExecDML has already reset the statement.
    insert.BindNull(1);
    insert.BindNull(2);
    EXPECT_EQ(insert.ExecDML(), 1);

    CppSQLite3Query query = db.ExecQuery("SELECT a, b FROM t ORDER BY rowid");
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.GetStringField("a"), withZero);
    EXPECT_EQ(query.GetIntField(1), 7);
    query.NextRow();
    ASSERT_FALSE(query.Eof());
    EXPECT_TRUE(query.FieldIsNull(0));
    // The stored NULL gives way to the default passed in, here and for the number below.
    EXPECT_EQ(query.GetStringField(0, "none"), "none");
    EXPECT_EQ(query.GetIntField("b", -1), -1);
    query.NextRow();
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(db.ExecScalar("SELECT count(*) FROM t"), 2);
}

TEST_F(SQLiteTest, StatementIsReusedAfterReset)
{
    CppSQLite3DB db;
    db.Open(path);
    db.ExecDML("CREATE TABLE t (a VARCHAR); INSERT INTO t VALUES ('one'); INSERT INTO t VALUES ('two')");
    CppSQLite3Statement count = db.CompileStatement("select count(*) from t where a = ?");
    std::vector<int> counts;
    for (const char* value : {"one", "three", "two"}) {
        count.Bind(1, value);
        CppSQLite3Query query = count.ExecQuery();
        // A count yields a row even when nothing matches, so "three" gives 0; -1 would mean no row
        // at all.
        counts.push_back(query.Eof() ? -1 : query.GetIntField(0));
        // Without this the next Bind would be refused, since the query leaves its borrowed
        // statement stepped.
        count.Reset();
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 1}));
}

TEST_F(SQLiteTest, FailuresRaiseTheLibrarysMessage)
{
    CppSQLite3DB db;
    // No file is open yet, so this error comes from the layer itself and not from SQLite.
    EXPECT_THROW(db.ExecDML("SELECT 1"), CppSQLite3Exception);
    db.Open(path);
    db.ExecDML("CREATE TABLE t (a VARCHAR NOT NULL, PRIMARY KEY (a))");
    db.ExecDML("INSERT INTO t VALUES ('k')");
    try {
        db.ExecDML("INSERT INTO t VALUES ('k')");
        FAIL() << "duplicate key accepted";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_NE(std::string(e.ErrorMessage()).find("UNIQUE"), std::string::npos) << e.ErrorMessage();
    }
    EXPECT_THROW(db.CompileStatement("SELEKT nothing"), CppSQLite3Exception);
    CppSQLite3Query query = db.ExecQuery("SELECT a FROM t");
    EXPECT_THROW(query.GetStringField("missing"), CppSQLite3Exception);
    // The query stands on a row with one column, so index 3 fails on its range and not for want of
    // a row.
    EXPECT_THROW(query.GetStringField(3), CppSQLite3Exception);
}

TEST_F(SQLiteTest, FileThatIsNoDatabaseFailsAtTheFirstStatement)
{
    std::ofstream(path) << "this is not a database, only text that is long enough to fill a header page";
    CppSQLite3DB db;
    // Opening succeeds, as SQLite reads the file's header when a statement first needs it.
    db.Open(path);
    EXPECT_THROW(db.ExecDML("CREATE TABLE IF NOT EXISTS t (a VARCHAR)"), CppSQLite3Exception);
}

TEST_F(SQLiteTest, TwoConnectionsSeeEachOthersCommits)
{
    CppSQLite3DB first, second;
    first.Open(path);
    second.Open(path);
    first.SetBusyTimeout(1000);
    second.SetBusyTimeout(1000);
    first.ExecDML("CREATE TABLE t (a VARCHAR)");
    first.ExecDML("begin transaction");
    first.ExecDML("INSERT INTO t VALUES ('x')");
    // The insert is not committed yet, so the second connection still counts 0 rows. Its query is
    // finalized on return and holds no lock that could block the commit.
    EXPECT_EQ(second.ExecScalar("SELECT count(*) FROM t"), 0);
    first.ExecDML("commit");
    EXPECT_EQ(second.ExecScalar("SELECT count(*) FROM t"), 1);
}
