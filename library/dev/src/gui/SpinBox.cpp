/*
 * Builds a spin box from a slider that holds the number, a line edit that shows it and two
 * optional arrow buttons. The factory creates the parts, lays out line edit and arrows, and
 * connects them: typed text goes to the slider, a changed value comes back as text, and an arrow
 * press steps the slider. The handlers reach the parts through the spin box, whose pointers become
 * null when a part is destroyed, so the methods test them before use.
 */
#include "library/dev/src/gui/SpinBox.h"

#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/Slider.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/gui/Container.h"

namespace GUI {

namespace {

std::string SpinBoxElementText(const XML::Element* element)
{
    return element ? element->GetXml() : std::string();
}

// The returned 1 tells Lua how many results were pushed.
int SpinBoxGetSliderLua(SpinBox& spinBox, lua_State* L)
{
    PushWidgetToLua(L, spinBox.GetSlider());
    return 1;
}

int SpinBoxGetLineEditLua(SpinBox& spinBox, lua_State* L)
{
    PushWidgetToLua(L, spinBox.GetLineEdit());
    return 1;
}

} // namespace

namespace {

// Creates the factory on the first call and keeps it in the caller's static pointer, so each class
// name has its own. The registration is repeated on every call, which also reaches a widget
// register that did not exist earlier.
SpinBoxFactory* BuildSpinBoxFactory(SpinBoxFactory*& built, const char* name)
{
    SliderFactory* const base = SliderFactory::Instance();
    if (!built) {
        built = new SpinBoxFactory(base);
        built->SetName(name);
    }
    built->EnterIntoWidgetRegister();
    if (WidgetRegister* const classes = WidgetRegister::PeekInstance())
        classes->RegisterFactory(built->GetName(), static_cast<XMLAbstractFactory<Widget>*>(built));
    return built;
}

} // namespace

SpinBoxFactory* SpinBoxFactory::Instance()
{
    static SpinBoxFactory* built = nullptr;
    return BuildSpinBoxFactory(built, "QSpinBox");
}

SpinBoxFactory* SpinBoxFactory::DoubleInstance()
{
    static SpinBoxFactory* built = nullptr;
    return BuildSpinBoxFactory(built, "QDoubleSpinBox");
}

// connections is emptied before the part pointers are cleared: the handlers made in
// SpinBoxFactory::Create hold the spin box as a bare pointer and read those two.
SpinBox::~SpinBox()
{
    connections.clear();
    lineEdit = nullptr;
    slider = nullptr;
}

void SpinBox::PreReadProperties(ParsedXML* document, const XML::Element* element)
{
    Widget::PreReadProperties(document, element);
}

void SpinBox::ResetToDefaults()
{
    Container::ResetToDefaults();
    if (slider)
        slider->ResetToDefaults();
    if (lineEdit)
        lineEdit->ResetToDefaults();
}

// Calls the Widget version directly, then passes the styles on to the parts.
void SpinBox::ApplyStyleLayers()
{
    Widget::ApplyStyleLayers();
    if (slider)
        slider->ApplyStyleLayers();
    if (lineEdit)
        lineEdit->ApplyStyleLayers();
}

// Gives the text of the line edit, not a formatted value; without a line edit it is empty.
std::string SpinBox::GetText() const
{
    return lineEdit ? lineEdit->GetTextValue() : std::string();
}

void SpinBox::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    Container::RegisterClassLuaMethods(methods);
    LuaMethods::Register(methods, "GetText", &SpinBox::GetText);
    LuaMethods::RegisterRaw<SpinBox>(methods, "GetSlider", &SpinBoxGetSliderLua);
    LuaMethods::RegisterRaw<SpinBox>(methods, "GetLineEdit", &SpinBoxGetLineEditLua);
}

// Creates both parts inside the new spin box from their child elements. A missing element is
// passed on as null, and the other overload then decides whether the parts suffice.
Widget* SpinBoxFactory::Create(ParsedXML* context, Container* parent, const XML::Element* element)
{
    SYS_LOG_INFO(logger, "SpinBoxFactory", "SpinBoxFactory::Create: xml= %s", SpinBoxElementText(element).c_str());
    SpinBox* const spinBox = new SpinBox;
    if (parent)
        spinBox->SetParent(parent);
    spinBox->SetDocument(context);
    // A re-style of the spin box re-reads its parts (its own element is not).
    spinBox->SetStyleApplier(new ObjectStyleApplier<Container, ContainerRegister>(spinBox, ContainerRegister::Instance()));
    const XML::Element* const sliderElement = element ? element->FindChild("spinboxslider") : nullptr;
    const XML::Element* const lineEditElement = element ? element->FindChild("spinboxlineedit") : nullptr;
    Slider* const slider = dynamic_cast<Slider*>(SliderSpinBoxInstance()->Create(context, spinBox, sliderElement));
    LineEdit* const lineEdit =
        dynamic_cast<LineEdit*>(LineEditFactory::Instance()->Create(context, spinBox, lineEditElement));
    spinBox->PreReadProperties(context, element);
    return Create(spinBox, context, element, slider, lineEdit);
}

