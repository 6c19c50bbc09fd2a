/*
 * Keeps a float between two limits, snapped to a step, and shows it as a button on a track. Value
 * setters, arrow and page steps, dragging and the wheel store the requested number in wanted;
 * UpdateValue derives value from it, places the button and tells the listeners. Each property a
 * script can set has a bit in setByUser, and the IfNotSetByUser setters used for XML give way to
 * it. The rest registers Lua methods and XML properties, serves a spin box's line edit, and builds
 * a scroll bar with arrow buttons around a slider.
 */
#include "library/dev/src/gui/Slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <boost/format.hpp>
#include <boost/lexical_cast.hpp>

#include "library/dev/src/gui/AbstractButton.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/FrameTextureSet.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/LayoutRegister.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseDevice.h"

namespace GUI {

namespace {

// Lower bound of singleStep, above zero because UpdateValue divides by the step.
constexpr float kSmallestStep = 0.001f;

// Twice the block along the axis for a nine-patch, else the whole texture.
uint32_t SliderTextureExtent(const Texture* texture, bool horizontal)
{
    // An absent texture counts as 0, so it drops out of the std::max in ComputeWidth and
    // ComputeHeight.
    if (!texture)
        return 0;
    const TextureProperties* const properties = texture->GetProperties();
    const uint32_t block = !properties ? 0 : horizontal ? properties->GetBlockWidth() : properties->GetBlockHeight();
    if (block != 0)
        return 2 * block;
    return horizontal ? texture->GetWidth() : texture->GetHeight();
}

// Text conversion for the buttonTexture property: a name becomes a texture through GetTexture and
// goes back through Registration::TextureName.
struct SliderTextureConversion
{
    static const Texture* FromString(const std::string& text) { return GetTexture(text); }
    static std::string ToString(const Texture* texture) { return Registration::TextureName(texture); }
};

// Passes the format property through unchanged both ways, since its stored form already is the
// text.
struct SliderStringConversion
{
    static std::string FromString(const std::string& text) { return text; }
    static std::string ToString(const std::string& text) { return text; }
};

} // namespace

Slider::Slider()
{
    // Goes through the setter and not just the field's default, so that the vertical stretch is
    // set as well.
    SetOrientation(0);
    SetPressable(true);
    SetScrollable(true);
    const XMLVocabulary& words = XMLVocabulary::Get();
    // The pressed handler is given the position, the drag handler ignores its arguments because
    // OnDrag reads the mouse device, and the wheel handler finds its amount in the last argument.
    ConnectXYMouseButton(words.pressedSignal, [this](Widget*, int32_t x, int32_t y, int32_t) { OnPressed(x, y); });
    ConnectXYMouseButton(words.dragSignal, [this](Widget*, int32_t, int32_t, int32_t) { OnDrag(); });
    ConnectXYMouseButton(words.mouseWheelSignal,
                         [this](Widget*, int32_t, int32_t, int32_t amount) { OnMouseWheel(amount); });
}

Slider::~Slider()
{
    decrementButton = nullptr;
    incrementButton = nullptr;
    buttonTexture = nullptr;
}

// Rounds wanted to the nearest whole step counted from the minimum, then holds it between the
// limits. With limits 0 and 100, a step of 30 and 50 wanted, the quotient is 1.67, the floor of
// 2.17 is 2, and 60 is shown. wanted stays untouched, so a later change of range or step starts
// again from the request and not from a rounded number.
void Slider::UpdateValue()
{
    const float range = maximum - minimum;
    // A step wider than the range shrinks to the range, which leaves the two limits as the only
    // stops.
    const float step = singleStep <= range ? singleStep : range;
    const float quotient = (wanted - minimum) / step;
    const float n = std::floor(quotient + 0.5f);
    const float candidate = n * step + minimum;
    // NaN (a zero range) fails both tests: the minimum, then the maximum test.
    float shown = candidate > minimum ? candidate : minimum;
    // The maximum is tested last, so it wins when the limits are in the wrong order.
    shown = maximum > shown ? shown : maximum;
    // An unchanged value sends no signal. This also lets the exchange between a spin box's line
    // edit and its slider come to rest, as each passes its changes to the other.
    if (shown == value)
        return;
    // Value and rectangle are both current before the signal goes out, so a listener may read
    // either.
    value = shown;
    UpdateButtonRect();
    NotifyChanged();
}

// Turns value into the button's rectangle, in the coordinates of GetGeometry. The fraction f runs
// from 0 at the minimum, which lies left or on top, to 1 at the maximum, and is applied to the
// free track: the track less the button's own length. DragTo does the reverse.
void Slider::UpdateButtonRect()
{
    const float range = maximum - minimum;
    // A range below 0.0001 is not divided by. With equal limits the difference below is 0, and the
    // button rests at the start.
    const float k = range < 0.0001f ? 1.0f : 1.0f / range;
    const float f = (value - minimum) * k;
    const WidgetRect geometry = GetEffectiveGeometry();
    const bool horizontal = orientation == 1;
    float textureLength = 0.0f;
    float track = 0.0f;
    if (buttonTexture) {
        textureLength = static_cast<float>(horizontal ? buttonTexture->GetWidth() : buttonTexture->GetHeight());
        track = static_cast<float>(horizontal ? geometry.width : geometry.height);
    }
    float length = textureLength;
    if (proportional) {
        // A range of 100, a page step of 10 and a track of 220 give 10 / 110 of the track, which
        // is 20. The texture's own length is the least the button shrinks to.
        const float share = pageStep / (range + pageStep) * track;
        if (share > textureLength)
            length = share;
    }
    // With a track of 220, a length of 20 and f at 0.25 this rounds 50.5, which the default
    // rounding mode takes to the even 50.
    const long offset = std::lrint((track - length) * f + 0.5f);
    const long rounded = std::max(0L, std::lrint(length));
    const WidgetRect& position = GetGeometry();
    if (horizontal) {
        buttonRect.x = static_cast<int32_t>(position.x + offset);
        buttonRect.y = position.y;
        buttonRect.width = static_cast<uint32_t>(rounded);
        buttonRect.height = geometry.height;
    } else {
        buttonRect.x = position.x;
        buttonRect.y = static_cast<int32_t>(position.y + offset);
        buttonRect.width = geometry.width;
        buttonRect.height = static_cast<uint32_t>(rounded);
    }
}

// Marks the value as set, so that SetValueIfNotSetByUser no longer replaces it. The request is
// stored uncut: 150 asked under a maximum of 100 shows 100, and shows 150 once the maximum becomes
// 200.
void Slider::AskValue(float asked)
{
    setByUser |= eValueSet;
    wanted = asked;
    UpdateValue();
}

void Slider::SetValue(float asked)
{
    AskValue(asked);
}

void Slider::SetValueIfNotSetByUser(float asked)
{
    if (setByUser & eValueSet)
        return;
    wanted = asked;
    UpdateValue();
}

// UpdateValue moves the button only when value changes, but the button's place and length depend
// on the limits too, so a changed limit needs its own UpdateButtonRect.
void Slider::StoreMinimum(float newValue)
{
    const float previous = minimum;
    minimum = newValue;
    UpdateValue();
    if (previous != newValue)
        UpdateButtonRect();
}

void Slider::SetMinValue(float newValue)
{
    setByUser |= eMinimumSet;
    StoreMinimum(newValue);
}

void Slider::SetMinValueIfNotSetByUser(float newValue)
{
    if (!(setByUser & eMinimumSet))
        StoreMinimum(newValue);
}

void Slider::StoreMaximum(float newValue)
{
    const float previous = maximum;
    maximum = newValue;
    UpdateValue();
    if (previous != newValue)
        UpdateButtonRect();
}

void Slider::SetMaxValue(float newValue)
{
    setByUser |= eMaximumSet;
    StoreMaximum(newValue);
}

void Slider::SetMaxValueIfNotSetByUser(float newValue)
{
    if (!(setByUser & eMaximumSet))
        StoreMaximum(newValue);
}

// The step decides the rounding, so value may move to another stop. pageStep is left alone: the
// two are compared only in StorePageStep.
void Slider::StoreStep(float newValue)
{
    // A NaN fails the test too.
    singleStep = newValue > kSmallestStep ? newValue : kSmallestStep;
    UpdateValue();
}

void Slider::SetStep(float newValue)
{
    setByUser |= eSingleStepSet;
    StoreStep(newValue);
}

void Slider::SetStepIfNotSetByUser(float newValue)
{
    if (!(setByUser & eSingleStepSet))
        StoreStep(newValue);
}

// Keeps a page at least as long as the single step in force at the time of the call. Pages take no
// part in rounding, so value needs no update, but a proportional button changes its length.
void Slider::StorePageStep(float newValue)
{
    const float previous = pageStep;
    pageStep = newValue > singleStep ? newValue : singleStep;
    if (pageStep != previous)
        UpdateButtonRect();
}

void Slider::SetPageStep(float newValue)
{
    setByUser |= ePageStepSet;
    StorePageStep(newValue);
}

void Slider::SetPageStepIfNotSetByUser(float newValue)
{
    if (!(setByUser & ePageStepSet))
        StorePageStep(newValue);
}

void Slider::SetWrapping(bool newValue)
{
    setByUser |= eWrappingSet;
    wrapping = newValue;
}

void Slider::SetWrappingIfNotSetByUser(bool newValue)
{
    if (!(setByUser & eWrappingSet))
        wrapping = newValue;
}

void Slider::SetFormat(const std::string& newValue)
{
    setByUser |= eFormatSet;
    format = newValue;
}

void Slider::SetFormatIfNotSetByUser(const std::string& newValue)
{
    if (!(setByUser & eFormatSet))
        format = newValue;
}

// The button's rectangle is not touched here; it follows at the next UpdateButtonRect, for
// instance from FinishLayout.
void Slider::SetOrientation(uint32_t newValue)
{
    orientation = newValue == 1 ? 1 : 0;
    SetHStretch(orientation == 1 ? 1 : 0);
    SetVStretch(orientation == 1 ? 0 : 1);
}

void Slider::SetButtonTexture(const Texture* texture)
{
    buttonTexture = texture;
    const TextureProperties* const properties = texture ? texture->GetProperties() : nullptr;
    // A block size on either axis is enough to let the button grow with the page step; otherwise
    // it keeps the texture's length.
    proportional = properties && (properties->GetBlockWidth() != 0 || properties->GetBlockHeight() != 0);
    UpdateButtonRect();
}

uint32_t Slider::GetButtonSize() const
{
    return orientation == 1 ? buttonRect.width : buttonRect.height;
}

// Steps from the shown value, not from wanted. The exact comparison with maximum can hold because
// UpdateValue stores the limit itself whenever it cuts a number off.
void Slider::StepUp()
{
    if (!IsEnabled())
        return;
    AskValue(wrapping && value == maximum ? minimum : value + singleStep);
}

void Slider::StepDown()
{
    if (!IsEnabled())
        return;
    AskValue(wrapping && value == minimum ? maximum : value - singleStep);
}

// A negative count pages towards the minimum; a fractional one is rounded to a step by
// UpdateValue.
void Slider::StepPages(float pages)
{
    AskValue(pageStep * pages + value);
}

// Takes a position relative to the slider and shifts it by the slider's own, because buttonRect is
// kept in those coordinates. For a button at 50 with length 20, 49 pages down, 71 pages up, and 50
// to 70 takes hold of the button. The sums are 64 bits wide so that they cannot overflow.
void Slider::OnPressed(int32_t x, int32_t y)
{
    const WidgetRect& position = GetGeometry();
    const int64_t px = int64_t(x) + position.x;
    const int64_t py = int64_t(y) + position.y;
    const bool horizontal = orientation == 1;
    const int64_t p = horizontal ? px : py;
    const int64_t start = horizontal ? buttonRect.x : buttonRect.y;
    const int64_t length = horizontal ? buttonRect.width : buttonRect.height;
    if (p < start) {
        AskValue(value - pageStep);
    } else if (p > start + length) {
        StepPages(1.0f);
    } else if (horizontal) {
        // DragTo subtracts this grip, so the button does not jump to bring its edge under the
        // mouse.
        grabOffsetX = static_cast<int32_t>(p - start);
    } else {
        grabOffsetY = static_cast<int32_t>(p - start);
    }
}

// Starts from the mouse device's position, mirrors x while it is still global, and only then
// converts to the slider's coordinates. Without a device manager it starts from 0, 0.
void Slider::OnDrag()
{
    int32_t x = 0;
    int32_t y = 0;
    if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance()) {
        x = devices->GetMouse().GetX();
        y = devices->GetMouse().GetY();
    }
    if (const WindowHandler* const gui = WindowHandler::PeekInstance())
        x = gui->MirrorX(x);
    GlobalToLocal(x, y);
    DragTo(x, y);
}

