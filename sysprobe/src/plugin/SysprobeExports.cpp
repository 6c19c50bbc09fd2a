// The plug-in's exports, in export order, with the installer's call convention.
#include "platform/nsis/PluginApi.h"
#include "sysprobe/src/Sysprobe.h"

// Each export has C linkage, so the installer finds it by its plain name, and default visibility,
// so it stays visible in a build that hides symbols. The bodies below rely on the parameter names
// stringSize, variables and stackTop; the first and last arguments are unnamed because no body
// uses them.
#define SYSPROBE_EXPORT(name)                                                                                         \
    extern "C" __attribute__((visibility("default"))) void name(void*, int stringSize, wchar_t* variables,           \
                                                                NSIS::StackNode** stackTop, void*)

SYSPROBE_EXPORT(AntiVirus)
{
    // Goes before the query, because Simple is given no stack and reaches the installer's only
    // through what SetCall kept.
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::Simple(L"SecurityCenter", L"AntiVirusProduct", L"", L"DisplayName");
}

SYSPROBE_EXPORT(CPU)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::Simple(L"CIMV2", L"Win32_Processor", L"", L"Caption");
}

SYSPROBE_EXPORT(FireWall)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::Simple(L"SecurityCenter", L"FirewallProduct", L"", L"DisplayName");
}

SYSPROBE_EXPORT(FullOS)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    // Qualified, since plain FullOS here would name the export itself, which takes five arguments.
    Sysprobe::FullOS();
}

SYSPROBE_EXPORT(FullSQLVersion)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::FullSQLVersion();
}

SYSPROBE_EXPORT(OS)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::Simple(L"CIMV2", L"Win32_OperatingSystem", L"", L"Caption");
}

SYSPROBE_EXPORT(OSVersion)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::Simple(L"CIMV2", L"Win32_OperatingSystem", L"", L"Version");
}

SYSPROBE_EXPORT(Request)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::Request();
}

// The condition is popped last, after namespace, class and property, while Query takes it before
// the property.
SYSPROBE_EXPORT(RequestWhere)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::RequestWhere();
}

SYSPROBE_EXPORT(Resolution)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::Resolution();
}

SYSPROBE_EXPORT(SQLVersion)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    // With the C++ escapes read, the namespace is Microsoft\SqlServer\ComputerManagement. The
    // single quotes around VERSION belong to the WQL text and make it a string literal.
    Sysprobe::Simple(L"Microsoft\\SqlServer\\ComputerManagement", L"SqlServiceAdvancedProperty",
                     L"SQLServiceType = 1 AND PropertyName = 'VERSION'", L"PropertyStrValue");
}

SYSPROBE_EXPORT(ShortUserName)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::ShortUserName();
}

SYSPROBE_EXPORT(UserName)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::Simple(L"CIMV2", L"Win32_ComputerSystem", L"", L"UserName");
}

SYSPROBE_EXPORT(UserSID)
{
    Sysprobe::SetCall(stringSize, variables, stackTop);
    Sysprobe::UserSID();
}
