/*
 * Links the picking handler, the input commands and the player's own element. The handler's
 * callbacks keep the pointed element up to date and switch its highlight. Update turns a click
 * into SelectPickedElement, which comes straight back through OnElementSelected and ends in the
 * click component of the player element. Elements, parameters and handler are borrowed; the
 * command category is deleted here.
 */
#include "library/dev/src/lsd/Player.h"

#include <cstdint>

#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lsd/SoundComponents.h"
#include "library/dev/src/lsd/TriggerComponents.h"

namespace LSD {

namespace {

const char* const kPlayerListenerComponent = "SoundListenerFollow";
const char* const kPlayerClickComponent = "CanClickElement";

} // namespace

Player::Player(const Parameters* parameters) : parameters(parameters) {}

Player::~Player()
{
    if (picking)
        picking->RemoveObserver(this);
    // clickCommand is not deleted: it came from the category or is the shared default.
    delete category;
}

void Player::SetPointed(Element* element)
{
    pointed = element;
    // Only the low bits of the address: an identity for the log, not a pointer.
    SYS_LOG_DEBUG(Logger(), "Player", "Pointed element: %s (0x%x)", element ? element->GetName().c_str() : "",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(element)));
}

void Player::OnElementPicked(Element* element)
{
    SetPointed(element);
    if (element && highlightPointed)
        element->SetAttribute(Key::IsHighlighted, 1.0);
}

void Player::OnElementNoLongerPicked(Element* element)
{
    pointed = nullptr;
    SYS_LOG_DEBUG(Logger(), "Player", "No pointed element");
    // SetHighlightPointed(false) has already cleared the mark, so with the flag off there is
    // nothing to undo.
    if (element && highlightPointed)
        element->SetAttribute(Key::IsHighlighted, 0.0);
}

void Player::OnElementSelected(Element* element)
{
    SetPointed(element);
    if (!pointed || !playerElement)
        return;
    // A missing component, or one of another type under that name, gives null and the click is
    // dropped.
    if (auto* const click = dynamic_cast<CanClickElementComponent*>(playerElement->GetComponent(kPlayerClickComponent)))
        click->OnClick(element);
}

void Player::Update()
{
    if (!playerElement)
        return;
    // Movement commands set them again in every frame they act.
    for (const SYS::Symbol& flag :
         {Key::IsWalkingForward, Key::IsWalkingBackward, Key::IsRotatingRight, Key::IsRotatingLeft, Key::IsWalking})
        playerElement->SetAttribute(flag, 0.0);
    if (category)
        category->Update();
    // The command is asked last: asking consumes its input.
    if (parameters && parameters->IsTrue(Parameters::EnablePicking) && pointed && clickCommand &&
        clickCommand->IsActivated() && picking)
        picking->SelectPickedElement();
}

void Player::ReleaseCommands()
{
    delete category;
    category = nullptr;
    clickCommand = nullptr;
}

void Player::BindCommands(const IPT::CommandParser& parser)
{
    // Runs first because overwriting category would leak the old one, and clickCommand must not
    // outlive it.
    ReleaseCommands();
    category = parser.CreateCategory("PLAYER");
    clickCommand = category ? &category->GetBinaryCommand("PlayerClick") : &IPT::BinaryCommand::GetDefault();
}

void Player::RegisterWith(PickingHandler* handler)
{
    // Leaving first means that registering twice with one handler does not deliver each event
    // twice. A null handler just detaches.
    if (picking)
        picking->RemoveObserver(this);
    picking = handler;
    if (picking)
        picking->AddObserver(this);
}

void Player::AttachSoundListener()
{
    // The check keeps repeated calls from adding a second listener.
    if (playerElement && !playerElement->GetComponent(kPlayerListenerComponent))
        playerElement->AddComponent(new SoundListenerComponent);
}

void Player::SetPlayerElement(Element* element)
{
    // This runs for an unchanged element too: its components are taken off and made anew.
    if (playerElement) {
        playerElement->RemoveComponent(kPlayerListenerComponent);
        playerElement->RemoveComponent(kPlayerClickComponent);
    }
    playerElement = element;
    if (!playerElement)
        return;
    if (soundListenerFollows)
        AttachSoundListener();
    if (!playerElement->GetComponent(kPlayerClickComponent))
        playerElement->AddComponent(new CanClickElementComponent);
}

void Player::SetHighlightPointed(bool value)
{
    highlightPointed = value;
    if (pointed)
        pointed->SetAttribute(Key::IsHighlighted, value ? 1.0 : 0.0);
}

void Player::SetSoundListenerFollowsPlayer(bool value)
{
    // Remembered even without a player element: SetPlayerElement reads it later and attaches the
    // listener then.
    soundListenerFollows = value;
    if (!value && playerElement)
        playerElement->RemoveComponent(kPlayerListenerComponent);
    if (value)
        AttachSoundListener();
}

} // namespace LSD