// Turns a mouse position back into a value. With a track of 220, a button of 20, a grip of 5 and
// the mouse at 105, f is 100 / 200, so limits of 0 and 100 give 50.
void Slider::DragTo(int32_t localX, int32_t localY)
{
    const WidgetRect geometry = GetEffectiveGeometry();
    const bool horizontal = orientation == 1;
    const uint32_t button = horizontal ? buttonRect.width : buttonRect.height;
    const uint32_t track = horizontal ? geometry.width : geometry.height;
    float f = 0.0f;
    // A button that fills the track has nowhere to go, so the minimum is asked for. The test also
    // keeps the unsigned difference below from being zero or wrapping round.
    if (button < track) {
        // The button may have changed its length since it was gripped, so the grip is held within
        // the present one.
        const int64_t grab = std::clamp<int64_t>(horizontal ? grabOffsetX : grabOffsetY, 0, button);
        const int64_t local = horizontal ? localX : localY;
        f = static_cast<float>(local - grab) / static_cast<float>(track - button);
    }
    // f leaves 0 to 1 when the mouse passes the ends of the track; UpdateValue cuts the result.
    AskValue(minimum + (maximum - minimum) * f);
}

void Slider::OnMouseWheel(int32_t amount)
{
    if (!IsEnabled())
        return;
    // With a single step of 1 and a factor of 3, an amount of 1 adds 3. A negative factor turns
    // the direction round.
    AskValue(singleStep * static_cast<float>(amount) * wheelFactor + value);
}

