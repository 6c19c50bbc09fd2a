#include "library/dev/src/gui/WidgetRegister.h"

#include "library/dev/src/gui/FlowLayout.h"
#include "library/dev/src/gui/FrameTextureSet.h"
#include "library/dev/src/gui/LayoutCircular.h"
#include "library/dev/src/gui/LayoutGrid.h"
#include "library/dev/src/gui/ScrollArea.h"
#include "library/dev/src/gui/SpinBox.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/XMLRegister.h"

namespace GUI {

// Class registers go first: factories are registers too, and no look-up
// may meet a half-emptied register map.
WidgetRegister::~WidgetRegister()
{
    registers.clear();
    layoutFactories.clear();
    itemFactories.clear();
    widgetFactories.clear();
}

void WidgetRegister::Register(AbstractResourceClassRegister* classRegister)
{
    if (classRegister && registers.emplace(classRegister->GetName(), classRegister).second)
        registrationOrder.push_back(classRegister->GetName());
}

AbstractResourceClassRegister* WidgetRegister::GetRegister(const std::string& className) const
{
    const auto found = registers.find(className);
    return found == registers.end() ? nullptr : found->second;
}

void WidgetRegister::RegisterFactory(const std::string& className, XMLAbstractFactory<Widget>* factory)
{
    widgetFactories[className] = factory;
}

void WidgetRegister::RegisterFactory(const std::string& className, XMLAbstractFactory<Layout>* factory)
{
    layoutFactories[className] = factory;
}

void WidgetRegister::RegisterFactory(const std::string& className, XMLAbstractFactory<LayoutItem>* factory)
{
    itemFactories[className] = factory;
}

namespace {

template <class Map>
typename Map::mapped_type FindIn(const Map& map, const std::string& className)
{
    const auto found = map.find(className);
    return found == map.end() ? nullptr : found->second;
}

// Builds a register once; Enter runs on every call so that a new widget
// register (one per window handler) gets it too.
template <class Factory, class Parent, class Setup>
Factory* BuildOnce(Factory*& built, Parent* parentOrNull, const char* name, Setup setup)
{
    if (!built) {
        built = new Factory(parentOrNull);
        built->SetName(name);
        setup(*built);
    }
    built->Enter();
    return built;
}

} // namespace

XMLAbstractFactory<Widget>* WidgetRegister::FindWidgetFactory(const std::string& className) const
{
    return FindIn(widgetFactories, className);
}

XMLAbstractFactory<Layout>* WidgetRegister::FindLayoutFactory(const std::string& className) const
{
    return FindIn(layoutFactories, className);
}

XMLAbstractFactory<LayoutItem>* WidgetRegister::FindItemFactory(const std::string& className) const
{
    return FindIn(itemFactories, className);
}

bool WidgetRegister::IsA(const std::string& className, const std::string& baseName) const
{
    const AbstractResourceClassRegister* const classRegister = GetRegister(className);
    return classRegister && classRegister->IsA(baseName);
}

template <>
FrameFactory* FrameFactory::Instance()
{
    static FrameFactory* built = nullptr;
    FrameFactory* const factory = BuildOnce(
        built, WidgetXMLRegister::Instance(), XMLVocabulary::Get().frameClassName.c_str(),
        [](FrameFactory& r) { r.AddProperty<Frame>("textureSet", &Frame::ReadTextureSetProperty, nullptr); });
    // The sets come first, so that the texture properties fill the current one.
    Frame::RegisterXMLProperties();
    return factory;
}

template <>
ReloadableFrameFactory* ReloadableFrameFactory::Instance()
{
    static ReloadableFrameFactory* built = nullptr;
    return BuildOnce(built, FrameFactory::Instance(), XMLVocabulary::Get().reloadableFrame.c_str(),
                     [](ReloadableFrameFactory&) {});
}

template <>
LabelFactory* LabelFactory::Instance()
{
    static LabelFactory* built = nullptr;
    LabelFactory* const factory = BuildOnce(built, WidgetXMLRegister::Instance(), "QLabel", [](LabelFactory&) {});
    Label::RegisterXMLProperties();
    return factory;
}

template <>
AbstractButtonRegister* AbstractButtonRegister::Instance()
{
    static AbstractButtonRegister* built = nullptr;
    if (!built) {
        built = new AbstractButtonRegister(FrameFactory::Instance());
        built->SetName("GUI::AbstractButton");
    }
    built->EnterIntoWidgetRegister();
    AbstractButton::RegisterXMLProperties();
    return built;
}

template <>
ButtonFactory* ButtonFactory::Instance()
{
    static ButtonFactory* built = nullptr;
    return BuildOnce(built, AbstractButtonRegister::Instance(), "QPushButton", [](ButtonFactory&) {});
}

template <>
ToolButtonFactory* ToolButtonFactory::Instance()
{
    static ToolButtonFactory* built = nullptr;
    return BuildOnce(built, AbstractButtonRegister::Instance(), "QToolButton", [](ToolButtonFactory&) {});
}

template <>
CheckBoxFactory* CheckBoxFactory::Instance()
{
    static CheckBoxFactory* built = nullptr;
    CheckBoxFactory* const factory =
        BuildOnce(built, AbstractButtonRegister::Instance(), "QCheckBox", [](CheckBoxFactory&) {});
    CheckBox::RegisterXMLProperties();
    return factory;
}

template <>
RadioButtonFactory* RadioButtonFactory::Instance()
{
    static RadioButtonFactory* built = nullptr;
    return BuildOnce(built, CheckBoxFactory::Instance(), "QRadioButton", [](RadioButtonFactory&) {});
}

template <>
LineEditFactory* LineEditFactory::Instance()
{
    static LineEditFactory* built = nullptr;
    LineEditFactory* const factory =
        BuildOnce(built, AbstractButtonRegister::Instance(), "QLineEdit", [](LineEditFactory&) {});
    LineEdit::RegisterXMLProperties();
    return factory;
}

template <>
ProgressBarFactory* ProgressBarFactory::Instance()
{
    static ProgressBarFactory* built = nullptr;
    ProgressBarFactory* const factory =
        BuildOnce(built, FrameFactory::Instance(), "QProgressBar", [](ProgressBarFactory&) {});
    ProgressBar::RegisterXMLProperties();
    return factory;
}

template <>
SliderFactory* SliderFactory::Instance()
{
    static SliderFactory* built = nullptr;
    if (!built) {
        built = new SliderFactory(FrameFactory::Instance());
        built->SetName("GUI::Slider");
    }
    built->EnterIntoWidgetRegister();
    Slider::RegisterXMLProperties();
    return built;
}

template <>
SliderScrollBarFactory* SliderScrollBarFactory::Instance()
{
    static SliderScrollBarFactory* built = nullptr;
    if (!built) {
        built = new SliderScrollBarFactory(SliderFactory::Instance());
        built->SetName("QSliderScrollBar");
    }
    built->EnterIntoWidgetRegister();
    return built;
}

SliderScrollBarFactory* SliderSpinBoxInstance()
{
    static SliderScrollBarFactory* built = nullptr;
    if (!built) {
        built = new SliderScrollBarFactory(SliderFactory::Instance());
        built->SetName("QSliderSpinBox");
    }
    built->EnterIntoWidgetRegister();
    return built;
}

ScrollbarFactory* ScrollbarFactory::Instance()
{
    SliderFactory* const base = SliderFactory::Instance();
    static ScrollbarFactory* built = nullptr;
    if (!built) {
        built = new ScrollbarFactory(base);
        built->SetName(XMLVocabulary::Get().qScrollBar);
    }
    built->EnterIntoWidgetRegister();
    if (WidgetRegister* const classes = WidgetRegister::PeekInstance())
        classes->RegisterFactory(built->GetName(), static_cast<XMLAbstractFactory<Widget>*>(built));
    return built;
}

template <>
GraphFactory* GraphFactory::Instance()
{
    static GraphFactory* built = nullptr;
    GraphFactory* const factory =
        BuildOnce(built, FrameFactory::Instance(), XMLVocabulary::Get().graph.c_str(), [](GraphFactory&) {});
    GraphLayer::RegisterXMLProperties();
    return factory;
}

template <>
VideoFactory* VideoFactory::Instance()
{
    static VideoFactory* built = nullptr;
    VideoFactory* const factory =
        BuildOnce(built, WidgetXMLRegister::Instance(), XMLVocabulary::Get().video.c_str(), [](VideoFactory&) {});
    Video::RegisterXMLProperties();
    return factory;
}

template <>
Widget3DRegister* Widget3DRegister::Instance()
{
    static Widget3DRegister* built = nullptr;
    if (!built) {
        built = new Widget3DRegister(WidgetXMLRegister::Instance());
        built->SetName("GUI::Widget3D");
    }
    built->EnterIntoWidgetRegister();
    return built;
}

void RegisterWidgetClasses()
{
    if (!WidgetRegister::PeekInstance())
        return;
    WidgetXMLRegister::Instance();
    ContainerFactory::Instance();
    ReloadableFrameFactory::Instance();
    LabelFactory::Instance();
    ButtonFactory::Instance();
    ToolButtonFactory::Instance();
    CheckBoxFactory::Instance();
    RadioButtonFactory::Instance();
    ProgressBarFactory::Instance();
    ScrollbarFactory::Instance();
    SpinBoxFactory::Instance();
    SpinBoxFactory::DoubleInstance();
    ScrollAreaFactory::Instance();
    LineEditFactory::Instance();
    GraphFactory::Instance();
    VideoFactory::Instance();
    RegisterLayoutClasses();
    LayoutGrid::RegisterXMLClass();
    LayoutCircular::RegisterXMLClass();
    FlowLayout::RegisterXMLClass();
    FrameTextureSetFactory::Instance();
}

} // namespace GUI
