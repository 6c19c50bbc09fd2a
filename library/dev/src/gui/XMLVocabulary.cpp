#include "library/dev/src/gui/XMLVocabulary.h"

namespace GUI {

XMLVocabulary::XMLVocabulary()
    : valueTags{"string", "font", "pixmap", "sound", "set", "enum", "bool", "number", "double"},
      // "disabled_double_clicked()" has the shape of its enabled twin on
      // both the emitting and the connecting side.
      signalShapes{
          {mouseMoveSignal, ePosition},
          {clickedSignal, eMouseButton},
          {disabledClickedSignal, eMouseButton},
          {pressedSignal, ePositionAndButton},
          {releasedSignal, ePositionAndButton},
          {dragSignal, ePositionAndButton},
          {doubleClickedSignal, ePositionAndButton},
          {disabledDoubleClickedSignal, ePositionAndButton},
          {mouseWheelSignal, ePositionAndButton},
          {pressedOutsideSignal, eTwoWidgets},
          {animateSignal, eTime},
          {droppedFileSignal, eText},
      }
{
}

const XMLVocabulary& XMLVocabulary::Get()
{
    // Never destroyed: widgets torn down by static destructors still emit
    // "destroyed()" by its name.
    static const XMLVocabulary* const vocabulary = new XMLVocabulary;
    return *vocabulary;
}

int XMLVocabulary::GetSignalShape(const std::string& signalName) const
{
    const auto found = signalShapes.find(signalName);
    return found == signalShapes.end() ? ePlain : found->second;
}

} // namespace GUI