// Takes the larger of the button's and the frame's extent; the width passed in plays no part.
void Slider::ComputeWidth(uint32_t)
{
    const FrameTextureSet* const set = GetCurrentTextureSet();
    const uint32_t frame = SliderTextureExtent(set ? set->GetDefaultTexture() : nullptr, true);
    SetClampedWidth(std::max(SliderTextureExtent(buttonTexture, true), frame));
}

void Slider::ComputeHeight(uint32_t)
{
    const FrameTextureSet* const set = GetCurrentTextureSet();
    const uint32_t frame = SliderTextureExtent(set ? set->GetDefaultTexture() : nullptr, false);
    SetClampedHeight(std::max(SliderTextureExtent(buttonTexture, false), frame));
}

// The base class goes first, so that the button is placed from the geometry it leaves behind.
void Slider::FinishLayout()
{
    Frame::FinishLayout();
    UpdateButtonRect();
}

void Slider::Draw()
{
    Frame::Draw();
    if (buttonTexture)
        RenderTexture(buttonTexture, buttonRect, GetCurrentColor());
}

// Writes the fields directly, so no change is signalled and the button's rectangle is not
// recomputed here. Properties whose bit is set keep their values; texture, orientation and wheel
// factor have no bit and are reset regardless.
void Slider::ResetToDefaults()
{
    Frame::ResetToDefaults();
    buttonTexture = nullptr;
    // Straight into the field: the stretch stays.
    orientation = 0;
    proportional = false;
    wheelFactor = 3.0f;
    if (!(setByUser & eSingleStepSet))
        singleStep = 1.0f;
    if (!(setByUser & ePageStepSet))
        pageStep = 10.0f;
    if (!(setByUser & eMinimumSet))
        minimum = 0.0f;
    if (!(setByUser & eWrappingSet))
        wrapping = false;
    if (!(setByUser & eMaximumSet))
        maximum = 100.0f;
    if (!(setByUser & eValueSet))
        value = 0.0f;
}

