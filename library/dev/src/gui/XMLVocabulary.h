#pragma once

#include <array>
#include <string>
#include <unordered_map>

namespace GUI {

// The GUI's fixed strings, built once and never changed: file versions, the
// class names the registers go by, enumeration and texture kind names, the
// signal names, and the shape of the arguments a signal's Lua slots get.
class XMLVocabulary
{
public:
    // What a connected Lua function receives.
    enum SignalShape
    {
        ePlain = 0,
        ePosition = 1,
        eMouseButton = 2,
        ePositionAndButton = 3,
        eTwoWidgets = 4,
        eTime = 5,
        eText = 6,
    };

    // The nine value elements of properties, by kind.
    static constexpr std::size_t kValueTagCount = 9;

    XMLVocabulary();
    XMLVocabulary(const XMLVocabulary&) = delete;
    XMLVocabulary& operator=(const XMLVocabulary&) = delete;

    // The process's one vocabulary, built on first use.
    static const XMLVocabulary& Get();

    // The shape of a signal's slots; 0 for a name not in the table.
    int GetSignalShape(const std::string& signalName) const;

    // Versions: screen files, resource collections.
    const std::string screenFileVersion{"5.0"};
    const std::string resourceFileVersion{"1.0"};

    // Qt Designer classes.
    const std::string qDialog{"QDialog"};
    const std::string qWidget{"QWidget"};
    const std::string qMainWindow{"QMainWindow"};
    const std::string qGridLayout{"QGridLayout"};
    const std::string qHBoxLayout{"QHBoxLayout"};
    const std::string qVBoxLayout{"QVBoxLayout"};
    const std::string qPushButton{"QPushButton"};
    const std::string qToolButton{"QToolButton"};
    const std::string qLabel{"QLabel"};
    const std::string qLineEdit{"QLineEdit"};
    const std::string qCheckBox{"QCheckBox"};
    const std::string qRadioButton{"QRadioButton"};
    const std::string qScrollArea{"QScrollArea"};
    const std::string qScrollBar{"QScrollBar"};
    const std::string qSpinBox{"QSpinBox"};
    const std::string qDoubleSpinBox{"QDoubleSpinBox"};
    const std::string qProgressBar{"QProgressBar"};

    // Own classes.
    const std::string graph{"Graph"};
    const std::string circularLayout{"CircularLayout"};
    const std::string video{"Video"};
    const std::string reloadableFrame{"ReloadableFrame"};
    const std::string flowLayout{"FlowLayout"};

    // Alignments.
    const std::string alignBottom{"Qt::AlignBottom"};
    const std::string alignCenter{"Qt::AlignCenter"};
    const std::string alignHCenter{"Qt::AlignHCenter"};
    const std::string alignLeft{"Qt::AlignLeft"};
    const std::string alignRight{"Qt::AlignRight"};
    const std::string alignTop{"Qt::AlignTop"};
    const std::string alignVCenter{"Qt::AlignVCenter"};

    // Orientations.
    const std::string vertical{"Qt::Vertical"};
    const std::string horizontal{"Qt::Horizontal"};

    // Scroll-bar policies.
    const std::string scrollBarAlwaysOn{"Qt::ScrollBarAlwaysOn"};
    const std::string scrollBarAlwaysOff{"Qt::ScrollBarAlwaysOff"};
    const std::string scrollBarAsNeeded{"Qt::ScrollBarAsNeeded"};

    // Size types.
    const std::string sizeFixed{"QSizePolicy::Fixed"};
    const std::string sizeMinimum{"QSizePolicy::Minimum"};
    const std::string sizeMaximum{"QSizePolicy::Maximum"};
    const std::string sizePreferred{"QSizePolicy::Preferred"};
    const std::string sizeMinimumExpanding{"QSizePolicy::MinimumExpanding"};
    const std::string sizeExpanding{"QSizePolicy::Expanding"};
    const std::string sizeIgnored{"QSizePolicy::Ignored"};

    // Texture kinds.
    const std::string singleBlock{"SingleBlock"};
    const std::string tile3x3{"Tile3x3"};
    const std::string discGeometry{"DiscGeometry"};
    const std::string repeatableBlock{"RepeatableBlock"};

    // Signals.
    const std::string animateSignal{"animate()"};
    const std::string addChildSignal{"add_child()"};
    const std::string changedSignal{"changed()"};
    const std::string returnPressedSignal{"return_pressed()"};
    const std::string cursorPosChangedSignal{"cursor_pos_changed()"};
    const std::string visibleTextChangedSignal{"visible_text_changed()"};
    const std::string childGrabFocusSignal{"child_grab_focus()"};
    const std::string clickedSignal{"clicked()"};
    const std::string disabledClickedSignal{"disabled_clicked()"};
    const std::string pushedSignal{"pushed()"};
    const std::string poppedSignal{"popped()"};
    const std::string dataUpdatedSignal{"data_updated()"};
    const std::string enterTextModeSignal{"enter_text_mode()"};
    const std::string focusGrabSignal{"focus_grab()"};
    const std::string focusLoseSignal{"focus_lose()"};
    const std::string leaveTextModeSignal{"leave_text_mode()"};
    const std::string loadedSignal{"loaded()"};
    const std::string mouseEnterSignal{"mouse_enter()"};
    const std::string mouseLeaveSignal{"mouse_leave()"};
    const std::string recomputeLayoutSignal{"recompute_layout()"};
    const std::string removeChildSignal{"remove_child()"};
    const std::string visibilityChangedSignal{"visibility_changed()"};
    const std::string switchCollapsedSignal{"switch_collapsed()"};
    const std::string destroyedSignal{"destroyed()"};
    const std::string endedSignal{"ended()"};
    const std::string showTooltipSignal{"show_tooltip()"};
    const std::string hideTooltipSignal{"hide_tooltip()"};
    const std::string resizedSignal{"resized()"};
    const std::string mouseMoveSignal{"mouse_move()"};
    const std::string pressedSignal{"pressed()"};
    const std::string doubleClickedSignal{"double_clicked()"};
    const std::string disabledDoubleClickedSignal{"disabled_double_clicked()"};
    const std::string pressedOnChildSignal{"pressed_on_child()"};
    const std::string pressedOutsideSignal{"pressed_outside()"};
    const std::string releasedSignal{"released()"};
    const std::string dragSignal{"drag()"};
    const std::string stopDraggingSignal{"stop_dragging()"};
    const std::string mouseWheelSignal{"mouse_wheel()"};
    const std::string droppedFileSignal{"dropped_file()"};

    // Section prefixes of resource collections.
    const std::string fontsPrefix{"/Fonts"};
    const std::string soundsPrefix{"/Sounds"};

    // XML class names of the frame factory and the two root registers.
    const std::string frameClassName{"GUI::Frame"};
    const std::string layoutClassName{"GUI::Layout"};
    const std::string widgetClassName{"GUI::Widget"};

    // Value element tags in kind order: string, font, pixmap, sound, set,
    // enum, bool, number, double.
    const std::array<std::string, kValueTagCount> valueTags;

private:
    const std::unordered_map<std::string, int> signalShapes;
};

} // namespace GUI
