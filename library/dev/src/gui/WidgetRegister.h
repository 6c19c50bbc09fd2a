#pragma once

#include <map>
#include <string>
#include <vector>

#include "library/dev/src/sys/Singleton.h"

namespace GUI {

class AbstractResourceClassRegister;
class Layout;
class LayoutItem;
class Widget;
template <class B>
class XMLAbstractFactory;

// The GUI's XML classes by name: the class registers, and the factories
// screen files create widgets, layouts and spacers with. The window handler
// holds it.
class WidgetRegister : public SYS::Singleton<WidgetRegister>
{
public:
    // The first register of a name stays.
    void Register(AbstractResourceClassRegister* classRegister);
    AbstractResourceClassRegister* GetRegister(const std::string& className) const;
    // The later factory of a name replaces the earlier.
    void RegisterFactory(const std::string& className, XMLAbstractFactory<Widget>* factory);
    void RegisterFactory(const std::string& className, XMLAbstractFactory<Layout>* factory);
    void RegisterFactory(const std::string& className, XMLAbstractFactory<LayoutItem>* factory);
    XMLAbstractFactory<Widget>* FindWidgetFactory(const std::string& className) const;
    XMLAbstractFactory<Layout>* FindLayoutFactory(const std::string& className) const;
    XMLAbstractFactory<LayoutItem>* FindItemFactory(const std::string& className) const;
    bool IsRegistered(const std::string& className) const { return widgetFactories.count(className) != 0; }
    // Whether the first class is the second or derives from it.
    bool IsA(const std::string& className, const std::string& baseName) const;
    // Class names in the order their registers were first entered.
    const std::vector<std::string>& GetRegistrationOrder() const { return registrationOrder; }

private:
    friend class SYS::Singleton<WidgetRegister>;
    WidgetRegister() = default;
    ~WidgetRegister() override;

    std::map<std::string, AbstractResourceClassRegister*> registers;
    std::vector<std::string> registrationOrder;
    std::map<std::string, XMLAbstractFactory<Widget>*> widgetFactories;
    std::map<std::string, XMLAbstractFactory<Layout>*> layoutFactories;
    std::map<std::string, XMLAbstractFactory<LayoutItem>*> itemFactories;
};

// Every built-in class, into the register of the window handler; nothing
// without one. Registering again changes nothing.
void RegisterWidgetClasses();

} // namespace GUI
