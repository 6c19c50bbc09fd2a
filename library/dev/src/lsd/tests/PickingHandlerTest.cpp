/*
 * Checks what a picking handler tells its observers, in which order, and what happens when the
 * observer list changes during a notification. Recording observers append one line per call to a
 * log that the observers of a test share, so comparing one vector proves both the content and the
 * order across observers. The first test clears the log between steps, so each expectation covers
 * the calls since the step before. Elements are made-up addresses whose number reappears in the
 * log text.
 */
#include "library/dev/src/lsd/PickingHandler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Fake(2) is address 0x2000; Record divides by 0x1000 and logs the 2 again.
LSD::Element* Fake(int n)
{
    // Only compared, never dereferenced.
    return reinterpret_cast<LSD::Element*>(static_cast<uintptr_t>(0x1000 * n));
}

class RecordingObserver : public LSD::PickingObserver
{
public:
    explicit RecordingObserver(std::vector<std::string>& log, const char* tag) : log(log), tag(tag) {}
    void OnElementPicked(LSD::Element* e) override { Record("picked", e); }
    void OnElementNoLongerPicked(LSD::Element* e) override { Record("left", e); }
    void OnElementSelected(LSD::Element* e) override { Record("selected", e); }

private:
    void Record(const char* what, LSD::Element* e)
    {
        log.push_back(std::string(tag) + " " + what + " " + std::to_string(reinterpret_cast<uintptr_t>(e) / 0x1000));
    }
    // Held by reference, so the vector must be declared before the observers that write to it.
    std::vector<std::string>& log;
    const char* tag;
};

TEST(PickingHandlerTest, NotificationsInOrder)
{
    std::vector<std::string> log;
    RecordingObserver a(log, "a");
    RecordingObserver b(log, "b");
    LSD::PickingHandler handler;
    handler.SelectPickedElement(); // nobody pointed: nobody told
    handler.AddObserver(&a);
    handler.AddObserver(&b);
    handler.SelectPickedElement();
    EXPECT_TRUE(log.empty());

    handler.SetPickedElement(Fake(1));
    // Picking the same element again is silent: the log keeps one line per observer.
    handler.SetPickedElement(Fake(1));
    EXPECT_EQ(log, (std::vector<std::string>{"a picked 1", "b picked 1"}));
    log.clear();

    // Every observer hears the leave before the first one hears the new pick.
    handler.SetPickedElement(Fake(2));
    EXPECT_EQ(log, (std::vector<std::string>{"a left 1", "b left 1", "a picked 2", "b picked 2"}));
    log.clear();

    RecordingObserver late(log, "c");
    // Joining while an element is pointed brings the missed pick at once, to the newcomer alone.
    handler.AddObserver(&late);
    EXPECT_EQ(log, std::vector<std::string>{"c picked 2"});
    log.clear();

    handler.RemoveObserver(&a);
    handler.SelectPickedElement();
    EXPECT_EQ(log, (std::vector<std::string>{"b selected 2", "c selected 2"}));
    log.clear();

    handler.ClearPickedElement();
    handler.ClearPickedElement();
    EXPECT_EQ(log, (std::vector<std::string>{"b left 2", "c left 2"}));
    EXPECT_EQ(handler.GetPickedElement(), nullptr);
}

// An observer that leaves the list while it is told, and takes another
// one with it.
class LeavingObserver : public LSD::PickingObserver
{
public:
    explicit LeavingObserver(LSD::PickingHandler& handler) : handler(handler) {}
    void OnElementPicked(LSD::Element*) override
    {
        ++heard;
        handler.RemoveObserver(this);
        handler.RemoveObserver(alsoRemoved);
    }
    void OnElementNoLongerPicked(LSD::Element*) override {}
    void OnElementSelected(LSD::Element*) override {}

    LSD::PickingHandler& handler;
    LSD::PickingObserver* alsoRemoved = nullptr;
    int heard = 0;
};

TEST(PickingHandlerTest, ObserverMayChangeTheListWhileTold)
{
    std::vector<std::string> log;
    LSD::PickingHandler handler;
    LeavingObserver leaving(handler);
    RecordingObserver after(log, "b");
    RecordingObserver removed(log, "c");
    leaving.alsoRemoved = &removed;
    // The order matters: the leaving observer comes first, so it takes out "c" before the walk
    // gets there, while "b" in between must still be told once.
    handler.AddObserver(&leaving);
    handler.AddObserver(&after);
    handler.AddObserver(&removed);
    handler.SetPickedElement(Fake(3));
    EXPECT_EQ(leaving.heard, 1);
    // The one removed during the walk is not told.
    EXPECT_EQ(log, std::vector<std::string>{"b picked 3"});
    handler.SetPickedElement(Fake(4));
    EXPECT_EQ(leaving.heard, 1);
}

} // namespace
