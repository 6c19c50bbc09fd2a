// Element sound sources, the ambient sound's range switching and the
// listener that follows an element, over OpenAL's null output.
#include "library/dev/src/lsd/SoundComponents.h"

#include <AL/al.h>

#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

using LSDTest::ElementWorld;
using LSDTest::TestElement;

// Asks OpenAL itself for the position, so the tests see what reached the source and not a copy
// kept by the engine.
SPM::V3d SourcePosition(const SND::Emitter& emitter)
{
    float x = 0, y = 0, z = 0;
    alGetSource3f(emitter.GetSource(), AL_POSITION, &x, &y, &z);
    return SPM::V3d(x, y, z);
}

// Runs the sound manager on a null device, so sources have real OpenAL state without audio
// hardware. Ambient sounds are not updated by a running engine here: a test moves the listener and
// then calls Compute itself.
class SoundComponentsTest : public ::testing::Test
{
protected:
    SoundComponentsTest() : sounds(SND::SoundManager::GetInstance()) { SND::Testing::OpenNullDevice(*sounds); }
    ~SoundComponentsTest() override
    {
        // The element's components use emitters of the manager, so the element goes before the
        // shutdown, and the shutdown comes before the instance is released.
        element.reset();
        sounds->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    // An element read from an entry, with its ambient sound when asked.
    TestElement& MakeAmbient(const std::string& entry)
    {
        // The attribute is set before the entry is read and before the components are initialised.
        // Ranges that a test sets afterwards need another OnElementInitialized call.
        element.reset(world.Make("fountain"));
        element->SetAttribute(LSD::Key::HasAmbientSound, 1);
        const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(entry.data(), entry.size()));
        element->ReadFromXml(*document->GetRoot());
        for (LSD::ElementComponent* component : element->GetComponents())
            component->OnElementInitialized();
        return *element;
    }
    LSD::AmbientSoundComponent& Ambient()
    {
        // The result is dereferenced without a check, so MakeAmbient must have run first.
        return *dynamic_cast<LSD::AmbientSoundComponent*>(element->GetComponent("AmbientSound"));
    }
    // Moves the listener along the x axis only. With the element at the origin, the distance is
    // simply the absolute value of x.
    void ListenAt(float x) { sounds->SetListenerTransform(SPM::Mtx4x3(SPM::V3d(x, 0, 0))); }
    bool AmbientPlaying()
    {
        // The presence of the source stands for playing, since stopping the ambient sound removes
        // it from the element.
        return element->GetSoundEmitterComponent()->FindSource(SYS::Symbol::FromCString("Ambient")) != nullptr;
    }

    SND::SoundManager* sounds;
    ElementWorld world;
    std::unique_ptr<TestElement> element;
};

TEST_F(SoundComponentsTest, AmbientWithoutSoundNeverPlays)
{
    MakeAmbient("<object name='fountain'/>");
    ListenAt(0);
    // With no sound in the entry, activation is refused outright, which differs from an active
    // sound that is merely out of range.
    Ambient().Activate();
    EXPECT_FALSE(Ambient().IsActive());
    Ambient().Compute();
    EXPECT_FALSE(AmbientPlaying());
}

TEST_F(SoundComponentsTest, AmbientStartsWithinMaxRangeAndStopsBeyond)
{
    TestElement& fountain = MakeAmbient("<object name='fountain'><sound>Water</sound></object>");
    fountain.SetAttribute(SYS::Symbol::FromCString("MaxRange"), 1000);
    fountain.SetAttribute(SYS::Symbol::FromCString("MinRange"), 10);
    fountain.SetAttribute(SYS::Symbol::FromCString("HalfRange"), 100);
    // MakeAmbient already ran this once without the three ranges, so it is run again now that they
    // are set.
    Ambient().OnElementInitialized();
    EXPECT_FLOAT_EQ(Ambient().GetMaxRange(), 1000.0f);
    EXPECT_GT(Ambient().GetAttenuation().GetRolloff(), 0.0f);
    // A rolloff of 1 is what remains when the half range cannot be used, so another value shows
    // that it was computed from 10 and 100.
    EXPECT_NE(Ambient().GetAttenuation().GetRolloff(), 1.0f);

    TST::LogCapture log;
    // Activating out of range leaves the component active but silent; a later Compute starts the
    // sound once the listener is near enough.
    ListenAt(1500);
    Ambient().Activate();
    EXPECT_TRUE(Ambient().IsActive());
    EXPECT_FALSE(AmbientPlaying());
    // The limit itself counts as within range: 1000 starts the sound and 1001 stops it.
    ListenAt(1000);
    Ambient().Compute();
    EXPECT_TRUE(AmbientPlaying());
    EXPECT_TRUE(Ambient().IsPlaying());
    EXPECT_TRUE(log.Contains("Start ambient sound Water", "INFO"));
    ListenAt(1001);
    Ambient().Compute();
    EXPECT_FALSE(AmbientPlaying());
    EXPECT_TRUE(log.Contains("Stop ambient sound Water", "INFO"));
    // A second Compute out of range must change nothing, so the start count stays at 1.
    ListenAt(2000);
    Ambient().Compute();
    EXPECT_FALSE(AmbientPlaying());
    EXPECT_EQ(log.Count("Start ambient sound Water"), 1);
    // Distance has no sign: -900 is 900 away, inside the 1000, and the sound starts a second time.
    ListenAt(-900);
    Ambient().Compute();
    EXPECT_TRUE(AmbientPlaying());
    EXPECT_EQ(log.Count("Start ambient sound Water"), 2);

    Ambient().Deactivate();
    EXPECT_FALSE(Ambient().IsActive());
    EXPECT_FALSE(AmbientPlaying());
}

