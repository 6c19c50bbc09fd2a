/*
 * Checks the plug-in's answers in two ways: through a host program run as a separate process, and
 * by calling the exports directly on a stack built in the test. Both return the stack as a list
 * from the top, so a good answer reads "ok", then the value, then whatever lay below. The fixture
 * points the queries at a small system tree of its own, which makes the expected texts fixed.
 * Classes and query observers registered in process are seen by the direct calls alone, and the
 * tests remove them again. The last tests cover the WQL reader and the account name's fallback.
 */
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/nsis/PluginApi.h"
#include "sysprobe/src/Sysprobe.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"
#include "platform/wmi/Wmi.h"

extern "C" {
// Declared by hand and with C linkage, so the linker matches names alone: these parameter lists
// must be kept equal to the one in SYSPROBE_EXPORT.
void OS(void*, int, wchar_t*, NSIS::StackNode**, void*);
void UserSID(void*, int, wchar_t*, NSIS::StackNode**, void*);
void Request(void*, int, wchar_t*, NSIS::StackNode**, void*);
void RequestWhere(void*, int, wchar_t*, NSIS::StackNode**, void*);
void FullSQLVersion(void*, int, wchar_t*, NSIS::StackNode**, void*);
void SQLVersion(void*, int, wchar_t*, NSIS::StackNode**, void*);
void FireWall(void*, int, wchar_t*, NSIS::StackNode**, void*);
void CPU(void*, int, wchar_t*, NSIS::StackNode**, void*);
}

namespace {

// The order of the members matters: root is built first because system takes its path, and it is
// destroyed last, after both environment settings.
class SysprobeTest : public ::testing::Test
{
protected:
    SysprobeTest() : system("BRISK_SYSTEM_ROOT", root.Path().c_str()), user("USER", "tester")
    {
        // In the file the inner quotes stand as \" within a quoted value, so the caption Brisk
        // Linux 12 ("test") comes out only if the reader strips the outer quotes and resolves the
        // escapes.
        root.WriteFile("etc/os-release", "NAME=\"Brisk\"\nPRETTY_NAME=\"Brisk Linux 12 (\\\"test\\\")\"\n");
        root.WriteFile("proc/sys/kernel/osrelease", "6.1.0-test\n");
        root.WriteFile("proc/cpuinfo", "processor\t: 0\nmodel name\t: Brisk CPU @ 3.00GHz\n");
        // The uid is the end of the expected SID: root gives S-1-22-1-0 and o'k gives
        // S-1-22-1-4321. The quote in the second name is there to test the escaping.
        root.WriteFile("etc/passwd", "root:x:0:0::/root:/bin/sh\no'k:x:4321:4321::/home/ok:/bin/sh\n");
        root.WriteFile("sys/class/drm/card0-HDMI-A-1/status", "disconnected\n");
        root.WriteFile("sys/class/drm/card0-HDMI-A-1/modes", "");
    }

    // The host's output, one string a line from the top.
    std::vector<std::string> Host(const std::string& arguments)
    {
        // Only the two paths are quoted; the arguments stay bare so that they split at spaces into
        // the export's name and the strings to push.
        const TST::CommandRun run = TST::RunCommand(std::string("'") + LUMEN_PLUGIN_HOST_PATH + "' '" +
                                                    LUMEN_SYSPROBE_PATH + "' " + arguments);
        EXPECT_EQ(0, run.status) << arguments;
        std::vector<std::string> lines;
        std::size_t at = 0;
        // A final line end adds no empty entry: "ok\ntester\n" has 10 characters, the second line
        // ends at 9, and at becomes 10, which stops the loop. Without a final line end, the count
        // passed to substr is too large and is clipped to the text.
        while (at < run.output.size()) {
            const std::size_t end = run.output.find('\n', at);
            lines.push_back(run.output.substr(at, end - at));
            at = end == std::string::npos ? run.output.size() : end + 1;
        }
        return lines;
    }
    using Export = void (*)(void*, int, wchar_t*, NSIS::StackNode**, void*);
    // Calls an export in process: the first argument ends on top.
    static std::vector<std::string> Call(Export function, const std::vector<std::string>& arguments, int stringSize = 1024)
    {
        NSIS::StackNode* top = nullptr;
        for (auto a = arguments.rbegin(); a != arguments.rend(); ++a)
            NSIS::PushString(&top, stringSize, NSIS::ToWide(*a));
        // The variables are null, so only exports that do not touch them can be called this way.
        function(nullptr, stringSize, nullptr, &top, nullptr);
        std::vector<std::string> stack;
        std::vector<wchar_t> buffer(static_cast<std::size_t>(stringSize) + 1);
        // Empties the whole stack, so an argument the export failed to pop shows up as an extra
        // entry in the comparison.
        while (NSIS::PopString(&top, buffer.data(), buffer.size()))
            stack.push_back(NSIS::ToUtf8(buffer.data()));
        return stack;
    }