std::string Slider::FormatValue() const
{
    if (!format.empty()) {
        // Boost.Format throws for a malformed directive and also when the directives do not match
        // the single argument; format_error is the base of both. A format of %.2f turns 1.5 into
        // 1.50.
        try {
            return (boost::format(format) % value).str();
        } catch (const boost::io::format_error& error) {
            SYS_LOG_ERROR(logger, "Slider", "Slider format \"%s\" refused: %s", format.c_str(), error.what());
        }
    }
    char text[32];
    // Nine significant digits are enough to read the same float back.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

void Slider::UpdateLineEditText(LineEdit* lineEdit)
{
    if (lineEdit)
        lineEdit->SetEditText(FormatValue());
}

// Takes typed text into the value. Empty text asks for 0, which the limits may still move; text
// that is not a number is logged and leaves the value as it was.
void Slider::OnSpinBoxLineEditChanged(Widget* sender)
{
    LineEdit* const lineEdit = dynamic_cast<LineEdit*>(sender);
    if (!lineEdit || lineEdit->GetReadOnly())
        return;
    const std::string text = lineEdit->GetEditText();
    if (text.empty()) {
        SetValue(0.0f);
    } else {
        try {
            SetValue(boost::lexical_cast<float>(text));
        } catch (const boost::bad_lexical_cast& error) {
            SYS_LOG_ERROR(logger, "Slider", "boost::bad_lexical_cast: %s", error.what());
        }
    }
    // Needed besides the changed signal: 7.4 typed with a step of 1 gives 7, and if 7 was shown
    // already no signal comes, yet the text must return to 7. It also replaces text that was
    // refused.
    UpdateLineEditText(lineEdit);
}

// Makes the arrow in the slider's parent, as a sibling of the slider. Returns null when an
// argument is missing or the element yields no ToolButton.
ToolButton* Slider::CreateArrowButton(ParsedXML* context, Slider* slider, const XML::Element* value)
{
    if (!context || !slider || !value)
        return nullptr;
    Widget* const made = context->PrivateCreateWidget(value, dynamic_cast<Container*>(slider->GetParent()));
    if (!made)
        return nullptr;
    made->StyleApplied();
    auto* const button = dynamic_cast<ToolButton*>(made);
    if (!button) {
        // Nothing holds another kind of widget: it would only leak.
        delete made;
        return nullptr;
    }
    button->CopyChangeCounter(*slider);
    button->SetFocusable(false);
    return button;
}

// A failed creation leaves the present button in place; the result is false either way.
bool Slider::ReadDecrementButton(ParsedXML* context, Slider* slider, const XML::Element* value)
{
    if (ToolButton* const button = CreateArrowButton(context, slider, value))
        slider->decrementButton = button;
    return false;
}

bool Slider::ReadIncrementButton(ParsedXML* context, Slider* slider, const XML::Element* value)
{
    if (ToolButton* const button = CreateArrowButton(context, slider, value))
        slider->incrementButton = button;
    return false;
}

void Slider::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    // The widget's methods, not the frame's.
    Widget::RegisterClassLuaMethods(methods);
    // Scripts get the setters that mark a property as set, so a value from Lua outlasts a later
    // one from XML.
    LuaMethods::Register(methods, "SetValue", &Slider::SetValue);
    LuaMethods::Register(methods, "GetValue", &Slider::GetValue);
    LuaMethods::Register(methods, "Value", &Slider::GetValue);
    LuaMethods::Register(methods, "SetMinimum", &Slider::SetMinValue);
    LuaMethods::Register(methods, "GetMinimum", &Slider::GetMinValue);
    LuaMethods::Register(methods, "SetMaximum", &Slider::SetMaxValue);
    LuaMethods::Register(methods, "GetMaximum", &Slider::GetMaxValue);
    LuaMethods::Register(methods, "SetStep", &Slider::SetStep);
    LuaMethods::Register(methods, "GetStep", &Slider::GetSingleStep);
    LuaMethods::Register(methods, "SetPageStep", &Slider::SetPageStep);
    LuaMethods::Register(methods, "GetPageStep", &Slider::GetPageStep);
    LuaMethods::Register(methods, "SetWrapping", &Slider::SetWrapping);
    LuaMethods::Register(methods, "IsWrapping", &Slider::IsWrapping);
    LuaMethods::Register(methods, "SetFormat", &Slider::SetFormat);
    LuaMethods::Register(methods, "GetFormat", &Slider::GetFormatCopy);
    LuaMethods::Register(methods, "GetButtonSize", &Slider::GetButtonSize);
}