TEST_F(SoundComponentsTest, AmbientWithoutMaxRangePlaysOnlyAtItsPosition)
{
    TestElement& fountain = MakeAmbient("<object name='fountain'><sound>Water</sound></object>");
    fountain.SetPos(SPM::V3d(5, 0, 0));
    EXPECT_FLOAT_EQ(Ambient().GetMaxRange(), 0.0f);
    // With a maximum range of 0, only a distance of 0 is in range. The listener at 6 is 1 away
    // from the element at 5 and hears nothing.
    ListenAt(6);
    Ambient().Activate();
    EXPECT_FALSE(AmbientPlaying());
    ListenAt(5);
    Ambient().Compute();
    EXPECT_TRUE(AmbientPlaying());
}

TEST_F(SoundComponentsTest, HalfRangeNotBeyondMinRangeKeepsRolloffOne)
{
    TST::LogCapture log;
    TestElement& fountain = MakeAmbient("<object name='fountain'><sound>Water</sound></object>");
    // Half the gain at distance d needs a rolloff of min / (d - min). With both at 50 that would
    // divide by zero, so the rolloff stays 1 and a message is logged, while the reference distance
    // still takes the 50.
    fountain.SetAttribute(SYS::Symbol::FromCString("MinRange"), 50);
    fountain.SetAttribute(SYS::Symbol::FromCString("HalfRange"), 50);
    Ambient().OnElementInitialized();
    EXPECT_TRUE(log.Contains("Attenuation distance should be greater than min distance"));
    EXPECT_FLOAT_EQ(Ambient().GetAttenuation().GetRolloff(), 1.0f);
    EXPECT_FLOAT_EQ(Ambient().GetAttenuation().GetReferenceDistance(), 50.0f);
}

TEST_F(SoundComponentsTest, SourcesReuseTheirEmitterAndFollowTheElement)
{
    element.reset(world.Make("radio"));
    element->SetPos(SPM::V3d(1, 2, 3));
    LSD::SoundEmitterComponent& emitters = *element->GetSoundEmitterComponent();
    const SYS::Symbol voice = SYS::Symbol::FromCString("Voice");
    EXPECT_EQ(emitters.FindSource(voice), nullptr);
    SND::Testing::AddSilentSound(*sounds, "Hello");
    SND::Testing::AddSilentSound(*sounds, "Goodbye");
    SND::Emitter* const first = emitters.PlaySound("Hello", voice);
    ASSERT_NE(first, nullptr);
    // No group called Voice was made in this test, and the source lands in the general group for
    // elements. The Music source below joins the group that bears its name.
    EXPECT_EQ(first->GetGroup()->GetName(), "3DElementsSource");
    // While the element holds the emitter it must not be handed to another sound. It becomes
    // reusable once its source is stopped or the element is reset.
    EXPECT_FALSE(first->IsReusable());
    EXPECT_EQ(SourcePosition(*first), SPM::V3d(1, 2, 3));
    EXPECT_EQ(first->GetSound(), sounds->GetSoundOrNull("Hello"));
    EXPECT_TRUE(first->IsPlaying());
    // The second sound takes the voice over.
    SND::Emitter* const second = emitters.PlaySound("Goodbye", voice);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetSound(), sounds->GetSoundOrNull("Goodbye"));
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_EQ(emitters.GetSources().size(), 1u);

    const SYS::Symbol music = SYS::Symbol::FromCString("Music");
    // The group is created before the source is asked for, so that the source can be placed in it.
    sounds->GetOrCreateGroup("Music");
    SND::Emitter* const named = emitters.GetSource(music);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetGroup()->GetName(), "Music");

    // A position change has to reach each source the element holds, not just the one used last.
    // The matrix change below is the other way an element moves.
    element->SetPos(SPM::V3d(7, 8, 9));
    EXPECT_EQ(SourcePosition(*first), SPM::V3d(7, 8, 9));
    EXPECT_EQ(SourcePosition(*named), SPM::V3d(7, 8, 9));
    element->SetMatrix(SPM::Mtx4x3(SPM::V3d(-1, 0, 4)));
    EXPECT_EQ(SourcePosition(*first), SPM::V3d(-1, 0, 4));

    // Stopping removes the entry from the element but does not destroy the emitter, which is why
    // first can still be read afterwards.
    emitters.StopSource(voice);
    EXPECT_EQ(emitters.FindSource(voice), nullptr);
    EXPECT_TRUE(first->IsReusable());
    // Music was not stopped on its own, so it is the reset that empties the list and gives its
    // emitter back.
    element->Reset();
    EXPECT_TRUE(emitters.GetSources().empty());
    EXPECT_TRUE(named->IsReusable());
}

