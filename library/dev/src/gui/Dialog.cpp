/*
 * Builds the fixed structure of a dialog and swaps its content for a widget loaded from a
 * document. The constructor puts a background frame straight into the root container and a content
 * container into the root's box. LoadWidget then reuses the content's layout item as a lasting
 * place: a wrapper goes in first, and a loaded container replaces it. The content pointer follows
 * whatever holds that place, because the next load finds the place through it.
 */
#include "library/dev/src/gui/Dialog.h"

#include <algorithm>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/Style.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/XMLVocabulary.h"

namespace GUI {

namespace {

// A box that never stretches: the root container's layout.
LayoutVBox* NewFixedBox()
{
    LayoutVBox* const box = new LayoutVBox;
    box->SetHorizontalStretch(0);
    box->SetVerticalStretch(0);
    return box;
}

// The styles of the document named after the wrapper whose class a
// container takes.
void ApplyWrapperStyles(ParsedXML& document, Container& wrapper)
{
    const std::string& containerClass = XMLVocabulary::Get().qWidget;
    const WidgetRegister* const classes = WidgetRegister::PeekInstance();
    for (implementation::XMLResourceContainer* sheet : document.GetStyleList()) {
        implementation::AbstractStyle* const style = sheet ? sheet->FindStyle(wrapper.GetStyleName()) : nullptr;
        if (!style)
            continue;
        const std::string& styleClass = style->GetClassName();
        // A style fits when its class is the container class itself or one the register says the
        // container class is derived from. With no register only the exact class matches.
        if (styleClass == containerClass || (classes && classes->IsA(containerClass, styleClass)))
            style->Apply(&document, &wrapper);
    }
}

} // namespace

Dialog::Dialog()
{
    implementation::RootContainer& root = GetContent();
    backgroundFrame = new Frame;
    // Inserted ahead of the content, so it comes first in the drawing order.
    root.InsertAt(root.GetChildren() ? root.GetChildren()->size() : 0, backgroundFrame);
    root.SetLayout(NewFixedBox());

    content = new Container;
    // The cast relies on the box set as the root's layout just above.
    static_cast<LayoutBox*>(root.GetLayout())->AddWidget(content);

    Frame* const innerFrame = new Frame;
    content->InsertAt(content->GetChildren() ? content->GetChildren()->size() : 0, innerFrame);
    if (!content->GetLayout())
        content->SetLayout(new LayoutVBox);
    // The inner frame's borders: none while it has no texture.
    const Texture* const texture = innerFrame->GetDefaultTexture();
    // The larger side counts: a texture of 12 by 8 gives a margin of 12.
    const int32_t margin = texture ? int32_t(std::max(texture->GetWidth(), texture->GetHeight())) : 0;
    content->GetLayout()->SetMargin(margin);
    content->GetLayout()->SetHorizontalStretch(1);
}

Dialog::~Dialog() = default;

Widget* Dialog::LoadWidget(ParsedXML* document, const std::string& widgetName)
{
    LayoutWidgetItem* const place = content ? content->GetLayoutItem() : nullptr;
    // Cleared first, since the former widget goes away with the old content and must not be
    // returned while loading runs.
    mainWidget = nullptr;
    if (!place) {
        OnWidgetLoaded();
        return nullptr;
    }
    implementation::RootContainer& root = GetContent();
    Container* const wrapper = new Container;
    wrapper->SetParent(&root);
    wrapper->SetDocument(document);
    if (document)
        ApplyWrapperStyles(*document, *wrapper);

    Container* const previous = content;
    // The place has to point to the wrapper before the old content is deleted, or it would keep a
    // dead widget. Deleting the old content also deletes the children it owns.
    place->SetWidget(wrapper);
    delete previous;
    content = wrapper;
    if (!wrapper->GetLayout())
        wrapper->SetLayout(new LayoutVBox);

    Widget* const loaded = document ? document->LoadWidget(widgetName, wrapper) : nullptr;
    if (Container* const loadedContainer = dynamic_cast<Container*>(loaded)) {
        // The wrapper owns its children, so the loaded container must leave it before the wrapper
        // is deleted.
        loadedContainer->DetachFromParent();
        place->SetWidget(loadedContainer);
        content = loadedContainer;
        delete wrapper;
        content->BeginChanges();
        // Restyled only once it is in its final place, with both steps inside one pair of change
        // calls.
        content->Restyle();
        content->StyleApplied();
        content->EndChanges();
    } else if (loaded) {
        // Another kind of widget stays inside the wrapper, which takes over its stretch so that
        // the root's box treats the wrapper like the widget.
        wrapper->SetHStretch(loaded->GetHStretch());
        wrapper->SetVStretch(loaded->GetVStretch());
    }
    mainWidget = loaded;
    OnWidgetLoaded();
    return loaded;
}

} // namespace GUI
