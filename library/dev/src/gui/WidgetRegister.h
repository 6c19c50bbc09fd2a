#pragma once

#include <functional>
#include <map>
#include <string>

#include "sys/Singleton.h"

namespace GUI {

class Widget;

// The widget classes screen files can name, each with the factory that
// builds it. The window handler holds it.
class WidgetRegister : public SYS::Singleton<WidgetRegister>
{
public:
    using Factory = std::function<Widget*()>;

    // The first factory of a name stays.
    void Register(const std::string& className, const Factory& factory);
    bool IsRegistered(const std::string& className) const { return factories.count(className) != 0; }
    // Null for a class never registered.
    Widget* Create(const std::string& className) const;

private:
    friend class SYS::Singleton<WidgetRegister>;
    WidgetRegister() = default;

    std::map<std::string, Factory> factories;
};

// Every built-in widget class, into the register of the window handler;
// nothing without one. Registering again changes nothing.
void RegisterWidgetClasses();

} // namespace GUI