TEST_F(SoundComponentsTest, SourceAttenuationHalvesTheGainAtTheHalfDistance)
{
    element.reset(world.Make("radio"));
    LSD::SoundEmitterComponent& emitters = *element->GetSoundEmitterComponent();
    const SYS::Symbol voice = SYS::Symbol::FromCString("Voice");
    // Nothing has been played yet: setting the attenuation creates the source. The numbers are the
    // minimum, half and maximum distances. The rolloff comes to 10 / 90, about 0.111, and at 100
    // the gain is 10 / (10 + 10) = 0.5.
    emitters.SetSourceAttenuation(voice, 10, 100, 500);
    SND::Emitter* const emitter = emitters.FindSource(voice);
    ASSERT_NE(emitter, nullptr);
    float rolloff = 0, reference = 0, maximum = 0;
    alGetSourcef(emitter->GetSource(), AL_ROLLOFF_FACTOR, &rolloff);
    alGetSourcef(emitter->GetSource(), AL_REFERENCE_DISTANCE, &reference);
    alGetSourcef(emitter->GetSource(), AL_MAX_DISTANCE, &maximum);
    EXPECT_FLOAT_EQ(reference, 10.0f);
    EXPECT_FLOAT_EQ(maximum, 500.0f);
    // Inverse distance: ref / (ref + rolloff (d - ref)) = 0.5 at d = 100.
    EXPECT_NEAR(reference / (reference + rolloff * (100.0f - reference)), 0.5f, 1e-4f);
}

TEST_F(SoundComponentsTest, ListenerFollowsTheElementWithFinitePositionsOnly)
{
    element.reset(world.Make("player"));
    element->AddComponent(new LSD::SoundListenerComponent);
    element->SetPos(SPM::V3d(3, 4, 5));
    EXPECT_EQ(sounds->GetListenerTransform().pos, SPM::V3d(3, 4, 5));
    // A turn must keep the position set before it. A quarter turn puts the forward axis along x;
    // the absolute value leaves its direction open.
    element->SetAngle(SPM::V3d(0, 90, 0));
    const SPM::Mtx4x3& turned = sounds->GetListenerTransform();
    EXPECT_EQ(turned.pos, SPM::V3d(3, 4, 5));
    EXPECT_NEAR(std::abs(turned.at.x), 1.0f, 1e-5f);
    const float bad = std::numeric_limits<float>::quiet_NaN();
    // The component is called directly, so its own check is tested and not one in the element.
    // Both the position and the matrix route must drop a NaN and leave the last good position in
    // place.
    element->GetComponent("SoundListenerFollow")->OnPositionChanged(SPM::V3d(bad, 0, 0));
    element->GetComponent("SoundListenerFollow")->OnMatrixChanged(SPM::Mtx4x3(SPM::V3d(0, bad, 0)));
    EXPECT_EQ(sounds->GetListenerTransform().pos, SPM::V3d(3, 4, 5));
}

TEST_F(SoundComponentsTest, ScriptsReachSourcesThroughTheElementTable)
{
    // The inner block makes the Lua references and the element end before their state is
    // destroyed.
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    {
        LSDTest::FakeComputations computations;
        computations.state = state;
        world.definition.CreateLuaTable(state);
        ASSERT_EQ(state->DoString("All = {}"), 0);
        LuaPlus::LuaObject all = state->GetGlobal("All");
        std::unique_ptr<TestElement> radio(new TestElement(&world.parameters, &computations, &world.render));
        // A separate element with its own computations object, because this one needs a Lua state.
        // The fixture's element stays empty in this test.
        radio->SetElementName("radio");
        radio->Initialize(world.definition);
        radio->InitLuaObject(all);
        EXPECT_EQ(state->DoString("assert(All.radio:CreateSoundSource('Voice') == true)\n"
                                  "assert(type(All.radio.SoundSources.Voice) == 'table')\n"
                                  "All.radio:PlaySound('Hello', 'Chime')\n"
                                  "All.radio:StopAllSounds()"),
                  0);
        // Both sources are still found after StopAllSounds, unlike StopSource, which removes the
        // entry. Chime was never created explicitly: PlaySound made it.
        const LSD::SoundEmitterComponent& emitters = *radio->GetSoundEmitterComponent();
        EXPECT_NE(emitters.FindSource(SYS::Symbol::FromCString("Voice")), nullptr);
        EXPECT_NE(emitters.FindSource(SYS::Symbol::FromCString("Chime")), nullptr);
        // This reference to the table is let go first, then the element, and the state last.
        all.Reset();
        radio.reset();
    }
    LuaPlus::LuaState::Destroy(state);
    // Metatables cached while this state was alive are of no use to a later state, so the caches
    // are emptied after it is gone.
    LUA::ResetMetatableCaches();
}

} // namespace