Widget* SpinBoxFactory::Create(SpinBox* spinBox, ParsedXML* context, const XML::Element* element, Slider* slider,
                               LineEdit* lineEdit)
{
    // A slider is required, a line edit is not. Deleting a null line edit or spin box does
    // nothing, so neither needs a test.
    if (!slider) {
        SYS_LOG_ERROR(logger, "SpinBoxFactory", "SpinBoxFactory::Create FAILED (NULL slider); xml= %s",
                      SpinBoxElementText(element).c_str());
        // In no list yet: nothing else would free it.
        delete lineEdit;
        delete spinBox;
        return nullptr;
    }
    if (!spinBox)
        return nullptr;
    // The spin box takes over the slider's stretch, so this must be read before the slider's own
    // is overwritten with 1 below.
    spinBox->SetHStretch(slider->GetHStretch());
    spinBox->SetVStretch(slider->GetVStretch());
    // The slider becomes a child but is not added to the row, which receives just the line edit
    // and the arrows.
    spinBox->InsertAt(spinBox->GetNumberOfChildren(), slider);
    slider->SetHStretch(1);
    slider->SetVStretch(1);
    // Replaces the slider's default factor of 3: one wheel unit now moves one single step, in the
    // opposite direction.
    slider->SetWheelFactor(-1.0f);
    slider->ClearAppearanceIfNotSetByUser();
    spinBox->slider = slider;
    slider->CopyChangeCounter(*spinBox);

    LayoutHBox* const row = new LayoutHBox;
    StyleNewBox(context, row);
    spinBox->SetLayout(row);
    const XMLVocabulary& words = XMLVocabulary::Get();
    // The parts reach each other through the spin box, which forgets a part
    // that is deleted first.
    spinBox->Keep(slider->Connect(words.destroyedSignal, [spinBox](Widget*) { spinBox->slider = nullptr; }));
    if (lineEdit) {
        spinBox->lineEdit = lineEdit;
        spinBox->Keep(
            lineEdit->Connect(words.destroyedSignal, [spinBox](Widget*) { spinBox->lineEdit = nullptr; }));
        lineEdit->CopyChangeCounter(*spinBox);
        lineEdit->AlignTextRight();
        spinBox->Keep(lineEdit->Connect(words.visibleTextChangedSignal, [spinBox](Widget* sender) {
            if (spinBox->slider)
                spinBox->slider->OnSpinBoxLineEditChanged(sender);
        }));
        row->AddWidget(lineEdit);
        // The way back from value to text. The circle with the handler above ends because
        // UpdateValue sends no signal for an unchanged value.
        spinBox->Keep(slider->Connect(words.changedSignal, [spinBox] {
            if (spinBox->slider)
                spinBox->slider->UpdateLineEditText(spinBox->lineEdit);
        }));
        // Shows the starting value, for which no changed signal has reached the line edit.
        slider->UpdateLineEditText(lineEdit);
        ToolButton* const increment = slider->GetIncrementButton();
        ToolButton* const decrement = slider->GetDecrementButton();
        if (increment || decrement) {
            LayoutVBox* const column = new LayoutVBox;
            column->SetHorizontalAlignment(2);
            column->SetVerticalAlignment(2);
            row->AddItem(column);
            // The increment button comes first and so is added to the column ahead of the
            // decrement button; a missing one is skipped.
            for (ToolButton* const button : {increment, decrement}) {
                if (!button)
                    continue;
                const bool up = button == increment;
                // Connected before the stepping handler. Boost.Signals2 calls slots in the order
                // of connection by default, so the line edit is left and refocused before the
                // value moves.
                spinBox->Keep(button->ConnectXYMouseButton(
                    words.pressedSignal, [spinBox](Widget*, int32_t, int32_t, int32_t) {
                        if (spinBox->lineEdit)
                            spinBox->lineEdit->LeaveAndRefocus();
                    }));
                spinBox->Keep(button->ConnectXYMouseButton(
                    words.pressedSignal, [spinBox, up](Widget*, int32_t, int32_t, int32_t) {
                        if (!spinBox->slider)
                            return;
                        if (up)
                            spinBox->slider->StepUp();
                        else
                            spinBox->slider->StepDown();
                    }));
                column->AddWidget(button);
            }
        }
    }
    // Comes last, when the layout and the parts are already in place.
    StyleNewContainer(context, spinBox);
    return spinBox;
}

} // namespace GUI