    TST::TempDir root;
    TST::ScopedEnv system;
    TST::ScopedEnv user;
};

using Stack = std::vector<std::string>;

TEST_F(SysprobeTest, AnswersThroughTheInstallerHost)
{
    const std::string caption = "Brisk Linux 12 (\"test\")";
    EXPECT_EQ((Stack{"ok", caption}), Host("OS"));
    EXPECT_EQ((Stack{"ok", caption}), Host("Request CIMV2 Win32_OperatingSystem Caption"));
    EXPECT_EQ((Stack{"ok", "6.1.0-test"}), Host("OSVersion"));
    EXPECT_EQ((Stack{"ok", caption + " version : 6.1.0-test"}), Host("FullOS"));
    EXPECT_EQ((Stack{"ok", "Brisk CPU @ 3.00GHz"}), Host("CPU"));

    const Stack antivirus = Host("AntiVirus");
    ASSERT_EQ(2u, antivirus.size());
    EXPECT_EQ("error", antivirus[0]);
    EXPECT_EQ("Could not connect. Error code = 0x8004100E", antivirus[1]);

    EXPECT_EQ((Stack{"ok", "Unknown"}), Host("Resolution"));
    // Each Host call starts a new process, so the second call reads the changed tree. Of the two
    // modes listed, the first is the expected answer.
    root.WriteFile("sys/class/drm/card0-DP-1/status", "connected\n");
    root.WriteFile("sys/class/drm/card0-DP-1/modes", "2560x1440\n1920x1080\n");
    EXPECT_EQ((Stack{"ok", "2560x1440"}), Host("Resolution"));

    const Stack user = Host("UserName");
    ASSERT_EQ(2u, user.size());
    EXPECT_EQ("ok", user[0]);
    // The part before the backslash depends on the machine, so only the end is checked.
    EXPECT_NE(std::string::npos, user[1].find("\\tester"));
    EXPECT_EQ((Stack{"ok", "tester"}), Host("ShortUserName"));
    // Whatever was below stays below.
    EXPECT_EQ((Stack{"ok", "S-1-22-1-0", "below"}), Host("UserSID root below"));
}

TEST_F(SysprobeTest, ConvertsValuesAndTakesTheLastInstance)
{
    WMI::RegisterClass("CIMV2", "Brisk_TestClass", [] {
        WMI::Object first;
        first.Set("Flag", WMI::Value::Boolean(true));
        first.Set("Count", WMI::Value::Int32(-5));
        first.Set("Size", WMI::Value::UInt32(7));
        // A type the plug-in has no text for: the call still answers "ok", and the value names the
        // type's number, here 5.
        first.Set("Ratio", WMI::Value{WMI::Value::kReal64, 0, 0.5, {}});
        first.Set("Name", WMI::Value::Text("first"));
        WMI::Object second = first;
        second.Set("Name", WMI::Value::Text("second"));
        second.Set("Flag", WMI::Value::Boolean(false));
        return std::vector<WMI::Object>{first, second};
    });
    // Both instances match, and the second has the flag false; the condition on Name two lines
    // below narrows the result to the first, whose flag is true.
    EXPECT_EQ((Stack{"ok", "FALSE"}), Call(Request, {"CIMV2", "Brisk_TestClass", "Flag"}));
    EXPECT_EQ((Stack{"ok", "second"}), Call(Request, {"CIMV2", "Brisk_TestClass", "Name"}));
    EXPECT_EQ((Stack{"ok", "TRUE"}), Call(RequestWhere, {"CIMV2", "Brisk_TestClass", "Flag", "Name = 'first'"}));
    EXPECT_EQ((Stack{"ok", "-5"}), Call(Request, {"CIMV2", "Brisk_TestClass", "Count"}));
    EXPECT_EQ((Stack{"ok", "7"}), Call(Request, {"CIMV2", "Brisk_TestClass", "Size"}));
    EXPECT_EQ((Stack{"ok", "UNHANDLED VARIANT TYPE (5)"}), Call(Request, {"CIMV2", "Brisk_TestClass", "Ratio"}));
    EXPECT_EQ((Stack{"ok", ""}), Call(RequestWhere, {"CIMV2", "Brisk_TestClass", "Name", "Name = 'none'"}));
    EXPECT_EQ((Stack{"error", "Unable to find requested value. Error code = 0x80041002"}),
              Call(Request, {"CIMV2", "Brisk_TestClass", "Missing"}));
    // An unknown class and an unclosed quote give the same text and differ only in the code, so
    // the whole string is compared.
    EXPECT_EQ((Stack{"error", "Query failed. Error code = 0x80041010"}), Call(Request, {"CIMV2", "No_Class", "Name"}));
    EXPECT_EQ((Stack{"error", "Query failed. Error code = 0x80041017"}),
              Call(RequestWhere, {"CIMV2", "Brisk_TestClass", "Name", "Name = 'open"}));
    // The registration is not tied to the fixture and would otherwise remain for later tests in
    // this process.
    WMI::UnregisterClass("CIMV2", "Brisk_TestClass");

    for (Export sql : {FullSQLVersion, SQLVersion, FireWall})
        EXPECT_EQ((Stack{"error", "Could not connect. Error code = 0x8004100E"}), Call(sql, {}));
}

TEST_F(SysprobeTest, TheUserNameTravelsAsAQuotedLiteral)
{
    std::vector<std::string> queries;
    WMI::SetQueryObserver([&](const std::string& text) { queries.push_back(text); });
    EXPECT_EQ((Stack{"ok", "S-1-22-1-4321"}), Call(UserSID, {"o'k"}));
    // The observer holds a reference to queries, so it must be removed before that vector goes out
    // of scope.
    WMI::SetQueryObserver(nullptr);
    EXPECT_EQ((std::vector<std::string>{"SELECT * FROM Win32_UserAccount WHERE Name = 'o\\'k'"}), queries);
    // The five characters a\b'c become nine: a backslash is added before the backslash and before
    // the quote, and a quote at each end.
    EXPECT_EQ(L"'a\\\\b\\'c'", Sysprobe::WqlStringLiteral(L"a\\b'c"));
}

TEST_F(SysprobeTest, StackTextsAreCutToTheirBuffers)
{
    // Pushed by a caller with long strings: popped as 1023 characters.
    const std::string long2000(2000, 'n');
    // The string size of 4096 lets all 2000 characters onto the stack, so the cut happens when the
    // export pops them into its own buffer.
    const Stack answer = Call(Request, {"CIMV2", "Win32_OperatingSystem", long2000}, 4096);
    ASSERT_EQ(2u, answer.size());
    EXPECT_EQ("Unable to find requested value. Error code = 0x80041002", answer[1]);
    NSIS::StackNode* top = nullptr;
    Sysprobe::SetCall(4096, nullptr, &top);
    Sysprobe::PushString(std::wstring(2000, L'x'));
    EXPECT_EQ(1023u, Sysprobe::PopString().size());
    // Popping an empty stack gives an empty text, not a failure.
    EXPECT_EQ(L"", Sysprobe::PopString());
    // A push keeps at most the string size, its end included.
    Sysprobe::SetCall(16, nullptr, &top);
    Sysprobe::PushString(std::wstring(40, L'y'));
    EXPECT_EQ(15u, Sysprobe::PopString().size());
    // Each push above was matched by a pop, so no node is left.
    EXPECT_EQ(nullptr, top);
}

TEST(WqlReader, ReadsTheSmallGrammar)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* className;
        std::size_t conditions;
    };
    const Case cases[] = {
        {"SELECT * FROM Win32_OperatingSystem", true, "Win32_OperatingSystem", 0},
        {"select * from a WHERE x = 1 AND y = 'q\\'s' and z = \"t\"", true, "a", 3},
        {"SELECT Caption FROM a", false, "", 0},
        {"SELECT * FROM", false, "", 0},
        {"SELECT * FROM a WHERE", false, "", 0},
        {"SELECT * FROM a WHERE x = 'open", false, "", 0},
        {"SELECT * FROM a trailing", false, "", 0},
    };
    for (const Case& c : cases) {
        WMI::Query query;
        EXPECT_EQ(c.valid, WMI::ParseQuery(c.text, query) == WMI::kOk) << c.text;
        // For the invalid texts an empty class name and no conditions are expected, even where a
        // class was already read, as in "SELECT * FROM a WHERE": a failed parse must leave nothing
        // in the query.
        EXPECT_EQ(c.className, query.className) << c.text;
        EXPECT_EQ(c.conditions, query.conditions.size()) << c.text;
    }
    WMI::Query query;
    ASSERT_EQ(WMI::kOk, WMI::ParseQuery("SELECT * FROM a WHERE y = 'q\\'s'", query));
    EXPECT_EQ("q's", query.conditions[0].second);
}

} // namespace

namespace {

// Without USER and LOGNAME the account name comes from the uid's entry in
// the system's account database, not the uid's digits.
TEST_F(SysprobeTest, WithoutUserOrLognameTheAccountOfTheUidIsNamed)
{
    const passwd* const entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, since getpwuid returns storage that a later lookup may overwrite.
    const std::string expected = entry->pw_name;
    // The fixture has set USER to "tester", which would otherwise answer before the account lookup
    // is reached.
    const TST::ScopedEnv noUser("USER", nullptr);
    const TST::ScopedEnv noLogname("LOGNAME", nullptr);
    EXPECT_EQ((Stack{"ok", expected}), Host("ShortUserName"));
    const Stack user = Host("UserName");
    ASSERT_EQ(2u, user.size());
    // Compares what follows the backslash. If there is none, npos + 1 wraps to 0 and the whole
    // text is compared.
    EXPECT_EQ(user[1].substr(user[1].find('\\') + 1), expected);
}

} // namespace