void Slider::RegisterXMLProperties()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using namespace Registration;
    using S = Slider;
    SliderFactory& r = *SliderFactory::Instance();
    // Only the policy's type matters: the object passed in carries it to the lambda, which
    // registers that type's two functions.
    auto add = [&r](const char* name, auto policy) {
        using P = decltype(policy);
        r.AddProperty<S>(name, &P::SetByXml, &P::WriteToXml);
    };
    add("buttonTexture",
        GuiBasePropertyPolicy<S, const Texture*, &S::SetButtonTexture, &S::GetButtonTexture, ePixmapKind,
                              GuiBasePropertyStringPolicy<S, const Texture*, &S::SetButtonTexture,
                                                          &S::GetButtonTexture, SliderTextureConversion>>());
    // Minimum, maximum and value may come in any order, because wanted keeps the raw request until
    // the limits are known.
    add("minimum", GuiBasePropertyPolicy<S, FloatNumberOrDoubleTag, &S::SetMinValueIfNotSetByUser, &S::GetMinValue,
                                         eDoubleKind>());
    add("maximum", GuiBasePropertyPolicy<S, FloatNumberOrDoubleTag, &S::SetMaxValueIfNotSetByUser, &S::GetMaxValue,
                                         eDoubleKind>());
    add("value",
        GuiBasePropertyPolicy<S, FloatNumberOrDoubleTag, &S::SetValueIfNotSetByUser, &S::GetValue, eDoubleKind>());
    add("singleStep", GuiBasePropertyPolicy<S, FloatNumberOrDoubleTag, &S::SetStepIfNotSetByUser,
                                            &S::GetSingleStep, eDoubleKind>());
    add("pageStep", GuiBasePropertyPolicy<S, FloatNumberOrDoubleTag, &S::SetPageStepIfNotSetByUser,
                                          &S::GetPageStep, eDoubleKind>());
    add("wrapping", GuiBasePropertyPolicy<S, bool, &S::SetWrappingIfNotSetByUser, &S::IsWrapping, eBoolKind>());
    add("format", GuiBasePropertyPolicy<S, std::string, &S::SetFormatIfNotSetByUser, &S::GetFormatCopy, eStringKind,
                                        GuiBasePropertyStringPolicy<S, std::string, &S::SetFormatIfNotSetByUser,
                                                                    &S::GetFormatCopy, SliderStringConversion>>());
    add("orientation", GuiBasePropertyPolicy<S, OrientationTag, &S::SetOrientation, &S::GetOrientation, eEnumKind>());
    // The arrows have a reader but no writer.
    r.AddProperty<S>("sliderDecrButton", &S::ReadDecrementButton, nullptr);
    r.AddProperty<S>("sliderIncrButton", &S::ReadIncrementButton, nullptr);
}

namespace {

// The styles of the file's sheets under that name whose class is one of the
// register's class names.
void ApplySheetStyles(ParsedXML* context, AbstractResource* resource, const std::string& styleName,
                      const std::vector<std::string>& classNames)
{
    if (!context || !resource)
        return;
    // Goes through the whole list, so each sheet with a matching style is applied, in list order.
    for (implementation::XMLResourceContainer* sheet : context->GetStyleList()) {
        implementation::AbstractStyle* const style = sheet ? sheet->FindStyle(styleName) : nullptr;
        if (style && std::find(classNames.begin(), classNames.end(), style->GetClassName()) != classNames.end())
            style->Apply(context, resource);
    }
}

} // namespace

void StyleNewBox(ParsedXML* context, LayoutBox* box)
{
    if (dynamic_cast<LayoutHBox*>(box))
        ApplySheetStyles(context, box, std::string(), HBoxLayoutRegister::Instance()->GetClassNames());
    else if (dynamic_cast<LayoutVBox*>(box))
        ApplySheetStyles(context, box, std::string(), VBoxLayoutRegister::Instance()->GetClassNames());
}

void StyleNewContainer(ParsedXML* context, Container* container)
{
    if (container)
        ApplySheetStyles(context, container, container->GetStyleName(), ContainerRegister::Instance()->GetClassNames());
}

// Builds the slider first, because reading its properties is what yields the arrows. Without
// arrows the slider itself is returned; otherwise a container holding arrows and slider takes its
// place.
Widget* ScrollbarFactory::Create(ParsedXML* context, Container* parent, const XML::Element* element)
{
    Slider* const slider = dynamic_cast<Slider*>(SliderScrollBarFactory::Instance()->Create(context, parent, element));
    if (!slider)
        return nullptr;
    ToolButton* const decrement = slider->GetDecrementButton();
    ToolButton* const increment = slider->GetIncrementButton();
    if (!decrement && !increment)
        return slider;
    Container* const container = new Container;
    if (parent)
        container->SetParent(parent);
    container->SetDocument(context);
    StyleNewContainer(context, container);
    LayoutBox* box = nullptr;
    if (slider->GetOrientation() == 1) {
        container->SetHStretch(1);
        box = new LayoutHBox;
    } else {
        container->SetVStretch(1);
        box = new LayoutVBox;
    }
    StyleNewBox(context, box);
    // Set after the styles, so that a sheet's margin or spacing does not part the arrows from the
    // track.
    box->SetMargin(0);
    box->SetSpacing(0);
    container->SetLayout(box);
    const XMLVocabulary& words = XMLVocabulary::Get();
    // A slider deleted before its arrows takes their connections with it.
    auto connectArrow = [slider, &words](ToolButton* button, void (Slider::*step)()) {
        // The step handler holds the slider as a bare pointer, so the slider's destroyed signal
        // must cut it. Disconnecting is harmless in Boost.Signals2 if the button went first.
        const boost::signals2::connection connection = button->ConnectXYMouseButton(
            words.pressedSignal, [slider, step](Widget*, int32_t, int32_t, int32_t) { (slider->*step)(); });
        slider->Connect(words.destroyedSignal, [connection](Widget*) { connection.disconnect(); });
    };
    if (decrement) {
        connectArrow(decrement, &Slider::StepDown);
        box->AddWidget(decrement);
    }
    // The order of the AddWidget calls is the order in the row or column: decrement, slider,
    // increment.
    box->AddWidget(slider);
    if (increment) {
        connectArrow(increment, &Slider::StepUp);
        box->AddWidget(increment);
    }
    return container;
}

} // namespace GUI
